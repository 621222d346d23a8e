// The load, save and profile screens: empty slots, double clicks, the save
// through the name box and its failure, the main menu's level buttons, and
// the profile buttons' limits and the switch to a profile of other settings.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Foundation/Profile/SE_UserProfile.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "PregameWorld.h"

namespace {

// Calls the static button handlers straight, with the interface as their user pointer, or sends
// clicks through the mouse, then compares three things: flags on the widgets, the UI state, and
// what the Env double recorded. Env also steers the outcome, for instance whether a save works or
// how many levels are open, and has to be set before the step that reads it. A test calls Build()
// before it touches UI or P(). Saved names are read back from disk as well, so a record that
// exists just in memory would not pass.
class PregameLoadSaveTest : public PregameWorld {
protected:
    void Press(ZKGUIElement* button) { BLPregameInterface::OnDialogButton(button, &P()); }
    // The load, save and profile screens share these slot buttons and this handler; the screen on
    // show decides what choosing slot k means.
    void Slot(int k) { BLPregameInterface::OnSlotButton(P().m_apSlotButtons[k], &P()); }
    void Page(ZKGUICheckbox* button) { BLPregameInterface::OnPageButton(button, &P()); }
    // OK and Cancel are shared between screens, so the helper has to fit the screen on show:
    // Page() for load and save, Profile() for profiles. Both skip the buttons' own OnClick and
    // Selectable, which lets a test check what the handler itself refuses.
    void Profile(ZKGUICheckbox* button) { BLPregameInterface::OnProfileButton(button, &P()); }
    // The first record's name as "info.sav" holds it.
    std::string SavedName(int slot) const {
        const std::vector<std::uint8_t> bytes =
            TempFolder::Read(Folders.Data() + "Profiles/Player/Saves/info.sav");
        // Records follow one another at a fixed size with the name 128 bytes into its record, so
        // slot 3 has its name at 3 * Bytes + 128.
        const std::size_t at = static_cast<std::size_t>(slot) * BLSaveSlotInfo::Bytes + 128;
        // The name field counts as present when 256 bytes follow its start; a file that ends
        // sooner yields "(short)", which the failed-save test relies on.
        if (bytes.size() < at + 256)
            return "(short)";
        // Reading stops at the first zero byte, so what follows it in the field does not affect
        // the comparison.
        return std::string(reinterpret_cast<const char*>(&bytes[at]));
    }
};

TEST_F(PregameLoadSaveTest, AnEmptySlotCannotBeChosen) {
    Build();
    UI->WriteSaveSlotInfo("Kept", 1);
    P().SetScreen(BL_UI_LOAD);
    Slot(2);
    EXPECT_EQ(P().m_apSlotButtons[2]->Ticked, 0);
    EXPECT_EQ(P().m_pBtnOptionsOk->Selectable, 0);
    // The handler is called although OK is not selectable: it must turn down an empty choice by
    // itself, not lean on the GUI to block the click.
    Page(P().m_pBtnOptionsOk);
    EXPECT_TRUE(Env.Loads.empty()) << "nothing loadable chosen";
    Slot(1);
    EXPECT_EQ(P().m_apSlotButtons[1]->Ticked, 1);
    EXPECT_EQ(P().m_pBtnOptionsOk->Selectable, 1);
    // Choosing an empty slot does more than fail: it drops the earlier choice and disables OK
    // again, so the old slot cannot be loaded by mistake.
    Slot(3);
    EXPECT_EQ(P().m_apSlotButtons[1]->Ticked, 0) << "one slot at a time";
    EXPECT_EQ(P().m_pBtnOptionsOk->Selectable, 0);
}

TEST_F(PregameLoadSaveTest, AChosenSlotOutlastsTheMouseMovingToOk) {
    Build();
    UI->WriteSaveSlotInfo("Kept", 1);
    P().SetScreen(BL_UI_LOAD);
    // Click() is used here in place of the handlers, because the point is the mouse leaving the
    // slot on its way to OK.
    Click(P().m_apSlotButtons[1]);
    Click(P().m_pBtnOptionsOk);
    EXPECT_EQ(Env.Loads, std::vector<int>{1});
}

TEST_F(PregameLoadSaveTest, ADoubleClickIsOk) {
    Build();
    UI->WriteSaveSlotInfo("Kept", 4);
    P().SetScreen(BL_UI_LOAD);
    ZKGUICheckbox* slot = P().m_apSlotButtons[4];
    Slot(4);
    // As the GUI delivers a double click: to the target, with the user pointer.
    ASSERT_NE(slot->OnDblClick, nullptr);
    // The callback's first argument falls back to the slot itself when no separate double-click
    // target is set.
    slot->OnDblClick(slot->DblClickTarget ? slot->DblClickTarget : slot, slot->UserPointer);
    EXPECT_EQ(Env.Loads, std::vector<int>{4});
    // Cancel returns to the menu, and the double click goes with the screen.
    Page(P().m_pBtnOptionsCancel);
    EXPECT_EQ(State(), BL_UI_NONE);
    // The slot buttons outlive the load screen and serve others, where a double-click handler left
    // in place could answer for the wrong screen.
    EXPECT_EQ(slot->OnDblClick, nullptr);
}

TEST_F(PregameLoadSaveTest, ASaveThroughTheNameBoxWritesTheRecord) {
    Build(false);
    P().SetScreen(BL_UI_SAVE);
    EXPECT_EQ(P().m_apSlotButtons[0]->Ticked, 1) << "the first slot is proposed";
    Slot(3);
    Page(P().m_pBtnOptionsOk);
    EXPECT_EQ(State(), BL_UI_SAVE_NAME);
    // The chosen slot is kept in m_nSaveSlot while the name box is open, and the write after the
    // box's OK goes there.
    EXPECT_EQ(P().m_nSaveSlot, 3);
    EXPECT_EQ(P().m_pEditWindow->Visible, 1);
    EXPECT_EQ(P().m_pEditBox->Limit, BLPregameInterface::SaveNameLimit);
    EXPECT_EQ(P().m_pEditBox->Text, UI->GetDefaultSaveName());
    // The proposed name is cleared so that the length counts from zero: 23 and then 18 bytes are
    // typed, 41 in all, and the box keeps 40.
    P().m_pEditBox->Text.clear();
    Type("A long name of a saved "); // a text event holds 31 bytes at most
    Type("game, forty-two ch");
    EXPECT_EQ(P().m_pEditBox->Text.size(), 40u);
    P().m_pEditBox->Text = "Before the bridge";
    Press(P().m_pBtnEditOk);
    EXPECT_EQ(SavedName(3), "Before the bridge");
    EXPECT_EQ(UI->GetSaveSlotText(3), "Before the bridge");
    EXPECT_EQ(State(), BL_UI_NONE);
    EXPECT_EQ(P().m_pEditWindow->Visible, 0);
}

TEST_F(PregameLoadSaveTest, ARefusedSaveShowsItsBox) {
    Build(false);
    Env.SaveWorks = false;
    P().SetScreen(BL_UI_SAVE);
    // No slot is picked here, so the proposed first one, slot 0, is used.
    Page(P().m_pBtnOptionsOk);
    Press(P().m_pBtnEditOk);
    EXPECT_EQ(State(), BL_UI_CANT_SAVE);
    EXPECT_EQ(P().m_pDialogWindow->Visible, 1);
    EXPECT_EQ(P().m_sDialogText, BLPregameInterface::TemplateText("HUDTxtMsgBoxCantSave"));
    Press(P().m_pBtnDialogCancel);
    EXPECT_EQ(State(), BL_UI_NONE);
    // A name with a control byte is not saved either.
    Env.SaveWorks = true;
    // Saving works again at this point, so the second refusal can come from nothing but the name.
    P().SetScreen(BL_UI_SAVE);
    Page(P().m_pBtnOptionsOk);
    P().m_pEditBox->Text = "bad\x1b";
    Press(P().m_pBtnEditOk);
    EXPECT_EQ(State(), BL_UI_CANT_SAVE);
    // Neither the refused save nor the rejected name left a record for slot 0.
    EXPECT_EQ(SavedName(0), "(short)");
}

TEST_F(PregameLoadSaveTest, LevelButtonsStackBesideTheList) {
    // A fresh profile has only the first level, which Start begins: no list.
    Env.Levels = 1;
    Build();
    P().SetScreen(BL_UI_LOAD);
    for (const ZKGUICheckbox* button : P().m_vLevelButtons)
        EXPECT_FALSE(Shown(button));

    Env.Levels = 3;
    // Leaving for BL_UI_NONE and coming back makes this a fresh entry to the load screen, which
    // has to pick up the new level count.
    P().SetScreen(BL_UI_NONE);
    P().SetScreen(BL_UI_LOAD);
    ASSERT_EQ(P().m_vLevelButtons.size(), 3u);
    const ZKGUIElement& list = *P().m_pLoadSaveBackground;
    const int h = P().m_vLevelButtons[0]->Height, w = P().m_vLevelButtons[0]->Width;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(P().m_vLevelButtons[i]->x, list.x + list.Width + 10) << i;
        EXPECT_LE(P().m_vLevelButtons[i]->x + w, 1024) << i;
        // The column starts 75 pixels above the middle of a 768-pixel screen, at 309, with 10
        // pixels between buttons; at a height of 40 they would stand at 309, 359 and 409.
        EXPECT_EQ(P().m_vLevelButtons[i]->y, 384 - 75 + i * (h + 10)) << i;
        EXPECT_TRUE(Shown(P().m_vLevelButtons[i]));
    }
    // Level buttons go through the slot handler too, which must tell them from save slots: index 1
    // asks for "level02" and loads no save.
    BLPregameInterface::OnSlotButton(P().m_vLevelButtons[1], &P());
    EXPECT_EQ(Env.Requests, std::vector<std::string>{"level02"});
    // Fewer levels later: the buttons stay, only the first are shown.
    Env.Levels = 2;
    P().SetScreen(BL_UI_NONE);
    P().SetScreen(BL_UI_LOAD);
    EXPECT_EQ(P().m_vLevelButtons.size(), 3u);
    EXPECT_TRUE(Shown(P().m_vLevelButtons[1]));
    EXPECT_FALSE(Shown(P().m_vLevelButtons[2]));

    // On a wide screen the column stands 10 pixels right of the list.
    UI.reset();
    // The size is changed while no UI exists, because the places are worked out for the size in
    // force at Build().
    Env.Width = 1280.0f;
    Env.Height = 800.0f;
    Build();
    P().SetScreen(BL_UI_LOAD);
    // A new UI starts without the third button the old one had kept, so two levels give exactly
    // two.
    ASSERT_EQ(P().m_vLevelButtons.size(), 2u);
    const ZKGUIElement& wide = *P().m_pLoadSaveBackground;
    for (const ZKGUICheckbox* button : P().m_vLevelButtons) {
        EXPECT_EQ(button->x, wide.x + wide.Width + 10);
        EXPECT_LE(button->x + button->Width, 1280);
    }
}

TEST_F(PregameLoadSaveTest, DeleteNeedsTwoProfilesAndNewStopsAtFive) {
    Build();
    P().SetScreen(BL_UI_PROFILES);
    Slot(0);
    // Painting brings the Selectable flags up to date, so it has to run before they are read, here
    // and again after the profiles are added.
    P().PaintProfiles();
    auto& buttons = P().m_apProfileButtons;
    EXPECT_EQ(buttons[BLPregameInterface::BtnDeleteProfile]->Selectable, 0);
    EXPECT_EQ(buttons[BLPregameInterface::BtnNewProfile]->Selectable, 1);
    EXPECT_EQ(buttons[BLPregameInterface::BtnRenameProfile]->Selectable, 1);
    Profile(buttons[BLPregameInterface::BtnDeleteProfile]);
    EXPECT_EQ(ProfileNames(), std::vector<std::string>{"Player"});
    // With "Player" these four make five, the most that New allows.
    for (const char* name : {"B", "C", "D", "E"})
        ASSERT_TRUE(Profiles->CreateProfile(name));
    P().PaintProfiles();
    EXPECT_EQ(buttons[BLPregameInterface::BtnNewProfile]->Selectable, 0);
    EXPECT_EQ(buttons[BLPregameInterface::BtnDeleteProfile]->Selectable, 1);
    Slot(4);
    Profile(buttons[BLPregameInterface::BtnDeleteProfile]);
    EXPECT_EQ(ProfileNames().size(), 4u);
    EXPECT_EQ(State(), BL_UI_PROFILES) << "the screen stays";
    // New works again because the deletion brought the count from five to four.
    Profile(buttons[BLPregameInterface::BtnNewProfile]);
    EXPECT_EQ(State(), BL_UI_NEW_PROFILE);
    Press(P().m_pBtnEditCancel);
    Profile(P().m_pBtnOptionsCancel);
    EXPECT_EQ(State(), BL_UI_NONE);
    // The profile screen borrows OK for its own handler and must hand it back on leaving, or OK on
    // the load and save pages would act on profiles.
    EXPECT_EQ(P().m_pBtnOptionsOk->OnClick, &BLPregameInterface::OnPageButton);
}

TEST_F(PregameLoadSaveTest, TheProfileInPlayIsMarkedInTheList) {
    Build();
    for (const char* name : {"B", "C"})
        ASSERT_TRUE(Profiles->CreateProfile(name));
    ASSERT_NE(Profiles->GetCurrentProfile(), nullptr);
    P().SetScreen(BL_UI_PROFILES);
    // The colour each listed name was painted in.
    auto colours = [&] {
        // Texts and Colours run in parallel, entry i of one belonging to entry i of the other, so
        // both are cleared together before the paint.
        Env.Texts.clear();
        Env.Colours.clear();
        P().PaintProfiles();
        std::map<std::string, std::uint32_t> byName;
        for (std::size_t i = 0; i < Env.Texts.size(); ++i)
            byName[Env.Texts[i]] = Env.Colours[i];
        return byName;
    };
    const std::string inPlay = Profiles->GetCurrentProfile()->m_sName;
    const std::vector<std::string> names = ProfileNames();
    ASSERT_EQ(names.size(), 3u);
    std::map<std::string, std::uint32_t> painted = colours();
    for (const std::string& name : names)
        EXPECT_EQ(painted[name],
                  name == inPlay ? BLPregameInterface::Highlight : BLPregameInterface::Normal)
            << name;

    // Another profile chosen in the list shows as chosen; the one in play
    // keeps its mark until the switch.
    const std::string other = names[0] == inPlay ? names[1] : names[0];
    // A name's place in ProfileNames() is also its slot index, so the first name not in play is at
    // 0, or at 1 when the one in play comes first.
    const int otherIndex = names[0] == inPlay ? 1 : 0;
    Slot(otherIndex);
    painted = colours();
    EXPECT_EQ(painted[other], BLPregameInterface::Checked);
    EXPECT_EQ(painted[inPlay], BLPregameInterface::Highlight);
    Profile(P().m_pBtnOptionsOk);
    ASSERT_EQ(Profiles->GetCurrentProfile()->m_sName, other);
    P().SetScreen(BL_UI_PROFILES);
    painted = colours();
    EXPECT_EQ(painted[other], BLPregameInterface::Highlight) << "the new profile in play";
    EXPECT_EQ(painted[inPlay], BLPregameInterface::Normal);
}

TEST_F(PregameLoadSaveTest, AProfileOfOtherVideoSettingsAsksForARestart) {
    TempFolder::Write(Root + "/default.cfg",
                      TempFolder::Read(std::string(ORVANE_TEST_DATA) + "/../Media/default.cfg"));
    g_GameSettings.RegisterAndLoad();
    Profiles = std::make_unique<SEUserProfileManager>();
    Build();
    const int width = g_GameSettings.r_ScreenWidth;
    ASSERT_TRUE(Profiles->CreateProfile("Wide"));
    ASSERT_TRUE(Profiles->CreateProfile("Same"));
    // "Wide" keeps a wider screen in its settings file.
    ASSERT_TRUE(Profiles->SelectProfile("Wide", false));
    // The width changes while "Wide" is current and before "Player" is selected, so that the wider
    // value ends up with "Wide".
    g_GameSettings.r_ScreenWidth = width + 256;
    ASSERT_TRUE(Profiles->SelectProfile("Player", false));
    // The running width goes back to its first value; otherwise "Same" would differ from it as
    // well and ask for a restart.
    g_GameSettings.r_ScreenWidth = width;
    const std::vector<std::string> names = ProfileNames();
    const auto index = [&](const char* name) {
        return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
    };
    // The same settings: no restart.
    P().SetScreen(BL_UI_PROFILES);
    Slot(index("Same"));
    Profile(P().m_pBtnOptionsOk);
    EXPECT_EQ(Profiles->GetCurrentProfile()->m_sName, "Same");
    // Applied collects the change flag of each switch: 0 here, then 1 appended for the other
    // width.
    EXPECT_EQ(Env.Applied, std::vector<int>{0});
    EXPECT_EQ(State(), BL_UI_NONE);
    EXPECT_EQ(P().m_pDialogWindow->Visible, 0);
    // Another screen width: the change flag 1 and the restart box.
    P().SetScreen(BL_UI_PROFILES);
    Slot(index("Wide"));
    Profile(P().m_pBtnOptionsOk);
    EXPECT_EQ(Profiles->GetCurrentProfile()->m_sName, "Wide");
    EXPECT_EQ(Env.Applied, (std::vector<int>{0, 1}));
    EXPECT_EQ(State(), BL_UI_RESTART_REQUIRED_PROFILE);
    EXPECT_EQ(P().m_pDialogWindow->Visible, 1);
    EXPECT_EQ(P().m_pBtnDialogOk->Visible, 1);
    EXPECT_EQ(P().m_sDialogText, BLPregameInterface::TemplateText("HUDTxtMsgBoxRestart"));
    // In the restart box it is this button that sets Relaunch, although its member is named
    // Cancel.
    Press(P().m_pBtnDialogCancel);
    EXPECT_TRUE(Env.Relaunch);
}

} // namespace
