// The list view under a real (virtual) X display: rows by index, texts per
// column, the selection, clicks on rows and on the empty part, double clicks,
// and label editing ending with a text or cancelled.
#include "Platform/Dialogs/DialogDisplay.h"

#include "Dialogs/DialogsInternal.h"

#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace ListViewTestFile {

namespace {

// Drives the list views of a real dialog through window messages and checks both the answers and
// the GTK widgets behind them. SetUp registers a template with an editable and a plain list,
// creates the dialog with ListProc and fills in the columns; ListProc turns each WM_NOTIFY into a
// record in g_heard. Program changes go in through SendMessageA and user actions through signals
// emitted on the widgets, so a test can tell which of the two notifies. g_heard is shared by all
// the tests and is therefore cleared before and after each one, and Flush has to run before
// anything that needs the rows laid out.
enum : int { kDialog = 9101, kEditable = 30, kPlain = 31 };

// One notification as the dialog procedure got it. For codes other than LVN_ENDLABELEDITA the last
// three fields keep the values -1, false and empty.
struct Heard {
    int id;
    UINT code;
    int row;          // LVN_ENDLABELEDITA
    bool hasText;     // LVN_ENDLABELEDITA
    std::string text; // LVN_ENDLABELEDITA
};
std::vector<Heard> g_heard;

// Returns 1 for WM_INITDIALOG, which leaves the initial focus to the dialog manager, and 0 for
// everything else, so no notification is answered with a veto or an acceptance.
INT_PTR CALLBACK ListProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_NOTIFY)
        return message == WM_INITDIALOG ? 1 : 0;
    auto* header = reinterpret_cast<const NMHDR*>(lParam);
    Heard heard{static_cast<int>(wParam), header->code, -1, false, {}};
    // Only this code guarantees that lParam points at an NMLVDISPINFOA. Its first member is the
    // NMHDR already read, which is why the same pointer can be cast a second time.
    if (header->code == LVN_ENDLABELEDITA) {
        auto* info = reinterpret_cast<const NMLVDISPINFOA*>(lParam);
        heard.row = info->item.iItem;
        // A null text means the edit was cancelled. The flag keeps that apart from an edit that
        // ended with an empty text, since both leave an empty string in the record.
        heard.hasText = info->item.pszText != nullptr;
        heard.text = info->item.pszText ? info->item.pszText : "";
    }
    g_heard.push_back(heard);
    return 0;
}

// Handles what is already queued and returns. FALSE keeps the iteration from blocking if the queue
// empties between the check and the call.
void Flush() {
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
}

class ListView : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_DIALOG_DISPLAY();
        DialogTemplate t;
        t.id = kDialog;
        t.cx = 200;
        t.cy = 200;
        using K = DialogControlKind;
        // The two lists differ where the tests need it: only the first has LVS_EDITLABELS, and
        // only the second hides its column headers.
        t.controls = {
            {K::ListView, kEditable, "", 4, 4, 160, 90, false,
             LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_EDITLABELS},
            {K::ListView, kPlain, "", 4, 100, 160, 90, false,
             LVS_REPORT | LVS_SINGLESEL | LVS_NOCOLUMNHEADER},
        };
        // The template has to be registered before CreateDialogParamA can look it up by its id.
        RegisterDialogTemplate(t);
        dialog = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kDialog), nullptr, ListProc, 0);
        ASSERT_NE(dialog, nullptr);
        ShowWindow(dialog, SW_SHOW);
        list = GetDlgItem(dialog, kEditable);
        AddColumn(list, "Start Time", 100);
        AddColumn(list, "Name", 150);
        // Showing and filling the dialog may queue events. They are run first and the records
        // dropped afterwards, so a test starts with an empty g_heard.
        Flush();
        g_heard.clear();
    }
    void TearDown() override {
        // TearDown also runs when SetUp stopped early, and then there may be no dialog to destroy.
        if (dialog)
            DestroyWindow(dialog);
        Flush();
        g_heard.clear();
    }

    static void AddColumn(HWND view, const char* title, int width) {
        LVCOLUMNA column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.cx = width;
        column.pszText = const_cast<char*>(title);
        SendMessageA(view, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
    }
    // Returns the index the control chose, which can differ from the one asked for: 99 in a list
    // of two rows gives 2.
    static int Insert(HWND view, int at, const char* text) {
        LVITEMA item{};
        item.mask = LVIF_TEXT;
        item.iItem = at;
        item.pszText = const_cast<char*>(text);
        return static_cast<int>(
            SendMessageA(view, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    }
    static void SetText(HWND view, int row, int column, const char* text) {
        LVITEMA item{};
        item.iSubItem = column;
        item.pszText = const_cast<char*>(text);
        SendMessageA(view, LVM_SETITEMTEXTA, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(&item));
    }
    // The buffer starts as "unchanged", so a message that writes nothing is not mistaken for one
    // that returns an empty text.
    static std::string Text(HWND view, int row, int column) {
        char text[64] = "unchanged";
        LVITEMA item{};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessageA(view, LVM_GETITEMTEXTA, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(&item));
        return text;
    }
    // stateMask names the bits to change and state gives their new values, so both must hold
    // LVIS_SELECTED to select a row.
    static void Select(HWND view, int row) {
        LVITEMA item{};
        item.stateMask = LVIS_SELECTED;
        item.state = LVIS_SELECTED;
        SendMessageA(view, LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(&item));
    }
    // The search begins after the given row, so -1 covers the list from row 0. The answer is -1
    // when nothing is selected.
    static int Selected(HWND view) {
        return static_cast<int>(
            SendMessageA(view, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    }
    GtkWidget* Widget(int id) { return Platform::Dialogs::Find(GetDlgItem(dialog, id))->widget; }
    // A press at (x, y) of the rows' window, then the release.
    void Click(int id, double y, bool twice = false) {
        GtkWidget* view = Widget(id);
        // Event positions are relative to the bin window, which holds the rows without the
        // headers. The tree view expects button events for rows to carry that window.
        GdkWindow* bin = gtk_tree_view_get_bin_window(GTK_TREE_VIEW(view));
        ASSERT_NE(bin, nullptr);
        // A single click sends press and release; a double click sends press, GDK_2BUTTON_PRESS
        // and release. GDK_NOTHING only fills the unused slot and is skipped.
        for (GdkEventType type :
             {GDK_BUTTON_PRESS, twice ? GDK_2BUTTON_PRESS : GDK_NOTHING, GDK_BUTTON_RELEASE}) {
            if (type == GDK_NOTHING)
                continue;
            GdkEvent* event = gdk_event_new(type);
            // gdk_event_free drops a reference to the event's window, so the event needs one of
            // its own.
            event->button.window = GDK_WINDOW(g_object_ref(bin));
            event->button.button = 1;
            event->button.x = 5;
            event->button.y = y;
            gboolean handled = FALSE;
            // GTK reports a double press through the same signal as a single one, so only the
            // release needs another signal name.
            g_signal_emit_by_name(
                view, type == GDK_BUTTON_RELEASE ? "button-release-event" : "button-press-event",
                event, &handled);
            gdk_event_free(event);
        }
    }
    // The list from gtk_cell_layout_get_cells is the caller's to free, but the renderers in it
    // belong to the column. The returned pointer is borrowed and must not be unreferenced.
    GtkCellRenderer* FirstRenderer() {
        GtkTreeViewColumn* column = gtk_tree_view_get_column(GTK_TREE_VIEW(Widget(kEditable)), 0);
        GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(column));
        auto* renderer = GTK_CELL_RENDERER(cells->data);
        g_list_free(cells);
        return renderer;
    }

    HWND dialog = nullptr;
    HWND list = nullptr;
};

TEST_F(ListView, RowsAreAddressedByIndexAndMoveUpOnDelete) {
    EXPECT_EQ(Insert(list, 0, "0.0"), 0);
    EXPECT_EQ(Insert(list, 1, "1.5"), 1);
    EXPECT_EQ(Insert(list, 99, "2.0"), 2); // past the end: appended
    // Inserting at 0 pushes the others down: the rows are now "first", "0.0", "1.5" and "2.0", so
    // the text set next lands beside "0.0".
    EXPECT_EQ(Insert(list, 0, "first"), 0);
    SetText(list, 1, 1, "smoke");
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 4);
    EXPECT_EQ(Text(list, 0, 0), "first");
    EXPECT_EQ(Text(list, 1, 0), "0.0");
    EXPECT_EQ(Text(list, 1, 1), "smoke");
    EXPECT_EQ(Text(list, 3, 0), "2.0");

    EXPECT_TRUE(SendMessageA(list, LVM_DELETEITEM, 1, 0));
    // Row 1 was "0.0" with "smoke". After the delete "1.5" takes its index and brings its own
    // empty second column, so no text may stay behind at the old index.
    EXPECT_EQ(Text(list, 1, 0), "1.5");
    EXPECT_EQ(Text(list, 1, 1), "");
    EXPECT_FALSE(SendMessageA(list, LVM_DELETEITEM, 7, 0));
    EXPECT_FALSE(SendMessageA(list, LVM_DELETEITEM, static_cast<WPARAM>(-1), 0));
    EXPECT_EQ(Text(list, 9, 0), ""); // no row: an empty text, no crash
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 3);
    SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 0);
    EXPECT_TRUE(g_heard.empty()); // the program's own changes notify nothing
}

TEST_F(ListView, TextsAreWindows1251AndLongTextsAreCut) {
    Insert(list, 0, "\xc2\xee\xe4\xe0"); // "Вода"
    EXPECT_EQ(Text(list, 0, 0), "\xc2\xee\xe4\xe0");
    gchar* shown = nullptr;
    GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(Widget(kEditable)));
    GtkTreeIter iter;
    ASSERT_TRUE(gtk_tree_model_get_iter_first(model, &iter));
    // The model holds UTF-8 for GTK while the messages carry Windows-1251 bytes.
    // gtk_tree_model_get hands out a copy of the string, freed below.
    gtk_tree_model_get(model, &iter, 0, &shown, -1);
    EXPECT_STREQ(shown, "Вода");
    g_free(shown);

    Insert(list, 1, "abcdefgh");
    char small[4] = {};
    LVITEMA item{};
    item.pszText = small;
    item.cchTextMax = sizeof small;
    // Four bytes hold three characters and the terminator; the result counts only the characters.
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMTEXTA, 1, reinterpret_cast<LPARAM>(&item)), 3);
    EXPECT_STREQ(small, "abc");
}

TEST_F(ListView, SelectionAndClicksOnRowsAndOnTheEmptyPart) {
    for (const char* name : {"Plane 00", "Plane 01", "Plane 02"})
        Insert(list, 99, name);
    // The rows must be laid out before their cell area is read below.
    Flush();
    EXPECT_EQ(Selected(list), -1);
    Select(list, 1);
    EXPECT_EQ(Selected(list), 1);
    // The search starts after row 1, so the selected row itself is not found again.
    EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, 1, LVNI_SELECTED), -1);
    EXPECT_EQ(SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
    Select(list, 2); // single selection: the other row lets go
    EXPECT_EQ(Selected(list), 2);
    EXPECT_TRUE(g_heard.empty());

    GdkRectangle cell{};
    GtkTreePath* path = gtk_tree_path_new_from_indices(0, -1);
    // Without a column only the vertical extent is filled in, which is all Click needs. It is in
    // bin window coordinates, as the events are.
    gtk_tree_view_get_cell_area(GTK_TREE_VIEW(Widget(kEditable)), path, nullptr, &cell);
    gtk_tree_path_free(path);
    Click(kEditable, cell.y + cell.height / 2.0);
    ASSERT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(g_heard[0].id, kEditable);
    EXPECT_EQ(g_heard[0].code, NM_CLICK);
    EXPECT_EQ(Selected(list), 0);

    // Below the last row: the selection goes, the click is still heard.
    Click(kEditable, cell.height * 3.0 + 40.0);
    ASSERT_EQ(g_heard.size(), 2u);
    EXPECT_EQ(g_heard[1].code, NM_CLICK);
    EXPECT_EQ(Selected(list), -1);

    Click(kEditable, cell.y + cell.height / 2.0, true);
    // The press that leads into the double click adds no NM_CLICK of its own: the count goes from
    // 2 to 3, not to 4.
    ASSERT_EQ(g_heard.size(), 3u);
    EXPECT_EQ(g_heard[2].code, NM_DBLCLK);
}

TEST_F(ListView, LabelEditingEndsWithTheTextOrWithNoneWhenCancelled) {
    Insert(list, 0, "0.0");
    Insert(list, 1, "0.5");
    Flush();
    EXPECT_NE(SendMessageA(list, LVM_EDITLABELA, 1, 0), 0);
    gboolean editable = FALSE;
    g_object_get(FirstRenderer(), "editable", &editable, nullptr);
    EXPECT_TRUE(editable);
    // Stands in for typing a text and confirming it. The row is passed as a tree path string, so
    // "1" is the second row.
    g_signal_emit_by_name(FirstRenderer(), "edited", "1", "1a5");
    ASSERT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(g_heard[0].code, LVN_ENDLABELEDITA);
    EXPECT_EQ(g_heard[0].row, 1);
    EXPECT_TRUE(g_heard[0].hasText);
    EXPECT_EQ(g_heard[0].text, "1a5");
    EXPECT_EQ(Text(list, 1, 0), "0.5"); // the dialog decides what the row shows
    // The renderer is editable only while an edit asked for by LVM_EDITLABELA is running.
    g_object_get(FirstRenderer(), "editable", &editable, nullptr);
    EXPECT_FALSE(editable);

    EXPECT_NE(SendMessageA(list, LVM_EDITLABELA, 0, 0), 0);
    // Cancelling gives the same code as finishing; only the missing text tells them apart.
    g_signal_emit_by_name(FirstRenderer(), "editing-canceled");
    ASSERT_EQ(g_heard.size(), 2u);
    EXPECT_EQ(g_heard[1].code, LVN_ENDLABELEDITA);
    EXPECT_FALSE(g_heard[1].hasText);

    EXPECT_EQ(SendMessageA(list, LVM_EDITLABELA, 5, 0), 0); // no such row
    HWND plain = GetDlgItem(dialog, kPlain);
    AddColumn(plain, "Name", 150);
    Insert(plain, 0, "Plane 00");
    // Row 0 exists here, so the refusal comes from the missing LVS_EDITLABELS style alone.
    EXPECT_EQ(SendMessageA(plain, LVM_EDITLABELA, 0, 0), 0); // no label editing
    EXPECT_FALSE(gtk_tree_view_get_headers_visible(GTK_TREE_VIEW(Widget(kPlain))));
    EXPECT_TRUE(gtk_tree_view_get_headers_visible(GTK_TREE_VIEW(Widget(kEditable))));
}

TEST_F(ListView, DisablingGreysTheRowsAndKeepsThem) {
    Insert(list, 0, "kept");
    EnableWindow(list, FALSE);
    EXPECT_FALSE(gtk_widget_get_sensitive(Widget(kEditable)));
    EXPECT_EQ(Text(list, 0, 0), "kept");
    EnableWindow(list, TRUE);
    EXPECT_TRUE(gtk_widget_get_sensitive(Widget(kEditable)));
}

} // namespace

} // namespace ListViewTestFile
