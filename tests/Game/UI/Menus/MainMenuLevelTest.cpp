// The main menu in its level, with the application: a level60 game saved in
// slot 1 is chosen on the Load screen and its level resumes from the slot at
// once, while a new level60 waits on the loading screen until Enter (as the
// platform delivers it) shows its briefing and a second Enter starts the
// mission; a new level60's
// briefing scrolls while its intro movie holds the game; a skirmish chosen on
// its screen starts level60 against the computer.
#include "Game/Foundation/Data/GameLevel.h"

#include "Foundation/Support/BL_Timer.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"

#include "Services/Input/ZK_Input.h"
#include "Support/RecordingEngine.h"
#include "UI/Frame/BL_GameUI.h"
#include "Window/WindowInject.h"

namespace {

class MainMenuLevelTest : public GameLevel::Fixture {
protected:
    MainMenuLevelTest() {
        namespace fs = std::filesystem;
        // The interface's generated pictures, as the game has them.
        fs::copy(std::string(ORVANE_BINARY_DIR) + "/Media/GUI", Root + "/Media/GUI",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        Window = RecordingEngine::Start(1024, 768);
        StartServices();
    }
    ~MainMenuLevelTest() override {
        Zelkor::ZK.Input.FreeDevices();
        App.UnloadLevel();
        App.ReleaseCommonResources();
        ReleaseBodies();
        RecordingEngine::Stop(Window);
    }
    void Pump() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            Zelkor::ZK.Input.Mouse.HandleMessages(msg.hwnd, msg.message, msg.wParam, msg.lParam);
        Zelkor::ZK.Input.ReadDevices();
    }

    HWND Window = nullptr;
};

TEST_F(MainMenuLevelTest, ASavedGameLoadsThroughTheLoadingScreen) {
    if (!Window)
        GTEST_SKIP() << "no recording device";
    App.PreloadCommonResources();
    App.LoadLevelSynch("level60", false);
    ASSERT_TRUE(App.m_bLevelLoaded);
    ASSERT_TRUE(App.SaveGame(0, "At the crossing"));

    App.LoadLevelSynch("mainmenu", false);
    ASSERT_NE(g_pBLGameUI, nullptr);
    BLPregameInterface& menu = g_pBLGameUI->m_Pregame;
    ASSERT_TRUE(menu.m_bCreated);
    EXPECT_EQ(Zelkor::ZK.GUI.CurrentWindow, menu.m_pMainMenuWindow);
    EXPECT_EQ(g_pBLGameUI->GetSaveSlotText(0), "At the crossing");
    BLPregameInterface::OnMainMenuButton(menu.m_apMainMenuButtons[BLPregameInterface::BtnLoad],
                                         &menu);
    ASSERT_EQ(g_pBLGameUI->GetState(), BL_UI_LOAD);
    BLPregameInterface::OnSlotButton(menu.m_apSlotButtons[0], &menu);
    BLPregameInterface::OnPageButton(menu.m_pBtnOptionsOk, &menu);
    ASSERT_TRUE(App.m_bLevelLoadPending);
    EXPECT_EQ(App.m_strPendingLevel, "level60");
    EXPECT_TRUE(App.m_bPendingFromSave);

    App.LoadLevelSynch(App.m_strPendingLevel, true);
    ASSERT_TRUE(App.m_bLevelLoaded);
    // The game goes on where it was saved: no start button, no briefing.
    EXPECT_FALSE(App.m_bLoadingScreenShown) << "the saved game resumes";
    EXPECT_FALSE(g_pBLGameUI->m_bBriefingShown);
    EXPECT_TRUE(g_pBLGameUI->m_vBriefingLines.empty());
    EXPECT_EQ(g_pBLGameUI->m_pLoadingBar, nullptr) << "the loading screen is gone";

    // A new game of the same level still waits for the player and reads its
    // briefing: the first Enter shows it, the second skips it.
    App.LoadLevelSynch("level60", false);
    ASSERT_TRUE(App.m_bLevelLoaded);
    EXPECT_TRUE(App.m_bLoadingScreenShown) << "the level waits for the player";
    Zelkor::ZK.Input.InitializeDevices(0);
    Platform::WindowTest::InjectScancode(Window, 40, true); // Return
    Pump();
    g_pBLGameUI->DrawLoadingScreen(0, true);
    EXPECT_TRUE(App.m_bLoadingScreenShown);
    Platform::WindowTest::InjectScancode(Window, 40, false);
    Pump();
    g_pBLGameUI->DrawLoadingScreen(0, true);
    EXPECT_TRUE(App.m_bLoadingScreenShown) << "the briefing is read";
    for (bool down : {true, false}) {
        Platform::WindowTest::InjectScancode(Window, 40, down);
        Pump();
        g_pBLGameUI->DrawLoadingScreen(0, true);
    }
    EXPECT_FALSE(App.m_bLoadingScreenShown) << "the mission runs";
    EXPECT_EQ(g_pBLGameUI->m_pLoadingBar, nullptr);
}

TEST_F(MainMenuLevelTest, TheSkirmishScreenStartsLevel60AgainstTheComputer) {
    if (!Window)
        GTEST_SKIP() << "no recording device";
    App.PreloadCommonResources();
    App.LoadLevelSynch("mainmenu", false);
    ASSERT_NE(g_pBLGameUI, nullptr);
    BLPregameInterface& menu = g_pBLGameUI->m_Pregame;
    ASSERT_TRUE(menu.m_bCreated);
    BLPregameInterface::OnMainMenuButton(menu.m_apMainMenuButtons[BLPregameInterface::BtnSkirmish],
                                         &menu);
    ASSERT_EQ(g_pBLGameUI->GetState(), BL_UI_SKIRMISH);
    ASSERT_FALSE(menu.m_vSkirmishMaps.empty());
    BLPregameInterface::OnSkirmishButton(menu.m_apSkirmishMapButtons[0], &menu);
    BLPregameInterface::OnSkirmishButton(menu.m_apSkirmishSides[1], &menu);
    BLPregameInterface::OnSkirmishButton(menu.m_pBtnSkirmishOk, &menu);
    ASSERT_TRUE(App.m_bLevelLoadPending);
    EXPECT_EQ(App.m_strPendingLevel, "level60");
    EXPECT_TRUE(App.m_SkirmishChoice.Skirmish);
    EXPECT_EQ(App.m_SkirmishChoice.Side, 0);

    App.LoadLevelSynch(App.m_strPendingLevel, false);
    ASSERT_TRUE(App.m_bLevelLoaded);
    ASSERT_NE(g_pBLGameProcess, nullptr);
    ASSERT_NE(g_pBLGameProcess->m_pLocalPlayer, nullptr);
    EXPECT_EQ(g_pBLGameProcess->m_pLocalPlayer->m_iCombatSide, 0) << "the demons, as chosen";
    const BLPlayer* computer = g_pBLGameProcess->m_Players[1].get();
    ASSERT_NE(computer, nullptr);
    EXPECT_EQ(computer->m_iCombatSide, 1);
    EXPECT_NE(computer->m_pBrain, nullptr) << "run by the computer";
}

// A new level60 (not a save) opens its intro movie as it loads, which stops
// the game clock until the movie ends; the briefing on the loading screen
// before it still scrolls in with the frames.
TEST_F(MainMenuLevelTest, Level60sBriefingScrollsWhileItsIntroMovieHoldsTheGame) {
    if (!Window)
        GTEST_SKIP() << "no recording device";
    BLTimer clock; // the game's clock, as the program has one
    // The encoded movies, as the game has them.
    std::filesystem::copy(std::string(ORVANE_BINARY_DIR) + "/Media/Video", Root + "/Media/Video",
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    App.PreloadCommonResources();
    App.LoadLevelSynch("level60", false); // a new game, not a save
    ASSERT_TRUE(App.m_bLevelLoaded);
    ASSERT_TRUE(App.m_bLoadingScreenShown) << "the level waits for the player";
    ASSERT_EQ(g_pBLTimer->m_fSpeed, 0.0f) << "the intro movie waits";
    ASSERT_NE(g_pBLGameUI, nullptr);
    Zelkor::ZK.Input.InitializeDevices(0);
    for (bool down : {true, false}) {
        Platform::WindowTest::InjectScancode(Window, 40, down);
        Pump();
        g_pBLGameUI->DrawLoadingScreen(0, true);
    }
    ASSERT_TRUE(g_pBLGameUI->m_bBriefingShown);
    const float start = g_pBLGameUI->m_fBriefingScroll;
    g_pBLTimer->m_fForcedFrameTicks = 6.0f; // a tenth of a second a frame
    for (int frame = 0; frame < 10; ++frame) {
        g_pBLTimer->Update();
        g_pBLGameUI->DrawLoadingScreen(0, true);
    }
    g_pBLTimer->m_fForcedFrameTicks = 0.0f;
    // A second at 18 or 25 pixels a second (with the voice or without).
    EXPECT_GE(g_pBLGameUI->m_fBriefingScroll - start, 17.0f);
}

} // namespace
