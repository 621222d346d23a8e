// Context creation for the OpenGL back end: SDL_GL_* on an OpenGL window, or
// EGL surfaceless with no configuration and no surface (Mesa) when there is no
// display. One EGL display serves every headless context of the process.
#include "Direct3D/GL/GLContext.h"

#include "Window/WindowInternal.h"

#include <SDL.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstring>

namespace Platform::D3D9::GL {

namespace {

// The context this code last made current, or null when none is known to be. MakeCurrent trusts it
// to skip the switch, so code that changes the current context must keep it in step. It is one
// variable for the process, whereas OpenGL tracks the current context per thread.
Context* g_current = nullptr;

#ifndef EGL_PLATFORM_SURFACELESS_MESA
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif

// The set-up runs on the first call only. Later calls return the same display, or report the same
// remembered failure again. `error` may be null and is left untouched on success.
EGLDisplay HeadlessDisplay(std::string* error) {
    static EGLDisplay display = EGL_NO_DISPLAY;
    static std::string failure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
            failure = "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)";
        } else {
            EGLDisplay d = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA,
                                                    EGL_DEFAULT_DISPLAY, nullptr);
            EGLint major = 0, minor = 0;
            // The order matters: the display's extensions can be queried only once it is
            // initialised, and `display` is set only after every check has passed, so a partly
            // usable display is never returned. Binding the desktop API is needed because EGL
            // creates OpenGL ES contexts by default.
            if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor))
                failure = "the EGL surfaceless display could not be initialised";
            else if (!epoxy_has_egl_extension(d, "EGL_KHR_no_config_context") &&
                     !epoxy_has_egl_extension(d, "EGL_MESA_configless_context"))
                failure = "EGL cannot make contexts without a configuration";
            else if (!eglBindAPI(EGL_OPENGL_API))
                failure = "EGL does not offer desktop OpenGL";
            else
                display = d;
        }
    }
    if (display == EGL_NO_DISPLAY && error)
        *error = failure;
    return display;
}

EGLContext CreateHeadless(std::string* error) {
    EGLDisplay display = HeadlessDisplay(error);
    if (display == EGL_NO_DISPLAY)
        return EGL_NO_CONTEXT;
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 4,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 5,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT && error)
        *error = "EGL could not create an OpenGL 4.5 core context";
    return context;
}

} // namespace

// Takes the window path only for an SDL window created with the OpenGL flag. A null HWND, any
// other window or a refused context falls through to EGL. Returns null, with the reason in `error`
// if given, only when the headless path fails too.
std::unique_ptr<Context> Context::Create(HWND window, std::string* error) {
    std::unique_ptr<Context> context(new Context);
    SDL_Window* sdl = window ? SdlWindowOf(window) : nullptr;
    if (sdl && (SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL)) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GLContext gl = SDL_GL_CreateContext(sdl);
        if (gl) {
            context->window_ = sdl;
            context->sdlContext_ = gl;
            // SDL makes a new context current as it creates it, so it is recorded here without a
            // call to MakeCurrent.
            g_current = context.get();
            return context;
        }
        // A window whose driver refuses 4.5 still gets pixels headless.
    }
    EGLContext egl = CreateHeadless(error);
    if (egl == EGL_NO_CONTEXT)
        return nullptr;
    context->eglContext_ = egl;
    if (!context->MakeCurrent()) {
        if (error)
            *error = "the EGL context could not be made current";
        // Dropping the unique_ptr runs the destructor, which destroys the EGL context already
        // stored in it.
        return nullptr;
    }
    return context;
}

// A current context is unbound before it is deleted, since EGL puts off destroying one that is
// still current. Deleting one that is not current leaves the current one bound.
Context::~Context() {
    if (g_current == this) {
        if (sdlContext_)
            SDL_GL_MakeCurrent(window_, nullptr);
        else
            eglMakeCurrent(HeadlessDisplay(nullptr), EGL_NO_SURFACE, EGL_NO_SURFACE,
                           EGL_NO_CONTEXT);
        // Otherwise a later Context allocated at the same address would pass for current in
        // MakeCurrent.
        g_current = nullptr;
    }
    if (sdlContext_)
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(sdlContext_));
    if (eglContext_)
        eglDestroyContext(HeadlessDisplay(nullptr), static_cast<EGLContext>(eglContext_));
}

bool Context::MakeCurrent() {
    if (g_current == this)
        return true;
    bool ok = sdlContext_
                  ? SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(sdlContext_)) == 0
                  : eglMakeCurrent(HeadlessDisplay(nullptr), EGL_NO_SURFACE, EGL_NO_SURFACE,
                                   static_cast<EGLContext>(eglContext_)) == EGL_TRUE;
    // After a failure nothing counts as current, so the next call tries the switch again instead
    // of taking the shortcut.
    g_current = ok ? this : nullptr;
    return ok;
}

// Gives 0 by 0 for a headless context. Both pointers must be valid.
void Context::DrawableSize(int* width, int* height) const {
    *width = *height = 0;
    if (window_)
        SDL_GL_GetDrawableSize(window_, width, height);
}

void Context::Swap() {
    if (window_)
        SDL_GL_SwapWindow(window_);
}

void Context::SetVsync(bool vsync) {
    // The swap interval belongs to the current context, so this one is made current first. A
    // headless context stops at the window test and leaves the current context as it was.
    if (window_ && MakeCurrent())
        SDL_GL_SetSwapInterval(vsync ? 1 : 0);
}

// Probes by creating a real context and destroying it. It is never made current, so g_current
// stays valid.
bool HeadlessAvailable(std::string* reason) {
    EGLContext context = CreateHeadless(reason);
    if (context == EGL_NO_CONTEXT)
        return false;
    eglDestroyContext(HeadlessDisplay(nullptr), context);
    return true;
}

} // namespace Platform::D3D9::GL
