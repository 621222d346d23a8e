// Placeholder until the SDL window layer lands: no windows exist.
#include "Window/Window.h"

BOOL GetClientRect(HWND, RECT* rect) {
    if (rect)
        *rect = RECT{0, 0, 0, 0};
    return FALSE;
}
BOOL ClientToScreen(HWND, POINT*) { return FALSE; }
BOOL SetCursorPos(int, int) { return FALSE; }
BOOL ClipCursor(const RECT*) { return TRUE; }
