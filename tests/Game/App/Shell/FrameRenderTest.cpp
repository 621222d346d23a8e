// The frame: the highlight table, the clear colour, the units drawn behind
// objects, the shader detail rule, the frames-per-second count, and whole
// frames on the recording device (the loading screen alone, the order of the
// passes, the clear with and without a sky dome, the developer texts).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Support/BL_Timer.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "Direct3D/D3D9Control.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_DamageIcon.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Models/Formats/ZK_ObjectX.h"
#include "Models/Particles/ZK_Particle.h"
#include "Units/Model/BL_Unit.h"
#include "World/Objects/BL_Entity.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Game/Foundation/Data/GameLevel.h"
#include "Support/RecordingEngine.h"
#include "UI/Frame/BL_GameUI.h"
#include "Presentation/Camera/BL_Camera.h"
#include "Presentation/Overlay/BL_Selection.h"
#include "World/Environment/BL_Fog.h"
#include "World/Environment/BL_Sky.h"

using Zelkor::ZK;
using App_ = BLGameApplication;

namespace {

// Each row gives one unit's state and the blink and colour it must get. Where a row sets several
// states at once, it also pins which one wins.
TEST(FrameRules, HighlightTable) {
    const float slow = 0.3f, fast = 0.1f;
    struct Case {
        const char* Name;
        App_::HighlightInput In;
        float Blink;
        bool SetsColour;
        D3DXVECTOR4 Colour;
    };
    // Starts from a default input and lets the row change what it needs, so a row shows the fields
    // that matter to it. A changed default in HighlightInput would therefore alter many rows at
    // once.
    auto in = [](auto&& edit) {
        App_::HighlightInput value;
        edit(value);
        return value;
    };
    // Stands in the rows that set no colour. The loop skips the colour comparison for those, so
    // these zeros are not an expected value.
    const D3DXVECTOR4 none(0, 0, 0, 0);
    const Case cases[] = {
        {"dead", in([](auto& v) {
             // Selected is set as well, to show that death is tested before selection: a dead unit
             // gets no blink even while it is still selected.
             v.Alive = false;
             v.Selected = true;
         }),
         0, false, none},
        {"selected enemy",
         in([](auto& v) {
             v.Selected = true;
             v.Ownership = BLOwnership::OtherCounted;
         }),
         slow,
         true,
         {1, 0, 0, 0}},
        {"selected neutral",
         in([](auto& v) {
             v.Selected = true;
             // The selection colour separates own from not own: a neutral unit gets the same red
             // as an enemy, and a unit owned by the local player gets green.
             v.Ownership = BLOwnership::OtherUncounted;
         }),
         slow,
         true,
         {1, 0, 0, 0}},
        {"selected own",
         in([](auto& v) {
             v.Selected = true;
             v.Ownership = BLOwnership::LocalCounted;
         }),
         slow,
         true,
         {0, 1, 0, 0}},
        {"blink mark",
         in([](auto& v) {
             v.BlinkMark = true;
             // InSquad alone gives no highlight, as the "squad" row shows, so setting it here
             // proves that the mark is looked at before the squad.
             v.InSquad = true;
         }),
         fast,
         true,
         {0.5f, 0.5f, 0, 0}},
        {"mission blink mark",
         in([](auto& v) {
             v.SecondBlinkMark = true;
             v.InSquad = true;
         }),
         fast,
         true,
         {0.5f, 0.5f, 0, 0}},
        {"under the mouse",
         in([](auto& v) { v.UnderMouse = true; }),
         fast,
         true,
         {0.5f, 0.5f, 0, 0}},
        {"squad member under the mouse",
         in([](auto& v) {
             v.InSquad = true;
             v.SquadMemberUnderMouse = true;
         }),
         fast,
         true,
         {0.5f, 0.5f, 0, 0}},
        {"squad", in([](auto& v) {
             v.InSquad = true;
             // A falling mana would light a unit outside a squad, as the next row does with -0.5.
             // Here the squad membership is decided first and the result stays dark.
             v.ManaRegenSpeed = -1;
         }),
         0, false, none},
        {"losing mana",
         in([](auto& v) { v.ManaRegenSpeed = -0.5f; }),
         fast,
         true,
         {0.5f, 0.5f, 0.7f, 0}},
        {"otherwise", in([](auto&) {}), 0, false, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const App_::Highlight h = App_::HighlightFor(c.In, slow, fast);
        EXPECT_FLOAT_EQ(h.Blink, c.Blink);
        EXPECT_EQ(h.SetColor, c.SetsColour);
        // Color is checked where SetColor is expected to be true; elsewhere its content is left
        // open. The fourth component is not compared in any row.
        if (c.SetsColour) {
            EXPECT_FLOAT_EQ(h.Color.x, c.Colour.x);
            EXPECT_FLOAT_EQ(h.Color.y, c.Colour.y);
            EXPECT_FLOAT_EQ(h.Color.z, c.Colour.z);
        }
    }
}

TEST(FrameRules, FogColourBecomesTheClearColour) {
    // The fog colour holds its alpha in the lowest byte, the clear colour in the highest. The
    // other three bytes move down by one place: 0x11223344 has alpha 44 and becomes 0x44112233.
    const std::uint32_t cases[][2] = {
        {0x808080FFu, 0xFF808080u}, {0x11223344u, 0x44112233u}, {0x000000FFu, 0xFF000000u}};
    // The function takes a signed value, and 0x808080FF does not fit one as a positive number, so
    // the table stays unsigned and each entry is cast. A shift that dragged the sign along would
    // show in that row.
    for (const auto& c : cases)
        EXPECT_EQ(App_::FogClearColor(static_cast<std::int32_t>(c[0])), c[1]) << std::hex << c[0];
}

TEST(FrameRules, UnitsDrawnBehindObjects) {
    struct Case {
        const char* Name;
        App_::HiddenUnitInput In;
        bool Drawn;
    };
    // The base is a unit of the local player at the given x, with the camera at x 0. The row's
    // edit runs last, so it can override any of these.
    auto unit = [](float x, auto&& edit) {
        App_::HiddenUnitInput v;
        v.Ownership = BLOwnership::LocalCounted;
        v.UnitX = x;
        v.CameraX = 0;
        edit(v);
        return v;
    };
    const auto nothing = [](auto&) {};
    // The limit of 10000 is inclusive. The diagonal row shows that x and z are combined: 7072 on
    // both gives about 10001.3, just past the limit, though each axis alone is well inside it. The
    // rows after it stand 10 away, so distance cannot be what rules them out.
    const Case cases[] = {
        {"9999 away", unit(9999, nothing), true},
        {"10001 away", unit(10001, nothing), false},
        {"10000 away", unit(10000, nothing), true},
        {"height does not count", unit(9999, [](auto& v) { v.UnitZ = 0; }), true},
        {"diagonal 7072", unit(7072, [](auto& v) { v.UnitZ = 7072; }), false},
        {"not own", unit(10, [](auto& v) { v.Ownership = BLOwnership::LocalUncounted; }), false},
        {"inside a transport", unit(10, [](auto& v) { v.Ownership = BLOwnership::Outside; }),
         false},
        {"building", unit(10, [](auto& v) { v.Building = true; }), false},
        {"dead", unit(10, [](auto& v) { v.Alive = false; }), false},
        {"hidden", unit(10, [](auto& v) { v.Hidden = true; }), false},
        {"fading", unit(10, [](auto& v) { v.Visibility = 0.5f; }), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(App_::DrawnBehindObjects(c.In), c.Drawn) << c.Name;
}

TEST(FrameRules, ShaderDetail) {
    struct Case {
        const char* Name;
        int Quality;
        bool HasObject, Receiver;
        float Distance, Lod, Extent;
        bool Shadow, Normal;
    };
    // The detail distance is Lod plus Extent, here 5000 + 50 = 5050, and it is inclusive: 5050
    // keeps both flags, 5051 loses both, even for a receiver. With no object the receiver flag is
    // ignored and the quality alone decides on shadows. Quality 0 turns off shadows but leaves
    // normal mapping on.
    const Case cases[] = {
        {"no shadows", 0, true, true, 10, 5000, 50, false, true},
        {"no object", 2, false, false, 0, 5000, 0, true, true},
        {"receiver", 2, true, true, 10, 5000, 50, true, true},
        {"not a receiver", 2, true, false, 10, 5000, 50, false, true},
        {"beyond the detail distance", 2, true, true, 5051, 5000, 50, false, false},
        {"at the detail distance", 2, true, true, 5050, 5000, 50, true, true},
    };
    for (const Case& c : cases) {
        // Both flags are checked in every row, so a change to the shadow rule that also disturbs
        // normal mapping is caught.
        const App_::ShaderFlags f =
            App_::ShaderFlagsFor(c.Quality, c.HasObject, c.Receiver, c.Distance, c.Lod, c.Extent);
        EXPECT_EQ(f.ShadowMapping, c.Shadow) << c.Name;
        EXPECT_EQ(f.NormalMapping, c.Normal) << c.Name;
    }
}

TEST(FrameRules, FramesPerSecondCount) {
    BLGameApplication app;
    // The sum of frame times must exceed 60 before a count is published. Sixty calls of 1.0 reach
    // it exactly, so the rate is still 0 and the frames are still being counted.
    for (int i = 0; i < 60; ++i)
        app.CountFrame(1.0f); // exactly 60 ticks: not above yet
    EXPECT_EQ(app.m_iFramesPerSecond, 0);
    EXPECT_EQ(app.m_iFrameCount, 60);
    // The 61st call brings the sum to 61 and closes the period. The published rate is 60, the
    // frames counted before this call, and both counters start again from zero, so the closing
    // frame is in neither count.
    app.CountFrame(1.0f);
    EXPECT_EQ(app.m_iFramesPerSecond, 60);
    EXPECT_EQ(app.m_iFrameCount, 0);
    EXPECT_EQ(app.m_fFrameTimeSum, 0.0f);
}

TEST(FrameRules, MissionOverlay) {
    BLGameApplication app;
    const struct {
        int Mode;
        bool Loaded, On;
    } cases[] = {{2, false, true}, {2, true, true},   {1, false, false},
                 {1, true, true},  {0, false, false}, {0, true, true}};
    // Mode 2 has the overlay on whether or not a mission is loaded, mode 1 follows the loaded
    // flag, and mode 0 keeps it off even with a mission loaded.
    for (const auto& c : cases) {
        app.BLNetMode = c.Mode;
        app.m_bMissionLoaded = c.Loaded;
        EXPECT_EQ(app.IsMissionOverlayOn(), c.On) << c.Mode << " " << c.Loaded;
    }
}

// The world effect as a spy: handles are the parameters' names.
struct SpyEffect : Zelkor::ZKMaterialEffect {
    // Returning the name itself as the handle lets SetParameterValue file each value under a
    // readable key, so a test can ask for a parameter by name.
    Zelkor::ZKEffectHandle ParameterHandle(const char* name) override { return name; }
    HRESULT SetParameterValue(Zelkor::ZKEffectHandle handle, const void* data,
                              UINT bytes) override {
        // The length is passed explicitly because the data is raw bytes: a BOOL of FALSE is all
        // zero bytes, and a string built without the length would end at the first of them.
        std::string value(static_cast<const char*>(data), bytes);
        Values[handle] = value;
        return S_OK;
    }
    std::map<std::string, std::string> Values;
};

TEST(FrameRules, TheRenderMethodSetsShadowMappingPerMaterial) {
    BLGameApplication app;
    SpyEffect effect;
    // The effect has to be in place before LookUpEffectParams, since the handles used later must
    // be those the spy hands out.
    app.m_pWorldEffect = &effect;
    app.LookUpEffectParams();
    Zelkor::ZKMaterial material;
    material.Effect = &effect;
    ZK.CurrentMaterial = &material;
    const BOOL off = FALSE, on = TRUE;
    // Any quality above zero switches shadow mapping on; zero and the negative value both switch
    // it off.
    for (int quality : {0, -1, 1, 3}) {
        g_GameSettings.r_ShadowQuality = quality;
        // Without this, a value written in the round before could pass for one written by this
        // call.
        effect.Values.clear();
        BLGameApplication::RenderMethod();
        // Asserted before the value is read, because operator[] on the map would quietly add an
        // empty entry for a parameter that was not set.
        ASSERT_EQ(effect.Values.count("g_bShadowMapping"), 1u) << quality;
        EXPECT_EQ(
            effect.Values["g_bShadowMapping"],
            std::string(reinterpret_cast<const char*>(quality > 0 ? &on : &off), sizeof(BOOL)))
            << quality;
    }
    // The material and the effect live on this test's stack, so the global engine and the
    // application must let go of them before the test returns. The quality is a global setting
    // too.
    g_GameSettings.r_ShadowQuality = 0;
    ZK.CurrentMaterial = nullptr;
    material.Effect = nullptr;
    app.m_pWorldEffect = nullptr;
}

// The entity being drawn decides: a scene entity that receives no shadow
// gets none, whatever the quality; one that does gets them; the entity wins
// over a unit drawn before it.
TEST(FrameRules, TheRenderMethodFollowsTheCurrentEntitysReceiverFlag) {
    BLGameApplication app;
    SpyEffect effect;
    app.m_pWorldEffect = &effect;
    app.LookUpEffectParams();
    Zelkor::ZKMaterial material;
    material.Effect = &effect;
    ZK.CurrentMaterial = &material;
    // Shadows are on by quality for the whole test, so an "off" result can come from a receiver
    // flag alone.
    g_GameSettings.r_ShadowQuality = 2;
    BLEntity entity;
    BLUnit unit;
    // The unit says yes throughout. In the round where the entity says no, the result must be off,
    // which would fail if the unit were asked first.
    unit.m_bShadowReceiver = true;
    BLGameApplication::s_pCurrentUnit = &unit;
    const BOOL off = FALSE, on = TRUE;
    for (bool receiver : {false, true}) {
        entity.m_bShadowReceiver = receiver;
        BLGameApplication::s_pCurrentEntity = &entity;
        effect.Values.clear();
        BLGameApplication::RenderMethod();
        EXPECT_EQ(effect.Values["g_bShadowMapping"],
                  std::string(reinterpret_cast<const char*>(receiver ? &on : &off), sizeof(BOOL)))
            << receiver;
    }
    // Collected meshes name their entity through the mesh drawing's user data.
    BLGameApplication::s_pCurrentEntity = nullptr;
    // With neither a current entity nor a current unit, the user data is the one place left that
    // can name the receiver. Leaving the unit set would bring its "yes" back into play.
    BLGameApplication::s_pCurrentUnit = nullptr;
    // The loop ended with this flag true. It is turned off because a draw with no object at all
    // gets shadows at quality 2 (see the ShaderDetail table), so "off" proves that the entity was
    // found.
    entity.m_bShadowReceiver = false;
    Zelkor::ZKObjectX::SetUserData(&entity);
    effect.Values.clear();
    BLGameApplication::RenderMethod();
    EXPECT_EQ(effect.Values["g_bShadowMapping"],
              std::string(reinterpret_cast<const char*>(&off), sizeof(BOOL)));
    // The user data points at a local entity and would outlive it.
    Zelkor::ZKObjectX::SetUserData(nullptr);
    g_GameSettings.r_ShadowQuality = 0;
    ZK.CurrentMaterial = nullptr;
    material.Effect = nullptr;
    app.m_pWorldEffect = nullptr;
}

TEST(FrameRules, WalkableMapBrushText) {
    // Mode 2 prints the height without its fraction, 250.4 as 250. Mode 3 prints the cover as a
    // percentage, 0.75 as 75, with two spaces before it that belong to the expected text. A mode
    // outside the known ones gives a question mark instead of failing.
    const struct {
        int Mode;
        float Height, Cover;
        const char* Text;
    } cases[] = {
        {0, 300, 0.5f, "NW"},  {1, 300, 0.5f, "W"},       {2, 250.4f, 0.5f, "H = 250"},
        {2, 0, 0.5f, "H = 0"}, {3, 300, 0.75f, "C  75%"}, {3, 300, 0.25f, "C  25%"},
        {7, 300, 0.5f, "?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(App_::WalkBrushText(c.Mode, c.Height, c.Cover), c.Text) << c.Mode;
}

TEST(FrameRules, CameraPathBoxesAndTheirJoins) {
    BLCameraPath path;
    auto* first = new BLCameraPathPoint();
    D3DXMatrixTranslation(&first->m_Matrix, 100, 200, 300);
    // The second looks along x: its long side lies along x.
    auto* second = new BLCameraPathPoint();
    D3DXMATRIX turn, move;
    D3DXMatrixRotationY(&turn, D3DX_PI / 2);
    D3DXMatrixTranslation(&move, 1000, 0, 0);
    // The turn comes first in the product, so the box is turned about its own centre and then
    // moved. The other way round, the turn would also swing the position away from (1000, 0, 0).
    D3DXMatrixMultiply(&second->m_Matrix, &turn, &move);
    path.AddPoint(first);
    path.AddPoint(second);

    // The second point is passed as the selected one, which decides the colour of its box below.
    const std::vector<App_::CameraPathLine> lines = App_::CameraPathLines(path, second);
    ASSERT_EQ(lines.size(), 25u); // two boxes of 12 edges and one join
    // Gives the lowest and highest coordinate on one axis over both ends of the twelve lines from
    // begin on. This measures a box without relying on the order of its edges.
    auto extent = [&](std::size_t begin, int axis) {
        float low = 1e9f, high = -1e9f;
        for (std::size_t i = begin; i < begin + 12; ++i)
            for (const D3DXVECTOR3& p : {lines[i].From, lines[i].To}) {
                const float v = axis == 0 ? p.x : axis == 1 ? p.y : p.z;
                low = std::min(low, v);
                high = std::max(high, v);
            }
        return std::pair(low, high);
    };
    // The quarter turn is computed in floats, so its corners land close to the round numbers and
    // not exactly on them.
    const auto near = [](std::pair<float, float> got, float low, float high) {
        return std::abs(got.first - low) < 0.01f && std::abs(got.second - high) < 0.01f;
    };
    // The box reaches 40 to each side in x and y and 70 in z. Around (100, 200, 300) that gives 60
    // to 140, 160 to 240 and 230 to 370.
    EXPECT_TRUE(near(extent(0, 0), 60, 140));
    EXPECT_TRUE(near(extent(0, 1), 160, 240));
    EXPECT_TRUE(near(extent(0, 2), 230, 370));
    // After the quarter turn the reach of 70 lies along x, 930 to 1070 around 1000, and the reach
    // of 40 along z.
    EXPECT_TRUE(near(extent(12, 0), 930, 1070));
    EXPECT_TRUE(near(extent(12, 2), -40, 40));
    for (std::size_t i = 0; i < 24; ++i) {
        // Every edge is parallel to one axis.
        const D3DXVECTOR3 d = lines[i].To - lines[i].From;
        // Counts the axes on which the two ends differ. One is an edge of an upright box, two or
        // three would be a diagonal, and none would be a line without length.
        const int moving =
            (std::abs(d.x) > 0.01f) + (std::abs(d.y) > 0.01f) + (std::abs(d.z) > 0.01f);
        EXPECT_EQ(moving, 1) << i;
        // The boxes come in path order, twelve lines each, so the index alone tells which point a
        // line belongs to.
        EXPECT_EQ(lines[i].Color, i < 12 ? App_::CameraPathColor : App_::CameraPathSelectedColor)
            << i;
    }
    // The join follows all the boxes and runs from centre to centre, which are the translations of
    // the two matrices.
    const App_::CameraPathLine& join = lines[24];
    EXPECT_EQ(join.From, D3DXVECTOR3(100, 200, 300));
    EXPECT_EQ(join.To, D3DXVECTOR3(1000, 0, 0));
    EXPECT_TRUE(App_::CameraPathLines(BLCameraPath(), nullptr).empty());
}

// ---- Whole frames ----

struct SpyUI : BLGameUI {
    void DrawLoadingScreen(int percent, bool flag) override {
        // The arguments go into the text, the flag as 0 or 1, so one string comparison covers both
        // the call and its values.
        Calls.push_back("DrawLoadingScreen(" + std::to_string(percent) + "," +
                        std::to_string(flag) + ")");
    }
    void Render(float) override { Calls.push_back("Render"); }
    void Update(float) override { Calls.push_back("Update"); }
    std::vector<std::string> Calls;
};

// Runs App.Render on the recording device and watches it in two ways: Trace collects the names of
// the steps the frame reaches, and the recorder collects the device calls. Trace grows from frame
// to frame until a test clears it.
class FrameTest : public GameLevel::Fixture {
protected:
    // A fatal gtest assertion cannot be used in a constructor, so a failed start is left in Window
    // and each test checks it first.
    FrameTest() {
        Window = RecordingEngine::Start(320, 240);
        ZK.RegisterErrorHandler(
            [](const char* text, const char*) { GameLevel::FatalTexts().push_back(text); });
        BLGameApplication::s_pPassTrace = &Trace;
        App.m_Viewport.Open(0, 0, 319, 239);
        // Set by hand in place of a normal start. Render does nothing unless both of these flags
        // are true.
        App.m_bInitialized = true;
        App.m_bRenderWorld = true;
    }
    // The static trace pointer is cleared first because it points into this object. The interface
    // and the common resources go while the engine still runs, and the engine is stopped last.
    ~FrameTest() override {
        BLGameApplication::s_pPassTrace = nullptr;
        Platform::D3D9::EnableRecorder(false);
        Platform::D3D9::ClearRecorder();
        delete g_pBLGameUI;
        App.ReleaseCommonResources();
        ReleaseBodies();
        RecordingEngine::Stop(Window);
    }
    // The arguments of each clear in the order of the calls, so the first entry is the frame's
    // opening clear as long as the recorder was emptied before that frame.
    std::vector<std::string> Clears() const {
        std::vector<std::string> clears;
        for (const auto& call : Platform::D3D9::RecordedCalls())
            if (call.name == "Clear")
                clears.push_back(call.arguments);
        return clears;
    }
    // Tells whether a step was reached in any frame since Trace was last cleared, not where or how
    // often.
    bool Traced(const std::string& step) const {
        return std::find(Trace.begin(), Trace.end(), step) != Trace.end();
    }
    HWND Window = nullptr;
    std::vector<std::string> Trace;
};

TEST_F(FrameTest, TheLoadingScreenIsAllThatIsDrawn) {
    ASSERT_NE(Window, nullptr);
    auto* ui = new SpyUI();
    App.m_bLoadingScreenShown = true;
    // The recorder runs during this frame so that its emptiness means something. The spy interface
    // draws nothing itself, so any call found would have come from Render.
    Platform::D3D9::EnableRecorder(true);
    App.Render();
    EXPECT_EQ(ui->Calls, (std::vector<std::string>{"DrawLoadingScreen(0,1)"}));
    EXPECT_EQ(Trace, (std::vector<std::string>{"LoadingScreen"}));
    EXPECT_TRUE(Platform::D3D9::RecordedCalls().empty()); // no scene, no present
}

TEST_F(FrameTest, NothingWithoutAnInitialisedApplication) {
    ASSERT_NE(Window, nullptr);
    // Each round sets one flag and leaves the other off, so either one missing is enough to stop
    // the frame. Trace is not cleared between the rounds and must stay empty through both.
    for (int which = 0; which < 2; ++which) {
        App.m_bInitialized = which == 0;
        App.m_bRenderWorld = which == 1;
        App.Render();
        EXPECT_TRUE(Trace.empty()) << which;
    }
}

TEST_F(FrameTest, OneFrameInItsOrder) {
    ASSERT_NE(Window, nullptr);
    new SpyUI();
    // Switches on the optional passes that the list below expects. Bloom, depth of field and
    // motion blur are off, yet "Post" is still expected as a step.
    g_GameSettings.r_ShadowQuality = 1;
    g_GameSettings.r_DepthRendering = 1;
    g_GameSettings.r_EdgeDetection = 1;
    g_GameSettings.g_OccludedUnitsRender = 1;
    g_GameSettings.e_ShowDebugInfo = 1;
    g_GameSettings.IsMainMenu = 0;
    g_GameSettings.r_BloomEnable = 0;
    g_GameSettings.r_DOFEnable = 0;
    g_GameSettings.r_MotionBlurEnable = 0;
    App.PreloadCommonResources();
    App.Render();
    // The whole list is compared, so a pass added, dropped or moved fails the test. SceneCopy
    // stands twice on purpose, before the effects and again before the particles, and the
    // interface follows the post step.
    const std::vector<std::string> expected = {
        "NewFrame",     "FogOfWar", "Reflection",  "ClearColour",     "Sky",          "ShadowMap",
        "SharedParams", "Objects",  "Buildings",   "HiddenUnits",     "Units",        "Terrain",
        "FadingUnits",  "Decals",   "DepthModels", "EdgeDetection:0", "DepthTerrain", "BorderFog:0",
        "SceneCopy",    "Effects",  "SceneCopy",   "Particles",       "Post",         "Interface",
        "EditorTexts",  "Present"};
    EXPECT_EQ(Trace, expected);
}

// Under a dome the colour is cleared too (to black): the dome need not cover
// the whole view, and what it leaves would show the frames before.
TEST_F(FrameTest, ClearColourIsTheFogsWithoutADomeAndBlackUnderOne) {
    ASSERT_NE(Window, nullptr);
    // Alpha is in the lowest byte here, so the clear that follows shows this colour as 0xFF808080.
    App.m_pFog->m_iColor = static_cast<std::int32_t>(0x808080FFu);
    Platform::D3D9::EnableRecorder(true);
    App.m_pSky->m_strTextureName.clear();
    App.Render();
    ASSERT_FALSE(Clears().empty());
    EXPECT_EQ(Clears()[0], "0,{},3,0xFF808080,1,0"); // target and depth
    // Clears()[0] is the oldest clear recorded. Without emptying the recorder it would still be
    // the one from the frame before.
    Platform::D3D9::ClearRecorder();
    App.m_pSky->m_strTextureName = "sky.dds";
    App.Render();
    ASSERT_FALSE(Clears().empty());
    EXPECT_EQ(Clears()[0], "0,{},3,0x00000000,1,0"); // target and depth, black
    // Wireframe shows the colour again.
    Platform::D3D9::ClearRecorder();
    g_GameSettings.r_WireFrame = 1;
    App.Render();
    EXPECT_EQ(Clears()[0], "0,{},3,0xFF808080,1,0");
    g_GameSettings.r_WireFrame = 0;
}

TEST_F(FrameTest, NoDeveloperTextsWithoutTheDebugSwitch) {
    ASSERT_NE(Window, nullptr);
    g_GameSettings.e_ShowDebugInfo = 0;
    // The mode alone must not bring the texts up, whichever of these is set. Trace collects over
    // all the rounds, so one appearance would fail every later round too.
    for (int mode : {0, 1, 2, 3, 4}) {
        App.m_iEditorMode = mode;
        App.Render();
        EXPECT_FALSE(Traced("EditorTexts")) << mode;
    }
    App.m_iEditorMode = 0;
    // The mode is back at 0, so the switch is the one thing that differs from the first round.
    // Trace still holds the earlier frames, but the loop has shown that the step was not among
    // them.
    g_GameSettings.e_ShowDebugInfo = 1;
    App.Render();
    EXPECT_TRUE(Traced("EditorTexts"));
}

// The overlays of the editor and the game: each drawn at its place in the
// frame, and only when its owner exists and asks for it.
TEST_F(FrameTest, OverlaysAtTheirPlaces) {
    ASSERT_NE(Window, nullptr);
    // Counts its draws instead of making any, since what matters here is whether the frame asks
    // for the icon.
    struct SpyIcon : BLDamageIcon {
        void Draw(ID3DXSprite*) override { ++Draws; }
        int Draws = 0;
    };
    struct SpyCamera : BLCamera {
        void DrawHelp() override { ++Helps; }
        int Helps = 0;
    } camera;
    // A step that is missing gets the size of Trace, which is less than no other index. In the
    // chain below each step except Present stands on the left of a comparison at least once, so a
    // missing one fails there.
    auto index = [this](const char* step) {
        return std::find(Trace.begin(), Trace.end(), step) - Trace.begin();
    };
    // A first frame without the owners, as a baseline: none of the three overlays may show up
    // before the objects below exist.
    g_GameSettings.e_ShowDebugInfo = 0;
    App.Render();
    for (const char* step : {"Selection", "WalkableMap", "CameraPath"})
        EXPECT_FALSE(Traced(step)) << step;

    auto* selection = new BLSelection();
    auto* ai = new BLAI(); // with its path finder
    ASSERT_EQ(BLPathFinder::Instance, ai->m_pPathFinder.get());
    auto* icon = new SpyIcon();
    ai->m_DamageIcons.push_back(icon); // the logic core owns it
    App.m_pCamera = &camera;
    App.m_iEditorMode = 3;
    Trace.clear();
    App.Render();
    EXPECT_FALSE(Traced("WalkableMap")); // its display is off
    // The path finder existed in the frame before and the map stayed away, so this flag is what
    // brings it in.
    ai->m_pPathFinder->m_bShowWalkableMap = true;
    Trace.clear();
    App.Render();
    // Two frames have been drawn since the icon and the camera were attached, one with the map
    // display off and one with it on. Clearing Trace does not reset these counters, so 2 means
    // once per frame.
    EXPECT_EQ(icon->Draws, 2);
    EXPECT_EQ(camera.Helps, 2);
    // Walkable map after the effects, before the particles; the camera path
    // with the post passes; the selection frame under the interface.
    EXPECT_LT(index("Effects"), index("WalkableMap"));
    EXPECT_LT(index("WalkableMap"), index("Particles"));
    EXPECT_LT(index("Particles"), index("CameraPath"));
    EXPECT_LT(index("CameraPath"), index("Post"));
    EXPECT_LT(index("Post"), index("Selection"));
    EXPECT_LT(index("Selection"), index("Interface"));
    EXPECT_LT(index("Interface"), index("Present"));
    App.m_iEditorMode = 0;
    // The camera is a local object, so the application must drop its pointer before the test ends.
    App.m_pCamera = nullptr;
    delete ai;
    delete selection;
}

// A drawn frame ages the particles by the game time it covers, a logic
// step's times the steps it ran: an emitter that lives 30 ticks outlives a
// frame of one 4-tick step, and not a frame of ten (a test's compressed
// game, where effects otherwise piled up for ten times their life).
TEST_F(FrameTest, ParticlesAgeByTheLogicStepsTheFrameRan) {
    ASSERT_NE(Window, nullptr);
    new SpyUI();
    App.PreloadCommonResources();
    const BLTimer own;
    ASSERT_NE(g_pBLTimer, nullptr);
    Zelkor::ZKParticleEngine& engine = ZK.ParticleEngine;
    // Remembered so that the test frees the pools at its end if it made them itself, and leaves
    // alone those it found.
    const bool ownPools = engine.EmitterPool.empty();
    if (ownPools) {
        engine.AllocParticles(8, 4);
        engine.AllocEmitters(4);
    }
    Zelkor::ZKParticleSystem system;
    Zelkor::ZKEmitter* type = system.AllocateEmitterType();
    type->Flags |= Zelkor::ZK_EMIT_TIME_LIMIT;
    type->SetTimeLimit(30);
    type->Delay = 0; // emits nothing: the emitter's own life is the claim
    // The particle system above is local to the test, so the one active before is kept here and
    // put back at the end.
    Zelkor::ZKParticleSystem* const previous = engine.ActiveSystem;
    engine.SetActiveParticleSystem(&system);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    const D3DXVECTOR3 still(0, 0, 0);
    for (const int steps : {1, 10}) {
        // Removes the emitter of the round before, which is still alive after the single step, so
        // that each round starts with exactly one.
        engine.FreeActiveEmitters();
        g_pBLTimer->m_iStepsPerFrame = steps;
        // Each step covers 4 ticks. One step ages the emitter by 4 of its 30 ticks and it lives
        // on; ten steps age it by 40 and it is gone after a single Render.
        App.m_fFrameTime = 4.0f;
        ASSERT_GE(engine.CreateEmitter(0, &still, &still, identity), 0);
        ASSERT_EQ(engine.GetNumLiveEmitters(), 1);
        App.Render();
        EXPECT_EQ(engine.GetNumLiveEmitters(), steps == 1 ? 1 : 0) << steps << " steps";
    }
    // Frees the emitters before the earlier system is put back, so none is left over from the
    // local system that is about to be destroyed.
    engine.FreeActiveEmitters();
    engine.ActiveSystem = previous;
    if (ownPools) {
        engine.FreeParticles();
        engine.FreeEmitters();
        // With the pools gone, no emitter or particle can be live, so the counts are set to zero
        // to match.
        engine.LiveEmitters = engine.LiveParticles = 0;
    }
}

TEST_F(FrameTest, NoShadowMapAtQualityZero) {
    ASSERT_NE(Window, nullptr);
    g_GameSettings.r_ShadowQuality = 0;
    App.Render();
    EXPECT_FALSE(Traced("ShadowMap"));
    // Shows that the frame ran through to its end, so the missing shadow map is due to the quality
    // and not to an early return.
    EXPECT_TRUE(Traced("Present"));
}

} // namespace
