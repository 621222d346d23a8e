// The controls of a dialog template as GTK widgets, their control messages and
// the notifications their dialog gets.
#include "Dialogs/DialogsInternal.h"
#include "Dialogs/GtkInternal.h"
#include "Window/WindowInternal.h"

#include <algorithm>
#include <cstring>

using Platform::Dialogs::Record;

namespace {

constexpr int kTabStripHeight = 24; // pixels of the tab row above a tab control's display area

Record* RecordOf(HWND window) {
    return Platform::Dialogs::Find(window);
}

// The strings belong to the widgets and must not be freed. Kinds without a case give an empty
// text, and a frame without a label, for which GTK returns null, does too.
std::string TextOf(const Record& r) {
    const char* text = "";
    switch (r.kind) {
    case DialogControlKind::Edit:
        text = gtk_entry_get_text(GTK_ENTRY(r.widget));
        break;
    case DialogControlKind::Static:
        text = gtk_label_get_text(GTK_LABEL(r.widget));
        break;
    case DialogControlKind::GroupBox:
        text = gtk_frame_get_label(GTK_FRAME(r.widget));
        break;
    case DialogControlKind::PushButton:
    case DialogControlKind::CheckBox:
    case DialogControlKind::RadioButton:
        text = gtk_button_get_label(GTK_BUTTON(r.widget));
        break;
    default:
        break;
    }
    return Platform::Utf8ToCp1251(text ? text : "");
}

void SetText(Record& r, const char* text) {
    const std::string utf8 = Platform::Cp1251ToUtf8(text ? text : "");
    switch (r.kind) {
    case DialogControlKind::Edit:
        // The typing limit does not hold for the program's own text.
        r.settingText = true;
        gtk_entry_set_text(GTK_ENTRY(r.widget), utf8.c_str()); // the dialog hears EN_CHANGE
        // While the flag is set, OnEntryInsert lets the text through unchecked, so the digits-only
        // rule is lifted as well. It must be cleared again or typing would go unchecked.
        r.settingText = false;
        break;
    case DialogControlKind::Static:
        gtk_label_set_text(GTK_LABEL(r.widget), utf8.c_str());
        break;
    case DialogControlKind::GroupBox:
        gtk_frame_set_label(GTK_FRAME(r.widget), utf8.c_str());
        break;
    case DialogControlKind::PushButton:
    case DialogControlKind::CheckBox:
    case DialogControlKind::RadioButton:
        gtk_button_set_label(GTK_BUTTON(r.widget), utf8.c_str());
        break;
    default:
        break;
    }
}

// Tree item handles are row numbers, not pointers. The number finds a row reference in r.rows,
// that gives the row's current path, and the path gives an iterator. An unknown number or a row
// that is gone gives false.
bool RowIter(Record& r, HTREEITEM item, GtkTreeIter* iter) {
    auto it = r.rows.find(reinterpret_cast<std::intptr_t>(item));
    if (it == r.rows.end())
        return false;
    auto* ref = static_cast<GtkTreeRowReference*>(it->second);
    GtkTreePath* path = gtk_tree_row_reference_get_path(ref);
    if (!path)
        return false;
    const bool ok = gtk_tree_model_get_iter(GTK_TREE_MODEL(r.store), iter, path);
    gtk_tree_path_free(path);
    return ok;
}

// The map holds plain pointers, so each reference has to be freed before the entries are dropped.
void ForgetRows(Record& r) {
    for (auto& [id, ref] : r.rows)
        gtk_tree_row_reference_free(static_cast<GtkTreeRowReference*>(ref));
    r.rows.clear();
}

// Marks changes made by the program for the length of a scope, so that handlers such as Scroll can
// tell them from the user's. The old value is put back rather than false, so a nested guard does
// not end the outer one early.
struct Suppress {
    explicit Suppress(Record& record) : r(record), was(record.suppress) { r.suppress = true; }
    ~Suppress() { r.suppress = was; }
    Record& r;
    bool was;
};

// Rows live in a four-column store: 0 image, 1 UTF-8 text, 2 the caller's parameter, 3 the row
// number used as item handle. r.rows maps those numbers to row references and has to be kept in
// step with the store.
LRESULT TreeMessage(Record& r, UINT message, WPARAM wParam, LPARAM lParam) {
    GtkTreeModel* model = GTK_TREE_MODEL(r.store);
    switch (message) {
    case TVM_INSERTITEMA: {
        auto* insert = reinterpret_cast<const TVINSERTSTRUCTA*>(lParam);
        if (!insert)
            return 0;
        GtkTreeIter parent, iter;
        // A null parent and TVI_ROOT both mean the top level. Any other parent must be known, or
        // the insertion fails with 0 before the store is changed.
        const bool hasParent = insert->hParent && insert->hParent != TVI_ROOT;
        if (hasParent && !RowIter(r, insert->hParent, &parent))
            return 0;
        gtk_tree_store_append(r.store, &iter, hasParent ? &parent : nullptr);
        const std::string text = Platform::Cp1251ToUtf8(
            (insert->item.mask & TVIF_TEXT) && insert->item.pszText ? insert->item.pszText : "");
        // The picture is fetched when the row is inserted, so the image list has to be set before
        // rows that use it are added.
        GdkPixbuf* image = (insert->item.mask & TVIF_IMAGE)
                               ? Platform::Dialogs::ImageOfList(r.images, insert->item.iImage)
                               : nullptr;
        const std::intptr_t id = r.nextRow++;
        // The values pass through a variable argument list, where nothing converts them, so they
        // are cast to the 64-bit type of their columns. The -1 ends the list.
        gtk_tree_store_set(
            r.store, &iter, 0, image, 1, text.c_str(), 2,
            static_cast<gint64>((insert->item.mask & TVIF_PARAM) ? insert->item.lParam : 0), 3,
            static_cast<gint64>(id), -1);
        GtkTreePath* path = gtk_tree_model_get_path(model, &iter);
        // A row reference follows its row when others are inserted or removed, which a stored path
        // would not. It keeps its own copy of the path, so the path is freed here.
        r.rows[id] = gtk_tree_row_reference_new(model, path);
        gtk_tree_path_free(path);
        return static_cast<LRESULT>(id);
    }
    case TVM_DELETEITEM: {
        auto item = reinterpret_cast<HTREEITEM>(lParam);
        // TVI_ROOT and null both empty the whole tree. The guard is up because clearing can change
        // the selection and so fire its signal.
        if (item == TVI_ROOT || !item) {
            Suppress quiet(r);
            gtk_tree_store_clear(r.store);
            ForgetRows(r);
            return TRUE;
        }
        GtkTreeIter iter;
        if (!RowIter(r, item, &iter))
            return FALSE;
        gtk_tree_store_remove(r.store, &iter);
        // Rows below it went with it; their references are now invalid.
        for (auto it = r.rows.begin(); it != r.rows.end();) {
            auto* ref = static_cast<GtkTreeRowReference*>(it->second);
            if (!gtk_tree_row_reference_valid(ref)) {
                gtk_tree_row_reference_free(ref);
                // erase returns the following entry, which keeps the loop valid while entries are
                // removed.
                it = r.rows.erase(it);
            } else {
                ++it;
            }
        }
        return TRUE;
    }
    case TVM_GETCOUNT:
        // Counts the rows of all levels, as r.rows holds one entry per row.
        return static_cast<LRESULT>(r.rows.size());
    case TVM_SETIMAGELIST: {
        HIMAGELIST old = r.images;
        r.images = reinterpret_cast<HIMAGELIST>(lParam);
        return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETNEXTITEM: {
        // The caret, the selected row, is the one relation answered; other requests get 0, as does
        // a tree with no selection.
        if (wParam != TVGN_CARET)
            return 0;
        GtkTreeIter iter;
        GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(r.widget));
        if (!gtk_tree_selection_get_selected(selection, nullptr, &iter))
            return 0;
        gint64 id = 0;
        gtk_tree_model_get(model, &iter, 3, &id, -1);
        return static_cast<LRESULT>(id);
    }
    // A null item clears the selection. No Suppress guard is used here, so OnTreeSelection runs as
    // it does for a user's choice.
    case TVM_SELECTITEM: {
        GtkTreeIter iter;
        GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(r.widget));
        if (!lParam) {
            gtk_tree_selection_unselect_all(selection);
            return TRUE;
        }
        if (!RowIter(r, reinterpret_cast<HTREEITEM>(lParam), &iter))
            return FALSE;
        GtkTreePath* path = gtk_tree_model_get_path(model, &iter);
        // The branch is opened first, because GTK does not select a row hidden inside a collapsed
        // one.
        gtk_tree_view_expand_to_path(GTK_TREE_VIEW(r.widget), path);
        gtk_tree_path_free(path);
        gtk_tree_selection_select_iter(selection, &iter);
        return TRUE;
    }
    case TVM_GETITEMA: {
        auto* item = reinterpret_cast<TVITEMA*>(lParam);
        GtkTreeIter iter;
        if (!item || !RowIter(r, item->hItem, &iter))
            return FALSE;
        // GTK hands out a copy of the text column, which has to be freed once it has been
        // converted.
        gchar* text = nullptr;
        gint64 param = 0;
        gtk_tree_model_get(model, &iter, 1, &text, 2, &param, -1);
        if ((item->mask & TVIF_TEXT) && item->pszText && item->cchTextMax > 0) {
            const std::string cp = Platform::Utf8ToCp1251(text ? text : "");
            // One place is kept for the terminator: with cchTextMax 10, at most 9 characters are
            // copied and the rest is cut off.
            const size_t n = std::min(cp.size(), static_cast<size_t>(item->cchTextMax - 1));
            std::memcpy(item->pszText, cp.data(), n);
            item->pszText[n] = '\0';
        }
        if (item->mask & TVIF_PARAM)
            item->lParam = static_cast<LPARAM>(param);
        g_free(text);
        return TRUE;
    }
    default:
        return 0;
    }
}

// Handles text and key messages for all kinds first, then goes on by the control's kind. Messages
// without a case return 0.
LRESULT ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Record* rp = RecordOf(window);
    if (!rp)
        return 0;
    Record& r = *rp;
    switch (message) {
    case WM_SETTEXT:
        SetText(r, reinterpret_cast<const char*>(lParam));
        return TRUE;
    case WM_GETTEXT: {
        auto* out = reinterpret_cast<char*>(lParam);
        if (!out || wParam == 0)
            return 0;
        const std::string text = TextOf(r);
        // wParam is the buffer size with its terminator, so a size of 10 copies at most 9
        // characters. The zero case is caught above, where the subtraction would wrap around.
        const size_t n = std::min(text.size(), static_cast<size_t>(wParam) - 1);
        std::memcpy(out, text.data(), n);
        out[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        // Measured after conversion to the code page, so a Cyrillic letter counts as 1 although it
        // takes 2 bytes in the widget's UTF-8.
        return static_cast<LRESULT>(TextOf(r).size());
    case WM_KEYDOWN:
    case WM_CHAR:
        // This line runs when no subclass has kept the key to itself. OnEntryKey clears the flag
        // before sending and reads it afterwards.
        r.keyReachedDefault = true; // the toolkit handles the key
        return 0;
    default:
        break;
    }
    switch (r.kind) {
    case DialogControlKind::Edit:
        if (message == EM_LIMITTEXT) {
            // The cap also keeps a huge wParam from turning negative in the cast. A limit of 0 is
            // stored as it is, and OnEntryInsert takes it as no limit.
            r.limit = static_cast<int>(std::min<WPARAM>(wParam, 0x7ffe));
        }
        return 0;
    case DialogControlKind::PushButton:
        if (message == BM_SETIMAGE && wParam == IMAGE_BITMAP) {
            auto bitmap = reinterpret_cast<HBITMAP>(lParam);
            GtkWidget* image = nullptr;
            if (bitmap) {
                int w = 0, h = 0;
                GetBitmapPixels(bitmap, &w, &h, nullptr);
                GdkPixbuf* pixbuf = Platform::Dialogs::PixbufOfBitmap(bitmap, w, h);
                image = gtk_image_new_from_pixbuf(pixbuf);
                // The image widget holds its own reference to the pixbuf, so the one made here is
                // given up.
                g_object_unref(pixbuf);
            }
            // With a null bitmap, image is still null here, which takes the picture off the
            // button.
            gtk_button_set_image(GTK_BUTTON(r.widget), image);
            gtk_button_set_always_show_image(GTK_BUTTON(r.widget), TRUE);
        }
        return 0;
    case DialogControlKind::CheckBox:
    case DialogControlKind::RadioButton:
        if (message == BM_GETCHECK)
            return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(r.widget)) ? BST_CHECKED
                                                                             : BST_UNCHECKED;
        if (message == BM_SETCHECK) {
            // Setting the state fires "toggled" just as a click does; the guard marks it as the
            // program's doing.
            Suppress quiet(r);
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(r.widget), wParam == BST_CHECKED);
        }
        return 0;
    case DialogControlKind::Trackbar: {
        GtkRange* range = GTK_RANGE(r.widget);
        switch (message) {
        case TBM_GETPOS:
            return static_cast<LRESULT>(gtk_range_get_value(range));
        case TBM_GETRANGEMIN:
            return r.rangeMin;
        case TBM_GETRANGEMAX:
            return r.rangeMax;
        case TBM_SETPOS: {
            Suppress quiet(r);
            // The cast through LONG keeps the sign of a 32-bit position before it becomes a
            // double.
            gtk_range_set_value(range, static_cast<double>(static_cast<LONG>(lParam)));
            return 0;
        }
        case TBM_SETRANGE: {
            Suppress quiet(r);
            // Both ends are packed as 16-bit words. The cast to short brings back the sign, so
            // 0xFFF6 is -10 and not 65526.
            r.rangeMin = static_cast<short>(LOWORD(lParam));
            r.rangeMax = static_cast<short>(HIWORD(lParam));
            if (r.rangeMax < r.rangeMin)
                std::swap(r.rangeMin, r.rangeMax);
            // GTK wants a range that is not empty.
            gtk_range_set_range(range, r.rangeMin, std::max(r.rangeMax, r.rangeMin + 1));
            return 0;
        }
        default:
            return 0;
        }
    }
    case DialogControlKind::TabControl: {
        GtkNotebook* notebook = GTK_NOTEBOOK(r.widget);
        switch (message) {
        case TCM_GETITEMCOUNT:
            return gtk_notebook_get_n_pages(notebook);
        case TCM_GETCURSEL:
            return gtk_notebook_get_current_page(notebook);
        case TCM_SETCURSEL: {
            const int old = gtk_notebook_get_current_page(notebook);
            // A tab past the end is refused with -1. On success the result is the tab that was
            // selected before, read ahead of the switch.
            if (static_cast<int>(wParam) >= gtk_notebook_get_n_pages(notebook))
                return -1;
            Suppress quiet(r);
            gtk_notebook_set_current_page(notebook, static_cast<int>(wParam));
            return old;
        }
        case TCM_INSERTITEMA: {
            auto* item = reinterpret_cast<const TCITEMA*>(lParam);
            if (!item)
                return -1;
            const int count = gtk_notebook_get_n_pages(notebook);
            // An index past the end appends: 99 with three tabs becomes 3.
            const int at = std::clamp(static_cast<int>(wParam), 0, count);
            const std::string text = Platform::Cp1251ToUtf8(
                (item->mask & TCIF_TEXT) && item->pszText ? item->pszText : "");
            GtkWidget* page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
            // The first page added to an empty notebook becomes the current one and fires
            // "switch-page", so the guard has to be up before the insertion.
            Suppress quiet(r);
            const int index =
                gtk_notebook_insert_page(notebook, page, gtk_label_new(text.c_str()), at);
            gtk_widget_show_all(page);
            // The parameters are kept in tab order, so the new one goes in at the tab's own index
            // and later ones move up. The min keeps the iterator within the vector.
            r.tabParams.insert(r.tabParams.begin() + std::min<size_t>(at, r.tabParams.size()),
                               (item->mask & TCIF_PARAM) ? item->lParam : 0);
            return index;
        }
        case TCM_ADJUSTRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            if (!rect)
                return 0;
            // The two directions undo each other. A window of 0, 0, 200, 100 gives a display area
            // of 2, 24, 198, 98, and the first branch turns that back.
            if (wParam) { // display area -> window
                rect->left -= 2;
                rect->right += 2;
                rect->bottom += 2;
                rect->top -= kTabStripHeight;
            } else {
                rect->left += 2;
                rect->right -= 2;
                rect->bottom -= 2;
                rect->top += kTabStripHeight;
            }
            return 0;
        }
        default:
            return 0;
        }
    }
    case DialogControlKind::ComboBox: {
        GtkComboBoxText* combo = GTK_COMBO_BOX_TEXT(r.widget);
        GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(combo));
        // Taken before the message acts, so after CB_ADDSTRING it is the index of the new item:
        // with three items present the fourth gets 3.
        const int count = gtk_tree_model_iter_n_children(model, nullptr);
        switch (message) {
        case CB_ADDSTRING:
            gtk_combo_box_text_append_text(
                combo, Platform::Cp1251ToUtf8(reinterpret_cast<const char*>(lParam)
                                                  ? reinterpret_cast<const char*>(lParam)
                                                  : "")
                           .c_str());
            return count;
        case CB_GETCOUNT:
            return count;
        case CB_GETCURSEL:
            return gtk_combo_box_get_active(GTK_COMBO_BOX(combo));
        case CB_SETCURSEL: {
            const int index = static_cast<int>(static_cast<INT_PTR>(wParam));
            Suppress quiet(r);
            // An index past the end clears the selection and is answered with CB_ERR; -1 does the
            // same and is the usual way to deselect.
            gtk_combo_box_set_active(GTK_COMBO_BOX(combo), index < count ? index : -1);
            return index >= 0 && index < count ? index : CB_ERR;
        }
        case CB_RESETCONTENT: {
            Suppress quiet(r);
            gtk_combo_box_text_remove_all(combo);
            return 0;
        }
        case CB_GETLBTEXT: {
            GtkTreeIter iter;
            auto* out = reinterpret_cast<char*>(lParam);
            // The iterator call fails for an index with no item, so a bad index is answered with
            // CB_ERR before the buffer is written.
            if (!out ||
                !gtk_tree_model_iter_nth_child(model, &iter, nullptr, static_cast<int>(wParam)))
                return CB_ERR;
            gchar* text = nullptr;
            gtk_tree_model_get(model, &iter, 0, &text, -1);
            // The caller's buffer is as long as the item: the classic contract.
            const std::string cp = Platform::Utf8ToCp1251(text ? text : "");
            g_free(text);
            // Copies the terminator too, while the returned length leaves it out.
            std::memcpy(out, cp.c_str(), cp.size() + 1);
            return static_cast<LRESULT>(cp.size());
        }
        default:
            return 0;
        }
    }
    case DialogControlKind::ProgressBar:
        if (message == PBM_SETRANGE) {
            r.progressMin = LOWORD(lParam);
            r.progressMax = HIWORD(lParam);
        } else if (message == PBM_SETPOS) {
            const int old = r.progressPos;
            r.progressPos = static_cast<int>(wParam);
            // A span of at least 1 avoids dividing by zero when both ends are equal. With a range
            // of 0 to 200, position 50 gives 0.25; positions outside the range are clamped to an
            // empty or full bar.
            const int span = std::max(1, r.progressMax - r.progressMin);
            gtk_progress_bar_set_fraction(
                GTK_PROGRESS_BAR(r.widget),
                std::clamp(static_cast<double>(r.progressPos - r.progressMin) / span, 0.0, 1.0));
            return old;
        } else if (message == PBM_GETPOS) {
            return r.progressPos;
        }
        return 0;
    case DialogControlKind::TreeView:
        return TreeMessage(r, message, wParam, lParam);
    case DialogControlKind::ListView:
        return Platform::Dialogs::ListViewMessage(r, message, wParam, lParam);
    default:
        return 0;
    }
}

// ---- Toolkit signals -> notifications ---------------------------------------------------------
void OnEntryChanged(GtkEditable*, gpointer data) {
    static_cast<Record*>(data)->Command(EN_CHANGE);
}

// A digits-only box refuses an insertion holding anything but digits. Typing
// stops at the box's limit; what fits of a longer insertion goes in.
void OnEntryInsert(GtkEditable* editable, gchar* text, gint length, gint* position, gpointer data) {
    // GTK emits "insert-text" before the text goes in, so stopping the signal keeps it out and a
    // plain return lets it in. Text set by SetText, and the shortened insertion made below, arrive
    // with settingText set and pass at once.
    auto* r = static_cast<Record*>(data);
    if (r->settingText)
        return;
    if (r->digitsOnly) {
        // GTK passes a negative length for text that runs to its terminator. Checking byte by byte
        // is enough, since no byte of a multi-byte UTF-8 character falls in the range of the
        // digits.
        const gint bytes = length < 0 ? static_cast<gint>(std::strlen(text)) : length;
        for (gint i = 0; i < bytes; ++i)
            if (text[i] < '0' || text[i] > '9') {
                g_signal_stop_emission_by_name(editable, "insert-text");
                return;
            }
    }
    if (r->limit <= 0)
        return;
    // The limit counts characters, not bytes, so Cyrillic text is not cut to half the length.
    const glong have = g_utf8_strlen(gtk_entry_get_text(GTK_ENTRY(editable)), -1);
    const glong adding = g_utf8_strlen(text, length < 0 ? -1 : length);
    if (have + adding <= r->limit)
        return;
    g_signal_stop_emission_by_name(editable, "insert-text");
    // With a limit of 5 and 3 characters present, inserting "abcd" leaves room for 2: the original
    // insertion is stopped and "ab" is inserted instead.
    const glong room = r->limit - have;
    if (room <= 0)
        return;
    const gchar* end = g_utf8_offset_to_pointer(text, room);
    r->settingText = true;
    // This raises "insert-text" again; the flag makes that inner call return early instead of
    // being measured once more. It also moves position behind the inserted part, which the outer
    // emission hands back to GTK.
    gtk_editable_insert_text(editable, text, static_cast<gint>(end - text), position);
    r->settingText = false;
}

gboolean OnEntryFocusIn(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<Record*>(data)->Command(EN_SETFOCUS);
    // FALSE lets GTK's own focus handling go on, here and in the focus-out handler.
    return FALSE;
}

gboolean OnEntryFocusOut(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<Record*>(data)->Command(EN_KILLFOCUS);
    return FALSE;
}

int VirtualKeyOf(guint keyval) {
    switch (keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
        return VK_RETURN;
    case GDK_KEY_Escape:
        return VK_ESCAPE;
    case GDK_KEY_Tab:
        return 0x09;
    default:
        return 0; // others go straight to the toolkit
    }
}

gboolean OnEntryKey(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto* r = static_cast<Record*>(data);
    const int key = VirtualKeyOf(event->keyval);
    // Keys without a virtual key here, and keys pressed before the control has a window, are left
    // to GTK.
    if (!key || !r->self)
        return FALSE;
    // The window procedure (maybe a subclass) sees the key; a procedure that
    // never passes it on to the default one swallows it.
    r->keyReachedDefault = false;
    SendMessageA(r->self, WM_KEYDOWN, static_cast<WPARAM>(key), 1);
    // TRUE stops the event, so a key held back by a subclass never reaches the entry. Otherwise
    // GTK treats it as usual.
    return r->keyReachedDefault ? FALSE : TRUE;
}

void OnButtonClicked(GtkButton*, gpointer data) {
    static_cast<Record*>(data)->Command(BN_CLICKED);
}

void OnToggled(GtkToggleButton* button, gpointer data) {
    auto* r = static_cast<Record*>(data);
    // Choosing a radio button toggles two of them, the one switched off and the one switched on.
    // Reporting just the active one gives the dialog a single click.
    if (r->kind == DialogControlKind::RadioButton && !gtk_toggle_button_get_active(button))
        return; // the group's other button reports the click
    r->Command(BN_CLICKED);
}

// Sends the slider's position to the parent dialog, with the code in the low word and the position
// in the high word. Nothing is sent while suppress is set, so TBM_SETPOS and TBM_SETRANGE do not
// echo back.
void Scroll(Record* r, UINT code) {
    Record* dialog = RecordOf(r->parent);
    if (!dialog || !r->self || r->suppress)
        return;
    const int pos = static_cast<int>(gtk_range_get_value(GTK_RANGE(r->widget)));
    dialog->Send(WM_HSCROLL, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(r->self));
}

void OnScaleChanged(GtkRange*, gpointer data) {
    auto* r = static_cast<Record*>(data);
    // While the mouse button is down each change is reported as tracking, and OnScaleRelease sends
    // the final position. A change without a button press, such as by keyboard, is complete at
    // once and gets both closing messages here.
    if (r->dragging) {
        Scroll(r, TB_THUMBTRACK);
    } else {
        Scroll(r, TB_THUMBPOSITION);
        Scroll(r, TB_ENDTRACK);
    }
}

gboolean OnScalePress(GtkWidget*, GdkEventButton*, gpointer data) {
    static_cast<Record*>(data)->dragging = true;
    return FALSE;
}

gboolean OnScaleRelease(GtkWidget*, GdkEventButton*, gpointer data) {
    auto* r = static_cast<Record*>(data);
    if (r->dragging) {
        // Cleared before the final reports, so that value changes from here on count as finished
        // moves and not as tracking.
        r->dragging = false;
        Scroll(r, TB_THUMBPOSITION);
        Scroll(r, TB_ENDTRACK);
    }
    return FALSE;
}

void OnTabSwitching(GtkNotebook*, GtkWidget*, guint, gpointer data) {
    static_cast<Record*>(data)->Notify(TCN_SELCHANGING);
}

void OnTabSwitched(GtkNotebook*, GtkWidget*, guint, gpointer data) {
    static_cast<Record*>(data)->Notify(TCN_SELCHANGE);
}

void OnComboChanged(GtkComboBox*, gpointer data) {
    static_cast<Record*>(data)->Command(CBN_SELCHANGE);
}

void OnTreeSelection(GtkTreeSelection*, gpointer data) {
    static_cast<Record*>(data)->Notify(TVN_SELCHANGEDA);
}

LRESULT ToolTipProc(HWND window, UINT message, WPARAM, LPARAM lParam) {
    Record* r = RecordOf(window);
    if (!r || message != TTM_ADDTOOLA)
        return 0;
    auto* tool = reinterpret_cast<const TOOLINFOA*>(lParam);
    if (!tool)
        return FALSE;
    // The flag tells whether uId holds the handle of the control to describe; without it the tip
    // belongs to the window in hwnd.
    HWND target = (tool->uFlags & TTF_IDISHWND) ? reinterpret_cast<HWND>(tool->uId) : tool->hwnd;
    Record* t = RecordOf(target);
    if (!t)
        return FALSE;
    // The tip is attached to the target's own widget, so GTK shows it and the tooltip window needs
    // none. A null text becomes an empty one.
    gtk_widget_set_tooltip_text(
        t->Outer(), Platform::Cp1251ToUtf8(tool->lpszText ? tool->lpszText : "").c_str());
    return TRUE;
}

} // namespace

namespace Platform::Dialogs {

// Row references are freed before the store they point into is given up. Clearing the pointer
// makes a second call skip this part.
void ReleaseControl(Record& r) {
    ReleaseListView(r);
    if (r.store) {
        ForgetRows(r);
        g_object_unref(r.store);
        r.store = nullptr;
    }
}

// Builds the widget for one template entry, connects its signals to the new record, places it in
// the dialog and registers it with ControlProc. It returns null, having created nothing, when the
// dialog is unknown.
HWND CreateControl(HWND dialog, const DialogControl& c, GSList** radioGroup) {
    Record* d = Find(dialog);
    if (!d)
        return nullptr;
    auto* r = new Record;
    r->kind = c.kind;
    r->id = c.id;
    r->parent = dialog;
    // Template units are a quarter of the base width and an eighth of the base height, taken as 6
    // and 13 pixels: x 40 becomes 60 and y 16 becomes 26. Multiplying first matters, as 6 / 4
    // alone would be 1 in integers.
    r->x = c.x * 6 / 4;
    r->y = c.y * 13 / 8;
    // A template size of zero still gives one pixel: in a GTK size request 0 would not stand for
    // an exact size.
    r->width = std::max(1, c.cx * 6 / 4);
    r->height = std::max(1, c.cy * 13 / 8);
    const std::string text = Platform::Cp1251ToUtf8(c.text);
    switch (c.kind) {
    case DialogControlKind::Static:
        r->widget = gtk_label_new(text.c_str());
        gtk_label_set_xalign(GTK_LABEL(r->widget), 0.0f);
        break;
    case DialogControlKind::GroupBox:
        r->widget = gtk_frame_new(text.c_str());
        break;
    case DialogControlKind::PushButton:
        r->widget = gtk_button_new_with_label(text.c_str());
        g_signal_connect(r->widget, "clicked", G_CALLBACK(OnButtonClicked), r);
        break;
    case DialogControlKind::CheckBox:
        r->widget = gtk_check_button_new_with_label(text.c_str());
        g_signal_connect(r->widget, "toggled", G_CALLBACK(OnToggled), r);
        break;
    case DialogControlKind::RadioButton:
        // The new button joins the group passed in, and a null list starts a new one. The list is
        // read back because it changes with every button, so the caller must hand the same
        // variable to the next button of the group.
        r->widget = gtk_radio_button_new_with_label(*radioGroup, text.c_str());
        *radioGroup = gtk_radio_button_get_group(GTK_RADIO_BUTTON(r->widget));
        g_signal_connect(r->widget, "toggled", G_CALLBACK(OnToggled), r);
        break;
    case DialogControlKind::Edit:
        r->widget = gtk_entry_new();
        r->digitsOnly = (c.style & ES_NUMBER) != 0;
        // Set before the signals are connected, so the template's text neither passes through
        // OnEntryInsert nor reports EN_CHANGE.
        gtk_entry_set_text(GTK_ENTRY(r->widget), text.c_str());
        // An entry asks for room for many characters by default; a width of 1 lets it shrink to
        // the size in the template.
        gtk_entry_set_width_chars(GTK_ENTRY(r->widget), 1);
        g_signal_connect(r->widget, "changed", G_CALLBACK(OnEntryChanged), r);
        g_signal_connect(r->widget, "insert-text", G_CALLBACK(OnEntryInsert), r);
        g_signal_connect(r->widget, "focus-in-event", G_CALLBACK(OnEntryFocusIn), r);
        g_signal_connect(r->widget, "focus-out-event", G_CALLBACK(OnEntryFocusOut), r);
        g_signal_connect(r->widget, "key-press-event", G_CALLBACK(OnEntryKey), r);
        break;
    case DialogControlKind::Trackbar:
        r->widget = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 100, 1);
        gtk_scale_set_draw_value(GTK_SCALE(r->widget), FALSE);
        gtk_scale_set_digits(GTK_SCALE(r->widget), 0);
        g_signal_connect(r->widget, "value-changed", G_CALLBACK(OnScaleChanged), r);
        g_signal_connect(r->widget, "button-press-event", G_CALLBACK(OnScalePress), r);
        g_signal_connect(r->widget, "button-release-event", G_CALLBACK(OnScaleRelease), r);
        break;
    case DialogControlKind::ComboBox:
        r->widget = gtk_combo_box_text_new();
        g_signal_connect(r->widget, "changed", G_CALLBACK(OnComboChanged), r);
        // A template's combo height counts its drop-down list as well; the
        // closed box takes one line, and the list opens over what lies below.
        r->height = std::min(r->height, 14 * 13 / 8);
        break;
    case DialogControlKind::TabControl:
        r->widget = gtk_notebook_new();
        gtk_notebook_set_scrollable(GTK_NOTEBOOK(r->widget), TRUE);
        // The same signal is connected twice. The page changes in the signal's default handler, so
        // OnTabSwitching still finds the old page current and OnTabSwitched, connected after it,
        // finds the new one.
        g_signal_connect(r->widget, "switch-page", G_CALLBACK(OnTabSwitching), r);
        g_signal_connect_after(r->widget, "switch-page", G_CALLBACK(OnTabSwitched), r);
        break;
    case DialogControlKind::TreeView: {
        // TreeMessage addresses these columns by number, so their order must not change. The view
        // shows the first two; the parameter and the row number stay hidden. The reference held in
        // r->store is given up in ReleaseControl.
        r->store =
            gtk_tree_store_new(4, GDK_TYPE_PIXBUF, G_TYPE_STRING, G_TYPE_INT64, G_TYPE_INT64);
        r->widget = gtk_tree_view_new_with_model(GTK_TREE_MODEL(r->store));
        gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(r->widget), FALSE);
        GtkTreeViewColumn* column = gtk_tree_view_column_new();
        GtkCellRenderer* icon = gtk_cell_renderer_pixbuf_new();
        GtkCellRenderer* label = gtk_cell_renderer_text_new();
        gtk_tree_view_column_pack_start(column, icon, FALSE);
        gtk_tree_view_column_add_attribute(column, icon, "pixbuf", 0);
        gtk_tree_view_column_pack_start(column, label, TRUE);
        gtk_tree_view_column_add_attribute(column, label, "text", 1);
        gtk_tree_view_append_column(GTK_TREE_VIEW(r->widget), column);
        g_signal_connect(gtk_tree_view_get_selection(GTK_TREE_VIEW(r->widget)), "changed",
                         G_CALLBACK(OnTreeSelection), r);
        // The tree scrolls inside this frame, so messages go to r->widget while size and place are
        // set through Outer().
        r->frame = gtk_scrolled_window_new(nullptr, nullptr);
        gtk_container_add(GTK_CONTAINER(r->frame), r->widget);
        break;
    }
    case DialogControlKind::ProgressBar:
        r->widget = gtk_progress_bar_new();
        break;
    case DialogControlKind::ListView:
        // Stored first, because CreateListView gets the record alone and not the template entry.
        r->listStyle = c.style;
        Platform::Dialogs::CreateListView(*r);
        break;
    }
    if (c.disabled)
        gtk_widget_set_sensitive(r->widget, FALSE);
    gtk_widget_set_size_request(r->Outer(), r->width, r->height);
    // Children have fixed pixel positions inside the dialog's container, so a control does not
    // move when its neighbours change size.
    gtk_fixed_put(GTK_FIXED(d->fixed), r->Outer(), r->x, r->y);
    return NewWindow(r, ControlProc, "control");
}

} // namespace Platform::Dialogs

HWND CreateToolTipWindow(HWND owner, DWORD) {
    Platform::Dialogs::Record* o = Platform::Dialogs::Find(owner);
    if (!o)
        return nullptr;
    auto* r = new Record;
    // A record without a widget: the window exists to receive TTM_ADDTOOLA in ToolTipProc, so code
    // that walks the owner's children must allow for a null widget.
    r->parent = owner;
    r->widget = nullptr;
    HWND tip = Platform::Dialogs::NewWindow(r, ToolTipProc, "tooltips_class32");
    o->children.push_back(tip);
    return tip;
}
