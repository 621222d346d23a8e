// The PS Groups page's dialog (125): its template and the procedure the
// editor's page table holds.
#pragma once

#include "Dialogs/Dialogs.h"

INT_PTR BLEditorGroupsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
void BLEditorRegisterPSGroupsPageTemplate();
