// The pre-game screens: what each state shows and where, what leaving and
// entering states does to the network game and the speed, the main menu of a
// game level, the main menu's buttons (fading ones take no clicks) and the
// difficulty screen.
#include <map>
#include <string>
#include <vector>

#include "Foundation/Profile/SE_UserProfile.h"
#include "PregameWorld.h"

namespace {

using Names = std::vector<std::string>;

// The tests compare lists of names with ==, which also looks at the order, so expected lists are
// brought into sorted order first.
Names Sorted(Names names) {
    std::sort(names.begin(), names.end());
    return names;
}

// Many elements share one name, so the expected list has to hold it once for each of them.
Names Repeat(const std::string& name, int times) {
    return Names(static_cast<std::size_t>(times), name);
}

// Duplicates are kept on purpose: a missing or an extra element with a shared name must change the
// length of the list.
Names Join(std::initializer_list<Names> parts) {
    Names all;
    for (const Names& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return Sorted(all);
}

class PregameScreensTest : public PregameWorld {};

TEST_F(PregameScreensTest, EachStateShowsExactlyItsElements) {
    // Two levels give the load screen its two extra hudbtncreditsback entries in the table below.
    Env.Levels = 2;
    BLPregameInterface& p = Build();
    const Names mainMenu =
        Sorted({"hudmainmenutitle", "hudbtnstart", "hudbtnload", "hudbtnskirmish", "hudbtnnetwork",
                "hudbtnoptions", "hudbtncredits", "hudbtnquit", "hudbtnprofile"});
    const Names page = {"hudoptionsbackground", "hudbtnoptionsok", "hudbtnoptionscancel"};
    const Names list = {"hudloadsavebackground", "hudbtnoptionsok", "hudbtnoptionscancel"};
    // BL_UI_NONE stands for the main menu here because the interface is built for it. The message,
    // name entry and intro scroll states expect an empty list, so they also prove that the screen
    // before was put away.
    const std::map<int, Names> table = {
        {BL_UI_NONE, mainMenu},
        {BL_UI_LOAD, Join({list, Repeat("hudbtnloadsave", 6), Repeat("hudbtncreditsback", 2)})},
        {BL_UI_SAVE, Join({list, Repeat("hudbtnloadsave", 6)})},
        {BL_UI_OPTIONS,
         Sorted({"hudbtnvideo", "hudbtnsound", "hudbtngameplay", "hudbtnoptionsback"})},
        {BL_UI_CREDITS, {"hudbtncreditsback"}},
        {BL_UI_OPTIONS_VIDEO, Join({page, Repeat("hudbtnoptionsvideoresup", 11),
                                    Repeat("hudbtnoptionsvideoresdown", 11)})},
        {BL_UI_OPTIONS_SOUND, Join({page, Repeat("hudbtnoptionsvideoresup", 2),
                                    Repeat("hudbtnoptionsvideoresdown", 2)})},
        {BL_UI_SKIRMISH, Join({{"hudoptionsbackground", "hudbtnskirmishok", "hudbtnskirmishcancel"},
                               Repeat("skirmishbutton", 4),
                               Repeat("hudbtnskirmishchooseside", 2)})},
        {BL_UI_DIFFICULTY,
         Join({{"huddifficultbackground", "hudbtndifficultok", "hudbtndifficultcancel"},
               Repeat("hudbtndifficult", 3)})},
        {BL_UI_PROFILES, Join({page, Repeat("hudbtnloadsave", 3 + 5)})},
        {BL_UI_SAVE_NAME, {}},
        {BL_UI_CONFIRM_QUIT, {}},
        {BL_UI_INTRO_SCROLL, {}},
    };
    // From every screen to every other: nothing of the screen before stays.
    for (const auto& [from, unused] : table)
        for (const auto& [to, expected] : table) {
            // The pairs include each screen followed by itself, so entering the same state twice
            // must not add or lose elements.
            p.SetScreen(from);
            p.SetScreen(to);
            EXPECT_EQ(ShownNames(), expected) << from << " -> " << to;
            EXPECT_EQ(State(), to);
        }
    p.SetScreen(BL_UI_SAVE);
    // The save screen starts with its first slot chosen, while the load screen starts with none
    // and therefore keeps OK unselectable.
    EXPECT_EQ(p.m_apSlotButtons[0]->Ticked, 1);
    p.SetScreen(BL_UI_LOAD);
    EXPECT_EQ(p.m_pBtnOptionsOk->Selectable, 0) << "no slot chosen yet";
    p.SetScreen(BL_UI_DIFFICULTY);
    EXPECT_EQ(p.m_apDifficultyChoices[1]->Ticked, 1) << "Normal";
}

TEST_F(PregameScreensTest, ThePlacesAt1024By768) {
    BLPregameInterface& p = Build();
    // The dialog is centred, with halves rounded up: (1024 - 437) / 2 = 293.5 gives 294 and (768 -
    // 325) / 2 = 221.5 gives 222.
    EXPECT_EQ(p.m_pDialogBackground->x, 294);
    EXPECT_EQ(p.m_pDialogBackground->y, 222);
    EXPECT_EQ(p.m_pDialogBackground->Width, 437);
    EXPECT_EQ(p.m_pDialogBackground->Height, 325);
    EXPECT_EQ(p.m_pDialogBackgroundSingle->x, 294);
    EXPECT_EQ(p.m_pEditBackground->y, 222);
    // The cast gives both entries of the braced list one type, which the loop needs to deduce it.
    for (const ZKGUIElement* ok : {p.m_pBtnDialogOk, static_cast<ZKGUIElement*>(p.m_pBtnEditOk)}) {
        EXPECT_EQ(ok->x, 502);
        EXPECT_EQ(ok->y, 499);
    }
    for (const ZKGUIElement* cancel :
         {p.m_pBtnDialogCancel, static_cast<ZKGUIElement*>(p.m_pBtnEditCancel)}) {
        EXPECT_EQ(cancel->x, 618);
        EXPECT_EQ(cancel->y, 499);
    }
    EXPECT_EQ(p.m_pEditBox->x, 326);
    EXPECT_EQ(p.m_pEditBox->y, 307);
    // The buttons follow each other in steps of 75 pixels. Entry 4 is marked -1 and not checked;
    // the rows around it go from 325 to 400, so it leaves no gap in the column.
    const int menuY[] = {100, 175, 250, 325, -1, 400, 475, 550};
    for (int i = 0; i < 8; ++i) {
        if (menuY[i] >= 0) {
            EXPECT_EQ(p.m_apMainMenuButtons[i]->y, menuY[i]) << i;
        }
    }
    EXPECT_EQ(p.m_pDifficultyBackground->x, 282);
    EXPECT_EQ(p.m_pDifficultyBackground->y, 191);
    EXPECT_EQ(p.m_pTitle->x, 1024 - 420);
    // The list rows at 563 / 484 of the design size.
    const float s = 563.0f / 484.0f;
    // Worked out, s is about 1.1632, so x is 231 + 124.46, cut to 355, and y for row 2 is 134 +
    // 58.16 + 123.30, cut to 315.
    EXPECT_EQ(p.m_apSlotButtons[2]->x, static_cast<int>(231 + 107 * s));
    EXPECT_EQ(p.m_apSlotButtons[2]->y, static_cast<int>(134 + 50 * s + 53 * s * 2));
}

TEST_F(PregameScreensTest, TheMainMenuFitsTheScreen) {
    // The smallest screen the game starts on, the 16:10 laptop, and screens
    // tall enough for the title panel's full 659 pixels.
    const struct {
        float W, H;
        // The panel gets the screen height less 220 up to its full size: 768 gives 548 and 800
        // gives 580, while 1024 would give 804 and is held at 659.
        int TitleHeight;
    } sizes[] = {{1024, 768, 548}, {1280, 800, 580}, {1280, 1024, 659}, {1920, 1080, 659}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(int(size.W)) + "x" + std::to_string(int(size.H)));
        // The places are worked out while the interface is built, so the old one goes before the
        // screen size changes.
        UI.reset();
        Env.Width = size.W;
        Env.Height = size.H;
        BLPregameInterface& p = Build();
        ASSERT_NE(p.m_pTitle, nullptr);
        EXPECT_EQ(p.m_pTitle->Height, size.TitleHeight);
        EXPECT_EQ(p.m_pTitle->x + p.m_pTitle->Width, int(size.W)) << "at the right edge";
        std::vector<const ZKGUIElement*> shown = {p.m_pTitle};
        // The array may hold null entries for buttons that do not exist, and these are left out.
        for (const ZKGUIElement* button : p.m_apMainMenuButtons)
            if (button)
                shown.push_back(button);
        for (const ZKGUIElement* element : shown) {
            SCOPED_TRACE(element->Name);
            EXPECT_GE(element->x, 0);
            EXPECT_GE(element->y, 0);
            EXPECT_LE(element->x + element->Width, int(size.W));
            EXPECT_LE(element->y + element->Height, int(size.H));
        }
    }
}

TEST_F(PregameScreensTest, OnlyTheNetworkStatesStopTheNetworkGameWhenLeft) {
    BLPregameInterface& p = Build();
    for (int from :
         {0, 1, 2, 7, 8, 9, 10, 11, 12, 13, 16, 17, 18, 19, 20, 21, 22, 23, 24, 27, 30, 32}) {
        // SetState only sets the number, without entering the screen, so what is recorded below
        // comes from the single SetScreen that leaves it.
        UI->SetState(from);
        Env.NetworkStops = 0;
        Env.Speeds.clear();
        p.SetScreen(BL_UI_NONE);
        // States 17, 22 and 23 belong to the network game. Leaving one stops it once and sets the
        // speed back to 1; leaving any other listed state does neither.
        const bool network = from == 17 || from == 22 || from == 23;
        EXPECT_EQ(Env.NetworkStops, network ? 1 : 0) << from;
        EXPECT_EQ(Env.Speeds, network ? std::vector<float>{1.0f} : std::vector<float>{}) << from;
    }
    Env.Speeds.clear();
    p.SetScreen(BL_UI_CREATE_GAME);
    // Entering the create screen sets the speed to 0, which is why leaving a network state has to
    // restore it.
    EXPECT_EQ(Env.Speeds, std::vector<float>{0.0f}) << "the create screen pauses";
}

TEST_F(PregameScreensTest, InAGameLevelNoScreenIsTheHUDsWindow) {
    BLPregameInterface& p = Build(false);
    Zelkor::ZKGUIWindow* hud = ZK.GUI.Desktop.FindWindowA("HUDMainPanelWindow");
    ASSERT_NE(hud, nullptr);
    // Without a pre-game screen the HUD's window takes the input and the menu window is hidden.
    EXPECT_EQ(ZK.GUI.CurrentWindow, hud);
    EXPECT_EQ(p.m_pMainMenuWindow->Visible, 0);
    EXPECT_TRUE(ShownNames().empty()) << "no menu in a game level";
    p.SetScreen(BL_UI_SAVE);
    EXPECT_EQ(ZK.GUI.CurrentWindow, p.m_pMainMenuWindow);
    EXPECT_EQ(p.m_pMainMenuWindow->Visible, 1);
    const Names shown = ShownNames();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "hudbtncreditsback"), 0)
        << "the level buttons belong to the main menu";
    // The same state that shows the main menu in the test above closes everything in a game level
    // and hands the input back to the HUD.
    p.SetScreen(BL_UI_NONE);
    EXPECT_EQ(ZK.GUI.CurrentWindow, hud);
    EXPECT_EQ(p.m_pMainMenuWindow->Visible, 0);
    EXPECT_TRUE(ShownNames().empty());
}

TEST_F(PregameScreensTest, MainMenuButtonsAnswerTheMouse) {
    BLPregameInterface& p = Build();
    struct Case {
        int Button;
        int State;
    };
    for (const Case& c : {Case{BLPregameInterface::BtnStart, BL_UI_DIFFICULTY},
                          Case{BLPregameInterface::BtnLoad, BL_UI_LOAD},
                          Case{BLPregameInterface::BtnOptions, BL_UI_OPTIONS},
                          Case{BLPregameInterface::BtnCredits, BL_UI_CREDITS},
                          Case{BLPregameInterface::BtnProfile, BL_UI_PROFILES}}) {
        p.SetScreen(BL_UI_NONE);
        for (int i = 0; i < 30; ++i)
            Frame(); // the fades end
        // The counter runs on through the cases, so the difference is checked: one press makes one
        // click sound, although the mouse click takes several frames.
        const int clicks = Env.Clicks;
        Click(p.m_apMainMenuButtons[c.Button]);
        EXPECT_EQ(State(), c.State) << c.Button;
        EXPECT_EQ(Env.Clicks, clicks + 1);
    }
    p.SetScreen(BL_UI_NONE);
    Click(p.m_apMainMenuButtons[BLPregameInterface::BtnQuit]);
    EXPECT_EQ(State(), BL_UI_CONFIRM_QUIT);
    EXPECT_EQ(p.m_pDialogWindow->Visible, 1);
    EXPECT_EQ(p.m_pBtnDialogOk->Visible, 1) << "two buttons";
    EXPECT_EQ(p.m_sDialogText, BLPregameInterface::TemplateText("HUDTxtMsgBoxQuit"));
    // Only the dialog's OK sets the quit flag; the menu button by itself just asks.
    Click(p.m_pBtnDialogOk);
    EXPECT_TRUE(Env.Quit);
}

// The options menu's buttons lie where the main menu's lay: a page that
// replaces another takes the clicks at once, the buttons still fading out of
// sight answer the mouse no more (both ways, each step a click's frames).
TEST_F(PregameScreensTest, ButtonsFadingOutTakeNoClicks) {
    BLPregameInterface& p = Build();
    using P = BLPregameInterface;
    struct Case {
        const char* name;
        // The screen the click is made on, despite its name. The loop first settles the opposite
        // screen and then switches to this one.
        int from;
        ZKGUIElement* target;
        int expected;
    } cases[] = {
        {"options over the main menu", BL_UI_OPTIONS, p.m_apOptionsMenuButtons[P::BtnSound],
         BL_UI_OPTIONS_SOUND},
        {"the main menu over the options", BL_UI_NONE, p.m_apMainMenuButtons[P::BtnSkirmish],
         BL_UI_SKIRMISH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The screen before, its fades done.
        p.SetScreen(c.from == BL_UI_NONE ? BL_UI_OPTIONS : BL_UI_NONE);
        for (int i = 0; i < 30; ++i)
            Frame();
        p.SetScreen(c.from);
        // No frames are run between the switch and the click, so the other page's buttons are
        // still fading. If one of them took the click, the state would differ from the expected
        // one.
        Click(c.target);
        EXPECT_EQ(State(), c.expected);
    }
}

TEST_F(PregameScreensTest, CreditsBackReturnsToTheMenu) {
    BLPregameInterface& p = Build();
    p.SetScreen(BL_UI_CREDITS);
    // Calls the handler directly, with the button and the interface it would receive from the GUI.
    BLPregameInterface::OnCreditsBack(p.m_pBtnCreditsBack, &p);
    EXPECT_EQ(State(), BL_UI_NONE);
}

TEST_F(PregameScreensTest, DifficultyOkWritesTheProfileAndStartsTheIntro) {
    BLPregameInterface& p = Build();
    SEUserProfile* profile = Profiles->GetCurrentProfile();
    ASSERT_NE(profile, nullptr);
    // The profile starts at 1 and the test chooses 2, so the write on OK can be told from the old
    // value.
    profile->m_nDifLevel = 1;
    p.SetScreen(BL_UI_DIFFICULTY);
    // Through the mouse: its hover bookkeeping on the way to OK keeps the choice.
    Click(p.m_apDifficultyChoices[2]);
    EXPECT_EQ(p.m_apDifficultyChoices[1]->Ticked, 0) << "one choice at a time";
    EXPECT_EQ(p.m_apDifficultyChoices[2]->Ticked, 1);
    Click(p.m_pBtnDifficultyOk);
    // The position of the ticked choice is stored as the level, and only OK stores it.
    EXPECT_EQ(profile->m_nDifLevel, 2);
    EXPECT_EQ(State(), BL_UI_INTRO_SCROLL);
    ASSERT_EQ(Env.Music.size(), 1u);
    EXPECT_EQ(Env.Music[0], "Media\\Music\\intro.wav") << "the sound manager adds the root";
    EXPECT_TRUE(ShownNames().empty()) << "nothing but the scroll";

    // A second visit left through Cancel: the level stays at the 2 stored before, and the main
    // menu returns instead of the intro.
    p.SetScreen(BL_UI_DIFFICULTY);
    BLPregameInterface::OnDifficultyButton(p.m_pBtnDifficultyCancel, &p);
    EXPECT_EQ(State(), BL_UI_NONE);
    EXPECT_EQ(profile->m_nDifLevel, 2);
}

TEST_F(PregameScreensTest, TheProfileLineNamesTheCurrentProfile) {
    BLPregameInterface& p = Build();
    p.SetScreen(BL_UI_NONE);
    Env.Texts.clear();
    // Painted directly and not through a frame, with the record cleared just before, so the texts
    // found are the main menu's own.
    p.PaintMainMenu();
    const std::string caption = BLPregameInterface::TemplateText("HUDBtnProfile");
    // The profile button's caption is put together while painting: the template text, a colon and
    // the current profile's name, which is Player in this world.
    EXPECT_NE(std::find(Env.Texts.begin(), Env.Texts.end(), caption + ": Player"), Env.Texts.end());
    EXPECT_NE(std::find(Env.Texts.begin(), Env.Texts.end(),
                        BLPregameInterface::TemplateText("HUDBtnStart")),
              Env.Texts.end());
}

} // namespace
