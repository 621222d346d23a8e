// The HUD over level60 on the OpenGL back end, headless, at 1024 x 768 against
// golden frames: a rifle squad selected, a barracks with its queue, the paused
// HUD, the message window with a portrait, objective markers on the minimap,
// bars, buffs and type icons with Alt held, and the lay-mines decal. Frames are
// kept at half size (each golden pixel the mean of a 2 x 2 block) and compared
// channel by channel within 6 on 99.5 % of the pixels. The clocks are fixed:
// every frame is one tick of a sixtieth of a second, so fades and pulses end
// where they ended when the goldens were made.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Direct3D/D3D9Control.h"
#include "Game/Foundation/Data/GameLevel.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Sound/SoundControl.h"
#include "Support/GoldenImage.h"
#include "Support/MatchObjectives.h"
#include "Support/GameReset.h"
#include "Support/RecordingEngine.h"
#include "Support/RequireOpenGL.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/HUD/BL_HUDInterface.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Types/BL_BuildingTask.h"
#include "Units/Types/BL_BuildingUnit.h"
#include "Video/VideoControl.h"
#include "World/Environment/BL_Sky.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Environment/BL_Water.h"
#include "Presentation/Input/BL_Input.h"
#include "Presentation/Overlay/BL_Selection.h"
#include "World/Objects/BL_ChrEntity.h"

namespace HUDGoldenGLTestFile {

using Zelkor::ZK;

namespace {

constexpr int Width = 1024, Height = 768;

class HUDGoldenGLTest : public GameLevel::Fixture {
protected:
    void SetUp() override {
        REQUIRE_OPENGL();
        namespace fs = std::filesystem;
        const std::string made = std::string(ORVANE_BINARY_DIR) + "/Media/";
        for (const char* folder : {"GUI", "Video", "Music"})
            if (fs::exists(made + folder))
                fs::copy(made + folder, Root + "/Media/" + folder,
                         fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        Window = RecordingEngine::StartOpenGL(Width, Height);
        ASSERT_NE(Window, nullptr);
        GameReset::AddTheGameEffectDefines();
        ZK.EffectFolder = strdup((Root + "/Media/ShaderFX/").c_str());
        ZK.TextureFolder = strdup((Root + "/Media/Textures/").c_str());
        ZK.RegisterErrorHandler(
            [](const char* text, const char*) { GameLevel::FatalTexts().push_back(text); });
        Platform::Sound::SetOutputKind(Platform::Sound::OutputKind::None);
        Platform::Video::SetClock(Platform::Video::ClockKind::Manual);
        App.m_iWidth = Width;
        App.m_iHeight = Height;
        g_GameSettings.r_ScreenWidth = Width;
        g_GameSettings.r_ScreenHeight = Height;
        g_GameSettings.r_ShowHUD = 1;
        g_GameSettings.g_ShowUnitType = 1;
        App.m_Viewport.Open(0, 0, Width - 1, Height - 1);
    }
    void TearDown() override {
        if (g_pBLInput)
            g_pBLInput->m_bAlt = 0;
        if (BLPlayer* player = Local())
            player->m_SelectedUnits.clear();
        ZK.CurrentCamera = nullptr;
        OwnInput.reset();
        OwnSelection.reset();
        App.CloseMovie();
        App.UnloadLevel();
        App.ReleaseCommonResources();
        ReleaseBodies();
        if (Window)
            RecordingEngine::Stop(Window);
        std::free(ZK.EffectFolder);
        std::free(ZK.TextureFolder);
        ZK.EffectFolder = ZK.TextureFolder = nullptr;
        Platform::Video::SetClock(Platform::Video::ClockKind::Real);
        Platform::Sound::SetOutputKind(Platform::Sound::OutputKind::Default);
    }
    static BLPlayer* Local() {
        return g_pBLGameProcess ? g_pBLGameProcess->m_pLocalPlayer : nullptr;
    }
    // level60 loaded, the camera over the local base, everything in sight.
    void LoadLevel60() {
        StartServices();
        App.PreloadCommonResources();
        App.LoadLevelSynch("level60", false);
        App.CloseMovie();
        App.m_bLoadingScreenShown = false;
        ASSERT_TRUE(App.m_bInitialized);
        ASSERT_NE(g_pBLTerrain, nullptr);
        ASSERT_NE(g_pBLGameUI, nullptr);
        ASSERT_NE(g_pBLGameUI->m_pHUD, nullptr);
        ASSERT_NE(Local(), nullptr);
        // The window's input handling is the program's; the test holds the keys.
        if (!g_pBLSelection)
            OwnSelection = std::make_unique<BLSelection>();
        if (!g_pBLInput)
            OwnInput = std::make_unique<BLInput>();
        Camera.SetPosition(D3DXVECTOR3(8200, 3400, 4200));
        Camera.SetTarget(D3DXVECTOR3(8600, 600, 7400));
        Camera.SetFieldOfView(1.0472f);
        Camera.SetAspectRatio(float(Width) / float(Height));
        Camera.SetNearClip(10);
        Camera.SetFarClip(65000);
        Camera.SetActive();
        g_pBLTerrain->m_RevealedAreas.push_back({16384, 16384, 40000, -1});
        g_pBLTerrain->MarkFogOfWar({});
        App.m_pSky->Update();
        g_pBLTerrain->UpdateDecals(0);
        App.m_pWater->UpdateVisiblePlanes();
        g_GameSettings.r_DepthRendering = 0;
        g_GameSettings.r_BloomEnable = 0;
        g_GameSettings.r_EdgeDetection = 0;
        g_GameSettings.r_DOFEnable = 0;
        g_GameSettings.r_MotionBlurEnable = 0;
        App.ApplySettings(16);
        // The cursor rests over open ground at the screen's top left.
        g_pBLInput->m_vGroundPoint = D3DXVECTOR3(FLT_MAX, FLT_MAX, FLT_MAX);
        g_pBLGameUI->m_pHUD->m_fLetterbox = 0.0f;
    }
    // The local player's units of a type, leaders of their squads first.
    std::vector<BLUnit*> Own(const char* type) const {
        std::vector<BLUnit*> units;
        const int id = BLAllUnits::GetTypeId(type);
        for (BLUnit* unit : App.m_Units)
            if (unit->m_iPlayer == 0 && unit->m_iUnitType == id)
                units.push_back(unit);
        return units;
    }
    // Frames of one tick each on fixed clocks; the last is read back.
    std::vector<std::uint32_t> Shoot(int frames = 12) {
        for (int frame = 0; frame < frames; ++frame) {
            ++Tick;
            // Engine seconds count from the timer's start: a fixed origin.
            ZK.Timer.StartTickCount = 0;
            ZK.Timer.CurrentTickCount = 100000 + Tick * 16;
            if (g_pBLTimer) {
                g_pBLTimer->m_fFrameTicks = 1.0f;
                g_pBLTimer->m_fScaledFrameTicks = 1.0f;
                g_pBLTimer->m_fScaledFrameSeconds = 1.0f / 60.0f;
                g_pBLTimer->m_fGameTime = 10.0f + float(Tick) / 60.0f;
            }
            // The models take their pose as the logic frame gives it, here
            // without time passing.
            for (BLUnit* unit : App.m_Units)
                if (unit->m_pModel)
                    unit->m_pModel->Update(0.0f);
            Camera.SetActive();
            App.Render();
        }
        EXPECT_EQ(Platform::D3D9::ProgramFailures(), 0u);
        return GoldenImage::BackBufferPixels(Width, Height);
    }
    // The frame at half size, each pixel the rounded mean of a 2 x 2 block.
    static std::vector<std::uint32_t> Half(const std::vector<std::uint32_t>& full) {
        std::vector<std::uint32_t> half(std::size_t(Width / 2) * (Height / 2));
        if (full.size() != std::size_t(Width) * Height)
            return {};
        for (int y = 0; y < Height / 2; ++y)
            for (int x = 0; x < Width / 2; ++x) {
                std::uint32_t mean = 0;
                for (int shift = 0; shift < 24; shift += 8) {
                    std::uint32_t sum = 0;
                    for (int dy = 0; dy < 2; ++dy)
                        for (int dx = 0; dx < 2; ++dx)
                            sum +=
                                (full[std::size_t(2 * y + dy) * Width + 2 * x + dx] >> shift) & 255;
                    mean |= ((sum + 2) / 4) << shift;
                }
                half[std::size_t(y) * (Width / 2) + x] = mean;
            }
        return half;
    }
    static void ExpectGolden(const std::vector<std::uint32_t>& frame, const std::string& name) {
        const int w = Width / 2, h = Height / 2;
        const std::vector<std::uint32_t> actual = Half(frame);
        ASSERT_EQ(actual.size(), std::size_t(w) * h);
        GoldenImage::ExpectMatches(actual, w, h,
                                   std::string(ORVANE_TEST_DATA) + "/Game/UI/HUD/" + name, name);
    }
    void ExpectNoFatal() {
        for (const std::string& text : GameLevel::FatalTexts())
            ADD_FAILURE() << "reported: " << text;
    }

    HWND Window = nullptr;
    Zelkor::ZKCamera Camera;
    int Tick = 0;
    std::unique_ptr<BLSelection> OwnSelection;
    std::unique_ptr<BLInput> OwnInput;
};

TEST_F(HUDGoldenGLTest, ASelectedRifleSquadThePausedHUDAndABarracksQueue) {
    LoadLevel60();
    BLPlayer& player = *Local();
    const std::vector<BLUnit*> riflemen = Own("RussianInfantry");
    ASSERT_FALSE(riflemen.empty());
    ASSERT_TRUE(g_pBLSelection->SelectUnit(riflemen.front()));
    ExpectGolden(Shoot(), "Level60RifleSquad.bmp");
    g_pBLSelection->DeselectAll(false);

    // Paused: the banner pulses on the engine clock, fixed here.
    g_pBLGameProcess->SetPaused(true);
    ExpectGolden(Shoot(), "Level60Paused.bmp");
    g_pBLGameProcess->SetPaused(false);

    // A barracks beside the command centre, three soldiers queued.
    BLUnit* barracks =
        g_pBLAllUnits->CreateUnit(BLAllUnits::GetTypeId("RussianBarrack"), "", 0, true);
    ASSERT_NE(barracks, nullptr);
    barracks->SetPosition(D3DXVECTOR3(7400, g_pBLTerrain->GetHeight(7400, 6400), 6400));
    barracks->SetOwnership(BLOwnership::LocalCounted, 1);
    barracks->m_bPlaced = true;
    App.AddUnit(barracks);
    auto* building = dynamic_cast<BLBuildingUnit*>(barracks);
    ASSERT_NE(building, nullptr);
    for (int k = 0; k < 3; ++k) {
        auto* task = new BLBuildingTask();
        task->UnitClass = BLAllUnits::GetTypeId("RussianInfantry");
        task->Price = 100.0f;
        task->Time = 10.0f;
        task->Started = k == 0;
        building->m_BuildingTasks.push_back(task);
    }
    player.m_SelectedUnits = {barracks};
    player.m_iSelectionKind = 3;
    barracks->SetSelectionFlag(1);
    ExpectGolden(Shoot(), "Level60BarracksQueue.bmp");
    barracks->SetSelectionFlag(0);
    player.m_SelectedUnits.clear();
    player.m_iSelectionKind = 0;

    ExpectNoFatal();
}

TEST_F(HUDGoldenGLTest, MessagesMarkersBarsAndTheMineDecal) {
    LoadLevel60();
    BLPlayer& player = *Local();
    BLHUDInterface& hud = *g_pBLGameUI->m_pHUD;

    hud.ShowMissionMessage("Hold the crossing until the relief arrives.", 30.0f, 0xFFFFFFFFu,
                           0xFF000000u, 0);
    ExpectGolden(Shoot(), "Level60MessageWindow.bmp");

    const int objective = MatchObjectives::Give("Take the crossing", "Hold it.", true);
    ASSERT_GE(objective, 0);
    g_pBLGameUI->AddObjectiveMarker(objective, 16000, 600, 16000);
    const int secondary = MatchObjectives::Give("Scout the east", "Look.", false);
    g_pBLGameUI->AddObjectiveMarker(secondary, 24000, 600, 8000);
    ExpectGolden(Shoot(), "Level60ObjectiveMarkers.bmp");

    // Alt over the base: bars, cover and icons over every unit in sight.
    g_pBLInput->m_bAlt = 1;
    ExpectGolden(Shoot(), "Level60AltBars.bmp");
    g_pBLInput->m_bAlt = 0;

    // Laying mines: the decal at the cursor's ground point.
    const std::vector<BLUnit*> riflemen = Own("RussianInfantry");
    ASSERT_FALSE(riflemen.empty());
    ASSERT_TRUE(g_pBLSelection->SelectUnit(riflemen.front()));
    player.m_iCommandMode = BLCommandMode::LayMines;
    g_pBLInput->m_vGroundPoint = D3DXVECTOR3(8600, g_pBLTerrain->GetHeight(8600, 6400), 6400);
    ExpectGolden(Shoot(), "Level60MineDecal.bmp");
    player.m_iCommandMode = BLCommandMode::None;
    g_pBLSelection->DeselectAll(false);
    ExpectNoFatal();
}

// The player starts the level from the loading screen's start button, whose
// frame hands the default render style back with depth test and depth writes
// on; the water's mirrored pass switches them for its own scene, inside the
// frame. The panels drawn over the finished world must look the same over
// the lake as over dry land: their opaque parts hide what lies behind them.
TEST_F(HUDGoldenGLTest, ThePanelsShowOverTheLakeAsOverLand) {
    LoadLevel60();
    App.m_bLoadingScreenShown = true;
    App.Render();
    App.m_bLoadingScreenShown = false;
    ASSERT_NE(ZK.DefaultRenderStyle.ZEnable, 0);
    const std::vector<std::uint32_t> land = Shoot();

    Camera.SetPosition(D3DXVECTOR3(13000, 3400, 9000));
    Camera.SetTarget(D3DXVECTOR3(16000, 300, 15000));
    Camera.SetActive();
    App.m_pWater->UpdateVisiblePlanes();
    ASSERT_GT(App.m_pWater->m_iReflectionCount, 0);
    const std::vector<std::uint32_t> lake = Shoot();
    ASSERT_EQ(land.size(), std::size_t(Width) * Height);
    ASSERT_EQ(lake.size(), land.size());

    // Opaque parts of the panels (left, top, right, bottom, exclusive), where
    // neither the world nor the minimap's picture shows through: the command
    // panel's body, the minimap panel's left margin and the bottom strip.
    struct Strip {
        const char* Name;
        int Left, Top, Right, Bottom;
    };
    const Strip strips[] = {
        {"command panel", 790, 600, 1020, 760},
        {"minimap panel", 0, 545, 90, 620},
        {"bottom strip", 240, 757, 780, 768},
    };
    for (const Strip& strip : strips) {
        int same = 0, all = 0;
        for (int y = strip.Top; y < strip.Bottom; ++y)
            for (int x = strip.Left; x < strip.Right; ++x) {
                const std::uint32_t a = land[std::size_t(y) * Width + x];
                const std::uint32_t b = lake[std::size_t(y) * Width + x];
                bool close = true;
                for (int shift = 0; shift < 24; shift += 8)
                    close =
                        close && std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) <= 6;
                same += close;
                ++all;
            }
        EXPECT_GE(same * 100, all * 98) << strip.Name << ": " << same << " of " << all;
    }
    ExpectNoFatal();
}

} // namespace

} // namespace HUDGoldenGLTestFile
