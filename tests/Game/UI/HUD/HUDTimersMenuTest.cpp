// The mission timer and counter lines, the in-game menu (pause, cursor, its
// two pages, the boxes and screens its entries open, what shows over them) and the autohide
// slide of the bottom panels on game time with the platform's mouse.
#include <string>
#include <vector>

#include "HUDWorld.h"

namespace {

// A HUD that records the pause it asks for and the screens it opens.
class MenuHUD : public TestHUD {
public:
    std::vector<bool> Pauses;
    std::vector<int> Screens;
    void SetGamePaused(bool paused) override {
        Pauses.push_back(paused);
        Paused = paused;
    }
    void OpenPregameScreen(int screen) override { Screens.push_back(screen); }
};

class HUDTimersMenuTest : public HUDWorld {
protected:
    void SetUp() override {
        HUDWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        auto hud = std::make_unique<MenuHUD>();
        hud->Root = Root;
        hud->Player = Player.get();
        UI->m_pHUD = std::move(hud);
    }
    MenuHUD& Menu() { return static_cast<MenuHUD&>(*UI->m_pHUD); }
    std::string Label(const char* key) { return UI->FindUITemplate(key, true)->Text; }
    void MoveMouse(int x, int y) {
        Platform::WindowTest::InjectMouseMove(Window, x, y);
        Pump();
    }
    // Frames of Render with the game clock's frame time.
    void Frames(int count, float seconds) {
        HUD().FrameSeconds = seconds;
        for (int i = 0; i < count; ++i)
            HUD().Render();
    }
};

TEST_F(HUDTimersMenuTest, TimerAndCounterLines) {
    TestHUD& hud = Build();
    const std::string time = Label("HUDTxtTime"), groups = Label("HUDTxtGroups");
    hud.DrawMissionTimer(125.0f);
    hud.DrawMissionTimer(59.0f);
    ASSERT_EQ(hud.Texts.size(), 2u);
    EXPECT_EQ(hud.Texts[0].Text, time + ": 2:05");
    EXPECT_EQ(hud.Texts[1].Text, time + ": 0:59");
    const int timerRect[4] = {289, 45, 885, 105};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(hud.Texts[0].Rect[i], timerRect[i]) << i;
    EXPECT_EQ(hud.Texts[0].Format, 0x111u);
    EXPECT_EQ(hud.Texts[0].Colour, 0xFF00FF00u);
    EXPECT_EQ(hud.Texts[0].Shadow, 0xFF000000u);
    EXPECT_EQ(hud.Texts[0].ShadowOffset, 2);
    EXPECT_EQ(hud.m_iMissionTimerDraws, 2);

    struct Case {
        int limit, value;
        bool asTime;
        std::string text;
    };
    const Case cases[] = {{0, 3, false, groups + ": 3"},
                          {10, 3, false, groups + ": 3 / 10"},
                          {600, 3, true, groups + ": 0:03 / 10:00"},
                          {0, 125, true, groups + ": 2:05"},
                          {-1, 130, false, groups + ": 130"}};
    for (const Case& c : cases) {
        hud.Texts.clear();
        hud.m_bCounterShown = false;
        hud.DrawMissionCounter(c.limit, c.value, "HUDTxtGroups", c.asTime);
        ASSERT_EQ(hud.Texts.size(), 1u);
        EXPECT_EQ(hud.Texts[0].Text, c.text);
        EXPECT_TRUE(hud.m_bCounterShown);
        const int counterRect[4] = {285, 105, 885, 165};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(hud.Texts[0].Rect[i], counterRect[i]) << i;
    }
    // Screen messages drop below the counter in the frame it shows.
    hud.AddScreenMessage("note", 4.0f, 0xFF00FF00u);
    hud.Texts.clear();
    hud.DrawScreenMessages();
    ASSERT_EQ(hud.Texts.size(), 1u);
    EXPECT_EQ(hud.Texts[0].Rect[1], 155);
    hud.m_bCounterShown = false;
    hud.Texts.clear();
    hud.DrawScreenMessages();
    EXPECT_EQ(hud.Texts[0].Rect[1], 100);
}

TEST_F(HUDTimersMenuTest, CounterLabelIsLookedUpOncePerKey) {
    TestHUD& hud = Build();
    const std::string marker = "cached";
    hud.DrawMissionCounter(0, 1, "HUDTxtGroups", false);
    // The cached label stands until the key changes.
    hud.m_pCounterLabelText = &marker;
    hud.Texts.clear();
    hud.DrawMissionCounter(0, 1, "HUDTxtGroups", false);
    EXPECT_EQ(hud.Texts.back().Text, "cached: 1");
    hud.DrawMissionCounter(0, 1, "HUDTxtControlPoints", false);
    EXPECT_EQ(hud.Texts.back().Text, Label("HUDTxtControlPoints") + ": 1");
    hud.m_pCounterLabelText = &marker;
    hud.DrawMissionCounter(0, 1, "HUDTxtGroups", false);
    EXPECT_EQ(hud.Texts.back().Text, Label("HUDTxtGroups") + ": 1");
    // A key without a template draws an empty label, not a fault.
    hud.DrawMissionCounter(0, 4, "NoSuchCounterKey", false);
    EXPECT_EQ(hud.Texts.back().Text, ": 4");
    EXPECT_TRUE(hud.Fatals.empty());
    // Without the main panel nothing is drawn, but the call is kept.
    hud.m_pMainPanelWindow->Hide();
    hud.Texts.clear();
    hud.DrawMissionCounter(0, 4, "HUDTxtGroups", false);
    hud.DrawMissionTimer(10.0f);
    EXPECT_TRUE(hud.Texts.empty());
    EXPECT_EQ(hud.m_MissionCounter.Value, 4);
}

TEST_F(HUDTimersMenuTest, MenuPausesAndRestoresTheCursor) {
    Build();
    MenuHUD& hud = Menu();
    auto& buttons = hud.m_apIngameMenuButtons;
    struct Case {
        long cursor, afterClose;
    };
    // Cursor 3 has an operation (it shows 3 again); 5 has none, so 1 stays.
    for (const Case& c : {Case{3, 3}, Case{5, 1}}) {
        SCOPED_TRACE(c.cursor);
        hud.Pauses.clear();
        ZK.Input.Mouse.SetCursor(c.cursor);
        hud.m_fMessageTimeLeft = 9.0f;
        hud.ShowIngameMainMenu(true);
        EXPECT_EQ(hud.m_pBtnMenu->Ticked, 1);
        EXPECT_EQ(hud.m_iSavedCursor, c.cursor);
        EXPECT_EQ(ZK.Input.Mouse.GetCurrCursor(), 1);
        EXPECT_EQ(hud.m_fMessageTimeLeft, 0.0f);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(buttons[i]->Visible, 1) << i;
        for (int i = 8; i < 12; ++i)
            EXPECT_LT(buttons[i]->FadeSpeed, 0.0f) << i;
        hud.ShowIngameMainMenu(false);
        EXPECT_EQ(hud.m_pBtnMenu->Ticked, 0);
        EXPECT_EQ(ZK.Input.Mouse.GetCurrCursor(), c.afterClose);
        for (int i = 0; i < 12; ++i)
            EXPECT_LT(buttons[i]->FadeSpeed, 0.0f) << i;
        EXPECT_EQ(hud.Pauses, (std::vector<bool>{true, false}));
    }
    ZK.Input.Mouse.SetCursor(0);
}

TEST_F(HUDTimersMenuTest, TheMenuButtonToggles) {
    Build();
    MenuHUD& hud = Menu();
    // The platform's mouse clicks the button; a second click closes.
    Click(hud.m_pBtnMenu);
    EXPECT_TRUE(hud.m_bMenuChecked);
    EXPECT_EQ(hud.Pauses, (std::vector<bool>{true}));
    Click(hud.m_pBtnMenu);
    EXPECT_FALSE(hud.m_bMenuChecked);
    EXPECT_EQ(hud.Pauses, (std::vector<bool>{true, false}));
    EXPECT_EQ(hud.Clicks, 2);
    // The game interface's names for the same.
    EXPECT_FALSE(UI->CloseIngameMenu());
    UI->OpenIngameMenu();
    EXPECT_TRUE(hud.m_bMenuChecked);
    EXPECT_TRUE(UI->CloseIngameMenu());
    EXPECT_FALSE(hud.m_bMenuChecked);
    UI->SetState(13);
    UI->OpenIngameMenu();
    EXPECT_FALSE(hud.m_bMenuChecked);
    UI->SetState(0);
    ZK.Input.Mouse.SetCursor(0);
}

TEST_F(HUDTimersMenuTest, MenuEntriesOpenBoxesScreensAndPages) {
    for (const bool network : {false, true}) {
        SCOPED_TRACE(network ? "network" : "campaign");
        UI->m_pHUD.reset();
        auto made = std::make_unique<MenuHUD>();
        made->Root = Root;
        made->Player = Player.get();
        made->Network = network;
        UI->m_pHUD = std::move(made);
        Build();
        MenuHUD& hud = Menu();
        auto& b = hud.m_apIngameMenuButtons;
        auto press = [&](int i) { BLHUDInterface::OnIngameMenuButton(b[i], b[i]->UserPointer); };
        hud.ShowIngameMainMenu(true);
        press(2); // Options: the first page goes, the options page comes.
        for (int i = 0; i < 8; ++i)
            EXPECT_LT(b[i]->FadeSpeed, 0.0f) << i;
        for (int i = 8; i < 12; ++i) {
            EXPECT_EQ(b[i]->Visible, 1) << i;
            EXPECT_GT(b[i]->FadeSpeed, 0.0f) << i;
        }
        press(8); // Options back: only the selectable entries return.
        for (int i = 0; i < 8; ++i) {
            const bool locked = network && (i == 3 || i == 4 || i == 5 || i == 7);
            EXPECT_EQ(b[i]->FadeSpeed > 0.0f, !locked) << i;
        }
        for (int i = 8; i < 12; ++i)
            EXPECT_LT(b[i]->FadeSpeed, 0.0f) << i;
        for (int i : {5, 4, 9, 10, 11})
            press(i);
        EXPECT_EQ(hud.Screens, (std::vector<int>{8, 7, 15, 14, 13}));
        struct Box {
            int button, state;
            const char* key;
        };
        for (const Box& box : {Box{3, 20, "HUDTxtMsgBoxRestartLevel"},
                               Box{1, 1, "HUDTxtMsgBoxMainMenu"}, Box{0, 2, "HUDTxtMsgBoxQuit"}}) {
            UI->SetState(0);
            press(box.button);
            EXPECT_EQ(UI->GetState(), box.state) << box.key;
            EXPECT_EQ(UI->m_Pregame.m_sDialogText, Label(box.key));
            UI->CloseMessageBox();
        }
        UI->SetState(0);
        press(6); // Resume
        EXPECT_FALSE(hud.m_bMenuChecked);
        EXPECT_EQ(hud.Pauses.back(), false);
    }
    ZK.Input.Mouse.SetCursor(0);
}

// The pause banner gives way to the open menu, which says the game is paused
// itself; the menu's labels give way to the screens and boxes its entries open
// over it (they are drawn after every window and would show through).
TEST_F(HUDTimersMenuTest, NothingOfTheMenuShowsThroughWhatCoversIt) {
    g_GameSettings.r_ShowHUD = 1;
    Build();
    UI->m_Pregame.Create();
    MenuHUD& hud = Menu();
    ASSERT_EQ(ZK.GUI.CurrentWindow, hud.m_pMainPanelWindow);
    auto& b = hud.m_apIngameMenuButtons;
    const std::string pause = Label("HUDTxtPause");
    const std::string quit = static_cast<const BLUITemplate*>(b[0]->UserPointer)->Text;
    auto drawn = [&](const std::string& text) {
        hud.Texts.clear();
        hud.Update(1.0f);
        for (const TestHUD::DrawnText& line : hud.Texts)
            if (line.Text == text)
                return true;
        return false;
    };
    hud.Paused = true; // the pause key
    EXPECT_TRUE(drawn(pause));
    EXPECT_FALSE(drawn(quit));
    hud.ShowIngameMainMenu(true);
    EXPECT_FALSE(drawn(pause));
    EXPECT_TRUE(drawn(quit));
    for (const int screen : {BL_UI_SAVE, BL_UI_LOAD, BL_UI_OPTIONS_GAME}) {
        SCOPED_TRACE(screen);
        UI->m_Pregame.SetScreen(screen);
        EXPECT_FALSE(drawn(quit));
        EXPECT_FALSE(drawn(pause));
        UI->m_Pregame.SetScreen(BL_UI_NONE);
        EXPECT_TRUE(drawn(quit));
    }
    BLHUDInterface::OnIngameMenuButton(b[0], b[0]->UserPointer); // Quit asks first
    EXPECT_EQ(UI->GetState(), BL_UI_CONFIRM_QUIT);
    EXPECT_FALSE(drawn(quit));
    UI->CloseMessageBox();
    UI->m_Pregame.SetScreen(BL_UI_NONE);
    EXPECT_TRUE(drawn(quit));
    hud.ShowIngameMainMenu(false);
    hud.Paused = true; // the key again, the menu closed: the banner is back
    EXPECT_TRUE(drawn(pause));
    ZK.Input.Mouse.SetCursor(0);
}

TEST_F(HUDTimersMenuTest, AutohideButtonAndItsPlace) {
    g_GameSettings.g_HUDAutohide = 1;
    TestHUD& hud = Build();
    ASSERT_NE(hud.m_pBtnAutohide, nullptr);
    EXPECT_EQ(hud.m_pBtnAutohide->x, 7);
    EXPECT_EQ(hud.m_pBtnAutohide->y, 554);
    EXPECT_EQ(hud.m_pBtnAutohide->Width, 11);
    EXPECT_EQ(hud.m_pBtnAutohide->Height, 10);
    EXPECT_TRUE(hud.m_bAutohide);
    EXPECT_EQ(hud.m_pBtnAutohide->Ticked, 1);
    // A click turns it off; the setting is not written.
    BLHUDInterface::OnAutohideButton(hud.m_pBtnAutohide, &hud);
    EXPECT_FALSE(hud.m_bAutohide);
    EXPECT_EQ(g_GameSettings.g_HUDAutohide, 1);
    EXPECT_EQ(hud.m_iAutohideState, 0);
}

TEST_F(HUDTimersMenuTest, PanelsSlideOnGameTime) {
    g_GameSettings.g_HUDAutohide = 1;
    TestHUD& hud = Build();
    const int top = hud.m_pPanelRight->y, hero = hud.m_pBtnHero->y;
    MoveMouse(500, 100);
    Frames(1, 0.25f);
    EXPECT_EQ(hud.m_iAutohideState, 1);
    Frames(3, 0.25f);
    EXPECT_EQ(hud.m_pPanelRight->y, top + 90);
    // Paused: the game clock stands and so do the panels.
    hud.Paused = true;
    Frames(4, 0.25f);
    EXPECT_EQ(hud.m_pPanelRight->y, top + 90);
    hud.Paused = false;
    Frames(3, 0.25f);
    EXPECT_EQ(hud.m_iAutohideState, 2);
    EXPECT_EQ(hud.m_pPanelRight->y, top + 180);
    EXPECT_EQ(hud.m_pBtnHero->y, hero + 180);
    EXPECT_EQ(hud.m_fAutohideOffset, 180.0f);
    // An element registered while the panels are down moves at once.
    hud.m_pTaskCooldown->y = 100;
    hud.RegisterAutohideElement(hud.m_pTaskCooldown);
    EXPECT_EQ(hud.m_pTaskCooldown->y, 280);
    // The mouse in the bottom strip right of the minimap brings them back in 0.3 s.
    MoveMouse(600, 760);
    Frames(1, 0.1f);
    EXPECT_EQ(hud.m_iAutohideState, 3);
    EXPECT_EQ(hud.m_pPanelRight->y, top + 180);
    Frames(2, 0.1f);
    EXPECT_EQ(hud.m_iAutohideState, 3);
    EXPECT_EQ(hud.m_pPanelRight->y, top + 60);
    Frames(1, 0.1f);
    EXPECT_EQ(hud.m_iAutohideState, 0);
    EXPECT_EQ(hud.m_pPanelRight->y, top);
    EXPECT_EQ(hud.m_pTaskCooldown->y, 100);
}

TEST_F(HUDTimersMenuTest, TurningAutohideOffWhileDownSlidesUp) {
    g_GameSettings.g_HUDAutohide = 1;
    TestHUD& hud = Build();
    const int top = hud.m_pPanelRight->y;
    MoveMouse(500, 100);
    Frames(7, 0.25f);
    ASSERT_EQ(hud.m_iAutohideState, 2);
    BLHUDInterface::OnAutohideButton(hud.m_pBtnAutohide, &hud);
    EXPECT_EQ(hud.m_iAutohideState, 3);
    Frames(4, 0.1f);
    EXPECT_EQ(hud.m_iAutohideState, 0);
    EXPECT_EQ(hud.m_pPanelRight->y, top);
    // Off, the mouse away changes nothing.
    Frames(3, 0.25f);
    EXPECT_EQ(hud.m_iAutohideState, 0);
    EXPECT_EQ(hud.m_pPanelRight->y, top);
}

} // namespace
