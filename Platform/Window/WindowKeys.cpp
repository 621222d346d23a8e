// The virtual-key numbers of SDL keys, and the event injection tests use: SDL
// events pushed into SDL's queue, which the message pump translates like real
// ones (SDL's own key table does not see them; ours does).
#include "Window/WindowInternal.h"
#include "Window/WindowTest.h"

#include <SDL.h>

#include <cstring>

namespace {

// Translates between virtual keys and SDL keycodes, and queues hand-built SDL events for tests.
// Both directions try arithmetic ranges first and then scan one shared table, so a pair added
// there serves both. Each injector fills a zeroed event, takes its window id from IdOf and hands
// it to PushEvent, which drops it when video cannot start. InjectKey also runs its virtual key
// through the mapping to find the SDL key.
struct KeyPair {
    int vk;
    SDL_Keycode sdl;
};

// Order matters, since both lookups stop at the first match. VK_RETURN appears twice: SDLK_RETURN
// and SDLK_KP_ENTER both become VK_RETURN, but VK_RETURN goes back to SDLK_RETURN because that
// pair comes first.
const KeyPair kKeys[] = {
    {VK_BACK, SDLK_BACKSPACE},
    {VK_TAB, SDLK_TAB},
    {VK_RETURN, SDLK_RETURN},
    {VK_PAUSE, SDLK_PAUSE},
    {VK_CAPITAL, SDLK_CAPSLOCK},
    {VK_ESCAPE, SDLK_ESCAPE},
    {VK_SPACE, SDLK_SPACE},
    {VK_PRIOR, SDLK_PAGEUP},
    {VK_NEXT, SDLK_PAGEDOWN},
    {VK_END, SDLK_END},
    {VK_HOME, SDLK_HOME},
    {VK_LEFT, SDLK_LEFT},
    {VK_UP, SDLK_UP},
    {VK_RIGHT, SDLK_RIGHT},
    {VK_DOWN, SDLK_DOWN},
    {VK_SNAPSHOT, SDLK_PRINTSCREEN},
    {VK_INSERT, SDLK_INSERT},
    {VK_DELETE, SDLK_DELETE},
    {VK_LWIN, SDLK_LGUI},
    {VK_RWIN, SDLK_RGUI},
    {VK_MULTIPLY, SDLK_KP_MULTIPLY},
    {VK_ADD, SDLK_KP_PLUS},
    {VK_SUBTRACT, SDLK_KP_MINUS},
    {VK_DECIMAL, SDLK_KP_PERIOD},
    {VK_DIVIDE, SDLK_KP_DIVIDE},
    {VK_NUMLOCK, SDLK_NUMLOCKCLEAR},
    {VK_SCROLL, SDLK_SCROLLLOCK},
    {VK_LSHIFT, SDLK_LSHIFT},
    {VK_RSHIFT, SDLK_RSHIFT},
    {VK_LCONTROL, SDLK_LCTRL},
    {VK_RCONTROL, SDLK_RCTRL},
    {VK_LMENU, SDLK_LALT},
    {VK_RMENU, SDLK_RALT},
    {VK_OEM_1, SDLK_SEMICOLON},
    {VK_OEM_PLUS, SDLK_EQUALS},
    {VK_OEM_COMMA, SDLK_COMMA},
    {VK_OEM_MINUS, SDLK_MINUS},
    {VK_OEM_PERIOD, SDLK_PERIOD},
    {VK_OEM_2, SDLK_SLASH},
    {VK_OEM_3, SDLK_BACKQUOTE},
    {VK_OEM_4, SDLK_LEFTBRACKET},
    {VK_OEM_5, SDLK_BACKSLASH},
    {VK_OEM_6, SDLK_RIGHTBRACKET},
    {VK_OEM_7, SDLK_QUOTE},
    {VK_RETURN, SDLK_KP_ENTER},
};

// SDL copies the event into its queue, so callers can pass a local that dies on return.
void PushEvent(SDL_Event& e) {
    if (Platform::EnsureVideo())
        SDL_PushEvent(&e);
}

// The record is read only once SdlWindowOf has found its SDL window, so an unknown handle gives 0
// without being dereferenced.
unsigned IdOf(HWND window) {
    return Platform::SdlWindowOf(window) ? window->id : 0;
}

} // namespace

namespace Platform {

int VirtualKeyOfSdlKey(int key) {
    // SDL letter keycodes are lower-case ASCII while virtual keys are upper-case: SDLK_c is 2 past
    // SDLK_a and gives 'C'.
    if (key >= SDLK_a && key <= SDLK_z)
        return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9)
        return '0' + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return VK_F1 + (key - SDLK_F1);
    // SDL places keypad 0 after keypad 9, so it needs its own case below. SDLK_KP_3 gives
    // VK_NUMPAD0 + 1 + 2, which is VK_NUMPAD3.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return VK_NUMPAD0 + 1 + (key - SDLK_KP_1);
    if (key == SDLK_KP_0)
        return VK_NUMPAD0;
    for (const KeyPair& pair : kKeys)
        if (pair.sdl == key)
            return pair.vk;
    return 0;
}

int SdlKeyOfVirtualKey(int vk) {
    if (vk >= 'A' && vk <= 'Z')
        return SDLK_a + (vk - 'A');
    if (vk >= '0' && vk <= '9')
        return SDLK_0 + (vk - '0');
    if (vk >= VK_F1 && vk < VK_F1 + 12)
        return SDLK_F1 + (vk - VK_F1);
    if (vk == VK_NUMPAD0)
        return SDLK_KP_0;
    if (vk > VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9)
        return SDLK_KP_1 + (vk - VK_NUMPAD0 - 1);
    // The table holds only sided modifiers, so the generic ones resolve to the left key. The round
    // trip is not exact: VK_SHIFT becomes SDLK_LSHIFT, which maps back to VK_LSHIFT.
    if (vk == VK_SHIFT)
        return SDLK_LSHIFT;
    if (vk == VK_CONTROL)
        return SDLK_LCTRL;
    if (vk == VK_MENU)
        return SDLK_LALT;
    for (const KeyPair& pair : kKeys)
        if (pair.vk == vk)
            return pair.sdl;
    return SDLK_UNKNOWN;
}

} // namespace Platform

namespace Platform::WindowTest {

void InjectFocus(HWND window, bool gained) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = IdOf(window);
    e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    PushEvent(e);
}

void InjectMinimize(HWND window, bool minimized) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = IdOf(window);
    e.window.event = minimized ? SDL_WINDOWEVENT_MINIMIZED : SDL_WINDOWEVENT_RESTORED;
    PushEvent(e);
}

void InjectMouseMove(HWND window, int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = IdOf(window);
    e.motion.x = x;
    e.motion.y = y;
    PushEvent(e);
}

void InjectMouseButton(HWND window, int button, bool down, int x, int y, int clicks) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = IdOf(window);
    e.button.button = static_cast<Uint8>(button);
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = static_cast<Uint8>(clicks);
    e.button.x = x;
    e.button.y = y;
    PushEvent(e);
}

void InjectMouseWheel(HWND window, int notches) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = IdOf(window);
    e.wheel.y = notches;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    PushEvent(e);
}

void InjectKey(HWND window, int virtualKey, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = IdOf(window);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    // An unmapped virtual key still queues an event, with SDLK_UNKNOWN as its key.
    e.key.keysym.sym = SdlKeyOfVirtualKey(virtualKey);
    e.key.keysym.scancode = SDL_GetScancodeFromKey(e.key.keysym.sym);
    PushEvent(e);
}

void InjectText(HWND window, const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = IdOf(window);
    // Copying one byte less than the buffer keeps the zeroed last byte as terminator, so longer
    // text is cut. Null is sent as empty text.
    std::strncpy(e.text.text, utf8 ? utf8 : "", sizeof e.text.text - 1);
    PushEvent(e);
}

void InjectClose(HWND window) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = IdOf(window);
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    PushEvent(e);
}

} // namespace Platform::WindowTest
