// The DirectInput stand-in, headless: the key-code table, the keyboard and the
// mouse fed by injected SDL events, virtual game controllers with ranges and a
// dead zone, force feedback on the fake haptic device, and effect files.
#include "Input/DInputControl.h"
#include "Window/Window.h"
#include "Window/WindowInject.h"
#include "Window/WindowTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Platform::DInput;

namespace {

// SDL scancodes are USB usage numbers.
struct KeyCase {
    // An int and not a byte, so that a case can also ask for a number such as 300.
    int scancode;
    int key;
};

class KeyTableTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTableTest, ScancodesBecomeDirectInputKeys) {
    EXPECT_EQ(KeyOfScancode(GetParam().scancode), GetParam().key);
}

// A sample from each block of keys. The digit row ends with 0, so 30 is the key 1 and 39 the key
// 0. The last two cases have no DirectInput key and must give 0.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTableTest,
    ::testing::Values(KeyCase{4, DIK_A}, KeyCase{20, DIK_Q}, KeyCase{29, DIK_Z}, KeyCase{30, DIK_1},
                      KeyCase{39, DIK_0}, KeyCase{40, DIK_RETURN}, KeyCase{41, DIK_ESCAPE},
                      KeyCase{44, DIK_SPACE}, KeyCase{53, DIK_GRAVE}, KeyCase{58, DIK_F1},
                      KeyCase{69, DIK_F12}, KeyCase{79, DIK_RIGHT}, KeyCase{82, DIK_UP},
                      KeyCase{84, DIK_DIVIDE}, KeyCase{85, DIK_MULTIPLY}, KeyCase{86, DIK_SUBTRACT},
                      KeyCase{87, DIK_ADD}, KeyCase{88, DIK_NUMPADENTER}, KeyCase{89, DIK_NUMPAD1},
                      KeyCase{98, DIK_NUMPAD0}, KeyCase{99, DIK_DECIMAL},
                      KeyCase{224, DIK_LCONTROL}, KeyCase{225, DIK_LSHIFT},
                      KeyCase{229, DIK_RSHIFT}, KeyCase{230, DIK_RMENU}, KeyCase{0, 0},
                      KeyCase{300, 0}));

// Leaves every message to the default handling, so the window adds no behaviour of its own to the
// input under test.
LRESULT QuietProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// Gives each test a window, which the cooperative level and the injected events need, and a
// DirectInput object. Pads attached through AttachPad are detached at the end; one left over would
// upset the tests that expect to enumerate exactly one.
class DInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &QuietProc;
        wc.lpszClassName = "DInputTest";
        // The class is registered anew for each test and the result is not looked at; the checked
        // window creation below tells whether a usable class exists.
        RegisterClassA(&wc);
        window = CreateWindowExA(0, "DInputTest", "input", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240,
                                 nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        void* created = nullptr;
        ASSERT_EQ(
            DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, &created, nullptr),
            DI_OK);
        input = static_cast<IDirectInput8A*>(created);
        // Drains what creating the window has queued, so those messages are not handled in the
        // middle of a test.
        Pump();
    }
    void TearDown() override {
        for (int pad : pads)
            DetachVirtualPad(pad);
        // The fake haptic switch and its log are set through free functions, outside the fixture,
        // and would otherwise carry over into the next test.
        SetFakeHaptic(false);
        ClearFakeHapticLog();
        // TearDown also runs when an assertion in SetUp has failed, so the object may not exist.
        if (input)
            input->Release();
        DestroyWindow(window);
    }
    void Pump() {
        MSG msg;
        // PeekMessageA does not wait, so the loop ends as soon as the queue is empty.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    // Hands out a device that is ready to read; the caller has to release it. It returns null when
    // creation fails, so callers assert on the result before using it.
    IDirectInputDevice8A* Open(const GUID& instance, const DIDATAFORMAT& format, DWORD level) {
        IDirectInputDevice8A* device = nullptr;
        EXPECT_EQ(input->CreateDevice(instance, &device, nullptr), DI_OK);
        if (!device)
            return nullptr;
        // The order matters: DirectInput wants the data format before Acquire and refuses to
        // change it on an acquired device.
        EXPECT_EQ(device->SetDataFormat(&format), DI_OK);
        EXPECT_EQ(device->SetCooperativeLevel(window, level), DI_OK);
        EXPECT_EQ(device->Acquire(), DI_OK);
        return device;
    }
    int AttachPad(std::uint16_t vendor, std::uint16_t product) {
        const int pad = AttachVirtualPad(vendor, product, "Test Pad");
        // A negative number means that no pad was attached, so there is nothing to detach later;
        // the caller checks the returned number.
        if (pad >= 0)
            pads.push_back(pad);
        return pad;
    }
    std::vector<DIDEVICEINSTANCEA> Enumerate(DWORD deviceClass) {
        std::vector<DIDEVICEINSTANCEA> found;
        input->EnumDevices(
            deviceClass,
            [](LPCDIDEVICEINSTANCEA instance, LPVOID context) -> BOOL {
                // The lambda captures nothing, as it must convert to a plain callback pointer; the
                // vector arrives through the context. The instance is copied because the pointer
                // is only good during the call.
                static_cast<std::vector<DIDEVICEINSTANCEA>*>(context)->push_back(*instance);
                return DIENUM_CONTINUE;
            },
            &found, DIEDFL_ATTACHEDONLY);
        return found;
    }
    HWND window = nullptr;
    IDirectInput8A* input = nullptr;
    // Pads still to be detached in TearDown. A test that detaches one itself has to take it out of
    // here.
    std::vector<int> pads;
};

TEST_F(DInputTest, DinputModuleOffersTheCreateFunction) {
    HMODULE module = LoadLibraryA("DINPUT8.DLL");
    ASSERT_NE(module, nullptr);
    // Code that looks the function up by name must get the very function that linked code calls.
    EXPECT_EQ(GetProcAddress(module, "DirectInput8Create"),
              reinterpret_cast<FARPROC>(&DirectInput8Create));
    // Starts as a non-null value, so the null check below proves that a failed call clears the
    // output.
    void* out = reinterpret_cast<void*>(1);
    // Version 0x0700 is refused; a failing HRESULT is negative.
    EXPECT_EQ(DirectInput8Create(nullptr, 0x0700, IID_IDirectInput8A, &out, nullptr) < 0, true);
    EXPECT_EQ(out, nullptr);
}

TEST_F(DInputTest, KeyboardStateFollowsInjectedScancodesAndBuffersChanges) {
    IDirectInputDevice8A* keyboard =
        Open(GUID_SysKeyboard, c_dfDIKeyboard, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    ASSERT_NE(keyboard, nullptr);
    // Open has already acquired the device, and the buffer size can only be set while it is not
    // acquired.
    keyboard->Unacquire();
    // The 8 is the number of changes the buffer can hold, twice the four this test makes.
    DIPROPDWORD buffer{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, 8};
    EXPECT_EQ(keyboard->SetProperty(DIPROP_BUFFERSIZE, &buffer.diph), DI_OK);
    EXPECT_EQ(keyboard->Acquire(), DI_OK);

    BYTE keys[256];
    Platform::WindowTest::InjectScancode(window, 4, true);  // A
    Platform::WindowTest::InjectScancode(window, 53, true); // grave
    keyboard->Poll();
    ASSERT_EQ(keyboard->GetDeviceState(sizeof keys, keys), DI_OK);
    EXPECT_EQ(keys[DIK_A], 0x80);
    EXPECT_EQ(keys[DIK_GRAVE], 0x80);
    Platform::WindowTest::InjectScancode(window, 4, false);
    keyboard->Poll();
    ASSERT_EQ(keyboard->GetDeviceState(sizeof keys, keys), DI_OK);
    EXPECT_EQ(keys[DIK_A], 0);
    Platform::WindowTest::InjectScancode(window, 53, false);
    keyboard->Poll();

    DIDEVICEOBJECTDATA data[8];
    DWORD count = 8;
    ASSERT_EQ(keyboard->GetDeviceData(sizeof data[0], data, &count, 0), DI_OK);
    // Down and up for each of the two keys make four records in the order they were injected, so A
    // is at 0 and 2. The state reads in between have not used them up.
    ASSERT_EQ(count, 4u);
    EXPECT_EQ(data[0].dwOfs, DIK_A);
    EXPECT_EQ(data[0].dwData, 0x80u);
    EXPECT_EQ(data[2].dwOfs, DIK_A);
    EXPECT_EQ(data[2].dwData, 0u);
    EXPECT_LT(data[0].dwSequence, data[1].dwSequence);
    // The count goes in as room in the array and comes out as records delivered. The first call
    // left 4 in it and removed the records, so the second finds none.
    count = 8;
    EXPECT_EQ(keyboard->GetDeviceData(sizeof data[0], data, &count, 0), DI_OK);
    EXPECT_EQ(count, 0u);

    // The size must be that of the data format, 256 bytes here; 255 is refused even on an acquired
    // device.
    EXPECT_EQ(keyboard->GetDeviceState(sizeof keys - 1, keys), DIERR_INVALIDPARAM);
    keyboard->Unacquire();
    EXPECT_EQ(keyboard->GetDeviceState(sizeof keys, keys), DIERR_NOTACQUIRED);
    keyboard->Release();
}

TEST_F(DInputTest, MouseReportsRelativeMotionWheelAndButtonsOncePerRead) {
    IDirectInputDevice8A* mouse =
        Open(GUID_SysMouse, c_dfDIMouse2, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    ASSERT_NE(mouse, nullptr);
    // Motion adds up until it is read: 5 + 2 gives 7 and -3 + 1 gives -2. One wheel notch counts
    // 120, so a notch of -1 reads as -120.
    Platform::WindowTest::InjectMouseMotion(nullptr, 5, -3);
    Platform::WindowTest::InjectMouseMotion(nullptr, 2, 1);
    Platform::WindowTest::InjectMouseWheel(window, -1);
    Platform::WindowTest::InjectMouseButton(window, 3, true, 1, 1);
    mouse->Poll();
    DIMOUSESTATE2 state{};
    ASSERT_EQ(mouse->GetDeviceState(sizeof state, &state), DI_OK);
    EXPECT_EQ(state.lX, 7);
    EXPECT_EQ(state.lY, -2);
    EXPECT_EQ(state.lZ, -120);
    EXPECT_EQ(state.rgbButtons[0], 0);
    EXPECT_EQ(state.rgbButtons[1], 0x80) << "SDL's right button is DirectInput's button 1";
    // With nothing injected since, the axes read 0: the first read used up the movement.
    ASSERT_EQ(mouse->GetDeviceState(sizeof state, &state), DI_OK);
    EXPECT_EQ(state.lX, 0);
    EXPECT_EQ(state.lY, 0);
    // Lets the button go again, so that it is not still held when a later test starts.
    Platform::WindowTest::InjectMouseButton(window, 3, false, 1, 1);
    mouse->Poll();
    mouse->Release();
}

TEST_F(DInputTest, VirtualPadEnumeratesWithItsProductAndReadsScaledAxes) {
    const int pad = AttachPad(0x1234, 0x5678);
    ASSERT_GE(pad, 0);
    // This local list hides the fixture's member of the same name; AttachPad has already noted the
    // pad there for TearDown.
    std::vector<DIDEVICEINSTANCEA> pads = Enumerate(DI8DEVCLASS_GAMECTRL);
    ASSERT_EQ(pads.size(), 1u);
    // The product identifier sits in the upper 16 bits and the vendor in the lower: 0x5678 and
    // 0x1234 give 0x56781234.
    EXPECT_EQ(pads[0].guidProduct.Data1, 0x56781234u);
    EXPECT_EQ(GET_DIDEVICE_TYPE(pads[0].dwDevType), DI8DEVTYPE_GAMEPAD);
    EXPECT_EQ(Enumerate(DI8DEVCLASS_KEYBOARD).size(), 1u);

    IDirectInputDevice8A* device =
        Open(pads[0].guidInstance, c_dfDIJoystick2, DISCL_EXCLUSIVE | DISCL_FOREGROUND);
    ASSERT_NE(device, nullptr);
    device->Unacquire();
    DIPROPRANGE range{{sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, -1000, 1000};
    ASSERT_EQ(device->SetProperty(DIPROP_RANGE, &range.diph), DI_OK);
    // The dead zone is in ten-thousandths of the travel from the centre, so 1000 is a tenth, about
    // 3277 raw units. The raw values 3000 and -3000 lie inside it and read as 0.
    DIPROPDWORD deadZone{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, 1000};
    ASSERT_EQ(device->SetProperty(DIPROP_DEADZONE, &deadZone.diph), DI_OK);
    ASSERT_EQ(device->Acquire(), DI_OK);

    struct AxisCase {
        std::int16_t raw;
        LONG expected;
    };
    // Both ends must reach the full range in spite of the dead zone and although the raw range is
    // lopsided, -32768 against 32767.
    for (AxisCase c : {AxisCase{32767, 1000}, AxisCase{-32768, -1000}, AxisCase{3000, 0},
                       AxisCase{-3000, 0}, AxisCase{0, 0}}) {
        SetVirtualPadAxis(pad, 0, c.raw); // left stick x
        DIJOYSTATE2 state{};
        device->Poll();
        ASSERT_EQ(device->GetDeviceState(sizeof state, &state), DI_OK);
        EXPECT_EQ(state.lX, c.expected) << "raw " << c.raw;
        // All bits set is how DirectInput reports a hat that is not pressed in any direction.
        EXPECT_EQ(state.rgdwPOV[0], 0xFFFFFFFFu);
    }
    SetVirtualPadButton(pad, 0, true); // A
    DIJOYSTATE2 state{};
    device->Poll();
    ASSERT_EQ(device->GetDeviceState(sizeof state, &state), DI_OK);
    EXPECT_EQ(state.rgbButtons[0], 0x80);
    device->Release();
}

TEST_F(DInputTest, AnUnpluggedPadReportsLostInput) {
    const int pad = AttachPad(0x1111, 0x2222);
    ASSERT_GE(pad, 0);
    std::vector<DIDEVICEINSTANCEA> found = Enumerate(DI8DEVCLASS_GAMECTRL);
    ASSERT_EQ(found.size(), 1u);
    IDirectInputDevice8A* device =
        Open(found[0].guidInstance, c_dfDIJoystick2, DISCL_EXCLUSIVE | DISCL_FOREGROUND);
    ASSERT_NE(device, nullptr);
    DetachVirtualPad(pad);
    // The pad is already gone, so TearDown must not detach it a second time.
    pads.clear();
    DIJOYSTATE2 state{};
    // The order of the calls is part of the test: the poll notices the loss, the attempt to
    // acquire again finds no pad, and the state read then meets a device that is not acquired.
    EXPECT_EQ(device->Poll(), DIERR_INPUTLOST);
    EXPECT_EQ(device->Acquire(), DIERR_UNPLUGGED);
    EXPECT_EQ(device->GetDeviceState(sizeof state, &state), DIERR_NOTACQUIRED);
    device->Release();
}

// Presses between two state reads, for the keyboard (A) and the mouse's
// right button: each read gives the state, and a key or button pressed since
// the last read reads as down once even when it was released again.
enum Event { Press, Release, FocusLost };

// Entry i of beforeEachRead is sent just before read i, whose result must equal down[i]; the two
// lists need the same length.
struct LatchCase {
    const char* name;
    std::vector<std::vector<Event>> beforeEachRead;
    std::vector<bool> down; // what each read gives
};

// Pairs a case with a device, so the same sequences run on keyboard and mouse.
struct LatchParam {
    bool mouse;
    LatchCase latch;
};

class PressLatchTest : public DInputTest, public ::testing::WithParamInterface<LatchParam> {
protected:
    // Button 3 and scancode 4 must stay in step with Read, which looks at rgbButtons[1] and DIK_A.
    void Send(Event event) {
        if (event == FocusLost)
            Platform::WindowTest::InjectFocus(window, false);
        else if (GetParam().mouse)
            Platform::WindowTest::InjectMouseButton(window, 3, event == Press, 1, 1);
        else
            Platform::WindowTest::InjectScancode(window, 4, event == Press);
    }
    // Polls first, so the state includes the events just sent, then reduces it to whether the one
    // watched key or button is down.
    bool Read(IDirectInputDevice8A* device) {
        device->Poll();
        if (GetParam().mouse) {
            DIMOUSESTATE2 state{};
            EXPECT_EQ(device->GetDeviceState(sizeof state, &state), DI_OK);
            return state.rgbButtons[1] == 0x80;
        }
        BYTE keys[256] = {};
        EXPECT_EQ(device->GetDeviceState(sizeof keys, keys), DI_OK);
        return keys[DIK_A] == 0x80;
    }
    IDirectInputDevice8A* OpenDevice() {
        return GetParam().mouse
                   ? Open(GUID_SysMouse, c_dfDIMouse2, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND)
                   : Open(GUID_SysKeyboard, c_dfDIKeyboard, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    }
};

TEST_P(PressLatchTest, APressSinceTheLastReadReadsAsDownOnce) {
    const LatchCase& latch = GetParam().latch;
    IDirectInputDevice8A* device = OpenDevice();
    ASSERT_NE(device, nullptr);
    // Checked before the loop, which indexes both lists by the length of the second.
    ASSERT_EQ(latch.beforeEachRead.size(), latch.down.size());
    for (std::size_t read = 0; read < latch.down.size(); ++read) {
        for (Event event : latch.beforeEachRead[read])
            Send(event);
        EXPECT_EQ(Read(device), latch.down[read]) << "read " << read;
    }
    // Some cases end with the key held. This release and the poll after it leave it up for the
    // next test; after the other cases it is a release too many.
    Send(Release);
    device->Poll();
    device->Release();
}

// Takes over Send, Read and OpenDevice but is a suite of its own, so it can run with one parameter
// per device and not with every latch case.
class UnacquiredPressTest : public PressLatchTest {};

TEST_P(UnacquiredPressTest, IsNotLatched) {
    IDirectInputDevice8A* device = OpenDevice();
    ASSERT_NE(device, nullptr);
    device->Unacquire();
    Send(Press);
    Send(Release);
    Pump(); // the device hears the events while it is not acquired
    ASSERT_EQ(device->Acquire(), DI_OK);
    // A tap made while the device was not acquired must not show up after Acquire, although the
    // same tap on an acquired device reads as down once.
    EXPECT_FALSE(Read(device));
    device->Release();
}

// In ReleasedAndTappedWhileHeld the key is up by the second read, but the press in between still
// makes it read as down; the third read has no new press and gives false. TwoTapsReadOnce shows
// that presses are remembered, not counted.
const LatchCase kLatchCases[] = {
    {"Nothing", {{}}, {false}},
    {"TapBetweenReads", {{Press, Release}, {}}, {true, false}},
    {"HeldThenReleased", {{Press}, {}, {Release}, {}}, {true, true, false, false}},
    {"ReleasedAndTappedWhileHeld", {{Press}, {Release, Press, Release}, {}}, {true, true, false}},
    {"ReleasedAndPressedAgain", {{Press}, {Release, Press}, {}}, {true, true, true}},
    {"TwoTapsReadOnce", {{Press, Release, Press, Release}, {}}, {true, false}},
    {"FocusLossForgetsATap", {{Press, Release, FocusLost}}, {false}},
};

std::vector<LatchParam> LatchParams() {
    std::vector<LatchParam> params;
    // Seven cases for the keyboard and then the same seven for the mouse make 14 parameters.
    for (bool mouse : {false, true})
        for (const LatchCase& latch : kLatchCases)
            params.push_back({mouse, latch});
    return params;
}

// The test looks only at the mouse flag; the latch case merely fills the parameter.
INSTANTIATE_TEST_SUITE_P(Devices, UnacquiredPressTest,
                         ::testing::Values(LatchParam{false, kLatchCases[0]},
                                           LatchParam{true, kLatchCases[0]}));

INSTANTIATE_TEST_SUITE_P(Devices, PressLatchTest, ::testing::ValuesIn(LatchParams()),
                         [](const ::testing::TestParamInfo<LatchParam>& info) {
                             // Test names must be unique and free of spaces, so the device goes in
                             // front of the case: "MouseTapBetweenReads".
                             return std::string(info.param.mouse ? "Mouse" : "Keyboard") +
                                    info.param.latch.name;
                         });

// The effect keeps the three pointers and copies nothing, so the force, axes and directions must
// outlive it. Both arrays need two entries, as cAxes is 2.
DIEFFECT ConstantEffect(DICONSTANTFORCE* force, DWORD* axes, LONG* directions) {
    DIEFFECT effect{};
    effect.dwSize = sizeof effect;
    effect.dwFlags = DIEFF_CARTESIAN | DIEFF_OBJECTOFFSETS;
    // Durations are in microseconds, so this is half a second; the gain of 10000 below is full
    // strength.
    effect.dwDuration = 500000;
    effect.dwGain = 10000;
    effect.dwTriggerButton = DIEB_NOTRIGGER;
    effect.cAxes = 2;
    effect.rgdwAxes = axes;
    effect.rglDirection = directions;
    effect.cbTypeSpecificParams = sizeof *force;
    effect.lpvTypeSpecificParams = force;
    return effect;
}

TEST_F(DInputTest, FakeHapticPadPlaysEffectsAndWritesAndReadsEffectFiles) {
    // Switched on before the pad is attached and opened, so that the device can report force
    // feedback.
    SetFakeHaptic(true);
    const int pad = AttachPad(0x1234, 0x0001);
    ASSERT_GE(pad, 0);
    std::vector<DIDEVICEINSTANCEA> found = Enumerate(DI8DEVCLASS_GAMECTRL);
    ASSERT_EQ(found.size(), 1u);
    IDirectInputDevice8A* device =
        Open(found[0].guidInstance, c_dfDIJoystick2, DISCL_EXCLUSIVE | DISCL_FOREGROUND);
    ASSERT_NE(device, nullptr);
    DIDEVCAPS caps{};
    caps.dwSize = sizeof caps;
    ASSERT_EQ(device->GetCapabilities(&caps), DI_OK);
    EXPECT_TRUE(caps.dwFlags & DIDC_FORCEFEEDBACK);

    DICONSTANTFORCE force{5000};
    // Byte offsets into the joystick state: 0 is lX and 4 is lY. DIEFF_OBJECTOFFSETS makes the
    // effect read them that way.
    DWORD axes[2] = {0, 4};
    LONG directions[2] = {1, 0};
    DIEFFECT effect = ConstantEffect(&force, axes, directions);
    IDirectInputEffect* created = nullptr;
    ASSERT_EQ(device->CreateEffect(GUID_ConstantForce, &effect, &created, nullptr), DI_OK);
    ASSERT_EQ(device->SendForceFeedbackCommand(DISFFC_STOPALL), DI_OK);
    ASSERT_EQ(created->Start(1, 0), DI_OK);
    // Changes only the description; the effect created above exists already and is not touched.
    effect.cbTypeSpecificParams = 3; // not a constant force's size
    IDirectInputEffect* refused = nullptr;
    EXPECT_EQ(device->CreateEffect(GUID_ConstantForce, &effect, &refused, nullptr),
              DIERR_INVALIDPARAM);
    EXPECT_EQ(refused, nullptr);
    created->Release();
    // A single create entry shows that the refused effect never got as far as the device, and
    // releasing the other one destroyed it.
    EXPECT_EQ(FakeHapticLog(),
              (std::vector<std::string>{"create constant", "stopall", "start 0 1", "destroy 0"}));

    // The process number in the name keeps two runs at the same time from writing to the same
    // file.
    const std::string path = "/tmp/orvane-effects-" + std::to_string(getpid()) + ".ffe";
    // Undoes the wrong size set for the refused effect, since the same description is now written
    // to the file.
    effect.cbTypeSpecificParams = sizeof force;
    DIFILEEFFECT entries[2]{};
    for (DIFILEEFFECT& entry : entries) {
        entry.dwSize = sizeof entry;
        entry.GuidEffect = GUID_ConstantForce;
        // Both entries share one effect, so after reading only the names tell them apart.
        entry.lpDiEffect = &effect;
    }
    std::snprintf(entries[0].szFriendlyName, MAX_PATH, "push");
    std::snprintf(entries[1].szFriendlyName, MAX_PATH, "pull");
    ASSERT_EQ(device->WriteEffectToFile(path.c_str(), 2, entries, 0), DI_OK);
    std::vector<std::string> names;
    ASSERT_EQ(device->EnumEffectsInFile(
                  path.c_str(),
                  [](LPCDIFILEEFFECT e, LPVOID context) -> BOOL {
                      // Checked inside the callback, while the effect it points to is certain to
                      // be there; the name is copied out into a string.
                      EXPECT_EQ(e->lpDiEffect->dwDuration, 500000u);
                      EXPECT_EQ(e->lpDiEffect->cAxes, 2u);
                      EXPECT_EQ(
                          static_cast<const DICONSTANTFORCE*>(e->lpDiEffect->lpvTypeSpecificParams)
                              ->lMagnitude,
                          5000);
                      static_cast<std::vector<std::string>*>(context)->push_back(e->szFriendlyName);
                      return DIENUM_CONTINUE;
                  },
                  &names, DIFEF_MODIFYIFNEEDED),
              DI_OK);
    EXPECT_EQ(names, (std::vector<std::string>{"push", "pull"}));
    std::remove(path.c_str());
    device->Release();
}

// Golden bytes of one stored effect: the layout is ours, and files written
// today must read tomorrow.
TEST(EffectFileTest, LayoutIsPinned) {
    StoredEffect e;
    e.Type = GUID_ConstantForce;
    e.Name = "ab";
    e.Duration = 1;
    e.Axes = {0};
    e.Directions = {-1};
    e.TypeSpecific = {1, 0, 0, 0};
    const std::vector<std::uint8_t> bytes = WriteEffectFile({e});
    // RIFF sizes count the bytes that follow them: of 94 bytes, 86 come after the first 8 and 74
    // after the first 20. A field added to the layout changes both.
    const std::vector<std::uint8_t> expected = {
        'R',  'I',  'F',  'F',  86,   0,    0,    0,    'O',  'R',  'V',  'F',  'e',  'f',
        'f',  'e',  74,   0,    0,    0,    0x20, 0x1C, 0x54, 0x13, 0x33, 0x8E, 0xD0, 0x11,
        0x9A, 0xD0, 0x00, 0xA0, 0xC9, 0xA0, 0x6E, 0x35, 2,    0,    0,    0,    'a',  'b',
        0,    0,    0,    0,    1,    0,    0,    0,    0,    0,    0,    0,    0,    0,
        0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0,    0,    0,    0,    0,    0,    0,    0,
        1,    0,    0,    0,    0,    0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0,    0,
        0,    0,    4,    0,    0,    0,    1,    0,    0,    0};
    EXPECT_EQ(bytes, expected);
    // Reading the same bytes back ties the reader to the pinned layout as well as the writer.
    std::vector<StoredEffect> read;
    ASSERT_TRUE(ReadEffectFile(bytes.data(), bytes.size(), &read));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].Name, "ab");
    EXPECT_EQ(read[0].Directions, std::vector<LONG>{-1});
}

TEST(EffectFileTest, EveryCutAndBadFieldIsRefused) {
    StoredEffect e;
    e.Type = GUID_Sine;
    e.Name = "wave";
    e.Axes = {0, 4};
    e.Directions = {1, 0};
    e.HasEnvelope = true;
    e.TypeSpecific.assign(sizeof(DIPERIODIC), 7);
    // With two effects, a cut can also fall between them. What is left then holds one whole effect
    // and must still be refused.
    const std::vector<std::uint8_t> good = WriteEffectFile({e, e});
    std::vector<StoredEffect> read;
    ASSERT_TRUE(ReadEffectFile(good.data(), good.size(), &read));
    EXPECT_EQ(read.size(), 2u);
    // Runs from an empty file to one that lacks only its last byte. At 0 the vector is empty and
    // its data pointer may be null.
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
        std::vector<std::uint8_t> shorter(good.begin(), good.begin() + cut);
        EXPECT_FALSE(ReadEffectFile(shorter.data(), shorter.size(), &read)) << "cut at " << cut;
        // The vector held two effects from the good read, so this shows that a refused file also
        // clears the output.
        EXPECT_TRUE(read.empty());
    }
    // The offsets count from the start of the file and fit the effect above: a four-letter name,
    // two axes and an envelope. Changing any of these moves the later ones.
    struct Patch {
        std::size_t at;
        std::uint8_t value;
    };
    // Name length, axis count, envelope flag, type-specific size, the form type.
    for (Patch p :
         {Patch{37, 0xFF}, Patch{72, 0xFF}, Patch{92, 2}, Patch{112, 15}, Patch{8, 'X'}}) {
        // Starts from the good bytes each time, so exactly one byte is wrong. The 15, for example,
        // is one short of the 16 bytes of a DIPERIODIC.
        std::vector<std::uint8_t> bad = good;
        bad[p.at] = p.value;
        EXPECT_FALSE(ReadEffectFile(bad.data(), bad.size(), &read)) << "byte " << p.at;
    }
}

} // namespace
