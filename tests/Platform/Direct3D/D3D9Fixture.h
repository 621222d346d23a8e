// Shared set-up of the Direct3D tests: a hidden window, the adapter object loaded
// the way the engine loads it, and a windowed device on the recording back end.
#pragma once

#include "Direct3D/D3D9.h"
#include "Direct3D/D3D9Control.h"
#include "Window/Window.h"

#include <gtest/gtest.h>

#include <cstring>

namespace D3D9Testing {

// These helpers build the window, adapter object and present parameters separately, so that a test
// can assemble its own device, while DeviceTest joins them into a ready one. SetUp and TearDown
// bracket each test with ResetConfiguration, because the Direct3D settings are global and a
// changed one would otherwise leak into the next test.
inline LRESULT TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

inline HWND MakeWindow(int width = 320, int height = 240) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = &TestWindowProc;
    wc.lpszClassName = "D3D9TestWindow";
    RegisterClassA(&wc); // fails harmlessly when already registered
    return CreateWindowExA(0, "D3D9TestWindow", "test", WS_OVERLAPPEDWINDOW, 0, 0, width, height,
                           nullptr, nullptr, nullptr, nullptr);
}

// Returns null when the library or its entry point is missing; otherwise the caller owns one
// reference.
inline IDirect3D9* LoadDirect3D() {
    HMODULE module = LoadLibraryA("d3d9.dll");
    if (!module)
        return nullptr;
    auto create = reinterpret_cast<LPDIRECT3DCREATE9>(GetProcAddress(module, "Direct3DCreate9"));
    return create ? create(D3D_SDK_VERSION) : nullptr;
}

// The back buffer's size and format stay zero, leaving them to be derived from the window and
// display mode.
inline D3DPRESENT_PARAMETERS Windowed(HWND window, bool depth = true) {
    D3DPRESENT_PARAMETERS p{};
    p.Windowed = TRUE;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.hDeviceWindow = window;
    p.EnableAutoDepthStencil = depth ? TRUE : FALSE;
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return p;
}

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::D3D9::ResetConfiguration();
        window = MakeWindow();
        ASSERT_NE(window, nullptr);
        d3d = LoadDirect3D();
        ASSERT_NE(d3d, nullptr);
        params = Windowed(window);
        ASSERT_EQ(
            d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, 0x46, &params, &device),
            D3D_OK);
    }
    // A test must release what it created, or the device's count does not reach 0 here. The null
    // checks cover a SetUp that stopped early.
    void TearDown() override {
        if (device) {
            EXPECT_EQ(device->Release(), 0u);
        }
        if (d3d)
            d3d->Release();
        DestroyWindow(window);
        Platform::D3D9::ResetConfiguration();
    }

    HWND window = nullptr;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    D3DPRESENT_PARAMETERS params{};
};

// Copies the bits unchanged, the form in which float render states are passed: 1.0f gives
// 0x3F800000.
inline DWORD FloatBits(float value) {
    DWORD bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

} // namespace D3D9Testing
