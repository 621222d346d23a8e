// XInput on SDL game controllers with a virtual controller: the stick and
// trigger ranges and directions, the button bits, rumble, enabling, the
// entry points found by module name, and pad indices other than 0.
#include <gtest/gtest.h>

#include "Input/XInput.h"
#include "System/Win32.h"

namespace {

class XInputTest : public testing::Test {
protected:
    // GTEST_SKIP returns from here and the test body is left out, but TearDown still runs, so it
    // must cope with a controller that was never attached.
    void SetUp() override {
        Platform::XInput::Reset();
        if (!Platform::XInput::AttachVirtualController())
            GTEST_SKIP() << "SDL cannot make a virtual controller here";
    }
    void TearDown() override {
        Platform::XInput::DetachVirtualController();
        Platform::XInput::Reset();
    }
    // Uses EXPECT because ASSERT returns without a value and cannot stand in a function that
    // returns one.
    XINPUT_GAMEPAD Read() {
        XINPUT_STATE state{};
        EXPECT_EQ(XInputGetState(0, &state), ERROR_SUCCESS);
        return state.Gamepad;
    }
};

TEST_F(XInputTest, SticksTriggersAndButtons) {
    struct AxisCase {
        int axis;
        std::int16_t value;
        // A pointer to member names the field to compare, so one loop serves all four stick
        // fields.
        SHORT XINPUT_GAMEPAD::*stick;
        SHORT expected;
    };
    // The vertical axes change sign: 12000 reads as -12000. Negating -32768 would give 32768,
    // which a SHORT cannot hold, so the expected reading is 32767. The horizontal low end is
    // -32767, which makes both directions equally long.
    const AxisCase sticks[] = {
        {Platform::XInput::AxisLeftX, 32767, &XINPUT_GAMEPAD::sThumbLX, 32767},
        {Platform::XInput::AxisLeftX, -32768, &XINPUT_GAMEPAD::sThumbLX, -32767},
        {Platform::XInput::AxisLeftY, -32768, &XINPUT_GAMEPAD::sThumbLY, 32767}, // up is positive
        {Platform::XInput::AxisLeftY, 12000, &XINPUT_GAMEPAD::sThumbLY, -12000},
        {Platform::XInput::AxisRightX, -5000, &XINPUT_GAMEPAD::sThumbRX, -5000},
        {Platform::XInput::AxisRightY, 32767, &XINPUT_GAMEPAD::sThumbRY, -32767},
    };
    for (const AxisCase& c : sticks) {
        Platform::XInput::SetVirtualAxis(c.axis, c.value);
        EXPECT_EQ(Read().*c.stick, c.expected) << c.axis << " " << c.value;
        // Back to the centre, so that no deflection is left over for the next case.
        Platform::XInput::SetVirtualAxis(c.axis, 0);
    }
    Platform::XInput::SetVirtualAxis(Platform::XInput::AxisTriggerLeft, 32767);
    // The range 0 to 32767 maps to 0 to 255 and is cut, not rounded: 16384 * 255 / 32767 is about
    // 127.5 and must read 127.
    Platform::XInput::SetVirtualAxis(Platform::XInput::AxisTriggerRight, 16384);
    XINPUT_GAMEPAD g = Read();
    EXPECT_EQ(g.bLeftTrigger, 255);
    EXPECT_EQ(g.bRightTrigger, 127);

    struct ButtonCase {
        int button;
        WORD bit;
    };
    const ButtonCase buttons[] = {
        {Platform::XInput::ButtonA, XINPUT_GAMEPAD_A},
        {Platform::XInput::ButtonY, XINPUT_GAMEPAD_Y},
        {Platform::XInput::ButtonLeftShoulder, XINPUT_GAMEPAD_LEFT_SHOULDER},
        {Platform::XInput::ButtonDpadLeft, XINPUT_GAMEPAD_DPAD_LEFT},
        {Platform::XInput::ButtonStart, XINPUT_GAMEPAD_START},
    };
    for (const ButtonCase& c : buttons) {
        Platform::XInput::SetVirtualButton(c.button, true);
        // Compares the whole word, so a second bit set by mistake fails too. This needs the
        // release at the end of each pass.
        EXPECT_EQ(Read().wButtons, c.bit) << c.button;
        Platform::XInput::SetVirtualButton(c.button, false);
    }
    EXPECT_EQ(Read().wButtons, 0);
}

TEST_F(XInputTest, VibrationAndEnabling) {
    XINPUT_VIBRATION v{40000, 1000};
    EXPECT_EQ(XInputSetState(0, &v), ERROR_SUCCESS);
    std::uint16_t left = 0, right = 0;
    Platform::XInput::GetVirtualRumble(&left, &right);
    EXPECT_EQ(left, 40000);
    EXPECT_EQ(right, 1000);

    // Disabled: neutral readings and no vibration; enabled again, it resumes.
    Platform::XInput::SetVirtualButton(Platform::XInput::ButtonB, true);
    // The button is already held down here, so the zero reading can come only from the disabling
    // and not from an idle pad.
    XInputEnable(FALSE);
    EXPECT_EQ(Read().wButtons, 0);
    Platform::XInput::GetVirtualRumble(&left, &right);
    EXPECT_EQ(left, 0);
    XInputEnable(TRUE);
    EXPECT_EQ(Read().wButtons, XINPUT_GAMEPAD_B);
    Platform::XInput::GetVirtualRumble(&left, &right);
    // No XInputSetState came in between: the strength set before the disabling has to be
    // remembered and applied again.
    EXPECT_EQ(left, 40000);

    XINPUT_CAPABILITIES caps{};
    EXPECT_EQ(XInputGetCapabilities(0, XINPUT_FLAG_GAMEPAD, &caps), ERROR_SUCCESS);
    EXPECT_EQ(caps.Type, XINPUT_DEVTYPE_GAMEPAD);
}

TEST_F(XInputTest, OnlyPadZeroAndTheModuleTable) {
    XINPUT_STATE state{};
    XINPUT_VIBRATION v{1, 1};
    XINPUT_CAPABILITIES caps{};
    // The indices 1, 3 and 2 are spread over the three calls, so each call is checked for its own
    // index test.
    EXPECT_EQ(XInputGetState(1, &state), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(XInputSetState(3, &v), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(XInputGetCapabilities(2, XINPUT_FLAG_GAMEPAD, &caps), ERROR_DEVICE_NOT_CONNECTED);
    // Pad 0 is connected here, so the error is due to the null pointer. Which error code it is
    // stays open.
    EXPECT_NE(XInputGetState(0, nullptr), ERROR_SUCCESS);

    // Mixed case here and lower case below: the module has to be found under both spellings.
    HMODULE module = LoadLibraryA("XInput1_3.DLL");
    ASSERT_NE(module, nullptr);
    for (const char* name :
         {"XInputGetState", "XInputSetState", "XInputGetCapabilities", "XInputEnable"})
        EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
    Platform::SetModuleAvailable("xinput1_3.dll", false);
    EXPECT_EQ(LoadLibraryA("xinput1_3.dll"), nullptr);
    // Put back before the test ends, so that later loads in the same process find the module
    // again.
    Platform::SetModuleAvailable("xinput1_3.dll", true);

    // Without any controller, pad 0 is not connected.
    Platform::XInput::DetachVirtualController();
    // TearDown detaches once more after this, so a second detach has to be harmless.
    EXPECT_EQ(XInputGetState(0, &state), ERROR_DEVICE_NOT_CONNECTED);
}

} // namespace
