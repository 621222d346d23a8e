// Pixels on the OpenGL back end, headless: the loading splash and a frame of
// level60's intro movie fitted at aspect 1.25 against golden images (each
// channel within 6 on 99.5 % of the pixels), the subtitle's white text in its
// band, and the post-processing effect running in a level frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "App/Shell/BL_GameApplication.h"
#include "App/Shell/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "Direct3D/D3D9Control.h"
#include "HDR/ZK_HDR.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Game/App/Data/GameLevel.h"
#include "Sound/SoundControl.h"
#include "Support/GoldenImage.h"
#include "Support/RecordingEngine.h"
#include "Support/RequireOpenGL.h"
#include "Video/VideoControl.h"

using Zelkor::ZK;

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
        if (Window)
            RecordingEngine::Stop(Window);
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
        const std::string golden = std::string(ORVANE_TEST_DATA) + "/Game/App/Shell/" + name;
        const std::string written =
            (std::filesystem::temp_directory_path() / (name + ".actual.bmp")).string();
        const std::vector<std::uint32_t> expected = GoldenImage::ReadBmp(golden, Width, Height);
        if (expected.empty()) {
            GoldenImage::WriteBmp(written, actual, Width, Height);
            FAIL() << "golden image " << golden << " missing; this run's picture: " << written;
        }
        int misses = 0;
        for (std::size_t i = 0; i < actual.size(); ++i)
            for (int shift = 0; shift < 24; shift += 8)
                if (std::abs(int((actual[i] >> shift) & 255) - int((expected[i] >> shift) & 255)) >
                    6) {
                    ++misses;
                    break;
                }
        if (misses * 1000 > Width * Height * 5) {
            GoldenImage::WriteBmp(written, actual, Width, Height);
            ADD_FAILURE() << misses << " pixel(s) off in " << name
                          << "; this run's picture: " << written;
        }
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

} // namespace
