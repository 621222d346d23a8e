// Stand-in: the seven pages of the editor dialog; their procedures answer
// nothing yet, so each page shows its empty dialog.
#pragma once

#include "Dialogs/Dialogs.h"
#include "Editor/Pages/BL_EditorDecalsPage.h"
#include "Editor/Pages/BL_EditorMapPage.h"
#include "Editor/Pages/BL_EditorObjectsPage.h"
#include "Editor/Pages/BL_EditorPSGroupsPage.h"
#include "Editor/Pages/BL_EditorWaterPage.h"

inline INT_PTR BLEditorPageStandInProc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG ? 1 : 0;
}

inline INT_PTR BLEditorTerrainPageProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return BLEditorPageStandInProc(w, m, wp, lp);
}
INT_PTR BLEditorParticlesPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
