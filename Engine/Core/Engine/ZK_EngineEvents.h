// Window-message handlers the host forwards to the engine: activation, menu
// loops, resize, mouse move and cursor. Each returns the window procedure's result.
#pragma once

#include "System/Win32.h"

namespace Zelkor {

class ZKEventHandlers {
public:
    static LRESULT Activate(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT EnterMenuLoop(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT ExitMenuLoop(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT Resize(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static void ResizeWindow(int width, int height);
    static LRESULT MouseMove(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT SetCursor(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

} // namespace Zelkor
