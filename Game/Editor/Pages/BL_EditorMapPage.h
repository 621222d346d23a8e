// The Map page's dialog (115) and the "Horizont Config" dialog (128): their
// templates and the procedure the editor's page table holds.
#pragma once

#include "Dialogs/Dialogs.h"

INT_PTR BLEditorMapPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
void BLEditorRegisterMapPageTemplates();
