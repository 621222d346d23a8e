// Windows over SDL2: window classes, window objects behind HWNDs, focus and
// activation, client rectangles, and the message queue that the pump fills by
// translating SDL events into Win32 messages (see Window.h for the mapping).
#include "Window/WindowInternal.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <utility>
#include <vector>
#include <strings.h>

namespace {

// Orders class names without regard to case, so "MainWnd" and "MAINWND" are the same key in the
// maps below.
struct NoCase {
    bool operator()(const std::string& a, const std::string& b) const {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    }
};

// Everything the window functions share. The handles in windows are the live ones, and the other
// functions check against that set before touching a handle. The queue holds translated and posted
// messages in order of arrival; quit is a flag beside it, not an entry in it. In keys, bit 0x80
// means held down and bit 0x01 is the toggle state.
struct WindowState {
    std::map<std::string, WNDCLASSA, NoCase> classes;
    std::map<std::string, std::string, NoCase> classNames; // keeps the name texts alive
    std::set<HWND> windows;
    std::deque<MSG> queue;
    HWND focus = nullptr;
    HWND active = nullptr;
    BYTE keys[256] = {};
    POINT cursor{0, 0};
    bool quit = false;
    int quitCode = 0;
};

// The window and cursor state outlive every static object: engine objects
// torn down at exit still release cursors and clips through them.
WindowState& State() {
    static WindowState* state = new WindowState;
    return *state;
}

// Looks the pointer up in the set without dereferencing it, so a handle that was already destroyed
// can be tested and comes back as null.
HWND Live(HWND window) {
    return window && State().windows.count(window) ? window : nullptr;
}

void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Each message is stamped with the time and the cursor position of this moment, so the cursor
    // has to be updated before a mouse message is posted.
    MSG msg{window, message, wParam, lParam, SDL_GetTicks(), State().cursor};
    State().queue.push_back(msg);
}

// From 0x00, a press gives 0x81, the release 0x01, the next press 0x80 and its release 0x00.
// Auto-repeat finds 0x80 already set and leaves the toggle bit alone.
void SetKey(int vk, bool down) {
    if (vk <= 0 || vk > 255)
        return;
    BYTE& key = State().keys[vk];
    if (down && !(key & 0x80))
        key ^= 0x01; // toggled on each press
    key = static_cast<BYTE>(down ? (key | 0x80) : (key & ~0x80));
}

// The generic Shift/Control/Alt keys follow their left and right keys.
void UpdateGenericKeys() {
    // Only the held bit is copied, so the generic key stays down until both its sides are up:
    // releasing left Shift while right Shift is held leaves VK_SHIFT down. The generic toggle bit
    // is not changed here.
    BYTE* k = State().keys;
    auto follow = [k](int generic, int left, int right) {
        bool down = (k[left] | k[right]) & 0x80;
        k[generic] = static_cast<BYTE>(down ? (k[generic] | 0x80) : (k[generic] & ~0x80));
    };
    follow(VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
    follow(VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
    follow(VK_MENU, VK_LMENU, VK_RMENU);
}

// Builds the MK_ flags from the key table, so SetKey must have run for a button before its message
// is posted: a button-down message then includes its own button, and the button-up message no
// longer does.
WPARAM MouseKeys() {
    const BYTE* k = State().keys;
    WPARAM flags = 0;
    if (k[VK_LBUTTON] & 0x80)
        flags |= MK_LBUTTON;
    if (k[VK_RBUTTON] & 0x80)
        flags |= MK_RBUTTON;
    if (k[VK_MBUTTON] & 0x80)
        flags |= MK_MBUTTON;
    if (k[VK_SHIFT] & 0x80)
        flags |= MK_SHIFT;
    if (k[VK_CONTROL] & 0x80)
        flags |= MK_CONTROL;
    return flags;
}

// SDL gives mouse positions relative to the window, while the stored cursor is in screen
// coordinates. A window at 100,50 with the mouse at 20,30 gives 120,80.
void TrackCursor(HWND window, int x, int y) {
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(window->sdl, &wx, &wy);
    State().cursor = {wx + x, wy + y};
}

void TranslateWindowEvent(HWND window, const SDL_WindowEvent& e) {
    int w = 0, h = 0;
    switch (e.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED: {
        // A button press waiting with the focus means the click activated the window.
        SDL_Event pending[8];
        // Peeking leaves the button events in SDL's queue, so the click is still translated later
        // as a message of its own. An error gives a negative count and the loop does not run.
        int count =
            SDL_PeepEvents(pending, 8, SDL_PEEKEVENT, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONDOWN);
        bool click = false;
        for (int i = 0; i < count; ++i)
            click = click || pending[i].button.windowID == e.windowID;
        State().active = State().focus = window;
        Post(window, WM_ACTIVATE,
             MAKEWPARAM(click ? WA_CLICKACTIVE : WA_ACTIVE, window->minimized ? 1 : 0), 0);
        break;
    }
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // Cleared only if this window still holds them, since another window may have gained the
        // focus before this event is handled.
        if (State().active == window)
            State().active = nullptr;
        if (State().focus == window)
            State().focus = nullptr;
        Post(window, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, window->minimized ? 1 : 0), 0);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        // The flag changes as the event is translated, before the program reads the messages, so
        // IsIconic and GetClientRect may be ahead of the WM_SIZE still in the queue.
        window->minimized = true;
        Post(window, WM_SIZE, SIZE_MINIMIZED, 0);
        Post(window, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0);
        break;
    case SDL_WINDOWEVENT_RESTORED:
        window->minimized = false;
        SDL_GetWindowSize(window->sdl, &w, &h);
        Post(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w, h));
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        window->minimized = false;
        SDL_GetWindowSize(window->sdl, &w, &h);
        Post(window, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(w, h));
        break;
    // SDL sends this event for size changes made by the user and by the program alike, so its
    // narrower resize event needs no case here.
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        Post(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(e.data1, e.data2));
        break;
    case SDL_WINDOWEVENT_MOVED:
        Post(window, WM_MOVE, 0, MAKELPARAM(e.data1, e.data2));
        break;
    case SDL_WINDOWEVENT_SHOWN:
        Post(window, WM_SHOWWINDOW, TRUE, 0);
        break;
    case SDL_WINDOWEVENT_HIDDEN:
        Post(window, WM_SHOWWINDOW, FALSE, 0);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        Post(window, WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

// Only posts WM_CLOSE and destroys nothing, so the set is not changed while it is walked. Each
// window procedure may still refuse to close.
void CloseEveryWindow() {
    if (State().windows.empty())
        PostQuitMessage(0);
    for (HWND window : State().windows)
        Post(window, WM_CLOSE, 0, 0);
}

void TranslateEvent(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        // SDL's quit (its SIGINT and SIGTERM handlers, the session ending)
        // asks every window to close, as the system would; with no window
        // left the program's loop is told to quit.
        CloseEveryWindow();
        break;
    case SDL_WINDOWEVENT:
        // Events for a window that is gone, or was never created here, find no handle and are
        // dropped. The other cases do the same.
        if (HWND window = Platform::WindowOfSdlId(e.window.windowID))
            TranslateWindowEvent(window, e.window);
        break;
    case SDL_MOUSEMOTION:
        if (HWND window = Platform::WindowOfSdlId(e.motion.windowID)) {
            TrackCursor(window, e.motion.x, e.motion.y);
            // Goes ahead of the move itself so that the window procedure, or DefWindowProcA on its
            // behalf, can choose the cursor first.
            Post(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
            Post(window, WM_MOUSEMOVE, MouseKeys(), MAKELPARAM(e.motion.x, e.motion.y));
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (HWND window = Platform::WindowOfSdlId(e.button.windowID)) {
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            UINT base;
            int vk;
            switch (e.button.button) {
            case SDL_BUTTON_LEFT:
                base = WM_LBUTTONDOWN;
                vk = VK_LBUTTON;
                break;
            case SDL_BUTTON_RIGHT:
                base = WM_RBUTTONDOWN;
                vk = VK_RBUTTON;
                break;
            case SDL_BUTTON_MIDDLE:
                base = WM_MBUTTONDOWN;
                vk = VK_MBUTTON;
                break;
            // Further mouse buttons produce no message and leave the key table and cursor
            // untouched.
            default:
                return;
            }
            SetKey(vk, down);
            TrackCursor(window, e.button.x, e.button.y);
            // In Win32 numbering the up message follows the down message by 1 and the double click
            // by 2: WM_LBUTTONDOWN is 0x201, up 0x202, double click 0x203. Only windows whose
            // class has CS_DBLCLKS get double clicks; the others see a second plain press.
            UINT message =
                down ? (e.button.clicks == 2 && window->doubleClicks ? base + 2 : base) : base + 1;
            Post(window, message, MouseKeys(), MAKELPARAM(e.button.x, e.button.y));
        }
        break;
    case SDL_MOUSEWHEEL:
        if (HWND window = Platform::WindowOfSdlId(e.wheel.windowID)) {
            // One notch is WHEEL_DELTA, or 120, and positive means away from the user. Flipped
            // ("natural") scrolling reverses SDL's sign, which is undone here.
            int delta = e.wheel.y * WHEEL_DELTA;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
                delta = -delta;
            POINT at = State().cursor; // the wheel message carries screen coordinates
            Post(window, WM_MOUSEWHEEL, MAKEWPARAM(MouseKeys(), delta), MAKELPARAM(at.x, at.y));
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (HWND window = Platform::WindowOfSdlId(e.key.windowID)) {
            bool down = e.type == SDL_KEYDOWN;
            int vk = Platform::VirtualKeyOfSdlKey(e.key.keysym.sym);
            if (!vk)
                break;
            // Read before SetKey changes the table, as it tells a first press from an auto-repeat
            // in lParam below.
            bool wasDown = State().keys[vk] & 0x80;
            SetKey(vk, down);
            UpdateGenericKeys();
            // Messages name the generic modifier, as Windows does.
            int reported = vk == VK_LSHIFT || vk == VK_RSHIFT       ? VK_SHIFT
                           : vk == VK_LCONTROL || vk == VK_RCONTROL ? VK_CONTROL
                           : vk == VK_LMENU || vk == VK_RMENU       ? VK_MENU
                                                                    : vk;
            // Bit 0 is a repeat count of 1 and bits 16 to 23 take the low byte of SDL's scancode.
            // Bit 30 says the key was down before and bit 31 that it is being released, so a
            // release sets both (0xC0000000) and an auto-repeat only bit 30.
            LPARAM lParam = 1 | (static_cast<LPARAM>(e.key.keysym.scancode & 0xFF) << 16);
            if (!down)
                lParam |= static_cast<LPARAM>(0xC0000000u);
            else if (wasDown)
                lParam |= 0x40000000;
            // The table is already updated, so pressing Alt itself counts as a system key. On its
            // release the held bit is already clear, which is why the key-up choice below also
            // tests for VK_MENU.
            bool alt = State().keys[VK_MENU] & 0x80;
            UINT message = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN)
                                : (alt || reported == VK_MENU ? WM_SYSKEYUP : WM_KEYUP);
            Post(window, message, static_cast<WPARAM>(reported), lParam);
        }
        break;
    case SDL_TEXTINPUT:
        if (HWND window = Platform::WindowOfSdlId(e.text.windowID)) {
            // One WM_CHAR per byte of the Windows-1251 text. The unsigned type keeps Cyrillic
            // letters, which lie above 0x7F, from becoming negative and filling the upper bits of
            // wParam.
            for (unsigned char c : Platform::Utf8ToCp1251(e.text.text))
                Post(window, WM_CHAR, c, 1);
        }
        break;
    default:
        break;
    }
}

std::vector<std::pair<Platform::SdlEventListener, void*>>& Listeners() {
    static std::vector<std::pair<Platform::SdlEventListener, void*>> listeners;
    return listeners;
}

// Never freed, like the window state, so that windows destroyed while static objects are being
// torn down still find a valid list.
std::vector<std::pair<Platform::WindowDestroyListener, void*>>& DestroyListeners() {
    static auto* listeners = new std::vector<std::pair<Platform::WindowDestroyListener, void*>>;
    return *listeners;
}

void (*g_foreignPump)() = nullptr;

// Set from a signal handler: lock-free, so a plain store.
std::atomic<bool> g_quitRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// Brings outside input into the queue: first a quit asked for by a signal, then the foreign pump,
// which runs even without SDL video, then SDL's pending events. Listeners see each event before it
// is translated, so their effects come ahead of the messages made from it.
void Pump() {
    // Reads and clears the flag in one step, so one request closes the windows once and a signal
    // arriving just afterwards is kept for the next pump.
    if (g_quitRequested.exchange(false))
        CloseEveryWindow();
    if (g_foreignPump)
        g_foreignPump();
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        auto listeners = Listeners(); // a listener may remove itself
        for (auto [listener, context] : listeners)
            listener(e, context);
        TranslateEvent(e);
    }
}

// A null window accepts messages for any window, and a filter of 0 to 0 accepts any message;
// otherwise both ends of the range are included.
bool Matches(const MSG& msg, HWND window, UINT low, UINT high) {
    if (window && msg.hwnd != window)
        return false;
    return (low == 0 && high == 0) || (msg.message >= low && msg.message <= high);
}

} // namespace

namespace Platform {

// Starts SDL video on first use. Initialised subsystems are counted by SDL, so testing first keeps
// repeated calls from raising that count.
bool EnsureVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return true;
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

SDL_Window* SdlWindowOf(HWND window) {
    return Live(window) ? window->sdl : nullptr;
}

// Makes a window that is not drawn by SDL a live handle, so the functions below accept it and
// route many calls through its foreign table. From then on DestroyWindow deletes it, so it must
// have been allocated with new.
void AddForeignWindow(HWND window) {
    if (window && window->foreign)
        State().windows.insert(window);
}

// There is a single slot: a new pump replaces the one before, and null switches it off.
void SetForeignPump(void (*pump)()) {
    g_foreignPump = pump;
}

void AddSdlEventListener(SdlEventListener listener, void* context) {
    if (listener)
        Listeners().emplace_back(listener, context);
}

// Removes every registration with the same function and context, so adding a pair twice and
// removing it once leaves none.
void RemoveSdlEventListener(SdlEventListener listener, void* context) {
    auto& listeners = Listeners();
    listeners.erase(
        std::remove(listeners.begin(), listeners.end(), std::make_pair(listener, context)),
        listeners.end());
}

void AddWindowDestroyListener(WindowDestroyListener listener, void* context) {
    if (listener)
        DestroyListeners().emplace_back(listener, context);
}

void RemoveWindowDestroyListener(WindowDestroyListener listener, void* context) {
    auto& listeners = DestroyListeners();
    listeners.erase(
        std::remove(listeners.begin(), listeners.end(), std::make_pair(listener, context)),
        listeners.end());
}

void PumpSdlEvents() {
    Pump();
}

// Does nothing but set the flag, because posting messages allocates memory, which a signal handler
// must not do. The next Pump closes the windows.
void RequestQuitFromSignal() {
    g_quitRequested.store(true);
}

HWND WindowOfSdlId(unsigned id) {
    for (HWND window : State().windows)
        if (window->id == id)
            return window;
    return nullptr;
}

} // namespace Platform

// ---- Classes and windows ---------------------------------------------------------------------
WORD RegisterClassA(const WNDCLASSA* windowClass) {
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc)
        return 0;
    WindowState& s = State();
    std::string name = windowClass->lpszClassName;
    if (s.classes.count(name))
        return 0;
    s.classNames[name] = name;
    WNDCLASSA copy = *windowClass;
    // The stored class must not point at the caller's string, which may not outlive this call. It
    // points at the text in classNames, whose map nodes do not move when others are added.
    copy.lpszClassName = s.classNames[name].c_str();
    s.classes[name] = copy;
    return static_cast<WORD>(s.classes.size());
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
    if (!className)
        return FALSE;
    WindowState& s = State();
    for (HWND window : s.windows)
        if (strcasecmp(window->className.c_str(), className) == 0)
            return FALSE; // still in use
    return s.classes.erase(className) ? TRUE : FALSE;
}

// Creates the SDL window hidden, wraps it in a handle, sends WM_CREATE and only then shows it if
// WS_VISIBLE is set. The class must be registered first. Parent, menu, instance and the creation
// parameter are ignored.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                     int width, int height, HWND, HMENU, HINSTANCE, LPVOID) {
    WindowState& s = State();
    if (!className)
        return nullptr;
    auto it = s.classes.find(className);
    if (it == s.classes.end() || !Platform::EnsureVideo())
        return nullptr;
    if (width == CW_USEDEFAULT || width <= 0)
        width = 640;
    if (height == CW_USEDEFAULT || height <= 0)
        height = 480;
    int sx = x == CW_USEDEFAULT ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : x;
    // A default x centres the window on both axes whatever y says; a default y alone centres it
    // only vertically.
    int sy =
        x == CW_USEDEFAULT || y == CW_USEDEFAULT ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : y;
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (style & WS_THICKFRAME)
        flags |= SDL_WINDOW_RESIZABLE;
    if (style & WS_POPUP)
        flags |= SDL_WINDOW_BORDERLESS;
    if (exStyle & WS_EX_TOPMOST)
        flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    // Windows on a real display can carry the device's OpenGL context; headless
    // drivers get none (the device renders through EGL surfaceless there).
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool headless =
        driver && (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy"));
    std::string caption = Platform::Cp1251ToUtf8(title ? title : "");
    SDL_Window* sdl = nullptr;
    if (!headless)
        sdl = SDL_CreateWindow(caption.c_str(), sx, sy, width, height, flags | SDL_WINDOW_OPENGL);
    // Reached on headless drivers, and also when a window with OpenGL could not be made; a plain
    // window is then better than none.
    if (!sdl)
        sdl = SDL_CreateWindow(caption.c_str(), sx, sy, width, height, flags);
    if (!sdl)
        return nullptr;
    auto* window = new HWND__;
    window->sdl = sdl;
    window->id = SDL_GetWindowID(sdl);
    window->proc = it->second.lpfnWndProc;
    window->className = it->first;
    window->style = style;
    window->doubleClicks = (it->second.style & CS_DBLCLKS) != 0;
    window->classCursor = it->second.hCursor;
    // Must come before WM_CREATE, as the window procedure may already call functions on its
    // handle, and these refuse handles that are not in the set.
    s.windows.insert(window);
    // An answer of -1 cancels the creation. The procedure then still receives WM_DESTROY, as
    // DestroyWindow runs in full.
    if (window->proc(window, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(window);
        return nullptr;
    }
    if (style & WS_VISIBLE)
        ShowWindow(window, SW_SHOW);
    return window;
}

HWND CreateWindowA(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height,
                   HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    return CreateWindowExA(0, className, title, style, x, y, width, height, parent, menu, instance,
                           param);
}

// The order matters. The procedure and the listeners are called while the handle is still live, so
// they can query the window. Then the handle leaves the set, its queued messages and the focus go,
// and only after that are the native window and the object freed. It does not end the message
// loop; a program that wants that calls PostQuitMessage itself.
BOOL DestroyWindow(HWND window) {
    WindowState& s = State();
    if (!Live(window))
        return FALSE;
    window->proc(window, WM_DESTROY, 0, 0);
    {
        auto listeners = DestroyListeners(); // a listener may remove itself
        for (auto [listener, context] : listeners)
            listener(window, context);
    }
    s.windows.erase(window);
    // Drops what is still queued for this window. A later window could be allocated at the same
    // address and would otherwise receive these messages.
    s.queue.erase(std::remove_if(s.queue.begin(), s.queue.end(),
                                 [window](const MSG& m) { return m.hwnd == window; }),
                  s.queue.end());
    if (s.focus == window)
        s.focus = nullptr;
    if (s.active == window)
        s.active = nullptr;
    if (window->foreign)
        window->foreign->destroy(window);
    else
        SDL_DestroyWindow(window->sdl);
    delete window;
    return TRUE;
}

BOOL IsWindow(HWND window) {
    return Live(window) ? TRUE : FALSE;
}

// Returns whether the window was visible before the call, not whether the call worked, so FALSE is
// normal for a window shown for the first time.
BOOL ShowWindow(HWND window, int command) {
    if (Live(window) && window->foreign)
        return window->foreign->show(window, command);
    if (!Live(window))
        return FALSE;
    BOOL wasVisible = (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_SHOWN) ? TRUE : FALSE;
    switch (command) {
    case SW_HIDE:
        SDL_HideWindow(window->sdl);
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        SDL_ShowWindow(window->sdl);
        SDL_MinimizeWindow(window->sdl);
        // Set at once rather than when SDL's event arrives, so IsIconic is right straight after
        // the call.
        window->minimized = true;
        break;
    case SW_MAXIMIZE:
        SDL_ShowWindow(window->sdl);
        SDL_MaximizeWindow(window->sdl);
        window->minimized = false;
        break;
    case SW_RESTORE:
        SDL_ShowWindow(window->sdl);
        SDL_RestoreWindow(window->sdl);
        window->minimized = false;
        break;
    default:
        SDL_ShowWindow(window->sdl);
        break;
    }
    return wasVisible;
}

// No paint message is sent; the result only says whether the handle is live.
BOOL UpdateWindow(HWND window) {
    return Live(window) ? TRUE : FALSE;
}

BOOL IsIconic(HWND window) {
    return Live(window) && window->minimized ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND window) {
    if (Live(window) && window->foreign)
        return window->foreign->visible(window);
    return Live(window) && (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_SHOWN) ? TRUE : FALSE;
}

BOOL SetWindowTextA(HWND window, LPCSTR text) {
    // A foreign window gets its text, unconverted, through its own procedure. SDL windows take
    // UTF-8 titles, so theirs is converted from Windows-1251 below.
    if (Live(window) && window->foreign)
        return static_cast<BOOL>(
            window->proc(window, 0x000C /* WM_SETTEXT */, 0, reinterpret_cast<LPARAM>(text)));
    if (!Live(window))
        return FALSE;
    SDL_SetWindowTitle(window->sdl, Platform::Cp1251ToUtf8(text ? text : "").c_str());
    return TRUE;
}

// For SDL windows an empty or negative size is refused before anything moves. WM_MOVE and WM_SIZE
// are not sent from here; they follow when the pump translates SDL's events.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL) {
    if (Live(window) && window->foreign)
        return window->foreign->move(window, x, y, width, height);
    if (!Live(window) || width <= 0 || height <= 0)
        return FALSE;
    SDL_SetWindowPosition(window->sdl, x, y);
    SDL_SetWindowSize(window->sdl, width, height);
    return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect) {
    if (Live(window) && window->foreign && rect)
        return window->foreign->rect(window, rect, true);
    if (!Live(window) || !rect)
        return FALSE;
    int w = 0, h = 0;
    if (!window->minimized) // a minimised window has an empty client area
        SDL_GetWindowSize(window->sdl, &w, &h);
    *rect = {0, 0, w, h};
    return TRUE;
}

// SDL's position and size describe the client area, so borders and title bar are not included. A
// window at 100,50 of 640x480 gives 100, 50, 740, 530, with right and bottom just outside.
BOOL GetWindowRect(HWND window, RECT* rect) {
    if (Live(window) && window->foreign && rect)
        return window->foreign->rect(window, rect, false);
    if (!Live(window) || !rect)
        return FALSE;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window->sdl, &x, &y);
    SDL_GetWindowSize(window->sdl, &w, &h);
    *rect = {x, y, x + w, y + h};
    return TRUE;
}

// Adds the window's screen position: client point 10,20 in a window at 100,50 becomes 110,70.
// ScreenToClient is the exact reverse.
BOOL ClientToScreen(HWND window, POINT* point) {
    if (!Live(window) || !point)
        return FALSE;
    int x = 0, y = 0;
    SDL_GetWindowPosition(window->sdl, &x, &y);
    point->x += x;
    point->y += y;
    return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point) {
    if (!Live(window) || !point)
        return FALSE;
    int x = 0, y = 0;
    SDL_GetWindowPosition(window->sdl, &x, &y);
    point->x -= x;
    point->y -= y;
    return TRUE;
}

// Null takes the focus away from every window, while a dead handle changes nothing. For an SDL
// window the state changes immediately; WM_ACTIVATE comes only with SDL's own focus event.
HWND SetFocus(HWND window) {
    WindowState& s = State();
    HWND previous = s.focus;
    if (window && !Live(window))
        return nullptr;
    if (window && window->foreign) {
        window->foreign->focus(window);
    } else if (window) {
        SDL_RaiseWindow(window->sdl);
        s.active = window;
    }
    s.focus = window;
    return previous;
}

HWND GetFocus() {
    return State().focus;
}
// The active and the foreground window are the same value here; both are null after the active
// window has lost the focus to another program.
HWND GetActiveWindow() {
    return State().active;
}
HWND GetForegroundWindow() {
    return State().active;
}

BOOL SetForegroundWindow(HWND window) {
    if (!Live(window))
        return FALSE;
    SDL_RaiseWindow(window->sdl);
    State().active = window;
    return TRUE;
}

BOOL BringWindowToTop(HWND window) {
    if (!Live(window))
        return FALSE;
    SDL_RaiseWindow(window->sdl);
    return TRUE;
}

LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
    if (!Live(window))
        return 0;
    LONG_PTR old = 0;
    // Replaces the procedure for all later messages. The old one is returned so the new one can
    // pass messages on to it; a null procedure is ignored, since every message is sent by calling
    // this pointer.
    if (index == GWLP_WNDPROC && value) {
        old = reinterpret_cast<LONG_PTR>(window->proc);
        window->proc = reinterpret_cast<WNDPROC>(value);
    } else if (index == GWLP_USERDATA) {
        old = window->userData;
        window->userData = value;
    }
    return old;
}

LONG_PTR GetWindowLongPtrA(HWND window, int index) {
    if (!Live(window))
        return 0;
    if (index == GWLP_WNDPROC)
        return reinterpret_cast<LONG_PTR>(window->proc);
    return index == GWLP_USERDATA ? window->userData : 0;
}

// ---- Messages ----------------------------------------------------------------------------------
BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT remove) {
    if (!msg)
        return FALSE;
    WindowState& s = State();
    Pump();
    for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
        if (!Matches(*it, window, filterMin, filterMax))
            continue;
        *msg = *it;
        if (remove & PM_REMOVE)
            s.queue.erase(it);
        return TRUE;
    }
    // WM_QUIT appears only when no queued message fits, so what was posted before it is still
    // handled. It ignores the message filter but is withheld from calls that ask for one window.
    // Without PM_REMOVE it stays pending.
    if (s.quit && !window) {
        *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(s.quitCode), 0, SDL_GetTicks(), s.cursor};
        if (remove & PM_REMOVE)
            s.quit = false;
        return TRUE;
    }
    return FALSE;
}

// Blocks until a message fits. Only WM_QUIT gives FALSE, which ends the usual loop; a null msg
// gives -1, which is not zero.
BOOL GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax) {
    if (!msg)
        return -1;
    while (!PeekMessageA(msg, window, filterMin, filterMax, PM_REMOVE)) {
        // The null event pointer leaves the event in SDL's queue for the next pump. The wait is
        // cut to 10 ms because the quit flag and the foreign pump do not wake SDL and are looked
        // at only by Pump.
        if (SDL_WasInit(SDL_INIT_VIDEO))
            SDL_WaitEventTimeout(nullptr, 10);
        else
            SDL_Delay(10);
    }
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
    // Characters come from SDL's text input as WM_CHAR already.
    return msg && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) ? TRUE : FALSE;
}

LRESULT DispatchMessageA(const MSG* msg) {
    // The window may have been destroyed between fetching and dispatching, so the handle is tested
    // again. Messages posted with no window end here too.
    if (!msg || !Live(msg->hwnd))
        return 0;
    return msg->hwnd->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM, LPARAM lParam) {
    switch (message) {
    case WM_SETCURSOR:
        // LOWORD of lParam is the hit-test code. The class cursor is put back on each move over
        // the client area, so a procedure that wants another cursor must handle WM_SETCURSOR
        // itself.
        if (LOWORD(lParam) == HTCLIENT && Live(window) && window->classCursor) {
            SetCursor(window->classCursor);
            return TRUE;
        }
        return FALSE;
    // Closing means destroying unless the window procedure handles WM_CLOSE and does not pass it
    // on.
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_NCHITTEST:
        return HTCLIENT;
    default:
        return 0;
    }
}

// Calls the procedure directly and returns its answer, ahead of anything still waiting in the
// queue.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!Live(window))
        return 0;
    return window->proc(window, message, wParam, lParam);
}

// A null window is allowed and queues a message for the program itself; it can only be fetched by
// a call that names no window.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window && !Live(window))
        return FALSE;
    Post(window, message, wParam, lParam);
    return TRUE;
}

// Sets a flag instead of queuing a message, so calling it twice yields one WM_QUIT with the later
// exit code.
void PostQuitMessage(int exitCode) {
    State().quit = true;
    State().quitCode = exitCode;
}

// ---- Keyboard state
SHORT GetKeyState(int virtualKey) {
    if (virtualKey <= 0 || virtualKey > 255)
        return 0;
    BYTE key = State().keys[virtualKey];
    return static_cast<SHORT>(((key & 0x80) ? 0x8000 : 0) | (key & 0x01));
}

SHORT GetAsyncKeyState(int virtualKey) {
    // Pumps so that a program polling keys without a message loop still sees fresh input. The
    // messages made on the way stay in the queue.
    Pump();
    if (virtualKey <= 0 || virtualKey > 255)
        return 0;
    return static_cast<SHORT>((State().keys[virtualKey] & 0x80) ? 0x8000 : 0);
}

BOOL GetKeyboardState(BYTE* keys) {
    if (!keys)
        return FALSE;
    std::copy(State().keys, State().keys + 256, keys);
    return TRUE;
}

// ---- Cursor
namespace {

// The map's nodes do not move, so the addresses handed out as cursor handles stay valid as more
// cursors are loaded. The pointer is meant to be visible while showCount is 0 or more.
struct CursorState {
    std::map<WORD, HCURSOR__> system;
    HCURSOR current = nullptr;
    int showCount = 0;
    bool clipped = false;
    RECT clip{};
};

CursorState& Cursors() {
    static CursorState* state = new CursorState;
    return *state;
}

HWND WindowAt(POINT p) {
    for (HWND window : State().windows) {
        RECT r;
        GetWindowRect(window, &r);
        // Right and bottom edges are excluded, so a point on the border between two adjoining
        // windows belongs to one of them only.
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
            return window;
    }
    return nullptr;
}

} // namespace

HCURSOR LoadCursorA(HINSTANCE, LPCSTR name) {
    // A system cursor is named by a small integer in place of a string pointer; a value above
    // 0xFFFF is a real pointer and is refused.
    auto id = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name));
    if (reinterpret_cast<std::uintptr_t>(name) > 0xFFFF || !Platform::EnsureVideo())
        return nullptr; // cursors from resources or files are not offered here
    SDL_SystemCursor kind;
    switch (id) {
    case 32512:
        kind = SDL_SYSTEM_CURSOR_ARROW;
        break;
    case 32513:
        kind = SDL_SYSTEM_CURSOR_IBEAM;
        break;
    case 32514:
        kind = SDL_SYSTEM_CURSOR_WAIT;
        break;
    case 32515:
        kind = SDL_SYSTEM_CURSOR_CROSSHAIR;
        break;
    case 32646:
        kind = SDL_SYSTEM_CURSOR_SIZEALL;
        break;
    case 32648:
        kind = SDL_SYSTEM_CURSOR_NO;
        break;
    case 32649:
        kind = SDL_SYSTEM_CURSOR_HAND;
        break;
    default:
        return nullptr;
    }
    CursorState& c = Cursors();
    // Each system cursor is created once, and later calls return the same handle. If SDL cannot
    // create it, its sdl member is null, which SetCursor checks for.
    auto [it, created] = c.system.try_emplace(id);
    if (created)
        it->second.sdl = SDL_CreateSystemCursor(kind);
    return &it->second;
}

HCURSOR SetCursor(HCURSOR cursor) {
    CursorState& c = Cursors();
    HCURSOR previous = c.current;
    // Recorded even without video, so GetCursor and the returned previous cursor stay consistent.
    c.current = cursor;
    if (cursor && cursor->sdl && SDL_WasInit(SDL_INIT_VIDEO))
        SDL_SetCursor(cursor->sdl);
    // A null cursor takes the pointer off the screen.
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_ShowCursor(cursor && c.showCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return previous;
}

HCURSOR GetCursor() {
    return Cursors().current;
}

// Calls are counted, not switched: two hides need two shows before the pointer returns. From 0,
// hiding gives -1 and takes it off the screen.
int ShowCursor(BOOL show) {
    CursorState& c = Cursors();
    c.showCount += show ? 1 : -1;
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_ShowCursor(c.showCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return c.showCount;
}

BOOL SetCursorPos(int x, int y) {
    CursorState& c = Cursors();
    if (c.clipped) {
        // The right and bottom edges lie outside the clip, hence the minus one: with a clip from 0
        // to 640, x = 700 becomes 639. ClipCursor stores no empty rectangle, so the lower limit
        // cannot exceed the upper.
        x = std::clamp(x, static_cast<int>(c.clip.left), static_cast<int>(c.clip.right) - 1);
        y = std::clamp(y, static_cast<int>(c.clip.top), static_cast<int>(c.clip.bottom) - 1);
    }
    // A cursor that does not move is not warped: on X11 a warp makes a motion
    // event, and the engine answers mouse moves with SetCursorPos, which would
    // feed itself for ever.
    if (State().cursor.x == x && State().cursor.y == y)
        return TRUE;
    // Stored before the warp, so GetCursorPos reports the new place at once, even if no window
    // lies under it and nothing is warped.
    State().cursor = {x, y};
    if (HWND window = WindowAt({x, y})) {
        POINT p{x, y};
        ScreenToClient(window, &p);
        SDL_WarpMouseInWindow(window->sdl, p.x, p.y);
    }
    return TRUE;
}

BOOL GetCursorPos(POINT* point) {
    if (!point)
        return FALSE;
    // Takes in waiting mouse events first, so the position is current even without a message loop.
    Pump();
    *point = State().cursor;
    return TRUE;
}

BOOL ClipCursor(const RECT* rect) {
    CursorState& c = Cursors();
    // Lifts the confinement from all windows first, as the new rectangle may belong to a different
    // window than the last one.
    for (HWND window : State().windows)
        SDL_SetWindowMouseRect(window->sdl, nullptr);
    if (!rect) {
        c.clipped = false;
        return TRUE;
    }
    if (rect->left >= rect->right || rect->top >= rect->bottom)
        return FALSE;
    c.clipped = true;
    c.clip = *rect;
    // SDL confines within one window: the one holding the rectangle's centre.
    POINT centre{(rect->left + rect->right) / 2, (rect->top + rect->bottom) / 2};
    if (HWND window = WindowAt(centre)) {
        // SDL wants the area relative to the window: a clip starting at 150,90 in a window at
        // 100,50 starts at 50,40.
        POINT topLeft{rect->left, rect->top};
        ScreenToClient(window, &topLeft);
        SDL_Rect area{topLeft.x, topLeft.y, rect->right - rect->left, rect->bottom - rect->top};
        SDL_SetWindowMouseRect(window->sdl, &area);
    }
    // Pulls the stored position inside the clip without moving the real pointer.
    POINT& p = State().cursor;
    p.x = std::clamp(p.x, rect->left, rect->right - 1);
    p.y = std::clamp(p.y, rect->top, rect->bottom - 1);
    return TRUE;
}

BOOL GetClipCursor(RECT* rect) {
    if (!rect)
        return FALSE;
    CursorState& c = Cursors();
    if (c.clipped) {
        *rect = c.clip;
    } else {
        // With no clip set, the whole primary display is reported.
        int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
        *rect = {0, 0, w, h};
    }
    return TRUE;
}
