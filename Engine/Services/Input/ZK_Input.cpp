// The input system and its DirectInput devices: loading "dinput8.dll",
// enumeration and set-up by device kind, acquisition with the window's
// activation, the per-frame reads and the key and light-gun queries.
#include "Services/Input/ZK_Input.h"
#include "Services/Input/ZK_InputMouse.h"

#include "Core/Engine/ZK_Engine.h"
#include "Window/Window.h"

#include <algorithm>
#include <cstring>

namespace Zelkor {

namespace {

// The HID product GUID of the Xbox 360 controller for Windows: product 0x028E
// and vendor 0x045E, then the tail DirectInput gives every HID product.
const GUID kXbox360Product{0x028E045E, 0, 0, {0, 0, 'P', 'I', 'D', 'V', 'I', 'D'}};

// What is missing on this system, not a web page for a Windows runtime.
constexpr const char* kInputLibraryMissing =
    "The input layer could not be loaded: this program reads the keyboard, mouse and game "
    "controllers through SDL2 (libSDL2-2.0.so.0, Debian package libsdl2-2.0-0). Install it, or "
    "reinstall the game, before running this program.";

} // namespace

// ---- ZKInputDevice ----------------------------------------------------------------------

ZKInputDevice::~ZKInputDevice() {
    // The effects go before the device, so their DirectInput effects are released while the device
    // that created them still exists.
    for (ZKForceFeedbackEffect* effect : Effects)
        delete effect;
    Effects.clear();
    // State was allocated with ZK.malloc in DeviceCallback, so it must go back through ZK.free.
    ZK.free(State);
    State = nullptr;
    if (Device) {
        Device->Unacquire();
        Device->Release();
        Device = nullptr;
    }
}

// Each step returns on failure, which leaves the device listed but not fully set up;
// DeviceCallback still gives it a State buffer. The data format must be set before Acquire, as
// DirectInput needs it to lay out what it reads.
void ZKInputDevice::InitializeKeyboardDevice() {
    if (FAILED(Device->SetDataFormat(&c_dfDIKeyboard)))
        return;
    // In a window the keyboard is shared with other programs; in full screen it is exclusive and
    // the Windows key is disabled. Foreground access is lost when the window is deactivated, which
    // is why AcquireDevices exists.
    const DWORD level = ZK.Config.Windowed ? (DISCL_NONEXCLUSIVE | DISCL_FOREGROUND)
                                           : (DISCL_EXCLUSIVE | DISCL_FOREGROUND | DISCL_NOWINKEY);
    if (FAILED(Device->SetCooperativeLevel(ZK.WindowHandle, level)))
        return;
    if (FAILED(Device->Acquire()))
        return;
    Device->EnumObjects(ObjectCallback, this, DIDFT_ALL);
}

void ZKInputDevice::InitializeMouseDevice() {
    // This format fills a DIMOUSESTATE2, the eight-button structure that State and ReadMouseDevice
    // use.
    if (FAILED(Device->SetDataFormat(&c_dfDIMouse2)))
        return;
    if (FAILED(Device->SetCooperativeLevel(ZK.WindowHandle, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND)))
        return;
    if (FAILED(Device->Acquire()))
        return;
    Device->EnumObjects(ObjectCallback, this, DIDFT_ALL);
}

void ZKInputDevice::InitializeJoystickDevice() {
    if (FAILED(Device->SetDataFormat(&c_dfDIJoystick2)))
        return;
    // DirectInput grants force feedback only with exclusive access, so it is asked for in a window
    // too.
    if (FAILED(Device->SetCooperativeLevel(ZK.WindowHandle, DISCL_EXCLUSIVE | DISCL_FOREGROUND)))
        return;
    if (FAILED(Device->EnumObjects(ObjectCallback, this, DIDFT_ALL)))
        return;
    // ActuatorCallback counts up from here, so the count must be zero before the enumeration.
    ForceFeedbackAxes = 0;
    if (FAILED(Device->EnumObjects(ActuatorCallback, this, DIDFT_AXIS)))
        return;
    // The two properties are set before Acquire because DirectInput refuses to change them on an
    // acquired device. DIPH_DEVICE applies them to the whole device, and a failure to set either
    // is tolerated.
    DIPROPDWORD word{};
    word.diph.dwSize = sizeof word;
    word.diph.dwHeaderSize = sizeof word.diph;
    word.diph.dwHow = DIPH_DEVICE;
    word.dwData = DIPROPAUTOCENTER_OFF;
    Device->SetProperty(DIPROP_AUTOCENTER, &word.diph);
    word.dwData = 1000; // 10% of the range, in units of 1/10000
    Device->SetProperty(DIPROP_DEADZONE, &word.diph);
    Device->Acquire();
}

BOOL ZKInputDevice::ObjectCallback(LPCDIDEVICEOBJECTINSTANCEA object, LPVOID context) {
    auto* device = static_cast<ZKInputDevice*>(context);
    // Joystick axes are made to report -1000 to 1000, so with the 10% dead zone a stick within
    // about 100 of its centre reads as 0. Mouse axes are left out because they report movement,
    // not a position.
    if ((DIDFT_GETTYPE(object->dwType) & DIDFT_AXIS) && device->Kind != ZK_DEVICE_MOUSE) {
        DIPROPRANGE range{};
        range.diph.dwSize = sizeof range;
        range.diph.dwHeaderSize = sizeof range.diph;
        range.diph.dwHow = DIPH_BYID;
        range.diph.dwObj = object->dwType;
        range.lMin = -1000;
        range.lMax = 1000;
        if (FAILED(device->Device->SetProperty(DIPROP_RANGE, &range.diph)))
            return DIENUM_STOP;
    }
    // Axes collects one bit for each kind found: X, Y, Z, Rx, Ry and Rz in bits 0 to 5, two
    // sliders in bits 6 and 7, four POV hats in bits 8 to 11. Keys and buttons match none of the
    // types and leave it unchanged.
    const GUID& type = object->guidType;
    if (ZKInput::IsAxis(type, GUID_XAxis))
        device->Axes |= 0x1;
    else if (ZKInput::IsAxis(type, GUID_YAxis))
        device->Axes |= 0x2;
    else if (ZKInput::IsAxis(type, GUID_ZAxis))
        device->Axes |= 0x4;
    else if (ZKInput::IsAxis(type, GUID_RxAxis))
        device->Axes |= 0x8;
    else if (ZKInput::IsAxis(type, GUID_RyAxis))
        device->Axes |= 0x10;
    else if (ZKInput::IsAxis(type, GUID_RzAxis))
        device->Axes |= 0x20;
    else if (ZKInput::IsAxis(type, GUID_Slider)) {
        // The first slider sets 0x40 and the second 0x80. A third is still counted but sets no
        // bit, as the next one, 0x100, belongs to the first POV hat.
        if (device->SliderCount < 2)
            device->Axes |= 0x40u << device->SliderCount;
        ++device->SliderCount;
    } else if (ZKInput::IsAxis(type, GUID_POV)) {
        if (device->PovCount < 4)
            device->Axes |= 0x100u << device->PovCount;
        ++device->PovCount;
    }
    return DIENUM_CONTINUE;
}

BOOL ZKInputDevice::ActuatorCallback(LPCDIDEVICEOBJECTINSTANCEA object, LPVOID context) {
    if (object->dwFlags & DIDOI_FFACTUATOR)
        ++static_cast<ZKInputDevice*>(context)->ForceFeedbackAxes;
    return DIENUM_CONTINUE;
}

// The corners are inclusive and take effect at the next ReadMouseDevice, which does the clamping;
// the stored position is not moved here.
void ZKInputDevice::SetMouseBounds(int x0, int y0, int x1, int y1) {
    Bounds[0] = x0;
    Bounds[1] = y0;
    Bounds[2] = x1;
    Bounds[3] = y1;
}

// This overwrites the running position that ReadMouseDevice adds movement to. Without a State
// buffer it does nothing, so DeviceCallback allocates the buffer before calling it.
void ZKInputDevice::SetMousePosition(int x, int y) {
    if (!State || Kind != ZK_DEVICE_MOUSE)
        return;
    auto* mouse = static_cast<DIMOUSESTATE2*>(State);
    mouse->lX = x;
    mouse->lY = y;
}

void ZKInputDevice::GetMousePosition(D3DXVECTOR3& position) const {
    // For any other device the caller's vector is left as it was.
    if (!State || Kind != ZK_DEVICE_MOUSE)
        return;
    const auto* mouse = static_cast<const DIMOUSESTATE2*>(State);
    position = D3DXVECTOR3(static_cast<float>(mouse->lX), static_cast<float>(mouse->lY),
                           static_cast<float>(mouse->lZ));
}

int ZKInputDevice::GetMouseButton(int index) const {
    if (!State || Kind != ZK_DEVICE_MOUSE || index < 0 || index > 7)
        return 0;
    // The raw DirectInput byte is returned, whose high bit 0x80 means pressed, so compare the
    // result with 0 and not with 1.
    return static_cast<const DIMOUSESTATE2*>(State)->rgbButtons[index];
}

// Keyboards and joysticks: poll and read; a lost device is acquired once more.
void ZKInputDevice::ReadPolled(DWORD size) {
    HRESULT result;
    do {
        // Some devices deliver data only when polled; for the others the call has no effect.
        // E_PENDING means the data is not ready yet, so the whole read is repeated.
        Device->Poll();
        result = Device->GetDeviceState(size, State);
        if (result == DIERR_INPUTLOST) {
            Device->Acquire();
            Device->Poll();
            result = Device->GetDeviceState(size, State);
        }
    } while (result == E_PENDING);
}

void ZKInputDevice::ReadKeyboardDevice() {
    // The size must match both the keyboard data format and the 256 bytes DeviceCallback
    // allocates, one for each key code.
    ReadPolled(256);
}

void ZKInputDevice::ReadJoystickDevice() {
    ReadPolled(sizeof(DIJOYSTATE2));
}

void ZKInputDevice::ReadMouseDevice() {
    // DirectInput reports mouse movement since the last read, while State holds the position
    // summed up so far, so the reading goes into a local first.
    DIMOUSESTATE2 moved{};
    HRESULT result;
    do {
        Device->Poll();
        result = Device->GetDeviceState(sizeof moved, &moved);
        if (result == DIERR_INPUTLOST) {
            Device->Acquire();
            Sleep(100);
            Device->Poll();
            result = Device->GetDeviceState(sizeof moved, &moved);
        } else if (result == DIERR_NOTACQUIRED) {
            Device->Unacquire();
            Sleep(200);
            Device->Acquire();
            Device->Poll();
            result = Device->GetDeviceState(sizeof moved, &moved);
        }
    } while (result == E_PENDING);
    if (FAILED(result))
        return; // nothing was read: the position stays
    auto* mouse = static_cast<DIMOUSESTATE2*>(State);
    // With lX at 630, a movement of 25 and a right bound of 640, the sum 655 is clamped to 640.
    // The wheel in lZ adds up without limits.
    mouse->lX += moved.lX;
    mouse->lY += moved.lY;
    mouse->lZ += moved.lZ;
    mouse->lX = std::max(mouse->lX, Bounds[0]);
    mouse->lX = std::min(mouse->lX, Bounds[2]);
    mouse->lY = std::max(mouse->lY, Bounds[1]);
    mouse->lY = std::min(mouse->lY, Bounds[3]);
    // Buttons are states, not movements, so they replace the old ones.
    std::memcpy(mouse->rgbButtons, moved.rgbButtons, sizeof moved.rgbButtons);
}

// ---- ZKInput ------------------------------------------------------------------------------

ZKInput::~ZKInput() {
    // The devices are released before the DirectInput object that created them.
    DeleteDevices();
    // Released here too: the engine object is rebuilt in place, and a
    // DirectInput object left behind would keep its devices' SDL state.
    if (DirectInput) {
        DirectInput->Release();
        DirectInput = nullptr;
    }
}

int ZKInput::KindOfDeviceType(DWORD devType) {
    const DWORD type = GET_DIDEVICE_TYPE(devType);
    // A type matches when it contains every bit of the mask, not only when it equals it, so the
    // order of the tests decides.
    auto all = [type](DWORD mask) { return (type & mask) == mask; };
    if (all(0x14))
        return ZK_DEVICE_JOYSTICK;
    if (all(0x15))
        return ZK_DEVICE_GAMEPAD;
    // The keyboard must be tested before the mouse: 0x13 contains all the bits of 0x12 and would
    // pass the mouse test too. A mouse, 0x12, lacks the lowest bit and fails this one.
    if (all(0x13))
        return ZK_DEVICE_KEYBOARD;
    if (all(0x12))
        return ZK_DEVICE_MOUSE;
    if (all(0x16))
        return ZK_DEVICE_DRIVING;
    // Types that match no mask count as joysticks: 0x18, for example, shares only the bit 0x10
    // with each of them.
    return ZK_DEVICE_JOYSTICK;
}

// This compares two whole GUIDs, so it serves for product GUIDs in DeviceCallback as well as for
// axis types.
int ZKInput::IsAxis(const GUID& a, const GUID& b) {
    return std::memcmp(&a.Data1, &b.Data1, 4) == 0 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
                   std::memcmp(a.Data4, b.Data4, 8) == 0
               ? 1
               : 0;
}

void ZKInput::DeleteDevices() {
    for (ZKInputDevice* device : Devices)
        delete device;
    Devices.clear();
    // Both pointers lead into the State buffers of the devices just deleted, so they must be
    // cleared with them; the key and button queries then report nothing pressed.
    KeyboardState = nullptr;
    MouseState = nullptr;
}

void ZKInput::InitializeDevices(int withMouse) {
    // The library is loaded on the first call and kept, so later calls and calls after FreeDevices
    // reuse it. Without it the program shows the message and ends.
    if (!Library) {
        Library = LoadLibraryA("dinput8.dll");
        if (!Library) {
            MessageBoxA(ZK.WindowHandle, kInputLibraryMissing, "SDL2 not installed",
                        MB_ICONERROR | MB_SYSTEMMODAL | MB_SETFOREGROUND);
            ExitProcess(static_cast<UINT>(-1));
        }
    }
    // Devices of an earlier call are freed, not forgotten.
    DeleteDevices();
    if (!DirectInput) {
        // The entry point is looked up at run time, so the program can start without the library
        // and reach the message above.
        auto create = reinterpret_cast<DirectInput8CreateFunction>(
            GetProcAddress(Library, "DirectInput8Create"));
        void* created = nullptr;
        // Returning here leaves the device list empty and both state pointers null.
        if (!create || FAILED(create(ZK.hInstance, DIRECTINPUT_VERSION, IID_IDirectInput8A,
                                     &created, nullptr)))
            return;
        DirectInput = static_cast<IDirectInput8A*>(created);
        if (!DirectInput) {
            ZK.FatalError("DirectInput is NULL", "EnumerateDevice");
            return;
        }
    }
    // EnumDevices calls DeviceCallback before it returns, so Devices is complete when it is tested
    // below.
    EnumerateKeyboard();
    if (withMouse == 1)
        EnumerateMouse();
    EnumerateJoysticks();
    if (Devices.empty()) {
        ZK.FatalError("No Input Devices Found", nullptr);
        return;
    }
    // These pointers alias the first keyboard's and first mouse's State, which ReadDevices
    // refreshes in place, so they need no update each frame. They stay valid until DeleteDevices.
    if (ZKInputDevice* keyboard = FindFirstDevice(ZK_DEVICE_KEYBOARD))
        KeyboardState = static_cast<std::uint8_t*>(keyboard->State);
    if (withMouse == 1)
        if (ZKInputDevice* mouse = FindFirstDevice(ZK_DEVICE_MOUSE))
            MouseState = static_cast<DIMOUSESTATE2*>(mouse->State);
}

void ZKInput::EnumerateKeyboard() {
    DirectInput->EnumDevices(DI8DEVCLASS_KEYBOARD, DeviceCallback, this, DIEDFL_ATTACHEDONLY);
}

void ZKInput::EnumerateMouse() {
    DirectInput->EnumDevices(DI8DEVCLASS_POINTER, DeviceCallback, this, DIEDFL_ATTACHEDONLY);
}

void ZKInput::EnumerateJoysticks() {
    DirectInput->EnumDevices(DI8DEVCLASS_GAMECTRL, DeviceCallback, this, DIEDFL_ATTACHEDONLY);
}

// All three enumerations share this callback, so the kind of a device comes from its reported type
// and not from the enumeration that found it.
BOOL ZKInput::DeviceCallback(LPCDIDEVICEINSTANCEA instance, LPVOID context) {
    auto* input = static_cast<ZKInput*>(context);
    // This controller is logged and skipped before a device is created, so it never appears in
    // Devices.
    if (IsAxis(instance->guidProduct, kXbox360Product)) {
        ZK.Log.AddString("Controller (XBOX 360 For Windows) detected!");
        return DIENUM_CONTINUE;
    }
    if (!input->DirectInput) {
        ZK.FatalError("DirectInput is NULL", "EnumerateDevice");
        return DIENUM_STOP;
    }
    IDirectInputDevice8A* created = nullptr;
    // A device that cannot be created is passed over, and the enumeration goes on with the next.
    if (FAILED(input->DirectInput->CreateDevice(instance->guidInstance, &created, nullptr)) ||
        !created)
        return DIENUM_CONTINUE;
    auto* device = new ZKInputDevice;
    // From here the list owns the device, and the device owns the DirectInput reference, which its
    // destructor releases.
    input->Devices.push_back(device);
    device->Device = created;
    device->DeviceType = instance->dwDevType;
    device->Active = 1;
    device->Name = instance->tszInstanceName;
    // DirectInput checks this size, so it must be set before GetCapabilities.
    device->Capabilities.dwSize = sizeof(DIDEVCAPS);
    created->GetCapabilities(&device->Capabilities);
    device->ForceFeedback = (device->Capabilities.dwFlags & DIDC_FORCEFEEDBACK) ? 1 : 0;
    device->Kind = KindOfDeviceType(instance->dwDevType);
    // Each kind gets a buffer of the size its data format fills; a different size would make the
    // reads fail or overrun it.
    switch (device->Kind) {
    case ZK_DEVICE_KEYBOARD:
        device->InitializeKeyboardDevice();
        device->State = ZK.malloc(256);
        break;
    case ZK_DEVICE_MOUSE:
        device->InitializeMouseDevice();
        device->State = ZK.malloc(sizeof(DIMOUSESTATE2));
        // Both calls follow the allocation because SetMousePosition needs State. The start is the
        // centre of the 640 by 480 bounds.
        device->SetMousePosition(320, 240);
        device->SetMouseBounds(0, 0, 640, 480);
        break;
    // Gamepads, driving devices and unknown kinds are set up and read as joysticks, here and in
    // ReadDevices.
    default:
        device->InitializeJoystickDevice();
        device->State = ZK.malloc(sizeof(DIJOYSTATE2));
        break;
    }
    return DIENUM_CONTINUE;
}

// With several devices of one kind, the first enumerated wins; inactive ones are passed over.
ZKInputDevice* ZKInput::FindFirstDevice(int DeviceType) const {
    for (ZKInputDevice* device : Devices)
        if (device->Active && device->Kind == DeviceType)
            return device;
    return nullptr;
}

void ZKInput::AcquireDevices() {
    for (ZKInputDevice* device : Devices) {
        if (!device->Active || !device->Device)
            continue;
        // The devices follow the engine's active state: they are acquired again when it is active
        // and given up when it is not, since foreground access ends with the window's activation.
        if (ZK.Active)
            device->Device->Acquire();
        else
            device->Device->Unacquire();
    }
}

void ZKInput::ReadDevices() {
    LatchMousePresses(Mouse);
    for (ZKInputDevice* device : Devices) {
        // The read methods use Device and State without checking them, so devices lacking either
        // are skipped here.
        if (!device->Active || !device->Device || !device->State)
            continue;
        switch (device->Kind) {
        case ZK_DEVICE_KEYBOARD:
            device->ReadKeyboardDevice();
            break;
        case ZK_DEVICE_MOUSE:
            device->ReadMouseDevice();
            break;
        default:
            device->ReadJoystickDevice();
            break;
        }
    }
}

bool ZKInput::IsKeyPressed(std::uint8_t key) const {
    // The key is a DirectInput key code, and its 8-bit type keeps the index inside the 256-byte
    // buffer. Without a keyboard every key reads as released.
    return KeyboardState && KeyboardState[key] != 0;
}

void ZKInput::FreeDevices() {
    DeleteDevices();
    // The pointer is cleared after the release so that the destructor does not release it twice,
    // and so that InitializeDevices creates a new object.
    if (DirectInput) {
        DirectInput->Release();
        DirectInput = nullptr;
    }
}

void ZKInput::GetLightGunPosition(int& x, int& y) const {
    // This is the system cursor in screen coordinates, not the position kept in the mouse's State.
    // The point starts at 0, 0 in case the call fails.
    POINT point{0, 0};
    GetCursorPos(&point);
    x = point.x;
    y = point.y;
}

int ZKInput::GetLightGunButton() const {
    if (!MouseState)
        return 0;
    // The left button adds 1 and the right button 2, so both together give 3.
    return (MouseState->rgbButtons[0] & 0x80 ? 1 : 0) + (MouseState->rgbButtons[1] & 0x80 ? 2 : 0);
}

} // namespace Zelkor
