// Scancode and relative-motion injection for tests (see WindowInject.h).
#include "Window/WindowInject.h"
#include "Window/WindowInternal.h"

#include <SDL.h>

namespace Platform::WindowTest {

// Queues hand-built SDL key and motion events, or does nothing when video cannot start. Each
// starts zeroed, and a window that SdlWindowOf does not know gets window id 0.
void InjectScancode(HWND window, int sdlScancode, bool down) {
    if (!Platform::EnsureVideo())
        return;
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = Platform::SdlWindowOf(window) ? window->id : 0;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = static_cast<SDL_Scancode>(sdlScancode);
    e.key.keysym.sym = SDL_GetKeyFromScancode(e.key.keysym.scancode);
    SDL_PushEvent(&e);
}

void InjectMouseMotion(HWND window, int dx, int dy) {
    if (!Platform::EnsureVideo())
        return;
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = Platform::SdlWindowOf(window) ? window->id : 0;
    // Only the relative fields are set; x and y stay 0, whatever the pointer's real position.
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    SDL_PushEvent(&e);
}

} // namespace Platform::WindowTest
