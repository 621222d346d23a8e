// The game pad: pad 0 read through XInput 1.3, which is loaded by name at run
// time so that a machine without it simply has no pad. ReadState fills the
// pad record with dead zones, normalised sticks and press edges; the input
// object maps the record onto the game (BLInput::HandleGamepad).
#pragma once

#include <cstdint>

#include "Input/XInput.h"

struct BLGamepadState {
    XINPUT_GAMEPAD m_Gamepad{}; // sticks after the dead zone
    XINPUT_CAPABILITIES m_Capabilities{};
    bool m_bConnected = false;
    bool m_bJustConnected = false;
    bool m_bJustDisconnected = false;
    float m_fRightX = 0.0f, m_fRightY = 0.0f, m_fLeftX = 0.0f, m_fLeftY = 0.0f; // -1..1
    std::uint16_t m_wPressed = 0; // buttons that went down this read
    bool m_bLeftTriggerPressed = false, m_bRightTriggerPressed = false;
    std::uint16_t m_wButtonsBefore = 0;
    bool m_bLeftTriggerDown = false, m_bRightTriggerDown = false;
};

class BLGamepad {
public:
    static constexpr int DeadZone = 9000;
    static constexpr int TriggerThreshold = 30;

    // 0 on success and when the pad is not connected; E_FAIL for an index
    // other than 0, a null record or a missing library.
    static HRESULT ReadState(DWORD index, BLGamepadState* state);
    static void Enable(bool enable);
    static HRESULT StopVibration();
    static HRESULT SetVibration(const XINPUT_VIBRATION& vibration);
    // The camera shake's vibration (its own entry point, shared with nothing
    // else here); nothing without the library.
    static void ShakeVibration(std::uint16_t left, std::uint16_t right);
    // Forgets every entry point found, so the next call loads the library
    // again (tests that take the library away).
    static void ForgetLibrary();
};
