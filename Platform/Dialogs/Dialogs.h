// Windows dialogs and common controls the editor calls, on GTK3: dialog
// templates written in code like resource scripts (ids, positions in dialog
// units on a fixed layout), modeless dialogs with dialog procedures, the
// controls as GTK widgets (tab, trackbar, edit, combo box, tree view with image
// lists, buttons with images, check and radio boxes, progress bars, tool tips),
// the open/save file and colour dialogs, and a queue of answers for tests.
// A dialog is a top-level window beside the SDL window; the window layer's
// message pump pumps GTK. Texts are Windows-1251 bytes, UTF-8 at the GTK edge.
// GTK is loaded when the first dialog is made, not at start. Without a display,
// or without GTK, no dialog is made (logged once).
#pragma once

#include "Window/Window.h"

#include <string>
#include <vector>

// ---- Types ---------------------------------------------------------------------------
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
struct HBITMAP__;
using HBITMAP = HBITMAP__*;
struct HIMAGELIST_;
using HIMAGELIST = HIMAGELIST_*;
struct TREEITEM_;
using HTREEITEM = TREEITEM_*;

struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};

// ---- Messages and notifications --------------------------------------------------------
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_HSCROLL = 0x0114;

// Edit boxes.
constexpr UINT EM_LIMITTEXT = 0x00C5;
constexpr UINT EN_SETFOCUS = 0x0100;
constexpr UINT EN_KILLFOCUS = 0x0200;
constexpr UINT EN_CHANGE = 0x0300;
// Buttons, check and radio boxes.
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_SETIMAGE = 0x00F7;
constexpr UINT BN_CLICKED = 0;
constexpr UINT BST_UNCHECKED = 0;
constexpr UINT BST_CHECKED = 1;
constexpr UINT IMAGE_BITMAP = 0;
// Trackbars.
constexpr UINT TBM_GETPOS = WM_USER;
constexpr UINT TBM_GETRANGEMIN = WM_USER + 1;
constexpr UINT TBM_GETRANGEMAX = WM_USER + 2;
constexpr UINT TBM_SETPOS = WM_USER + 5;
constexpr UINT TBM_SETRANGE = WM_USER + 6;
constexpr UINT TB_THUMBPOSITION = 4;
constexpr UINT TB_THUMBTRACK = 5;
constexpr UINT TB_ENDTRACK = 8;
// Tab controls.
constexpr UINT TCM_FIRST = 0x1300;
constexpr UINT TCM_GETITEMCOUNT = TCM_FIRST + 4;
constexpr UINT TCM_INSERTITEMA = TCM_FIRST + 7;
constexpr UINT TCM_GETCURSEL = TCM_FIRST + 11;
constexpr UINT TCM_SETCURSEL = TCM_FIRST + 12;
constexpr UINT TCM_ADJUSTRECT = TCM_FIRST + 40;
constexpr UINT TCIF_TEXT = 0x1;
constexpr UINT TCIF_IMAGE = 0x2;
constexpr UINT TCIF_PARAM = 0x8;
constexpr UINT TCN_SELCHANGE = static_cast<UINT>(-551);
constexpr UINT TCN_SELCHANGING = static_cast<UINT>(-552);
struct TCITEMA {
    UINT mask;
    DWORD dwState;
    DWORD dwStateMask;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
};
// Combo boxes.
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_GETLBTEXT = 0x0148;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT CBN_SELCHANGE = 1;
constexpr LRESULT CB_ERR = -1;
// Progress bars.
constexpr UINT PBM_SETRANGE = WM_USER + 1;
constexpr UINT PBM_SETPOS = WM_USER + 2;
constexpr UINT PBM_GETPOS = WM_USER + 8;
// Tree views.
constexpr UINT TV_FIRST = 0x1100;
constexpr UINT TVM_INSERTITEMA = TV_FIRST + 0;
constexpr UINT TVM_DELETEITEM = TV_FIRST + 1;
constexpr UINT TVM_GETCOUNT = TV_FIRST + 5;
constexpr UINT TVM_SETIMAGELIST = TV_FIRST + 9;
constexpr UINT TVM_GETNEXTITEM = TV_FIRST + 10;
constexpr UINT TVM_SELECTITEM = TV_FIRST + 11;
constexpr UINT TVM_GETITEMA = TV_FIRST + 12;
constexpr UINT TVGN_CARET = 0x9;
constexpr UINT TVIF_TEXT = 0x1;
constexpr UINT TVIF_IMAGE = 0x2;
constexpr UINT TVIF_PARAM = 0x4;
constexpr UINT TVN_SELCHANGEDA = static_cast<UINT>(-402);
inline HTREEITEM const TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x10000));
inline HTREEITEM const TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFE));
struct TVITEMA {
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    UINT stateMask;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int cChildren;
    LPARAM lParam;
};
struct TVINSERTSTRUCTA {
    HTREEITEM hParent;
    HTREEITEM hInsertAfter;
    TVITEMA item;
};
// Tool tips.
constexpr UINT TTM_ADDTOOLA = WM_USER + 4;
constexpr UINT TTS_ALWAYSTIP = 0x01;
constexpr UINT TTS_NOPREFIX = 0x02;
constexpr UINT TTS_BALLOON = 0x40;
constexpr UINT TTF_IDISHWND = 0x0001;
constexpr UINT TTF_SUBCLASS = 0x0010;
struct TOOLINFOA {
    UINT cbSize;
    UINT uFlags;
    HWND hwnd;
    UINT_PTR uId;
    RECT rect;
    HINSTANCE hinst;
    LPSTR lpszText;
    LPARAM lParam;
};

// ---- Templates -------------------------------------------------------------------------
enum class DialogControlKind {
    Static,
    GroupBox,
    PushButton,
    CheckBox,
    RadioButton, // consecutive radio buttons form one group
    Edit,
    Trackbar,
    ComboBox,
    TabControl,
    TreeView,
    ProgressBar,
    ListView, // report view; ListViewDialogs.h has its messages and styles
};

struct DialogControl {
    DialogControlKind kind;
    int id;
    std::string text; // Windows-1251
    int x, y, cx, cy; // dialog units
    bool disabled = false;
    DWORD style = 0; // list views: LVS_* bits; edits: ES_NUMBER
};

// An edit box that takes only the digits 0-9 from typing and pasting; the
// program's own SetWindowText is not filtered.
constexpr DWORD ES_NUMBER = 0x2000;

struct DialogTemplate {
    int id = 0;
    std::string title;  // Windows-1251
    int cx = 0, cy = 0; // dialog units
    bool child = false; // a page placed inside its parent dialog
    std::vector<DialogControl> controls;
};

// Registers (or replaces) a template under its id, as a resource script would.
void RegisterDialogTemplate(const DialogTemplate& dialogTemplate);
// Pixels of a dialog-unit rectangle: 6 by 13 pixels per 4 by 8 units.
BOOL MapDialogRect(HWND dialog, RECT* rect);

// A 32-bit top-down BGRA bitmap (as a DIB section) and the named bitmap
// resources registered by the program.
HBITMAP CreateBitmap32(int width, int height, const DWORD* argbPixels);
void RegisterBitmapResource(int id, int width, int height, const std::vector<DWORD>& argbPixels);
HBITMAP LoadBitmapResource(int id, int width, int height); // scaled; null when unknown
BOOL DeleteObject(HBITMAP bitmap);
BOOL GetBitmapPixels(HBITMAP bitmap, int* width, int* height, std::vector<DWORD>* argbPixels);

constexpr UINT ILC_COLOR24 = 0x18;
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask); // index or -1
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_Destroy(HIMAGELIST list);

// ---- Dialogs ---------------------------------------------------------------------------
// Null when the template is unknown or there is no display. The procedure gets
// WM_INITDIALOG with the parameter before the call returns.
HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc,
                        LPARAM param);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND control);
HWND GetParent(HWND window);
LONG_PTR SetDlgCtrlID(HWND window, int id);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int size);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
int GetWindowTextA(HWND window, LPSTR text, int size);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL EnableWindow(HWND window, BOOL enable);
LRESULT CallWindowProcA(WNDPROC previous, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
HWND CreateToolTipWindow(HWND owner, DWORD style); // a tool-tip window for TTM_ADDTOOLA
bool DialogsAvailable();                           // a display to show dialogs on

// Where a player finds a shown dialog's controls: each shown control of the
// dialog and of its shown pages, with its id and its rectangle on the screen
// as the toolkit laid it out. Empty when the dialog is not shown.
struct ShownControl {
    int id;
    RECT screen;
};
std::vector<ShownControl> ShownControlsOnScreen(HWND dialog);

#include "Dialogs/ListViewDialogs.h"

// ---- Common dialogs --------------------------------------------------------------------
constexpr DWORD OFN_OVERWRITEPROMPT = 0x2;
constexpr DWORD OFN_NOCHANGEDIR = 0x8;
constexpr DWORD OFN_PATHMUSTEXIST = 0x800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x1000;
struct OPENFILENAMEA {
    HWND hwndOwner;
    LPCSTR lpstrFilter; // pairs of "name\0pattern;pattern\0", ended by "\0"
    LPSTR lpstrFile;
    DWORD nMaxFile;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
};
// TRUE with the chosen path in lpstrFile; FALSE when cancelled, no display or
// the path does not fit. The process's current folder is left as it was.
BOOL GetOpenFileNameA(OPENFILENAMEA* request);
BOOL GetSaveFileNameA(OPENFILENAMEA* request);

constexpr DWORD CC_RGBINIT = 0x1;
struct CHOOSECOLORA {
    HWND hwndOwner;
    COLORREF rgbResult; // 0x00BBGGRR
    COLORREF* lpCustColors;
    DWORD Flags;
};
BOOL ChooseColorA(CHOOSECOLORA* request);

// ---- Answers for tests -------------------------------------------------------------------
// While answers are queued, message boxes, file dialogs and colour dialogs take
// the next one instead of asking; the question asked is recorded.
struct DialogAnswer {
    enum class Kind { MessageBox, File, Colour } kind = Kind::MessageBox;
    int button = IDOK;    // message box
    std::string path;     // file dialog ("" = cancel), Windows-1251
    bool accepted = true; // colour dialog
    COLORREF colour = 0;
};
void PushDialogAnswer(const DialogAnswer& answer);
void ClearDialogAnswers();
size_t PendingDialogAnswers();
const std::vector<std::string>& AskedDialogs(); // "caption|text" or "file|title"
const std::string& LastFileDialogFolder();      // the folder the last file dialog opened in
