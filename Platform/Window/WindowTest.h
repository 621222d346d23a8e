// Test-facing event injection for the window layer: pushes SDL events as a
// window system would deliver them, so that the message pump translates them
// into Win32 messages exactly as it does real ones. Headless-safe.
#pragma once

#include "Window/Window.h"

namespace Platform::WindowTest {

void InjectFocus(HWND window, bool gained);
void InjectMinimize(HWND window, bool minimized); // false: restored
void InjectMouseMove(HWND window, int x, int y);  // client coordinates
// button: 1 left, 2 middle, 3 right; clicks 2 makes a double click.
void InjectMouseButton(HWND window, int button, bool down, int x, int y, int clicks = 1);
void InjectMouseWheel(HWND window, int notches); // positive: away from the user
void InjectKey(HWND window, int virtualKey, bool down);
void InjectText(HWND window, const char* utf8);
void InjectClose(HWND window);

} // namespace Platform::WindowTest
