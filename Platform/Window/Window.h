// Window calls the engine makes (client area, cursor placement and clipping).
#pragma once

#include "System/Win32.h"

BOOL GetClientRect(HWND window, RECT* rect);
BOOL ClientToScreen(HWND window, POINT* point);
BOOL SetCursorPos(int x, int y);
BOOL ClipCursor(const RECT* rect);
