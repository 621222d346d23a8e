// The dialog procedures of the editor dialog's seven pages, for the page
// table (BL_Editor.cpp); each page's file holds its own.
#pragma once

#include "Dialogs/Dialogs.h"
#include "Editor/Pages/BL_EditorDecalsPage.h"
#include "Editor/Pages/BL_EditorMapPage.h"
#include "Editor/Pages/BL_EditorObjectsPage.h"
#include "Editor/Pages/BL_EditorPSGroupsPage.h"
#include "Editor/Pages/BL_EditorTerrainPage.h"
#include "Editor/Pages/BL_EditorWaterPage.h"

INT_PTR BLEditorParticlesPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
