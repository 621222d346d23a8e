// The headless recording device the device-using fuzz targets share: one
// hidden window and one device for the whole run.
#pragma once

#include <cstdlib>

#include "Direct3D/D3D9.h"
#include "Window/Window.h"

namespace FuzzSupport {

inline LRESULT CALLBACK FuzzWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

inline IDirect3DDevice9* FuzzDevice() {
    // The lambda runs once, on the first call, and its result is kept for the whole process. A
    // null from a failed creation is kept as well, so every later call returns null and callers
    // must test for it.
    static IDirect3DDevice9* device = [] {
        // The last argument 0 keeps a driver already set in the environment. This comes before the
        // window is created so that the choice is in place by then.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = FuzzWindowProc;
        windowClass.lpszClassName = "FuzzDevice";
        RegisterClassA(&windowClass);
        HWND window = CreateWindowA("FuzzDevice", "fuzz", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64,
                                    nullptr, nullptr, nullptr, nullptr);
        IDirect3D9* direct3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS present{};
        present.Windowed = TRUE;
        present.SwapEffect = D3DSWAPEFFECT_DISCARD;
        present.hDeviceWindow = window;
        IDirect3DDevice9* created = nullptr;
        // Without a Direct3D object, created stays null and is returned as is.
        if (direct3d)
            direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                   D3DCREATE_HARDWARE_VERTEXPROCESSING, &present, &created);
        return created;
    }();
    return device;
}

} // namespace FuzzSupport
