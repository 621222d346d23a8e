// The engine brought up windowed on the platform's own Direct3D 9 with the
// recording back end, for tests that need a real device behind ZK: a hidden
// window, the engine's device fields put back to their start values, Initialize
// and SetMode at the window's client size; Stop shuts it all down again.
#pragma once

#include "Core/ZK_Engine.h"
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

// Puts the engine's configuration and device fields back to their start
// values, so that each test brings the device up from the same state.
inline void ResetEngine() {
    using namespace Zelkor;
    ZK.Config = ZKConfig{};
    ZK.Settings = ZKSettings{};
    ZK.Caps = ZKCapabilities{};
    ZK.StencilBuffer = ZKStencilBuffer{};
    ZK.Fog = ZKFog{};
    ZK.NumMonitors = 0;
    ZK.CurrentViewport = nullptr;
    ZK.DeviceLost = ZK.DeviceReleased = 0;
    ZK.LostDeviceCallback = ZK.ResetDeviceCallback = nullptr;
    ZK.CustomD3DResources.clear();
    ZK.PrimaryDevice = ZK.SecondaryDevice = ZK.CurrentDriver = ZK.CurrentMonitor = 0;
    ZK.DeviceSelectionCallback = ZKEngine::DefaultDeviceSelection;
    ZK.WindowHandle = nullptr;
}

// Returns the window, or null when the window or the device could not be made.
inline HWND Start(int width, int height) {
    using Zelkor::ZK;
    Platform::D3D9::ResetConfiguration();
    HWND window = MakeWindow(width, height);
    if (!window)
        return nullptr;
    ResetEngine();
    ZK.Config.Windowed = 1;
    ZK.SetWindow(window);
    ZK.Initialize();
    if (ZK.SetMode(0, 0) != 1 || !ZK.Device) {
        DestroyWindow(window);
        return nullptr;
    }
    return window;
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
