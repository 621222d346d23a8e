// XInput for pad 0 on SDL's game controllers, and the virtual controller the
// tests drive.
#include "Input/XInput.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

// Answers the XInput calls from a single SDL game controller and can plug in a virtual one for it
// to find. The entry points check their arguments, get the device from Controller(), and convert
// between SDL's values and XInput's with the small helpers; what must last between calls sits in
// Pad(). The virtual side keeps its own state in Virtual() and meets the XInput side through SDL:
// axes and buttons go in as joystick values, and rumble comes back through a callback. The
// assertion pins this module's numbering to SDL's, because axis and button numbers are passed on
// untranslated.
static_assert(int(Platform::XInput::AxisTriggerRight) == SDL_CONTROLLER_AXIS_TRIGGERRIGHT &&
              int(Platform::XInput::ButtonDpadRight) == SDL_CONTROLLER_BUTTON_DPAD_RIGHT &&
              int(Platform::XInput::ButtonLeftShoulder) == SDL_CONTROLLER_BUTTON_LEFTSHOULDER);

namespace {

struct PadState {
    bool Initialized = false; // the game-controller subsystem is up
    SDL_GameController* Controller = nullptr;
    // While false, XInputGetState reports a zeroed gamepad and XInputSetState stores the vibration
    // without sending it.
    bool Enabled = true;
    // The last vibration asked for, kept while disabled so that XInputEnable can send it again.
    XINPUT_VIBRATION Vibration{0, 0};
    DWORD Packet = 0;
    // The gamepad as last reported, compared byte by byte with the new one. The fields fill the
    // struct without padding, so only real values take part.
    XINPUT_GAMEPAD Last{};
};

// A function-local static is built on first use, so it does not depend on the order in which
// globals are initialised.
PadState& Pad() {
    static PadState pad;
    return pad;
}

struct VirtualPad {
    SDL_Joystick* Joystick = nullptr;
    int DeviceIndex = -1;
    // Written by RecordRumble and read by GetVirtualRumble.
    std::uint16_t RumbleLeft = 0, RumbleRight = 0;
};

VirtualPad& Virtual() {
    static VirtualPad pad;
    return pad;
}

// Pad 0: the controller opened before while it stays attached, else the
// first device SDL offers as a game controller.
SDL_GameController* Controller() {
    PadState& pad = Pad();
    if (!pad.Initialized) {
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
            return nullptr;
        pad.Initialized = true;
    }
    // Refreshes SDL's view of the devices first, so that the attached check and the values read
    // afterwards are current even if the caller pumps no events.
    SDL_GameControllerUpdate();
    if (pad.Controller && !SDL_GameControllerGetAttached(pad.Controller)) {
        SDL_GameControllerClose(pad.Controller);
        pad.Controller = nullptr;
    }
    if (!pad.Controller)
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_IsGameController(i)) {
                // If opening fails the result is null, and the next call searches again.
                pad.Controller = SDL_GameControllerOpen(i);
                break;
            }
    return pad.Controller;
}

// Works in int because negating -32768 gives 32768, which a SHORT cannot hold; the clamp makes it
// 32767. Unflipped, -32768 becomes -32767, so both directions reach equally far.
SHORT Stick(Sint16 value, bool flip) {
    const int v = flip ? -int(value) : int(value);
    return SHORT(std::clamp(v, -32767, 32767));
}

// Scales 0..32767 to 0..255, rounding down: 16384 * 255 / 32767 gives 127, and 32767 gives exactly
// 255. Negative input counts as released.
BYTE Trigger(Sint16 value) {
    return BYTE(std::clamp(int(value), 0, 32767) * 255 / 32767);
}

// A new rumble replaces the one before it in SDL, so sending two zero speeds stops the motors.
void Rumble(SDL_GameController* controller, const XINPUT_VIBRATION& v) {
    SDL_GameControllerRumble(controller, v.wLeftMotorSpeed, v.wRightMotorSpeed, 0xFFFFFFFFu);
}

// A trigger's joystick axis spans the whole range for the controller's
// 0..32767: its rest is the low end.
Sint16 JoystickValue(int axis, std::int16_t value) {
    if (axis != SDL_CONTROLLER_AXIS_TRIGGERLEFT && axis != SDL_CONTROLLER_AXIS_TRIGGERRIGHT)
        return value;
    // Doubles and shifts: 0 becomes -32767, 16384 becomes 1 and 32767 stays 32767. Negative values
    // are first raised to 0.
    return Sint16(std::clamp(int(value), 0, 32767) * 2 - 32767);
}

// SDL calls this when the virtual joystick is told to rumble; returning 0 reports success.
int RecordRumble(void*, Uint16 low, Uint16 high) {
    Virtual().RumbleLeft = low;
    Virtual().RumbleRight = high;
    return 0;
}

// The lambda runs while globals are initialised, which registers the exports without an explicit
// call. The constant exists to trigger it.
const bool kRegistered = [] {
    Platform::RegisterModuleExport("xinput1_3.dll", "XInputGetState",
                                   reinterpret_cast<FARPROC>(&XInputGetState));
    Platform::RegisterModuleExport("xinput1_3.dll", "XInputSetState",
                                   reinterpret_cast<FARPROC>(&XInputSetState));
    Platform::RegisterModuleExport("xinput1_3.dll", "XInputGetCapabilities",
                                   reinterpret_cast<FARPROC>(&XInputGetCapabilities));
    Platform::RegisterModuleExport("xinput1_3.dll", "XInputEnable",
                                   reinterpret_cast<FARPROC>(&XInputEnable));
    return true;
}();

} // namespace

DWORD XInputGetState(DWORD userIndex, XINPUT_STATE* state) {
    if (!state)
        return ERROR_BAD_ARGUMENTS;
    if (userIndex != 0)
        return ERROR_DEVICE_NOT_CONNECTED;
    SDL_GameController* c = Controller();
    if (!c)
        return ERROR_DEVICE_NOT_CONNECTED;
    PadState& pad = Pad();
    // Starts zeroed, so a disabled pad reports no buttons, released triggers and centred sticks.
    XINPUT_GAMEPAD g{};
    if (pad.Enabled) {
        // Pairs each SDL button with its XInput bit, since the two number them differently. The
        // guide button has no entry and is not reported.
        static constexpr struct {
            SDL_GameControllerButton Button;
            WORD Bit;
        } Buttons[] = {
            {SDL_CONTROLLER_BUTTON_DPAD_UP, XINPUT_GAMEPAD_DPAD_UP},
            {SDL_CONTROLLER_BUTTON_DPAD_DOWN, XINPUT_GAMEPAD_DPAD_DOWN},
            {SDL_CONTROLLER_BUTTON_DPAD_LEFT, XINPUT_GAMEPAD_DPAD_LEFT},
            {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, XINPUT_GAMEPAD_DPAD_RIGHT},
            {SDL_CONTROLLER_BUTTON_START, XINPUT_GAMEPAD_START},
            {SDL_CONTROLLER_BUTTON_BACK, XINPUT_GAMEPAD_BACK},
            {SDL_CONTROLLER_BUTTON_LEFTSTICK, XINPUT_GAMEPAD_LEFT_THUMB},
            {SDL_CONTROLLER_BUTTON_RIGHTSTICK, XINPUT_GAMEPAD_RIGHT_THUMB},
            {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, XINPUT_GAMEPAD_LEFT_SHOULDER},
            {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, XINPUT_GAMEPAD_RIGHT_SHOULDER},
            {SDL_CONTROLLER_BUTTON_A, XINPUT_GAMEPAD_A},
            {SDL_CONTROLLER_BUTTON_B, XINPUT_GAMEPAD_B},
            {SDL_CONTROLLER_BUTTON_X, XINPUT_GAMEPAD_X},
            {SDL_CONTROLLER_BUTTON_Y, XINPUT_GAMEPAD_Y},
        };
        // Held buttons add up: A and B together give 0x1000 | 0x2000 = 0x3000.
        for (const auto& b : Buttons)
            if (SDL_GameControllerGetButton(c, b.Button))
                g.wButtons |= b.Bit;
        g.bLeftTrigger = Trigger(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
        g.bRightTrigger = Trigger(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
        g.sThumbLX = Stick(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX), false);
        // SDL's y axes grow downwards and XInput's upwards, so both y values are negated.
        g.sThumbLY = Stick(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY), true);
        g.sThumbRX = Stick(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX), false);
        g.sThumbRY = Stick(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY), true);
    }
    // The packet number changes whenever the state does.
    if (std::memcmp(&g, &pad.Last, sizeof g) != 0) {
        pad.Last = g;
        // Two polls with equal state return the same number. Disabling the pad while something is
        // held also counts as a change, because the neutral state differs from the last one.
        ++pad.Packet;
    }
    state->dwPacketNumber = pad.Packet;
    state->Gamepad = g;
    return ERROR_SUCCESS;
}

DWORD XInputSetState(DWORD userIndex, XINPUT_VIBRATION* vibration) {
    if (!vibration)
        return ERROR_BAD_ARGUMENTS;
    if (userIndex != 0)
        return ERROR_DEVICE_NOT_CONNECTED;
    SDL_GameController* c = Controller();
    if (!c)
        return ERROR_DEVICE_NOT_CONNECTED;
    PadState& pad = Pad();
    // Stored before the enable check, so a vibration set while disabled is not lost.
    pad.Vibration = *vibration;
    if (pad.Enabled)
        Rumble(c, pad.Vibration);
    return ERROR_SUCCESS;
}

DWORD XInputGetCapabilities(DWORD userIndex, DWORD flags, XINPUT_CAPABILITIES* capabilities) {
    // Flags may be 0 or XINPUT_FLAG_GAMEPAD; any other bit is rejected.
    if (!capabilities || (flags & ~XINPUT_FLAG_GAMEPAD) != 0)
        return ERROR_BAD_ARGUMENTS;
    if (userIndex != 0)
        return ERROR_DEVICE_NOT_CONNECTED;
    SDL_GameController* c = Controller();
    if (!c)
        return ERROR_DEVICE_NOT_CONNECTED;
    XINPUT_CAPABILITIES caps{};
    caps.Type = XINPUT_DEVTYPE_GAMEPAD;
    caps.SubType = XINPUT_DEVSUBTYPE_GAMEPAD;
    caps.Gamepad.wButtons = 0xF3FF; // every button bit XInput reports
    caps.Gamepad.bLeftTrigger = caps.Gamepad.bRightTrigger = 255;
    caps.Gamepad.sThumbLX = caps.Gamepad.sThumbLY = caps.Gamepad.sThumbRX = caps.Gamepad.sThumbRY =
        SHORT(-64);
    // Without rumble, the flags and both motor speeds keep the zeros they were initialised with.
    if (SDL_GameControllerHasRumble(c)) {
        caps.Flags |= XINPUT_CAPS_FFB_SUPPORTED;
        caps.Vibration.wLeftMotorSpeed = caps.Vibration.wRightMotorSpeed = 0xFFFF;
    }
    *capabilities = caps;
    return ERROR_SUCCESS;
}

void XInputEnable(BOOL enable) {
    PadState& pad = Pad();
    // Takes effect even with no controller present, since later calls consult the flag.
    pad.Enabled = enable != 0;
    // Disabled, the pad reads neutral and stops vibrating; enabled again, the
    // last vibration comes back.
    if (SDL_GameController* c = Controller())
        Rumble(c, pad.Enabled ? pad.Vibration : XINPUT_VIBRATION{0, 0});
}

namespace Platform::XInput {

bool AttachVirtualController() {
    VirtualPad& v = Virtual();
    // A second attach succeeds without taking another subsystem reference, so one detach still
    // balances it.
    if (v.Joystick)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        return false;
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Virtual XInput pad";
    // This is how a vibration sent through XInputSetState reaches GetVirtualRumble when the
    // virtual pad is the open controller.
    desc.Rumble = &RecordRumble;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        return false;
    }
    v.Joystick = SDL_JoystickOpen(index);
    if (!v.Joystick) {
        SDL_JoystickDetachVirtual(index);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        return false;
    }
    v.DeviceIndex = index;
    // Clears what an earlier attachment may have recorded.
    v.RumbleLeft = v.RumbleRight = 0;
    // Goes through JoystickValue because a raw 0 on a trigger axis would read as half pulled; its
    // rest is -32767.
    for (int axis = 0; axis < SDL_CONTROLLER_AXIS_MAX; ++axis)
        SDL_JoystickSetVirtualAxis(v.Joystick, axis, JoystickValue(axis, 0));
    SDL_JoystickUpdate();
    return true;
}

void SetVirtualAxis(int axis, std::int16_t value) {
    if (!Virtual().Joystick)
        return;
    SDL_JoystickSetVirtualAxis(Virtual().Joystick, axis, JoystickValue(axis, value));
    SDL_JoystickUpdate();
}

void SetVirtualButton(int button, bool down) {
    if (!Virtual().Joystick)
        return;
    SDL_JoystickSetVirtualButton(Virtual().Joystick, button, down ? SDL_PRESSED : SDL_RELEASED);
    SDL_JoystickUpdate();
}

void DetachVirtualController() {
    VirtualPad& v = Virtual();
    if (!v.Joystick)
        return;
    PadState& pad = Pad();
    // Pad 0 may hold this device, so its handle is closed before the joystick goes away. Whatever
    // it held, the next XInput call searches for a controller again.
    if (pad.Controller) {
        SDL_GameControllerClose(pad.Controller);
        pad.Controller = nullptr;
    }
    // Read before the close, after which the handle can no longer be used.
    const SDL_JoystickID id = SDL_JoystickInstanceID(v.Joystick);
    SDL_JoystickClose(v.Joystick);
    v.Joystick = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) {
            SDL_JoystickDetachVirtual(i);
            break;
        }
    SDL_JoystickUpdate();
    // Returns the reference taken by the attach; the one Controller() took is separate and is
    // returned by Reset.
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// Either pointer may be null when that motor is of no interest.
void GetVirtualRumble(std::uint16_t* left, std::uint16_t* right) {
    if (left)
        *left = Virtual().RumbleLeft;
    if (right)
        *right = Virtual().RumbleRight;
}

// Closes the controller before giving up the subsystem, then restores every default, so the packet
// number restarts at 0 and the next call initialises SDL again. The virtual controller stays
// attached.
void Reset() {
    PadState& pad = Pad();
    if (pad.Controller)
        SDL_GameControllerClose(pad.Controller);
    if (pad.Initialized)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    pad = PadState{};
}

} // namespace Platform::XInput
