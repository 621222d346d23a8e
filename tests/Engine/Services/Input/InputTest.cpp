// The input system on the DirectInput stand-in, headless: device kinds,
// enumeration with virtual pads, keys and the DirectInput mouse from injected
// SDL events, the missing-library and no-device failures, force feedback on
// the fake haptic device, and the camera input models.
#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Input/DInputControl.h"
#include "Services/Input/ZK_Input.h"
#include "Support/EngineReset.h"
#include "Support/TempFolder.h"
#include "Window/Window.h"
#include "Window/WindowInject.h"
#include "Window/WindowTest.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace Zelkor;
using namespace Platform::DInput;

namespace InputTestFile {

namespace {

// These lists are globals because the handlers that fill them capture nothing. SetUp clears the
// first two; the test that uses the third clears it itself.
std::vector<std::string> g_fatal;
std::vector<std::string> g_log;
std::vector<std::string> g_boxes;

// Unlike a game window's procedure, it passes nothing to the engine's window-message mouse, so
// input in these tests comes from the devices that ReadDevices polls.
LRESULT QuietProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// Gives the engine a real but hidden window and catches its fatal errors and log lines. No devices
// exist until a test calls InitializeDevices, so each test can first choose which pads and system
// devices are attached.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_fatal.clear();
        g_log.clear();
        // Text and caption are joined with a bar, so a test can compare both in one string.
        ZK.RegisterErrorHandler([](const char* text, const char* caption) {
            g_fatal.push_back(std::string(text) + "|" + caption);
        });
        ZK.Log.SetCallback([](const std::string& line) { g_log.push_back(line); });
        WNDCLASSA wc{};
        wc.lpfnWndProc = &QuietProc;
        wc.lpszClassName = "InputTest";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, "InputTest", "input", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240,
                                 nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        ZK.WindowHandle = window;
        ZK.Config.Windowed = 1;
        ZK.Active = 1;
        Pump();
    }
    void TearDown() override {
        EngineReset::Rebuild(); // devices and cursors go before the pads and the window
        for (int pad : pads)
            DetachVirtualPad(pad);
        // These switches belong to the platform layer and not to the engine, so the rebuild does
        // not reset them; left changed, they would carry over into the next test.
        SetFakeHaptic(false);
        ClearFakeHapticLog();
        SetSystemDevicesAttached(true);
        DestroyWindow(window);
    }
    void Pump() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    // Only a pad that was really attached is remembered for TearDown. A negative result goes back
    // to the caller, whose assertion reports it.
    int AttachPad(std::uint16_t vendor, std::uint16_t product) {
        const int pad = AttachVirtualPad(vendor, product, "Test Pad");
        if (pad >= 0)
            pads.push_back(pad);
        return pad;
    }
    HWND window = nullptr;
    std::vector<int> pads;
};

// A DirectInput device type and the engine kind expected for it.
struct KindCase {
    DWORD devType;
    int kind;
};

class DeviceKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(DeviceKindTest, DeviceTypesGiveKinds) {
    EXPECT_EQ(ZKInput::KindOfDeviceType(GetParam().devType), GetParam().kind);
}

// The low byte decides the kind: 0x0413 gives 0 just as 0x13 does, and 0x0215 gives 2 just as 0x15
// does. The higher byte is a subtype.
INSTANTIATE_TEST_SUITE_P(Types, DeviceKindTest,
                         ::testing::Values(KindCase{0x13, 0}, KindCase{0x0413, 0},
                                           KindCase{0x12, 1}, KindCase{0x1A, 1}, KindCase{0x14, 2},
                                           KindCase{0x15, 2}, KindCase{0x16, 2}, KindCase{0x17, 2},
                                           KindCase{0x11, 2}, KindCase{0x0215, 2}));

TEST_F(InputTest, KeysFromInjectedScancodesAndNoKeyboardMeansNoKey) {
    EXPECT_FALSE(ZK.Input.IsKeyPressed(DIK_W)) << "before any keyboard";
    // With 0 no mouse device is created, so MouseState stays null; other tests pass 1 to get one.
    ZK.Input.InitializeDevices(0);
    ASSERT_NE(ZK.Input.FindFirstDevice(ZK_DEVICE_KEYBOARD), nullptr);
    EXPECT_EQ(ZK.Input.FindFirstDevice(ZK_DEVICE_MOUSE), nullptr);
    EXPECT_EQ(ZK.Input.MouseState, nullptr);
    Platform::WindowTest::InjectScancode(window, 26, true); // W
    // Key state is a snapshot taken by this call. The injected event is invisible before it, and a
    // released key still reads as pressed until the next one.
    ZK.Input.ReadDevices();
    EXPECT_TRUE(ZK.Input.IsKeyPressed(DIK_W));
    Platform::WindowTest::InjectScancode(window, 26, false);
    EXPECT_TRUE(ZK.Input.IsKeyPressed(DIK_W)) << "until the next read";
    ZK.Input.ReadDevices();
    EXPECT_FALSE(ZK.Input.IsKeyPressed(DIK_W));
    EXPECT_TRUE(g_fatal.empty());
}

// The count has to stay at 2 after the second call instead of growing to 4, so the old devices
// must go before new ones are made.
TEST_F(InputTest, ASecondInitializationReplacesTheDevices) {
    ZK.Input.InitializeDevices(1);
    const int count = ZK.Input.GetNumDevices();
    ASSERT_EQ(count, 2);
    ZK.Input.InitializeDevices(1);
    EXPECT_EQ(ZK.Input.GetNumDevices(), count);
    // KeyboardState points into the keyboard device's own buffer. It must follow the new device,
    // and must be null once the devices are freed, so that IsKeyPressed has something to test.
    EXPECT_EQ(ZK.Input.KeyboardState, ZK.Input.FindFirstDevice(0)->State);
    ZK.Input.FreeDevices();
    EXPECT_EQ(ZK.Input.GetNumDevices(), 0);
    EXPECT_EQ(ZK.Input.DirectInput, nullptr);
    EXPECT_EQ(ZK.Input.KeyboardState, nullptr);
    EXPECT_FALSE(ZK.Input.IsKeyPressed(DIK_W));
}

TEST_F(InputTest, DirectInputMouseIsClampedLeftThenRight) {
    ZK.Input.InitializeDevices(1);
    ZKInputDevice* mouse = ZK.Input.FindFirstDevice(ZK_DEVICE_MOUSE);
    ASSERT_NE(mouse, nullptr);
    ASSERT_EQ(ZK.Input.MouseState, mouse->State);
    D3DXVECTOR3 position;
    mouse->GetMousePosition(position);
    // The mouse starts in the middle of its default 640 by 480 bounds.
    EXPECT_EQ(position, D3DXVECTOR3(320, 240, 0));

    // Motion is relative, so a step far larger than the bounds is enough to reach an edge from any
    // position: first the top left corner, then the bottom right.
    Platform::WindowTest::InjectMouseMotion(nullptr, -5000, -5000);
    ZK.Input.ReadDevices();
    mouse->GetMousePosition(position);
    EXPECT_EQ(position.x, 0);
    EXPECT_EQ(position.y, 0);
    Platform::WindowTest::InjectMouseMotion(nullptr, 5000, 5000);
    ZK.Input.ReadDevices();
    mouse->GetMousePosition(position);
    EXPECT_EQ(position.x, 640);
    EXPECT_EQ(position.y, 480);
    mouse->SetMouseBounds(0, 0, 1024, 768);
    Platform::WindowTest::InjectMouseMotion(nullptr, 5000, 5000);
    // Two notches of 120 each give the 240 expected in z, which the bounds do not limit.
    Platform::WindowTest::InjectMouseWheel(window, 2);
    ZK.Input.ReadDevices();
    mouse->GetMousePosition(position);
    EXPECT_EQ(position, D3DXVECTOR3(1024, 768, 240));
    // The position 1024 is already above the left bound of 100 and is then cut to the right bound
    // of 50. Clamping in the other order would end at 100. No motion is needed, because each read
    // applies the bounds.
    mouse->SetMouseBounds(100, 0, 50, 768); // left past right: right wins
    ZK.Input.ReadDevices();
    mouse->GetMousePosition(position);
    EXPECT_EQ(position.x, 50);

    Platform::WindowTest::InjectMouseButton(window, 1, true, 1, 1);
    Platform::WindowTest::InjectMouseButton(window, 3, true, 1, 1);
    ZK.Input.ReadDevices();
    EXPECT_EQ(ZK.Input.GetLightGunButton(), 3);
    // A button that is down reads as 0x80, DirectInput's high-bit flag, and not as 1.
    EXPECT_EQ(mouse->GetMouseButton(0), 0x80);
    Platform::WindowTest::InjectMouseButton(window, 1, false, 1, 1);
    Platform::WindowTest::InjectMouseButton(window, 3, false, 1, 1);
    ZK.Input.ReadDevices();
    EXPECT_EQ(ZK.Input.GetLightGunButton(), 0);
}

TEST_F(InputTest, PadsReadTheirRangeWithADeadZoneAndTheXboxPadIsSkipped) {
    // The vendor and product numbers of an Xbox 360 pad. The two pads after it use other numbers
    // and must still get devices.
    ASSERT_GE(AttachPad(0x045E, 0x028E), 0);
    const int pad = AttachPad(0x1234, 0x0002);
    ASSERT_GE(pad, 0);
    const int other = AttachPad(0x1234, 0x0003);
    ASSERT_GE(other, 0);
    ZK.Input.InitializeDevices(0);
    std::vector<ZKInputDevice*> joysticks;
    for (ZKInputDevice* device : ZK.Input.Devices)
        if (device->Kind == ZK_DEVICE_JOYSTICK)
            joysticks.push_back(device);
    ASSERT_EQ(joysticks.size(), 2u) << "the Xbox 360 pad gets no device, the others do";
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "Controller (XBOX 360 For Windows) detected!"),
              1);
    // Hats are counted per device: each pad's first hat is its first.
    for (ZKInputDevice* device : joysticks) {
        // Hats are counted in these bits. A count running on from one pad to the next would give
        // the second pad more than 0x100.
        EXPECT_EQ(device->Axes & 0xF00, 0x100u);
        EXPECT_EQ(device->Axes & 0x3F, 0x3Fu);
    }

    auto* state = static_cast<DIJOYSTATE2*>(joysticks[0]->State);
    struct AxisCase {
        std::int16_t raw;
        LONG expected;
    };
    // The full raw range maps to -1000 to 1000. A raw 3200 is just under a tenth of full travel,
    // inside the dead zone, so it reads 0 rather than about 98.
    for (AxisCase c :
         {AxisCase{32767, 1000}, AxisCase{-32768, -1000}, AxisCase{3200, 0}, AxisCase{-3200, 0}}) {
        SetVirtualPadAxis(pad, 1, c.raw); // left stick y
        ZK.Input.ReadDevices();
        EXPECT_EQ(state->lY, c.expected) << "raw " << c.raw;
    }
}

TEST_F(InputTest, NoDevicesIsFatal) {
    // Detaches the system's keyboard and mouse, and no pad is attached either, so enumeration
    // finds nothing. TearDown attaches them again.
    SetSystemDevicesAttached(false);
    ZK.Input.InitializeDevices(1);
    EXPECT_EQ(g_fatal, std::vector<std::string>{"No Input Devices Found|"});
    EXPECT_EQ(ZK.Input.GetNumDevices(), 0);
}

TEST_F(InputTest, AMissingLibraryShowsTheBoxAndEndsWithMinusOne) {
    // Carries the exit code out of InitializeDevices. The engine expects the exit call not to
    // return, so the hook throws instead of letting it run on without the library.
    struct Exited {
        UINT code;
    };
    g_boxes.clear();
    Platform::SetModuleAvailable("dinput8.dll", false);
    auto box =
        Platform::SetMessageBoxHook([](HWND, const char* text, const char* caption, UINT type) {
            // Stored as caption, type, text, the order the checks below rely on. Returning IDOK
            // answers the box at once, so nothing waits for a user.
            g_boxes.push_back(std::string(caption) + "|" + std::to_string(type) + "|" + text);
            return IDOK;
        });
    auto exitHook = Platform::SetExitHook([](UINT code) { throw Exited{code}; });
    UINT code = 0;
    try {
        ZK.Input.InitializeDevices(0);
    } catch (const Exited& e) {
        code = e.code;
    }
    // The hooks and the library are put back before the first check, because a failing ASSERT
    // leaves the test at once and would leave them changed.
    Platform::SetExitHook(exitHook);
    Platform::SetMessageBoxHook(box);
    Platform::SetModuleAvailable("dinput8.dll", true);
    // The exit code is unsigned, so -1 arrives as 0xFFFFFFFF.
    EXPECT_EQ(code, static_cast<UINT>(-1));
    ASSERT_EQ(g_boxes.size(), 1u);
    // The box names the library this system lacks; no web page for Windows.
    EXPECT_EQ(
        g_boxes[0].rfind("SDL2 not installed|" +
                             std::to_string(MB_ICONERROR | MB_SYSTEMMODAL | MB_SETFOREGROUND) +
                             "|The input layer could not be loaded",
                         0),
        0u);
    EXPECT_NE(g_boxes[0].find("libsdl2-2.0-0"), std::string::npos) << g_boxes[0];
    EXPECT_EQ(g_boxes[0].find("http"), std::string::npos) << g_boxes[0];
}

// ---- Force feedback ------------------------------------------------------------------------

std::vector<std::uint8_t> ThreePartEffectFile() {
    // Builds a file with three parts, constant, sine, constant, so tests can tell one effect from
    // its several nodes.
    StoredEffect e;
    e.Type = GUID_ConstantForce;
    e.Flags = DIEFF_CARTESIAN | DIEFF_OBJECTOFFSETS;
    // DirectInput counts durations in microseconds, so this is a tenth of a second.
    e.Duration = 100000;
    e.Axes = {0};
    e.Directions = {1};
    e.TypeSpecific = {0x10, 0x27, 0, 0}; // 10000
    StoredEffect sine = e;
    sine.Type = GUID_Sine;
    // The type-specific block must have the size that goes with the effect's type; the constant
    // force's four bytes copied from e would be too short for a periodic one.
    sine.TypeSpecific.assign(sizeof(DIPERIODIC), 0);
    return WriteEffectFile({e, sine, e});
}

// Adds one pad with the fake haptic device behind it. What the engine asks of the motors is then
// read back as text from FakeHapticLog.
class ForceFeedbackTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        // Has to come before InitializeDevices, which records in the device whether it can do
        // force feedback and on how many axes.
        SetFakeHaptic(true);
        ASSERT_GE(AttachPad(0x1234, 0x0004), 0);
        ZK.Input.InitializeDevices(0);
        pad = ZK.Input.FindFirstDevice(ZK_DEVICE_JOYSTICK);
        ASSERT_NE(pad, nullptr);
        ASSERT_EQ(pad->ForceFeedback, 1);
        EXPECT_EQ(pad->ForceFeedbackAxes, 2);
        folder.Write("rumble.ffe", ThreePartEffectFile());
        // Drops whatever initialization logged, so a test sees only its own calls.
        ClearFakeHapticLog();
    }
    TempFolder folder;
    ZKInputDevice* pad = nullptr;
};

TEST_F(ForceFeedbackTest, OneFileLoadedTwiceGivesTwoEffectsAndFindGivesTheFirst) {
    ZKForceFeedbackEffect* first = pad->LoadEffect("rumble.ffe");
    ZKForceFeedbackEffect* second = pad->LoadEffect("rumble.ffe");
    // Loading a name again makes a new effect and does not return the one already loaded. The
    // newest becomes current, while a search by name gives the oldest.
    ASSERT_NE(first, second);
    EXPECT_EQ(first->Nodes.size(), 3u);
    EXPECT_EQ(pad->Effects.size(), 2u);
    EXPECT_EQ(pad->CurrentEffect, second);
    EXPECT_EQ(pad->FindEffect("rumble.ffe"), first);
    // Unlike GUI element names, effect names are compared with case.
    EXPECT_EQ(pad->FindEffect("RUMBLE.FFE"), nullptr);

    // By identity: the second goes, the first stays findable.
    pad->FreeEffect(second);
    EXPECT_EQ(pad->Effects.size(), 1u);
    // The freed effect was the current one, so the pointer is cleared; it does not move back to
    // the first effect.
    EXPECT_EQ(pad->CurrentEffect, nullptr);
    EXPECT_EQ(pad->FindEffect("rumble.ffe"), first);
    // Has the same name as a loaded effect but another address, so a removal that compared names
    // would free the wrong one.
    ZKForceFeedbackEffect stranger;
    stranger.Name = "rumble.ffe";
    pad->FreeEffect(&stranger); // not ours: nothing happens
    EXPECT_EQ(pad->Effects.size(), 1u);
}

TEST_F(ForceFeedbackTest, PlayStartsEveryPartAfterStopAll) {
    ZKForceFeedbackEffect* effect = pad->LoadEffect("rumble.ffe");
    ClearFakeHapticLog();
    pad->PlayEffect(effect);
    // One start for each node, in file order. The stop comes first, so an effect that is still
    // playing does not mix with the new one.
    EXPECT_EQ(FakeHapticLog(),
              (std::vector<std::string>{"stopall", "start 0 1", "start 1 1", "start 2 1"}));
    EXPECT_TRUE(pad->GetForceFeedbackState());
}

TEST_F(ForceFeedbackTest, AnUnreadableFileGivesAnEffectThatOnlyStops) {
    // The length is given because the text contains zero bytes, at which a plain C string would
    // end.
    folder.Write("foreign.ffe", std::string("RIFF\x10\0\0\0FORCjunkjunkjunk", 24));
    ZKForceFeedbackEffect* effect = pad->LoadEffect("foreign.ffe");
    // A file that cannot be read still gives an effect object, with no nodes. Playing it silences
    // what was running and starts nothing.
    EXPECT_TRUE(effect->Nodes.empty());
    pad->PlayEffect(effect);
    EXPECT_EQ(FakeHapticLog(), std::vector<std::string>{"stopall"});
}

// ---- Input models ----------------------------------------------------------------------------

struct SmoothCase {
    float value, accel, max, decel, expected;
};

class SmoothMoveTest : public ::testing::TestWithParam<SmoothCase> {};

// With an acceleration, the speed grows by it up to the maximum: 899 + 125 is cut to 900. Without
// one, it falls toward 0 by the deceleration: 30 becomes 20, but 5 becomes 0 and does not
// overshoot to -5.
TEST_P(SmoothMoveTest, AcceleratesDeceleratesAndStopsAtTheLimits) {
    const SmoothCase& c = GetParam();
    float value = c.value;
    ZKInput::SmoothMove(value, c.accel, c.max, c.decel);
    EXPECT_FLOAT_EQ(value, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SmoothMoveTest,
    ::testing::Values(SmoothCase{5, 0, 900, 10, 0}, SmoothCase{-5, 0, 900, 10, 0},
                      SmoothCase{30, 0, 900, 10, 20}, SmoothCase{899, 125, 900, 10, 900},
                      SmoothCase{-899, -125, 900, 10, -900}, SmoothCase{0, 0, 900, 10, 0},
                      SmoothCase{0, 125, 900, 10, 125}));

TEST_F(InputTest, WalkingClampsPitchAndWrapsYaw) {
    ZKCamera camera;
    ZK.Input.SetInputCamera(camera);
    ZK.Input.SetInputModel(ZK_INPUT_WALKING);
    EXPECT_EQ(ZK.Input.KeyForward, DIK_W);
    EXPECT_EQ(ZK.Input.KeyPitchDown, DIK_E);
    camera.Rotation = D3DXVECTOR3(88, 359, 0);
    ZK.Input.PitchSpeed = 3;
    ZK.Input.YawSpeed = 2;
    // With both pitch rates at 0, the speed set by hand is not slowed.
    ZK.Input.PitchAcceleration = 0;
    ZK.Input.PitchDeceleration = 0;
    ZK.Input.ReadInput();
    // Pitch would be 88 + 3 = 91 and stops at 89, short of the vertical. Yaw is 359 + 2 = 361 and
    // wraps to 1.
    EXPECT_FLOAT_EQ(camera.Rotation.x, 89);
    EXPECT_FLOAT_EQ(camera.Rotation.y, 1);
}

TEST_F(InputTest, FlyingOverTheVerticalTurnsTheRollOffset) {
    ZKCamera camera;
    ZK.Input.SetInputCamera(camera);
    ZK.Input.SetInputModel(ZK_INPUT_FLYING);
    ZK.Input.PitchDeceleration = 0;
    camera.Rotation.x = 88;
    ZK.Input.PitchSpeed = 4;
    ZK.Input.ReadInput();
    // Flying does not stop the pitch at 89. Going from 88 to 92 passes 90, and that crossing adds
    // 180 to the roll offset.
    EXPECT_FLOAT_EQ(camera.Rotation.x, 92);
    EXPECT_FLOAT_EQ(ZK.Input.RollOffset, 180);
    ZK.Input.PitchSpeed = -4;
    ZK.Input.ReadInput();
    EXPECT_FLOAT_EQ(camera.Rotation.x, 88);
    // Crossing back adds another 180 instead of taking the first away, so the offset is 360 and
    // not 0, and the camera's roll takes that value.
    EXPECT_FLOAT_EQ(ZK.Input.RollOffset, 360);
    EXPECT_FLOAT_EQ(camera.Roll, 360);
}

TEST_F(InputTest, TheInspectModelKeepsTheConstants) {
    ZK.Input.SetInputModel(ZK_INPUT_STEER);
    // Set between the two models, to show that switching to the inspect model does not reset the
    // offset.
    ZK.Input.RollOffset = 90;
    ZK.Input.SetInputModel(ZK_INPUT_INSPECT);
    EXPECT_FLOAT_EQ(ZK.Input.ForwardMaximum, 1500);
    EXPECT_FLOAT_EQ(ZK.Input.YawAcceleration, 0.3f);
    EXPECT_FLOAT_EQ(ZK.Input.RollOffset, 90);
    EXPECT_EQ(ZK.Input.KeyRight, DIK_D);
}

TEST_F(InputTest, KeysDriveTheWalkingSpeeds) {
    ZK.Input.InitializeDevices(0);
    ZK.Input.SetInputModel(ZK_INPUT_WALKING);
    Platform::WindowTest::InjectScancode(window, 26, true); // W
    ZK.Input.ReadDevices();
    ZK.Input.ReadInput();
    // Two steps on the same key snapshot, each adding 125, make the 250 below; no camera has to be
    // set for the speeds to change.
    ZK.Input.ReadInput();
    EXPECT_FLOAT_EQ(ZK.Input.ForwardSpeed, 250);
    Platform::WindowTest::InjectScancode(window, 26, false);
    ZK.Input.ReadDevices();
    ZK.Input.ReadInput();
    // With the key up, one step takes off the deceleration of 10, so the speed runs down gradually
    // instead of dropping to 0.
    EXPECT_FLOAT_EQ(ZK.Input.ForwardSpeed, 240);
}

} // namespace

} // namespace InputTestFile
