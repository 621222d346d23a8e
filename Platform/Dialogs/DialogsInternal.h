// What the dialog layer's files share: the toolkit side of a dialog or control
// window record.
#pragma once

#include "Dialogs/Dialogs.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

typedef struct _GtkWidget GtkWidget;
typedef struct _GdkPixbuf GdkPixbuf;
typedef struct _GtkTreeStore GtkTreeStore;
typedef struct _GtkListStore GtkListStore;
typedef struct _GSList GSList;

namespace Platform::Dialogs {

struct Record {
    HWND self = nullptr;
    HWND parent = nullptr; // the dialog of a control or page
    bool isDialog = false;
    bool dead = false;
    DLGPROC dialogProc = nullptr;
    DialogControlKind kind = DialogControlKind::Static;
    int id = 0;
    int x = 0, y = 0, width = 0, height = 0; // pixels
    GtkWidget* window = nullptr;             // top-level window of a dialog
    GtkWidget* fixed = nullptr;              // fixed layout of a dialog
    GtkWidget* frame = nullptr; // outer widget of a control when it differs from widget
    GtkWidget* widget = nullptr;
    std::vector<HWND> children;
    // Notifications are held back while the program itself changes the control.
    bool suppress = false;
    // Control state.
    int limit = 0;            // edit: characters typed, 0 = no limit
    bool digitsOnly = false;  // edit: ES_NUMBER
    bool settingText = false; // the program's own text: no limit
    bool keyReachedDefault = false;
    bool dragging = false; // trackbar
    int rangeMin = 0, rangeMax = 100;
    HIMAGELIST images = nullptr; // tree view
    GtkTreeStore* store = nullptr;
    std::map<std::intptr_t, void*> rows; // tree items: id -> row reference
    std::intptr_t nextRow = 1;
    std::vector<LPARAM> tabParams;
    int progressMin = 0, progressMax = 100, progressPos = 0;
    // List view: the rows' texts, one string column per list column.
    GtkListStore* listStore = nullptr;
    int listColumns = 0;
    DWORD listStyle = 0;
    bool listDoubleClick = false; // the press being released was a double click
    bool listEditing = false;     // a label edit the program started is open

    GtkWidget* Outer() const;
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam);
    void Command(UINT code);
    void Notify(UINT code);
};

Record* Find(HWND window);
bool EnsureGtk();
HWND NewWindow(Record* record, WNDPROC proc, const char* className);
void ReleaseControl(Record& record); // toolkit objects the record owns
HWND CreateControl(HWND dialog, const DialogControl& control, GSList** radioGroup);
GdkPixbuf* PixbufOfBitmap(HBITMAP bitmap, int width, int height); // new reference
GdkPixbuf* ImageOfList(HIMAGELIST list, int index);               // borrowed
// List views (ListView.cpp).
void CreateListView(Record& record);
LRESULT ListViewMessage(Record& record, UINT message, WPARAM wParam, LPARAM lParam);
void ReleaseListView(Record& record);

} // namespace Platform::Dialogs
