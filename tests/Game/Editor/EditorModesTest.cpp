// The editor's modes and its dialog: the developer switch gates every switch,
// a switch to the mode already on does nothing, only world-edit mode shows the
// "Editor" dialog (seven tabs, at the screen's right edge; made when first
// entered), closing it returns
// to game mode, minimising it is noted, and Return in a page's box applies the
// page.
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Dialogs/DialogsInternal.h"
#include "Editor/BL_Editor.h"
#include "Platform/Dialogs/DialogDisplay.h"

namespace {

// Switches the editor between its modes and checks the mode number kept in the application, the
// dialog's visibility, the keyboard focus and the page that Return applies. The fixture holds the
// application, and each of its tests makes its own editor, whose switches write m_iEditorMode
// there. Dialog tests create or attach a window first and then drive it with window messages or
// through the GTK widget behind it. The last test stands outside the fixture and covers the queue
// that answers file dialogs.
class EditorModes : public ::testing::Test {
protected:
    // The setting is global and one test leaves it at 0, so it is switched on again before each
    // test.
    void SetUp() override { g_GameSettings.EditorKeysEnabled = 1; }

    BLGameApplication app;
};

TEST_F(EditorModes, TheDeveloperSwitchGatesEverySwitch) {
    BLEditor editor;
    g_GameSettings.EditorKeysEnabled = 0;
    struct Switch {
        void (BLEditor::*enter)();
    } switches[] = {{&BLEditor::EnterWorldEditMode},
                    {&BLEditor::EnterCameraPathMode},
                    {&BLEditor::EnterDecalEditMode},
                    {&BLEditor::EnterPassabilityEditMode},
                    {&BLEditor::ToggleEditorMode}};
    for (const Switch& s : switches) {
        (editor.*s.enter)();
        EXPECT_EQ(app.m_iEditorMode, 0);
    }
    // Game mode is 0, the value a fresh application already has, so the mode is set to 1 by hand
    // to show that this switch is blocked too.
    app.m_iEditorMode = 1;
    editor.EnterGameMode();
    EXPECT_EQ(app.m_iEditorMode, 1);
}

TEST_F(EditorModes, EachSwitchSetsItsModeAndARepeatChangesNothing) {
    BLEditor editor;
    // The order matters: each mode differs from the one before it (0 to 1, 2, 3, 4, then 0), so
    // the first call in each round is a real switch. Game mode comes last because the application
    // starts in it.
    struct Case {
        void (BLEditor::*enter)();
        int mode;
    } cases[] = {{&BLEditor::EnterWorldEditMode, 1},
                 {&BLEditor::EnterDecalEditMode, 2},
                 {&BLEditor::EnterCameraPathMode, 3},
                 {&BLEditor::EnterPassabilityEditMode, 4},
                 {&BLEditor::EnterGameMode, 0}};
    for (const Case& c : cases) {
        (editor.*c.enter)();
        EXPECT_EQ(app.m_iEditorMode, c.mode);
        // Set between the two calls as a marker: only a second call that does nothing leaves the 5
        // in place.
        editor.m_iPlacedParticleSystem = 5; // a repeat would reset this
        (editor.*c.enter)();
        EXPECT_EQ(app.m_iEditorMode, c.mode);
        EXPECT_EQ(editor.m_iPlacedParticleSystem, 5) << c.mode;
    }
    editor.ToggleEditorMode();
    EXPECT_EQ(app.m_iEditorMode, 1);
    editor.ToggleEditorMode();
    EXPECT_EQ(app.m_iEditorMode, 0);
}

TEST_F(EditorModes, DefaultsAfterConstruction) {
    BLEditor editor;
    EXPECT_EQ(g_pBLEditor, &editor);
    EXPECT_EQ(editor.m_iCurrentPage, 1);
    EXPECT_EQ(editor.m_fDragSensitivity, 10.0f);
    EXPECT_EQ(editor.m_iTransformFlags, 15);
    EXPECT_EQ(editor.m_fGenerationRadius, 1000.0f);
    EXPECT_EQ(editor.m_vRandomRotationMax, D3DXVECTOR3(0.0f, 360.0f, 0.0f));
    EXPECT_EQ(editor.m_iSelectedWater, -1);
    EXPECT_EQ(editor.m_iPlacedParticleSystem, -1);
    EXPECT_EQ(editor.m_Brush.fRadius, 0.0f);
    // s_Pages is indexed by position, not by page id: position 4 holds page 9, and ids 5 and 6 do
    // not occur.
    const int pageIds[] = {1, 2, 3, 4, 9, 7, 8};
    const int dialogs[] = {115, 114, 123, 127, 129, 124, 125};
    for (int i = 0; i < BLEditor::PageCount; ++i) {
        EXPECT_EQ(BLEditor::s_Pages[i].iPageId, pageIds[i]);
        EXPECT_EQ(BLEditor::s_Pages[i].iDialogId, dialogs[i]);
    }
    EXPECT_EQ(editor.GetPageWindow(5), nullptr);
}

TEST_F(EditorModes, OnlyWorldEditModeShowsTheDialog) {
    REQUIRE_DIALOG_DISPLAY();
    BLEditor editor;
    editor.CreateEditorWindow(nullptr);
    HWND dialog = editor.GetDialog();
    ASSERT_NE(dialog, nullptr);
    // The record behind the handle gives the GTK window, so the title is read from the toolkit
    // itself.
    auto* record = Platform::Dialogs::Find(dialog);
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(record->window)), "Editor");
    EXPECT_FALSE(IsWindowVisible(dialog));
    HWND tab = GetDlgItem(dialog, BLEditor::TabControlId);
    EXPECT_EQ(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0), 7);
    RECT rect{};
    GetWindowRect(dialog, &rect);
    EXPECT_EQ(rect.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(rect.top, 0);
    // Each page is a child of the dialog under its page id, so both lookups must give the same
    // window.
    for (int id : {1, 2, 3, 4, 7, 8, 9})
        EXPECT_EQ(GetDlgItem(dialog, id), editor.GetPageWindow(id)) << id;

    // The cases build on each other: camera-path mode expects a visible dialog only because
    // world-edit mode showed it just before, and decal mode expects a hidden one because nothing
    // has shown it yet.
    struct Case {
        void (BLEditor::*enter)();
        bool visible;
    } cases[] = {{&BLEditor::EnterDecalEditMode, false},
                 {&BLEditor::EnterWorldEditMode, true},
                 {&BLEditor::EnterCameraPathMode, true}, // others leave it as it is
                 {&BLEditor::EnterGameMode, false}};
    for (const Case& c : cases) {
        (editor.*c.enter)();
        EXPECT_EQ(IsWindowVisible(dialog) != 0, c.visible) << app.m_iEditorMode;
    }
    // Closing the dialog returns to game mode.
    editor.EnterWorldEditMode();
    SendMessageA(dialog, WM_CLOSE, 0, 0);
    EXPECT_EQ(app.m_iEditorMode, 0);
    EXPECT_FALSE(IsWindowVisible(dialog));
    // Minimising is noted.
    editor.EnterWorldEditMode();
    SendMessageA(dialog, WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_EQ(editor.m_bMinimised, 1);
    SendMessageA(dialog, WM_SIZE, SIZE_RESTORED, 0);
    EXPECT_EQ(editor.m_bMinimised, 0);
    // A tab change hides the old page, shows the new one and makes it current.
    gtk_notebook_set_current_page(GTK_NOTEBOOK(Platform::Dialogs::Find(tab)->widget), 2);
    EXPECT_EQ(editor.m_iCurrentPage, 3);
    EXPECT_TRUE(IsWindowVisible(editor.GetPageWindow(3)));
    EXPECT_FALSE(IsWindowVisible(editor.GetPageWindow(1)));
}

// The game attaches its window at start-up; the dialog (GTK and every page) is
// made only when the editor is first entered, and then once.
TEST_F(EditorModes, TheDialogIsMadeWhenTheEditorIsFirstEntered) {
    REQUIRE_DIALOG_DISPLAY();
    BLEditor editor;
    editor.AttachGameWindow(nullptr);
    EXPECT_EQ(editor.GetDialog(), nullptr);
    // Entering a mode other than world-edit must not create the dialog.
    editor.EnterDecalEditMode();
    EXPECT_EQ(editor.GetDialog(), nullptr);
    editor.EnterWorldEditMode();
    HWND dialog = editor.GetDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_NE(editor.GetPageWindow(1), nullptr);
    editor.EnterGameMode();
    EXPECT_FALSE(IsWindowVisible(dialog));
    editor.EnterWorldEditMode();
    // The same handle shows that leaving only hid the dialog and that coming back did not build a
    // second one.
    EXPECT_EQ(editor.GetDialog(), dialog);
}

TEST_F(EditorModes, MinimisingOrTheFocusButtonHandsTheFocusToTheGame) {
    REQUIRE_DIALOG_DISPLAY();
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "EditorTestGame";
    RegisterClassA(&windowClass);
    // A real window is needed here, since the focus checks compare GetFocus with its handle.
    HWND game = CreateWindowExA(0, "EditorTestGame", "Game", 0, 0, 0, 320, 200, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(game, nullptr);
    {
        // The inner scope ends the editor before the game window it was given is destroyed.
        BLEditor editor;
        editor.CreateEditorWindow(game);
        HWND dialog = editor.GetDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(GetFocus(), game) << "the game keeps the focus after the dialog is made";
        // Moves the focus off the game first; otherwise the check after minimising would pass
        // without any change.
        SetFocus(dialog);
        SendMessageA(dialog, WM_SIZE, SIZE_MINIMIZED, 0);
        EXPECT_EQ(GetFocus(), game);
        SendMessageA(dialog, WM_SIZE, SIZE_RESTORED, 0);
        // The button works both ways: with the game focused it gives the focus to the dialog, and
        // a second click gives it back.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(BLEditor::FocusButtonId, BN_CLICKED), 0);
        EXPECT_EQ(GetFocus(), dialog);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(BLEditor::FocusButtonId, BN_CLICKED), 0);
        EXPECT_EQ(GetFocus(), game);
    }
    SetFocus(nullptr);
    DestroyWindow(game);
    // A window class can be unregistered only once its windows are gone, so this follows
    // DestroyWindow.
    UnregisterClassA("EditorTestGame", nullptr);
}

// Replaces the work of each page with a number in calls, so a test sees which page was applied and
// in what order without any page being changed.
struct ApplyRecorder : BLEditor {
    // Records 11 when the values come from the trackbars and 1 otherwise, so the expected 1 also
    // proves that Return passes false.
    void ApplyMapPage(HWND, bool fromTrackbars) override {
        calls.push_back(fromTrackbars ? 11 : 1);
    }
    void ApplyTerrainPage(HWND, bool) override { calls.push_back(2); }
    void ApplyTypedTransform() override { calls.push_back(3); }
    void ApplyParticlesPage() override { calls.push_back(7); }
    void ApplyWaterPage() override { calls.push_back(9); }
    std::vector<int> calls;
};

TEST_F(EditorModes, ReturnInASliderBoxAppliesTheCurrentPage) {
    REQUIRE_DIALOG_DISPLAY();
    ApplyRecorder editor;
    editor.CreateEditorWindow(nullptr);
    HWND page = editor.GetPageWindow(1);
    ASSERT_NE(page, nullptr);
    // A small dialog of the test's own, with one edit box and one trackbar, keeps the check
    // independent of the controls on the real pages.
    DialogTemplate boxes;
    boxes.id = 9100;
    boxes.controls = {{DialogControlKind::Edit, 1, "", 0, 0, 30, 10},
                      {DialogControlKind::Trackbar, 2, "", 0, 20, 60, 10}};
    RegisterDialogTemplate(boxes);
    HWND host = CreateDialogParamA(
        nullptr, MAKEINTRESOURCEA(9100), nullptr,
        [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return 0; }, 0);
    ASSERT_NE(host, nullptr);
    HWND edit = GetDlgItem(host, 1);
    // Sets the start value in both controls, hence 42 is expected in the box and on the trackbar,
    // and makes Return in the box apply the current page.
    editor.InitSliderEdit(42, edit, GetDlgItem(host, 2), 0, 100);
    char text[8] = {};
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "42");
    EXPECT_EQ(SendMessageA(GetDlgItem(host, 2), TBM_GETPOS, 0, 0), 42);
    for (int pageId : {1, 2, 3, 4, 7, 8, 9}) {
        // Set directly, without a tab change: the key handler must look up the current page at
        // each press, not when the box was set up.
        editor.m_iCurrentPage = pageId;
        EXPECT_EQ(SendMessageA(edit, WM_KEYDOWN, VK_RETURN, 0), 0);
    }
    // Seven presses leave five entries, in the order of the loop.
    EXPECT_EQ(editor.calls, (std::vector<int>{1, 2, 3, 7, 9})) << "pages 4 and 8 do nothing";
    // Other keys still reach the box.
    SetWindowTextA(edit, "1a.2.3");
    BLEditor::FilterNumericEdit(edit);
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "1.23");
    DestroyWindow(host);
}

} // namespace

namespace {

// Each round queues one answer and opens one dialog. An empty path stands for a cancelled dialog
// and must come back as an empty string from both the open and the save call.
TEST(EditorFileDialogs, AnswerFromTheQueueAndCancelGivesEmpty) {
    struct Case {
        bool save;
        std::string answer;
    } cases[] = {{false, "/tmp/levels/level60/scene.xml"},
                 {true, "/tmp/out/Units.xml"},
                 {false, ""},
                 {true, ""}};
    for (const Case& c : cases) {
        DialogAnswer answer;
        answer.kind = DialogAnswer::Kind::File;
        answer.path = c.answer;
        PushDialogAnswer(answer);
        // The filter is a list of label and pattern pairs parted by NUL characters and closed by a
        // double NUL, as Win32 file dialogs expect.
        const std::string got =
            c.save ? BL_Util::SaveFileDialog("scene.xml", "XML\0*.xml\0\0", "Save", "C:\\levels")
                   : BL_Util::OpenFileDialog("", "XML\0*.xml\0\0", "Open", "");
        EXPECT_EQ(got, c.answer);
        // An empty answer must be used up as well, or it would cancel the next dialog.
        EXPECT_EQ(PendingDialogAnswers(), 0u);
    }
    ClearDialogAnswers();
}

} // namespace
