// The game application with scripted stand-ins: start-up decisions (shadow-map
// sizes, effect defines, display-mode fallback, shader refusal), the console
// commands, quit and clean-up, the frame update and the unit list.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "App/Shell/BL_GameApplication.h"
#include "App/Shell/BL_MatchEventsShown.h"
#include "App/Shell/BL_UnitSoundPlayers.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Core/Engine/ZK_Engine.h"
#include "Game/Foundation/UserFolders.h"
#include "Missions/BL_Mission.h"
#include "Simulation/Core/BL_MatchEvents.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Net/BL_NetServer.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Types/BL_SquareAttackTarget.h"
#include "Core/Scene/ZK_Camera.h"
#include "Presentation/Camera/BL_Camera.h"
#include "Presentation/Overlay/BL_Selection.h"
#include "Presentation/Sound/BL_SoundManager.h"
#include "World/Environment/BL_Fog.h"

using Zelkor::ZK;

namespace {

// ---- Start-up decisions ----

TEST(GameStartupTest, ShadowMapSizes) {
    const int cases[][2] = {{0, 2}, {1, 512}, {2, 1024}, {3, 2048}, {7, 2048}, {-1, 2048}};
    for (const auto& c : cases)
        EXPECT_EQ(BLGameApplication::ShadowMapSize(c[0]), c[1]) << c[0];
}

std::vector<std::string> Defines() {
    std::vector<std::string> names;
    const Zelkor::ZKEffectDefine* define = ZK.GetEffectDefines();
    for (int i = 0; define && i < ZK.NumEffectDefines && define[i].Name; ++i)
        names.push_back(define[i].Name);
    return names;
}

TEST(GameStartupTest, EffectDefines) {
    struct Case {
        int PixelProfile, ShadersQuality;
        std::vector<std::string> Names;
    };
    const Case cases[] = {
        {4, 1, {"PS_2_0", "COMPLEX_SHADERS"}},
        {7, 1, {"PS_2_0", "PS_3_0", "COMPLEX_SHADERS"}},
        {7, 0, {"PS_2_0", "PS_3_0", "NO_PCF_SHADOW_MAPPING"}},
        {3, 0, {"NO_PCF_SHADOW_MAPPING"}},
    };
    for (const Case& c : cases) {
        ZK.ClearEffectDefines();
        BLGameApplication::AddEffectDefines(c.PixelProfile, c.ShadersQuality);
        EXPECT_EQ(Defines(), c.Names) << c.PixelProfile << " " << c.ShadersQuality;
    }
    ZK.ClearEffectDefines();
}

TEST(GameStartupTest, ASoftwareRendererGetsTheCheapSettings) {
    struct Case {
        const char* Description;
        bool Software;
    };
    // Descriptions as the drawing device gives them: "OpenGL: " and the
    // driver's renderer and version strings.
    const Case cases[] = {
        {"OpenGL: llvmpipe (LLVM 15.0.6, 256 bits), 4.5 (Core Profile) Mesa 22.3.6 (headless)",
         true},
        {"OpenGL: softpipe, 3.3 (Core Profile) Mesa 22.3.6 (window)", true},
        {"OpenGL: LLVMPIPE (LLVM 15.0.6, 128 bits), 4.5 (window)", true},
        // Real hardware, even where Mesa's compiler is named.
        {"OpenGL: AMD Radeon RX 580 Series (radeonsi, polaris10, LLVM 15.0.6, DRM 3.49), 4.6 "
         "(Core Profile) Mesa 22.3.6 (window)",
         false},
        {"OpenGL: NVIDIA GeForce GTX 1060/PCIe/SSE2, 4.6.0 NVIDIA 525.147.05 (window)", false},
        {"OpenGL: Mesa Intel(R) UHD Graphics 620 (KBL GT2), 4.6 (Core Profile) Mesa 22.3.6", false},
        {"recording back end (draws nothing)", false},
        {"", false},
    };
    for (const Case& c : cases) {
        g_GameSettings = BLGameSettings();
        const BLGameSettings defaults = g_GameSettings;
        EXPECT_EQ(BLGameApplication::ChooseSettingsForRenderer(c.Description), c.Software)
            << c.Description;
        const BLGameSettings& s = g_GameSettings;
        EXPECT_EQ(s.r_ShadowQuality, c.Software ? 0 : defaults.r_ShadowQuality) << c.Description;
        EXPECT_EQ(s.r_BloomEnable, c.Software ? 0 : defaults.r_BloomEnable) << c.Description;
        EXPECT_EQ(s.r_MotionBlurEnable, c.Software ? 0 : defaults.r_MotionBlurEnable)
            << c.Description;
        EXPECT_EQ(s.r_DOFEnable, 0) << c.Description;
        EXPECT_EQ(s.r_WaterQuality, c.Software ? 0 : defaults.r_WaterQuality) << c.Description;
        // The depth image goes (its border fog and edges with it), the shaders
        // go low; the edges' own switch and the textures stay.
        EXPECT_EQ(s.r_DepthRendering, c.Software ? 0 : defaults.r_DepthRendering) << c.Description;
        EXPECT_EQ(s.r_EdgeDetection, defaults.r_EdgeDetection) << c.Description;
        EXPECT_EQ(s.r_ShadersQuality, c.Software ? 0 : defaults.r_ShadersQuality) << c.Description;
        EXPECT_EQ(s.r_DeferredShading, c.Software ? 1 : defaults.r_DeferredShading)
            << c.Description;
        EXPECT_EQ(s.r_TerrainTextureQuality, defaults.r_TerrainTextureQuality) << c.Description;
    }
    // The shipped defaults themselves are what real hardware keeps.
    g_GameSettings = BLGameSettings();
    EXPECT_EQ(g_GameSettings.r_ShadowQuality, 2);
    EXPECT_EQ(g_GameSettings.r_BloomEnable, 1);
    EXPECT_EQ(g_GameSettings.r_MotionBlurEnable, 1);
}

TEST(GameStartupTest, NoExactModeFallsBackToADesktopWindow) {
    UserFolders folders;
    BLGameApplication app;
    ZK.Modes[0] = {0, 1024, 768, 16, 0};
    ZK.Modes[1] = {1, 1280, 1024, 32, 0};
    ZK.Modes[2] = {-1, 0, 0, 0, 0};
    app.m_iWidth = 1280;
    app.m_iHeight = 1024;
    EXPECT_TRUE(app.ChooseDisplayMode(1600, 900));
    EXPECT_EQ(app.m_iWidth, 1280);

    app.m_iWidth = 1024;
    app.m_iHeight = 768; // only in 16 bits
    app.m_bWindowed = false;
    g_GameSettings.r_UseWindowed = 0;
    EXPECT_FALSE(app.ChooseDisplayMode(1600, 900));
    EXPECT_EQ(app.m_iWidth, 1600);
    EXPECT_EQ(app.m_iHeight, 900);
    EXPECT_TRUE(app.m_bWindowed);
    EXPECT_EQ(g_GameSettings.r_UseWindowed, 1);
    EXPECT_EQ(g_GameSettings.r_ScreenWidth, 1600);
    EXPECT_EQ(ZK.Config.Windowed, 1);
}

TEST(GameStartupTest, AnAutoDetectedSizeTakesTheLargestModeWithinIt) {
    UserFolders folders;
    BLGameApplication app;
    ZK.Modes[0] = {0, 1280, 1024, 32, 0};
    ZK.Modes[1] = {1, 1600, 900, 32, 0};
    ZK.Modes[2] = {2, 1920, 1080, 32, 0};
    ZK.Modes[3] = {3, 1680, 1050, 16, 0};
    ZK.Modes[4] = {-1, 0, 0, 0, 0};
    // A 1920 x 1080 desktop on the first start: the height is cut to 1024.
    g_GameSettings.r_AutoDetectSettings = 1;
    ASSERT_EQ(app.ApplyScreenRules(1920, 1080), 0);
    EXPECT_EQ(app.m_iHeight, 1024);
    EXPECT_TRUE(app.ChooseDisplayMode(1920, 1080));
    EXPECT_EQ(app.m_iWidth, 1600);
    EXPECT_EQ(app.m_iHeight, 900);
    EXPECT_FALSE(app.m_bWindowed);
    // The next start reads the same size back and finds its mode.
    EXPECT_EQ(g_GameSettings.r_ScreenWidth, 1600);
    EXPECT_EQ(g_GameSettings.r_ScreenHeight, 900);
    g_GameSettings.ClampValues();
    BLGameApplication next;
    ASSERT_EQ(next.ApplyScreenRules(1920, 1080), 0);
    EXPECT_TRUE(next.ChooseDisplayMode(1920, 1080));
    EXPECT_FALSE(next.m_bWindowed);
    EXPECT_EQ(next.m_iWidth, 1600);
}

struct ExitCalled {
    UINT Code;
};
std::string g_FatalText;

TEST(GameStartupTest, ShaderRefusalCleansUpReportsAndExitsMinusOne) {
    UserFolders folders;
    BLGameApplication app;
    app.CheckShaderSupport(1, 4); // enough: nothing happens
    EXPECT_FALSE(app.m_bCleanedUp);
    const auto previousExit = Platform::SetExitHook([](UINT code) { throw ExitCalled{code}; });
    ZK.RegisterErrorHandler([](const char* text, const char*) { g_FatalText = text; });
    g_FatalText.clear();
    UINT code = 0;
    try {
        app.CheckShaderSupport(1, 3);
    } catch (const ExitCalled& exit) {
        code = exit.Code;
    }
    Platform::SetExitHook(previousExit);
    ZK.RegisterErrorHandler(nullptr);
    EXPECT_EQ(code, static_cast<UINT>(-1));
    EXPECT_TRUE(app.m_bCleanedUp);
    EXPECT_EQ(g_FatalText, "This game requires 3D accelerator card with VS 2.0+ and PS 2.0+ "
                           "support.\nGame will now exit");
}

TEST(GameStartupTest, CleanupRunsOnce) {
    UserFolders folders;
    BLGameApplication app;
    new BLTimer();
    app.Cleanup();
    EXPECT_EQ(g_pBLTimer, nullptr);
    EXPECT_TRUE(app.m_bCleanedUp);
    BLTimer* later = new BLTimer();
    app.Cleanup();
    EXPECT_EQ(g_pBLTimer, later); // the second call touches nothing
    delete later;
}

TEST(GameStartupTest, QuitOnlyOnceInitialized) {
    UserFolders folders;
    BLGameApplication app;
    app.Quit();
    EXPECT_FALSE(app.m_bCleanedUp);
    app.m_bInitialized = true;
    ZK.Active = 1;
    app.Quit();
    EXPECT_TRUE(app.m_bCleanedUp);
    EXPECT_FALSE(app.m_bWorldActive);
    EXPECT_FALSE(app.m_bRenderWorld);
    EXPECT_EQ(ZK.Active, 0);
    app.m_bInitialized = false; // no engine shutdown at the end of the test
}

// The lower floors reach the application through its views: each is the
// living application, and none outlives it (a later frame must not reach a
// deleted one).
TEST(GameStartupTest, TheViewsOfTheApplicationLiveWithIt) {
    UserFolders folders;
    const auto views = [] {
        return std::vector<const void*>{g_pUnitRoster, g_pEffectSpawner, g_pNetState,
                                        g_pGameState,  g_pWorldScene,    g_pAppShell};
    };
    {
        BLGameApplication app;
        const std::vector<const void*> own{
            static_cast<BLUnitRoster*>(&app), static_cast<BLEffectSpawner*>(&app),
            static_cast<BLNetState*>(&app),   static_cast<BLGameState*>(&app),
            static_cast<BLWorldScene*>(&app), static_cast<BLAppShell*>(&app)};
        EXPECT_EQ(views(), own);
        {
            BLGameApplication inner;
            EXPECT_EQ(g_pWorldScene, static_cast<BLWorldScene*>(&inner));
        }
        EXPECT_EQ(views(), std::vector<const void*>(6, nullptr));
        BLGameApplication::SetCurrent(&app);
        EXPECT_EQ(views(), own);
    }
    EXPECT_EQ(g_pGameApp, nullptr);
    EXPECT_EQ(views(), std::vector<const void*>(6, nullptr));
}

TEST(GameStartupTest, AQuitAskedForFromBelowEndsOrRelaunches) {
    UserFolders folders;
    for (const bool relaunch : {false, true}) {
        BLGameApplication app;
        g_pAppShell->RequestQuit(relaunch);
        EXPECT_TRUE(app.m_bQuit) << relaunch;
        EXPECT_EQ(app.m_bRelaunch, relaunch);
    }
}

// ---- Console commands ----

// The main log's frame rate: reported once a minute of real frame time, as
// frames per second of that minute, and counted afresh after each report.
TEST(GameStartupTest, FrameRateIsReportedOnceAMinute) {
    const struct {
        const char* name;
        float frameSeconds;
        int frames;     // frames counted
        int reports;    // reports among them
        float lastRate; // the last report's rate
    } cases[] = {
        {"60 frames a second for a minute", 1.0f / 60.0f, 3601, 1, 60.0f},
        {"two minutes at 10", 0.1f, 1210, 2, 10.0f},
        {"short of a minute", 0.5f, 119, 0, 0.0f},
        {"frames without time", 0.0f, 500, 0, 0.0f},
        {"a negative step counts as none", -1.0f, 10, 0, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BLGameApplication::FrameRateLog log;
        int reports = 0;
        float rate = 0.0f, last = 0.0f;
        for (int i = 0; i < c.frames; ++i)
            if (log.Count(c.frameSeconds, &rate)) {
                ++reports;
                last = rate;
            }
        EXPECT_EQ(reports, c.reports);
        EXPECT_NEAR(last, c.lastRate, 0.05f);
    }
}

TEST(GameCommandsTest, QuitLoadmapAndLoadsave) {
    UserFolders folders;
    BLGameApplication app;
    app.RegisterCommands();
    ZK.Console.InterpretCommand("QUIT");
    EXPECT_TRUE(app.m_bQuit);

    ZK.Console.InterpretCommand("loadmap level60");
    EXPECT_TRUE(app.m_bLevelLoadPending);
    EXPECT_EQ(app.m_strPendingLevel, "level60");
    EXPECT_FALSE(app.m_bWorldActive);
    EXPECT_FALSE(app.m_bRenderWorld);
    EXPECT_FALSE(app.m_bPendingFromSave);

    for (int mode : {1, 2}) {
        BLGameApplication net;
        net.RegisterCommands();
        net.BLNetMode = mode;
        ZK.Console.InterpretCommand("loadmap level60");
        EXPECT_FALSE(net.m_bLevelLoadPending);
    }
    ZK.Console.CloseConsole();
}

TEST(GameCommandsTest, LoadsaveTakesSlotsOneToSixOnly) {
    UserFolders folders;
    BLGameApplication app;
    app.RegisterCommands();
    const int before = ZK.Log.NumLines;
    for (const char* bad : {"loadsave 0", "loadsave 7", "loadsave x", "loadsave", "loadsave 1x"})
        ZK.Console.InterpretCommand(bad);
    EXPECT_EQ(ZK.Log.NumLines - before, 5);
    ZK.Console.InterpretCommand("loadsave 6");
    EXPECT_EQ(ZK.Log.NumLines - before, 5);
    ZK.Console.CloseConsole();
}

// ---- Frame update ----

// A worker whose lock is counted; deletion records whether it was held.
class SpyWorker : public BLProcessWorker {
public:
    bool HasThread() const override { return true; }
    void Lock() override {
        ++Depth;
        ++Locks;
        MaxDepth = std::max(MaxDepth, Depth);
    }
    void Unlock() override { --Depth; }
    int Depth = 0, Locks = 0, MaxDepth = 0;
};

SpyWorker* g_Spy = nullptr;

class ScriptedUnit : public BLUnit {
public:
    ScriptedUnit() { m_iActiveState = 1; } // in play
    ~ScriptedUnit() override {
        if (Deleted)
            *Deleted = true;
        if (LockHeldAtDeletion)
            *LockHeldAtDeletion = g_Spy && g_Spy->Depth > 0;
    }
    bool Update(float) override {
        ++Updates;
        BeyondViewFogAtUpdate = m_bBeyondViewFog;
        if (DeleteInUpdate)
            m_bMarkedForDeletion = true;
        if (Spawn && App) {
            App->AddUnit(Spawn);
            Spawn = nullptr;
        }
        return true;
    }
    void UpdateModel(float time) override { ModelTimes.push_back(time); }
    void UpdateVisibility() override {
        ++Visibility;
        BeyondViewFogAtUpdate = m_bBeyondViewFog;
    }

    int Updates = 0, Visibility = 0;
    bool BeyondViewFogAtUpdate = false;
    std::vector<float> ModelTimes;
    bool DeleteInUpdate = false;
    bool* Deleted = nullptr;
    bool* LockHeldAtDeletion = nullptr;
    BLUnit* Spawn = nullptr;
    BLGameApplication* App = nullptr;
};

class FrameUpdateTest : public testing::Test {
protected:
    FrameUpdateTest() {
        g_GameSettings.e_AIEnable = 1;
        App.m_bInitialized = true;
        Process.m_pWorker = &Spy;
        g_Spy = &Spy;
    }
    ~FrameUpdateTest() override {
        for (BLUnit* unit : App.m_Units)
            delete unit;
        App.m_Units.clear();
        App.m_bInitialized = false;
        g_Spy = nullptr;
    }
    ScriptedUnit* Add(int side, int type = 0) {
        auto* unit = new ScriptedUnit();
        unit->enCombatSide = side;
        unit->m_iUnitType = type;
        unit->App = &App;
        App.AddUnit(unit);
        return unit;
    }

    UserFolders Folders;
    BLGameApplication App;
    BLGameProcess Process;
    SpyWorker Spy;
};

TEST_F(FrameUpdateTest, QuitWhileALoadWaitsQuitsWithoutLoading) {
    App.m_bQuit = true;
    App.m_bLevelLoadPending = true;
    App.m_strPendingLevel = "level60";
    g_GameSettings.LevelName = "mainmenu";
    App.FrameMove();
    EXPECT_TRUE(App.m_bCleanedUp);
    EXPECT_EQ(g_GameSettings.LevelName, "mainmenu");
    EXPECT_TRUE(App.m_bLevelLoadPending);
}

// While a test script holds the clock (it reads the state and writes its next
// orders, as slowly as its machine lets it) the frames still draw: what they
// draw (the HUD's message and voice timers, the units' shot timers) must see
// no game time pass, or a slow test would play another game than a quick one.
TEST_F(FrameUpdateTest, AFrameWhileTheClockIsHeldHasNoGameTime) {
    BLTimer timer;
    timer.m_fForcedFrameTicks = 4.0f;
    timer.m_fSpeed = timer.m_fTargetSpeed = 1.0f;
    App.m_bWorldActive = true;
    App.FrameMove();
    ASSERT_EQ(timer.m_fScaledFrameTicks, 4.0f);
    ASSERT_GT(timer.m_fScaledFrameSeconds, 0.0f);
    const float gameTime = timer.m_fGameTime;
    // As the script holds it while it waits for the test's steps.
    timer.m_fSpeed = timer.m_fTargetSpeed = 0.0f;
    timer.m_bHeld = true;
    for (int frame = 0; frame < 3; ++frame) {
        App.FrameMove();
        EXPECT_EQ(timer.m_fScaledFrameTicks, 0.0f) << frame;
        EXPECT_EQ(timer.m_fScaledFrameSeconds, 0.0f) << frame;
        EXPECT_EQ(App.m_fFrameTime, 0.0f) << frame;
        EXPECT_EQ(timer.m_fGameTime, gameTime) << frame;
        EXPECT_EQ(timer.m_fFrameTicks, 4.0f) << "the cameras keep their time";
    }
    timer.m_bHeld = false;
}

// So in a network game: while a test holds both programs to compare them,
// what the peer sent still arrives, but no logic step runs, not even once
// the match's end (the peer's word; the winner's slow-down) has set the
// network game's speed to 1 at once. A held program that went on fighting
// told its peer of the hits after the peer had written its state.
TEST_F(FrameUpdateTest, ANetworkFrameWhileTheClockIsHeldRunsNoLogicStep) {
    struct NetworkGame {
        BLTimer::NetworkMatchQuery Was = BLTimer::s_IsNetworkGame;
        NetworkGame() {
            BLTimer::s_IsNetworkGame = [] { return true; };
        }
        ~NetworkGame() { BLTimer::s_IsNetworkGame = Was; }
    } networkGame;
    BLTimer timer;
    timer.m_fForcedFrameTicks = 60.0f;
    BLNetServer server;
    server.SetState(BLNetServer::RunningState);
    App.BLNetMode = 1;
    App.m_bWorldActive = true;
    ScriptedUnit* unit = Add(0);
    App.FrameMoveNet();
    ASSERT_EQ(unit->Updates, 1);
    const float gameTime = timer.m_fGameTime;
    timer.m_fSpeed = timer.m_fTargetSpeed = 0.0f;
    timer.m_bHeld = true;
    for (int frame = 0; frame < 3; ++frame) {
        if (frame == 1)
            timer.ChangeSpeed(0.0f, 0.2f); // as the winner's, in a network game
        App.FrameMoveNet();
        EXPECT_EQ(unit->Updates, 1) << frame;
        EXPECT_EQ(timer.m_fGameTime, gameTime) << frame;
    }
    timer.m_bHeld = false;
    App.FrameMoveNet();
    EXPECT_EQ(unit->Updates, 2);
    EXPECT_GT(timer.m_fGameTime, gameTime);
}

TEST_F(FrameUpdateTest, AUnitMarkedInItsUpdateIsDeletedUnderTheWorkerLock) {
    ScriptedUnit* keep = Add(0);
    ScriptedUnit* doomed = Add(1);
    bool deleted = false, locked = false;
    doomed->DeleteInUpdate = true;
    doomed->Deleted = &deleted;
    doomed->LockHeldAtDeletion = &locked;
    App.m_UnitArray.push_back(doomed);
    App.m_FadingUnits.push_back(doomed);
    App.m_DrawnDeadUnits.push_back(doomed);
    App.FrameMove();
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(locked);
    EXPECT_EQ(Spy.Depth, 0);
    EXPECT_EQ(App.m_Units.size(), 1u);
    EXPECT_TRUE(App.m_UnitArray.empty());
    EXPECT_TRUE(App.m_FadingUnits.empty());
    EXPECT_TRUE(App.m_DrawnDeadUnits.empty());
    EXPECT_EQ(keep->Updates, 1);
    EXPECT_EQ(App.GetSideUnitsBegin(1), App.m_Units.end());
}

TEST_F(FrameUpdateTest, UnitsMadeDuringThePassJoinAfterIt) {
    ScriptedUnit* parent = Add(0, 5);
    auto* child = new ScriptedUnit();
    child->enCombatSide = 0;
    child->m_iUnitType = 9; // sorts after the parent: walking into it would update it
    parent->Spawn = child;
    App.FrameMove();
    EXPECT_EQ(child->Updates, 0);
    ASSERT_EQ(App.m_Units.size(), 2u);
    EXPECT_EQ(App.m_Units.back(), child);
    App.FrameMove();
    EXPECT_EQ(child->Updates, 1);
}

TEST_F(FrameUpdateTest, WithoutLogicUnitsOnlyRefresh) {
    ScriptedUnit* unit = Add(0);
    ScriptedUnit* inTransport = Add(0);
    inTransport->m_iActiveState = 0;
    g_GameSettings.e_AIEnable = 0;
    App.FrameMove();
    EXPECT_EQ(unit->Updates, 0);
    EXPECT_EQ(unit->ModelTimes, std::vector<float>{0.0f});
    EXPECT_EQ(unit->Visibility, 1);
    EXPECT_EQ(inTransport->Visibility, 0);
    // In a network game nothing is refreshed (and nothing runs without a network object).
    App.BLNetMode = 1;
    App.FrameMoveNet();
    EXPECT_EQ(unit->Visibility, 1);
}

// The units' fade beyond the view's fog is presentation's: the pass measures
// each unit from the view's eye before its update (and before the refresh
// while the logic stands), so the unit itself never asks the camera.
TEST_F(FrameUpdateTest, ThePassTellsEachUnitWhetherItStandsBeyondTheViewsFog) {
    struct Case {
        const char* Name;
        int FogState, FogSetting;
        float EyeX;
        bool HasCamera, Beyond;
    };
    const Case cases[] = {
        {"near", 1, 1, 2900.0f, true, false},
        {"beyond the far distance", 1, 1, 10000.0f, true, true},
        {"the scene's fog off", 0, 1, 10000.0f, true, false},
        {"the fog of war's setting off", 1, 0, 10000.0f, true, false},
        {"no camera", 1, 1, 10000.0f, false, false},
    };
    BLFog fog;
    fog.m_fFarDistance = 5000.0f;
    App.m_pFog = &fog;
    BLCamera camera;
    Zelkor::ZKCamera view;
    Zelkor::ZKCamera* own = camera.m_pCamera;
    camera.m_pCamera = &view;
    ScriptedUnit* unit = Add(0);
    unit->m_vPosition = {3000.0f, 0.0f, 0.0f};
    const int fogSetting = g_GameSettings.FogOfWarEnabled;
    for (const Case& c : cases) {
        for (bool logic : {true, false}) {
            fog.m_iState = c.FogState;
            g_GameSettings.FogOfWarEnabled = c.FogSetting;
            g_GameSettings.e_AIEnable = logic ? 1 : 0;
            view.Position = {c.EyeX, 0.0f, 0.0f};
            App.m_pCamera = c.HasCamera ? &camera : nullptr;
            unit->BeyondViewFogAtUpdate = !c.Beyond;
            App.FrameMove();
            EXPECT_EQ(unit->BeyondViewFogAtUpdate, c.Beyond)
                << c.Name << (logic ? "" : ", no logic");
        }
    }
    g_GameSettings.FogOfWarEnabled = fogSetting;
    camera.m_pCamera = own;
    App.m_pCamera = nullptr;
    App.m_pFog = nullptr;
}

// A unit whose update reaches its sound point, as every unit's does.
class SoundingUnit : public ScriptedUnit {
public:
    bool Update(float ticks) override {
        ScriptedUnit::Update(ticks);
        if (AudibleAtUpdate)
            *AudibleAtUpdate = m_bAudible;
        UpdateLoopSounds();
        return true;
    }
    bool* AudibleAtUpdate = nullptr;
};

// What a player hears of a unit is presentation's: the pass tells each unit
// before its update whether the sound manager plays sounds where it stands,
// plays its movement loop right after the update as the update left it, and
// the loop stops with the deleted unit.
TEST_F(FrameUpdateTest, ThePassPlaysEachUnitsLoopsAfterItsUpdate) {
    BLTimer timer;
    timer.m_fForcedFrameTicks = 6.0f; // a tenth of a second
    timer.m_fSpeed = timer.m_fTargetSpeed = 1.0f;
    App.m_bWorldActive = true;
    BLSoundManager sounds;
    sounds.m_bSoundOn = 1;
    BLCamera camera;
    Zelkor::ZKCamera view;
    Zelkor::ZKCamera* own = camera.m_pCamera;
    camera.m_pCamera = &view;
    App.m_pCamera = &camera;
    ZK.CurrentCamera = &view;
    bool audible = false;
    auto* unit = new SoundingUnit();
    unit->App = &App;
    unit->AudibleAtUpdate = &audible;
    App.AddUnit(unit);
    unit->m_iUnitState = BLUnitState::Move;
    App.FrameMove();
    EXPECT_TRUE(audible);
    auto* players = static_cast<BLUnitSoundPlayers*>(unit->m_pSoundPlayers.get());
    ASSERT_NE(players, nullptr);
    const BLUnitMoveSound::Slot& ground = players->Move.m_Slots[0];
    EXPECT_GT(ground.Volume, 0.0f);
    EXPECT_NE(ground.Proxy, nullptr);
    EXPECT_EQ(ground.Key.m_iEvent, 9);
    // Standing still, it fades out and lets its proxy go.
    unit->m_iUnitState = BLUnitState::Idle;
    for (int frame = 0; frame < 100 && ground.Volume > 0.0f; ++frame)
        App.FrameMove();
    EXPECT_EQ(ground.Volume, 0.0f);
    EXPECT_EQ(ground.Proxy, nullptr);
    // Moving again, then deleted in its update: nothing of it plays on.
    unit->m_iUnitState = BLUnitState::Move;
    App.FrameMove();
    EXPECT_EQ(sounds.m_Active.size() + sounds.m_Done.size(), 1u);
    sounds.m_bSoundOn = 0;
    bool deleted = false;
    unit->Deleted = &deleted;
    unit->DeleteInUpdate = true;
    App.FrameMove();
    ASSERT_TRUE(deleted);
    EXPECT_FALSE(audible); // the sound is off
    EXPECT_TRUE(sounds.m_Active.empty());
    EXPECT_TRUE(sounds.m_Done.empty());
    ZK.CurrentCamera = nullptr;
    camera.m_pCamera = own;
    App.m_pCamera = nullptr;
}

// Placing a building is the local player's input; a camera path takes the
// input, and the frame lets the building go before the step's orders.
TEST_F(FrameUpdateTest, ACameraPathTakesBackTheBuildingTheLocalPlayerPlaces) {
    struct PathCamera : BLCamera {
        bool IsPathRunning() const override { return Running; }
        bool Running = false;
    };
    struct Case {
        const char* Name;
        bool HasCamera, PathRunning, Logic, Kept;
    };
    const Case cases[] = {
        {"no path", true, false, true, true},
        {"a path plays", true, true, true, false},
        {"a path plays while the logic stands", true, true, false, true},
        {"no camera", false, false, true, true},
    };
    PathCamera camera;
    BLPlayer player("local", 0);
    Process.m_pLocalPlayer = &player;
    for (const Case& c : cases) {
        bool deleted = false;
        ScriptedUnit* building = Add(0);
        building->Deleted = &deleted;
        player.m_pPlacedBuilding = building;
        player.m_bPlacingBuilding = true;
        camera.Running = c.PathRunning;
        App.m_pCamera = c.HasCamera ? &camera : nullptr;
        g_GameSettings.e_AIEnable = c.Logic ? 1 : 0;
        App.FrameMove();
        EXPECT_EQ(player.m_pPlacedBuilding != nullptr, c.Kept) << c.Name;
        EXPECT_EQ(player.m_bPlacingBuilding, c.Kept) << c.Name;
        EXPECT_EQ(!deleted, c.Kept) << c.Name;
        EXPECT_EQ(std::count(App.m_Units.begin(), App.m_Units.end(), building), c.Kept ? 1 : 0)
            << c.Name;
        if (!deleted)
            building->Deleted = nullptr; // a kept one is deleted with the fixture
        player.m_pPlacedBuilding = nullptr;
    }
    App.m_pCamera = nullptr;
    Process.m_pLocalPlayer = nullptr;
}

// A mission sends the view to a point when it starts, before any logic step
// (the versus maps' command centre): the view is there for the first frame,
// while what else the start recorded waits for the first step.
TEST_F(FrameUpdateTest, TheViewAMissionOpensOnIsThereBeforeTheFirstStep) {
    struct OpeningMission : BLMission {
        void Init() override {
            BLMatchEvents::CueFlat("opening.wav");
            BLMatchEvents::CameraJump({1200.0f, 0.0f, 800.0f});
        }
    };
    struct JumpCamera : BLCamera {
        void JumpTo(const D3DXVECTOR3& point) override { Jumps.push_back(point); }
        std::vector<D3DXVECTOR3> Jumps;
    };
    BLMatchEvents::Clear();
    OpeningMission mission;
    JumpCamera camera;
    App.m_pCamera = &camera;
    App.m_bMissionLoaded = true;
    App.OnGameResumed();
    EXPECT_EQ(camera.Jumps, std::vector<D3DXVECTOR3>{D3DXVECTOR3(1200.0f, 0.0f, 800.0f)});
    const std::vector<BLMatchEvent> waiting = BLMatchEvents::Take();
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].What, BLMatchEvent::Kind::Sound);
    App.m_bMissionLoaded = false;
    App.m_pCamera = nullptr;
}

// Stopping time spends the click that aimed it: the match records that, and
// the selection drops its finished frame when the step's events are shown,
// so the click selects nothing.
TEST_F(FrameUpdateTest, ASpentClickDropsTheSelectionsFinishedFrameWhenShown) {
    BLMatchEvents::Clear();
    BLSelection selection;
    selection.m_bFrameDone = true;
    BLMatchEvents::ClickSpent();
    EXPECT_TRUE(selection.m_bFrameDone) << "the match only records it";
    BLMatchEventsShown::Show(BLMatchEvents::Take(), false);
    EXPECT_FALSE(selection.m_bFrameDone);
}

TEST_F(FrameUpdateTest, NetworkUpdateWithoutANetworkObjectLeavesTheWorldStill) {
    ScriptedUnit* unit = Add(0);
    for (int mode : {1, 2}) {
        App.BLNetMode = mode;
        App.FrameMoveNet();
        EXPECT_FALSE(App.IsRemotePlayerConnected());
    }
    EXPECT_EQ(unit->Updates, 0);
}

// ---- Unit list ----

std::vector<BLUnit*> Range(BLGameApplication& app, int side) {
    return {app.GetSideUnitsBegin(side), app.GetSideUnitsEnd(side)};
}

TEST_F(FrameUpdateTest, SideRanges) {
    for (int side : {0, 1, -1, 2})
        EXPECT_TRUE(Range(App, side).empty()) << side;

    ScriptedUnit* neutral = Add(-1);
    EXPECT_TRUE(Range(App, 0).empty());
    EXPECT_TRUE(Range(App, 1).empty());
    EXPECT_EQ(Range(App, -1), std::vector<BLUnit*>{neutral});

    ScriptedUnit* one = Add(1);
    EXPECT_TRUE(Range(App, 0).empty());
    EXPECT_EQ(Range(App, 1), std::vector<BLUnit*>{one});
    ScriptedUnit* zero = Add(0);
    EXPECT_EQ(Range(App, 0), std::vector<BLUnit*>{zero});
    EXPECT_EQ(Range(App, 2), (std::vector<BLUnit*>{zero, one, neutral}));
    EXPECT_GT(Spy.Locks, 0);
    EXPECT_GE(Spy.MaxDepth, 2); // AddUnit sorts inside its own lock
    EXPECT_EQ(Spy.Depth, 0);
}

TEST_F(FrameUpdateTest, SquadOrderWithinAType) {
    struct Case {
        int UseSquads;
        std::vector<int> Squads;
        std::vector<int> Order; // indices into Squads
    };
    const Case cases[] = {
        {1, {3, 1}, {1, 0}},
        {0, {3, 1}, {0, 1}},
        {1, {-1, 2, -1, 0}, {3, 1, 0, 2}}, // squad members first, then the others as added
    };
    for (const Case& c : cases) {
        g_GameSettings.g_UseSquads = c.UseSquads;
        std::vector<BLUnit*> units;
        for (int squad : c.Squads) {
            auto* unit = new ScriptedUnit();
            unit->m_iSquad = squad;
            units.push_back(unit);
            App.AddUnit(unit);
        }
        std::vector<BLUnit*> expected;
        for (int index : c.Order)
            expected.push_back(units[index]);
        EXPECT_EQ(Range(App, 0), expected);
        for (BLUnit* unit : units) {
            App.RemoveUnit(unit);
            delete unit;
        }
    }
}

TEST_F(FrameUpdateTest, AUnitAddedTwiceAndRemovedLeavesNothing) {
    auto* unit = new ScriptedUnit();
    App.AddUnit(unit);
    App.AddUnit(unit);
    App.m_FadingUnits.push_back(unit);
    App.RemoveUnit(unit);
    EXPECT_TRUE(App.m_Units.empty());
    EXPECT_TRUE(App.m_FadingUnits.empty());
    EXPECT_TRUE(Range(App, 2).empty());
    delete unit;
}

TEST_F(FrameUpdateTest, OwnershipHandOverAndBuildings) {
    ScriptedUnit* unit = Add(0);
    ScriptedUnit* dead = Add(0);
    dead->m_bAlive = false;
    ScriptedUnit* building = Add(1);
    building->m_iUnitKind = BLUnitKind::Building;
    App.SetAllUnitsOwnership(false, true);
    EXPECT_EQ(unit->GetActiveState(), 0);
    EXPECT_EQ(dead->GetActiveState(), 1);
    App.RestoreUnitsOwnership();
    EXPECT_EQ(unit->GetActiveState(), 0);
    EXPECT_EQ(building->GetActiveState(), 1);
}

TEST_F(FrameUpdateTest, SquareTargetsLeaveWhenNoLongerUsed) {
    BLSquareAttackTarget* target = App.CreateSquareAttackTarget(D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(target->GetActiveState(), 3);
    EXPECT_EQ(target->m_iTargetState, 2);
    EXPECT_EQ(target->m_vPosition, D3DXVECTOR3(1, 2, 3));
    App.UpdateSquareTargets();
    EXPECT_EQ(App.m_SquareTargets.size(), 1u);
    // Abandoned by its only attacker.
    BLUnit attacker;
    target->AddAttacker(&attacker);
    App.UpdateSquareTargets();
    EXPECT_EQ(App.m_SquareTargets.size(), 1u);
    target->RemoveAttacker(&attacker);
    App.UpdateSquareTargets();
    EXPECT_TRUE(App.m_SquareTargets.empty());
}

} // namespace
