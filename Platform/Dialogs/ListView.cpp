// The list-view control in report view on GTK: a tree view over a list store
// of text columns. Rows are addressed by index; clicks, double clicks and the
// end of label editing (first column only) reach the dialog as WM_NOTIFY.
#include "Dialogs/DialogsInternal.h"
#include "Dialogs/GtkInternal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using Platform::Dialogs::Record;

namespace {

// Columns the store holds; a list view never shows more.
constexpr int kMaxColumns = 8;

// Valid once CreateListView has set r.widget, which is the tree view itself; r.frame is the
// scrolled window around it and would fail this cast.
GtkTreeView* View(Record& r) {
    return GTK_TREE_VIEW(r.widget);
}

int RowCount(Record& r) {
    return gtk_tree_model_iter_n_children(GTK_TREE_MODEL(r.listStore), nullptr);
}

// Fills *iter only when it returns true, so a caller must not use the iterator after false.
// Negative rows are turned away here; rows past the end fail inside GTK.
bool RowAt(Record& r, int row, GtkTreeIter* iter) {
    return row >= 0 &&
           gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(r.listStore), iter, nullptr, row);
}

// Null until the first LVM_INSERTCOLUMNA. The renderer still belongs to its column: g_list_free
// drops the list nodes, not the cells, so the caller must not unref the result.
GtkCellRenderer* FirstRenderer(Record& r) {
    GtkTreeViewColumn* column = gtk_tree_view_get_column(View(r), 0);
    if (!column)
        return nullptr;
    GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(column));
    GtkCellRenderer* first = cells ? GTK_CELL_RENDERER(cells->data) : nullptr;
    g_list_free(cells);
    return first;
}

void EndEdit(Record* r, int row, const char* utf8) {
    // Only the edit the program started ends with a notification; an edit
    // that a new one replaced ends silently.
    if (!r->listEditing)
        return;
    // Cleared before the notification goes out, so a nested call returns at the check above and an
    // edit the dialog starts from its handler keeps its own flag.
    r->listEditing = false;
    GtkCellRenderer* renderer = FirstRenderer(*r);
    // Cells are editable just for the length of one program-started edit; left on, a user's click
    // could open the editor without LVM_EDITLABELA.
    if (renderer)
        g_object_set(renderer, "editable", FALSE, nullptr);
    Record* dialog = Platform::Dialogs::Find(r->parent);
    if (!dialog || !r->self || r->suppress)
        return;
    // The dialog may filter the text in place: hand it a buffer of its own.
    char buffer[260] = {};
    NMLVDISPINFOA info{};
    info.hdr = {r->self, static_cast<UINT_PTR>(r->id), LVN_ENDLABELEDITA};
    info.item.mask = LVIF_TEXT;
    info.item.iItem = row;
    // A cancelled edit passes null and pszText stays null. An edit confirmed with no text passes
    // an empty string, so the dialog gets a valid pointer to "" and can tell the two apart.
    if (utf8) {
        const std::string text = Platform::Utf8ToCp1251(utf8);
        // At most 259 bytes are copied, so the zeroed last byte remains the terminator: 300 typed
        // characters arrive as the first 259. Windows-1251 has one byte per character, so the cut
        // never splits one.
        const size_t n = std::min(text.size(), sizeof buffer - 1);
        std::memcpy(buffer, text.data(), n);
        info.item.pszText = buffer;
        info.item.cchTextMax = static_cast<int>(sizeof buffer);
    }
    // info and buffer live in this stack frame, so the dialog must copy text it wants to keep. The
    // store is not written here.
    dialog->Send(WM_NOTIFY, static_cast<WPARAM>(r->id), reinterpret_cast<LPARAM>(&info));
}

void OnEdited(GtkCellRendererText*, gchar* path, gchar* text, gpointer data) {
    // In a flat list the path string is just the row number, so "3" becomes row 3.
    EndEdit(static_cast<Record*>(data), std::atoi(path), text);
}

// This signal carries no path, so the row is taken from the cursor, which LVM_EDITLABELA placed on
// the edited row; -1 stands for no cursor.
void OnEditCancelled(GtkCellRenderer*, gpointer data) {
    auto* r = static_cast<Record*>(data);
    GtkTreePath* path = nullptr;
    gtk_tree_view_get_cursor(View(*r), &path, nullptr);
    const int row = path ? gtk_tree_path_get_indices(path)[0] : -1;
    if (path)
        gtk_tree_path_free(path);
    EndEdit(r, row, nullptr);
}

// A press selects the row under it; a press on no row clears the selection,
// as a single-selection list does.
gboolean OnPress(GtkWidget* widget, GdkEventButton* event, gpointer data) {
    auto* r = static_cast<Record*>(data);
    // For a double click GTK sends press, release, press, GDK_2BUTTON_PRESS, release. The plain
    // press clears the flag and the double press sets it just before the second release reads it.
    r->listDoubleClick = event->type == GDK_2BUTTON_PRESS;
    GtkTreeView* view = GTK_TREE_VIEW(widget);
    // event->x and event->y are relative to event->window, and the lookup below expects bin window
    // coordinates, so presses in another window, such as a header, are left alone.
    if (event->window != gtk_tree_view_get_bin_window(view) || event->button != 1)
        return FALSE;
    GtkTreeSelection* selection = gtk_tree_view_get_selection(view);
    GtkTreePath* path = nullptr;
    if (!gtk_tree_view_get_path_at_pos(view, static_cast<gint>(event->x),
                                       static_cast<gint>(event->y), &path, nullptr, nullptr,
                                       nullptr)) {
        gtk_tree_selection_unselect_all(selection);
    } else if (r->listStyle & LVS_SINGLESEL) {
        // In multiple mode the selection is left to GTK's own press handling, which knows the Ctrl
        // and Shift rules. Returning FALSE below lets that handling run in both modes.
        gtk_tree_selection_select_path(selection, path);
    }
    if (path)
        gtk_tree_path_free(path);
    return FALSE;
}

// The selection has followed the press by the time the button comes up.
gboolean OnRelease(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* r = static_cast<Record*>(data);
    // The first release of a double click has already sent NM_CLICK, so the dialog sees NM_CLICK
    // and then NM_DBLCLK.
    if (event->button == 1)
        r->Notify(r->listDoubleClick ? NM_DBLCLK : NM_CLICK);
    r->listDoubleClick = false;
    return FALSE;
}

// size counts the terminator: "Report" with size 5 is stored as "Repo" and a zero byte. A null
// buffer or a size below 1 is left untouched.
void CopyOut(const std::string& text, LPSTR out, int size) {
    if (!out || size <= 0)
        return;
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

} // namespace

namespace Platform::Dialogs {

void CreateListView(Record& r) {
    GType types[kMaxColumns];
    std::fill(std::begin(types), std::end(types), G_TYPE_STRING);
    // A list store's column types are set when it is built, so all the text columns exist from the
    // start; LVM_INSERTCOLUMNA merely shows the next one. The view takes its own reference, and
    // the one kept in r.listStore is dropped by ReleaseListView.
    r.listStore = gtk_list_store_newv(kMaxColumns, types);
    r.widget = gtk_tree_view_new_with_model(GTK_TREE_MODEL(r.listStore));
    gtk_tree_view_set_headers_visible(View(r), (r.listStyle & LVS_NOCOLUMNHEADER) ? FALSE : TRUE);
    gtk_tree_view_set_headers_clickable(View(r), FALSE);
    gtk_tree_selection_set_mode(gtk_tree_view_get_selection(View(r)), (r.listStyle & LVS_SINGLESEL)
                                                                          ? GTK_SELECTION_SINGLE
                                                                          : GTK_SELECTION_MULTIPLE);
    // The handlers keep the address of r, so the Record must not move or die while the widget can
    // still send events.
    g_signal_connect(r.widget, "button-press-event", G_CALLBACK(OnPress), &r);
    g_signal_connect(r.widget, "button-release-event", G_CALLBACK(OnRelease), &r);
    r.frame = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_container_add(GTK_CONTAINER(r.frame), r.widget);
}

void ReleaseListView(Record& r) {
    if (!r.listStore)
        return;
    // The edit handlers on the renderer hold &r; they are disconnected so that an editor closing
    // later cannot call into a Record that is gone.
    if (r.widget)
        if (GtkCellRenderer* renderer = FirstRenderer(r))
            g_signal_handlers_disconnect_matched(renderer, G_SIGNAL_MATCH_DATA, 0, 0, nullptr,
                                                 nullptr, &r);
    g_object_unref(r.listStore);
    // Makes a second release do nothing and has ListViewMessage answer 0 from here on.
    r.listStore = nullptr;
}

LRESULT ListViewMessage(Record& r, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!r.listStore)
        return 0;
    GtkTreeSelection* selection = gtk_tree_view_get_selection(View(r));
    // Going through the signed INT_PTR keeps a row of -1 as -1, which LVM_GETNEXTITEM and
    // LVM_SETITEMSTATE give a meaning of its own.
    const int item = static_cast<int>(static_cast<INT_PTR>(wParam));
    switch (message) {
    case LVM_INSERTCOLUMNA: {
        auto* column = reinterpret_cast<const LVCOLUMNA*>(lParam);
        if (!column || r.listColumns >= kMaxColumns)
            return -1;
        // Columns are appended in call order and the position in wParam is not used: the third
        // call returns 2 and shows store column 2.
        const int index = r.listColumns++;
        const std::string title = Platform::Cp1251ToUtf8(
            (column->mask & LVCF_TEXT) && column->pszText ? column->pszText : "");
        GtkCellRenderer* renderer = gtk_cell_renderer_text_new();
        if (index == 0) {
            g_signal_connect(renderer, "edited", G_CALLBACK(OnEdited), &r);
            g_signal_connect(renderer, "editing-canceled", G_CALLBACK(OnEditCancelled), &r);
        }
        GtkTreeViewColumn* view = gtk_tree_view_column_new_with_attributes(title.c_str(), renderer,
                                                                           "text", index, nullptr);
        if (column->mask & LVCF_WIDTH) {
            gtk_tree_view_column_set_sizing(view, GTK_TREE_VIEW_COLUMN_FIXED);
            gtk_tree_view_column_set_fixed_width(view, std::max(1, column->cx));
        }
        gtk_tree_view_append_column(View(r), view);
        return index;
    }
    case LVM_INSERTITEMA: {
        auto* entry = reinterpret_cast<const LVITEMA*>(lParam);
        if (!entry)
            return -1;
        // The position is clamped, and the row actually used is returned: with 3 rows, 10 appends
        // at 3 and -5 inserts at 0.
        const int at = std::clamp(entry->iItem, 0, RowCount(r));
        GtkTreeIter iter;
        gtk_list_store_insert(r.listStore, &iter, at);
        const std::string text = Platform::Cp1251ToUtf8(
            (entry->mask & LVIF_TEXT) && entry->pszText ? entry->pszText : "");
        gtk_list_store_set(r.listStore, &iter, 0, text.c_str(), -1);
        return at;
    }
    case LVM_SETITEMTEXTA: {
        auto* entry = reinterpret_cast<const LVITEMA*>(lParam);
        GtkTreeIter iter;
        // The row comes from wParam and entry->iItem is ignored. iSubItem is checked against the
        // store's columns, not the shown ones, so text may be set before its column is inserted.
        if (!entry || entry->iSubItem < 0 || entry->iSubItem >= kMaxColumns ||
            !RowAt(r, item, &iter))
            return FALSE;
        const std::string text = Platform::Cp1251ToUtf8(entry->pszText ? entry->pszText : "");
        gtk_list_store_set(r.listStore, &iter, entry->iSubItem, text.c_str(), -1);
        return TRUE;
    }
    case LVM_GETITEMTEXTA: {
        auto* entry = reinterpret_cast<LVITEMA*>(lParam);
        GtkTreeIter iter;
        if (!entry || entry->iSubItem < 0 || entry->iSubItem >= kMaxColumns)
            return 0;
        // A missing row still yields an empty terminated string, while a bad iSubItem above leaves
        // the caller's buffer as it was.
        if (!RowAt(r, item, &iter)) {
            CopyOut("", entry->pszText, entry->cchTextMax);
            return 0;
        }
        gchar* text = nullptr;
        gtk_tree_model_get(GTK_TREE_MODEL(r.listStore), &iter, entry->iSubItem, &text, -1);
        const std::string cp = Platform::Utf8ToCp1251(text ? text : "");
        g_free(text);
        CopyOut(cp, entry->pszText, entry->cchTextMax);
        // Returns the characters copied, not the full length: "Report" with cchTextMax 5 gives 4.
        return entry->pszText && entry->cchTextMax > 0
                   ? static_cast<LRESULT>(std::min<size_t>(cp.size(), entry->cchTextMax - 1))
                   : 0;
    }
    case LVM_DELETEITEM: {
        GtkTreeIter iter;
        if (!RowAt(r, item, &iter))
            return FALSE;
        // Rows below move up by one, so a loop deleting by index should run from the last row to
        // the first.
        gtk_list_store_remove(r.listStore, &iter);
        return TRUE;
    }
    case LVM_DELETEALLITEMS: {
        gtk_list_store_clear(r.listStore);
        return TRUE;
    }
    case LVM_GETITEMCOUNT:
        return RowCount(r);
    case LVM_GETSELECTEDCOUNT:
        return gtk_tree_selection_count_selected_rows(selection);
    case LVM_GETNEXTITEM: {
        const int count = RowCount(r);
        // The search starts after the given row, and a negative one starts at the top. With rows 1
        // and 3 selected, LVNI_SELECTED gives 1 for -1, 3 for 1 and -1 for 3.
        for (int row = item < 0 ? 0 : item + 1; row < count; ++row) {
            GtkTreeIter iter;
            if (!RowAt(r, row, &iter))
                break;
            if (!(lParam & LVNI_SELECTED) || gtk_tree_selection_iter_is_selected(selection, &iter))
                return row;
        }
        return -1;
    }
    case LVM_SETITEMSTATE: {
        auto* entry = reinterpret_cast<const LVITEMA*>(lParam);
        // Selection is the one state kept here; a request that changes other bits reports success
        // without effect.
        if (!entry || !(entry->stateMask & LVIS_SELECTED))
            return entry ? TRUE : FALSE;
        const bool select = (entry->state & LVIS_SELECTED) != 0;
        if (item == -1) {
            if (select)
                gtk_tree_selection_select_all(selection);
            else
                gtk_tree_selection_unselect_all(selection);
            return TRUE;
        }
        GtkTreeIter iter;
        if (!RowAt(r, item, &iter))
            return FALSE;
        if (select)
            gtk_tree_selection_select_iter(selection, &iter);
        else
            gtk_tree_selection_unselect_iter(selection, &iter);
        return TRUE;
    }
    case LVM_EDITLABELA: {
        GtkTreeIter iter;
        GtkCellRenderer* renderer = FirstRenderer(r);
        if (!(r.listStyle & LVS_EDITLABELS) || !renderer || !RowAt(r, item, &iter))
            return 0;
        // Must come before gtk_tree_view_set_cursor, which opens an editor only on an editable
        // cell.
        g_object_set(renderer, "editable", TRUE, nullptr);
        GtkTreePath* path = gtk_tree_model_get_path(GTK_TREE_MODEL(r.listStore), &iter);
        gtk_widget_grab_focus(r.widget);
        // Moving the cursor closes an editor that is still open, and its end signal reaches
        // EndEdit. With the flag down that call returns at once, sending nothing and leaving the
        // renderer editable for the new edit.
        r.listEditing = false;
        gtk_tree_view_set_cursor(View(r), path, gtk_tree_view_get_column(View(r), 0), TRUE);
        gtk_tree_path_free(path);
        r.listEditing = true;
        // The list's own handle serves as the non-zero success value; it is not the handle of an
        // edit control.
        return reinterpret_cast<LRESULT>(r.self);
    }
    default:
        return 0;
    }
}

} // namespace Platform::Dialogs
