// XInput 1.3 ("xinput1_3.dll") on SDL2's game-controller interface. Only pad
// 0 exists: the first game controller SDL knows. Sticks are -32767..32767
// with y pointing up, triggers 0..255, buttons the XInput bits; a vibration
// becomes the controller's rumble until the next one. Code that loads
// "xinput1_3.dll" by name finds the four entry points there.
#pragma once

#include <cstdint>

#include "System/Win32.h"
#include "System/Win32Files.h" // ERROR_SUCCESS

struct XINPUT_GAMEPAD {
    WORD wButtons;
    BYTE bLeftTrigger;
    BYTE bRightTrigger;
    SHORT sThumbLX;
    SHORT sThumbLY;
    SHORT sThumbRX;
    SHORT sThumbRY;
};

struct XINPUT_STATE {
    DWORD dwPacketNumber;
    XINPUT_GAMEPAD Gamepad;
};

struct XINPUT_VIBRATION {
    WORD wLeftMotorSpeed;
    WORD wRightMotorSpeed;
};

struct XINPUT_CAPABILITIES {
    BYTE Type;
    BYTE SubType;
    WORD Flags;
    XINPUT_GAMEPAD Gamepad;
    XINPUT_VIBRATION Vibration;
};

constexpr WORD XINPUT_GAMEPAD_DPAD_UP = 0x0001;
constexpr WORD XINPUT_GAMEPAD_DPAD_DOWN = 0x0002;
constexpr WORD XINPUT_GAMEPAD_DPAD_LEFT = 0x0004;
constexpr WORD XINPUT_GAMEPAD_DPAD_RIGHT = 0x0008;
constexpr WORD XINPUT_GAMEPAD_START = 0x0010;
constexpr WORD XINPUT_GAMEPAD_BACK = 0x0020;
constexpr WORD XINPUT_GAMEPAD_LEFT_THUMB = 0x0040;
constexpr WORD XINPUT_GAMEPAD_RIGHT_THUMB = 0x0080;
constexpr WORD XINPUT_GAMEPAD_LEFT_SHOULDER = 0x0100;
constexpr WORD XINPUT_GAMEPAD_RIGHT_SHOULDER = 0x0200;
constexpr WORD XINPUT_GAMEPAD_A = 0x1000;
constexpr WORD XINPUT_GAMEPAD_B = 0x2000;
constexpr WORD XINPUT_GAMEPAD_X = 0x4000;
constexpr WORD XINPUT_GAMEPAD_Y = 0x8000;
constexpr DWORD XINPUT_FLAG_GAMEPAD = 1;
constexpr BYTE XINPUT_DEVTYPE_GAMEPAD = 1;
constexpr BYTE XINPUT_DEVSUBTYPE_GAMEPAD = 1;
constexpr DWORD XINPUT_CAPS_FFB_SUPPORTED = 0x0001;
constexpr DWORD ERROR_DEVICE_NOT_CONNECTED = 1167;
constexpr DWORD ERROR_BAD_ARGUMENTS = 160;

DWORD XInputGetState(DWORD userIndex, XINPUT_STATE* state);
DWORD XInputSetState(DWORD userIndex, XINPUT_VIBRATION* vibration);
DWORD XInputGetCapabilities(DWORD userIndex, DWORD flags, XINPUT_CAPABILITIES* capabilities);
void XInputEnable(BOOL enable);

namespace Platform::XInput {

// A virtual game controller for tests: an SDL virtual joystick laid out as a
// game controller whose rumble is recorded. Axes and buttons are numbered as
// SDL's game controllers number them; triggers take 0..32767. Attach returns false when SDL cannot
// make one.
enum VirtualAxis : int {
    AxisLeftX,
    AxisLeftY,
    AxisRightX,
    AxisRightY,
    AxisTriggerLeft,
    AxisTriggerRight
};
enum VirtualButton : int {
    ButtonA,
    ButtonB,
    ButtonX,
    ButtonY,
    ButtonBack,
    ButtonGuide,
    ButtonStart,
    ButtonLeftStick,
    ButtonRightStick,
    ButtonLeftShoulder,
    ButtonRightShoulder,
    ButtonDpadUp,
    ButtonDpadDown,
    ButtonDpadLeft,
    ButtonDpadRight
};
bool AttachVirtualController();
void SetVirtualAxis(int axis, std::int16_t value);
void SetVirtualButton(int button, bool down);
void DetachVirtualController();
// The last rumble the virtual controller received (low, high frequency motor).
void GetVirtualRumble(std::uint16_t* left, std::uint16_t* right);
// Drops the opened controller and the enable state (tests).
void Reset();

} // namespace Platform::XInput
