// The engine on the platform's own Direct3D 9 with its recording back end: the
// default render state goes to the device once, the caches are reloaded after
// GetDeviceStates and after a reset, a simulated loss runs the release pass,
// reset and reset pass (a default-pool fixture resource must go for the reset
// to succeed), and a window resize reaches the back buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Engine/ZK_EngineEvents.h"
#include "Core/State/ZK_Viewport.h"
#include "Direct3D/D3D9Control.h"
#include "Support/RecordingEngine.h"
#include "Window/Window.h"

#include <unistd.h>

using namespace Zelkor;
namespace D3D9 = Platform::D3D9;

namespace {

std::vector<std::string> g_passes;

// Owns a render-target texture in the default pool, as render textures do.
class RenderTextureFixture : public ZKEngineResource {
public:
    RenderTextureFixture() { Create(); }
    ~RenderTextureFixture() override { Free(); }
    void Create() {
        ZK.Device->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                 &Texture, nullptr);
    }
    void Free() {
        if (Texture)
            Texture->Release();
        Texture = nullptr;
    }
    void OnLostDevice() override {
        g_passes.push_back("lost");
        Free();
    }
    void OnResetDevice() override {
        g_passes.push_back("reset");
        Create();
    }
    IDirect3DTexture9* Texture = nullptr;
};

class RecordingDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_passes.clear();
        window = RecordingEngine::Start(640, 480);
        ASSERT_NE(window, nullptr);
        D3D9::EnableRecorder(true);
        D3D9::ClearRecorder();
    }

    void TearDown() override { RecordingEngine::Stop(window); }

    static int Count(const std::string& prefix) {
        const auto calls = D3D9::RecordedCallTexts();
        return static_cast<int>(
            std::count_if(calls.begin(), calls.end(),
                          [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
    }

    HWND window = nullptr;
};

TEST_F(RecordingDeviceTest, ClientAreaSizesTheBackBuffer) {
    EXPECT_EQ(ZK.OutputDevice.Width, 640);
    EXPECT_EQ(ZK.OutputDevice.Height, 480);
    EXPECT_EQ(ZK.BackBufferRenderTarget.Surface.GetWidth(), 640);
}

TEST_F(RecordingDeviceTest, DefaultRenderStateIsSentOnceAndNotAgain) {
    ZK.GetDeviceStates(ZK.Device);
    ZK.RenderStates[D3DRS_ZFUNC] = D3DCMP_ALWAYS; // differs from the default to send
    ZK.SetDefaultRenderState();
    EXPECT_EQ(Count("SetRenderState(23,4)"), 1); // ZFUNC less-or-equal
    D3D9::ClearRecorder();
    ZK.SetDefaultRenderState();
    EXPECT_EQ(Count("SetRenderState"), 0);
    EXPECT_EQ(Count("SetSamplerState"), 0);
    EXPECT_EQ(Count("SetTextureStageState"), 0);
}

TEST_F(RecordingDeviceTest, CachesAreReloadedAfterGetDeviceStates) {
    // Change the device behind the cache's back; reading back makes the cache agree.
    ZK.Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    ZK.GetDeviceStates(ZK.Device);
    EXPECT_EQ(ZK.RenderStates[D3DRS_CULLMODE], static_cast<DWORD>(D3DCULL_CW));
    D3D9::ClearRecorder();
    ZK.SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    EXPECT_EQ(Count("SetRenderState"), 0);
    ZK.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    EXPECT_EQ(Count("SetRenderState(22,1)"), 1);
}

TEST_F(RecordingDeviceTest, SimulatedLossRecreatesTheFixtureResource) {
    auto* fixture = new RenderTextureFixture;
    ZK.Textures.Add(fixture);
    ASSERT_NE(fixture->Texture, nullptr);
    ZK.LostDeviceCallback = [] { g_passes.push_back("host lost"); };
    ZK.ResetDeviceCallback = [] { g_passes.push_back("host reset"); };
    ZK.SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);

    D3D9::SetDeviceState(D3D9::DeviceState::Lost);
    ZK.Flip();
    EXPECT_EQ(ZK.DeviceLost, 1);
    EXPECT_EQ(ZK.TestDeviceCooperativeLevel(), 0);
    EXPECT_TRUE(g_passes.empty());

    D3D9::SetDeviceState(D3D9::DeviceState::NotReset);
    EXPECT_EQ(ZK.TestDeviceCooperativeLevel(), 1);
    EXPECT_EQ(ZK.DeviceLost, 0);
    EXPECT_EQ(g_passes, (std::vector<std::string>{"lost", "host lost", "reset", "host reset"}));
    EXPECT_EQ(Count("Reset("), 1);
    EXPECT_NE(fixture->Texture, nullptr);
    // The reset put the device back to its defaults; the cache followed and
    // the default render state was applied again.
    EXPECT_EQ(ZK.RenderStates[D3DRS_CULLMODE], static_cast<DWORD>(D3DCULL_NONE));
    DWORD cull = 0;
    ZK.Device->GetRenderState(D3DRS_CULLMODE, &cull);
    EXPECT_EQ(cull, static_cast<DWORD>(D3DCULL_NONE));
    EXPECT_NE(ZK.BackBufferRenderTarget.Surface.Surface, nullptr);
}

TEST_F(RecordingDeviceTest, WindowResizeFollowsThroughToTheBackBuffer) {
    ZKViewport viewport;
    viewport.Resize(0, 0, 639, 479);
    ASSERT_TRUE(MoveWindow(window, 0, 0, 320, 200, TRUE));
    ZKEventHandlers::Resize(window, WM_SIZE, 0, 0);
    EXPECT_EQ(Count("Reset(320,200"), 1);
    EXPECT_EQ(ZK.BackBufferRenderTarget.Surface.GetWidth(), 320);
    EXPECT_EQ(ZK.BackBufferRenderTarget.Surface.GetHeight(), 200);
    EXPECT_EQ(ZK.OutputDevice.Width, 320);
    EXPECT_EQ(viewport.Right, 319);
    D3DVIEWPORT9 deviceViewport{};
    ZK.Device->GetViewport(&deviceViewport);
    EXPECT_EQ(deviceViewport.Width, 320u);
    EXPECT_EQ(deviceViewport.Height, 200u);
}

TEST_F(RecordingDeviceTest, FrameCycleRecordsTheSceneAndThePresent) {
    ZK.NewFrame();
    ZK.RenderFrame();
    ZK.Flip();
    EXPECT_EQ(Count("BeginScene"), 1);
    EXPECT_EQ(Count("EndScene"), 1);
    EXPECT_EQ(D3D9::PresentCount(), 1u);
}

TEST_F(RecordingDeviceTest, ScreenshotOfTheLockedBackBuffer) {
    int pitch = 0;
    auto* bits = static_cast<unsigned char*>(ZK.BackBufferRenderTarget.Surface.Lock(&pitch));
    ASSERT_NE(bits, nullptr);
    bits[0] = 0x11, bits[1] = 0x22, bits[2] = 0x33; // top-left pixel, blue green red
    ZK.BackBufferRenderTarget.Surface.Unlock();
    const auto folder =
        std::filesystem::temp_directory_path() / ("orvane-rec-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string prefix = (folder / "s").string();
    ZK.DumpScreenshot(prefix.c_str());
    std::ifstream file(prefix + "0001.bmp", std::ios::binary);
    const std::vector<char> data{std::istreambuf_iterator<char>(file), {}};
    ASSERT_EQ(data.size(), 54u + 640u * 3u * 480u);
    const std::size_t topLeft = 54 + 640u * 3u * 479u; // rows are stored bottom-up
    EXPECT_EQ(data[topLeft], 0x11);
    EXPECT_EQ(data[topLeft + 1], 0x22);
    EXPECT_EQ(data[topLeft + 2], 0x33);
    std::filesystem::remove_all(folder);
}

} // namespace
