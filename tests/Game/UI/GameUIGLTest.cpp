// The game interface on the OpenGL back end, headless: two level loads give
// two fresh interfaces, each with its level's resources, and the intro scroll
// (generated strip and text over the "Tahoma" of our font rules) matches two
// golden frames (each channel within 6 on 99.5 % of the pixels), ending with
// its request of "level01".
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Core/Engine/ZK_Engine.h"
#include "Direct3D/D3D9Control.h"
#include "Game/Foundation/Data/GameLevel.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Sound/SoundControl.h"
#include "Support/GoldenImage.h"
#include "Support/RecordingEngine.h"
#include "Support/RequireOpenGL.h"
#include "UI/Frame/BL_GameUI.h"
#include "Video/VideoControl.h"

namespace GameUIGLTestFile {

using Zelkor::ZK;

namespace {

constexpr int Width = 320, Height = 240;

class GameUIGLTest : public GameLevel::Fixture {
protected:
    void SetUp() override {
        REQUIRE_OPENGL();
        namespace fs = std::filesystem;
        const std::string made = std::string(ORVANE_BINARY_DIR) + "/Media/";
        // The cursors and the texts as the game reads them (Windows-1251).
        for (const char* folder : {"GUI", "Video"})
            fs::copy(made + folder, Root + "/Media/" + folder,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        Window = RecordingEngine::StartOpenGL(Width, Height);
        ASSERT_NE(Window, nullptr);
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
        g_GameSettings.r_ShowHUD = 1;
        App.m_Viewport.Open(0, 0, Width - 1, Height - 1);
    }
    void TearDown() override {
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
    static void ExpectGolden(const std::vector<std::uint32_t>& actual, const std::string& name) {
        ASSERT_EQ(actual.size(), static_cast<std::size_t>(Width) * Height);
        GoldenImage::ExpectMatches(actual, Width, Height,
                                   std::string(ORVANE_TEST_DATA) + "/Game/UI/" + name, name);
    }
    HWND Window = nullptr;
};

TEST_F(GameUIGLTest, TwoLevelLoadsGiveTwoFreshInterfaces) {
    StartServices();
    App.PreloadCommonResources();
    App.LoadLevelSynch("mainmenu", false);
    ASSERT_NE(g_pBLGameUI, nullptr);
    EXPECT_NE(g_pBLGameUI->m_pLoadingFontSmall, nullptr);
    EXPECT_GT(g_pBLGameUI->GetUITemplateCount(), 0);
    // What the first level leaves in its interface must not reach the next.
    g_pBLGameUI->SetState(7);
    g_pBLGameUI->QueueCue("left.wav");
    g_pBLGameUI->GetFont(29);
    App.CloseMovie();
    App.LoadLevelSynch("level60", false);
    App.CloseMovie();
    ASSERT_NE(g_pBLGameUI, nullptr);
    EXPECT_EQ(g_pBLGameUI->GetState(), 0);
    EXPECT_TRUE(g_pBLGameUI->m_vQueuedCues.empty());
    EXPECT_TRUE(g_pBLGameUI->m_mFonts.empty());
    EXPECT_GT(g_pBLGameUI->GetUITemplateCount(), 0);
    ASSERT_NE(g_pBLGameUI->m_pLoadingBackground, nullptr);
    EXPECT_EQ(g_pBLGameUI->m_pLoadingBackground->Name, "StartScreenlevel60.dds");
    EXPECT_EQ(ZK.Input.Mouse.GetCurrCursor(), 1);
    for (const std::string& text : GameLevel::FatalTexts())
        ADD_FAILURE() << "reported: " << text;
    // The level's frame draws with the interface in it.
    App.m_bLoadingScreenShown = false;
    App.Render();
    EXPECT_EQ(Platform::D3D9::ProgramFailures(), 0u);
}

TEST_F(GameUIGLTest, TheIntroScrollMatchesItsGoldensAndRequestsTheFirstLevel) {
    BLTimer clock;
    BLGameUI ui;
    ui.m_Pregame.Create();
    ui.m_Pregame.StartIntroScroll();
    ASSERT_EQ(ui.GetState(), BLGameUI::UIStateIntroScroll);
    ASSERT_NE(ui.m_Pregame.m_ScrollEffect.m_pPicture, nullptr);
    ASSERT_NE(ui.m_Pregame.m_ScrollEffect.m_pText, nullptr);
    EXPECT_TRUE(GameLevel::FatalTexts().empty());
    // Frames as the application draws them in a scroll state; a step is in
    // game-clock ticks (60 a second).
    auto frame = [&](float seconds) {
        ZK.NewFrame();
        ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        ui.Update(seconds * clock.m_fTicksPerSecond);
        ui.Render(seconds * clock.m_fTicksPerSecond);
        ZK.RenderFrame();
        EXPECT_EQ(Platform::D3D9::ProgramFailures(), 0u);
        return GoldenImage::BackBufferPixels(Width, Height);
    };
    frame(0.0f);
    ExpectGolden(frame(10.0f), "IntroScroll10s.bmp");
    ExpectGolden(frame(10.0f), "IntroScroll20s.bmp");
    EXPECT_TRUE(App.m_strPendingLevel.empty());
    std::filesystem::create_directories(Level("level01"));
    // Once the text has passed, the first level is requested and the parts go.
    for (int s = 0; s < 30 && ui.m_Pregame.m_ScrollEffect.m_pText; ++s)
        frame(1.0f);
    EXPECT_EQ(ui.m_Pregame.m_ScrollEffect.m_pText, nullptr);
    EXPECT_EQ(ui.m_Pregame.m_ScrollEffect.m_pPicture, nullptr);
    EXPECT_EQ(App.m_strPendingLevel, "level01");
}

} // namespace

} // namespace GameUIGLTestFile
