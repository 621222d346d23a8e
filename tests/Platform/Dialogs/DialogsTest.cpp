// The dialog layer under a real (virtual) X display: a template with every
// control kind, the messages and notifications its procedure gets, control
// messages, subclassing, text conversion, the common dialogs' answer queue.
#include "Platform/Dialogs/DialogDisplay.h"

#include "Dialogs/DialogsInternal.h"

#include <gtk/gtk.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace DialogsTestFile {

namespace {

// The tests drive a dialog from both sides: Win32-style calls stand for the program, while changes
// made straight on the GTK widgets or synthetic GDK events stand for the user. RecordingProc
// appends what reaches it to g_heard, and the tests compare that list with the steps they took.
// The fixture builds a new dialog for each of its tests and empties the list after showing it, so
// what a test finds there comes from its own steps. State sits in globals because a dialog
// procedure is a plain function with no object behind it. The last test uses no fixture and so
// runs without a display.
enum : int {
    kDialog = 9001,
    kPage = 9002,
    kTab = 10,
    kEdit = 11,
    kEdit2 = 12,
    kTrack = 13,
    kCheck = 14,
    kRadioA = 15,
    kRadioB = 16,
    kCombo = 17,
    kTree = 18,
    kProgress = 19,
    kButton = 20,
    kLabel = 21,
    kGroup = 22,
    kDigits = 23,
};

// One call of RecordingProc, kept as plain values so it can be checked after the call has ended.
// For WM_NOTIFY, code and selection are filled and lParam is stored as 0; for the other messages
// code is 0 and selection is -1.
struct Heard {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    UINT code; // notification code of WM_NOTIFY
    int selection;
};

// Entries stand in order of arrival. Tests clear the list between steps, so a size check counts
// the messages since the last clear.
std::vector<Heard> g_heard;
LPARAM g_initParam = 0;
// A flag, not a count: 1 when both kEdit and kTree could be found while WM_INITDIALOG was being
// handled, else 0.
int g_controlsAtInit = 0;

// Returns 1 for the messages it records and 0 for the rest, which leaves those to the dialog's
// default handling. WM_CLOSE is recorded without destroying anything, and the close test depends
// on that.
INT_PTR CALLBACK RecordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        g_initParam = lParam;
        g_controlsAtInit = GetDlgItem(dialog, kEdit) && GetDlgItem(dialog, kTree) ? 1 : 0;
        g_heard.push_back({message, wParam, lParam, 0, -1});
        return 1;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // The selection is read while the notification is still being handled, since that is what
        // tells TCN_SELCHANGING (old tab) from TCN_SELCHANGE (new tab). The tree's notifications
        // pass here too; for them the value has no meaning.
        const int selection = static_cast<int>(SendMessageA(header->hwndFrom, TCM_GETCURSEL, 0, 0));
        // The header belongs to the sender and need not outlive this call, so its code is copied
        // and the pointer is dropped.
        g_heard.push_back({message, wParam, 0, header->code, selection});
        return 1;
    }
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_CLOSE:
    case WM_SIZE:
        g_heard.push_back({message, wParam, lParam, 0, -1});
        return 1;
    default:
        return 0;
    }
}

// Runs in every SetUp that has a display, so the same two ids are registered again for each test.
void RegisterTestTemplates() {
    DialogTemplate t;
    t.id = kDialog;
    t.title = "\xd2\xe5\xf1\xf2"; // "Тест" in Windows-1251
    t.cx = 200;
    t.cy = 240;
    using K = DialogControlKind;
    // Each row gives kind, id, text, then x, y, width and height in dialog units. The position
    // test repeats the numbers of kEdit, kTrack, kTree and kTab, so change them in both places.
    // ES_NUMBER in the last row is what makes kDigits refuse other characters.
    t.controls = {
        {K::TabControl, kTab, "", 0, 120, 200, 120},
        {K::Edit, kEdit, "", 4, 4, 60, 12},
        {K::Edit, kEdit2, "", 70, 4, 60, 12},
        {K::Trackbar, kTrack, "", 4, 20, 100, 15},
        {K::CheckBox, kCheck, "Check", 4, 40, 60, 10},
        {K::RadioButton, kRadioA, "A", 4, 52, 30, 10},
        {K::RadioButton, kRadioB, "B", 40, 52, 30, 10},
        {K::ComboBox, kCombo, "", 4, 64, 80, 60},
        {K::TreeView, kTree, "", 100, 40, 90, 70},
        {K::ProgressBar, kProgress, "", 4, 80, 80, 8},
        {K::PushButton, kButton, "Go", 4, 92, 30, 14},
        {K::Static, kLabel, "Label", 40, 92, 40, 8},
        {K::GroupBox, kGroup, "Group", 0, 0, 200, 118},
        {K::Edit, kDigits, "", 136, 4, 50, 12, false, ES_NUMBER},
    };
    RegisterDialogTemplate(t);
    DialogTemplate page;
    page.id = kPage;
    page.child = true;
    page.cx = 190;
    page.cy = 90;
    page.controls = {{K::Static, 1, "page", 2, 2, 40, 8}};
    RegisterDialogTemplate(page);
}

// Handles the events already queued and returns; FALSE keeps an iteration from blocking when
// nothing is left.
void Flush() {
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
}

// Gives each test a shown dialog in dialog and an empty g_heard. A test that destroys the dialog
// itself must set dialog to null or to a new window, or TearDown would destroy it a second time.
class Dialogs : public ::testing::Test {
protected:
    void SetUp() override {
        // When the display is missing this returns from SetUp at once. The test body is then not
        // run but TearDown still is, with dialog null.
        REQUIRE_DIALOG_DISPLAY();
        RegisterTestTemplates();
        g_heard.clear();
        // The 77 differs from the 1234 passed in the first test, so a value left over from here
        // cannot satisfy that check.
        dialog = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kDialog), nullptr, RecordingProc, 77);
        ASSERT_NE(dialog, nullptr);
        ShowWindow(dialog, SW_SHOW);
        Flush();
        // Drops WM_INITDIALOG and whatever showing the window caused.
        g_heard.clear();
    }
    void TearDown() override {
        if (dialog)
            DestroyWindow(dialog);
        // Answers a failed test left in the queue would otherwise be taken by a dialog of the next
        // test.
        ClearDialogAnswers();
        Flush();
    }
    // The id must belong to a control of the live dialog, because the record found is dereferenced
    // directly.
    GtkWidget* Widget(int id) { return Platform::Dialogs::Find(GetDlgItem(dialog, id))->widget; }

    HWND dialog = nullptr;
};

TEST_F(Dialogs, InitDialogGetsTheParameterWithTheControlsMade) {
    // SetUp has already cleared away the messages of its own dialog's creation, so the dialog is
    // made again here to look at them.
    DestroyWindow(dialog);
    g_heard.clear();
    dialog = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kDialog), nullptr, RecordingProc, 1234);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(g_initParam, 1234);
    EXPECT_EQ(g_controlsAtInit, 1);
    ASSERT_FALSE(g_heard.empty());
    EXPECT_EQ(g_heard.front().message, WM_INITDIALOG);
    // No template is registered under 4242, so creation must give null.
    EXPECT_EQ(CreateDialogParamA(nullptr, MAKEINTRESOURCEA(4242), nullptr, RecordingProc, 0),
              nullptr);
}

// Checks each position two ways: the rectangle the Win32 side reports, and the place the widget
// really has in its GTK container.
TEST_F(Dialogs, ControlsSitAtTheirDialogUnitPositions) {
    struct Case {
        int id;
        int x, y, cx, cy; // dialog units
    } cases[] = {{kEdit, 4, 4, 60, 12},
                 {kTrack, 4, 20, 100, 15},
                 {kTree, 100, 40, 90, 70},
                 {kTab, 0, 120, 200, 120}};
    for (const Case& c : cases) {
        HWND control = GetDlgItem(dialog, c.id);
        ASSERT_NE(control, nullptr) << c.id;
        // MapDialogRect turns edges, not sizes, into pixels, so width and height are added to the
        // corner first: kEdit becomes 4, 4, 64, 16.
        RECT units{c.x, c.y, c.x + c.cx, c.y + c.cy};
        MapDialogRect(dialog, &units);
        RECT rect{};
        ASSERT_TRUE(GetWindowRect(control, &rect));
        // The expected edges are the mapped units alone, with no screen offset of the dialog
        // added.
        EXPECT_EQ(rect.left, units.left) << c.id;
        EXPECT_EQ(rect.top, units.top) << c.id;
        // Four horizontal units make 6 pixels, so kEdit's 60 units must be 90 pixels wide.
        EXPECT_EQ(rect.right - rect.left, c.cx * 6 / 4) << c.id;
        Platform::Dialogs::Record* r = Platform::Dialogs::Find(control);
        GtkWidget* fixed = Platform::Dialogs::Find(dialog)->fixed;
        int x = -1, y = -1;
        // GTK keeps x and y as properties of a container's direct child, so they are read for
        // Outer(), the widget placed in the fixed container.
        gtk_container_child_get(GTK_CONTAINER(fixed), r->Outer(), "x", &x, "y", &y, nullptr);
        EXPECT_EQ(x, units.left) << c.id;
        EXPECT_EQ(y, units.top) << c.id;
    }
    RECT client{};
    GetClientRect(dialog, &client);
    // 200 x 240 units make 300 x 390 pixels, at 6 pixels for 4 units across and 13 for 8 down.
    EXPECT_EQ(client.right, 200 * 6 / 4);
    EXPECT_EQ(client.bottom, 240 * 13 / 8);
}

TEST_F(Dialogs, TypingThenLeavingAnEditBoxNotifiesChangeThenKillFocus) {
    GtkWidget* entry = Widget(kEdit);
    gint at = 0;
    gtk_editable_insert_text(GTK_EDITABLE(entry), "7", 1, &at);
    GdkEvent* out = gdk_event_new(GDK_FOCUS_CHANGE);
    out->focus_change.in = FALSE;
    // gdk_event_free releases the event's window, so the event needs a reference of its own;
    // without it the entry's window would lose one it still needs.
    out->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(entry)));
    gtk_widget_event(entry, out);
    gdk_event_free(out);
    // Exactly two, so one inserted character and one loss of focus bring no further notifications.
    ASSERT_EQ(g_heard.size(), 2u);
    EXPECT_EQ(g_heard[0].message, WM_COMMAND);
    EXPECT_EQ(g_heard[0].wParam, MAKEWPARAM(kEdit, EN_CHANGE));
    EXPECT_EQ(g_heard[0].lParam, reinterpret_cast<LPARAM>(GetDlgItem(dialog, kEdit)));
    EXPECT_EQ(g_heard[1].wParam, MAKEWPARAM(kEdit, EN_KILLFOCUS));
}

TEST_F(Dialogs, TrackbarDragTracksThenEndsAndProgramMovesAreSilent) {
    HWND track = GetDlgItem(dialog, kTrack);
    // The low word is the minimum and the high word the maximum, giving a range of 0 to 50.
    SendMessageA(track, TBM_SETRANGE, TRUE, MAKELPARAM(0, 50));
    SendMessageA(track, TBM_SETPOS, TRUE, 10);
    EXPECT_TRUE(g_heard.empty());
    EXPECT_EQ(SendMessageA(track, TBM_GETPOS, 0, 0), 10);
    GtkWidget* scale = Widget(kTrack);
    // The press starts the drag. Value changes between press and release must then be reported as
    // tracking, while the TBM_SETPOS above was silent.
    GdkEvent* press = gdk_event_new(GDK_BUTTON_PRESS);
    press->button.button = 1;
    gboolean handled = FALSE;
    g_signal_emit_by_name(scale, "button-press-event", press, &handled);
    gtk_range_set_value(GTK_RANGE(scale), 20);
    gtk_range_set_value(GTK_RANGE(scale), 30);
    GdkEvent* release = gdk_event_new(GDK_BUTTON_RELEASE);
    release->button.button = 1;
    g_signal_emit_by_name(scale, "button-release-event", release, &handled);
    gdk_event_free(press);
    gdk_event_free(release);
    // The low word of wParam holds the code and the high word the position. Each move gives one
    // TB_THUMBTRACK; the release gives TB_THUMBPOSITION and then TB_ENDTRACK, both with the final
    // 30.
    const std::vector<std::pair<UINT, int>> expected = {
        {TB_THUMBTRACK, 20}, {TB_THUMBTRACK, 30}, {TB_THUMBPOSITION, 30}, {TB_ENDTRACK, 30}};
    ASSERT_EQ(g_heard.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(g_heard[i].message, WM_HSCROLL);
        EXPECT_EQ(LOWORD(g_heard[i].wParam), expected[i].first) << i;
        EXPECT_EQ(HIWORD(g_heard[i].wParam), expected[i].second) << i;
        EXPECT_EQ(g_heard[i].lParam, reinterpret_cast<LPARAM>(track));
    }
    // Range limits hold.
    SendMessageA(track, TBM_SETPOS, TRUE, 500);
    // 500 lies beyond the maximum and is held to 50.
    EXPECT_EQ(SendMessageA(track, TBM_GETPOS, 0, 0), 50);
}

TEST_F(Dialogs, TabChangeNotifiesChangingOnTheOldTabThenChangedOnTheNew) {
    HWND tab = GetDlgItem(dialog, kTab);
    const char* names[] = {"Map", "Terrain", "Objects"};
    for (int i = 0; i < 3; ++i) {
        // The -1 means no image, and i is the item's own parameter. The message returns the index
        // of the new tab, which must equal i.
        TCITEMA item{TCIF_TEXT | TCIF_PARAM, 0, 0, const_cast<char*>(names[i]), 0, -1, i};
        EXPECT_EQ(SendMessageA(tab, TCM_INSERTITEMA, static_cast<WPARAM>(i),
                               reinterpret_cast<LPARAM>(&item)),
                  i);
    }
    EXPECT_EQ(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_TRUE(g_heard.empty()) << "inserting is silent";
    gtk_notebook_set_current_page(GTK_NOTEBOOK(Widget(kTab)), 2); // as a click on the tab
    ASSERT_EQ(g_heard.size(), 2u);
    EXPECT_EQ(g_heard[0].code, TCN_SELCHANGING);
    // Tab 0 is current here although nothing selected it: the first tab inserted became the
    // selection, without a notification.
    EXPECT_EQ(g_heard[0].selection, 0);
    EXPECT_EQ(g_heard[1].code, TCN_SELCHANGE);
    EXPECT_EQ(g_heard[1].selection, 2);
    g_heard.clear();
    SendMessageA(tab, TCM_SETCURSEL, 1, 0);
    EXPECT_TRUE(g_heard.empty()) << "the program's own change is silent";
    EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 1);
    RECT rect{0, 0, 300, 400};
    // FALSE asks for the display area inside the given control rectangle, so the top must move
    // down from 0 and the bottom up from 400.
    SendMessageA(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&rect));
    EXPECT_GT(rect.top, 0);
    EXPECT_LT(rect.bottom, 400);
}

HWND g_subclassed = nullptr;
// The procedure SwallowReturn replaced. It has to be stored before a message that is passed on
// arrives, since CallWindowProcA calls through it.
WNDPROC g_previous = nullptr;
int g_returns = 0;

// Returning 0 without calling g_previous hides Return from the edit box. Everything else is passed
// on, text messages included, so the box keeps working.
LRESULT CALLBACK SwallowReturn(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KEYDOWN && wParam == VK_RETURN) {
        ++g_returns;
        return 0;
    }
    return CallWindowProcA(g_previous, window, message, wParam, lParam);
}

// Emits a key press on the entry and returns what the handlers answered: TRUE when the key was
// consumed, FALSE when it was left for others.
gboolean SendKey(GtkWidget* entry, guint keyval) {
    GdkEvent* key = gdk_event_new(GDK_KEY_PRESS);
    key->key.keyval = keyval;
    // The event gives up a window reference when freed, so it is handed one of its own.
    key->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(entry)));
    // GTK 3 expects a key event to name its device, so the default seat's keyboard is set.
    gdk_event_set_device(key, gdk_seat_get_keyboard(gdk_display_get_default_seat(
                                  gdk_window_get_display(key->key.window))));
    gboolean handled = FALSE;
    g_signal_emit_by_name(entry, "key-press-event", key, &handled);
    gdk_event_free(key);
    return handled;
}

TEST_F(Dialogs, SubclassedEditBoxSwallowsReturnOthersPassIt) {
    g_subclassed = GetDlgItem(dialog, kEdit);
    g_returns = 0;
    g_previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(g_subclassed, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SwallowReturn)));
    ASSERT_NE(g_previous, nullptr);
    EXPECT_TRUE(SendKey(Widget(kEdit), GDK_KEY_Return)) << "swallowed";
    EXPECT_EQ(g_returns, 1);
    EXPECT_FALSE(SendKey(Widget(kEdit), GDK_KEY_Escape)) << "passed on to the box";
    // Subclassing belongs to one window: kEdit2 still has its own procedure, which leaves Return
    // unhandled.
    EXPECT_FALSE(SendKey(Widget(kEdit2), GDK_KEY_Return)) << "a plain box keeps Return";
    // Text still goes through the subclass to the box.
    SetWindowTextA(g_subclassed, "12");
    char text[8] = {};
    EXPECT_EQ(GetWindowTextA(g_subclassed, text, sizeof text), 2);
    EXPECT_STREQ(text, "12");
}

TEST_F(Dialogs, WindowsCyrillicTextRoundTripsAndIsUtf8InTheWidget) {
    const char cp1251[] = "\xcf\xf0\xe8\xe2\xe5\xf2 1.5"; // "Привет 1.5"
    // Each widget type has its own GTK getter, so each row carries a lambda without captures that
    // converts to a plain function pointer.
    struct Case {
        int id;
        const char* (*widgetText)(GtkWidget*);
    } cases[] = {
        {kEdit, [](GtkWidget* w) { return gtk_entry_get_text(GTK_ENTRY(w)); }},
        {kLabel, [](GtkWidget* w) { return gtk_label_get_text(GTK_LABEL(w)); }},
        {kButton, [](GtkWidget* w) { return gtk_button_get_label(GTK_BUTTON(w)); }},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(SetDlgItemTextA(dialog, c.id, cp1251)) << c.id;
        EXPECT_STREQ(c.widgetText(Widget(c.id)), "Привет 1.5") << c.id;
        char back[64] = {};
        // Lengths count Windows-1251 bytes without the terminator: six letters and " 1.5" make 10,
        // while the widget's UTF-8 text takes 16.
        EXPECT_EQ(GetDlgItemTextA(dialog, c.id, back, sizeof back), sizeof cp1251 - 1);
        EXPECT_STREQ(back, cp1251) << c.id;
        char small[4] = {};
        // Four bytes hold three characters and the terminator. The cut is made in the one-byte
        // text; three bytes of the UTF-8 form would end in the middle of the second letter.
        EXPECT_EQ(GetDlgItemTextA(dialog, c.id, small, sizeof small), 3u);
        EXPECT_EQ(std::string(small), std::string(cp1251, 3));
    }
    // This title came from the template, so text set at creation is converted as well.
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(Platform::Dialogs::Find(dialog)->window)), "Тест");
    // Edit limit.
    SendDlgItemMessageA(dialog, kEdit, EM_LIMITTEXT, 5, 0);
    gint at = 0;
    gtk_entry_set_text(GTK_ENTRY(Widget(kEdit)), "");
    // With a limit of 5, the seven characters are cut to the first five rather than refused as a
    // whole.
    gtk_editable_insert_text(GTK_EDITABLE(Widget(kEdit)), "1234567", 7, &at);
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(Widget(kEdit))), "12345");
}

// An insertion is taken or refused whole: "4a" typed into "12" leaves "12", not "124".
TEST_F(Dialogs, ADigitsOnlyBoxRefusesAnythingButDigitsFromTheUser) {
    struct Case {
        const char* typed;
        const char* shown; // after typing into "12"
    } cases[] = {
        {"3", "123"},  {"456", "12456"}, {"a", "12"}, {"4a", "12"},       {"-5", "12"},
        {"1.5", "12"}, {" 7", "12"},     {"", "12"},  {"\xd0\x96", "12"}, // a Cyrillic letter
    };
    GtkWidget* entry = Widget(kDigits);
    for (const Case& c : cases) {
        SetDlgItemTextA(dialog, kDigits, "12");
        // The position is set again each round because the insertion moves it; 2 is the end of
        // "12". The length of -1 below means the text runs to its terminator.
        gint at = 2;
        gtk_editable_insert_text(GTK_EDITABLE(entry), c.typed, -1, &at);
        EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), c.shown) << c.typed;
    }
    // The program's own text is not filtered; the limit still holds for digits.
    SetDlgItemTextA(dialog, kDigits, "-1.5x");
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "-1.5x");
    SendDlgItemMessageA(dialog, kDigits, EM_LIMITTEXT, 3, 0);
    SetDlgItemTextA(dialog, kDigits, "");
    gint at = 0;
    // All five are digits, so the filter lets them through and the limit of 3 then keeps "987".
    gtk_editable_insert_text(GTK_EDITABLE(entry), "98765", -1, &at);
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "987");
    // A plain box takes everything.
    SetDlgItemTextA(dialog, kEdit, "");
    at = 0;
    gtk_editable_insert_text(GTK_EDITABLE(Widget(kEdit)), "a-1.5", -1, &at);
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(Widget(kEdit))), "a-1.5");
}

TEST_F(Dialogs, CheckAndRadioBoxesNotifyOnlyUserClicks) {
    EXPECT_TRUE(CheckDlgButton(dialog, kCheck, BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dialog, kCheck), BST_CHECKED);
    EXPECT_TRUE(g_heard.empty());
    // Acts as a user's click: it turns the checked box off and, unlike CheckDlgButton above, must
    // be heard.
    gtk_button_clicked(GTK_BUTTON(Widget(kCheck)));
    EXPECT_EQ(IsDlgButtonChecked(dialog, kCheck), BST_UNCHECKED);
    ASSERT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(g_heard[0].wParam, MAKEWPARAM(kCheck, BN_CLICKED));
    g_heard.clear();
    CheckDlgButton(dialog, kRadioA, BST_CHECKED);
    // GTK signals a toggle on both radio buttons when the choice moves from A to B. Just the one
    // clicked may be reported, hence the single entry expected below.
    gtk_button_clicked(GTK_BUTTON(Widget(kRadioB)));
    EXPECT_EQ(IsDlgButtonChecked(dialog, kRadioA), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kRadioB), BST_CHECKED);
    ASSERT_EQ(g_heard.size(), 1u) << "one click, one notification";
    EXPECT_EQ(g_heard[0].wParam, MAKEWPARAM(kRadioB, BN_CLICKED));
    g_heard.clear();
    gtk_button_clicked(GTK_BUTTON(Widget(kButton)));
    ASSERT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(g_heard[0].wParam, MAKEWPARAM(kButton, BN_CLICKED));
}

TEST_F(Dialogs, ComboTreeProgressAndImages) {
    HWND combo = GetDlgItem(dialog, kCombo);
    EXPECT_EQ(SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one")), 0);
    EXPECT_EQ(SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("\xe4\xe2\xe0")), 1);
    EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, 1, 0), 1);
    // The list has two items, so index 5 is out of range.
    EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, 5, 0), CB_ERR);
    // Selects item 1 again after the failed call, so that the later move to item 0 is a real
    // change whatever that call left selected.
    SendMessageA(combo, CB_SETCURSEL, 1, 0);
    char item[8] = {};
    EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(item)), 3);
    EXPECT_STREQ(item, "\xe4\xe2\xe0");
    EXPECT_TRUE(g_heard.empty());
    gtk_combo_box_set_active(GTK_COMBO_BOX(Widget(kCombo)), 0);
    ASSERT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(g_heard[0].wParam, MAKEWPARAM(kCombo, CBN_SELCHANGE));
    g_heard.clear();

    // A 32 x 16 strip holds two 16 x 16 images, so adding it returns 0, the index of the first,
    // and the count becomes 2. The 6 given to ImageList_Create is room to start with, not a count.
    std::vector<DWORD> pixels(32 * 16, 0xff00ff00u);
    HBITMAP strip = CreateBitmap32(32, 16, pixels.data());
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR24, 6, 1);
    EXPECT_EQ(ImageList_Add(list, strip, nullptr), 0);
    EXPECT_EQ(ImageList_GetImageCount(list), 2);
    HWND tree = GetDlgItem(dialog, kTree);
    SendMessageA(tree, TVM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list));
    // Both image indexes are 1, the second picture of the strip, and 55 is the item's own
    // parameter.
    TVINSERTSTRUCTA insert{TVI_ROOT, TVI_LAST,
                           TVITEMA{TVIF_TEXT | TVIF_IMAGE | TVIF_PARAM, nullptr, 0, 0,
                                   const_cast<char*>("root"), 0, 1, 1, 0, 55}};
    auto root = reinterpret_cast<HTREEITEM>(
        SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
    ASSERT_NE(root, nullptr);
    // The same structure is used again for the leaf; what is not overwritten, such as the image
    // and TVI_LAST, carries over.
    insert.hParent = root;
    insert.item.pszText = const_cast<char*>("leaf");
    insert.item.lParam = 66;
    auto leaf = reinterpret_cast<HTREEITEM>(
        SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
    EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 2);
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(leaf));
    EXPECT_EQ(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0), reinterpret_cast<LRESULT>(leaf));
    ASSERT_FALSE(g_heard.empty());
    // Unlike the tab and the combo box, the tree reports a selection made by the program too.
    EXPECT_EQ(g_heard.back().code, TVN_SELCHANGEDA);
    char text[16] = {};
    TVITEMA got{TVIF_TEXT | TVIF_PARAM, leaf, 0, 0, text, sizeof text, 0, 0, 0, 0};
    EXPECT_TRUE(SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&got)));
    EXPECT_STREQ(text, "leaf");
    EXPECT_EQ(got.lParam, 66);
    SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(root));
    EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 0) << "the leaf went with its root";
    got.hItem = leaf;
    // The handle of a deleted item must be refused, even though got still holds it.
    EXPECT_FALSE(SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&got)));

    HWND progress = GetDlgItem(dialog, kProgress);
    SendMessageA(progress, PBM_SETRANGE, 0, MAKELPARAM(0, 200));
    SendMessageA(progress, PBM_SETPOS, 50, 0);
    // Position 50 in a range of 0 to 200 is a fraction of 0.25.
    EXPECT_DOUBLE_EQ(gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(Widget(kProgress))), 0.25);

    HBITMAP icon = CreateBitmap32(24, 24, nullptr);
    SendDlgItemMessageA(dialog, kButton, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(icon));
    EXPECT_NE(gtk_button_get_image(GTK_BUTTON(Widget(kButton))), nullptr);
    HWND tip = CreateToolTipWindow(GetDlgItem(dialog, kButton), TTS_ALWAYSTIP | TTS_BALLOON);
    // TTF_IDISHWND makes the id field a window handle, so the tip is tied to the button itself and
    // must show up as that widget's GTK tooltip.
    TOOLINFOA tool{sizeof(TOOLINFOA),
                   TTF_IDISHWND | TTF_SUBCLASS,
                   dialog,
                   reinterpret_cast<UINT_PTR>(GetDlgItem(dialog, kButton)),
                   {},
                   nullptr,
                   const_cast<char*>("Save scene"),
                   0};
    EXPECT_TRUE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool)));
    gchar* tipText = gtk_widget_get_tooltip_text(Widget(kButton));
    EXPECT_STREQ(tipText, "Save scene");
    // GTK returns a copy of the tooltip text that the caller has to free.
    g_free(tipText);
    // The tree was given the image list and the button the icon, so the dialog goes first; no live
    // control then refers to them when they are released.
    DestroyWindow(dialog);
    dialog = nullptr;
    EXPECT_FALSE(IsWindow(tree));
    ImageList_Destroy(list);
    DeleteObject(strip);
    DeleteObject(icon);
}

TEST_F(Dialogs, PagesLiveInsideTheirDialogAndShowAndHide) {
    HWND page = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kPage), dialog, RecordingProc, 0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(GetParent(page), dialog);
    ShowWindow(page, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(page));
    ShowWindow(page, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(page));
    EXPECT_TRUE(MoveWindow(page, 10, 50, 100, 80, TRUE));
    RECT rect{};
    GetWindowRect(page, &rect);
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 50);
    // The page came from a template rather than a control row. Once it has an id, GetDlgItem finds
    // it like a control.
    SetDlgCtrlID(page, 5);
    EXPECT_EQ(GetDlgItem(dialog, 5), page);
    // Destroying the parent takes the page with it, so its handle must stop being a window.
    DestroyWindow(dialog);
    dialog = nullptr;
    EXPECT_FALSE(IsWindow(page));
}

TEST_F(Dialogs, CloseAndMinimiseReachTheProcedure) {
    Platform::Dialogs::Record* r = Platform::Dialogs::Find(dialog);
    gboolean handled = FALSE;
    GdkEvent* del = gdk_event_new(GDK_DELETE);
    // The same signal GTK raises when the user closes the window. The layer has to turn it into
    // WM_CLOSE and keep GTK from destroying the window by default.
    g_signal_emit_by_name(r->window, "delete-event", del, &handled);
    gdk_event_free(del);
    ASSERT_FALSE(g_heard.empty());
    EXPECT_EQ(g_heard.back().message, WM_CLOSE);
    EXPECT_TRUE(IsWindow(dialog)) << "the procedure decides what closing does";
    g_heard.clear();
    ShowWindow(dialog, SW_MINIMIZE);
    Flush();
    ASSERT_FALSE(g_heard.empty());
    EXPECT_EQ(g_heard.front().message, WM_SIZE);
    EXPECT_EQ(g_heard.front().wParam, SIZE_MINIMIZED);
    EXPECT_TRUE(IsIconic(dialog));
    ShowWindow(dialog, SW_RESTORE);
    EXPECT_FALSE(IsIconic(dialog));
    ShowWindow(dialog, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(dialog));
}

TEST_F(Dialogs, QueuedAnswersStandInForTheUser) {
    // The working directory is noted here and compared at the end, since the file dialogs must
    // leave it unchanged.
    char cwd[512] = {};
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    DialogAnswer no;
    no.kind = DialogAnswer::Kind::MessageBox;
    no.button = IDNO;
    PushDialogAnswer(no);
    EXPECT_EQ(MessageBoxA(nullptr, "Overwrite?", "Warning !!!", MB_YESNO), IDNO);
    ASSERT_EQ(AskedDialogs().size(), 1u);
    // Each dialog asked is logged as title, a bar, then text.
    EXPECT_EQ(AskedDialogs()[0], "Warning !!!|Overwrite?");

    // An empty path stands for cancelling. The other path has 20 characters and needs 21 bytes
    // with its terminator, so it fits into 260 but fails with 8.
    struct Case {
        std::string answer;
        DWORD bufferSize;
        BOOL expected;
    } cases[] = {
        {"", 260, FALSE}, {"/tmp/level/scene.xml", 260, TRUE}, {"/tmp/level/scene.xml", 8, FALSE}};
    for (const Case& c : cases) {
        DialogAnswer answer;
        answer.kind = DialogAnswer::Kind::File;
        answer.path = c.answer;
        PushDialogAnswer(answer);
        // The buffer is filled with 'x' behind an empty first string, so bytes the dialog does not
        // write would show in the comparison.
        std::vector<char> file(c.bufferSize, 'x');
        file[0] = '\0';
        OPENFILENAMEA request{nullptr, "Scene\0*.xml\0\0", file.data(),        c.bufferSize,
                              nullptr, "Save scene",       OFN_OVERWRITEPROMPT};
        EXPECT_EQ(GetSaveFileNameA(&request), c.expected) << c.answer << " " << c.bufferSize;
        if (c.expected) {
            EXPECT_EQ(std::string(file.data()), c.answer);
        }
    }
    DialogAnswer colour;
    colour.kind = DialogAnswer::Kind::Colour;
    colour.colour = 0x00336699;
    PushDialogAnswer(colour);
    CHOOSECOLORA choose{nullptr, 0x112233, nullptr, CC_RGBINIT};
    EXPECT_TRUE(ChooseColorA(&choose));
    EXPECT_EQ(choose.rgbResult, 0x00336699u);
    // The same colour now stands for a cancelled dialog; rgbResult must keep the value of the call
    // before.
    colour.accepted = false;
    PushDialogAnswer(colour);
    EXPECT_FALSE(ChooseColorA(&choose));
    EXPECT_EQ(choose.rgbResult, 0x00336699u);
    // The queue must be empty: each dialog, refused ones included, used up its answer.
    EXPECT_EQ(PendingDialogAnswers(), 0u);
    char after[512] = {};
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(after, cwd);
}

TEST(DialogsWithoutDisplay, BadArgumentsAreRefused) {
    EXPECT_EQ(GetDlgItem(nullptr, 1), nullptr);
    // The buffer starts with "abc", so the empty string expected below proves that the failed call
    // cleared it.
    char text[4] = {'a', 'b', 'c', 0};
    EXPECT_EQ(GetDlgItemTextA(nullptr, 1, text, sizeof text), 0u);
    EXPECT_STREQ(text, "");
    EXPECT_FALSE(GetOpenFileNameA(nullptr));
    // The buffer pointer is valid but its size is 0, leaving no room even for a terminator.
    OPENFILENAMEA zero{nullptr, nullptr, text, 0, nullptr, nullptr, 0};
    EXPECT_FALSE(GetOpenFileNameA(&zero));
    EXPECT_EQ(CreateBitmap32(0, 5, nullptr), nullptr);
    EXPECT_EQ(LoadBitmapResource(-77, 16, 16), nullptr);
    RegisterBitmapResource(-78, 2, 2, {1, 2, 3}); // wrong pixel count: not registered
    EXPECT_EQ(LoadBitmapResource(-78, 2, 2), nullptr);
    RegisterBitmapResource(-79, 2, 1, {0xff0000, 0x00ff00});
    HBITMAP scaled = LoadBitmapResource(-79, 4, 2);
    std::vector<DWORD> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(GetBitmapPixels(scaled, &w, &h, &pixels));
    EXPECT_EQ(w, 4);
    // Scaling 2 x 1 up to 4 x 2 repeats pixels without blending: each source pixel becomes a 2 x 2
    // block, so both rows read red, red, green, green.
    EXPECT_EQ(pixels, (std::vector<DWORD>{0xff0000, 0xff0000, 0x00ff00, 0x00ff00, 0xff0000,
                                          0xff0000, 0x00ff00, 0x00ff00}));
    DeleteObject(scaled);
}

} // namespace

} // namespace DialogsTestFile
