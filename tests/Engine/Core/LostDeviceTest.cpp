// Lost device and window events: the release pass, reset and reset pass with
// a fixture resource that owns a default-pool object, custom Direct3D
// resources, window resize through to the back buffer, and activation.
#include <gtest/gtest.h>

#include <algorithm>

#include "Core/ZK_EngineEvents.h"
#include "Core/ZK_Viewport.h"
#include "Engine/Core/DeviceFixture.h"

using namespace Zelkor;

namespace {

// Runs the engine's device loss, resize and activation code against a fake Direct3D device. The
// fixture resources and host callbacks append to this shared log, so a test can check both the
// order and the number of release and reset calls. SetUp empties the log and registers one
// resource as a texture and one as an effect. A test then sets the fake device's result codes,
// calls the engine, and reads back the log and the device's counters. The activation cases stand
// apart and work on the global input state.
std::vector<std::string> g_events;

// A resource owning a device object that must go before a reset and be made again after it.
class FixtureResource : public ZKEngineResource {
public:
    explicit FixtureResource(const char* tag) : Tag(tag) { Object = new FakeResource; }
    ~FixtureResource() override { delete Object; }
    void OnLostDevice() override {
        g_events.push_back(std::string("lost:") + Tag);
        if (Object)
            Object->Release();
        // Release does not free a FakeResource: the tests below keep one on the stack and read its
        // count afterwards. The delete is needed as well.
        delete Object;
        // With null here, a repeated loss skips the release and the destructor has nothing left to
        // delete.
        Object = nullptr;
    }
    // Overwrites Object without freeing it, so OnLostDevice has to run first.
    void OnResetDevice() override {
        g_events.push_back(std::string("reset:") + Tag);
        Object = new FakeResource;
        ++Recreated;
    }
    const char* Tag;
    FakeResource* Object = nullptr;
    int Recreated = 0;
};

class LostDeviceTest : public DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        g_events.clear();
        // A fatal failure here makes GoogleTest skip the test body, which could not run without a
        // device.
        ASSERT_EQ(BringUp(), 1);
        texture = new FixtureResource("texture");
        effect = new FixtureResource("effect");
        ZK.Textures.Add(texture);
        ZK.MaterialEffects.Add(effect);
        ZK.LostDeviceCallback = [] { g_events.push_back("host lost"); };
        ZK.ResetDeviceCallback = [] { g_events.push_back("host reset"); };
    }
    FixtureResource* texture = nullptr;
    FixtureResource* effect = nullptr;
};

TEST_F(LostDeviceTest, UsableDeviceDrawsWithoutTouchingAnything) {
    EXPECT_EQ(ZK.TestDeviceCooperativeLevel(), 1);
    EXPECT_TRUE(g_events.empty());
    EXPECT_EQ(device()->Resets, 0);
}

TEST_F(LostDeviceTest, LossWaitsUntilResettableThenRecreatesEverything) {
    device()->PresentResult = D3DERR_DEVICELOST;
    // Flip takes the loss from the Present result, while the later poll reads the cooperative
    // level, so both are set.
    device()->CooperativeLevel = D3DERR_DEVICELOST;
    ZK.Flip();
    ASSERT_EQ(ZK.DeviceLost, 1);
    EXPECT_EQ(ZK.TestDeviceCooperativeLevel(), 0);
    EXPECT_TRUE(g_events.empty());

    FakeResource custom;
    IUnknown* customPointer = &custom;
    // The address of the pointer is registered, not the pointer itself, which lets the engine null
    // the caller's variable on release.
    ZK.AddCustomD3DResource(&customPointer);
    device()->CooperativeLevel = D3DERR_DEVICENOTRESET;
    ZK.RenderStates[D3DRS_CULLMODE] = 12345; // the cache must be reloaded from the device
    EXPECT_EQ(ZK.TestDeviceCooperativeLevel(), 1);
    EXPECT_EQ(ZK.DeviceLost, 0);
    EXPECT_EQ(device()->Resets, 1);
    // Release order: materials, textures, ..., material effects; reset order
    // starts with material effects.
    EXPECT_EQ(g_events, (std::vector<std::string>{"lost:texture", "lost:effect", "host lost",
                                                  "reset:effect", "reset:texture", "host reset"}));
    EXPECT_EQ(texture->Recreated, 1);
    EXPECT_NE(texture->Object, nullptr);
    EXPECT_EQ(customPointer, nullptr);
    EXPECT_EQ(custom.Releases, 1);
    // Release also drops the registration, so an owner that recreates its resource must register
    // it again.
    EXPECT_TRUE(ZK.CustomD3DResources.empty());
    EXPECT_EQ(ZK.RenderStates[D3DRS_CULLMODE], device()->RenderStates[D3DRS_CULLMODE]);
    EXPECT_EQ(ZK.BackBufferRenderTarget.Surface.Surface, device()->BackBuffer);
}

TEST_F(LostDeviceTest, FailedResetIsRetriedWithoutReleasingTwice) {
    // Sets the flag directly, without going through Flip, as only the retry matters here.
    ZK.DeviceLost = 1;
    device()->CooperativeLevel = D3DERR_DEVICENOTRESET;
    device()->ResetResult = D3DERR_INVALIDCALL;
    EXPECT_EQ(ZK.TestDeviceCooperativeLevel(), 0);
    EXPECT_EQ(ZK.TestDeviceCooperativeLevel(), 0);
    // Resets counts attempts, including failed ones. The first call releases and fails, the second
    // only tries the reset again, and the third succeeds, giving one "lost" and one "reset" entry
    // for three attempts.
    EXPECT_EQ(device()->Resets, 2);
    device()->ResetResult = D3D_OK;
    EXPECT_EQ(ZK.TestDeviceCooperativeLevel(), 1);
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "lost:texture"), 1);
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "reset:texture"), 1);
}

TEST_F(LostDeviceTest, RegisteredAgainIsReleasedAtTheNextLoss) {
    FakeResource custom;
    IUnknown* pointer = &custom;
    ZK.AddCustomD3DResource(&pointer);
    ZK.FreeCustomD3DResource();
    EXPECT_EQ(pointer, nullptr);
    pointer = &custom;
    ZK.AddCustomD3DResource(&pointer);
    ZK.ReleaseEngineResources();
    EXPECT_EQ(pointer, nullptr);
    // One release came from FreeCustomD3DResource and one from ReleaseEngineResources, each after
    // its own registration.
    EXPECT_EQ(custom.Releases, 2);
}

TEST_F(LostDeviceTest, ResizeFollowsThroughToTheBackBuffer) {
    ZKViewport viewport;
    // Edges are inclusive: 0 to 799 covers 800 pixels. After the resize to 640 by 400 the edges
    // are therefore 639 and 399.
    viewport.Resize(0, 0, 799, 599);
    ZKEventHandlers::ResizeWindow(640, 400);
    EXPECT_EQ(device()->Resets, 1);
    EXPECT_EQ(device()->Parameters.BackBufferWidth, 640u);
    EXPECT_EQ(device()->Parameters.BackBufferHeight, 400u);
    EXPECT_EQ(ZK.BackBufferRenderTarget.Surface.GetWidth(), 640);
    EXPECT_EQ(ZK.BackBufferRenderTarget.Surface.GetHeight(), 400);
    EXPECT_EQ(ZK.OutputDevice.Width, 640);
    EXPECT_EQ(viewport.Right, 639);
    EXPECT_EQ(viewport.Bottom, 399);
    EXPECT_EQ(device()->Viewport.Width, 640u);
    EXPECT_EQ(g_events, (std::vector<std::string>{"lost:texture", "lost:effect", "host lost",
                                                  "reset:effect", "reset:texture", "host reset"}));
    // The viewport is a local variable, so the global pointer is cleared before it goes out of
    // scope.
    ZK.CurrentViewport = nullptr;
}

TEST_F(LostDeviceTest, ResizeWhileMinimisedOrFullScreenChangesNothing) {
    ZKViewport viewport;
    viewport.Resize(0, 0, 799, 599);
    ZKEventHandlers::ResizeWindow(640, 0);
    // Turned off only after the zero-height call, so that each condition is tried by itself.
    ZK.Config.Windowed = 0;
    ZKEventHandlers::ResizeWindow(640, 480);
    EXPECT_EQ(device()->Resets, 0);
    EXPECT_EQ(ZK.OutputDevice.Width, 800);
    ZK.CurrentViewport = nullptr;
}

TEST_F(LostDeviceTest, FailedResizeResetIsReportedAndLeftToTheLostDevicePath) {
    ZKViewport viewport;
    viewport.Resize(0, 0, 799, 599);
    device()->ResetResult = D3DERR_INVALIDCALL;
    ZKEventHandlers::ResizeWindow(640, 480);
    // Must be fatal, because the next line indexes the first report.
    ASSERT_EQ(g_fatalReports.size(), 1u);
    EXPECT_EQ(g_fatalReports[0].Caption, "ZK_EVENT_ResizeWindow ");
    EXPECT_EQ(ZK.DeviceLost, 1);
    device()->ResetResult = D3D_OK;
    device()->CooperativeLevel = D3DERR_DEVICENOTRESET;
    EXPECT_EQ(ZK.TestDeviceCooperativeLevel(), 1);
    // The failed resize had already released the texture, so the recovery resets without a second
    // release.
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "lost:texture"), 1);
    EXPECT_EQ(ZK.BackBufferRenderTarget.Surface.Surface, device()->BackBuffer);
    ZK.CurrentViewport = nullptr;
}

class CountingDevice : public ZKInputDevice {
public:
    CountingDevice() { HasDevice = true; }
};

// One activation message with the expected active state and click mark. The low word of wParam is
// the activation kind, where 2 means by mouse click, and the high word is non-zero for a minimised
// window. The last case, 1 | (1 << 16), therefore expects inactive although its low word is 1.
struct ActivateCase {
    WPARAM wParam;
    BYTE active;
    BYTE clickMark;
};

class ActivateTest : public ::testing::TestWithParam<ActivateCase> {};

TEST_P(ActivateTest, ActivationAcquiresOrReleasesInput) {
    const ActivateCase& c = GetParam();
    auto* input = new CountingDevice;
    ZK.Input.AddDevice(input);
    // Starts from the opposite state, so a handler that did nothing would fail.
    ZK.Active = c.active ? 0 : 1;
    ZK.Mouse.ClickActivated = 0;
    EXPECT_EQ(ZKEventHandlers::Activate(nullptr, 6, c.wParam, 0), 0);
    EXPECT_EQ(ZK.Active, c.active);
    EXPECT_EQ(input->Acquired, c.active != 0);
    EXPECT_EQ(ZK.Mouse.ClickActivated, c.clickMark);
    ZK.Input.FreeDevices();
}

INSTANTIATE_TEST_SUITE_P(Messages, ActivateTest,
                         ::testing::Values(ActivateCase{1, 1, 0}, ActivateCase{2, 1, 1},
                                           ActivateCase{0, 0, 0},
                                           ActivateCase{1 | (1 << 16), 0, 0}));

} // namespace
