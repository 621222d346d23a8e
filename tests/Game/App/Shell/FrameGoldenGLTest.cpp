// Pixels on the OpenGL back end, headless: the loading splash, a frame of
// level60's intro movie fitted at aspect 1.25 and level60's own frame (plain,
// with every post pass, and with high dynamic range) against golden images
// (each channel within 6 on 99.5 % of the pixels), the subtitle's white text
// in its band, and the post-processing effect running in a level frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Direct3D/D3D9Control.h"
#include "HDR/ZK_HDR.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Game/Foundation/Data/GameLevel.h"
#include "Sound/SoundControl.h"
#include "Support/GoldenImage.h"
#include "Support/GameReset.h"
#include "Support/RecordingEngine.h"
#include "Support/RequireOpenGL.h"
#include "Video/VideoControl.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Environment/BL_Water.h"
#include "World/Environment/BL_Sky.h"

using Zelkor::ZK;

namespace FrameGoldenGLTestFile {

namespace {

constexpr int Width = 320, Height = 240;

class FrameGoldenGLTest : public GameLevel::Fixture {
protected:
    void SetUp() override {
        REQUIRE_OPENGL();
        namespace fs = std::filesystem;
        // The generated pictures and the movie come from the build's tree.
        const std::string made = std::string(ORVANE_BINARY_DIR) + "/Media/";
        for (const char* folder : {"Textures/Interface", "Video"})
            fs::copy(made + folder, Root + "/Media/" + folder,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        Window = RecordingEngine::StartOpenGL(Width, Height);
        ASSERT_NE(Window, nullptr);
        GameReset::AddTheGameEffectDefines();
        // Models name their effects and textures by file alone, found in the
        // folders the game sets at its start.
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
    }
    void TearDown() override {
        App.CloseMovie();
        App.UnloadLevel();
        App.ReleaseCommonResources();
        if (App.m_pSplashTexture)
            ZK.DeleteResource(App.m_pSplashTexture);
        App.m_pSplashTexture = nullptr;
        ReleaseBodies();
        if (Window)
            RecordingEngine::Stop(Window);
        std::free(ZK.EffectFolder);
        std::free(ZK.TextureFolder);
        ZK.EffectFolder = ZK.TextureFolder = nullptr;
        Platform::Video::SetClock(Platform::Video::ClockKind::Real);
        Platform::Sound::SetOutputKind(Platform::Sound::OutputKind::Default);
    }
    static std::vector<std::uint32_t> Pixels() {
        return GoldenImage::BackBufferPixels(Width, Height);
    }
    // Compares with the golden image of that name (written beside the temporary
    // folder when missing or off).
    static void ExpectGolden(const std::vector<std::uint32_t>& actual, const std::string& name) {
        ASSERT_EQ(actual.size(), static_cast<std::size_t>(Width) * Height);
        GoldenImage::ExpectMatches(actual, Width, Height,
                                   std::string(ORVANE_TEST_DATA) + "/Game/App/Shell/" + name, name);
    }
    HWND Window = nullptr;
};

TEST_F(FrameGoldenGLTest, TheSplash) {
    App.ShowSplash();
    ASSERT_NE(App.m_pSplashTexture, nullptr);
    EXPECT_EQ(Platform::D3D9::ProgramFailures(), 0u);
    ExpectGolden(Pixels(), "Splash.bmp");
}

TEST_F(FrameGoldenGLTest, AMovieFrameFittedWithItsSubtitle) {
    App.PlayMovie("level60_intro.avi", false, 1.25f, 0);
    ASSERT_NE(App.m_pMovie, nullptr);
    Platform::Video::AdvanceClock(10000000); // one second: the bar is a third across
    ASSERT_TRUE(Platform::Video::Settle());
    ZK.NewFrame();
    App.RenderMovieFrame();
    ZK.RenderFrame();
    EXPECT_EQ(Platform::D3D9::ProgramFailures(), 0u);
    const std::vector<std::uint32_t> pixels = Pixels();
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(Width) * Height);
    // Aspect 1.25 in a 4:3 window: 300 columns wide, black bars of 10.
    for (int y = 0; y < Height; y += 7) {
        EXPECT_EQ(pixels[y * Width + 4], 0u) << y;
        EXPECT_EQ(pixels[y * Width + Width - 5], 0u) << y;
        EXPECT_NE(pixels[y * Width + 20], 0u) << y;
    }
    // The subtitle's white letters in their band at the bottom, none above.
    int white = 0, whiteAbove = 0;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            if ((pixels[y * Width + x] & 0xF0F0F0) == 0xF0F0F0)
                ++(y >= Height - Height / 8 + 10 ? white : whiteAbove);
    EXPECT_GT(white, 20);
    EXPECT_EQ(whiteAbove, 0);
    ExpectGolden(pixels, "MovieFrame.bmp");
}

TEST_F(FrameGoldenGLTest, PostPassesRunInALevelFrame) {
    StartServices();
    App.PreloadCommonResources();
    ASSERT_NE(App.m_pPostProcessEffect, nullptr);
    App.LoadLevelSynch("level60", false);
    App.CloseMovie();
    App.m_bLoadingScreenShown = false;
    ASSERT_TRUE(App.m_bInitialized);
    std::vector<std::string> trace;
    BLGameApplication::s_pPassTrace = &trace;
    for (int post : {0, 1}) {
        SCOPED_TRACE(post);
        g_GameSettings.r_DepthRendering = post;
        g_GameSettings.r_BloomEnable = post;
        g_GameSettings.r_EdgeDetection = post;
        g_GameSettings.r_DOFEnable = post;
        g_GameSettings.r_MotionBlurEnable = post;
        App.ApplySettings(16);
        trace.clear();
        App.Render();
        EXPECT_EQ(Platform::D3D9::ProgramFailures(), 0u);
        const bool bloomDrawn = std::find(trace.begin(), trace.end(), "Bloom:3") != trace.end();
        EXPECT_EQ(bloomDrawn, post == 1);
    }
    // With high dynamic range the scene copies read its scene surface.
    g_GameSettings.HDREnabled = 1;
    ZK.HDR.Initialize(&App.m_Viewport);
    App.m_bHDRActive = ZK.HDR.IsInitialized();
    EXPECT_TRUE(App.m_bHDRActive);
    trace.clear();
    App.Render();
    EXPECT_EQ(Platform::D3D9::ProgramFailures(), 0u);
    EXPECT_NE(std::find(trace.begin(), trace.end(), "Bloom:3"), trace.end());
    App.m_bHDRActive = false;
    g_GameSettings.HDREnabled = 0;
    ZK.HDR.Free();
    BLGameApplication::s_pPassTrace = nullptr;
}

// level60's frame from its own camera: plain, with every post pass, and with
// every post pass in high dynamic range. Each is the second of two frames, so
// that the fog of war has been redrawn in it.
TEST_F(FrameGoldenGLTest, Level60FramesMatchTheirGoldens) {
    StartServices();
    App.PreloadCommonResources();
    App.LoadLevelSynch("level60", false);
    App.CloseMovie();
    App.m_bLoadingScreenShown = false;
    ASSERT_TRUE(App.m_bInitialized);
    ASSERT_NE(g_pBLTerrain, nullptr);
    // A fixed camera over the south-western base towards the lake, with
    // everything in sight (an area revealed for good over the whole map).
    Zelkor::ZKCamera camera;
    camera.SetPosition(D3DXVECTOR3(5000, 5200, 5000));
    camera.SetTarget(D3DXVECTOR3(11000, 300, 11000));
    camera.SetFieldOfView(1.0472f);
    camera.SetAspectRatio(float(Width) / float(Height));
    camera.SetNearClip(10);
    camera.SetFarClip(65000);
    camera.SetActive();
    g_pBLTerrain->m_RevealedAreas.push_back({16384, 16384, 40000, -1});
    g_pBLTerrain->MarkFogOfWar({});
    App.m_pSky->Update();
    g_pBLTerrain->UpdateDecals(0);
    App.m_pWater->UpdateVisiblePlanes();
    // The world alone: the HUD, which draws the minimap too, runs its
    // cinematic bars on the real time.
    g_GameSettings.r_ShowHUD = 0;
    // The game's own tone settings, as its start sets them.
    const struct {
        float MiddleGray, ManualExposure;
        std::int32_t EnableToneMap, EnableBlueShift, EnableManualExposure, AutoLuminance;
    } savedTone = {ZK.HDR.MiddleGray,      ZK.HDR.ManualExposure,       ZK.HDR.EnableToneMap,
                   ZK.HDR.EnableBlueShift, ZK.HDR.EnableManualExposure, ZK.HDR.AutoLuminance};
    ZK.HDR.MiddleGray = 2.95f;
    ZK.HDR.ManualExposure = 1.9988f;
    ZK.HDR.EnableToneMap = 0;
    ZK.HDR.EnableBlueShift = 0;
    ZK.HDR.EnableManualExposure = 1;
    ZK.HDR.AutoLuminance = 1;
    const struct {
        const char* Golden;
        int Post;
        bool HighDynamicRange;
    } cases[] = {{"Level60Frame.bmp", 0, false},
                 {"Level60FramePost.bmp", 1, false},
                 {"Level60FrameHDR.bmp", 1, true}};
    std::vector<std::vector<std::uint32_t>> frames;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Golden);
        g_GameSettings.r_DepthRendering = c.Post;
        g_GameSettings.r_BloomEnable = c.Post;
        g_GameSettings.r_EdgeDetection = c.Post;
        g_GameSettings.r_DOFEnable = c.Post;
        g_GameSettings.r_MotionBlurEnable = c.Post;
        g_GameSettings.HDREnabled = c.HighDynamicRange ? 1 : 0;
        App.ApplySettings(16);
        if (c.HighDynamicRange) {
            ZK.HDR.Initialize(&App.m_Viewport);
            ASSERT_TRUE(ZK.HDR.IsInitialized());
        }
        App.m_bHDRActive = c.HighDynamicRange;
        App.Render();
        if (c.HighDynamicRange) {
            // The eye's adaptation starts from black on new targets and follows
            // the engine's clock: two minutes pass before the second frame, as
            // for a player looking at the view (with no time at all the bright
            // pass scales the scene by the key over nothing and the frame is
            // white).
            ZK.Timer.TicksPerSecond = 60.0f;
            ZK.Timer.LastTicks = 120.0f * 60.0f;
        }
        App.Render();
        EXPECT_EQ(Platform::D3D9::ProgramFailures(), 0u);
        frames.push_back(Pixels());
        // No frame is washed out: the ground and the scenery keep their colours.
        std::size_t nearWhite = 0;
        for (const std::uint32_t pixel : frames.back())
            nearWhite += (pixel & 0xE0E0E0) == 0xE0E0E0;
        EXPECT_LT(nearWhite, frames.back().size() / 100);
        ExpectGolden(frames.back(), c.Golden);
    }
    App.m_bHDRActive = false;
    ZK.HDR.Free();
    ZK.CurrentCamera = nullptr;
    ZK.HDR.MiddleGray = savedTone.MiddleGray;
    ZK.HDR.ManualExposure = savedTone.ManualExposure;
    ZK.HDR.EnableToneMap = savedTone.EnableToneMap;
    ZK.HDR.EnableBlueShift = savedTone.EnableBlueShift;
    ZK.HDR.EnableManualExposure = savedTone.EnableManualExposure;
    ZK.HDR.AutoLuminance = savedTone.AutoLuminance;
    // The passes show: each frame differs from the one before on many pixels.
    for (std::size_t k = 1; k < frames.size(); ++k) {
        std::size_t differing = 0;
        for (std::size_t i = 0; i < frames[k].size(); ++i)
            differing += frames[k][i] != frames[k - 1][i];
        EXPECT_GT(differing, frames[k].size() / 20) << k;
    }
}

// Motion blur while the camera moves, here in one jump (a click on the
// minimap): the pass reads the frame's copy, and the frame is still the
// world, not black.
TEST_F(FrameGoldenGLTest, MotionBlurAfterACameraJumpKeepsTheWorld) {
    StartServices();
    App.PreloadCommonResources();
    App.LoadLevelSynch("level60", false);
    App.CloseMovie();
    App.m_bLoadingScreenShown = false;
    ASSERT_TRUE(App.m_bInitialized);
    g_pBLTerrain->m_RevealedAreas.push_back({16384, 16384, 40000, -1});
    g_pBLTerrain->MarkFogOfWar({});
    g_GameSettings.r_ShowHUD = 0;
    g_GameSettings.r_DepthRendering = 1;
    g_GameSettings.r_MotionBlurEnable = 1;
    App.ApplySettings(16);
    // Over the south-western base, then over the lake.
    const D3DXVECTOR3 views[][2] = {{{5000, 5200, 5000}, {11000, 300, 11000}},
                                    {{16384, 5200, 10000}, {16384, 300, 16384}}};
    Zelkor::ZKCamera camera;
    camera.SetFieldOfView(1.0472f);
    camera.SetAspectRatio(float(Width) / float(Height));
    camera.SetNearClip(10);
    camera.SetFarClip(65000);
    for (const auto& view : views) {
        camera.SetPosition(view[0]);
        camera.SetTarget(view[1]);
        camera.SetActive();
        App.m_pSky->Update();
        App.m_pWater->UpdateVisiblePlanes();
        App.Render();
        std::size_t black = 0;
        const std::vector<std::uint32_t> pixels = Pixels();
        for (const std::uint32_t pixel : pixels)
            black += (pixel & 0xFFFFFF) == 0;
        EXPECT_LT(black, pixels.size() / 20);
    }
    EXPECT_EQ(Platform::D3D9::ProgramFailures(), 0u);
    ZK.CurrentCamera = nullptr;
}

} // namespace

} // namespace FrameGoldenGLTestFile
