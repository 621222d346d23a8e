// Shared set-up of the engine's device tests on the platform's own Direct3D 9:
// the adapter described through its test controls, the engine object put back
// to its start state, fatal errors recorded instead of shown, device calls read
// from the recorder, and everything reset after each test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Direct3D/D3D9BackendRegistry.h"
#include "Direct3D/D3D9Control.h"
#include "Support/RecordingEngine.h"
#include "Window/Window.h"

namespace DeviceTesting {

namespace D3D9 = Platform::D3D9;

struct FatalReport {
    std::string Text;
    std::string Caption;
};
inline std::vector<FatalReport> g_fatalReports;
inline void RecordFatal(const char* text, const char* caption) {
    g_fatalReports.push_back({text ? text : "", caption ? caption : ""});
}

// The one case the adapter description cannot produce is a driver refusing work
// it would accept: this back end (the recording one underneath) refuses device
// creation or resets on demand, counts the resets that reach it and keeps the
// rectangles of the last present.
struct BackendFaults {
    bool FailAttach = false;
    HRESULT ResetResult = D3D_OK;
    int Resets = 0;
    // The rectangles of the last present that reached the back end; null ones
    // are marked absent.
    bool PresentSource = false, PresentDest = false;
    RECT Source{}, Dest{};
};
inline BackendFaults g_backendFaults;

class FaultyBackend final : public D3D9::Backend {
public:
    HRESULT Attach(D3D9::Device& device, const D3DPRESENT_PARAMETERS& params) override {
        return g_backendFaults.FailAttach ? D3DERR_NOTAVAILABLE : Inner->Attach(device, params);
    }
    HRESULT Reset(const D3DPRESENT_PARAMETERS& params) override {
        ++g_backendFaults.Resets;
        return FAILED(g_backendFaults.ResetResult) ? g_backendFaults.ResetResult
                                                   : Inner->Reset(params);
    }
    void Detach() override { Inner->Detach(); }
    void Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
               DWORD stencil) override {
        Inner->Clear(count, rects, flags, color, z, stencil);
    }
    void Draw(const D3D9::DrawCall& call) override { Inner->Draw(call); }
    HRESULT Present(const RECT* source, const RECT* dest, HWND window) override {
        g_backendFaults.PresentSource = source != nullptr;
        g_backendFaults.PresentDest = dest != nullptr;
        g_backendFaults.Source = source ? *source : RECT{};
        g_backendFaults.Dest = dest ? *dest : RECT{};
        return Inner->Present(source, dest, window);
    }
    void ResourceChanged(D3D9::ResourceBase& resource) override {
        Inner->ResourceChanged(resource);
    }
    void ResourceReleased(D3D9::ResourceBase& resource) override {
        Inner->ResourceReleased(resource);
    }
    void SynchronizeSurface(D3D9::Surface& surface) override { Inner->SynchronizeSurface(surface); }
    DWORD OcclusionPixels() override { return Inner->OcclusionPixels(); }

    std::unique_ptr<D3D9::Backend> Inner = D3D9::CreateRecordingBackend();
};

inline std::unique_ptr<D3D9::Backend> MakeFaultyBackend() {
    return std::make_unique<FaultyBackend>();
}

class DeviceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        using namespace Zelkor;
        D3D9::ResetConfiguration();
        // A known adapter: three full-screen modes, a 1024x768 desktop, depth
        // formats up to 24 bits and a reference device next to the hardware one.
        D3D9::AdapterConfig config = D3D9::DefaultAdapterConfig();
        config.desktop = D3DDISPLAYMODE{1024, 768, 60, D3DFMT_X8R8G8B8};
        config.modes = {{800, 600, 60, D3DFMT_X8R8G8B8},
                        {1024, 768, 60, D3DFMT_X8R8G8B8},
                        {1024, 768, 60, D3DFMT_R5G6B5}};
        config.depthStencilFormats = {D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D16};
        config.referenceDevice = true;
        D3D9::SetAdapterConfig(0, config);
        g_fatalReports.clear();
        g_backendFaults = BackendFaults{};
        EngineReset::Rebuild();
        ZK.RegisterErrorHandler(RecordFatal);
    }

    void TearDown() override {
        Zelkor::ZK.CurrentViewport = nullptr;
        Zelkor::ZK.Shutdown();
        Zelkor::ZK.RegisterErrorHandler(nullptr);
        Zelkor::ZK.WindowHandle = nullptr;
        if (window)
            DestroyWindow(window);
        D3D9::ResetConfiguration();
    }

    // Changes the adapter description; Initialize reads it afterwards.
    template <class Change> static void ConfigureAdapter(Change change) {
        D3D9::AdapterConfig config = D3D9::GetAdapterConfig(0);
        change(config);
        D3D9::SetAdapterConfig(0, config);
    }

    // Devices made from now on use the back end that fails on demand.
    void UseFaultyBackend() { D3D9::InjectBackend(&MakeFaultyBackend); }

    // Initialize and SetMode, then record device calls. Windowed runs are
    // headless (the size given is the client area); full screen needs a window.
    int BringUp(bool windowed = true, int width = 800, int height = 600) {
        Zelkor::ZK.Config.Windowed = windowed ? 1 : 0;
        if (!windowed && !window)
            window = RecordingEngine::MakeWindow(width, height);
        Zelkor::ZK.SetWindow(windowed ? nullptr : window);
        Zelkor::ZK.Initialize();
        const int result = Zelkor::ZK.SetMode(width, height);
        D3D9::EnableRecorder(true);
        D3D9::ClearRecorder();
        return result;
    }

    static IDirect3DDevice9* device() { return Zelkor::ZK.Device; }

    // What the device was made or last reset with.
    static D3DPRESENT_PARAMETERS Presented() {
        D3DPRESENT_PARAMETERS present{};
        IDirect3DSwapChain9* chain = nullptr;
        if (device() && SUCCEEDED(device()->GetSwapChain(0, &chain))) {
            chain->GetPresentParameters(&present);
            chain->Release();
        }
        return present;
    }

    static IDirect3DSurface9* BackBuffer() {
        IDirect3DSurface9* surface = nullptr;
        if (device() && SUCCEEDED(device()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface)))
            surface->Release(); // the device keeps it
        return surface;
    }

    static D3DVIEWPORT9 DeviceViewport() {
        D3DVIEWPORT9 viewport{};
        if (device())
            device()->GetViewport(&viewport);
        return viewport;
    }

    static DWORD DeviceRenderState(D3DRENDERSTATETYPE state) {
        DWORD value = 0;
        if (device())
            device()->GetRenderState(state, &value);
        return value;
    }

    // Recorded calls whose text starts with `prefix`.
    static std::vector<std::string> Calls(const std::string& prefix) {
        std::vector<std::string> found;
        for (const std::string& call : D3D9::RecordedCallTexts())
            if (call.rfind(prefix, 0) == 0)
                found.push_back(call);
        return found;
    }
    static int Count(const std::string& prefix) { return static_cast<int>(Calls(prefix).size()); }

    // Render, stage and sampler state changes sent to the device.
    static std::vector<std::string> StateCalls() {
        std::vector<std::string> found;
        for (const D3D9::RecordedCall& call : D3D9::RecordedCalls())
            if (call.name == "SetRenderState" || call.name == "SetTextureStageState" ||
                call.name == "SetSamplerState")
                found.push_back(call.Text());
        return found;
    }

    HWND window = nullptr;
};

} // namespace DeviceTesting
