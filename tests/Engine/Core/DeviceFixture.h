// Shared set-up of the device tests: a recording adapter installed as
// "d3d9.dll", the engine object put back to its start state, fatal errors
// recorded instead of shown, and the engine shut down after each test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Core/ZK_Engine.h"
#include "Engine/Core/FakeDirect3D.h"

struct FatalReport {
    std::string Text;
    std::string Caption;
};
inline std::vector<FatalReport> g_fatalReports;
inline void RecordFatal(const char* text, const char* caption) {
    g_fatalReports.push_back({text ? text : "", caption ? caption : ""});
}

class DeviceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        using namespace Zelkor;
        adapter = std::make_unique<FakeDirect3D>();
        adapter->AddMode(D3DFMT_X8R8G8B8, 800, 600);
        adapter->AddMode(D3DFMT_X8R8G8B8, 1024, 768);
        adapter->AddMode(D3DFMT_R5G6B5, 1024, 768);
        InstallFakeDirect3D(adapter.get());
        g_fatalReports.clear();
        ZK.Config = ZKConfig{};
        ZK.Settings = ZKSettings{};
        ZK.Caps = ZKCapabilities{};
        ZK.StencilBuffer = ZKStencilBuffer{};
        ZK.Fog = ZKFog{};
        ZK.NumMonitors = 0;
        ZK.CurrentViewport = nullptr;
        ZK.DeviceLost = 0;
        ZK.DeviceReleased = 0;
        ZK.LostDeviceCallback = nullptr;
        ZK.ResetDeviceCallback = nullptr;
        ZK.CustomD3DResources.clear();
        ZK.PrimaryDevice = ZK.SecondaryDevice = ZK.CurrentDriver = ZK.CurrentMonitor = 0;
        ZK.DeviceSelectionCallback = ZKEngine::DefaultDeviceSelection;
        ZK.WindowHandle = nullptr;
        ZK.RegisterErrorHandler(RecordFatal);
    }

    void TearDown() override {
        Zelkor::ZK.Shutdown();
        Zelkor::ZK.RegisterErrorHandler(nullptr);
        g_fakeDirect3D = nullptr;
        // Later tests get the platform's own Direct3D again.
        Platform::RegisterModuleExport("d3d9.dll", "Direct3DCreate9",
                                       reinterpret_cast<FARPROC>(&Direct3DCreate9));
    }

    // Initialize and SetMode; windowed by default (headless: the size is the client area).
    int BringUp(bool windowed = true, int width = 800, int height = 600) {
        Zelkor::ZK.Config.Windowed = windowed ? 1 : 0;
        Zelkor::ZK.Initialize();
        return Zelkor::ZK.SetMode(width, height);
    }

    FakeDevice* device() const { return adapter->Device; }

    std::unique_ptr<FakeDirect3D> adapter;
};
