// Pad 0 through the run-time loaded XInput entry points.
#include "Presentation/Input/BL_Gamepad.h"

namespace {

using GetStateFunction = DWORD (*)(DWORD, XINPUT_STATE*);
using GetCapabilitiesFunction = DWORD (*)(DWORD, DWORD, XINPUT_CAPABILITIES*);
using EnableFunction = void (*)(BOOL);
using SetStateFunction = DWORD (*)(DWORD, XINPUT_VIBRATION*);

// A null pointer means the entry point has not been found, so each user tests its pointer before
// calling through it.
struct Entries {
    GetStateFunction GetState = nullptr;
    GetCapabilitiesFunction GetCapabilities = nullptr;
    EnableFunction Enable = nullptr;
    SetStateFunction SetState = nullptr;      // stopping and setting the vibration
    SetStateFunction ShakeSetState = nullptr; // the camera shake
};

// The table is created on first use and handed out by reference, so a pointer stored by Find or
// FindGetState stays for later calls until ForgetLibrary overwrites the table.
Entries& Xinput() {
    static Entries entries;
    return entries;
}

// Each entry point is looked up until found; the library is loaded again at
// every call while one is missing.
template <typename Function> Function Find(Function& cached, const char* name) {
    if (cached)
        return cached;
    if (HMODULE module = LoadLibraryA("xinput1_3.dll"))
        cached = reinterpret_cast<Function>(GetProcAddress(module, name));
    return cached;
}

void FindGetState() {
    Entries& e = Xinput();
    // Both pointers must be there to skip the lookup. If only GetCapabilities is missing, both are
    // fetched again, and ReadState goes on without the capabilities.
    if (e.GetState && e.GetCapabilities)
        return;
    HMODULE module = LoadLibraryA("xinput1_3.dll");
    if (!module)
        return;
    e.GetState = reinterpret_cast<GetStateFunction>(GetProcAddress(module, "XInputGetState"));
    e.GetCapabilities =
        reinterpret_cast<GetCapabilitiesFunction>(GetProcAddress(module, "XInputGetCapabilities"));
}

SHORT WithoutDeadZone(SHORT value) {
    // The limits are strict and the rest is not rescaled: 8999 becomes 0 while 9000 stays 9000, so
    // the smallest non-zero stick value after division is about 0.27.
    return value > -BLGamepad::DeadZone && value < BLGamepad::DeadZone ? SHORT(0) : value;
}

} // namespace

HRESULT BLGamepad::ReadState(DWORD index, BLGamepadState* state) {
    if (index != 0 || !state)
        return E_FAIL;
    FindGetState();
    if (!Xinput().GetState)
        return E_FAIL;
    XINPUT_STATE raw{};
    const bool connected = Xinput().GetState(0, &raw) == ERROR_SUCCESS;
    // Both connection edges compare with the previous read, so they must be worked out before
    // m_bConnected is overwritten.
    state->m_bJustDisconnected = state->m_bConnected && !connected;
    state->m_bJustConnected = !state->m_bConnected && connected;
    state->m_bConnected = connected;
    if (!connected)
        return 0;
    // The reset drops everything left from before the pad went away, and with it the flags just
    // set, hence the two assignments after it. With m_wButtonsBefore at 0, a button already held
    // on connection counts as a press.
    if (state->m_bJustConnected) {
        *state = BLGamepadState{};
        state->m_bConnected = true;
        state->m_bJustConnected = true;
        if (Xinput().GetCapabilities)
            Xinput().GetCapabilities(0, XINPUT_FLAG_GAMEPAD, &state->m_Capabilities);
    }
    XINPUT_GAMEPAD& g = state->m_Gamepad;
    g = raw.Gamepad;
    g.sThumbLX = WithoutDeadZone(g.sThumbLX);
    g.sThumbLY = WithoutDeadZone(g.sThumbLY);
    g.sThumbRX = WithoutDeadZone(g.sThumbRX);
    g.sThumbRY = WithoutDeadZone(g.sThumbRY);
    state->m_fLeftX = float(g.sThumbLX) / 32767.0f;
    state->m_fLeftY = float(g.sThumbLY) / 32767.0f;
    state->m_fRightX = float(g.sThumbRX) / 32767.0f;
    state->m_fRightY = float(g.sThumbRY) / 32767.0f;
    // The XOR leaves the buttons that changed and the AND keeps those now down: 0x1000 before and
    // 0x3000 now gives 0x2000.
    state->m_wPressed = std::uint16_t((state->m_wButtonsBefore ^ g.wButtons) & g.wButtons);
    state->m_wButtonsBefore = g.wButtons;
    const bool leftDown = g.bLeftTrigger > TriggerThreshold;
    const bool rightDown = g.bRightTrigger > TriggerThreshold;
    // The trigger edges need the old down flags, so those are stored only afterwards.
    state->m_bLeftTriggerPressed = leftDown && !state->m_bLeftTriggerDown;
    state->m_bRightTriggerPressed = rightDown && !state->m_bRightTriggerDown;
    state->m_bLeftTriggerDown = leftDown;
    state->m_bRightTriggerDown = rightDown;
    return 0;
}

void BLGamepad::Enable(bool enable) {
    if (EnableFunction f = Find(Xinput().Enable, "XInputEnable"))
        f(enable ? 1 : 0);
}

HRESULT BLGamepad::StopVibration() {
    return SetVibration(XINPUT_VIBRATION{0, 0});
}

HRESULT BLGamepad::SetVibration(const XINPUT_VIBRATION& vibration) {
    SetStateFunction f = Find(Xinput().SetState, "XInputSetState");
    if (!f)
        return E_FAIL;
    // The entry point takes a non-const pointer, so it gets a local copy.
    XINPUT_VIBRATION v = vibration;
    // The call's result is dropped: a return of 0 means the entry point was found, not that a pad
    // took the setting.
    f(0, &v);
    return 0;
}

void BLGamepad::ShakeVibration(std::uint16_t left, std::uint16_t right) {
    if (SetStateFunction f = Find(Xinput().ShakeSetState, "XInputSetState")) {
        XINPUT_VIBRATION v{left, right};
        f(0, &v);
    }
}

void BLGamepad::ForgetLibrary() {
    Xinput() = Entries{};
}
