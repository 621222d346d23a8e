// How many draw calls level60's opening view costs: the level loaded through
// the game's own loading with the HUD, its own camera (the scene's
// "MainGame"), on the recording device, every call of one frame counted.
// A software renderer pays for each call; the terrain's patches, the HUD's
// quads and texts and the minimap's markers go in as few calls as their
// materials allow. Where the 98 go: the water's reflection 4, the sky 4, the
// scenery 14, the units with the hidden-unit pass 14, the terrain and its
// decals 3, the depth pass 26 (units and remembered buildings 12, the seven
// trees in view 14: what the picture drew, not the tree and the bridge out of
// view), edges, terrain depth, water, border fog 6, bloom 10, motion blur 1,
// the interface 16 (the minimap's map picture one of them). A count above
// this means a batching was lost or the depth pass draws what is not in view.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Support/BL_Timer.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Direct3D/D3D9Control.h"
#include "Models/Formats/ZK_EntityX.h"
#include "Game/Foundation/Data/GameLevel.h"
#include "Sound/SoundControl.h"
#include "Support/RecordingEngine.h"
#include "UI/Frame/BL_GameUI.h"
#include "Video/VideoControl.h"
#include "Presentation/Camera/BL_Camera.h"
#include "World/Environment/BL_Sky.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Environment/BL_Water.h"
#include "Terrain/ZK_Terrain.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"
#include "World/Objects/BL_ChrEntity.h"
#include "World/Objects/BL_StaticTerrainDecal.h"

namespace FrameDrawCallsTestFile {

using Zelkor::ZK;

namespace {

constexpr int Width = 1024, Height = 768;

bool IsDraw(const std::string& name) {
    return name.rfind("Draw", 0) == 0;
}

class FrameDrawCallsTest : public GameLevel::Fixture {
protected:
    // level60 loaded as the game loads it, its movie closed and its loading
    // screen passed.
    void OpenLevel60() {
        App.LoadLevelSynch("level60", false);
        App.CloseMovie();
        App.m_bLoadingScreenShown = false;
    }
    // The services and common resources first, as the application's start.
    void LoadLevel60() {
        StartServices();
        App.PreloadCommonResources();
        OpenLevel60();
    }
    void SetUp() override {
        namespace fs = std::filesystem;
        // The HUD's pictures come from the generated tree.
        const std::string made = std::string(ORVANE_BINARY_DIR) + "/Media/";
        for (const char* folder : {"GUI", "Video", "Music"})
            if (fs::exists(made + folder))
                fs::copy(made + folder, Root + "/Media/" + folder,
                         fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        Window = RecordingEngine::Start(Width, Height);
        ASSERT_NE(Window, nullptr);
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
        App.m_Viewport.Open(0, 0, Width - 1, Height - 1);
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
        std::free(ZK.EffectFolder);
        std::free(ZK.TextureFolder);
        ZK.EffectFolder = ZK.TextureFolder = nullptr;
        Platform::Video::SetClock(Platform::Video::ClockKind::Real);
        Platform::Sound::SetOutputKind(Platform::Sound::OutputKind::Default);
    }

    // The calls of the last of a few frames (the first ones make resources).
    std::vector<Platform::D3D9::RecordedCall> Frame() {
        for (int frame = 0; frame < 3; ++frame) {
            // As the frame update moves them (one tick of real time).
            App.m_pCamera->UpdateCamera(1.0f);
            App.m_pCamera->Activate();
            App.m_pSky->Update();
            g_pBLTerrain->UpdateDecals(0);
            App.m_pWater->UpdateVisiblePlanes();
            Platform::D3D9::ClearRecorder();
            Platform::D3D9::EnableRecorder(true);
            App.Render();
            Platform::D3D9::EnableRecorder(false);
        }
        return Platform::D3D9::RecordedCalls();
    }

    HWND Window = nullptr;
};

TEST_F(FrameDrawCallsTest, Level60sOpeningViewTakesAtMost98Calls) {
    StartServices();
    App.PreloadCommonResources();
    // What the application's start makes besides: the water's targets and
    // the shadow-map engine with its caster callback.
    App.m_pWater->CreateResources();
    ZK.FileSystem.ChangeDir((Root + "/Media/ShaderFX").c_str());
    const int shadowSize = BLGameApplication::ShadowMapSize(g_GameSettings.r_ShadowQuality);
    ZK.ShadowMapEngine.Initialize("ShadowMapTechniques.fx", shadowSize, shadowSize, 1);
    ZK.ShadowMapEngine.SetStage(1);
    ZK.ShadowMapEngine.SetCasterCallback(BLGameApplication::RenderShadowMapCasters);
    OpenLevel60();
    ASSERT_TRUE(App.m_bInitialized);
    ASSERT_NE(g_pBLTerrain, nullptr);
    ASSERT_NE(g_pBLGameUI, nullptr);
    ASSERT_NE(App.m_pCamera, nullptr);

    const std::vector<Platform::D3D9::RecordedCall> calls = Frame();
    std::map<std::string, int> draws;
    int total = 0;
    for (const auto& call : calls)
        if (IsDraw(call.name)) {
            ++draws[call.name];
            ++total;
        }
    std::ostringstream kinds;
    for (const auto& [name, count] : draws)
        kinds << name << " " << count << "\n";
    EXPECT_GT(total, 0);
    EXPECT_LE(total, 98) << kinds.str();
}

// A battle's blood stains (plain dynamic decals of two pictures) go in one
// draw call a picture, not one a stain: forty of them in view cost the frame
// two calls more than none.
TEST_F(FrameDrawCallsTest, StainsOfOnePictureTakeOneCallTogether) {
    LoadLevel60();
    ASSERT_NE(g_pBLTerrain, nullptr);
    ASSERT_NE(App.m_pCamera, nullptr);
    const auto draws = [this] {
        int total = 0;
        for (const auto& call : Frame())
            total += IsDraw(call.name) ? 1 : 0;
        return total;
    };
    const int without = draws();
    ASSERT_NE(ZK.CurrentCamera, nullptr);
    const D3DXVECTOR3 at = *ZK.CurrentCamera->GetTarget();
    std::vector<BLStaticTerrainDecal*> stains;
    for (int i = 0; i < 40; ++i) {
        auto* stain = new BLStaticTerrainDecal();
        stain->Setup(i % 2 ? "Blow_blood2.dds" : "Blow_blood.dds", "", "", 200, 200, 0);
        stain->SetPosition(at + D3DXVECTOR3(float(i % 8) * 150.0f, 0.0f, float(i / 8) * 150.0f));
        stain->Rotate(float(i * 37 % 360));
        stain->m_fFadeSpeed = -1.0f / 60.0f;
        ASSERT_TRUE(g_pBLTerrain->AddDynamicDecal(stain));
        stains.push_back(stain);
    }
    const int with = draws();
    int drawn = 0;
    for (const BLStaticTerrainDecal* stain : stains)
        drawn += stain->m_pDecal && stain->m_pDecal->Visible ? 1 : 0;
    EXPECT_GT(drawn, 20) << "the stains must stand in view";
    EXPECT_LE(with - without, 2);
}

// Forty tanks of one kind in view cost the frame a few calls more than none,
// and no more than one tank: their models go into each pass that draws them
// (the picture, the hidden-unit pass, the depth pass) in one call, not one a
// tank.
TEST_F(FrameDrawCallsTest, UnitsOfOneKindTakeOneCallAPassTogether) {
    LoadLevel60();
    ASSERT_NE(g_pBLTerrain, nullptr);
    ASSERT_NE(g_pBLAllUnits, nullptr);
    ASSERT_NE(App.m_pCamera, nullptr);
    const auto draws = [this] {
        int total = 0;
        for (const auto& call : Frame())
            total += IsDraw(call.name) ? 1 : 0;
        return total;
    };
    const int none = draws();
    ASSERT_NE(ZK.CurrentCamera, nullptr);
    const D3DXVECTOR3 at = *ZK.CurrentCamera->GetTarget();
    std::vector<BLUnit*> tanks;
    const auto add = [&](int count) {
        for (int i = int(tanks.size()), end = i + count; i < end; ++i) {
            BLUnit* tank =
                g_pBLAllUnits->CreateUnit(BLAllUnits::GetTypeId("RussianT34"), "", 0, true);
            ASSERT_NE(tank, nullptr);
            tank->SetOwnership(BLOwnership::LocalCounted, 1);
            App.AddUnit(tank);
            D3DXVECTOR3 p = at + D3DXVECTOR3(float(i % 8) * 150.0f - 525.0f, 0.0f,
                                             float(i / 8) * 150.0f - 300.0f);
            p.y = g_pBLTerrain->GetHeight(p.x, p.z);
            tank->SetPosition(p);
            tanks.push_back(tank);
        }
    };
    add(1);
    const int one = draws();
    add(39);
    const int forty = draws();
    int drawn = 0;
    for (const BLUnit* tank : tanks)
        drawn +=
            tank->m_pModel && tank->m_pModel->m_pEntity && tank->m_pModel->m_pEntity->Visible == 1
                ? 1
                : 0;
    EXPECT_GT(drawn, 20) << "the tanks must stand in view";
    EXPECT_LE(forty - none, 6);
    EXPECT_LE(forty, one);
}

// A fading scorch mark ages by the game time the drawn frame covers, a logic
// step's times the steps it ran: aged by one step's alone, at ten steps a frame
// the marks of a battle stayed ten times as long, and the software renderer
// drew them all for minutes.
TEST_F(FrameDrawCallsTest, GroundDecalsFadeByTheLogicStepsTheFrameRan) {
    LoadLevel60();
    ASSERT_NE(g_pBLTerrain, nullptr);
    std::optional<BLTimer> own;
    if (!g_pBLTimer)
        own.emplace();
    ASSERT_NE(g_pBLTimer, nullptr);
    auto* decal = new BLStaticTerrainDecal();
    decal->m_vPosition = D3DXVECTOR3(16384, 0, 16384);
    decal->Setup("Blow_blood.dds", "", "", 0, 0, 0);
    decal->m_fFadeSpeed = -1.0f;
    ASSERT_TRUE(g_pBLTerrain->AddDynamicDecal(decal));
    for (const int steps : {1, 10}) {
        g_pBLTimer->m_iStepsPerFrame = steps;
        App.m_fFrameTime = 2.0f;
        const float before = decal->m_pDecal->Alpha;
        App.Render();
        EXPECT_FLOAT_EQ(before - decal->m_pDecal->Alpha, 2.0f * float(steps)) << steps << " steps";
    }
    g_pBLTimer->m_iStepsPerFrame = 1;
}

} // namespace

} // namespace FrameDrawCallsTestFile
