// level60's scenery drawn on the OpenGL back end headless: the tree line, the
// house with the fire and smoke placed on it, and the bridge, through the
// game's own frame after two seconds of particles at a fixed random start,
// against a golden frame (each channel within 6 on 99.5 % of the pixels).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Direct3D/D3D9Control.h"
#include "Game/Foundation/Data/GameLevel.h"
#include "GoldenRound.h"
#include "Sound/SoundControl.h"
#include "Support/GoldenImage.h"
#include "Support/GameReset.h"
#include "Support/RecordingEngine.h"
#include "Support/RequireOpenGL.h"
#include "Video/VideoControl.h"
#include "Presentation/Camera/BL_Camera.h"
#include "World/Effects/BL_Animator.h"
#include "World/Effects/BL_ParticleSystemManager.h"
#include "World/Effects/BL_PlacedParticleSystem.h"
#include "World/Environment/BL_Sky.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Environment/BL_Water.h"

using Zelkor::ZK;

namespace {

constexpr int Width = 320, Height = 240;

// Runs the game's own level loading and drawing on a headless engine. SetUp replaces whatever
// would make the picture vary between runs, and TearDown puts the shared settings for sound and
// video back.
class Level60GoldenGLTest : public GameLevel::Fixture {
protected:
    void SetUp() override {
        REQUIRE_OPENGL();
        Window = RecordingEngine::StartOpenGL(Width, Height);
        ASSERT_NE(Window, nullptr);
        GameReset::AddTheGameEffectDefines();
        // Set after StartOpenGL, which rebuilds the engine. The strings come from strdup, so
        // TearDown has to release them with free.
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
        App.m_Viewport.Open(0, 0, Width - 1, Height - 1);
        // The golden frame depends on the same random numbers in the same order. Code that draws
        // one more of them before the picture is taken can shift the fire and the smoke.
        Replay::ResetEngineRandom();
    }
    void TearDown() override {
        App.CloseMovie();
        // The level, the common resources, the bodies and the particles are released while the
        // engine still exists; stopping it comes after them.
        App.UnloadLevel();
        App.ReleaseCommonResources();
        ReleaseBodies();
        Particles.reset(); // its particle system goes with the engine
        // TearDown also runs when SetUp stopped early, and then there may be no window to stop.
        if (Window)
            RecordingEngine::Stop(Window);
        std::free(ZK.EffectFolder);
        std::free(ZK.TextureFolder);
        ZK.EffectFolder = ZK.TextureFolder = nullptr;
        Platform::Video::SetClock(Platform::Video::ClockKind::Real);
        Platform::Sound::SetOutputKind(Platform::Sound::OutputKind::Default);
    }
    void ExpectGolden(const std::vector<std::uint32_t>& actual, const std::string& name) {
        // The loop below uses the same index for both pictures, so the size has to be right before
        // it starts.
        ASSERT_EQ(actual.size(), std::size_t(Width) * Height);
        const std::string golden =
            std::string(ORVANE_TEST_DATA) + "/Game/World/Effects/" + name + ".bmp";
        const std::string written = std::string(ORVANE_BINARY_DIR) + "/" + name + ".bmp";
        const std::vector<std::uint32_t> expected = GoldenImage::ReadBmp(golden, Width, Height);
        // Without a golden frame the test fails but leaves its own picture, which can be looked at
        // and used as the golden one.
        if (expected.empty()) {
            GoldenImage::WriteBmp(written, actual, Width, Height);
            FAIL() << "no golden frame " << golden << "; this run's frame is " << written;
        }
        std::size_t off = 0;
        // Compares the three low bytes of each pixel and leaves the top byte out. The break counts
        // a pixel once, however many of its channels differ.
        for (std::size_t i = 0; i < actual.size(); ++i)
            for (int shift = 0; shift < 24; shift += 8)
                if (std::abs(int((actual[i] >> shift) & 255) - int((expected[i] >> shift) & 255)) >
                    6) {
                    ++off;
                    break;
                }
        // Whole numbers avoid rounding: of 320 * 240 = 76800 pixels, 384 may differ, and the 385th
        // fails the test.
        if (off * 1000 > actual.size() * 5) {
            GoldenImage::WriteBmp(written, actual, Width, Height);
            ADD_FAILURE() << off << " pixels differ from " << golden << "; see " << written;
        }
    }

    HWND Window = nullptr;
    BLTimer Timer;
    BLAnimator Animator;
    std::unique_ptr<BLParticleSystemManager> Particles;
};

TEST_F(Level60GoldenGLTest, SceneryWithItsFireAndSmoke) {
    StartServices();
    App.PreloadCommonResources();
    // Comes after the common resources, whose particle effect it needs, and before the level,
    // whose placed systems take their emitters from it.
    Particles = std::make_unique<BLParticleSystemManager>();
    Particles->CreateMaterials(App.m_pParticlesEffect);
    ASSERT_NE(Particles->m_pParticleSystem, nullptr);
    App.LoadLevelSynch("level60", false);
    App.CloseMovie();
    App.m_bLoadingScreenShown = false;
    ASSERT_TRUE(App.m_bInitialized);
    ASSERT_NE(g_pBLTerrain, nullptr);
    ASSERT_EQ(App.m_PlacedParticleSystems.size(), 2u);
    // The dummy emitter would mean that a placed system did not find its real one, and the picture
    // would lack the fire or the smoke.
    for (BLPlacedParticleSystem* placed : App.m_PlacedParticleSystems)
        EXPECT_NE(placed->m_pEmitter, Particles->m_pDummyEmitter);

    // From the south, over the tree line towards the house and the bridge.
    Zelkor::ZKCamera camera;
    camera.SetPosition(D3DXVECTOR3(10200, 2600, 1200));
    camera.SetTarget(D3DXVECTOR3(10600, 900, 4200));
    camera.SetFieldOfView(1.0472f);
    camera.SetAspectRatio(float(Width) / float(Height));
    camera.SetNearClip(10);
    camera.SetFarClip(65000);
    // Active before the updates below, since the water planes they pick depend on the view.
    camera.SetActive();
    g_pBLTerrain->m_RevealedAreas.push_back({16384, 16384, 40000, -1});
    g_pBLTerrain->MarkFogOfWar({});
    App.m_pSky->Update();
    g_pBLTerrain->UpdateDecals(0);
    App.m_pWater->UpdateVisiblePlanes();
    // The world alone: the HUD draws the minimap, counters and unit marks.
    g_GameSettings.r_ShowHUD = 0;
    // Two seconds at 30 frames a second: the fire and the smoke rise.
    for (int frame = 0; frame < 60; ++frame) {
        // The same frame is given in seconds and in ticks, and the two must agree: 1/30 s is 2
        // ticks at 60 a second. The values are set by hand, so the speed of the machine has no
        // effect.
        Timer.m_fScaledFrameSeconds = 1.0f / 30.0f;
        Timer.m_fScaledFrameTicks = 2.0f;
        Timer.m_fGameTime += 1.0f / 30.0f;
        App.m_fFrameTime = 2.0f;
        Particles->Update(1.0f / 30.0f);
        // Each frame is drawn, but only the last one, still in the back buffer after the loop, is
        // compared.
        App.Render();
    }
    EXPECT_EQ(Platform::D3D9::ProgramFailures(), 0u);
    ExpectGolden(GoldenImage::BackBufferPixels(Width, Height), "Level60Scenery");
    // The camera is a local of this test, so the engine must not keep pointing to it.
    ZK.CurrentCamera = nullptr;
}

} // namespace
