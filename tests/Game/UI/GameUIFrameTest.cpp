// The game interface's frame services: the modal stack under message and
// input boxes, the box modes, the pause kept by the in-game menu, the cursor
// table by command mode, the voice-cue queue and the element hit test.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Core/Engine/ZK_Engine.h"
#include "Services/GUI/ZK_GUI.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "Services/GUI/ZK_GUIWindow.h"
#include "UI/Frame/BL_GameUI.h"
#include "Units/Model/BL_Unit.h"

namespace {

using Zelkor::ZK;
using Zelkor::ZKGUIElement;
using Zelkor::ZKGUIWindow;

// The game interface with the world it consults replaced.
class TestGameUI : public BLGameUI {
public:
    // Kept as a plain int and cast in CommandMode(), so the case tables can give modes as numbers.
    int Mode = 0;
    bool MainMenu = false;
    bool PathPlaying = false;
    bool VoicePlaying = false;
    // Cue names in the order StartCue received them. Nothing is really started, so VoicePlaying
    // stays as the test set it and one cue does not block the next.
    std::vector<std::string> Played;
    int DrawListClears = 0;

protected:
    BLCommandMode CommandMode() const override { return static_cast<BLCommandMode>(Mode); }
    bool InMainMenuLevel() const override { return MainMenu; }
    bool CameraPathPlaying() const override { return PathPlaying; }
    bool OneTimeSoundPlaying() const override { return VoicePlaying; }
    void StartCue(const std::string& name) override { Played.push_back(name); }
    void ClearWorldDrawLists() override { ++DrawListClears; }
};

// A statistics window that counts its paints and tells when it is deleted.
class CountingWindow : public BLStatisticsWindow {
public:
    // Both results live in the test's own variables, so they can still be read after the interface
    // has deleted the window.
    CountingWindow(int& paints, bool& deleted) : Paints(paints), Deleted(deleted) {}
    ~CountingWindow() override { Deleted = true; }
    void Paint() override { ++Paints; }
    int& Paints;
    bool& Deleted;
};

// Gives the interface three real windows and four dialog elements, with the game window current,
// so a test can follow ZK.GUI.CurrentWindow as boxes open and close. That pointer is global, hence
// the save and restore around each test.
class GameUIFrameTest : public ::testing::Test {
protected:
    GameUIFrameTest() {
        Saved = ZK.GUI.CurrentWindow;
        Game = std::make_unique<ZKGUIWindow>();
        Dialog = std::make_unique<ZKGUIWindow>();
        Edit = std::make_unique<ZKGUIWindow>();
        ZK.GUI.CurrentWindow = Game.get();
        UI.m_Pregame.m_pDialogWindow = Dialog.get();
        UI.m_Pregame.m_pEditWindow = Edit.get();
        UI.m_Pregame.m_pBtnDialogOk = &Ok;
        UI.m_Pregame.m_pBtnDialogCancel = &Cancel;
        UI.m_Pregame.m_pDialogBackground = &Double;
        UI.m_Pregame.m_pDialogBackgroundSingle = &Single;
        // Everything a box can show starts hidden, so a Visible of 1 in a test must come from the
        // call under test.
        for (ZKGUIElement* element : {&Ok, &Cancel, &Double, &Single})
            element->Visible = 0;
        Dialog->Hide();
        Edit->Hide();
    }
    ~GameUIFrameTest() override {
        ZK.GUI.ActiveEditBox = nullptr;
        Edit.reset();
        Dialog.reset();
        Game.reset();
        // Restored after the three windows are destroyed, so the saved pointer stands whatever
        // their destruction did to the current one.
        ZK.GUI.CurrentWindow = Saved;
        ZK.Input.Mouse.CurrentCursor = 0;
    }

    ZKGUIWindow* Saved = nullptr;
    std::unique_ptr<ZKGUIWindow> Game, Dialog, Edit;
    ZKGUIElement Ok, Cancel, Double, Single;
    // Declared after the elements, so it is destroyed before them while its pregame part still
    // points at them.
    TestGameUI UI;
};

TEST_F(GameUIFrameTest, BoxesNestAndPopBackInOrder) {
    UI.ShowInputBox("Name?");
    EXPECT_EQ(ZK.GUI.CurrentWindow, Edit.get());
    EXPECT_EQ(UI.m_Pregame.m_sDialogText, "Name?");
    // All five characters of "Name?" count as shown at once.
    EXPECT_EQ(UI.m_Pregame.m_nDialogTextShown, 5);
    // Opened over the input box, so the stack now holds the game window below the edit window.
    // Closing must return to the edit window first, not straight to the game.
    UI.ShowMessageBox("Sure?", 4);
    EXPECT_EQ(ZK.GUI.CurrentWindow, Dialog.get());
    EXPECT_EQ(Dialog->Visible, 1);
    UI.CloseMessageBox();
    EXPECT_EQ(ZK.GUI.CurrentWindow, Edit.get());
    EXPECT_EQ(Dialog->Visible, 0);
    UI.CloseInputBox();
    EXPECT_EQ(ZK.GUI.CurrentWindow, Game.get());
    EXPECT_EQ(Edit->Visible, 0);
    EXPECT_EQ(ZK.GUI.ActiveEditBox, nullptr);
    // An empty stack leaves the current window alone.
    UI.PopModalWindow();
    EXPECT_EQ(ZK.GUI.CurrentWindow, Game.get());
}

TEST_F(GameUIFrameTest, MessageBoxModes) {
    struct Case {
        int mode;
        int ok, cancel, twoButtonBack, oneButtonBack;
    };
    // Mode 4 shows both buttons on the two-button background. Modes 0 and 1 show Cancel alone on
    // the single one, so exactly one background is visible per mode.
    const Case cases[] = {{4, 1, 1, 1, 0}, {0, 0, 1, 0, 1}, {1, 0, 1, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        UI.ShowMessageBox("text", c.mode);
        EXPECT_EQ(Ok.Visible, c.ok);
        EXPECT_EQ(Cancel.Visible, c.cancel);
        EXPECT_EQ(Double.Visible, c.twoButtonBack);
        EXPECT_EQ(Single.Visible, c.oneButtonBack);
        UI.CloseMessageBox();
        EXPECT_EQ(Double.Visible, 0);
        EXPECT_EQ(Single.Visible, 0);
        EXPECT_EQ(ZK.GUI.CurrentWindow, Game.get());
    }
}

TEST_F(GameUIFrameTest, ClosingKeepsThePauseOfTheInGameMenu) {
    struct Case {
        bool mainMenu, menuOpen;
        float targetAfterClose;
    };
    // A target speed of 0 is the pause, which an open box sets in every case. Closing brings back
    // 1 unless the menu is checked during a level: {false, true} stays at 0, while {true, true}
    // returns to 1 because the main menu ignores the flag.
    const Case cases[] = {{false, false, 1.0f}, {false, true, 0.0f}, {true, true, 1.0f}};
    BLTimer timer;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mainMenu << c.menuOpen);
        UI.MainMenu = c.mainMenu;
        UI.m_pHUD->m_bMenuChecked = c.menuOpen;
        UI.ShowMessageBox("Quit?", 4);
        EXPECT_EQ(timer.m_fTargetSpeed, 0.0f);
        UI.CloseMessageBox();
        EXPECT_EQ(timer.m_fTargetSpeed, c.targetAfterClose);
        // Undoes the pause the second case leaves behind. Without it the third would start at 0,
        // and its check that opening the box pauses would prove nothing.
        timer.ChangeSpeed(1.0f, 0.0f);
    }
}

TEST_F(GameUIFrameTest, CursorTableByCommandMode) {
    struct Case {
        int mode;
        long cursor;
        BLGameUI::CursorHandler handler;
    };
    // The mode can override the cursor's usual handler: cursor 2 means attack in mode 0 but patrol
    // in mode 4, and cursor 3 means move in mode 0 but the plain attack cursor in mode 5. An
    // unknown cursor gives null even in mode 4, so patrol is not a catch-all.
    const Case cases[] = {
        {0, 1, &BLGameUI::ResetCursor},
        {0, 2, &BLGameUI::ShowAttackCursor},
        {0, 3, &BLGameUI::ShowMoveCursor},
        {4, 1, &BLGameUI::ShowPatrolCursor},
        {4, 2, &BLGameUI::ShowPatrolCursor},
        {5, 3, &BLGameUI::SetAttackCursor},
        {1, 2, &BLGameUI::ShowAttackCursor},
        {0, 7, nullptr},
        {4, 7, nullptr},
        {5, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " cursor " << c.cursor);
        UI.Mode = c.mode;
        // A failed EXPECT_TRUE shows no values for the member pointers, so the trace above carries
        // the mode and cursor.
        EXPECT_TRUE(UI.GetCursorHandler(c.cursor) == c.handler);
    }
}

TEST_F(GameUIFrameTest, CursorsMarkTheirButtons) {
    struct Case {
        int mode;
        BLGameUI::CursorHandler handler;
        long cursor;
        const char* marked;
    };
    // ShowAttackCursor picks the button by mode: 1 marks the assault button, 2 the attack-ground
    // button, and 3 clears the mark while still setting cursor 2.
    const Case cases[] = {
        {1, &BLGameUI::ShowAttackCursor, 2, "HUDBtnAssault"},
        {2, &BLGameUI::ShowAttackCursor, 2, "HUDBtnAttackGround"},
        {3, &BLGameUI::ShowAttackCursor, 2, ""},
        {0, &BLGameUI::ShowMoveCursor, 3, "HUDBtnWalk"},
        {4, &BLGameUI::ShowPatrolCursor, 3, "HUDBtnPatrol"},
        {0, &BLGameUI::ResetCursor, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marked);
        UI.Mode = c.mode;
        // A value no handler writes, so an expected "" proves the mark was cleared and not merely
        // left alone. The cursor is set to 0 for the same reason, as no case expects 0.
        UI.m_pHUD->m_sActiveCommandButton = "before";
        ZK.Input.Mouse.CurrentCursor = 0;
        (UI.*c.handler)();
        EXPECT_EQ(UI.m_pHUD->m_sActiveCommandButton, c.marked);
        EXPECT_EQ(ZK.Input.Mouse.GetCurrCursor(), c.cursor);
    }
    // In a command mode the reset changes neither the marks nor the cursor;
    // the attack cursor keeps the marks.
    UI.Mode = 1;
    UI.ShowMoveCursor();
    UI.ResetCursor();
    EXPECT_EQ(UI.m_pHUD->m_sActiveCommandButton, "HUDBtnWalk");
    EXPECT_EQ(ZK.Input.Mouse.GetCurrCursor(), 3);
    // ShowAttackCursor would mark "HUDBtnAssault" in this mode; SetAttackCursor changes the cursor
    // alone.
    UI.SetAttackCursor();
    EXPECT_EQ(UI.m_pHUD->m_sActiveCommandButton, "HUDBtnWalk");
    EXPECT_EQ(ZK.Input.Mouse.GetCurrCursor(), 2);
}

TEST_F(GameUIFrameTest, OnlyTheFirstCueOfAFramePlaysAndCuesKeepTwoSecondsApart) {
    // The spacing runs on the game clock's frame seconds, not the step given.
    BLTimer clock;
    UI.QueueCue("a.wav");
    UI.QueueCue("b.wav");
    // Takes "a.wav" and empties the queue, so "b.wav" is lost rather than held for a later frame.
    UI.PlayQueuedCues();
    EXPECT_EQ(UI.Played, std::vector<std::string>{"a.wav"});
    EXPECT_TRUE(UI.m_vQueuedCues.empty());
    // Only 1.5 seconds have passed since "a.wav", so "c.wav" is dropped, although the step of 90
    // passed to Render is far larger.
    clock.m_fScaledFrameSeconds = 1.5f;
    UI.Render(90.0f);
    UI.QueueCue("c.wav");
    UI.PlayQueuedCues();
    // Brings the total to 1.5 + 0.5 = 2 seconds, and exactly two is enough for "d.wav". The
    // refused "c.wav" did not restart the spacing, and the step of 0 does not hold it back.
    clock.m_fScaledFrameSeconds = 0.5f;
    UI.Render(0.0f);
    UI.QueueCue("d.wav");
    UI.PlayQueuedCues();
    EXPECT_EQ(UI.Played, (std::vector<std::string>{"a.wav", "d.wav"}));
}

TEST_F(GameUIFrameTest, CameraPathsAndVoicesDropCues) {
    struct Case {
        bool path, voice;
        bool plays;
    };
    const Case cases[] = {{true, false, false}, {false, true, false}, {false, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.path << c.voice);
        // A new interface for each case, so neither a leftover cue nor the two-second spacing can
        // be what stops the sound.
        TestGameUI ui;
        ui.PathPlaying = c.path;
        ui.VoicePlaying = c.voice;
        ui.QueueCue("x.wav");
        ui.PlayQueuedCues();
        EXPECT_EQ(ui.Played.size(), c.plays ? 1u : 0u);
        // Dropped for good: the queue is empty once the block is gone.
        ui.PathPlaying = ui.VoicePlaying = false;
        ui.PlayQueuedCues();
        EXPECT_EQ(ui.Played.size(), c.plays ? 1u : 0u);
    }
}

TEST_F(GameUIFrameTest, RemovedInfantryInCoverLeavesTheCountOnce) {
    struct Case {
        int kind;
        float factor;
        BLUnitState state;
        bool mainMenu;
        int count;
    };
    const Case cases[] = {
        {1, 0.5f, BLUnitState::Idle, false, 2}, // infantry in cover
        {1, 0.5f, BLUnitState::Die, false, 3},  // already left the count when dying
        {1, 1.0f, BLUnitState::Idle, false, 3}, // not in cover
        {2, 0.5f, BLUnitState::Idle, false, 3}, // a vehicle
        {1, 0.5f, BLUnitState::Idle, true, 3},  // the main menu keeps nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.factor << " " << ToInt(c.state));
        BLUnit unit;
        unit.m_iUnitKind = static_cast<BLUnitKind>(c.kind);
        unit.m_fTerrainSpeedFactor = c.factor;
        unit.m_iUnitState = c.state;
        UI.MainMenu = c.mainMenu;
        // Starts at 3, so an expected 2 means one unit was taken off and 3 means the count was not
        // touched.
        UI.m_pHUD->m_iCoveredInfantry = 3;
        UI.m_pHUD->m_pHoveredUnit = &unit;
        UI.OnUnitRemoved(&unit);
        EXPECT_EQ(UI.m_pHUD->m_iCoveredInfantry, c.count);
        // Outside the main menu the hover is cleared for every removed unit, even one that does
        // not change the count, so the HUD keeps no pointer to it.
        EXPECT_EQ(UI.m_pHUD->m_pHoveredUnit, c.mainMenu ? &unit : nullptr);
    }
    // The count never goes below zero.
    BLUnit unit;
    unit.m_iUnitKind = BLUnitKind::Infantry;
    unit.m_fTerrainSpeedFactor = 0.5f;
    UI.MainMenu = false;
    UI.m_pHUD->m_iCoveredInfantry = 0;
    UI.OnUnitRemoved(&unit);
    EXPECT_EQ(UI.m_pHUD->m_iCoveredInfantry, 0);
}

TEST_F(GameUIFrameTest, UpdateWorksByInterfaceState) {
    struct Case {
        int state;
        bool painted, listsCleared;
    };
    // Each update either paints the statistics window or, in the two scroll states, clears the
    // world's draw lists instead.
    const Case cases[] = {{0, true, false},
                          {BLGameUI::UIStateIntroScroll, false, true},
                          {BLGameUI::UIStateFinalScroll, false, true},
                          {31, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        TestGameUI ui;
        int paints = 0;
        bool deleted = false;
        ui.m_pStatisticsWindow = std::make_unique<CountingWindow>(paints, deleted);
        ui.SetState(c.state);
        ui.QueueCue("cue.wav");
        ui.Update(1.0f);
        EXPECT_EQ(paints, c.painted ? 1 : 0);
        EXPECT_EQ(ui.DrawListClears, c.listsCleared ? 1 : 0);
        // A cue plays in every state.
        EXPECT_EQ(ui.Played, std::vector<std::string>{"cue.wav"});
    }
}

TEST_F(GameUIFrameTest, AClosedStatisticsWindowGoesAtTheNextUpdateUnpainted) {
    int paints = 0;
    bool deleted = false;
    UI.m_pStatisticsWindow = std::make_unique<CountingWindow>(paints, deleted);
    // The flag is only a request; the window lives until Update acts on it.
    UI.m_bCloseStatisticsWindow = true;
    EXPECT_FALSE(deleted);
    UI.Update(1.0f);
    EXPECT_TRUE(deleted);
    // The close is handled before painting, so the window gets no last frame.
    EXPECT_EQ(paints, 0);
    EXPECT_EQ(UI.m_pStatisticsWindow, nullptr);
    // Lowered along with the deletion, or the next statistics window would be closed at its first
    // update.
    EXPECT_FALSE(UI.m_bCloseStatisticsWindow);
}

TEST_F(GameUIFrameTest, TheDefenseButtonIsMarkedOutsideTheMainMenu) {
    // The main menu case has to come first, while the set is still empty; afterwards the mark
    // would already be there.
    UI.MainMenu = true;
    UI.MarkDefenseButton();
    EXPECT_TRUE(UI.m_pHUD->m_CheckedCommandButtons.empty());
    UI.MainMenu = false;
    UI.MarkDefenseButton();
    EXPECT_EQ(UI.m_pHUD->m_CheckedCommandButtons, std::set<std::string>{"HUDBtnDefense"});
}

TEST(HUDHitTest, PointsOnTheBorderAreOutside) {
    Zelkor::ZKGUIElement element;
    element.x = 10;
    element.y = 20;
    element.Width = 30;
    element.Height = 40;
    struct Case {
        float x, y;
        bool inside;
    };
    // The element spans x from 10 to 10 + 30 = 40 and y from 20 to 20 + 40 = 60, with all four
    // edges excluded. So (39.9, 59.9) is inside, while (40, 30) on the right edge and (20, 60) on
    // the bottom edge are not.
    const Case cases[] = {{11, 21, true},  {39.9f, 59.9f, true}, {10, 30, false},  {40, 30, false},
                          {20, 20, false}, {20, 60, false},      {9.9f, 30, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(BLHUDInterface::IsPointInElement(&element, c.x, c.y), c.inside);
    }
    // A null element counts as not hit, so callers may pass one.
    EXPECT_FALSE(BLHUDInterface::IsPointInElement(nullptr, 0, 0));
}

} // namespace
