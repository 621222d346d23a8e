// The OpenGL 4.5 core context of one device: on the device's SDL window when it
// is an OpenGL window on a real display, otherwise headless through EGL
// surfaceless (Mesa). Rendering always goes to framebuffer objects; a windowed
// context only receives the back buffer at Present.
#pragma once

#include "Window/Window.h"

#include <memory>
#include <string>

struct SDL_Window;

namespace Platform::D3D9::GL {

class Context {
public:
    // A context for `window` (null: headless). Null with `error` set when no
    // OpenGL 4.5 can be had.
    static std::unique_ptr<Context> Create(HWND window, std::string* error);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // Makes this context current on the calling thread (cheap when it is).
    bool MakeCurrent();
    bool Windowed() const { return window_ != nullptr; }
    // Size of the window's drawable in pixels (0x0 headless).
    void DrawableSize(int* width, int* height) const;
    void Swap();
    // Swaps wait for the display's refresh when `vsync` (windowed contexts only).
    void SetVsync(bool vsync);

private:
    Context() = default;
    SDL_Window* window_ = nullptr;
    void* sdlContext_ = nullptr;
    void* eglContext_ = nullptr;
};

// Whether a headless OpenGL 4.5 context can be created here; `reason` says why not.
bool HeadlessAvailable(std::string* reason);

} // namespace Platform::D3D9::GL
