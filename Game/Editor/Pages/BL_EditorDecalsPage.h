// The Decals page of the editor dialog (dialog 127): the Decal Path Tool.
#pragma once

#include "Dialogs/Dialogs.h"

INT_PTR BLEditorDecalsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
// The page's template; after the editor's own resources.
void BLEditorRegisterDecalsPage();
