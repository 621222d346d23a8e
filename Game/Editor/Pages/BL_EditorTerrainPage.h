// The Terrain page's dialog (114): its template and the procedure the
// editor's page table holds.
#pragma once

#include "Dialogs/Dialogs.h"

INT_PTR BLEditorTerrainPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
void BLEditorRegisterTerrainPageTemplate();
