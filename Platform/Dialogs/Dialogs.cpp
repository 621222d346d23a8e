// Dialogs and controls as GTK widgets. Every dialog and control is a window
// record of the window layer (messages, subclassing, focus) whose toolkit side
// is kept here.
#include "Dialogs/Dialogs.h"

#include "Dialogs/DialogsInternal.h"
#include "Dialogs/GtkInternal.h"
#include "Window/WindowInternal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

// Pixels lie row by row from the top with no padding, so pixel (x, y) is at y * width + x. Code
// that fills the record must keep pixels.size() equal to width * height, because the readers index
// without checking.
struct HBITMAP__ {
    int width = 0, height = 0;
    std::vector<DWORD> pixels; // ARGB
};

// The two vectors run in parallel, but images may be shorter than parts: ImageList_Add grows parts
// alone and ImageOfList catches up later. The list owns one reference to each pixbuf in images.
struct HIMAGELIST_ {
    int cx = 16, cy = 16;
    std::vector<HBITMAP__> parts; // one image each, cx by cy or narrower
    // Each part as GTK shows it, made when a control first shows it: filling a
    // list needs no GTK.
    std::vector<GdkPixbuf*> images;
};

namespace {

using Platform::Dialogs::NewWindow;
using Platform::Dialogs::Record;

// The map is built on first use, so a registration made from another file's static initialiser
// still finds it ready.
std::map<int, DialogTemplate>& Templates() {
    static std::map<int, DialogTemplate> templates;
    return templates;
}

std::map<int, std::shared_ptr<HBITMAP__>>& BitmapResources() {
    static std::map<int, std::shared_ptr<HBITMAP__>> bitmaps;
    return bitmaps;
}

// Turns the Windows-1251 text of the Win32-style calls into the UTF-8 that GTK takes. A null
// pointer counts as empty text.
std::string ToUtf8(const char* text) {
    return Platform::Cp1251ToUtf8(text ? text : "");
}

// IsWindow comes first because a handle may outlive its window, and a stale one must not be
// dereferenced. The cast relies on NewWindow having set both foreign and foreignData. Callers must
// expect null, for a destroyed window as much as for a window of another kind.
Record* RecordOf(HWND window) {
    if (!IsWindow(window) || !window->foreign)
        return nullptr;
    return static_cast<Record*>(window->foreignData);
}

// Four horizontal units make 6 pixels. Multiplying before dividing keeps the fraction until the
// end: 7 units give 42 / 4 = 10 pixels, where dividing first would give 6.
int PixelsX(int units) {
    return units * 6 / 4;
}
// Eight vertical units make 13 pixels, cut to a whole number: 14 units give 182 / 8 = 22.
int PixelsY(int units) {
    return units * 13 / 8;
}

// Returns a new pixbuf whose reference belongs to the caller. When the wanted size differs from
// the bitmap's, a scaled copy is returned and the first pixbuf is released here.
GdkPixbuf* PixbufOf(const HBITMAP__& bitmap, int width, int height) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, bitmap.width, bitmap.height);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    guchar* out = gdk_pixbuf_get_pixels(pixbuf);
    for (int y = 0; y < bitmap.height; ++y)
        for (int x = 0; x < bitmap.width; ++x) {
            DWORD p = bitmap.pixels[static_cast<size_t>(y) * bitmap.width + x];
            // Rows are stepped by the pixbuf's own stride, which may be longer than width * 4. A
            // pixel 0xFF336699 is written as the bytes 33, 66, 99, ff.
            guchar* o = out + y * stride + x * 4;
            o[0] = (p >> 16) & 0xff;
            o[1] = (p >> 8) & 0xff;
            o[2] = p & 0xff;
            o[3] = 0xff; // bitmaps are opaque
        }
    if (width == bitmap.width && height == bitmap.height)
        return pixbuf;
    GdkPixbuf* scaled = gdk_pixbuf_scale_simple(pixbuf, width, height, GDK_INTERP_BILINEAR);
    g_object_unref(pixbuf);
    return scaled;
}

// ---- Toolkit side of the window records -------------------------------------------------
BOOL ForeignShow(HWND window, int command) {
    Record* r = RecordOf(window);
    if (!r || !r->Outer())
        return FALSE;
    GtkWidget* w = r->Outer();
    const BOOL was = gtk_widget_get_visible(w) ? TRUE : FALSE;
    if (command == SW_HIDE) {
        gtk_widget_hide(w);
    } else if (r->window && (command == SW_MINIMIZE || command == SW_SHOWMINIMIZED)) {
        gtk_widget_show(w);
        gtk_window_iconify(GTK_WINDOW(r->window));
        // The flag is set before WM_SIZE goes out. When GTK later reports the same change,
        // OnDialogState sees that the flag already agrees and does not send the message a second
        // time.
        window->minimized = true;
        r->Send(WM_SIZE, SIZE_MINIMIZED, 0);
    } else {
        gtk_widget_show(w);
        // A minimised window comes back on any showing command, not just SW_RESTORE. WM_SIZE is
        // sent only if it really was minimised, so restoring a normal window stays silent.
        if (r->window && (command == SW_RESTORE || window->minimized)) {
            gtk_window_deiconify(GTK_WINDOW(r->window));
            if (window->minimized) {
                window->minimized = false;
                r->Send(WM_SIZE, SIZE_RESTORED, 0);
            }
        }
    }
    return was;
}

BOOL ForeignVisible(HWND window) {
    Record* r = RecordOf(window);
    return r && r->Outer() && gtk_widget_get_visible(r->Outer()) ? TRUE : FALSE;
}

// Sizes of zero or less are refused before the record changes, so a failed call leaves the old
// place intact. For a page or control, x and y count from the corner of the parent's fixed layout.
BOOL ForeignMove(HWND window, int x, int y, int width, int height) {
    Record* r = RecordOf(window);
    if (!r || !r->Outer() || width <= 0 || height <= 0)
        return FALSE;
    r->x = x;
    r->y = y;
    r->width = width;
    r->height = height;
    if (r->window) {
        gtk_window_move(GTK_WINDOW(r->window), x, y);
        gtk_window_resize(GTK_WINDOW(r->window), width, height);
    } else if (Record* parent = RecordOf(r->parent)) {
        gtk_fixed_move(GTK_FIXED(parent->fixed), r->Outer(), x, y);
    }
    // Dialog windows are made non-resizable, and GTK sizes such a window by what its content asks
    // for. The request therefore goes to the fixed layout inside; for a page or control it goes to
    // the outermost widget.
    gtk_widget_set_size_request(r->Outer() == r->window ? r->fixed : r->Outer(), width, height);
    return TRUE;
}

// Answers from the numbers kept in the record, so it needs no finished GTK layout. With x 10, y
// 20, width 100 and height 50, the client rectangle is {0, 0, 100, 50} and the other {10, 20, 110,
// 70}.
BOOL ForeignRect(HWND window, RECT* rect, bool client) {
    Record* r = RecordOf(window);
    if (!r)
        return FALSE;
    if (client)
        *rect = {0, 0, r->width, r->height};
    else
        *rect = {r->x, r->y, r->x + r->width, r->y + r->height};
    return TRUE;
}

void ForeignFocus(HWND window) {
    Record* r = RecordOf(window);
    if (!r || !r->widget)
        return;
    if (r->window)
        gtk_window_present(GTK_WINDOW(r->window));
    else
        gtk_widget_grab_focus(r->widget);
}

// The order matters: children go first, then the signals are cut, then the control's own data and
// the widgets are released, and the record is deleted last. RecordOf cannot be used for this
// window, as IsWindow no longer accepts it, hence the direct cast.
void ForeignDestroy(HWND window) {
    // The window layer has already let go of the window; the record is still ours.
    auto* r = static_cast<Record*>(window->foreignData);
    if (!r)
        return;
    // Controls and pages go with their dialog.
    auto children = r->children;
    for (HWND child : children)
        DestroyWindow(child);
    if (Record* parent = RecordOf(r->parent))
        parent->children.erase(
            std::remove(parent->children.begin(), parent->children.end(), window),
            parent->children.end());
    r->dead = true;
    // No signal may reach the record once it is gone.
    for (GtkWidget* w : {r->window, r->widget, r->frame})
        if (w)
            g_signal_handlers_disconnect_matched(w, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, r);
    // The selection is an object separate from the tree view, so the loop above does not reach its
    // handlers. CreateDialogParamA does not set kind, so isDialog is tested as well before the
    // widget is treated as a tree view.
    if (r->kind == DialogControlKind::TreeView && r->widget && !r->isDialog)
        g_signal_handlers_disconnect_matched(gtk_tree_view_get_selection(GTK_TREE_VIEW(r->widget)),
                                             G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, r);
    Platform::Dialogs::ReleaseControl(*r);
    // A top-level window takes the widgets inside it along when it is destroyed. Records with a
    // parent are therefore left to that parent's widget here.
    if (r->Outer() && !r->parent)
        gtk_widget_destroy(r->Outer());
    r->self = nullptr;
    delete r;
    window->foreignData = nullptr;
}

// The entries are matched by position, so their order must follow the members of ForeignWindowOps.
const ForeignWindowOps g_ops = {ForeignShow, ForeignVisible, ForeignMove,
                                ForeignRect, ForeignFocus,   ForeignDestroy};

// Handles the GTK events that are already waiting and returns without blocking. EnsureGtk hands it
// to the window layer once a display is open; events beyond the budget wait for the next call.
void Pump() {
    int budget = 1000; // never spin forever on a busy toolkit
    while (gtk_events_pending() && budget-- > 0)
        gtk_main_iteration_do(FALSE);
}

// ---- Dialog windows ---------------------------------------------------------------------
LRESULT DialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Record* r = RecordOf(window);
    if (!r || !r->dialogProc)
        return 0;
    const INT_PTR answer = r->dialogProc(window, message, wParam, lParam);
    if (!answer && message == WM_CLOSE && !r->parent) // as the default dialog procedure
        ShowWindow(window, SW_HIDE);
    return answer;
}

// Returning TRUE stops GTK from destroying the window by itself, which would leave the record
// pointing at a dead widget.
gboolean OnDialogDelete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* r = static_cast<Record*>(data);
    if (r->self)
        SendMessageA(r->self, WM_CLOSE, 0, 0);
    return TRUE; // the window stays; the procedure decides
}

// Catches minimising and restoring done through the window manager. A change that ForeignShow has
// already recorded is dropped, so the dialog gets one WM_SIZE for it.
gboolean OnDialogState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto* r = static_cast<Record*>(data);
    if (!r->self || !(event->changed_mask & GDK_WINDOW_STATE_ICONIFIED))
        return FALSE;
    const bool minimised = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    if (minimised == r->self->minimized)
        return FALSE;
    r->self->minimized = minimised;
    r->Send(WM_SIZE, minimised ? SIZE_MINIMIZED : SIZE_RESTORED, 0);
    return FALSE;
}

// Serves both focus signals and tells them apart by event->in. The low word of wParam says active
// or inactive, the high word whether the window is minimised.
gboolean OnDialogFocus(GtkWidget*, GdkEventFocus* event, gpointer data) {
    auto* r = static_cast<Record*>(data);
    if (r->self)
        r->Send(WM_ACTIVATE, MAKEWPARAM(event->in ? WA_ACTIVE : WA_INACTIVE, r->self->minimized),
                0);
    return FALSE;
}

} // namespace

// ---- Records -------------------------------------------------------------------------------
namespace Platform::Dialogs {

// The widget to show, hide, place or measure: the window of a top-level dialog, the frame around a
// page or framed control, or else the bare widget.
GtkWidget* Record::Outer() const {
    return window ? window : (frame ? frame : widget);
}

LRESULT Record::Send(UINT message, WPARAM wParam, LPARAM lParam) {
    return self ? SendMessageA(self, message, wParam, lParam) : 0;
}

// Tells the parent as Win32 does: id in the low word, code in the high word, the control's handle
// in lParam. Nothing is sent while suppress is set, nor when the parent is gone.
void Record::Command(UINT code) {
    Record* d = RecordOf(parent);
    if (d && self && !suppress)
        d->Send(WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(self));
}

void Record::Notify(UINT code) {
    Record* d = RecordOf(parent);
    if (!d || !self || suppress)
        return;
    // The header lives on the stack. That is enough because SendMessageA returns after the handler
    // has run, but a handler must not keep the pointer.
    NMHDR header{self, static_cast<UINT_PTR>(id), code};
    d->Send(WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&header));
}

// Ties record and window to each other before the window layer learns of the window, so that a
// lookup finds both sides complete. From here on ForeignDestroy deletes the record.
HWND NewWindow(Record* record, WNDPROC proc, const char* className) {
    auto* window = new HWND__;
    window->proc = proc;
    window->className = className;
    window->foreign = &g_ops;
    window->foreignData = record;
    record->self = window;
    Platform::AddForeignWindow(window);
    return window;
}

Record* Find(HWND window) {
    return RecordOf(window);
}

// A template's units are those of an 8-point font: 4 by 8 units are one
// average character of it (MapDialogRect), and Win32 draws its controls
// within their rectangles with that font and thin margins. The dialogs made
// from templates (class "orvane-dialog") take that font and such margins, so
// that a control fits the place its template gives it; the toolkit's own
// dialogs (files, colours) keep its look.
constexpr char DialogStyle[] = R"(
.orvane-dialog { font-family: Sans; font-size: 8pt; }
.orvane-dialog entry { min-height: 0; padding: 0 3px; }
.orvane-dialog button { min-height: 0; min-width: 0; padding: 0 2px; }
.orvane-dialog button.image-button { padding: 0; }
.orvane-dialog combobox button { padding: 0 2px; }
.orvane-dialog checkbutton, .orvane-dialog radiobutton { min-height: 0; padding: 0; }
.orvane-dialog check, .orvane-dialog radio { min-width: 11px; min-height: 11px; margin: 0 3px 0 0; }
.orvane-dialog scale { min-height: 0; padding: 0; }
.orvane-dialog notebook tab { min-height: 0; padding: 2px 6px; }
.orvane-dialog progressbar trough, .orvane-dialog progressbar progress { min-height: 6px; }
.orvane-dialog treeview.view header button { padding: 0 2px; }
)";

// The first call decides for the whole run: success and failure are both remembered, so a failed
// start prints its message once and is not tried again.
bool EnsureGtk() {
    static int state = 0; // 0 untried, 1 ready, 2 no display or no GTK
    if (state == 0) {
        std::string missing;
        if (!OpenGtk(missing)) {
            state = 2;
            std::fprintf(stderr, "dialogs: %s, dialogs are not shown\n", missing.c_str());
            return false;
        }
        // This has to come before gtk_init_check, which would otherwise take the user's locale and
        // could turn the decimal point into a comma.
        gtk_disable_setlocale(); // number text stays in the "C" form
        // A display that is named may refuse a connection for a moment when
        // the machine is busy: it gets three tries before dialogs go.
        const char* named = std::getenv("DISPLAY");
        bool opened = gtk_init_check(nullptr, nullptr);
        // Two retries with 200 ms before each add at most 400 ms of waiting. With DISPLAY unset or
        // empty there is no retry.
        for (int retry = 0; !opened && named && *named && retry < 2; ++retry) {
            g_usleep(200 * 1000);
            opened = gtk_init_check(nullptr, nullptr);
        }
        if (opened) {
            state = 1;
            Platform::SetForeignPump(Pump);
            GtkCssProvider* css = gtk_css_provider_new();
            gtk_css_provider_load_from_data(css, DialogStyle, -1, nullptr);
            gtk_style_context_add_provider_for_screen(gdk_screen_get_default(),
                                                      GTK_STYLE_PROVIDER(css),
                                                      GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
            g_object_unref(css);
        } else {
            state = 2;
            std::fprintf(stderr, "dialogs: no display, dialogs are not shown\n");
        }
    }
    return state == 1;
}

// Each call makes a new pixbuf, and the caller has to release it, unlike the one ImageOfList
// returns.
GdkPixbuf* PixbufOfBitmap(HBITMAP bitmap, int width, int height) {
    return bitmap ? PixbufOf(*bitmap, width, height) : nullptr;
}

// The pixbuf stays owned by the list, so a caller that needs it beyond the list's life must take
// its own reference. A part of another size is stretched to the list's: one of 10 by 16 in a 16 by
// 16 list is shown 16 wide.
GdkPixbuf* ImageOfList(HIMAGELIST list, int index) {
    if (!list || index < 0 || index >= static_cast<int>(list->parts.size()))
        return nullptr;
    // Resizing comes before the reference below is taken, since it may move the vector's storage.
    // New slots are null, which marks images not made yet.
    list->images.resize(list->parts.size(), nullptr);
    GdkPixbuf*& image = list->images[static_cast<size_t>(index)];
    if (!image)
        image = PixbufOf(list->parts[static_cast<size_t>(index)], list->cx, list->cy);
    return image;
}

} // namespace Platform::Dialogs

using Platform::Dialogs::EnsureGtk;

bool DialogsAvailable() {
    return EnsureGtk();
}

// The template is copied, and registering the same id again replaces the earlier one.
void RegisterDialogTemplate(const DialogTemplate& dialogTemplate) {
    Templates()[dialogTemplate.id] = dialogTemplate;
}

// Converts the corners, not the size: {4, 8, 40, 16} becomes {6, 13, 60, 26}. The dialog handle is
// unused because one scale serves all dialogs.
BOOL MapDialogRect(HWND, RECT* rect) {
    if (!rect)
        return FALSE;
    *rect = {PixelsX(rect->left), PixelsY(rect->top), PixelsX(rect->right), PixelsY(rect->bottom)};
    return TRUE;
}

HWND CreateDialogParamA(HINSTANCE, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
    // The name is not read as text: the pointer itself carries the number of the template, as
    // MAKEINTRESOURCE makes it.
    const auto id = static_cast<int>(reinterpret_cast<std::uintptr_t>(templateName));
    auto it = Templates().find(id);
    if (it == Templates().end() || !EnsureGtk())
        return nullptr;
    const DialogTemplate& t = it->second;
    Record* parentRecord = RecordOf(parent);
    auto* r = new Record;
    r->isDialog = true;
    r->dialogProc = proc;
    r->id = t.id;
    r->width = PixelsX(t.cx);
    r->height = PixelsY(t.cy);
    r->fixed = gtk_fixed_new();
    gtk_widget_set_size_request(r->fixed, r->width, r->height);
    // A child template without a usable parent record takes the other branch and gets a window of
    // its own.
    if (t.child && parentRecord) {
        // A page: a fixed layout inside its parent's, hidden until shown. The
        // toolkit's controls take more room than the template's units give
        // them, and a screen may be shorter than the dialog: when the place
        // the parent gives the page is shorter than its controls, it scrolls
        // up and down (never sideways, so that nothing hides at its right).
        r->parent = parent;
        r->widget = r->fixed;
        r->frame = gtk_scrolled_window_new(nullptr, nullptr);
        gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(r->frame), GTK_POLICY_NEVER,
                                       GTK_POLICY_AUTOMATIC);
        gtk_container_add(GTK_CONTAINER(r->frame), r->fixed);
        gtk_widget_set_size_request(r->frame, r->width, r->height);
        gtk_fixed_put(GTK_FIXED(parentRecord->fixed), r->frame, 0, 0);
    } else {
        r->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_style_context_add_class(gtk_widget_get_style_context(r->window), "orvane-dialog");
        gtk_window_set_title(GTK_WINDOW(r->window), ToUtf8(t.title.c_str()).c_str());
        gtk_window_set_resizable(GTK_WINDOW(r->window), FALSE);
        gtk_container_add(GTK_CONTAINER(r->window), r->fixed);
        gtk_widget_show(r->fixed);
        // The record is the data of these handlers, and ForeignDestroy finds them by that pointer
        // to disconnect them. A handler connected with other data would survive the record.
        g_signal_connect(r->window, "delete-event", G_CALLBACK(OnDialogDelete), r);
        g_signal_connect(r->window, "window-state-event", G_CALLBACK(OnDialogState), r);
        g_signal_connect(r->window, "focus-in-event", G_CALLBACK(OnDialogFocus), r);
        g_signal_connect(r->window, "focus-out-event", G_CALLBACK(OnDialogFocus), r);
        r->widget = r->window;
    }
    HWND dialog = NewWindow(r, DialogWindowProc, "#32770");
    if (parentRecord && t.child)
        parentRecord->children.push_back(dialog);
    // Radio buttons that follow each other in the template share one group, and any other control
    // ends it. Radio, radio, check box, radio therefore makes two groups, the second with a single
    // button.
    GSList* radioGroup = nullptr;
    for (const DialogControl& c : t.controls) {
        if (c.kind != DialogControlKind::RadioButton)
            radioGroup = nullptr;
        HWND control = Platform::Dialogs::CreateControl(dialog, c, &radioGroup);
        if (control)
            r->children.push_back(control);
    }
    // For a top-level dialog the content is shown but not the window, which stays hidden until
    // ShowWindow. This runs before WM_INITDIALOG, so controls the procedure hides there remain
    // hidden.
    gtk_widget_show_all(r->Outer() == r->window ? r->fixed : r->Outer());
    // Pages inside the dialog stay as they are; controls are all shown.
    SendMessageA(dialog, WM_INITDIALOG, 0, param);
    // The procedure may destroy the dialog while handling WM_INITDIALOG, so the handle is tested
    // again before it is returned.
    return IsWindow(dialog) ? dialog : nullptr;
}

namespace {

// Pages are not listed themselves; their controls are gathered by recursion with the same top
// window, so nested offsets need no adding up. The test used here also looks at the ancestors,
// which leaves out controls on a hidden page.
void AddShownControls(const Record& dialog, GtkWidget* top, int left, int upper,
                      std::vector<ShownControl>& shown) {
    for (HWND child : dialog.children) {
        const Record* c = RecordOf(child);
        if (!c || !c->Outer() || !gtk_widget_is_visible(c->Outer()))
            continue;
        if (c->isDialog) {
            AddShownControls(*c, top, left, upper, shown);
            continue;
        }
        int x = 0, y = 0;
        if (!gtk_widget_translate_coordinates(c->Outer(), top, 0, 0, &x, &y))
            continue;
        // The rectangle is the window's screen origin plus the place inside it. With an origin of
        // (100, 50), a control at (10, 20) of 60 by 13 gives {110, 70, 170, 83}.
        shown.push_back(
            {c->id,
             {left + x, upper + y, left + x + gtk_widget_get_allocated_width(c->Outer()),
              upper + y + gtk_widget_get_allocated_height(c->Outer())}});
    }
}

} // namespace

std::vector<ShownControl> ShownControlsOnScreen(HWND dialog) {
    std::vector<ShownControl> shown;
    const Record* r = RecordOf(dialog);
    if (!r || !r->window || !gtk_widget_is_visible(r->window))
        return shown;
    // A window that GTK has not realised yet has no GdkWindow and so no place on the screen; the
    // result is then empty.
    GdkWindow* window = gtk_widget_get_window(r->window);
    int left = 0, upper = 0;
    if (!window)
        return shown;
    gdk_window_get_origin(window, &left, &upper);
    AddShownControls(*r, r->window, left, upper, shown);
    return shown;
}

// Looks at direct children only, so a control on a page must be asked for with the page's handle.
// If ids repeat, the first one created wins.
HWND GetDlgItem(HWND dialog, int id) {
    Record* r = RecordOf(dialog);
    if (!r)
        return nullptr;
    for (HWND child : r->children) {
        Record* c = RecordOf(child);
        if (c && c->id == id)
            return child;
    }
    return nullptr;
}

int GetDlgCtrlID(HWND control) {
    Record* r = RecordOf(control);
    return r ? r->id : 0;
}

// Returns the previous id. A result of 0 may mean an unknown window or an id that was 0.
LONG_PTR SetDlgCtrlID(HWND window, int id) {
    Record* r = RecordOf(window);
    if (!r)
        return 0;
    const int old = r->id;
    r->id = id;
    return old;
}

HWND GetParent(HWND window) {
    Record* r = RecordOf(window);
    return r ? r->parent : nullptr;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND control = GetDlgItem(dialog, id);
    return control ? SendMessageA(control, message, wParam, lParam) : 0;
}

int GetWindowTextA(HWND window, LPSTR text, int size) {
    if (!text || size <= 0)
        return 0;
    // The buffer is emptied before anything can fail, so the caller gets a terminated string even
    // for an unknown window.
    text[0] = '\0';
    if (!IsWindow(window))
        return 0;
    return static_cast<int>(SendMessageA(window, WM_GETTEXT, static_cast<WPARAM>(size),
                                         reinterpret_cast<LPARAM>(text)));
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int size) {
    if (!text || size <= 0)
        return 0;
    text[0] = '\0';
    HWND control = GetDlgItem(dialog, id);
    return control ? static_cast<UINT>(GetWindowTextA(control, text, size)) : 0;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    HWND control = GetDlgItem(dialog, id);
    return control ? SetWindowTextA(control, text) : FALSE;
}

// A missing control also yields 0 from the message call, so the second lookup is what tells
// success from absence.
BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    return SendDlgItemMessageA(dialog, id, BM_SETCHECK, check, 0) == 0 && GetDlgItem(dialog, id)
               ? TRUE
               : FALSE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    return static_cast<UINT>(SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0));
}

// The result says whether the window was disabled before, as in Win32, so FALSE is no sign of
// failure. Disabling a dialog greys its whole content, since GTK passes insensitivity down.
BOOL EnableWindow(HWND window, BOOL enable) {
    Record* r = RecordOf(window);
    if (!r || !r->widget)
        return FALSE;
    const BOOL wasDisabled = gtk_widget_get_sensitive(r->widget) ? FALSE : TRUE;
    gtk_widget_set_sensitive(r->widget, enable ? TRUE : FALSE);
    return wasDisabled;
}

LRESULT CallWindowProcA(WNDPROC previous, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return previous ? previous(window, message, wParam, lParam) : 0;
}

// ---- Bitmaps and image lists ----------------------------------------------------------------
HBITMAP CreateBitmap32(int width, int height, const DWORD* argbPixels) {
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096)
        return nullptr;
    auto* bitmap = new HBITMAP__;
    bitmap->width = width;
    bitmap->height = height;
    bitmap->pixels.assign(static_cast<size_t>(width) * height, 0);
    if (argbPixels)
        std::copy(argbPixels, argbPixels + bitmap->pixels.size(), bitmap->pixels.begin());
    return bitmap;
}

// A pixel count that does not match the size is ignored without a message, and whatever was
// registered under the id stays. This check is what lets LoadBitmapResource index the source
// freely.
void RegisterBitmapResource(int id, int width, int height, const std::vector<DWORD>& argbPixels) {
    if (width <= 0 || height <= 0 ||
        argbPixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
        return;
    auto bitmap = std::make_shared<HBITMAP__>();
    bitmap->width = width;
    bitmap->height = height;
    bitmap->pixels = argbPixels;
    BitmapResources()[id] = bitmap;
}

// Returns a fresh copy for the caller to delete, so changes to it do not reach the registered one.
// A width or height of zero or less means the source's own; sizes above 4096 fail in
// CreateBitmap32.
HBITMAP LoadBitmapResource(int id, int width, int height) {
    auto it = BitmapResources().find(id);
    if (it == BitmapResources().end())
        return nullptr;
    const HBITMAP__& source = *it->second;
    if (width <= 0)
        width = source.width;
    if (height <= 0)
        height = source.height;
    HBITMAP bitmap = CreateBitmap32(width, height, nullptr);
    if (!bitmap)
        return nullptr;
    // Going from 16 to 32 pixels wide, x 5 reads source column 5 * 16 / 32 = 2 and x 31 reads
    // column 15. As x stays below width, the result stays below the source width.
    for (int y = 0; y < height; ++y) // nearest pixel
        for (int x = 0; x < width; ++x)
            bitmap->pixels[static_cast<size_t>(y) * width + x] =
                source.pixels[static_cast<size_t>(y * source.height / height) * source.width +
                              x * source.width / width];
    return bitmap;
}

BOOL DeleteObject(HBITMAP bitmap) {
    delete bitmap;
    return bitmap ? TRUE : FALSE;
}

BOOL GetBitmapPixels(HBITMAP bitmap, int* width, int* height, std::vector<DWORD>* argbPixels) {
    if (!bitmap)
        return FALSE;
    if (width)
        *width = bitmap->width;
    if (height)
        *height = bitmap->height;
    if (argbPixels)
        *argbPixels = bitmap->pixels;
    return TRUE;
}

HIMAGELIST ImageList_Create(int cx, int cy, UINT, int initial, int) {
    if (cx <= 0 || cy <= 0 || cx > 256 || cy > 256)
        return nullptr;
    auto* list = new HIMAGELIST_;
    list->cx = cx;
    list->cy = cy;
    // The initial count reserves room and adds no images. A negative one is raised to 0, since as
    // size_t it would become a huge number.
    list->parts.reserve(static_cast<size_t>(std::max(initial, 0)));
    return list;
}

// Returns the index of the first image added, or -1. The pixels are copied, so the caller still
// owns the bitmap and may delete it afterwards; the mask is not used.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP) {
    if (!list || !image)
        return -1;
    // A strip of images side by side, as resource bitmaps often are.
    const int count = std::max(1, image->width / list->cx);
    const int first = static_cast<int>(list->parts.size());
    for (int i = 0; i < count; ++i) {
        HBITMAP__ part;
        part.width = std::min(list->cx, image->width);
        part.height = image->height;
        part.pixels.resize(static_cast<size_t>(part.width) * part.height);
        // Image i begins i * cx columns into the strip: for i 2, x 3, y 1 in a strip 64 wide, the
        // source index is 64 + 32 + 3 = 99.
        for (int y = 0; y < part.height; ++y)
            for (int x = 0; x < part.width; ++x)
                part.pixels[static_cast<size_t>(y) * part.width + x] =
                    image->pixels[static_cast<size_t>(y) * image->width + i * list->cx + x];
        list->parts.push_back(std::move(part));
    }
    return first;
}

int ImageList_GetImageCount(HIMAGELIST list) {
    return list ? static_cast<int>(list->parts.size()) : 0;
}

BOOL ImageList_Destroy(HIMAGELIST list) {
    if (!list)
        return FALSE;
    // Slots are null for images that were not shown. Only the list's own reference is dropped, so
    // a pixbuf that a GTK widget still holds lives on.
    for (GdkPixbuf* p : list->images)
        if (p)
            g_object_unref(p);
    delete list;
    return TRUE;
}
