// The Objects page of the editor dialog (dialog 123): the model and character
// lists, placing, typed transforms, properties and the generation brush, with
// its "Object generation properties" dialog (126).
#pragma once

#include "Dialogs/Dialogs.h"

INT_PTR BLEditorObjectsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR BLEditorObjectGenerationProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The two dialog templates; after the editor's own resources.
void BLEditorRegisterObjectsPage();
