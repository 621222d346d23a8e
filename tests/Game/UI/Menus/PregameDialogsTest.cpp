// The message box and the input box: every button in every state, the
// captions by state, typed names (as the platform's text events) and the
// names refused, and the limits of the edit box.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "PregameWorld.h"
#include "Presentation/Input/BL_Input.h"

namespace {

// Drives the pregame menu's message box and input box, mostly by calling the button callback
// directly, and compares the state number, the visible windows and the requests recorded in Env
// afterwards. The state decides what a button does, so it is set before a box is shown and Env is
// emptied between the rows of a table. The profile tests build on the same fixture but open the
// box through SetScreen and mostly type through the platform's text events, so the character
// filter and the name check both take part. The last test adds the keyboard device and BLInput, to
// follow keys through whole frames.
class PregameDialogsTest : public PregameWorld {
protected:
    // The box of a state as its opener shows it.
    void OpenMessageBox(int state, int mode) {
        UI->SetState(state);
        UI->ShowMessageBox("text", mode);
    }
    // The text is written straight into the box, past the length limit and the character filter
    // that typing goes through.
    void OpenInputBox(int state, const std::string& text) {
        UI->SetState(state);
        UI->ShowInputBox("prompt");
        P().m_pEditBox->Text = text;
    }
    // The menu goes in as the callback's second argument, as the callback is static. The message
    // box and the input box share this one handler.
    void Press(ZKGUIElement* button) { BLPregameInterface::OnDialogButton(button, &P()); }
    // What the game was asked, in one line.
    std::string Asked() const {
        // The order is fixed by kind, not by time: "quit;relaunch;" tells that both were asked
        // for, not which came first.
        std::string line;
        for (const std::string& level : Env.Requests)
            line += "load " + level + ";";
        if (Env.Quit)
            line += "quit;";
        if (Env.Relaunch)
            line += "relaunch;";
        for (const std::string& name : Env.Servers)
            line += "server " + name + ";";
        for (const std::string& address : Env.Clients)
            line += "client " + address + ";";
        return line;
    }
};

TEST_F(PregameDialogsTest, MessageBoxButtonsByState) {
    Build();
    struct Case {
        bool Ok;
        int State;
        std::string Asked;
        int StateAfter;
        bool BoxOpen;
    };
    // In {false, 19, "quit;relaunch;", 19, true} the Cancel button of state 19 asks for a restart
    // and leaves the box open. That is the button captioned Restart in CaptionsByState, while OK
    // is Later and goes to the options.
    const Case cases[] = {
        {true, 1, "load mainmenu;", 1, true},
        {true, 2, "quit;", 2, true},
        {true, 19, "", BL_UI_OPTIONS, false},
        {true, 20, "load level60;", 20, true},
        {true, 32, "", 32, false},
        {true, 0, "", 0, true},
        {true, 22, "", 22, true},
        {true, 27, "", 27, true},
        {false, 1, "", 0, false},
        {false, 2, "", 0, false},
        {false, 20, "", 0, false},
        {false, 27, "", 0, false},
        {false, 19, "quit;relaunch;", 19, true},
        {false, 32, "quit;relaunch;", 32, true},
        {false, 22, "", 0, false},
        {false, 23, "", 0, false},
        {false, 0, "", 0, true},
        {false, 9, "", 9, true},
    };
    for (const Case& c : cases) {
        // A fresh Env for each row keeps the requests of earlier rows out of Asked() and lets
        // Clicks be compared with exactly 1.
        Env = TestEnvironment();
        OpenMessageBox(c.State, c.Ok ? 4 : 0);
        Press(c.Ok ? P().m_pBtnDialogOk : P().m_pBtnDialogCancel);
        const std::string name =
            std::string(c.Ok ? "OK in " : "Cancel in ") + std::to_string(c.State);
        EXPECT_EQ(Asked(), c.Asked) << name;
        EXPECT_EQ(State(), c.StateAfter) << name;
        EXPECT_EQ(P().m_pDialogWindow->Visible, c.BoxOpen ? 1 : 0) << name;
        // The click is counted once even in rows where the button does nothing else, such as OK in
        // state 0.
        EXPECT_EQ(Env.Clicks, 1) << name;
        // Rows that leave the box open have it closed here, so the next one starts without it.
        if (P().m_pDialogWindow->Visible)
            UI->CloseMessageBox();
    }
}

TEST_F(PregameDialogsTest, LaterInAGameLevelReturnsToNoScreen) {
    // Build(false) gives the interface of a game level. There is no options screen to return to,
    // unlike the Later button in the table above.
    Build(false);
    OpenMessageBox(BL_UI_RESTART_REQUIRED, 4);
    Press(P().m_pBtnDialogOk);
    EXPECT_EQ(State(), BL_UI_NONE);
    EXPECT_EQ(P().m_pDialogWindow->Visible, 0);
    // The connection error of a game level goes back to the main menu.
    OpenMessageBox(BL_UI_CONNECTION_ERROR, 0);
    Press(P().m_pBtnDialogCancel);
    EXPECT_EQ(Env.Requests, std::vector<std::string>{"mainmenu"});
}

TEST_F(PregameDialogsTest, RestartingTheLevelKeepsTheSkirmishRequest) {
    Build(false);
    // Skirmish true and Third 1 are the telling values: a request reset to zeroes would still have
    // Side 0.
    Env.Skirmish = {true, 0, 1};
    OpenMessageBox(BL_UI_CONFIRM_RESTART_LEVEL, 4);
    Press(P().m_pBtnDialogOk);
    EXPECT_EQ(Env.Requests, std::vector<std::string>{"level60"});
    EXPECT_TRUE(Env.Skirmish.Skirmish);
    EXPECT_EQ(Env.Skirmish.Side, 0);
    EXPECT_EQ(Env.Skirmish.Third, 1);
}

TEST_F(PregameDialogsTest, CaptionsByState) {
    Build();
    // The expected captions come from the same templates as the menu's, so the test holds whatever
    // their wording is.
    const std::string yes = BLPregameInterface::TemplateText("HUDTxtYes"),
                      no = BLPregameInterface::TemplateText("HUDTxtNo"),
                      ok = BLPregameInterface::TemplateText("HUDTxtOk"),
                      later = BLPregameInterface::TemplateText("HUDTxtLater"),
                      restart = BLPregameInterface::TemplateText("HUDTxtRestart"),
                      cancel = BLPregameInterface::TemplateText("HUDTxtCancel");
    struct Case {
        int State;
        std::vector<std::string> Captions;
    };
    const Case cases[] = {
        {1, {yes, no}},         {2, {yes, no}},         {20, {yes, no}}, {22, {ok}}, {27, {ok}},
        {19, {later, restart}}, {32, {later, restart}}, {23, {cancel}},  {7, {}}};
    for (const Case& c : cases) {
        UI->SetState(c.State);
        P().m_sDialogText = "message";
        // Only the first three characters of "message" count as shown, so "mes" is expected. It is
        // painted twice, and the captions follow from left to right in the list.
        P().m_nDialogTextShown = 3;
        Env.Texts.clear();
        // Painting is called directly; the texts drawn are collected in Env, which was emptied
        // just before.
        P().PaintMessageBox();
        std::vector<std::string> expected = {"mes", "mes"};
        expected.insert(expected.end(), c.Captions.begin(), c.Captions.end());
        EXPECT_EQ(Env.Texts, expected) << c.State;
    }
}

TEST_F(PregameDialogsTest, InputBoxOkWithoutTextDoesNothing) {
    Build();
    // The states include ones where OK acts on a text, 12 and 18 for example, so it is the empty
    // text that stops them here.
    for (int state : {9, 12, 18, 25, 26, 0}) {
        Env = TestEnvironment();
        OpenInputBox(state, "");
        Press(P().m_pBtnEditOk);
        EXPECT_EQ(Asked(), "") << state;
        EXPECT_EQ(State(), state) << state;
        EXPECT_EQ(P().m_pEditWindow->Visible, 1) << state;
        UI->CloseInputBox();
    }
}

TEST_F(PregameDialogsTest, InputBoxButtonsByState) {
    Build();
    struct Case {
        bool Ok;
        int State;
        bool Works;
        std::string Asked;
        int StateAfter;
    };
    // Works is the network's answer. State 12 with "game" asks for a server either way, but ends
    // on the create-game screen when it works and on the connection error when it does not.
    const Case cases[] = {
        {true, 12, true, "server game;", BL_UI_CREATE_GAME},
        {true, 12, false, "server game;", BL_UI_CONNECTION_ERROR},
        {true, 18, true, "client game;", BL_UI_SERVER_WAITING},
        {true, 18, false, "client game;", BL_UI_CONNECTION_ERROR},
        {true, 7, true, "", 7},
        {false, 18, true, "", BL_UI_JOIN_GAME},
        {false, 25, true, "", BL_UI_PROFILES},
        {false, 26, true, "", BL_UI_PROFILES},
        {false, 9, true, "", BL_UI_SAVE},
        {false, 7, true, "", 7},
    };
    for (const Case& c : cases) {
        Env = TestEnvironment();
        // Set after Env is replaced, as the assignment above would otherwise undo it.
        Env.NetworkWorks = c.Works;
        OpenInputBox(c.State, "game");
        Press(c.Ok ? P().m_pBtnEditOk : P().m_pBtnEditCancel);
        const std::string name = std::string(c.Ok ? "OK in " : "Cancel in ") +
                                 std::to_string(c.State) + (c.Works ? "" : " failing");
        EXPECT_EQ(Asked(), c.Asked) << name;
        // For state 7 only the requests and the message box are compared; its input box may still
        // be open and is closed further down.
        if (c.State != 7) {
            EXPECT_EQ(State(), c.StateAfter) << name;
            EXPECT_EQ(P().m_pEditWindow->Visible, 0) << name;
        }
        // Two results bring up a message box in place of the input box: the connection error and
        // the wait for the server. Creating a game leads to a screen with neither.
        const bool box =
            c.StateAfter == BL_UI_CONNECTION_ERROR || c.StateAfter == BL_UI_SERVER_WAITING;
        EXPECT_EQ(P().m_pDialogWindow->Visible, box ? 1 : 0) << name;
        if (box)
            UI->CloseMessageBox();
        if (P().m_pEditWindow->Visible)
            UI->CloseInputBox();
        UI->SetState(0);
    }
}

// ---- Names ----

class ProfileNamesTest : public PregameDialogsTest {
protected:
    // The new-profile box, a name typed into it, OK.
    void NewProfile(const char* typed) {
        // SetScreen opens the box and makes it the active edit box, which typing needs. A failed
        // ASSERT here leaves only this helper, not the test that called it.
        P().SetScreen(BL_UI_NEW_PROFILE);
        ASSERT_EQ(P().m_pEditWindow->Visible, 1);
        ASSERT_EQ(ZK.GUI.ActiveEditBox, P().m_pEditBox);
        Type(typed);
        Press(P().m_pBtnEditOk);
    }
};

TEST_F(ProfileNamesTest, RefusedNamesReopenTheBoxWithTheName) {
    Build();
    const char* refused[] = {"Player", "player", "a&b",  "a*b",      "a/b", "a:b", "a<b", "a>b",
                             "a?b",    "a\\b",   "a|b",  "..",       ".",   " a",  "a.",  "a ",
                             "CON",    "nul",    "Com1", "lpt9.txt", "...", "  "};
    const std::string invalid = BLPregameInterface::TemplateText("HUDTxtProfileInvalidName");
    for (const char* name : refused) {
        NewProfile(name);
        EXPECT_EQ(ProfileNames(), std::vector<std::string>{"Player"}) << name;
        EXPECT_EQ(State(), BL_UI_NEW_PROFILE) << name;
        // The refused text is kept as the pending name, which is what fills the box when it is
        // offered again.
        EXPECT_EQ(P().m_sPendingName, name);
        EXPECT_EQ(P().m_pDialogWindow->Visible, 1) << name;
        EXPECT_EQ(P().m_sDialogText, invalid) << name;
        EXPECT_EQ(P().m_pEditWindow->Visible, 0) << name;
        // Its single button offers the box again with the refused name.
        Press(P().m_pBtnDialogCancel);
        EXPECT_EQ(P().m_pDialogWindow->Visible, 0) << name;
        EXPECT_EQ(P().m_pEditWindow->Visible, 1) << name;
        EXPECT_EQ(P().m_pEditBox->Text, name);
        // Cancel returns to the profiles screen, so the next name starts from a closed box.
        Press(P().m_pBtnEditCancel);
        EXPECT_EQ(State(), BL_UI_PROFILES);
    }
    // A control byte cannot be typed; set directly, it is refused too.
    P().SetScreen(BL_UI_NEW_PROFILE);
    P().m_pEditBox->Text = "a\x01b";
    Press(P().m_pBtnEditOk);
    EXPECT_EQ(ProfileNames(), std::vector<std::string>{"Player"});
    EXPECT_EQ(P().m_pDialogWindow->Visible, 1);
}

TEST_F(ProfileNamesTest, AcceptedNamesBecomeProfiles) {
    Build();
    NewProfile("Anna");
    EXPECT_EQ(State(), BL_UI_PROFILES);
    EXPECT_EQ(P().m_pEditWindow->Visible, 0);
    NewProfile("\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0"); // Cyrillic "Anna" in UTF-8
    // Dots and spaces are refused only at the ends of a name, so these inside it pass.
    NewProfile("a.b c");
    std::vector<std::string> names = ProfileNames();
    // The order in which the profiles are listed is not part of the test. Strings compare as
    // unsigned bytes, so capitals come before small letters and the Cyrillic bytes last.
    std::sort(names.begin(), names.end());
    // Cyrillic arrives as Windows-1251.
    EXPECT_EQ(names, (std::vector<std::string>{"Anna", "Player", "a.b c", "\xC0\xED\xED\xE0"}));
}

TEST_F(ProfileNamesTest, TheEditBoxTakesSeventeenCharactersAndNoControlBytes) {
    Build();
    P().SetScreen(BL_UI_NEW_PROFILE);
    Type("abcdefghijklmnopqrstu");
    // Of the 21 letters typed, a to q are the first 17; the rest are dropped and the box stays as
    // it is.
    EXPECT_EQ(P().m_pEditBox->Text, "abcdefghijklmnopq");
    P().m_pEditBox->Text.clear();
    // Tab and the delete code 0x7F go in by the same call as the x, so only the filter can keep
    // them out.
    P().OnCharacter(0x09);
    P().OnCharacter(0x7F);
    P().OnCharacter('x');
    EXPECT_EQ(P().m_pEditBox->Text, "x");
    // Nothing is typed while the box is closed.
    Press(P().m_pBtnEditCancel);
    Type("y");
    // Empty rather than "x": Cancel has cleared the text, and the y typed after it was not taken.
    EXPECT_EQ(P().m_pEditBox->Text, "");
}

TEST_F(ProfileNamesTest, RenamingToTheSameNameInOtherCaseRenamesNothing) {
    Build();
    P().SetScreen(BL_UI_PROFILES);
    // Renaming works on the selected profile, so the first slot is chosen before the rename box is
    // opened.
    BLPregameInterface::OnSlotButton(P().m_apSlotButtons[0], &P());
    ASSERT_EQ(P().GetSelectedProfileName(), "Player");
    P().SetScreen(BL_UI_RENAME_PROFILE);
    EXPECT_EQ(P().m_pEditBox->Text, "Player") << "the box starts with the name";
    P().m_pEditBox->Text.clear();
    Type("PLAYER");
    Press(P().m_pBtnEditOk);
    // A new profile called "player" is refused because the name exists, but here the match is the
    // profile itself, so OK closes the box without a message and the old spelling stays.
    EXPECT_EQ(ProfileNames(), std::vector<std::string>{"Player"});
    EXPECT_EQ(State(), BL_UI_PROFILES);
    EXPECT_EQ(P().m_pDialogWindow->Visible, 0);
    // Another name renames; a refused one does not.
    P().SetScreen(BL_UI_RENAME_PROFILE);
    P().m_pEditBox->Text = "..";
    Press(P().m_pBtnEditOk);
    EXPECT_EQ(ProfileNames(), std::vector<std::string>{"Player"});
    EXPECT_EQ(P().m_pDialogWindow->Visible, 1);
    Press(P().m_pBtnDialogCancel);
    // Cancel on the message has opened the rename box again, so the next name can be put in
    // without going through SetScreen.
    P().m_pEditBox->Text = "Boris";
    Press(P().m_pBtnEditOk);
    // Boris stands alone in the list: the profile was renamed, not copied.
    EXPECT_EQ(ProfileNames(), std::vector<std::string>{"Boris"});
}

// A name typed much faster than the frames come (a software renderer's one
// or two a second): every key between two frames, Shift let go before its
// letter, two letters erased. Each key counts once, in order, with its Shift;
// the keys the box takes do nothing in the game, before or after it closes.
TEST_F(ProfileNamesTest, KeysTypedBetweenTwoFramesCountOnceInOrder) {
    Build();
    // The devices have to exist before FindFirstDevice can return the keyboard.
    ZK.Input.InitializeDevices(0);
    Zelkor::ZKInputDevice* keyboard = ZK.Input.FindFirstDevice(0);
    ASSERT_NE(keyboard, nullptr);
    BLInput input;
    using namespace Platform::WindowTest;
    // As a player's keyboard gives a key: it goes down, its text, it comes up.
    const auto key = [&](int virtualKey, const char* text = nullptr) {
        InjectKey(Window, virtualKey, true);
        if (text)
            InjectText(Window, text);
        InjectKey(Window, virtualKey, false);
    };
    // The next frame: its messages, then the keyboard read once.
    const auto frame = [&] {
        // The messages are pumped before the device is read, so text and keys reach the box first
        // and BLInput then sees what is left of the frame's keyboard input.
        Pump(&input);
        ZK.Input.ReadDevices();
        input.Update(keyboard);
    };
    P().SetScreen(BL_UI_NEW_PROFILE);
    frame();
    key('A', "a");
    // Shift goes down before B and up before it, so at the end of the frame neither is held; the
    // capital has to come from the order of the events.
    InjectKey(Window, VK_SHIFT, true);
    InjectKey(Window, 'B', true);
    InjectText(Window, "B");
    InjectKey(Window, VK_SHIFT, false);
    InjectKey(Window, 'B', false);
    // Backspace has no text, so only its key is sent. The name grows to aBcd, loses the d, grows
    // to aBcef, loses the f and takes the g: aBceg.
    for (const auto& [virtualKey, text] :
         std::vector<std::pair<int, const char*>>{{'C', "c"},
                                                  {'D', "d"},
                                                  {VK_BACK, nullptr},
                                                  {'E', "e"},
                                                  {'F', "f"},
                                                  {VK_BACK, nullptr},
                                                  {'G', "g"}})
        key(virtualKey, text);
    frame();
    EXPECT_EQ(P().m_pEditBox->Text, "aBceg");
    // A frame without new keys must change nothing; a key counted again from the device would show
    // here.
    frame();
    EXPECT_EQ(P().m_pEditBox->Text, "aBceg");
    // Enter right after its last letter makes the profile of the whole name;
    // Escape cancels a second box and leaves the profiles screen up.
    key('H', "h");
    key(VK_RETURN);
    // The second frame would show an Enter left over from the box and taken by the game once the
    // box has closed.
    frame();
    frame();
    EXPECT_EQ(State(), BL_UI_PROFILES);
    EXPECT_EQ(P().m_pEditWindow->Visible, 0);
    std::vector<std::string> names = ProfileNames();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Player", "aBcegh"}));
    P().SetScreen(BL_UI_NEW_PROFILE);
    frame();
    key('X', "x");
    key(VK_ESCAPE);
    frame();
    frame();
    EXPECT_EQ(State(), BL_UI_PROFILES);
    EXPECT_EQ(ZK.GUI.ActiveEditBox, nullptr);
    // Still two profiles: Escape dropped the x that was typed in the same frame.
    EXPECT_EQ(ProfileNames().size(), 2u);
    ZK.Input.FreeDevices();
}

} // namespace
