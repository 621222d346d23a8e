// The Water page's dialog (129): its template and the procedure the editor's
// page table holds.
#pragma once

#include "Dialogs/Dialogs.h"

INT_PTR BLEditorWaterPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
void BLEditorRegisterWaterPageTemplate();
