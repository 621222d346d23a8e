// Golden frames of the pre-game screens as the main menu draws them (the GUI
// and the painters over a plain background, the mouse away from every
// button): the main menu, the difficulty screen, a two-button box, the
// profile and load screens, the video options page, the skirmish screen, and
// the network join and create screens.
#include <string>
#include <vector>

#include "Core/Engine/ZK_Capabilities.h"
#include "Direct3D/D3D9Control.h"
#include "PregameWorld.h"
#include "UI/Menus/BL_PregameOptions.h"

namespace {

class PregameGoldenGLTest : public PregameWorld {
protected:
    void SetUp() override {
        PregameWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The video page's modes, whatever the machine's or an earlier test's.
        const Zelkor::ZK_MODE_DESCRIPTION modes[] = {
            {0, 1024, 768, 32, 0}, {1, 1280, 1024, 32, 0}, {-1, 0, 0, 0, 0}};
        BuildDisplayModeList(modes, 3);
        g_nResolutionIndex = 0;
        Build();
        Platform::WindowTest::InjectMouseMove(Window, 4, 4);
        Pump();
    }
    void TearDown() override {
        PregameWorld::TearDown();
        g_vDisplayModes.clear();
    }
    // Frames until the fades have ended, then the last one's pixels.
    std::vector<std::uint32_t> Settle() {
        std::vector<std::uint32_t> pixels;
        for (int i = 0; i < 16; ++i) {
            ZK.NewFrame();
            EXPECT_EQ(ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF28303C,
                                       1.0f, 0),
                      D3D_OK);
            GUIMouse.Update();
            P().Update(1.0f);
            ZK.RenderFrame();
        }
        EXPECT_EQ(Platform::D3D9::ProgramFailures(), 0u);
        return GoldenImage::BackBufferPixels(WindowWidth, WindowHeight);
    }
};

TEST_F(PregameGoldenGLTest, TheMainMenu) {
    P().SetScreen(BL_UI_NONE);
    ExpectGolden(Settle(), "MainMenu.bmp");
}

TEST_F(PregameGoldenGLTest, TheDifficultyScreen) {
    P().SetScreen(BL_UI_DIFFICULTY);
    ExpectGolden(Settle(), "Difficulty.bmp");
}

TEST_F(PregameGoldenGLTest, ATwoButtonBox) {
    P().SetScreen(BL_UI_NONE);
    UI->SetState(BL_UI_CONFIRM_QUIT);
    UI->ShowMessageBox(BLPregameInterface::TemplateText("HUDTxtMsgBoxQuit"), 4);
    ExpectGolden(Settle(), "QuitBox.bmp");
}

TEST_F(PregameGoldenGLTest, TheProfileScreen) {
    ASSERT_TRUE(Profiles->CreateProfile("Anna"));
    P().SetScreen(BL_UI_PROFILES);
    BLPregameInterface::OnSlotButton(P().m_apSlotButtons[0], &P());
    ExpectGolden(Settle(), "Profiles.bmp");
}

TEST_F(PregameGoldenGLTest, TheLoadScreen) {
    BLGameUI::s_pLocalTime = [] {
        std::tm time{};
        time.tm_year = 2026 - 1900;
        time.tm_mon = 11;
        time.tm_mday = 13;
        time.tm_hour = 12;
        return time;
    };
    g_GameSettings.LevelName = "level02";
    UI->WriteSaveSlotInfo("Before the bridge", 1);
    BLGameUI::s_pLocalTime = nullptr;
    Env.Levels = 2;
    P().SetScreen(BL_UI_LOAD);
    BLPregameInterface::OnSlotButton(P().m_apSlotButtons[1], &P());
    ExpectGolden(Settle(), "Load.bmp");
}

TEST_F(PregameGoldenGLTest, TheVideoOptionsPage) {
    P().SetScreen(BL_UI_OPTIONS_VIDEO);
    ExpectGolden(Settle(), "OptionsVideo.bmp");
}

TEST_F(PregameGoldenGLTest, TheSkirmishScreen) {
    P().SetScreen(BL_UI_SKIRMISH);
    BLPregameInterface::OnSkirmishButton(P().m_apSkirmishMapButtons[0], &P());
    ExpectGolden(Settle(), "Skirmish.bmp");
}

TEST_F(PregameGoldenGLTest, TheJoinScreenWithOneHost) {
    NetEnv.Client.QueuePong("Alpha", "127.0.0.1", 12);
    P().SetScreen(BL_UI_JOIN_GAME);
    P().PollLanSearch(P().m_uSearchStart + BLLanSearch::WaitMs);
    // The ping shown is measured; the picture wants it fixed.
    P().m_asServerNames[0] = "Alpha    Ping: 12";
    ExpectGolden(Settle(), "JoinGame.bmp");
}

TEST_F(PregameGoldenGLTest, TheCreateScreen) {
    NetEnv.Hosted = "Alpha";
    P().SetScreen(BL_UI_CREATE_GAME);
    ExpectGolden(Settle(), "CreateGame.bmp");
}

} // namespace
