// The game pad record read from a virtual controller: the dead zone, press
// edges, a pad plugged in during play, pad indices, and no library at all.
#include <gtest/gtest.h>

#include "Input/XInput.h"
#include "System/Win32.h"
#include "Presentation/Input/BL_Gamepad.h"

namespace {

// Each test gets a fresh virtual controller and a pad library that has to be looked up again, so
// no state passes from one test to the next.
class GamepadTest : public testing::Test {
protected:
    void SetUp() override {
        Platform::XInput::Reset();
        BLGamepad::ForgetLibrary();
        if (!Platform::XInput::AttachVirtualController())
            GTEST_SKIP() << "SDL cannot make a virtual controller here";
    }
    void TearDown() override {
        Platform::XInput::DetachVirtualController();
        Platform::XInput::Reset();
        // Restored here because a test that stops early at a failed assertion would otherwise
        // leave the library switched off for the following ones.
        Platform::SetModuleAvailable("xinput1_3.dll", true);
        BLGamepad::ForgetLibrary();
    }
    // Each read compares with what the one before left in this record, so a test must pass the
    // same one every time to see edges.
    BLGamepadState Pad;
};

TEST_F(GamepadTest, TheDeadZone) {
    struct Case {
        std::int16_t sdl; // SDL's x axis value
        SHORT expected;
    };
    // 8999 and 9000 are the two sides of the dead zone's border. From there on the raw value
    // passes unchanged, without being rescaled to start at zero.
    const Case cases[] = {{8999, 0}, {-8999, 0}, {9000, 9000}, {-9000, -9000}, {32767, 32767}};
    for (const Case& c : cases) {
        Platform::XInput::SetVirtualAxis(Platform::XInput::AxisLeftX, c.sdl);
        // SDL counts y downwards and the pad record upwards, so the negated value comes back with
        // the sign of the x axis.
        Platform::XInput::SetVirtualAxis(Platform::XInput::AxisRightY, std::int16_t(-c.sdl));
        ASSERT_EQ(BLGamepad::ReadState(0, &Pad), 0);
        EXPECT_EQ(Pad.m_Gamepad.sThumbLX, c.expected) << c.sdl;
        EXPECT_EQ(Pad.m_Gamepad.sThumbRY, c.expected) << c.sdl; // y up
        // Full deflection gives 1, and 9000 gives about 0.27.
        EXPECT_FLOAT_EQ(Pad.m_fLeftX, float(c.expected) / 32767.0f);
    }
}

TEST_F(GamepadTest, PressEdgesAndAPadPluggedInDuringPlay) {
    ASSERT_EQ(BLGamepad::ReadState(0, &Pad), 0);
    EXPECT_TRUE(Pad.m_bConnected);
    EXPECT_TRUE(Pad.m_bJustConnected);
    EXPECT_EQ(Pad.m_Capabilities.Type, XINPUT_DEVTYPE_GAMEPAD);
    BLGamepad::ReadState(0, &Pad);
    // The flag lasts for one read only.
    EXPECT_FALSE(Pad.m_bJustConnected);

    Platform::XInput::SetVirtualButton(Platform::XInput::ButtonA, true);
    Platform::XInput::SetVirtualAxis(Platform::XInput::AxisTriggerLeft, 32767);
    BLGamepad::ReadState(0, &Pad);
    EXPECT_EQ(Pad.m_wPressed, XINPUT_GAMEPAD_A);
    EXPECT_TRUE(Pad.m_bLeftTriggerPressed);
    BLGamepad::ReadState(0, &Pad); // held: no new edge
    EXPECT_EQ(Pad.m_wPressed, 0);
    EXPECT_FALSE(Pad.m_bLeftTriggerPressed);
    EXPECT_TRUE(Pad.m_bLeftTriggerDown);

    // Unplugged, then plugged in again: the record starts afresh once.
    Platform::XInput::DetachVirtualController();
    // The loss is noticed by the next read, which still has the connected state in the record to
    // compare with.
    BLGamepad::ReadState(0, &Pad);
    EXPECT_FALSE(Pad.m_bConnected);
    EXPECT_TRUE(Pad.m_bJustDisconnected);
    ASSERT_TRUE(Platform::XInput::AttachVirtualController());
    Pad.m_wButtonsBefore = XINPUT_GAMEPAD_A; // stale: must not hide the next press
    Platform::XInput::SetVirtualButton(Platform::XInput::ButtonA, true);
    BLGamepad::ReadState(0, &Pad);
    EXPECT_TRUE(Pad.m_bJustConnected);
    EXPECT_FALSE(Pad.m_bJustDisconnected);
    EXPECT_EQ(Pad.m_wPressed, XINPUT_GAMEPAD_A);
    BLGamepad::ReadState(0, &Pad);
    EXPECT_FALSE(Pad.m_bJustConnected);
}

TEST_F(GamepadTest, IndicesAndAMissingLibrary) {
    // Only one controller is attached, so index 1 has no pad behind it.
    EXPECT_EQ(BLGamepad::ReadState(1, &Pad), E_FAIL);
    EXPECT_EQ(BLGamepad::ReadState(0, nullptr), E_FAIL);
    EXPECT_EQ(BLGamepad::SetVibration(XINPUT_VIBRATION{100, 200}), 0);
    std::uint16_t left = 0, right = 0;
    Platform::XInput::GetVirtualRumble(&left, &right);
    EXPECT_EQ(left, 100);
    EXPECT_EQ(BLGamepad::StopVibration(), 0);
    Platform::XInput::GetVirtualRumble(&left, &right);
    EXPECT_EQ(left, 0);

    // Without this the library found by the calls above could still be in use, and switching the
    // module off would change nothing.
    BLGamepad::ForgetLibrary();
    Platform::SetModuleAvailable("xinput1_3.dll", false);
    // Several frames in a row, as in play without the library: each read must fail alike and leave
    // the record disconnected.
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(BLGamepad::ReadState(0, &Pad), E_FAIL);
        EXPECT_FALSE(Pad.m_bConnected);
    }
    EXPECT_EQ(BLGamepad::StopVibration(), E_FAIL);
    BLGamepad::Enable(false); // nothing to call, nothing happens
    BLGamepad::ShakeVibration(65535, 32767);
    Platform::XInput::GetVirtualRumble(&left, &right);
    // Still the zero left by StopVibration above, so the shake has not reached the motors.
    EXPECT_EQ(left, 0);
    // Back again: found at the next call.
    Platform::SetModuleAvailable("xinput1_3.dll", true);
    // No ForgetLibrary is needed in between: a failed search is not remembered.
    EXPECT_EQ(BLGamepad::ReadState(0, &Pad), 0);
    EXPECT_TRUE(Pad.m_bConnected);
}

} // namespace
