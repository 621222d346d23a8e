// The frame's passes over a loaded level60 on the recording device: what the
// depth pass draws (the units, a dead unit, a building the fog hides, the
// scenery), the highlight of the unit under the mouse and of its squad, the
// portrait and mission blink marks, the fading unit left out of the
// hidden-unit pass, and the scenery the water mirrors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Core/Scene/ZK_RenderElement.h"
#include "Direct3D/D3D9Control.h"
#include "Game/Foundation/Data/GameLevel.h"
#include "Simulation/Core/BL_Squad.h"
#include "World/Environment/BL_Fog.h"
#include "World/Environment/BL_Terrain.h"
#include "Models/Formats/ZK_EntityX.h"
#include "Support/RecordingEngine.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Types/BL_BuildingUnit.h"
#include "World/Objects/BL_ChrEntity.h"
#include "World/Objects/BL_Entity.h"
#include "World/Objects/BL_Object.h"
#include "Presentation/Overlay/BL_Selection.h"

using Zelkor::ZK;

namespace {

constexpr int Width = 320, Height = 240;

class FramePassesTest : public GameLevel::Fixture {
protected:
    void SetUp() override {
        Window = RecordingEngine::Start(Width, Height);
        ASSERT_NE(Window, nullptr);
        // Models name their effects and textures by file alone, found in the
        // folders the game sets at its start.
        std::free(ZK.EffectFolder);
        ZK.EffectFolder = strdup((Root + "/Media/ShaderFX/").c_str());
        ZK.TextureFolder = strdup((Root + "/Media/Textures/").c_str());
        ZK.RegisterErrorHandler(
            [](const char* text, const char*) { GameLevel::FatalTexts().push_back(text); });
        App.m_iWidth = Width;
        App.m_iHeight = Height;
        g_GameSettings.r_ScreenWidth = Width;
        g_GameSettings.r_ScreenHeight = Height;
        App.m_Viewport.Open(0, 0, Width - 1, Height - 1);
        StartServices();
        App.PreloadCommonResources();
        App.LoadLevelSynch("level60", false);
        App.CloseMovie();
        App.m_bLoadingScreenShown = false;
        ASSERT_TRUE(App.m_bInitialized);
        g_GameSettings.r_DepthRendering = 1;
        g_GameSettings.r_EdgeDetection = 0;
        g_GameSettings.r_BloomEnable = 0;
        g_GameSettings.r_DOFEnable = 0;
        g_GameSettings.r_MotionBlurEnable = 0;
        g_GameSettings.r_ShadowQuality = 0;
        g_GameSettings.r_ShowHUD = 0;
        App.ApplySettings(16);
        // Over the south-western base, towards the lake.
        Camera.SetPosition(D3DXVECTOR3(5000, 5200, 5000));
        Camera.SetTarget(D3DXVECTOR3(11000, 300, 11000));
        Camera.SetFieldOfView(1.0472f);
        Camera.SetAspectRatio(float(Width) / float(Height));
        Camera.SetNearClip(10);
        Camera.SetFarClip(65000);
        Camera.SetActive();
        // Everything in sight: an area revealed for good over the whole map.
        g_pBLTerrain->m_RevealedAreas.push_back({16384, 16384, 40000, -1});
        g_pBLTerrain->MarkFogOfWar({});
    }
    void TearDown() override {
        Platform::D3D9::EnableRecorder(false);
        Platform::D3D9::ClearRecorder();
        ZK.CurrentCamera = nullptr;
        App.CloseMovie();
        App.UnloadLevel();
        App.ReleaseCommonResources();
        ReleaseBodies();
        if (Window)
            RecordingEngine::Stop(Window);
        std::free(ZK.TextureFolder);
        ZK.TextureFolder = nullptr;
    }
    // A frame on the recorder: the models its depth pass drew into the depth
    // texture before the terrain (from the clear of its colour to the target
    // put back), a call drawing as many as stream 0's count of instances.
    int DepthModelDraws() {
        Platform::D3D9::ClearRecorder();
        Platform::D3D9::EnableRecorder(true);
        App.Render();
        Platform::D3D9::EnableRecorder(false);
        const std::vector<Platform::D3D9::RecordedCall> calls = Platform::D3D9::RecordedCalls();
        int draws = -1;
        unsigned instances = 1;
        for (const auto& call : calls) {
            if (call.name == "SetStreamSourceFreq" && call.arguments.rfind("0,", 0) == 0) {
                const unsigned setting = std::stoul(call.arguments.substr(2), nullptr, 16);
                instances = setting & D3DSTREAMSOURCE_INDEXEDDATA
                                ? setting & ~unsigned(D3DSTREAMSOURCE_INDEXEDDATA)
                                : 1u;
            }
            if (draws < 0) {
                if (call.name == "Clear" && call.arguments == "0,{},1,0x00000000,1,0")
                    draws = 0;
                continue;
            }
            if (call.name == "SetRenderTarget")
                break;
            if (call.name.rfind("Draw", 0) == 0)
                draws += static_cast<int>(instances);
        }
        return draws;
    }
    // The level's opening view: the base, the trees and the bridge beyond it
    // (the fixture's own view over the lake shows no scenery).
    void LookAtTheScenery() {
        Camera.SetPosition(D3DXVECTOR3(3540, 5640, 3540));
        Camera.SetTarget(D3DXVECTOR3(7500, 600, 7500));
        Camera.SetActive();
    }
    BLUnit* FindUnit(bool building) {
        for (BLUnit* unit : App.m_Units)
            if (unit->IsStructureClass() == building &&
                std::find(App.m_UnitArray.begin(), App.m_UnitArray.end(), unit) !=
                    App.m_UnitArray.end())
                return unit;
        return nullptr;
    }
    HWND Window = nullptr;
    Zelkor::ZKCamera Camera;
};

TEST_F(FramePassesTest, TheDepthPassDrawsTheUnitsAndTheScenery) {
    LookAtTheScenery();
    const int draws = DepthModelDraws();
    // The units in view carry the mark of models held in world space, as do
    // the trees and the bridge (.x models); the house (an engine mesh) does not.
    ASSERT_FALSE(App.m_UnitArray.empty());
    ASSERT_FALSE(App.m_LateEntities.empty());
    for (const BLEntity* entity : App.m_LateEntities) {
        EXPECT_TRUE(entity->IsXModel()) << entity->m_Name;
        EXPECT_EQ(entity->m_pEntity->Visible, 1) << entity->m_Name << " is not in the picture";
    }
    EXPECT_GE(draws, static_cast<int>(App.m_UnitArray.size() + App.m_LateEntities.size()));

    // Turned away from the scenery: its models still carry the mark of their
    // last transform, but the depth image gets none of them.
    Camera.SetTarget(D3DXVECTOR3(-20000, 600, 3540));
    Camera.SetActive();
    DepthModelDraws();
    EXPECT_TRUE(App.m_LateEntities.empty());
    LookAtTheScenery();
    ASSERT_EQ(DepthModelDraws(), draws);

    // A dead unit is drawn from the second list, as often as when it lived.
    BLUnit* unit = FindUnit(false);
    ASSERT_NE(unit, nullptr);
    unit->m_iDeadState = 1;
    EXPECT_EQ(DepthModelDraws(), draws);
    EXPECT_NE(std::find(App.m_DrawnDeadUnits.begin(), App.m_DrawnDeadUnits.end(), unit),
              App.m_DrawnDeadUnits.end());
    EXPECT_EQ(std::find(App.m_UnitArray.begin(), App.m_UnitArray.end(), unit),
              App.m_UnitArray.end());
    unit->m_iDeadState = 0;
}

TEST_F(FramePassesTest, SceneryPastTheFogStaysOutOfTheDepthImage) {
    // A frame that draws the trees and the bridge marks them; in the next the
    // fog ends before them and the picture leaves them out.
    LookAtTheScenery();
    const int draws = DepthModelDraws();
    ASSERT_FALSE(App.m_LateEntities.empty());
    ASSERT_NE(App.m_pFog, nullptr);
    BLFog& fog = *App.m_pFog;
    const float nearDistance = fog.m_fNearDistance, farDistance = fog.m_fFarDistance;
    const std::int32_t state = fog.m_iState;
    App.m_pFog->m_iState = 1;
    App.m_pFog->m_fNearDistance = 1.0f;
    App.m_pFog->m_fFarDistance = 2.0f;
    const int fogged = DepthModelDraws();
    fog.m_iState = state;
    fog.m_fNearDistance = nearDistance;
    fog.m_fFarDistance = farDistance;
    EXPECT_TRUE(App.m_LateEntities.empty());
    EXPECT_LT(fogged, draws);
    EXPECT_GE(fogged, static_cast<int>(App.m_UnitArray.size()));
}

TEST_F(FramePassesTest, ABuildingTheFogHidesGoesToTheDepthPassAsRemembered) {
    DepthModelDraws();
    BLUnit* unit = FindUnit(true);
    ASSERT_NE(unit, nullptr);
    auto* building = dynamic_cast<BLBuildingUnit*>(unit);
    ASSERT_NE(building, nullptr);
    EXPECT_TRUE(App.m_LateBuildings.empty());
    building->m_bInvisible = true; // what the fog of war does to a seen building
    DepthModelDraws();
    EXPECT_EQ(App.m_LateBuildings, std::vector<BLBuildingUnit*>{building});
    building->m_bInvisible = false;
}

TEST_F(FramePassesTest, TheUnitUnderTheMouseAndItsSquadBlink) {
    // The level's own selection: a second one would take its place and leave
    // it to nobody.
    BLSelection* selection = g_pBLSelection;
    ASSERT_NE(selection, nullptr);
    std::vector<BLUnit*> movable;
    for (BLUnit* unit : App.m_Units)
        if (!unit->IsStructureClass() && !unit->GetSquad())
            movable.push_back(unit);
    ASSERT_GE(movable.size(), 2u);
    BLUnit* hovered = movable[0];
    EXPECT_FALSE(BLGameApplication::HighlightInputOf(*hovered).UnderMouse);
    selection->m_pUnitUnderCursor = hovered;
    const BLGameApplication::HighlightInput in = BLGameApplication::HighlightInputOf(*hovered);
    EXPECT_TRUE(in.UnderMouse);
    EXPECT_FALSE(BLGameApplication::HighlightInputOf(*movable[1]).UnderMouse);
    const BLGameApplication::Highlight lit = BLGameApplication::HighlightFor(in, 0.3f, 0.1f);
    EXPECT_FLOAT_EQ(lit.Blink, 0.1f);

    // In one squad, the mouse over one member lights the other.
    BLSquad squad;
    squad.m_Members = {movable[0], movable[1]};
    movable[0]->m_pSquad = &squad;
    movable[1]->m_pSquad = &squad;
    EXPECT_TRUE(BLGameApplication::HighlightInputOf(*movable[1]).SquadMemberUnderMouse);
    selection->m_pUnitUnderCursor = nullptr;
    EXPECT_FALSE(BLGameApplication::HighlightInputOf(*movable[1]).SquadMemberUnderMouse);
    movable[0]->m_pSquad = nullptr;
    movable[1]->m_pSquad = nullptr;
    squad.m_Members.clear();
}

// The HUD's portrait mark lasts the frame it was set for; a mission's blink
// lasts until the mission ends it.
TEST_F(FramePassesTest, APortraitMarkIsClearedByTheFrameAndAMissionBlinkIsNot) {
    DepthModelDraws();
    std::vector<BLUnit*> drawn;
    for (BLUnit* unit : App.m_UnitArray)
        if (!unit->IsStructureClass())
            drawn.push_back(unit);
    ASSERT_GE(drawn.size(), 2u);
    BLUnit* hovered = drawn[0];
    BLUnit* blinking = drawn[1];
    hovered->m_bHighlight = true;
    blinking->m_bScriptBlink = true;
    EXPECT_TRUE(BLGameApplication::HighlightInputOf(*hovered).BlinkMark);
    EXPECT_TRUE(BLGameApplication::HighlightInputOf(*blinking).SecondBlinkMark);
    // Selected, the hovered unit keeps its selection colour and still loses the mark.
    hovered->SetSelectionFlag(1);
    DepthModelDraws();
    EXPECT_FALSE(hovered->m_bHighlight);
    EXPECT_TRUE(blinking->m_bScriptBlink);
    DepthModelDraws();
    EXPECT_TRUE(blinking->m_bScriptBlink);
    hovered->SetSelectionFlag(0);
    blinking->m_bScriptBlink = false;
}

// The hidden-unit pass draws the player's own units where objects hide them;
// one fading in or out is drawn see-through by its own pass instead.
TEST_F(FramePassesTest, AFadingOwnUnitIsNotDrawnBehindObjects) {
    g_GameSettings.g_OccludedUnitsRender = 1;
    g_GameSettings.IsMainMenu = 0;
    App.m_iHiddenUnitsDrawn = 0;
    App.Render();
    const int all = App.m_iHiddenUnitsDrawn;
    ASSERT_GT(all, 0);
    for (BLUnit* unit : App.m_Units)
        if (unit->GetActiveState() == 1 && !unit->IsStructureClass())
            unit->m_fAlpha = 0.5f;
    App.m_iHiddenUnitsDrawn = 0;
    App.Render();
    EXPECT_EQ(App.m_iHiddenUnitsDrawn, 0);
    for (BLUnit* unit : App.m_Units)
        unit->m_fAlpha = 1.0f;
}

// The pixel-shader constants a recorded frame set whose register begins
// with the values (each within a rounding step).
int ConstantsHolding(const std::vector<Platform::D3D9::RecordedCall>& calls,
                     const std::vector<float>& values) {
    int count = 0;
    for (const auto& call : calls) {
        const std::size_t open = call.arguments.find('{');
        if (call.name != "SetPixelShaderConstantF" || open == std::string::npos)
            continue;
        const char* at = call.arguments.c_str() + open + 1;
        bool same = true;
        for (std::size_t k = 0; k < values.size() && same; ++k) {
            char* end = nullptr;
            const float component = std::strtof(at, &end);
            same = end != at && std::fabs(component - values[k]) < 1e-4f;
            at = end + 1;
        }
        count += same;
    }
    return count;
}

// The models draw with their materials' own effects (the world's): the
// selection blink and the silhouettes' colour reach those, each for the
// units it is meant for, gathered or not.
TEST_F(FramePassesTest, TheBlinkAndTheSilhouetteColourReachTheEffectsTheModelsDrawWith) {
    g_GameSettings.g_OccludedUnitsRender = 1;
    g_GameSettings.IsMainMenu = 0;
    // Own units behind the base's buildings and trees.
    LookAtTheScenery();
    // The game's clock (the application's own while it plays) at a blink of
    // 0.2 + 0.2 sin(5t) that no other constant is likely to hold.
    std::optional<BLTimer> own;
    if (!g_pBLTimer)
        own.emplace();
    ASSERT_NE(g_pBLTimer, nullptr);
    BLTimer& clock = *g_pBLTimer;
    clock.m_fGameTime = 0.1234f;
    const float blink = std::sin(5.0f * 0.1234f) * 0.2f + 0.2f;
    auto frame = [&]() {
        Platform::D3D9::ClearRecorder();
        Platform::D3D9::EnableRecorder(true);
        App.m_iHiddenUnitsDrawn = 0;
        App.Render();
        Platform::D3D9::EnableRecorder(false);
        return Platform::D3D9::RecordedCalls();
    };
    const std::vector<Platform::D3D9::RecordedCall> plain = frame();
    ASSERT_GT(App.m_iHiddenUnitsDrawn, 0);
    EXPECT_EQ(ConstantsHolding(plain, {blink}), 0);
    // The silhouettes' green at 0.7: a colour of 0 draws nothing.
    EXPECT_GT(ConstantsHolding(plain, {0.0f, 1.0f, 0.0f, 0.7f}), 0);

    BLUnit* selected = nullptr;
    for (BLUnit* unit : App.m_UnitArray)
        if (!unit->IsStructureClass() && unit->GetOwnership() == BLOwnership::LocalCounted) {
            selected = unit;
            break;
        }
    ASSERT_NE(selected, nullptr);
    selected->SetSelectionFlag(1);
    clock.m_fGameTime = 0.1234f;
    const std::vector<Platform::D3D9::RecordedCall> lit = frame();
    selected->SetSelectionFlag(0);
    EXPECT_GT(ConstantsHolding(lit, {blink}), 0);

    // A mission's blink mark tints the model yellow, as it does a soldier's
    // skinned model: the colour reaches the model's effect with the blink.
    const std::vector<float> yellow = {0.5f, 0.5f, 0.0f};
    EXPECT_EQ(ConstantsHolding(plain, yellow), 0);
    selected->m_bScriptBlink = true;
    clock.m_fGameTime = 0.1234f;
    const std::vector<Platform::D3D9::RecordedCall> marked = frame();
    selected->m_bScriptBlink = false;
    EXPECT_GT(ConstantsHolding(marked, yellow), 0);
}

TEST_F(FramePassesTest, TheWaterMirrorsTheSceneryFlaggedForIt) {
    g_GameSettings.r_WaterQuality = 1;
    auto reflectedDraws = [this] {
        Platform::D3D9::ClearRecorder();
        Platform::D3D9::EnableRecorder(true);
        ZK.Device->BeginScene();
        App.RenderReflectedScene();
        ZK.Device->EndScene();
        Platform::D3D9::EnableRecorder(false);
        int draws = 0;
        for (const auto& call : Platform::D3D9::RecordedCalls())
            draws += call.name.rfind("Draw", 0) == 0;
        return draws;
    };
    for (BLObject* object : App.m_SceneObjects)
        for (BLEntity* entity : object->m_Entities)
            entity->m_bNeedWaterMirror = false;
    // A tree in view, drawn once in the frame so that its model stands where it is.
    LookAtTheScenery();
    App.Render();
    BLEntity* tree = nullptr;
    for (BLEntity* entity : App.m_LateEntities)
        if (!tree && entity->m_pEntity && entity->m_pEntity->Visible == 1)
            tree = entity;
    ASSERT_NE(tree, nullptr);
    // Drawn whatever the mirrored view culls: the test's camera is not mirrored.
    tree->m_pEntity->SetFlags(BLGameApplication::DepthRenderFlag, 0);
    const int without = reflectedDraws();
    tree->m_bNeedWaterMirror = true;
    EXPECT_GT(reflectedDraws(), without);
    tree->m_bNeedWaterMirror = false;
}

} // namespace
