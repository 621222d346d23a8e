// Lost device and window events on the platform's Direct3D 9: the release pass,
// reset and reset pass with fixture resources that own default-pool textures
// (the device refuses to reset while they live), custom Direct3D resources,
// window resize through to the back buffer, and activation.
#include <gtest/gtest.h>

#include <algorithm>

#include "Core/Engine/ZK_EngineEvents.h"
#include "Core/Scene/ZK_Camera.h"
#include "Core/State/ZK_Viewport.h"
#include "Engine/Core/Engine/DeviceFixture.h"

using namespace Zelkor;
using namespace DeviceTesting;

namespace {

// The fixture resources and the two host callbacks all append to this one log, so a single vector
// comparison checks the order across engine resources and host code. It outlives each test, which
// is why SetUp clears it.
std::vector<std::string> g_events;

// The caller owns the one reference the new texture carries. The result code is not looked at, so
// a failed creation shows up as a null pointer, which tests rule out with ASSERT_NE before relying
// on the texture.
IDirect3DTexture9* MakeTexture(D3DPOOL pool) {
    IDirect3DTexture9* texture = nullptr;
    // Direct3D 9 accepts the render target usage only in the default pool, so a managed texture
    // must be created with no usage flags.
    const DWORD usage = pool == D3DPOOL_DEFAULT ? D3DUSAGE_RENDERTARGET : 0;
    ZK.Device->CreateTexture(64, 64, 1, usage, D3DFMT_A8R8G8B8, pool, &texture, nullptr);
    return texture;
}

// A resource owning a default-pool texture that must go before a reset and be
// made again after it.
class FixtureResource : public ZKEngineResource {
public:
    // The texture is made right in the constructor, so ZK.Device must already exist when a fixture
    // resource is built.
    explicit FixtureResource(const char* tag) : Tag(tag), Object(MakeTexture(D3DPOOL_DEFAULT)) {}
    ~FixtureResource() override { Free(); }
    // Clearing Object makes a second call harmless: the destructor can run after OnLostDevice has
    // already released the texture, and the reference is still dropped once.
    void Free() {
        if (Object)
            Object->Release();
        Object = nullptr;
    }
    void OnLostDevice() override {
        g_events.push_back(std::string("lost:") + Tag);
        Free();
    }
    // Object is overwritten without a release, so this relies on OnLostDevice having run first.
    // Otherwise the old texture would stay alive with nobody holding its pointer.
    void OnResetDevice() override {
        g_events.push_back(std::string("reset:") + Tag);
        Object = MakeTexture(D3DPOOL_DEFAULT);
        ++Recreated;
    }
    const char* Tag;
    IDirect3DTexture9* Object = nullptr;
    // Counts reset passes only. The texture made by the constructor is not included, so one loss
    // and recovery gives 1.
    int Recreated = 0;
};

// References left on a device object after the test drops its own.
ULONG ReferencesBeyondOne(IUnknown* object) {
    // Release returns the count that remains, so the pair reads the count without changing it.
    // With only the test's reference, AddRef makes 2, Release returns 1 and the result is 0. The
    // object must still be alive, so the caller has to hold a reference.
    object->AddRef();
    return object->Release() - 1;
}

class LostDeviceTest : public DeviceFixture {
protected:
    // The order matters: the back end is swapped before BringUp creates the device on it, and the
    // resources come after BringUp because their constructors create textures.
    void SetUp() override {
        DeviceFixture::SetUp();
        g_events.clear();
        UseFaultyBackend(); // counts the resets that reach the back end
        ASSERT_EQ(BringUp(), 1);
        texture = new FixtureResource("texture");
        effect = new FixtureResource("effect");
        ASSERT_NE(texture->Object, nullptr);
        ZK.Textures.Add(texture);
        ZK.MaterialEffects.Add(effect);
        // The host callbacks write to the same log as the resources, which lets the tests show
        // that each one runs after the engine's own resources in its pass.
        ZK.LostDeviceCallback = [] { g_events.push_back("host lost"); };
        ZK.ResetDeviceCallback = [] { g_events.push_back("host reset"); };
    }
    FixtureResource* texture = nullptr;
    FixtureResource* effect = nullptr;
};

TEST_F(LostDeviceTest, UsableDeviceDrawsWithoutTouchingAnything) {
    EXPECT_EQ(ZK.TestDeviceCooperativeLevel(), 1);
    EXPECT_TRUE(g_events.empty());
    // The two counters differ: Resets also counts attempts that fail, while a recorded "Reset("
    // call stands for one that succeeded. Here both must be zero, so no reset was even tried.
    EXPECT_EQ(Count("Reset("), 0);
    EXPECT_EQ(g_backendFaults.Resets, 0);
}

// Covers both stages of a loss. While the state is Lost the check returns 0 and releases nothing;
// once it is NotReset, a single call releases, resets and recreates.
TEST_F(LostDeviceTest, LossWaitsUntilResettableThenRecreatesEverything) {
    D3D9::SetDeviceState(D3D9::DeviceState::Lost);
    // Flip is what notices the loss: it sets DeviceLost, which the following cooperative level
    // checks act on.
    ZK.Flip();
    ASSERT_EQ(ZK.DeviceLost, 1);
    EXPECT_EQ(ZK.TestDeviceCooperativeLevel(), 0);
    EXPECT_TRUE(g_events.empty());

    // A managed texture does not stop a reset, so this part tests only the release of registered
    // pointers and not whether the device accepts the reset.
    IDirect3DTexture9* custom = MakeTexture(D3DPOOL_MANAGED);
    ASSERT_NE(custom, nullptr);
    custom->AddRef(); // the test's own reference
    IUnknown* customPointer = custom;
    // The address of the pointer is registered, not the pointer itself, so that the engine can set
    // the test's variable to null after releasing the object.
    ZK.AddCustomD3DResource(&customPointer);
    D3D9::SetDeviceState(D3D9::DeviceState::NotReset);
    ZK.RenderStates[D3DRS_CULLMODE] = 12345; // the cache must be reloaded from the device
    EXPECT_EQ(ZK.TestDeviceCooperativeLevel(), 1);
    EXPECT_EQ(ZK.DeviceLost, 0);
    EXPECT_EQ(D3D9::GetDeviceState(), D3D9::DeviceState::Ok);
    EXPECT_EQ(Count("Reset(800,600,"), 1);
    // Release order: materials, textures, ..., material effects; reset order
    // starts with material effects.
    EXPECT_EQ(g_events, (std::vector<std::string>{"lost:texture", "lost:effect", "host lost",
                                                  "reset:effect", "reset:texture", "host reset"}));
    EXPECT_EQ(texture->Recreated, 1);
    EXPECT_NE(texture->Object, nullptr);
    EXPECT_NE(effect->Object, nullptr);
    EXPECT_EQ(customPointer, nullptr);
    // Creation and AddRef gave two references. One release by the engine leaves the test's own,
    // hence 0 beyond it; a missed release would give 1.
    EXPECT_EQ(ReferencesBeyondOne(custom), 0u); // released exactly once
    custom->Release();
    // A registration lasts for one loss. The list is emptied after the release, so an owner that
    // recreates its object has to register it again.
    EXPECT_TRUE(ZK.CustomD3DResources.empty());
    EXPECT_EQ(ZK.RenderStates[D3DRS_CULLMODE], DeviceRenderState(D3DRS_CULLMODE));
    // A reset replaces the back buffer, so the engine's wrapper must be pointed at the new
    // surface.
    EXPECT_EQ(ZK.BackBufferRenderTarget.Surface.Surface, BackBuffer());
}

// DeviceLost is set by hand here, so the test starts directly at the resettable stage without
// going through Flip.
TEST_F(LostDeviceTest, FailedResetIsRetriedWithoutReleasingTwice) {
    ZK.DeviceLost = 1;
    D3D9::SetDeviceState(D3D9::DeviceState::NotReset);
    g_backendFaults.ResetResult = D3DERR_INVALIDCALL;
    EXPECT_EQ(ZK.TestDeviceCooperativeLevel(), 0);
    EXPECT_EQ(ZK.TestDeviceCooperativeLevel(), 0);
    // Both failed attempts reached the back end, yet neither is recorded as a completed "Reset("
    // call.
    EXPECT_EQ(g_backendFaults.Resets, 2);
    EXPECT_EQ(Count("Reset("), 0);
    g_backendFaults.ResetResult = D3D_OK;
    EXPECT_EQ(ZK.TestDeviceCooperativeLevel(), 1);
    EXPECT_EQ(Count("Reset("), 1);
    // Three calls were made, but the release pass ran only in the first and the reset pass only
    // after the reset that succeeded. Repeating the release pass on each retry would give 3 here.
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "lost:texture"), 1);
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "reset:texture"), 1);
}

// Runs the custom release twice by different routes, first directly and then as part of
// ReleaseEngineResources. The texture starts with three references, one from creation and two
// added, and the two releases bring it down to the test's own.
TEST_F(LostDeviceTest, RegisteredAgainIsReleasedAtTheNextLoss) {
    IDirect3DTexture9* custom = MakeTexture(D3DPOOL_MANAGED);
    ASSERT_NE(custom, nullptr);
    custom->AddRef(); // one reference for each registration below
    custom->AddRef(); // and the test's own
    IUnknown* pointer = custom;
    ZK.AddCustomD3DResource(&pointer);
    ZK.FreeCustomD3DResource();
    EXPECT_EQ(pointer, nullptr);
    // The first release set the variable to null, so it must be pointed at the texture again
    // before the same address is registered a second time.
    pointer = custom;
    ZK.AddCustomD3DResource(&pointer);
    ZK.ReleaseEngineResources();
    EXPECT_EQ(pointer, nullptr);
    EXPECT_EQ(ReferencesBeyondOne(custom), 0u); // released twice
    custom->Release();
}

TEST_F(LostDeviceTest, ResizeFollowsThroughToTheBackBuffer) {
    ZKViewport viewport;
    // Right and Bottom are inclusive edges, so 799 by 599 covers the full 800 by 600 back buffer.
    // After the resize to 640 by 400 they must read 639 and 399.
    viewport.Resize(0, 0, 799, 599);
    ZKEventHandlers::ResizeWindow(640, 400);
    EXPECT_EQ(Calls("Reset("), (std::vector<std::string>{"Reset(640,400,22,1)"}));
    EXPECT_EQ(Presented().BackBufferWidth, 640u);
    EXPECT_EQ(Presented().BackBufferHeight, 400u);
    D3DSURFACE_DESC back{};
    BackBuffer()->GetDesc(&back);
    EXPECT_EQ(back.Width, 640u);
    EXPECT_EQ(back.Height, 400u);
    EXPECT_EQ(ZK.BackBufferRenderTarget.Surface.Surface, BackBuffer());
    EXPECT_EQ(ZK.BackBufferRenderTarget.Surface.GetWidth(), 640);
    EXPECT_EQ(ZK.BackBufferRenderTarget.Surface.GetHeight(), 400);
    EXPECT_EQ(ZK.OutputDevice.Width, 640);
    EXPECT_EQ(viewport.Right, 639);
    EXPECT_EQ(viewport.Bottom, 399);
    EXPECT_EQ(DeviceViewport().Width, 640u);
    EXPECT_EQ(DeviceViewport().Height, 400u);
    // A resize resets a device that was never lost, yet it needs the same release and recreate
    // passes in the same order, because default-pool textures block this reset too.
    EXPECT_EQ(g_events, (std::vector<std::string>{"lost:texture", "lost:effect", "host lost",
                                                  "reset:effect", "reset:texture", "host reset"}));
}

// Both input devices are active, so the difference in their bounds can come only from Kind: the
// mouse gets the window size and the keyboard keeps 0.
TEST_F(LostDeviceTest, ResizeGivesTheMouseItsBoundsAndTheLensItsAspect) {
    ZKViewport viewport;
    viewport.Resize(0, 0, 799, 599);
    auto* keyboard = new ZKInputDevice;
    auto* mouse = new ZKInputDevice;
    mouse->Kind = ZK_DEVICE_MOUSE;
    keyboard->Active = mouse->Active = 1;
    ZK.Input.Devices.push_back(keyboard);
    ZK.Input.Devices.push_back(mouse);
    ZKCamera camera;
    ZK.CurrentCamera = &camera;
    ZKEventHandlers::ResizeWindow(1000, 500);
    EXPECT_EQ(mouse->Bounds[2], 1000);
    EXPECT_EQ(mouse->Bounds[3], 500);
    EXPECT_EQ(keyboard->Bounds[2], 0);
    // The aspect is width over height: 1000 / 500 = 2.0, and 400 / 400 = 1.0 for the second
    // resize.
    EXPECT_FLOAT_EQ(camera.AspectRatio, 2.0f);
    // Without a viewport the device is left alone, but the lens still follows.
    ZK.CurrentViewport = nullptr;
    ZKEventHandlers::ResizeWindow(400, 400);
    // The count is still the one from the first resize, so the second did not reset the device.
    EXPECT_EQ(Count("Reset("), 1);
    EXPECT_FLOAT_EQ(camera.AspectRatio, 1.0f);
    // The camera is a local of this test, so the engine's pointer to it must be cleared before it
    // goes out of scope.
    ZK.CurrentCamera = nullptr;
    ZK.Input.FreeDevices();
}

struct GroupResetCase {
    UINT adaptersInGroup;
    // The value AdapterGroup must have after the resize: 1 when the group setting survives, 0 when
    // the engine has to drop it.
    int groupKept;
};

class GroupResetTest : public LostDeviceTest,
                       public ::testing::WithParamInterface<GroupResetCase> {};

TEST_P(GroupResetTest, ResizeResetsAGroupWithOneHeadPerMonitor) {
    const GroupResetCase& c = GetParam();
    ZKViewport viewport;
    viewport.Resize(0, 0, 799, 599);
    ZK.Config.AdapterGroup = 1;
    // The capability is overwritten in the driver entry of the current monitor, so the outcome
    // does not depend on how many monitors the test machine has.
    ZK.Drivers[ZK.CurrentMonitor].Caps.NumberOfAdaptersInGroup = c.adaptersInGroup;
    ZKEventHandlers::ResizeWindow(640, 400);
    EXPECT_EQ(ZK.Config.AdapterGroup, c.groupKept);
    // Exactly one attempt is allowed. Trying a group reset first and falling back after a failure
    // would count 2.
    EXPECT_EQ(g_backendFaults.Resets, 1);
    EXPECT_EQ(Calls("Reset("), (std::vector<std::string>{"Reset(640,400,22,1)"}));
    EXPECT_TRUE(g_fatalReports.empty());
}

// With two adapters in the group the setting is kept; with one there is no group to drive, and it
// falls back to 0.
INSTANTIATE_TEST_SUITE_P(Groups, GroupResetTest,
                         ::testing::Values(GroupResetCase{2, 1}, GroupResetCase{1, 0}));

TEST_F(LostDeviceTest, ResizeWhileMinimisedOrFullScreenChangesNothing) {
    ZKViewport viewport;
    viewport.Resize(0, 0, 799, 599);
    // One zero dimension is enough for the resize to be ignored. The second call uses a valid
    // size, so there only the full-screen setting can be the reason nothing happens.
    ZKEventHandlers::ResizeWindow(640, 0);
    ZK.Config.Windowed = 0;
    ZKEventHandlers::ResizeWindow(640, 480);
    EXPECT_EQ(Count("Reset("), 0);
    EXPECT_EQ(g_backendFaults.Resets, 0);
    EXPECT_EQ(ZK.OutputDevice.Width, 800);
    EXPECT_EQ(Presented().BackBufferWidth, 800u);
}

// Follows a resize whose reset fails: it is reported once, DeviceLost is set, and a later
// TestDeviceCooperativeLevel finishes the work with the size the resize asked for.
TEST_F(LostDeviceTest, FailedResizeResetIsReportedAndLeftToTheLostDevicePath) {
    ZKViewport viewport;
    viewport.Resize(0, 0, 799, 599);
    // A default-pool texture the engine does not know of keeps the device from resetting.
    IDirect3DTexture9* held = MakeTexture(D3DPOOL_DEFAULT);
    ASSERT_NE(held, nullptr);
    ZKCamera camera;
    ZK.CurrentCamera = &camera;
    ZKEventHandlers::ResizeWindow(640, 480);
    ASSERT_EQ(g_fatalReports.size(), 1u);
    EXPECT_EQ(g_fatalReports[0].Caption, "ZK_EVENT_ResizeWindow ");
    EXPECT_EQ(ZK.DeviceLost, 1);
    // The viewport and the lens follow the window even though the reset failed.
    EXPECT_EQ(viewport.Right, 639);
    EXPECT_EQ(viewport.Bottom, 479);
    EXPECT_FLOAT_EQ(camera.AspectRatio, 640.0f / 480.0f);
    ZK.CurrentCamera = nullptr;
    EXPECT_EQ(Count("Reset("), 0);
    EXPECT_EQ(D3D9::GetDeviceState(), D3D9::DeviceState::NotReset);
    // This drops the last reference that blocks the device, so the next attempt can succeed.
    held->Release();
    EXPECT_EQ(ZK.TestDeviceCooperativeLevel(), 1);
    EXPECT_EQ(Calls("Reset("), (std::vector<std::string>{"Reset(640,480,22,1)"}));
    // The resize already ran the release pass before its reset failed, so the retry must not run
    // it again.
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "lost:texture"), 1);
    EXPECT_EQ(ZK.BackBufferRenderTarget.Surface.Surface, BackBuffer());
    EXPECT_EQ(ZK.BackBufferRenderTarget.Surface.GetWidth(), 640);
    EXPECT_EQ(ZK.Viewport.Width, 640u);
    EXPECT_EQ(ZK.Viewport.Height, 480u);
}

// A DirectInput keyboard that reads only while acquired.
ZKInputDevice* KeyboardDevice() {
    void* created = nullptr;
    DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, &created, nullptr);
    auto* directInput = static_cast<IDirectInput8A*>(created);
    auto* device = new ZKInputDevice;
    device->Active = 1;
    directInput->CreateDevice(GUID_SysKeyboard, &device->Device, nullptr);
    // DirectInput needs a data format before a device can be acquired. The device is returned
    // unacquired, so a successful read later means that an event handler acquired it.
    device->Device->SetDataFormat(&c_dfDIKeyboard);
    directInput->Release();
    return device;
}

bool Acquired(ZKInputDevice* device) {
    // The standard keyboard format reports 256 bytes, one for each key. The contents are ignored;
    // only whether the read succeeds matters, since it fails on a device that is not acquired.
    BYTE keys[256];
    return device->Device->GetDeviceState(sizeof keys, keys) == DI_OK;
}

struct ActivateCase {
    WPARAM wParam;
    BYTE active;
    BYTE clickMark;
};

class ActivateTest : public ::testing::TestWithParam<ActivateCase> {};

TEST_P(ActivateTest, ActivationAcquiresOrReleasesInput) {
    const ActivateCase& c = GetParam();
    ZKInputDevice* input = KeyboardDevice();
    ZK.Input.Devices.push_back(input);
    // Active starts at the opposite of the expected value, so a handler that leaves it alone fails
    // the test.
    ZK.Active = c.active ? 0 : 1;
    ZK.Input.Mouse.SkipNextUpdate = 0;
    EXPECT_EQ(ZKEventHandlers::Activate(nullptr, 6, c.wParam, 0), 0);
    EXPECT_EQ(ZK.Active, c.active);
    EXPECT_EQ(Acquired(input), c.active != 0);
    EXPECT_EQ(ZK.Input.Mouse.SkipNextUpdate, c.clickMark);
    ZK.Input.FreeDevices();
}

class WindowEventTest : public DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        window = RecordingEngine::MakeWindow(320, 240);
        ASSERT_NE(window, nullptr);
        input = KeyboardDevice();
        ZK.Input.Devices.push_back(input);
    }
    void TearDown() override {
        // The cursor clip belongs to the whole desktop and not to the window, so it has to be
        // lifted here or it would carry over into later tests.
        ClipCursor(nullptr);
        ZK.Input.FreeDevices();
        DeviceFixture::TearDown();
    }
    static bool Clipped(const RECT& expected) {
        RECT clip{};
        GetClipCursor(&clip);
        return clip.left == expected.left && clip.top == expected.top &&
               clip.right == expected.right && clip.bottom == expected.bottom;
    }
    ZKInputDevice* input = nullptr;
};

TEST_F(WindowEventTest, MenuLoopReleasesInputAndItsEndTakesItBackWhenActive) {
    ZK.Active = 1;
    EXPECT_EQ(ZKEventHandlers::EnterMenuLoop(window, 0x211, 0, 0), 0);
    EXPECT_EQ(ZK.Active, 0);
    EXPECT_FALSE(Acquired(input));
    // ExitMenuLoop takes input back only for the active window, so the window is brought forward
    // first and the assertion confirms that this worked.
    SetForegroundWindow(window);
    ASSERT_EQ(GetActiveWindow(), window);
    EXPECT_EQ(ZKEventHandlers::ExitMenuLoop(window, 0x212, 0, 0), 0);
    EXPECT_EQ(ZK.Active, 1);
    EXPECT_TRUE(Acquired(input));
    // Leaving the menu of a window that is not the active one stays inactive.
    EXPECT_EQ(ZKEventHandlers::ExitMenuLoop(nullptr, 0x212, 0, 0), 0);
    EXPECT_EQ(ZK.Active, 0);
    EXPECT_FALSE(Acquired(input));
}

TEST_F(WindowEventTest, ActivationRestoresAndDeactivationFreesTheCursorClip) {
    ZK.WindowHandle = window;
    ZK.Input.Mouse.SetBoundByWindow(window);
    // A copy of the bounds is kept as the expected rectangle, because the system's own clip
    // changes with each activation message.
    const RECT clip = ZK.Input.Mouse.GetBounds();
    ASSERT_TRUE(Clipped(clip));
    EXPECT_EQ(ZKEventHandlers::Activate(window, 6, 0, 0), 0);
    EXPECT_FALSE(Clipped(clip));
    // Activation gives the game its clip back.
    EXPECT_EQ(ZKEventHandlers::Activate(window, 6, 1, 0), 0);
    EXPECT_TRUE(Clipped(clip));
    EXPECT_EQ(GetActiveWindow(), window); // brought to the front
}

TEST_F(WindowEventTest, MouseMoveTakesSignedCoordinates) {
    ZK.WindowHandle = window;
    // Packed into 16 bits, -5 becomes 65531. The handler must extend the sign when it unpacks the
    // word, or x would come out as 65531.
    const LPARAM position = MAKELPARAM(static_cast<WORD>(-5), 17);
    EXPECT_EQ(ZKEventHandlers::MouseMove(window, 0x200, 0, position), 0);
    EXPECT_EQ(ZK.Input.Mouse.GetMousePosition().x, -5.0f);
    EXPECT_EQ(ZK.Input.Mouse.GetMousePosition().y, 17.0f);
    POINT cursor{};
    GetCursorPos(&cursor);
    POINT expected{-5, 17};
    // The message carries client coordinates while GetCursorPos reports screen ones, so the
    // expected point is converted before the comparison. This also shows that the handler moves
    // the real cursor.
    ClientToScreen(window, &expected);
    EXPECT_EQ(cursor.x, expected.x);
    EXPECT_EQ(cursor.y, expected.y);
}

TEST_F(WindowEventTest, SetCursorIsTheDefaultWindowProcedures) {
    const WPARAM hit = reinterpret_cast<WPARAM>(window);
    // The expected value comes from calling the default procedure with the same arguments, so no
    // result is written into the test.
    const LPARAM code = MAKELPARAM(1, 0x200); // client area, mouse move
    EXPECT_EQ(ZKEventHandlers::SetCursor(window, 0x20, hit, code),
              DefWindowProcA(window, 0x20, hit, code));
}

// The low word of wParam chooses activation: 1 and 2 activate, 0 deactivates, and 2 also sets the
// mouse's skip mark. In the last case the low word is 1 but the high word is not zero, and that
// alone makes the window inactive.
INSTANTIATE_TEST_SUITE_P(Messages, ActivateTest,
                         ::testing::Values(ActivateCase{1, 1, 0}, ActivateCase{2, 1, 1},
                                           ActivateCase{0, 0, 0},
                                           ActivateCase{1 | (1 << 16), 0, 0}));

} // namespace
