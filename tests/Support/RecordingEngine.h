// The engine brought up windowed on the platform's own Direct3D 9 with the
// recording back end, for tests that need a real device behind ZK: a hidden
// window, the engine rebuilt from scratch, Initialize
// and SetMode at the window's client size; Stop shuts it all down again.
#pragma once

#include "Core/Engine/ZK_Engine.h"
#include "Support/EngineReset.h"
#include "Direct3D/D3D9Control.h"
#include "Window/Window.h"

namespace RecordingEngine {

inline LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// A hidden test window of that client size, or null.
inline HWND MakeWindow(int width, int height) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.lpszClassName = "RecordingEngine";
    RegisterClassA(&windowClass); // fails harmlessly when already registered
    return CreateWindowA("RecordingEngine", "test", WS_OVERLAPPEDWINDOW, 0, 0, width, height,
                         nullptr, nullptr, nullptr, nullptr);
}

// Returns the window, or null when the window or the device could not be made.
inline HWND Start(int width, int height,
                  Platform::D3D9::BackendKind backend = Platform::D3D9::BackendKind::Recording) {
    using Zelkor::ZK;
    Platform::D3D9::ResetConfiguration();
    if (backend != Platform::D3D9::BackendKind::Recording)
        Platform::D3D9::SetBackend(backend);
    HWND window = MakeWindow(width, height);
    if (!window)
        return nullptr;
    EngineReset::Rebuild();
    ZK.Config.Windowed = 1;
    ZK.SetWindow(window);
    ZK.Initialize();
    if (ZK.SetMode(0, 0) != 1 || !ZK.Device) {
        DestroyWindow(window);
        return nullptr;
    }
    return window;
}

// The same on the OpenGL back end, for pixel tests (after REQUIRE_OPENGL).
inline HWND StartOpenGL(int width, int height) {
    return Start(width, height, Platform::D3D9::BackendKind::OpenGL);
}

inline void Stop(HWND window) {
    using Zelkor::ZK;
    ZK.CurrentViewport = nullptr;
    ZK.LostDeviceCallback = ZK.ResetDeviceCallback = nullptr;
    ZK.Settings = Zelkor::ZKSettings{};
    ZK.Shutdown();
    ZK.WindowHandle = nullptr;
    if (window)
        DestroyWindow(window);
    Platform::D3D9::ResetConfiguration();
}

} // namespace RecordingEngine
