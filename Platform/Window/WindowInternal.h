// What the window layer shares with the rest of the platform library (not with
// the engine): the window record behind an HWND, the SDL window of an HWND,
// starting SDL video, and the virtual-key mapping of SDL keys.
#pragma once

#include "Window/Window.h"

#include <string>

struct SDL_Window;

struct HWND__ {
    SDL_Window* sdl = nullptr;
    unsigned id = 0; // SDL window id
    WNDPROC proc = nullptr;
    std::string className;
    DWORD style = 0;
    bool doubleClicks = false;
    bool minimized = false;
    HCURSOR classCursor = nullptr;
    LONG_PTR userData = 0;
};

namespace Platform {

bool EnsureVideo();                   // SDL video started (false when unavailable)
SDL_Window* SdlWindowOf(HWND window); // null for unknown windows
HWND WindowOfSdlId(unsigned id);
int VirtualKeyOfSdlKey(int sdlKeycode); // 0 when unmapped
int SdlKeyOfVirtualKey(int virtualKey); // SDLK_UNKNOWN (0) when unmapped

} // namespace Platform
