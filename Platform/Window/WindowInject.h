// More test-facing event injection: keys by SDL scancode (what DirectInput
// reads) and relative mouse motion, pushed into SDL's queue like real events.
#pragma once

#include "Window/Window.h"

namespace Platform::WindowTest {

void InjectScancode(HWND window, int sdlScancode, bool down);
void InjectMouseMotion(HWND window, int dx, int dy);

} // namespace Platform::WindowTest
