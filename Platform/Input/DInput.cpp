// DirectInput 8 over SDL2. The keyboard and the system mouse are fed by the
// window layer's SDL event listener (the message pump stays the one reader of
// SDL's queue): key events become DirectInput key codes through one table,
// mouse motion is relative. Game controllers are read through SDL's
// game-controller API (plain joysticks through the joystick API), their force
// feedback through SDL haptic.
#include "Input/DInputCore.h"
#include "Window/WindowInternal.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <vector>

// ---- Identifiers (the documented values) ----------------------------------------------------
namespace {
// Takes the eight tail bytes as separate arguments, so an identifier reads in the order its fields
// are stored; constexpr allows the constants below to be built at compile time.
constexpr GUID Make(DWORD d1, WORD d2, WORD d3, BYTE a, BYTE b, BYTE c, BYTE d, BYTE e, BYTE f,
                    BYTE g, BYTE h) {
    return GUID{d1, d2, d3, {a, b, c, d, e, f, g, h}};
}
// The axis, button, hat and unknown-object identifiers differ only in their first field, so that
// is all a caller passes.
constexpr GUID Axis(DWORD d1) {
    return Make(d1, 0xC9F3, 0x11CF, 0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00);
}
// Same idea for the effect types, which share a different tail from the axes.
constexpr GUID Force(DWORD d1) {
    return Make(d1, 0x8E33, 0x11D0, 0x9A, 0xD0, 0x00, 0xA0, 0xC9, 0xA0, 0x6E, 0x35);
}
} // namespace

const GUID IID_IDirectInput8A =
    Make(0xBF798030, 0x483A, 0x4DA2, 0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36, 0x97, 0x00);
const GUID GUID_SysMouse =
    Make(0x6F1D2B60, 0xD5A0, 0x11CF, 0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00);
const GUID GUID_SysKeyboard =
    Make(0x6F1D2B61, 0xD5A0, 0x11CF, 0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00);
const GUID GUID_XAxis = Axis(0xA36D02E0);
const GUID GUID_YAxis = Axis(0xA36D02E1);
const GUID GUID_ZAxis = Axis(0xA36D02E2);
const GUID GUID_RxAxis = Axis(0xA36D02F4);
const GUID GUID_RyAxis = Axis(0xA36D02F5);
const GUID GUID_RzAxis = Axis(0xA36D02E3);
const GUID GUID_Slider = Axis(0xA36D02E4);
const GUID GUID_Button = Axis(0xA36D02F0);
const GUID GUID_Key =
    Make(0x55728220, 0xD33C, 0x11CF, 0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00);
const GUID GUID_POV = Axis(0xA36D02F2);
const GUID GUID_Unknown = Axis(0xA36D02F3);
const GUID GUID_ConstantForce = Force(0x13541C20);
const GUID GUID_RampForce = Force(0x13541C21);
const GUID GUID_Square = Force(0x13541C22);
const GUID GUID_Sine = Force(0x13541C23);
const GUID GUID_Triangle = Force(0x13541C24);
const GUID GUID_SawtoothUp = Force(0x13541C25);
const GUID GUID_SawtoothDown = Force(0x13541C26);
const GUID GUID_Spring = Force(0x13541C27);
const GUID GUID_Damper = Force(0x13541C28);
const GUID GUID_Inertia = Force(0x13541C29);
const GUID GUID_Friction = Force(0x13541C2A);
const GUID GUID_CustomForce = Force(0x13541C2B);

// Only the data size tells the formats apart here.
const DIDATAFORMAT c_dfDIKeyboard{
    sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), 2, 256, 0, nullptr};
// The data sizes in these formats are the ones SetDataFormat accepts for each kind of device, and
// they later become the length copied out by GetDeviceState. A change to one here needs the
// matching change there.
const DIDATAFORMAT c_dfDIMouse{sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), 2, 16, 0, nullptr};
const DIDATAFORMAT c_dfDIMouse2{
    sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), 2, 20, 0, nullptr};
const DIDATAFORMAT c_dfDIJoystick{
    sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), 1, 80, 0, nullptr};
const DIDATAFORMAT c_dfDIJoystick2{
    sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), 1, 272, 0, nullptr};

namespace {

using Platform::DInput::HapticPort;
using Platform::DInput::StoredEffect;

// One Device class serves all three kinds and branches on this value; only Pad has an SDL joystick
// behind it.
enum class Kind { Keyboard, Mouse, Pad };

// A pad's instance: the SDL joystick instance id in the first field.
constexpr WORD PadMark2 = 0x4F52, PadMark3 = 0x5650;
// EnumDevices, CreateDevice and GetDeviceStatus recognise a pad by comparing whole GUIDs, so every
// pad GUID has to be built here. SDL gives a reconnected pad a new instance id, so a GUID kept
// from before an unplug no longer matches.
GUID PadInstance(SDL_JoystickID id) {
    return Make(static_cast<DWORD>(id), PadMark2, PadMark3, 'P', 'A', 'D', 0, 0, 0, 0, 0);
}
// HID products: vendor in the low half, product in the high half of the first
// field, then the fixed tail.
GUID ProductGuid(Uint16 vendor, Uint16 product) {
    // Vendor 0x1234 with product 0x5678 gives 0x56781234 in the first field.
    return Make((static_cast<DWORD>(product) << 16) | vendor, 0, 0, 0, 0, 'P', 'I', 'D', 'V', 'I',
                'D');
}

// One axis, button, key or hat of a device. `offset` is its byte position in the state block that
// GetDeviceState fills, and `dwType` packs the DIDFT type bits with the instance number. `type`
// points at one of the identifier constants above, so copies of the struct stay valid.
struct ObjectInfo {
    const GUID* type;
    DWORD offset;
    DWORD dwType;
    const char* name;
};

// Declared early because the hub stores pointers to devices while the class itself needs the hub.
class Device;

// Input state shared by all devices. Listen writes the held keys and buttons here once and then
// tells each device, so several keyboard devices agree on what is down. The device pointers are
// not owned: each Device adds itself on construction and removes itself on destruction.
struct Hub {
    BYTE keys[256] = {};
    BYTE buttons[8] = {};
    std::vector<Device*> devices;
    bool listening = false;
    // Shared by all buffers, so every buffered event gets its own number, whichever device records
    // it.
    DWORD sequence = 0;
};

// Built on first use, so it is ready for whichever device is constructed first.
Hub& TheHub() {
    static Hub hub;
    return hub;
}

// Declared here because the Device constructor registers it, while its body needs the complete
// Device class.
void Listen(const SDL_Event& e, void*);

class Device : public IDirectInputDevice8A {
public:
    // A new device starts with one reference, owned by the creator. For a pad this is only half
    // the setup: OpenPad must succeed before the device is handed out.
    Device(Kind kind, const GUID& instance) : DeviceKind(kind), Instance(instance) {
        TheHub().devices.push_back(this);
        // The listener is registered once, by the first device, and stays registered after the
        // last one is gone. It reaches devices only through the hub's list, so an empty list is
        // fine.
        if (!TheHub().listening) {
            Platform::AddSdlEventListener(Listen, nullptr);
            TheHub().listening = true;
        }
        // Every axis reports 0 to 65535 until the program sets DIPROP_RANGE.
        for (auto& range : Ranges)
            range = {0, 65535};
    }
    ~Device() override {
        auto& list = TheHub().devices;
        // Must happen before the object goes away, or the next SDL event would be delivered to a
        // dead pointer.
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        // The haptic port was opened from the joystick, so this device lets go of it before
        // closing the joystick.
        Haptic.reset();
        // With a controller open, Joystick is only borrowed from it, and closing the controller
        // covers both. Only a plain joystick is closed by itself.
        if (Controller)
            SDL_GameControllerClose(Controller);
        else if (Joystick)
            SDL_JoystickClose(Joystick);
    }

    // Opens the pad at an SDL device index, which is only meaningful until the set of attached
    // pads changes, so call it right after AttachedPads. On false the caller releases the device.
    bool OpenPad(int index) {
        if (SDL_IsGameController(index))
            Controller = SDL_GameControllerOpen(index);
        // A pad SDL has a mapping for is used as a controller; one without a mapping, or whose
        // controller fails to open, falls back to the raw joystick.
        Joystick = Controller ? SDL_GameControllerGetJoystick(Controller) : SDL_JoystickOpen(index);
        if (!Joystick)
            return false;
        // Has to come before BuildPadObjects, which marks the force-feedback axes according to
        // whether a port was opened.
        Haptic = Platform::DInput::OpenHaptic(Joystick);
        BuildPadObjects();
        return true;
    }

    // ---- IUnknown
    HRESULT QueryInterface(REFIID, void** object) override {
        if (object)
            *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++Refs; }
    ULONG Release() override {
        // The count is kept in a local because no member may be read once the object has deleted
        // itself.
        const ULONG left = --Refs;
        if (left == 0)
            delete this;
        return left;
    }

    // ---- Description
    DWORD DevType() const {
        // The main type sits in the low byte and the subtype in the next one: 4u << 8 puts 0x400
        // beside the keyboard type.
        switch (DeviceKind) {
        case Kind::Keyboard:
            return DI8DEVTYPE_KEYBOARD | (4u << 8); // enhanced keyboard
        case Kind::Mouse:
            return DI8DEVTYPE_MOUSE | (2u << 8);
        case Kind::Pad:
            break;
        }
        return Controller ? (DI8DEVTYPE_GAMEPAD | (2u << 8)) : (DI8DEVTYPE_JOYSTICK | (2u << 8));
    }

    HRESULT GetCapabilities(LPDIDEVCAPS caps) override {
        if (!caps)
            return E_POINTER;
        // The size is checked first because the memset below wipes it; it is then written back so
        // that the caller gets a complete structure.
        if (caps->dwSize != sizeof(DIDEVCAPS))
            return DIERR_INVALIDPARAM;
        std::memset(caps, 0, sizeof *caps);
        caps->dwSize = sizeof(DIDEVCAPS);
        caps->dwFlags = DIDC_ATTACHED | (DeviceKind == Kind::Pad ? DIDC_POLLEDDEVICE : 0) |
                        (Haptic ? DIDC_FORCEFEEDBACK : 0);
        caps->dwDevType = DevType();
        // The counts come from the same object list EnumObjects walks, so both always report the
        // same axes, buttons and hats.
        for (const ObjectInfo& o : Objects()) {
            const DWORD t = DIDFT_GETTYPE(o.dwType);
            if (t & DIDFT_AXIS)
                ++caps->dwAxes;
            else if (t & DIDFT_BUTTON)
                ++caps->dwButtons;
            else if (t & DIDFT_POV)
                ++caps->dwPOVs;
        }
        return DI_OK;
    }

    HRESULT GetDeviceInfo(DIDEVICEINSTANCEA* info) override {
        if (!info)
            return E_POINTER;
        if (info->dwSize != sizeof(DIDEVICEINSTANCEA))
            return DIERR_INVALIDPARAM;
        Describe(info);
        return DI_OK;
    }

    // Shared by GetDeviceInfo and by EnumDevices, which calls it on short-lived keyboard and mouse
    // devices. It sets dwSize itself, so the caller's structure may be uninitialised.
    void Describe(DIDEVICEINSTANCEA* info) const {
        std::memset(info, 0, sizeof *info);
        info->dwSize = sizeof(DIDEVICEINSTANCEA);
        info->guidInstance = Instance;
        info->dwDevType = DevType();
        // SDL may have no name for a pad and return null; the fallback text below covers that.
        const char* name = DeviceKind == Kind::Keyboard ? "Keyboard"
                           : DeviceKind == Kind::Mouse  ? "Mouse"
                           : Controller                 ? SDL_GameControllerName(Controller)
                                                        : SDL_JoystickName(Joystick);
        std::snprintf(info->tszInstanceName, MAX_PATH, "%s", name ? name : "Controller");
        std::snprintf(info->tszProductName, MAX_PATH, "%s", name ? name : "Controller");
        // Keyboard and mouse use their instance GUID as product too; a pad replaces it with its
        // vendor and product ids.
        info->guidProduct = Instance;
        if (Joystick)
            info->guidProduct =
                ProductGuid(SDL_JoystickGetVendor(Joystick), SDL_JoystickGetProduct(Joystick));
    }

    // ---- Objects
    const std::vector<ObjectInfo>& Objects() {
        // Keyboard and mouse lists are built on the first call and kept. A pad's list is filled by
        // OpenPad, so it is returned as it stands, even when empty.
        if (!ObjectList.empty() || DeviceKind == Kind::Pad)
            return ObjectList;
        if (DeviceKind == Kind::Keyboard) {
            // Walks all SDL scancodes and keeps those with a DirectInput key code. Two scancodes
            // may share a code, and the none_of test then lists the key once. The code serves as
            // both state offset and instance number.
            for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode)
                if (int key = Platform::DInput::KeyOfScancode(scancode))
                    if (std::none_of(ObjectList.begin(), ObjectList.end(),
                                     [key](const ObjectInfo& o) { return o.offset == DWORD(key); }))
                        ObjectList.push_back({&GUID_Key, static_cast<DWORD>(key),
                                              DIDFT_PSHBUTTON | DIDFT_MAKEINSTANCE(key), "Key"});
        } else {
            // Offsets follow DIMOUSESTATE2: three 4-byte movement values at 0, 4 and 8, then one
            // byte for each button from 12.
            ObjectList.push_back({&GUID_XAxis, 0, DIDFT_RELAXIS | DIDFT_MAKEINSTANCE(0), "X-axis"});
            ObjectList.push_back({&GUID_YAxis, 4, DIDFT_RELAXIS | DIDFT_MAKEINSTANCE(1), "Y-axis"});
            ObjectList.push_back({&GUID_ZAxis, 8, DIDFT_RELAXIS | DIDFT_MAKEINSTANCE(2), "Wheel"});
            for (DWORD b = 0; b < 5; ++b)
                ObjectList.push_back(
                    {&GUID_Button, 12 + b, DIDFT_PSHBUTTON | DIDFT_MAKEINSTANCE(b), "Button"});
        }
        return ObjectList;
    }

    // Lays objects out as in DIJOYSTATE2: axes every 4 bytes from 0, hats every 4 bytes from 32,
    // buttons one byte each from 48. So axis 3 is at 12, hat 1 at 36 and button 5 at 53. ReadPad
    // must fill the same slots, and the limits of 8 axes, 4 hats and 128 buttons are the room the
    // structure has.
    void BuildPadObjects() {
        static const GUID* const axisTypes[8] = {&GUID_XAxis,  &GUID_YAxis,  &GUID_ZAxis,
                                                 &GUID_RxAxis, &GUID_RyAxis, &GUID_RzAxis,
                                                 &GUID_Slider, &GUID_Slider};
        static const char* const axisNames[8] = {"X Axis",     "Y Axis",     "Z Axis", "X Rotation",
                                                 "Y Rotation", "Z Rotation", "Slider", "Slider"};
        // A controller has a fixed set of six axes, matching the `order` table in ReadPad,
        // whatever the underlying joystick reports.
        const int axes = Controller ? 6 : std::min(SDL_JoystickNumAxes(Joystick), 8);
        const int buttons = Controller ? static_cast<int>(std::size(PadButtons))
                                       : std::min(SDL_JoystickNumButtons(Joystick), 128);
        const int hats = Controller ? 1 : std::min(SDL_JoystickNumHats(Joystick), 4);
        for (int a = 0; a < axes; ++a) {
            DWORD type = DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(a);
            // Only the X and Y axes are offered as force-feedback actuators, and only if the pad
            // has a haptic port.
            if (Haptic && a < 2)
                type |= DIDFT_FFACTUATOR;
            ObjectList.push_back({axisTypes[a], static_cast<DWORD>(a * 4), type, axisNames[a]});
            ++AxisCount;
        }
        for (int h = 0; h < hats; ++h)
            ObjectList.push_back({&GUID_POV, static_cast<DWORD>(32 + h * 4),
                                  DIDFT_POV | DIDFT_MAKEINSTANCE(h), "Hat Switch"});
        for (int b = 0; b < buttons; ++b)
            ObjectList.push_back({&GUID_Button, static_cast<DWORD>(48 + b),
                                  DIDFT_PSHBUTTON | DIDFT_MAKEINSTANCE(b), "Button"});
    }

    HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, LPVOID context,
                        DWORD flags) override {
        if (!callback)
            return DIERR_INVALIDPARAM;
        const std::vector<ObjectInfo> objects = Objects(); // the callback may call back in
        for (const ObjectInfo& o : objects) {
            // The low byte of the flags filters by object type; zero means no filter. An axis
            // request matches relative and absolute axes alike, because DIDFT_AXIS holds both
            // bits.
            const DWORD typeBits = flags & 0xFF;
            if (typeBits && !(DIDFT_GETTYPE(o.dwType) & typeBits))
                continue;
            if ((flags & DIDFT_FFACTUATOR) && !(o.dwType & DIDFT_FFACTUATOR))
                continue;
            DIDEVICEOBJECTINSTANCEA info{};
            info.dwSize = sizeof info;
            info.guidType = *o.type;
            info.dwOfs = o.offset;
            info.dwType = o.dwType;
            info.dwFlags = (o.dwType & DIDFT_FFACTUATOR) ? DIDOI_FFACTUATOR : 0;
            std::snprintf(info.tszName, MAX_PATH, "%s", o.name);
            if (callback(&info, context) == DIENUM_STOP)
                break;
        }
        return DI_OK;
    }

    // ---- Properties
    int AxisOf(const DIPROPHEADER* header) {
        for (const ObjectInfo& o : Objects()) {
            if (!(DIDFT_GETTYPE(o.dwType) & DIDFT_AXIS))
                continue;
            // The mask drops the top byte, where the force-feedback flag lives, so an actuator
            // axis is found whether or not the caller's id carries that flag.
            const bool match = header->dwHow == DIPH_BYID
                                   ? (o.dwType & 0x00FFFFFF) == (header->dwObj & 0x00FFFFFF)
                                   : o.offset == header->dwObj;
            if (match)
                return static_cast<int>(o.offset / 4);
        }
        return -1;
    }

    // The header is the first member of a larger structure, and the casts below are valid only
    // once dwSize has shown which one it is. DIPROP_RANGE takes a DIPROPRANGE; everything else
    // takes a DIPROPDWORD.
    HRESULT SetProperty(DIPROPERTY property, LPCDIPROPHEADER header) override {
        if (!header || header->dwHeaderSize != sizeof(DIPROPHEADER))
            return DIERR_INVALIDPARAM;
        if (header->dwHow != DIPH_DEVICE && header->dwHow != DIPH_BYID &&
            header->dwHow != DIPH_BYOFFSET)
            return DIERR_INVALIDPARAM;
        if (property == DIPROP_RANGE) {
            // A device without settable ranges answers "unsupported" even if the size is wrong as
            // well.
            if (header->dwSize != sizeof(DIPROPRANGE) || DeviceKind != Kind::Pad)
                return DeviceKind != Kind::Pad ? DIERR_UNSUPPORTED : DIERR_INVALIDPARAM;
            const auto* range = reinterpret_cast<const DIPROPRANGE*>(header);
            // An empty or reversed range is refused, so Scale can rely on a positive width.
            if (range->lMin >= range->lMax)
                return DIERR_INVALIDPARAM;
            if (header->dwHow == DIPH_DEVICE) {
                for (auto& r : Ranges)
                    r = {range->lMin, range->lMax};
                return DI_OK;
            }
            const int axis = AxisOf(header);
            if (axis < 0)
                return DIERR_OBJECTNOTFOUND;
            Ranges[axis] = {range->lMin, range->lMax};
            return DI_OK;
        }
        if (header->dwSize != sizeof(DIPROPDWORD))
            return DIERR_INVALIDPARAM;
        const DWORD value = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
        switch (property) {
        case DIPROP_DEADZONE:
            if (value > 10000)
                return DIERR_INVALIDPARAM;
            DeadZone = value;
            return DI_OK;
        case DIPROP_AUTOCENTER:
            if (!Haptic)
                return DIERR_UNSUPPORTED;
            AutoCenter = value != 0;
            return DI_OK;
        case DIPROP_BUFFERSIZE:
            // The buffer can only be resized while the device is not acquired, so events are not
            // being added when it is cleared.
            if (Acquired)
                return DIERR_ACQUIRED;
            // Requests above 1024 are cut down rather than refused: asking for 5000 succeeds, and
            // GetProperty then reports 1024. Zero turns buffering off.
            BufferSize = std::min<DWORD>(value, 1024);
            Buffer.clear();
            return DI_OK;
        case DIPROP_FFGAIN:
            return value > 10000 ? DIERR_INVALIDPARAM : DI_OK;
        default:
            return DIERR_UNSUPPORTED;
        }
    }

    HRESULT GetProperty(DIPROPERTY property, LPDIPROPHEADER header) override {
        if (!header || header->dwHeaderSize != sizeof(DIPROPHEADER))
            return DIERR_INVALIDPARAM;
        if (property == DIPROP_RANGE) {
            if (header->dwSize != sizeof(DIPROPRANGE))
                return DIERR_INVALIDPARAM;
            // A query for the whole device is answered with the first axis's range, which speaks
            // for the others only while they were all set alike.
            const int axis = header->dwHow == DIPH_DEVICE ? 0 : AxisOf(header);
            if (axis < 0)
                return DIERR_OBJECTNOTFOUND;
            auto* range = reinterpret_cast<DIPROPRANGE*>(header);
            range->lMin = Ranges[axis].min;
            range->lMax = Ranges[axis].max;
            return DI_OK;
        }
        if (header->dwSize != sizeof(DIPROPDWORD))
            return DIERR_INVALIDPARAM;
        DWORD& out = reinterpret_cast<DIPROPDWORD*>(header)->dwData;
        switch (property) {
        case DIPROP_DEADZONE:
            out = DeadZone;
            return DI_OK;
        case DIPROP_AUTOCENTER:
            out = AutoCenter ? DIPROPAUTOCENTER_ON : DIPROPAUTOCENTER_OFF;
            return DI_OK;
        case DIPROP_BUFFERSIZE:
            out = BufferSize;
            return DI_OK;
        default:
            return DIERR_UNSUPPORTED;
        }
    }

    // ---- Acquisition and state
    HRESULT SetDataFormat(LPCDIDATAFORMAT format) override {
        if (!format)
            return DIERR_INVALIDPARAM;
        if (Acquired)
            return DIERR_ACQUIRED;
        const DWORD size = format->dwDataSize;
        const bool fits = DeviceKind == Kind::Keyboard ? size == 256
                          : DeviceKind == Kind::Mouse  ? (size == 16 || size == 20)
                                                       : (size == 80 || size == 272);
        if (!fits)
            return DIERR_INVALIDPARAM;
        FormatSize = size;
        return DI_OK;
    }

    // Exclusive, foreground and no-Windows-key levels are recorded, not enforced.
    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
        const bool exclusive = flags & DISCL_EXCLUSIVE, shared = flags & DISCL_NONEXCLUSIVE;
        const bool fore = flags & DISCL_FOREGROUND, back = flags & DISCL_BACKGROUND;
        // Each pair needs exactly one of its two flags. Equal values mean that both or neither
        // were given, so DISCL_EXCLUSIVE alone fails on the second pair.
        if (exclusive == shared || fore == back)
            return DIERR_INVALIDPARAM;
        if ((flags & DISCL_FOREGROUND) && !window)
            return E_HANDLE;
        CooperativeLevel = flags;
        return DI_OK;
    }

    // Starts input delivery: until then OnKey, OnButton and OnMotion ignore events for this
    // device. An unplugged pad is reported even if the device still counts as acquired.
    HRESULT Acquire() override {
        if (!FormatSize)
            return DIERR_INVALIDPARAM;
        if (DeviceKind == Kind::Pad && !SDL_JoystickGetAttached(Joystick))
            return DIERR_UNPLUGGED;
        if (Acquired)
            return S_FALSE;
        Acquired = true;
        // Movement and presses left from an earlier acquisition must not show up in the first
        // read. A repeated Acquire returned above, so it does not lose pending input.
        Dx = Dy = Dz = 0;
        ForgetPresses();
        return DI_OK;
    }

    HRESULT Unacquire() override {
        if (!Acquired)
            return DI_NOEFFECT;
        Acquired = false;
        return DI_OK;
    }

    HRESULT Poll() override {
        if (!Acquired)
            return DIERR_NOTACQUIRED;
        // Pumping lets Listen run, which brings the shared key and button state and this device's
        // movement up to date.
        Platform::PumpSdlEvents();
        if (DeviceKind == Kind::Pad) {
            SDL_JoystickUpdate();
            if (!SDL_JoystickGetAttached(Joystick)) {
                // Losing the pad also ends the acquisition, so later calls return
                // DIERR_NOTACQUIRED until Acquire succeeds again.
                Acquired = false;
                return DIERR_INPUTLOST;
            }
            return DI_OK;
        }
        return DI_NOEFFECT;
    }

    // Copies the current state in the size chosen by SetDataFormat; any other size is refused, as
    // the copies below rely on it. Keyboard and mouse data is what Listen has gathered so far,
    // since nothing is pumped here, while a pad is read directly from SDL.
    HRESULT GetDeviceState(DWORD size, LPVOID data) override {
        if (!data)
            return E_POINTER;
        if (!FormatSize || size != FormatSize)
            return DIERR_INVALIDPARAM;
        if (!Acquired)
            return DIERR_NOTACQUIRED;
        switch (DeviceKind) {
        case Kind::Keyboard: {
            auto* keys = static_cast<BYTE*>(data);
            // A key counts as down if it is held now or was pressed since the last read. A tap
            // between two reads leaves the hub at 0 and the latch at 0x80, so it reads as down
            // once and as up next time.
            for (int k = 0; k < 256; ++k)
                keys[k] = TheHub().keys[k] | Latched[k];
            ForgetPresses();
            return DI_OK;
        }
        case Kind::Mouse: {
            // Always filled as the larger structure. The copy takes its first 16 or 20 bytes, and
            // the shorter format simply ends after four buttons.
            DIMOUSESTATE2 state{};
            state.lX = Dx;
            state.lY = Dy;
            state.lZ = Dz;
            for (int b = 0; b < 8; ++b)
                state.rgbButtons[b] = TheHub().buttons[b] | Latched[b];
            ForgetPresses();
            // Movement is relative, so each read takes the sum and starts again: motions of 3 and
            // 4 read as 7, then as 0.
            Dx = Dy = Dz = 0;
            std::memcpy(data, &state, size);
            return DI_OK;
        }
        case Kind::Pad:
            break;
        }
        if (!SDL_JoystickGetAttached(Joystick)) {
            Acquired = false;
            return DIERR_INPUTLOST;
        }
        // Starts zeroed, so axes and buttons the pad lacks read as 0. The 80-byte format is the
        // beginning of this structure and ends after 32 buttons.
        DIJOYSTATE2 state{};
        ReadPad(&state);
        std::memcpy(data, &state, size);
        return DI_OK;
    }

    // Hands out buffered events, oldest first. On entry `count` is the room in `data`, on return
    // the number of events covered. With a null `data` nothing is copied, but the events are still
    // removed unless DIGDD_PEEK is set, which is how a program empties the buffer.
    HRESULT GetDeviceData(DWORD objectSize, DIDEVICEOBJECTDATA* data, DWORD* count,
                          DWORD flags) override {
        if (!count || objectSize != sizeof(DIDEVICEOBJECTDATA))
            return DIERR_INVALIDPARAM;
        if (!Acquired)
            return DIERR_NOTACQUIRED;
        if (!BufferSize)
            return DIERR_NOTBUFFERED;
        // Taken before the flag is cleared below, so an overflow is reported by the first read
        // that removes events; peeking leaves it set.
        const HRESULT result = Overflowed ? DI_BUFFEROVERFLOW : DI_OK;
        DWORD n = std::min<DWORD>(*count, static_cast<DWORD>(Buffer.size()));
        if (data)
            std::copy(Buffer.begin(), Buffer.begin() + n, data);
        if (!(flags & DIGDD_PEEK)) {
            Buffer.erase(Buffer.begin(), Buffer.begin() + n);
            Overflowed = false;
        }
        *count = n;
        return result;
    }

    // ---- Events from the listener
    void OnKey(int key, bool down, DWORD time) {
        if (DeviceKind != Kind::Keyboard || !Acquired)
            return;
        // Done before the buffer checks, so GetDeviceState sees the press even if buffering is off
        // or the buffer is full. Releases are not latched; the hub already shows them.
        if (down)
            Latched[key] = 0x80;
        if (!BufferSize)
            return;
        // When the buffer is full the new event is dropped and the older ones are kept, in order.
        if (Buffer.size() >= BufferSize) {
            Overflowed = true;
            return;
        }
        Buffer.push_back(
            {static_cast<DWORD>(key), down ? 0x80u : 0u, time, TheHub().sequence++, 0});
    }
    void OnButton(int button) {
        if (DeviceKind == Kind::Mouse && Acquired)
            Latched[button] = 0x80;
    }
    // Clears only the latches. Keys still held stay down in the hub and go on reading as down.
    void ForgetPresses() { std::memset(Latched, 0, sizeof Latched); }
    // Adds up movement until the next GetDeviceState. Motion and wheel events both arrive here,
    // each passing zero for what it does not change.
    void OnMotion(int dx, int dy, int dz) {
        if (DeviceKind != Kind::Mouse || !Acquired)
            return;
        Dx += dx;
        Dy += dy;
        Dz += dz;
    }

    // ---- Force feedback
    HRESULT CreateEffect(REFGUID type, LPCDIEFFECT effect, LPDIRECTINPUTEFFECT* created,
                         LPUNKNOWN) override {
        if (!created)
            return E_POINTER;
        *created = nullptr;
        if (!Haptic)
            return DIERR_UNSUPPORTED;
        StoredEffect stored;
        if (!Platform::DInput::StoreEffect(type, effect, &stored))
            return DIERR_INVALIDPARAM;
        return Platform::DInput::CreateEffectObject(Haptic, stored, created);
    }

    HRESULT GetForceFeedbackState(DWORD* state) override {
        if (!state)
            return E_POINTER;
        if (!Haptic)
            return DIERR_UNSUPPORTED;
        *state = DIGFFS_POWERON | (ActuatorsOn ? DIGFFS_ACTUATORSON : DIGFFS_ACTUATORSOFF) |
                 (Paused ? DIGFFS_PAUSED : 0) | DIGFFS_STOPPED;
        return DI_OK;
    }

    HRESULT SendForceFeedbackCommand(DWORD command) override {
        if (!Haptic)
            return DIERR_UNSUPPORTED;
        // This is where the recorded cooperative level matters: commands need a device that is
        // acquired and was set to DISCL_EXCLUSIVE.
        if (!Acquired || !(CooperativeLevel & DISCL_EXCLUSIVE))
            return DIERR_NOTEXCLUSIVEACQUIRED;
        switch (command) {
        case DISFFC_STOPALL:
        case DISFFC_RESET:
            return Haptic->StopAll() ? DI_OK : E_FAIL;
        case DISFFC_PAUSE:
            Paused = true;
            return DI_OK;
        case DISFFC_CONTINUE:
            Paused = false;
            return DI_OK;
        case DISFFC_SETACTUATORSON:
            ActuatorsOn = true;
            return DI_OK;
        case DISFFC_SETACTUATORSOFF:
            ActuatorsOn = false;
            return DI_OK;
        default:
            return DIERR_INVALIDPARAM;
        }
    }

    // Reads and parses the whole file before the first callback, so a file that cannot be parsed
    // produces no entries at all. A callback returning DIENUM_STOP ends the walk, and the result
    // is still DI_OK.
    HRESULT EnumEffectsInFile(LPCSTR fileName, LPDIENUMEFFECTSINFILECALLBACK callback,
                              LPVOID context, DWORD) override {
        if (!fileName || !callback)
            return DIERR_INVALIDPARAM;
        FILE* file = Platform::OpenFile(fileName, "rb");
        if (!file)
            return DIERR_NOTFOUND;
        std::vector<std::uint8_t> bytes;
        std::uint8_t chunk[4096];
        std::size_t n;
        // Stops taking data once 1 MiB has been collected, which is 256 full chunks, so a huge
        // file cannot fill memory. The parser then sees only that first part.
        while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0 && bytes.size() < (1u << 20))
            bytes.insert(bytes.end(), chunk, chunk + n);
        std::fclose(file);
        std::vector<StoredEffect> effects;
        if (!Platform::DInput::ReadEffectFile(bytes.data(), bytes.size(), &effects))
            return DIERR_BADFORMAT;
        for (StoredEffect& e : effects) {
            // The DIEFFECT below points at this local and at the vectors inside `e`, so everything
            // handed to the callback is valid only during the call. A callback that wants to keep
            // an effect must copy it.
            DIENVELOPE envelope = e.Envelope;
            DIEFFECT effect{};
            effect.dwSize = sizeof effect;
            effect.dwFlags = e.Flags;
            effect.dwDuration = e.Duration;
            effect.dwSamplePeriod = e.SamplePeriod;
            effect.dwGain = e.Gain;
            effect.dwTriggerButton = e.TriggerButton;
            effect.dwTriggerRepeatInterval = e.TriggerRepeatInterval;
            effect.cAxes = static_cast<DWORD>(e.Axes.size());
            effect.rgdwAxes = e.Axes.data();
            effect.rglDirection = e.Directions.data();
            effect.lpEnvelope = e.HasEnvelope ? &envelope : nullptr;
            effect.cbTypeSpecificParams = static_cast<DWORD>(e.TypeSpecific.size());
            effect.lpvTypeSpecificParams = e.TypeSpecific.data();
            effect.dwStartDelay = e.StartDelay;
            DIFILEEFFECT entry{};
            entry.dwSize = sizeof entry;
            entry.GuidEffect = e.Type;
            entry.lpDiEffect = &effect;
            std::snprintf(entry.szFriendlyName, MAX_PATH, "%s", e.Name.c_str());
            if (callback(&entry, context) == DIENUM_STOP)
                break;
        }
        return DI_OK;
    }

    HRESULT WriteEffectToFile(LPCSTR fileName, DWORD entries, LPDIFILEEFFECT effects,
                              DWORD) override {
        if (!fileName || (entries && !effects))
            return DIERR_INVALIDPARAM;
        // All entries are converted before the file is opened for writing, so one bad entry fails
        // the call and leaves an existing file as it was.
        std::vector<StoredEffect> stored(entries);
        for (DWORD i = 0; i < entries; ++i) {
            if (effects[i].dwSize != sizeof(DIFILEEFFECT) ||
                !Platform::DInput::StoreEffect(effects[i].GuidEffect, effects[i].lpDiEffect,
                                               &stored[i]))
                return DIERR_INVALIDPARAM;
            // The length is bounded because a name that fills the whole array has no terminating
            // zero.
            stored[i].Name.assign(effects[i].szFriendlyName,
                                  strnlen(effects[i].szFriendlyName, MAX_PATH));
        }
        const std::vector<std::uint8_t> bytes = Platform::DInput::WriteEffectFile(stored);
        FILE* file = Platform::OpenFile(fileName, "wb");
        if (!file)
            return DIERR_NOTFOUND;
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        // fclose stands first so the file is closed even after a short write. Its result counts
        // too, since buffered data may fail to reach the disk only at that point.
        return std::fclose(file) == 0 && written ? DI_OK : E_FAIL;
    }

private:
    struct Range {
        LONG min, max;
    };
    // The position in this list is the DirectInput button number: A is button 0, Start is 7.
    // BuildPadObjects and ReadPad both use it, so reordering it changes the buttons programs see.
    static constexpr SDL_GameControllerButton PadButtons[] = {
        SDL_CONTROLLER_BUTTON_A,
        SDL_CONTROLLER_BUTTON_B,
        SDL_CONTROLLER_BUTTON_X,
        SDL_CONTROLLER_BUTTON_Y,
        SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
        SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
        SDL_CONTROLLER_BUTTON_BACK,
        SDL_CONTROLLER_BUTTON_START,
        SDL_CONTROLLER_BUTTON_LEFTSTICK,
        SDL_CONTROLLER_BUTTON_RIGHTSTICK,
        SDL_CONTROLLER_BUTTON_GUIDE,
    };

    // An SDL axis value in the axis's range, with the dead zone around the
    // centre and the rest of the travel stretched over the whole range.
    LONG Scale(int axis, int raw, bool trigger) const {
        // SDL runs from -32768 to 32767, so the lowest value falls slightly below -1 and is
        // clamped. A trigger covers only 0 to 1 and so moves from the centre of the range to its
        // maximum.
        double n =
            trigger ? std::clamp(raw / 32767.0, 0.0, 1.0) : std::clamp(raw / 32767.0, -1.0, 1.0);
        const double dz = DeadZone / 10000.0;
        const double magnitude = std::fabs(n);
        // With a dead zone of 2000 (0.2), a deflection of 0.6 becomes (0.6 - 0.2) / 0.8 = 0.5,
        // which in the range 0 to 65535 gives 49151. A dead zone of 10000 never divides by zero,
        // because no magnitude exceeds 1 and the first branch is taken.
        n = magnitude <= dz ? 0.0 : std::copysign((magnitude - dz) / (1.0 - dz), n);
        const Range& r = Ranges[axis];
        // Computed in double, since adding or subtracting two large LONG limits could overflow.
        const double centre = (static_cast<double>(r.min) + r.max) / 2.0;
        const double half = (static_cast<double>(r.max) - r.min) / 2.0;
        return static_cast<LONG>(std::lround(centre + n * half));
    }

    static DWORD Pov(bool up, bool right, bool down, bool left) {
        // Opposite directions cancel out, so left and right together count as neither. Up with
        // right gives x = 1, y = 1 and picks table[2][2], 4500.
        const int x = (right ? 1 : 0) - (left ? 1 : 0), y = (up ? 1 : 0) - (down ? 1 : 0);
        // Hundredths of degrees clockwise from up; centred is all ones.
        static const DWORD table[3][3] = {
            {22500, 18000, 13500}, {27000, 0xFFFFFFFF, 9000}, {31500, 0, 4500}};
        return table[y + 1][x + 1];
    }

    void ReadPad(DIJOYSTATE2* state) const {
        LONG* axes[8] = {&state->lX,  &state->lY,  &state->lZ,           &state->lRx,
                         &state->lRy, &state->lRz, &state->rglSlider[0], &state->rglSlider[1]};
        // Hats must start as centred explicitly, because the zero left by the caller would mean
        // "up".
        for (DWORD& pov : state->rgdwPOV)
            pov = 0xFFFFFFFF;
        if (Controller) {
            static const SDL_GameControllerAxis order[6] = {
                SDL_CONTROLLER_AXIS_LEFTX,       SDL_CONTROLLER_AXIS_LEFTY,
                SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_RIGHTX,
                SDL_CONTROLLER_AXIS_RIGHTY,      SDL_CONTROLLER_AXIS_TRIGGERRIGHT};
            // The index picks both the output field and the range: the left trigger goes to lZ,
            // the right stick to lRx and lRy, and the right trigger to lRz. BuildPadObjects
            // describes the axes in this same order.
            for (int a = 0; a < 6; ++a) {
                const bool trigger = order[a] == SDL_CONTROLLER_AXIS_TRIGGERLEFT ||
                                     order[a] == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
                *axes[a] = Scale(a, SDL_GameControllerGetAxis(Controller, order[a]), trigger);
            }
            for (std::size_t b = 0; b < std::size(PadButtons); ++b)
                state->rgbButtons[b] =
                    SDL_GameControllerGetButton(Controller, PadButtons[b]) ? 0x80 : 0;
            state->rgdwPOV[0] =
                Pov(SDL_GameControllerGetButton(Controller, SDL_CONTROLLER_BUTTON_DPAD_UP),
                    SDL_GameControllerGetButton(Controller, SDL_CONTROLLER_BUTTON_DPAD_RIGHT),
                    SDL_GameControllerGetButton(Controller, SDL_CONTROLLER_BUTTON_DPAD_DOWN),
                    SDL_GameControllerGetButton(Controller, SDL_CONTROLLER_BUTTON_DPAD_LEFT));
            return;
        }
        // Raw axes go out in SDL's order. The limits equal those in BuildPadObjects, so each
        // object listed there is filled here.
        const int axisCount = std::min(SDL_JoystickNumAxes(Joystick), 8);
        for (int a = 0; a < axisCount; ++a)
            *axes[a] = Scale(a, SDL_JoystickGetAxis(Joystick, a), false);
        const int buttons = std::min(SDL_JoystickNumButtons(Joystick), 128);
        for (int b = 0; b < buttons; ++b)
            state->rgbButtons[b] = SDL_JoystickGetButton(Joystick, b) ? 0x80 : 0;
        const int hats = std::min(SDL_JoystickNumHats(Joystick), 4);
        for (int h = 0; h < hats; ++h) {
            const Uint8 v = SDL_JoystickGetHat(Joystick, h);
            state->rgdwPOV[h] =
                Pov(v & SDL_HAT_UP, v & SDL_HAT_RIGHT, v & SDL_HAT_DOWN, v & SDL_HAT_LEFT);
        }
    }

    Kind DeviceKind;
    GUID Instance;
    std::atomic<ULONG> Refs{1};
    // Zero until SetDataFormat succeeds; Acquire and GetDeviceState treat zero as "no format
    // chosen".
    DWORD FormatSize = 0;
    DWORD CooperativeLevel = 0;
    bool Acquired = false;
    std::vector<ObjectInfo> ObjectList;
    int AxisCount = 0;
    // Indexed by state offset / 4, the value AxisOf returns, so it needs room for all eight axes.
    Range Ranges[8];
    // In ten-thousandths of the travel from the centre, one value for all axes: 1000 ignores the
    // first tenth.
    DWORD DeadZone = 0;
    bool AutoCenter = true;
    DWORD BufferSize = 0;
    std::deque<DIDEVICEOBJECTDATA> Buffer;
    bool Overflowed = false;
    // Movement since the last state read or Acquire; Dz is the wheel.
    LONG Dx = 0, Dy = 0, Dz = 0;
    // Keys (keyboard) or buttons (mouse) pressed since the last state read:
    // a press and release between two reads still reads as down once, as
    // a game reading the state once a frame at a low frame rate needs.
    BYTE Latched[256] = {};
    // Null for keyboards, mice and plain joysticks. When it is set, Joystick points at the
    // joystick inside it.
    SDL_GameController* Controller = nullptr;
    SDL_Joystick* Joystick = nullptr;
    // Null when there is no force feedback; the effect methods test this before anything else.
    std::shared_ptr<HapticPort> Haptic;
    bool ActuatorsOn = true;
    bool Paused = false;
};

// Receives SDL events from the window layer, updates the hub and then passes the change to each
// device, which ignores it if it is of the wrong kind or not acquired.
void Listen(const SDL_Event& e, void*) {
    Hub& hub = TheHub();
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const int key = Platform::DInput::KeyOfScancode(e.key.keysym.scancode);
        // A code of 0 means the key has no DirectInput counterpart. Auto-repeat is dropped, so
        // holding a key yields one press and one release.
        if (!key || (e.type == SDL_KEYDOWN && e.key.repeat))
            break;
        const bool down = e.type == SDL_KEYDOWN;
        hub.keys[key] = down ? 0x80 : 0;
        for (Device* device : hub.devices)
            device->OnKey(key, down, e.key.timestamp);
        break;
    }
    case SDL_MOUSEMOTION:
        for (Device* device : hub.devices)
            device->OnMotion(e.motion.xrel, e.motion.yrel, 0);
        break;
    case SDL_MOUSEWHEEL: {
        // SDL reverses the sign for flipped ("natural") scrolling; negating it again gives the
        // same direction on every system.
        int notches = e.wheel.y;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            notches = -notches;
        // Windows counts 120 units for each wheel notch, so two notches arrive as 240.
        for (Device* device : hub.devices)
            device->OnMotion(0, 0, notches * 120);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // SDL numbers left, middle, right, X1, X2; DirectInput left, right, middle, ...
        static const int order[6] = {-1, 0, 2, 1, 3, 4};
        // Keeps the table index within range; buttons beyond the fifth are ignored.
        if (e.button.button < 1 || e.button.button > 5)
            break;
        // SDL's middle button (2) becomes DirectInput button 2 and its right button (3) becomes 1.
        const int button = order[e.button.button];
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        hub.buttons[button] = down ? 0x80 : 0;
        if (down)
            for (Device* device : hub.devices)
                device->OnButton(button);
        break;
    }
    case SDL_WINDOWEVENT:
        // Keys released while another window had the focus would stay down.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            std::memset(hub.keys, 0, sizeof hub.keys);
            std::memset(hub.buttons, 0, sizeof hub.buttons);
            // The latches go as well, or a press made just before the switch would still show up
            // in the next read.
            for (Device* device : hub.devices)
                device->ForgetPresses();
        }
        break;
    default:
        break;
    }
}

// Read by EnumDevices, where it hides keyboard and mouse from callers asking for attached devices
// only.
std::atomic<bool> gSystemDevicesAttached{true};

// Pairs SDL's device index, needed to open or query a pad, with the instance id, which stays the
// same while the pad is connected and goes into its GUID.
struct PadEntry {
    int index;
    SDL_JoystickID id;
};

// Takes a fresh list on each call, since indices shift as pads come and go. Without SDL's joystick
// subsystem the list is empty.
std::vector<PadEntry> AttachedPads() {
    std::vector<PadEntry> pads;
    if (!SDL_WasInit(SDL_INIT_JOYSTICK))
        return pads;
    // Lets SDL notice pads plugged in or removed since the last update before they are counted.
    SDL_JoystickUpdate();
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i)
        pads.push_back({i, SDL_JoystickGetDeviceInstanceID(i)});
    return pads;
}

// Gives for an unopened pad what Device::Describe gives for an opened one, using SDL's by-index
// queries, so that enumeration need not open any pad. The two should stay in step.
void DescribePad(const PadEntry& pad, DIDEVICEINSTANCEA* info) {
    std::memset(info, 0, sizeof *info);
    info->dwSize = sizeof *info;
    info->guidInstance = PadInstance(pad.id);
    info->guidProduct = ProductGuid(SDL_JoystickGetDeviceVendor(pad.index),
                                    SDL_JoystickGetDeviceProduct(pad.index));
    info->dwDevType = SDL_IsGameController(pad.index) ? (DI8DEVTYPE_GAMEPAD | (2u << 8))
                                                      : (DI8DEVTYPE_JOYSTICK | (2u << 8));
    const char* name = SDL_IsGameController(pad.index) ? SDL_GameControllerNameForIndex(pad.index)
                                                       : SDL_JoystickNameForIndex(pad.index);
    std::snprintf(info->tszInstanceName, MAX_PATH, "%s", name ? name : "Controller");
    std::snprintf(info->tszProductName, MAX_PATH, "%s", name ? name : "Controller");
}

class DirectInput : public IDirectInput8A {
public:
    DirectInput() {
        // Pads and their motors; failing here only means there are none.
        SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
        SDL_InitSubSystem(SDL_INIT_HAPTIC);
    }
    ~DirectInput() override {
        // SDL counts subsystem starts, so this undoes only this object's own and leaves other
        // users' running.
        SDL_QuitSubSystem(SDL_INIT_HAPTIC);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (!(iid == IID_IDirectInput8A))
            return E_NOINTERFACE;
        // The returned pointer is a new reference that the caller must release.
        AddRef();
        *object = this;
        return S_OK;
    }
    ULONG AddRef() override { return ++Refs; }
    ULONG Release() override {
        const ULONG left = --Refs;
        if (left == 0)
            delete this;
        return left;
    }

    // Returns a device holding one reference for the caller. Pads are looked up among those
    // attached now; an unknown GUID, or a pad that cannot be opened, gives DIERR_DEVICENOTREG and
    // a null pointer.
    HRESULT CreateDevice(REFGUID instance, LPDIRECTINPUTDEVICE8A* device, LPUNKNOWN) override {
        if (!device)
            return E_POINTER;
        *device = nullptr;
        if (instance == GUID_SysKeyboard) {
            *device = new Device(Kind::Keyboard, instance);
            return DI_OK;
        }
        if (instance == GUID_SysMouse) {
            *device = new Device(Kind::Mouse, instance);
            return DI_OK;
        }
        for (const PadEntry& pad : AttachedPads()) {
            if (!(PadInstance(pad.id) == instance))
                continue;
            auto* created = new Device(Kind::Pad, instance);
            if (!created->OpenPad(pad.index)) {
                // Drops the only reference, which deletes the device and takes it off the hub's
                // list.
                created->Release();
                return DIERR_DEVICENOTREG;
            }
            *device = created;
            return DI_OK;
        }
        return DIERR_DEVICENOTREG;
    }

    HRESULT EnumDevices(DWORD deviceClass, LPDIENUMDEVICESCALLBACKA callback, LPVOID context,
                        DWORD flags) override {
        if (!callback || deviceClass > DI8DEVCLASS_GAMECTRL)
            return DIERR_INVALIDPARAM;
        // Descriptions are gathered first and the callbacks run afterwards, so a callback may
        // create devices without disturbing the pad list or the temporary devices below.
        std::vector<DIDEVICEINSTANCEA> found;
        DIDEVICEINSTANCEA info;
        const bool all = deviceClass == DI8DEVCLASS_ALL || deviceClass == DI8DEVCLASS_DEVICE;
        // Keyboard and mouse are not force-feedback devices.
        const bool skipSystem = (flags & DIEDFL_FORCEFEEDBACK) ||
                                ((flags & DIEDFL_ATTACHEDONLY) && !gSystemDevicesAttached);
        if ((all || deviceClass == DI8DEVCLASS_KEYBOARD) && !skipSystem) {
            // Lives on the stack just long enough to be described. It joins the hub's list and
            // leaves it at the end of this block, and must never be released, since that would
            // delete it.
            Device keyboard(Kind::Keyboard, GUID_SysKeyboard);
            keyboard.Describe(&info);
            found.push_back(info);
        }
        if ((all || deviceClass == DI8DEVCLASS_POINTER) && !skipSystem) {
            Device mouse(Kind::Mouse, GUID_SysMouse);
            mouse.Describe(&info);
            found.push_back(info);
        }
        if (all || deviceClass == DI8DEVCLASS_GAMECTRL) {
            for (const PadEntry& pad : AttachedPads()) {
                DescribePad(pad, &info);
                found.push_back(info);
            }
        }
        for (const DIDEVICEINSTANCEA& instance : found)
            if (callback(&instance, context) == DIENUM_STOP)
                break;
        return DI_OK;
    }

    HRESULT GetDeviceStatus(REFGUID instance) override {
        if (instance == GUID_SysKeyboard || instance == GUID_SysMouse)
            return DI_OK;
        // A pad counts as attached while its instance id is still in SDL's list.
        for (const PadEntry& pad : AttachedPads())
            if (PadInstance(pad.id) == instance)
                return DI_OK;
        return DI_NOTATTACHED;
    }

private:
    std::atomic<ULONG> Refs{1};
};

// Code that loads "dinput8.dll" by name finds DirectInput8Create there.
const bool kRegistered = [] {
    // Runs while static objects are initialised; the constant exists only to give this call an
    // initialiser to run in.
    Platform::RegisterModuleExport("dinput8.dll", "DirectInput8Create",
                                   reinterpret_cast<FARPROC>(&DirectInput8Create));
    return true;
}();

} // namespace

void Platform::DInput::SetSystemDevicesAttached(bool attached) {
    gSystemDevicesAttached = attached;
}

// The entry point of the API. The object starts with one reference, which passes to the caller; on
// failure `out` is left null. Only the ANSI interface is offered.
HRESULT DirectInput8Create(HINSTANCE, DWORD version, REFIID iid, LPVOID* out, LPUNKNOWN) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (version < 0x0800)
        return static_cast<HRESULT>(0x80070479u); // DIERR_OLDDIRECTINPUTVERSION
    if (!(iid == IID_IDirectInput8A))
        return E_NOINTERFACE;
    *out = static_cast<IDirectInput8A*>(new DirectInput);
    return DI_OK;
}
