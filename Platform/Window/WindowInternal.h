// What the window layer shares with the rest of the platform library (not with
// the engine): the window record behind an HWND, the SDL window of an HWND,
// starting SDL video, and the virtual-key mapping of SDL keys.
#pragma once

#include "Window/Window.h"

#include <string>

struct SDL_Window;
struct SDL_Cursor;
union SDL_Event;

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
    const struct ForeignWindowOps* foreign = nullptr; // set for windows of another toolkit
    void* foreignData = nullptr;
};

// Windows of another toolkit (the dialog layer's GTK dialogs and controls) live
// among the SDL windows for messages and subclassing; showing, moving, focus
// and destruction go through their toolkit.
struct ForeignWindowOps {
    BOOL (*show)(HWND window, int command);
    BOOL (*visible)(HWND window);
    BOOL (*move)(HWND window, int x, int y, int width, int height);
    BOOL (*rect)(HWND window, RECT* rect, bool client);
    void (*focus)(HWND window);
    void (*destroy)(HWND window); // frees the toolkit's side; the window layer deletes the record
};

// A cursor handle: the SDL cursor, absent where the video driver has none.
// Cursors loaded from files belong to the caller (DestroyCursor).
struct HCURSOR__ {
    SDL_Cursor* sdl = nullptr;
    bool fromFile = false;
};

namespace Platform {

bool EnsureVideo();                   // SDL video started (false when unavailable)
SDL_Window* SdlWindowOf(HWND window); // null for unknown windows
HWND WindowOfSdlId(unsigned id);
int VirtualKeyOfSdlKey(int sdlKeycode); // 0 when unmapped
int SdlKeyOfVirtualKey(int virtualKey); // SDLK_UNKNOWN (0) when unmapped

// The message pump is the one reader of SDL's event queue; other parts of the
// platform (input, controllers) see every event through a listener, called
// before the event is translated into window messages.
using SdlEventListener = void (*)(const SDL_Event& event, void* context);
void AddSdlEventListener(SdlEventListener listener, void* context);
void RemoveSdlEventListener(SdlEventListener listener, void* context);
void PumpSdlEvents(); // reads the queue as PeekMessageA does
// Called by DestroyWindow after WM_DESTROY, while the SDL window still exists:
// what lives on the window (an OpenGL context) goes before it does.
using WindowDestroyListener = void (*)(HWND window, void* context);
void AddWindowDestroyListener(WindowDestroyListener listener, void* context);
void RemoveWindowDestroyListener(WindowDestroyListener listener, void* context);
void AddForeignWindow(HWND window);  // window->foreign set; its proc answers messages
void SetForeignPump(void (*pump)()); // run by every pump of the message queue

} // namespace Platform
