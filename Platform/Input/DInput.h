// The DirectInput 8 calls the engine makes, over SDL2: DirectInput8Create (also
// offered as an export of "dinput8.dll"), device enumeration and creation, the
// keyboard (DirectInput key codes), the system mouse (relative motion), game
// controllers, object enumeration, properties, force-feedback effects and
// effect files. Values are the documented DirectInput ones.
#pragma once

#include "Direct3D/Unknown.h"
#include "System/Win32.h"

#include <cstdint>

// The high byte is the major version and the low byte the minor one, so 0x0800 reads as 8.0. This
// is the value to pass as the version argument of DirectInput8Create.
constexpr DWORD DIRECTINPUT_VERSION = 0x0800;

// ---- Identifiers ---------------------------------------------------------------------
extern const GUID IID_IDirectInput8A;
// These two name devices, so they go where an instance GUID is expected, such as CreateDevice. The
// axis, button, key and POV GUIDs that follow describe kinds of object on a device and turn up in
// guidType and pguid.
extern const GUID GUID_SysKeyboard;
extern const GUID GUID_SysMouse;
extern const GUID GUID_XAxis;
extern const GUID GUID_YAxis;
extern const GUID GUID_ZAxis;
extern const GUID GUID_RxAxis;
extern const GUID GUID_RyAxis;
extern const GUID GUID_RzAxis;
extern const GUID GUID_Slider;
extern const GUID GUID_Button;
extern const GUID GUID_Key;
extern const GUID GUID_POV;
extern const GUID GUID_Unknown;
// From here on the GUIDs name effect kinds. The kind decides which structure lpvTypeSpecificParams
// must point to: DICONSTANTFORCE, DIRAMPFORCE, DIPERIODIC for the five waveforms, or DICONDITION
// for spring, damper, inertia and friction.
extern const GUID GUID_ConstantForce;
extern const GUID GUID_RampForce;
extern const GUID GUID_Square;
extern const GUID GUID_Sine;
extern const GUID GUID_Triangle;
extern const GUID GUID_SawtoothUp;
extern const GUID GUID_SawtoothDown;
extern const GUID GUID_Spring;
extern const GUID GUID_Damper;
extern const GUID GUID_Inertia;
extern const GUID GUID_Friction;
extern const GUID GUID_CustomForce;

inline bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    // Data4 is an array, so a plain == on it would compare addresses and two equal GUIDs held in
    // different objects would never match. The bytes have to be compared one by one.
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}

// ---- Results -------------------------------------------------------------------------
constexpr HRESULT DI_OK = S_OK;
// This and the next three names share the value 1, so only the call that returned it tells which
// one is meant. All of them pass SUCCEEDED, and a test against DI_OK alone would treat them as
// failures.
constexpr HRESULT DI_NOTATTACHED = S_FALSE;
constexpr HRESULT DI_BUFFEROVERFLOW = S_FALSE;
constexpr HRESULT DI_PROPNOEFFECT = S_FALSE;
constexpr HRESULT DI_NOEFFECT = S_FALSE;
constexpr HRESULT DI_POLLEDDEVICE = 2;
// The cast from unsigned keeps the top bit set, which makes the HRESULT negative and lets FAILED
// recognise it.
constexpr HRESULT E_PENDING = static_cast<HRESULT>(0x8000000Au);
constexpr HRESULT E_HANDLE = static_cast<HRESULT>(0x80070006u);
// Codes of the form 0x8007nnnn wrap a Win32 error in their low word; here 0x1E is 30, a read
// fault. Input loss is normally answered by calling Acquire again and retrying the read.
constexpr HRESULT DIERR_INPUTLOST = static_cast<HRESULT>(0x8007001Eu);
constexpr HRESULT DIERR_NOTACQUIRED = static_cast<HRESULT>(0x8007000Cu);
constexpr HRESULT DIERR_INVALIDPARAM = E_INVALIDARG;
constexpr HRESULT DIERR_UNSUPPORTED = E_NOTIMPL;
constexpr HRESULT DIERR_OUTOFMEMORY = E_OUTOFMEMORY;
constexpr HRESULT DIERR_DEVICENOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT DIERR_NOINTERFACE = E_NOINTERFACE;
constexpr HRESULT DIERR_NOTFOUND = static_cast<HRESULT>(0x80070002u);
// Same value as DIERR_NOTFOUND, so the two cannot both be case labels in one switch.
constexpr HRESULT DIERR_OBJECTNOTFOUND = static_cast<HRESULT>(0x80070002u);
constexpr HRESULT DIERR_UNPLUGGED = static_cast<HRESULT>(0x80040209u);
constexpr HRESULT DIERR_NOTEXCLUSIVEACQUIRED = static_cast<HRESULT>(0x80040205u);
constexpr HRESULT DIERR_NOTBUFFERED = static_cast<HRESULT>(0x80040207u);
constexpr HRESULT DIERR_ACQUIRED = static_cast<HRESULT>(0x800700AAu);
constexpr HRESULT DIERR_BADFORMAT = static_cast<HRESULT>(0x8007000Bu);

// ---- Devices ---------------------------------------------------------------------------
constexpr DWORD DI8DEVCLASS_ALL = 0;
// Class values select what EnumDevices lists and are a separate numbering from the DI8DEVTYPE
// values: a game controller is class 4, but its type may be 0x14 or 0x15.
constexpr DWORD DI8DEVCLASS_DEVICE = 1;
constexpr DWORD DI8DEVCLASS_POINTER = 2;
constexpr DWORD DI8DEVCLASS_KEYBOARD = 3;
constexpr DWORD DI8DEVCLASS_GAMECTRL = 4;

constexpr DWORD DI8DEVTYPE_DEVICE = 0x11;
constexpr DWORD DI8DEVTYPE_MOUSE = 0x12;
constexpr DWORD DI8DEVTYPE_KEYBOARD = 0x13;
constexpr DWORD DI8DEVTYPE_JOYSTICK = 0x14;
constexpr DWORD DI8DEVTYPE_GAMEPAD = 0x15;
constexpr DWORD DI8DEVTYPE_DRIVING = 0x16;
constexpr DWORD DI8DEVTYPE_FLIGHT = 0x17;
constexpr DWORD DI8DEVTYPE_SCREENPOINTER = 0x1A;
// dwDevType packs the type in its low byte and the subtype in the next one. For 0x0215 this gives
// 0x15, a gamepad, and GET_DIDEVICE_SUBTYPE gives 0x02. Compare types only after this mask, or the
// subtype bits spoil the match.
#define GET_DIDEVICE_TYPE(dwDevType) (static_cast<BYTE>((dwDevType)&0xFF))
#define GET_DIDEVICE_SUBTYPE(dwDevType) (static_cast<BYTE>(((dwDevType) >> 8) & 0xFF))

constexpr DWORD DIEDFL_ALLDEVICES = 0x0;
constexpr DWORD DIEDFL_ATTACHEDONLY = 0x1;
constexpr DWORD DIEDFL_FORCEFEEDBACK = 0x100;

constexpr BOOL DIENUM_STOP = 0;
constexpr BOOL DIENUM_CONTINUE = 1;

// A cooperative level joins one of the exclusive pair with one of the foreground pair:
// non-exclusive foreground is 0x2 | 0x4 = 0x6. DISCL_NOWINKEY is an optional extra bit.
constexpr DWORD DISCL_EXCLUSIVE = 0x1;
constexpr DWORD DISCL_NONEXCLUSIVE = 0x2;
constexpr DWORD DISCL_FOREGROUND = 0x4;
constexpr DWORD DISCL_BACKGROUND = 0x8;
constexpr DWORD DISCL_NOWINKEY = 0x10;

constexpr DWORD DIDC_ATTACHED = 0x1;
constexpr DWORD DIDC_POLLEDDEVICE = 0x2;
constexpr DWORD DIDC_FORCEFEEDBACK = 0x100;

struct DIDEVCAPS {
    // By DirectInput convention the caller fills dwSize with the structure's size before passing
    // it in, which tells the callee which layout it has been given. The same holds for the other
    // structures here that begin with dwSize.
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwDevType;
    DWORD dwAxes;
    DWORD dwButtons;
    DWORD dwPOVs;
    DWORD dwFFSamplePeriod;
    DWORD dwFFMinTimeResolution;
    DWORD dwFirmwareRevision;
    DWORD dwHardwareRevision;
    DWORD dwFFDriverVersion;
};
using LPDIDEVCAPS = DIDEVCAPS*;

struct DIDEVICEINSTANCEA {
    DWORD dwSize;
    // guidInstance identifies one particular device and is the value to hand to CreateDevice;
    // guidProduct identifies the model, so two identical pads share it.
    GUID guidInstance;
    GUID guidProduct;
    DWORD dwDevType;
    CHAR tszInstanceName[MAX_PATH];
    CHAR tszProductName[MAX_PATH];
    GUID guidFFDriver;
    WORD wUsagePage;
    WORD wUsage;
};
using LPCDIDEVICEINSTANCEA = const DIDEVICEINSTANCEA*;
using LPDIENUMDEVICESCALLBACKA = BOOL (*)(LPCDIDEVICEINSTANCEA instance, LPVOID context);

// ---- Objects ---------------------------------------------------------------------------
constexpr DWORD DIDFT_ALL = 0x00000000;
constexpr DWORD DIDFT_RELAXIS = 0x00000001;
constexpr DWORD DIDFT_ABSAXIS = 0x00000002;
// The union of the relative and absolute bits, 0x1 | 0x2, so masking with it finds either kind of
// axis. DIDFT_BUTTON joins 0x4 and 0x8 in the same way.
constexpr DWORD DIDFT_AXIS = 0x00000003;
constexpr DWORD DIDFT_PSHBUTTON = 0x00000004;
constexpr DWORD DIDFT_TGLBUTTON = 0x00000008;
constexpr DWORD DIDFT_BUTTON = 0x0000000C;
constexpr DWORD DIDFT_POV = 0x00000010;
constexpr DWORD DIDFT_FFACTUATOR = 0x01000000;
constexpr DWORD DIDFT_FFEFFECTTRIGGER = 0x02000000;
// Places an object number in bits 8 to 23, leaving the low byte for the type and the top byte for
// the force-feedback bits. Object 3 becomes 0x300, and OR with DIDFT_ABSAXIS gives the identifier
// 0x302. Numbers above 0xFFFF are cut to their low 16 bits.
constexpr DWORD DIDFT_MAKEINSTANCE(DWORD n) {
    return (n & 0xFFFF) << 8;
}
// Keeps the low byte only, so the force-feedback bits are dropped: 0x01000302 gives 0x02. Test
// DIDFT_FFACTUATOR on the full value instead.
constexpr DWORD DIDFT_GETTYPE(DWORD n) {
    return n & 0xFF;
}
// Reverses DIDFT_MAKEINSTANCE. The mask after the shift removes the force-feedback bits:
// 0x01000302 becomes 0x010003 and then 3.
constexpr DWORD DIDFT_GETINSTANCE(DWORD n) {
    return (n >> 8) & 0xFFFF;
}
// Used in dwFlags of an object instance; it is a different bit from DIDFT_FFACTUATOR, which
// belongs in dwType.
constexpr DWORD DIDOI_FFACTUATOR = 0x1;

struct DIDEVICEOBJECTINSTANCEA {
    DWORD dwSize;
    GUID guidType;
    DWORD dwOfs;
    // Type bits and object number combined as DIDFT_MAKEINSTANCE lays them out. The whole value
    // serves as dwObj when dwHow is DIPH_BYID.
    DWORD dwType;
    DWORD dwFlags;
    CHAR tszName[MAX_PATH];
    DWORD dwFFMaxForce;
    DWORD dwFFForceResolution;
    WORD wCollectionNumber;
    WORD wDesignatorIndex;
    WORD wUsagePage;
    WORD wUsage;
    DWORD dwDimension;
    WORD wExponent;
    WORD wReportId;
};
using LPCDIDEVICEOBJECTINSTANCEA = const DIDEVICEOBJECTINSTANCEA*;
using LPDIENUMDEVICEOBJECTSCALLBACKA = BOOL (*)(LPCDIDEVICEOBJECTINSTANCEA object, LPVOID context);

// ---- Properties ------------------------------------------------------------------------
struct DIPROPHEADER {
    // Size of the complete property structure, not of this header: 20 for DIPROPDWORD and 24 for
    // DIPROPRANGE, while dwHeaderSize is 16 for both.
    DWORD dwSize;
    DWORD dwHeaderSize;
    // Its meaning depends on dwHow: 0 for the whole device, a data-format offset with
    // DIPH_BYOFFSET, or an object identifier with DIPH_BYID.
    DWORD dwObj;
    DWORD dwHow;
};
using LPCDIPROPHEADER = const DIPROPHEADER*;
using LPDIPROPHEADER = DIPROPHEADER*;
struct DIPROPDWORD {
    // The header must stay the first member. Callers pass its address to GetProperty or
    // SetProperty, and the address is then converted back to the full structure that the property
    // calls for.
    DIPROPHEADER diph;
    DWORD dwData;
};
struct DIPROPRANGE {
    DIPROPHEADER diph;
    LONG lMin;
    LONG lMax;
};
constexpr DWORD DIPH_DEVICE = 0;
constexpr DWORD DIPH_BYOFFSET = 1;
constexpr DWORD DIPH_BYID = 2;
constexpr DWORD DIPROPAUTOCENTER_OFF = 0;
constexpr DWORD DIPROPAUTOCENTER_ON = 1;
constexpr LONG DIPROPRANGE_NOMIN = static_cast<LONG>(0x80000000u);
constexpr LONG DIPROPRANGE_NOMAX = 0x7FFFFFFF;

// Properties are named by small numbers passed where a GUID reference goes.
using DIPROPERTY = std::uintptr_t;
constexpr DIPROPERTY DIPROP_BUFFERSIZE = 1;
constexpr DIPROPERTY DIPROP_AXISMODE = 2;
// Takes a DIPROPRANGE, whereas the other properties listed here carry a single value in a
// DIPROPDWORD.
constexpr DIPROPERTY DIPROP_RANGE = 4;
constexpr DIPROPERTY DIPROP_DEADZONE = 5;
constexpr DIPROPERTY DIPROP_SATURATION = 6;
constexpr DIPROPERTY DIPROP_FFGAIN = 7;
constexpr DIPROPERTY DIPROP_AUTOCENTER = 9;

// ---- Data formats and states -----------------------------------------------------------
struct DIOBJECTDATAFORMAT {
    const GUID* pguid;
    // Byte offset of this object's value inside the caller's state buffer, so it has to agree with
    // the member layout of the structure that is read.
    DWORD dwOfs;
    DWORD dwType;
    DWORD dwFlags;
};
struct DIDATAFORMAT {
    DWORD dwSize;
    // The size of one DIOBJECTDATAFORMAT, used as the stride through rgodf. It depends on the
    // pointer width: 16 bytes with 4-byte pointers, 24 with 8-byte ones because of padding.
    DWORD dwObjSize;
    DWORD dwFlags;
    // Size of the whole state packet; the size given to GetDeviceState has to match it.
    DWORD dwDataSize;
    DWORD dwNumObjs;
    const DIOBJECTDATAFORMAT* rgodf;
};
using LPCDIDATAFORMAT = const DIDATAFORMAT*;
extern const DIDATAFORMAT c_dfDIKeyboard; // 256 bytes
// Three 4-byte axes plus four button bytes. c_dfDIMouse2 has eight button bytes, which is the
// layout of DIMOUSESTATE2.
extern const DIDATAFORMAT c_dfDIMouse;    // 16 bytes
extern const DIDATAFORMAT c_dfDIMouse2;   // 20 bytes
extern const DIDATAFORMAT c_dfDIJoystick; // 80 bytes
extern const DIDATAFORMAT c_dfDIJoystick2;

struct DIMOUSESTATE2 {
    LONG lX, lY, lZ;
    BYTE rgbButtons[8];
};

struct DIJOYSTATE2 {
    LONG lX, lY, lZ, lRx, lRy, lRz;
    LONG rglSlider[2];
    // A hat direction in hundredths of a degree clockwise from up, so 9000 is right. A centred hat
    // reports -1, seen here as 0xFFFFFFFF, so test for that before treating it as an angle.
    DWORD rgdwPOV[4];
    // The axes, sliders and hats before this take 48 bytes. With the first 32 buttons that makes
    // 80, the size of the c_dfDIJoystick packet.
    BYTE rgbButtons[128];
    LONG lVX, lVY, lVZ, lVRx, lVRy, lVRz;
    LONG rglVSlider[2];
    LONG lAX, lAY, lAZ, lARx, lARy, lARz;
    LONG rglASlider[2];
    LONG lFX, lFY, lFZ, lFRx, lFRy, lFRz;
    LONG rglFSlider[2];
};
// Data formats address these members by byte offset, so padding or a reordered member would
// misplace input. The joystick sum is 48 + 128 + 3 * 32 = 272, the last term being the velocity,
// acceleration and force groups.
static_assert(sizeof(DIMOUSESTATE2) == 20 && sizeof(DIJOYSTATE2) == 272);

// Buffered data (keyboard): one record per key change, dwOfs the key code,
// dwData 0x80 down / 0 up.
struct DIDEVICEOBJECTDATA {
    DWORD dwOfs;
    DWORD dwData;
    DWORD dwTimeStamp;
    // Orders records across objects; events that belong together can share a number. The counter
    // wraps, so compare by signed difference rather than with a plain less-than.
    DWORD dwSequence;
    // Pointer-sized, so the record size differs between 32-bit and 64-bit builds. Pass
    // sizeof(DIDEVICEOBJECTDATA) to GetDeviceData, not a fixed number.
    UINT_PTR uAppData;
};
// Reads buffered records without removing them, so the next GetDeviceData call returns them again.
constexpr DWORD DIGDD_PEEK = 0x1;

// ---- Force feedback --------------------------------------------------------------------
constexpr DWORD DI_FFNOMINALMAX = 10000;
// Effect times are in microseconds, so half a second is DI_SECONDS / 2 = 500000.
constexpr DWORD DI_SECONDS = 1000000;
constexpr DWORD INFINITE = 0xFFFFFFFF;

// Says how rgdwAxes is to be read, as object identifiers or as data-format offsets. The coordinate
// flags from 0x10 up say the same for rglDirection, and an effect needs one choice from each
// group.
constexpr DWORD DIEFF_OBJECTIDS = 0x01;
constexpr DWORD DIEFF_OBJECTOFFSETS = 0x02;
constexpr DWORD DIEFF_CARTESIAN = 0x10;
constexpr DWORD DIEFF_POLAR = 0x20;
constexpr DWORD DIEFF_SPHERICAL = 0x40;

constexpr DWORD DIES_SOLO = 0x1;
constexpr DWORD DIES_NODOWNLOAD = 0x80000000;
constexpr DWORD DIEGES_PLAYING = 0x1;

// Commands are sent one at a time through SendForceFeedbackCommand. The DIGFFS values below are
// state bits from GetForceFeedbackState, which may be combined and need testing with a mask.
constexpr DWORD DISFFC_RESET = 0x01;
constexpr DWORD DISFFC_STOPALL = 0x02;
constexpr DWORD DISFFC_PAUSE = 0x04;
constexpr DWORD DISFFC_CONTINUE = 0x08;
constexpr DWORD DISFFC_SETACTUATORSON = 0x10;
constexpr DWORD DISFFC_SETACTUATORSOFF = 0x20;

constexpr DWORD DIGFFS_EMPTY = 0x01;
constexpr DWORD DIGFFS_STOPPED = 0x02;
constexpr DWORD DIGFFS_PAUSED = 0x04;
constexpr DWORD DIGFFS_ACTUATORSON = 0x10;
constexpr DWORD DIGFFS_ACTUATORSOFF = 0x20;
constexpr DWORD DIGFFS_POWERON = 0x40;

constexpr DWORD DIFEF_DEFAULT = 0x0;
constexpr DWORD DIFEF_INCLUDENONSTANDARD = 0x1;
constexpr DWORD DIFEF_MODIFYIFNEEDED = 0x10;

struct DIENVELOPE {
    DWORD dwSize;
    // The level the effect starts from; over dwAttackTime it moves to the effect's own magnitude.
    // The fade pair does the reverse at the end, so neither level is a multiplier.
    DWORD dwAttackLevel;
    DWORD dwAttackTime;
    DWORD dwFadeLevel;
    DWORD dwFadeTime;
};
struct DICONSTANTFORCE {
    // Signed, from -DI_FFNOMINALMAX to DI_FFNOMINALMAX; a negative value reverses the direction.
    LONG lMagnitude;
};
struct DIRAMPFORCE {
    LONG lStart;
    LONG lEnd;
};
struct DIPERIODIC {
    DWORD dwMagnitude;
    // Shifts the centre of the wave: magnitude 3000 with offset 1000 swings between -2000 and
    // 4000.
    LONG lOffset;
    DWORD dwPhase;
    DWORD dwPeriod;
};
struct DICONDITION {
    LONG lOffset;
    LONG lPositiveCoefficient;
    LONG lNegativeCoefficient;
    DWORD dwPositiveSaturation;
    DWORD dwNegativeSaturation;
    // Half-width of the quiet zone around lOffset: with offset 500 and dead band 200, no force
    // arises from 300 to 700.
    LONG lDeadBand;
};

struct DIEFFECT {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwDuration; // microseconds, INFINITE for ever
    DWORD dwSamplePeriod;
    DWORD dwGain;
    DWORD dwTriggerButton;
    DWORD dwTriggerRepeatInterval;
    // The element count of both rgdwAxes and rglDirection. The structure only points at its
    // arrays, envelope and type data, so they must stay valid while it is in use.
    DWORD cAxes;
    DWORD* rgdwAxes;
    LONG* rglDirection;
    DIENVELOPE* lpEnvelope;
    // Size in bytes, which may cover an array: one DICONDITION is 24 bytes, so separate conditions
    // for two axes give 48.
    DWORD cbTypeSpecificParams;
    LPVOID lpvTypeSpecificParams;
    DWORD dwStartDelay;
};
using LPCDIEFFECT = const DIEFFECT*;
constexpr DWORD DIEB_NOTRIGGER = 0xFFFFFFFF;

struct DIFILEEFFECT {
    DWORD dwSize;
    GUID GuidEffect;
    LPCDIEFFECT lpDiEffect;
    CHAR szFriendlyName[MAX_PATH];
};
using LPCDIFILEEFFECT = const DIFILEEFFECT*;
using LPDIFILEEFFECT = DIFILEEFFECT*;
using LPDIENUMEFFECTSINFILECALLBACK = BOOL (*)(LPCDIFILEEFFECT effect, LPVOID context);

class IDirectInputEffect : public IUnknown {
public:
    virtual HRESULT GetEffectGuid(GUID* guid) = 0;
    virtual HRESULT GetParameters(DIEFFECT* effect, DWORD flags) = 0;
    virtual HRESULT SetParameters(LPCDIEFFECT effect, DWORD flags) = 0;
    virtual HRESULT Start(DWORD iterations, DWORD flags) = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT GetEffectStatus(DWORD* flags) = 0;
    virtual HRESULT Download() = 0;
    virtual HRESULT Unload() = 0;
};
using LPDIRECTINPUTEFFECT = IDirectInputEffect*;

// ---- Interfaces --------------------------------------------------------------------------
class IDirectInputDevice8A : public IUnknown {
public:
    virtual HRESULT GetCapabilities(LPDIDEVCAPS caps) = 0;
    virtual HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, LPVOID context,
                                DWORD flags) = 0;
    virtual HRESULT GetProperty(DIPROPERTY property, LPDIPROPHEADER header) = 0;
    virtual HRESULT SetProperty(DIPROPERTY property, LPCDIPROPHEADER header) = 0;
    // A data format must be set first, and settings such as the buffer size are changed while the
    // device is not acquired. State reads need a successful Acquire.
    virtual HRESULT Acquire() = 0;
    virtual HRESULT Unacquire() = 0;
    virtual HRESULT GetDeviceState(DWORD size, LPVOID data) = 0;
    // count works both ways: on entry it holds the number of records data can take, on return the
    // number delivered. Reset it before each call.
    virtual HRESULT GetDeviceData(DWORD objectSize, DIDEVICEOBJECTDATA* data, DWORD* count,
                                  DWORD flags) = 0;
    virtual HRESULT SetDataFormat(LPCDIDATAFORMAT format) = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    virtual HRESULT GetDeviceInfo(DIDEVICEINSTANCEA* instance) = 0;
    virtual HRESULT CreateEffect(REFGUID effectGuid, LPCDIEFFECT effect,
                                 LPDIRECTINPUTEFFECT* created, LPUNKNOWN outer) = 0;
    virtual HRESULT GetForceFeedbackState(DWORD* state) = 0;
    virtual HRESULT SendForceFeedbackCommand(DWORD command) = 0;
    virtual HRESULT Poll() = 0;
    virtual HRESULT EnumEffectsInFile(LPCSTR fileName, LPDIENUMEFFECTSINFILECALLBACK callback,
                                      LPVOID context, DWORD flags) = 0;
    virtual HRESULT WriteEffectToFile(LPCSTR fileName, DWORD entries, LPDIFILEEFFECT effects,
                                      DWORD flags) = 0;
};
using LPDIRECTINPUTDEVICE8A = IDirectInputDevice8A*;

class IDirectInput8A : public IUnknown {
public:
    // The new device arrives with a reference that the caller must Release. The usual order
    // afterwards is SetDataFormat, SetCooperativeLevel, properties, then Acquire.
    virtual HRESULT CreateDevice(REFGUID instance, LPDIRECTINPUTDEVICE8A* device,
                                 LPUNKNOWN outer) = 0;
    virtual HRESULT EnumDevices(DWORD deviceClass, LPDIENUMDEVICESCALLBACKA callback,
                                LPVOID context, DWORD flags) = 0;
    virtual HRESULT GetDeviceStatus(REFGUID instance) = 0;
};
using LPDIRECTINPUT8A = IDirectInput8A*;

// Creates the DirectInput object (version 0x0800, IID_IDirectInput8A). Also the
// export "DirectInput8Create" of "dinput8.dll".
HRESULT DirectInput8Create(HINSTANCE instance, DWORD version, REFIID iid, LPVOID* out,
                           LPUNKNOWN outer);
using DirectInput8CreateFunction = HRESULT (*)(HINSTANCE, DWORD, REFIID, LPVOID*, LPUNKNOWN);

// ---- Key codes (DirectInput scan codes) ------------------------------------------------
enum : BYTE {
    DIK_ESCAPE = 0x01,
    DIK_1 = 0x02,
    DIK_2 = 0x03,
    DIK_3 = 0x04,
    DIK_4 = 0x05,
    DIK_5 = 0x06,
    DIK_6 = 0x07,
    DIK_7 = 0x08,
    DIK_8 = 0x09,
    DIK_9 = 0x0A,
    // Zero follows nine, as on the keyboard, so DIK_1 + (digit - 1) works only for digits 1 to 9.
    DIK_0 = 0x0B,
    DIK_MINUS = 0x0C,
    DIK_EQUALS = 0x0D,
    DIK_BACK = 0x0E,
    DIK_TAB = 0x0F,
    // Letters run along the keyboard rows, not the alphabet, so a code cannot be computed from a
    // character.
    DIK_Q = 0x10,
    DIK_W = 0x11,
    DIK_E = 0x12,
    DIK_R = 0x13,
    DIK_T = 0x14,
    DIK_Y = 0x15,
    DIK_U = 0x16,
    DIK_I = 0x17,
    DIK_O = 0x18,
    DIK_P = 0x19,
    DIK_LBRACKET = 0x1A,
    DIK_RBRACKET = 0x1B,
    DIK_RETURN = 0x1C,
    DIK_LCONTROL = 0x1D,
    DIK_A = 0x1E,
    DIK_S = 0x1F,
    DIK_D = 0x20,
    DIK_F = 0x21,
    DIK_G = 0x22,
    DIK_H = 0x23,
    DIK_J = 0x24,
    DIK_K = 0x25,
    DIK_L = 0x26,
    DIK_SEMICOLON = 0x27,
    DIK_APOSTROPHE = 0x28,
    DIK_GRAVE = 0x29,
    DIK_LSHIFT = 0x2A,
    DIK_BACKSLASH = 0x2B,
    DIK_Z = 0x2C,
    DIK_X = 0x2D,
    DIK_C = 0x2E,
    DIK_V = 0x2F,
    DIK_B = 0x30,
    DIK_N = 0x31,
    DIK_M = 0x32,
    DIK_COMMA = 0x33,
    DIK_PERIOD = 0x34,
    DIK_SLASH = 0x35,
    DIK_RSHIFT = 0x36,
    DIK_MULTIPLY = 0x37,
    DIK_LMENU = 0x38,
    DIK_SPACE = 0x39,
    DIK_CAPITAL = 0x3A,
    DIK_F1 = 0x3B,
    DIK_F2 = 0x3C,
    DIK_F3 = 0x3D,
    DIK_F4 = 0x3E,
    DIK_F5 = 0x3F,
    DIK_F6 = 0x40,
    DIK_F7 = 0x41,
    DIK_F8 = 0x42,
    DIK_F9 = 0x43,
    DIK_F10 = 0x44,
    DIK_NUMLOCK = 0x45,
    DIK_SCROLL = 0x46,
    DIK_NUMPAD7 = 0x47,
    DIK_NUMPAD8 = 0x48,
    DIK_NUMPAD9 = 0x49,
    DIK_SUBTRACT = 0x4A,
    DIK_NUMPAD4 = 0x4B,
    DIK_NUMPAD5 = 0x4C,
    DIK_NUMPAD6 = 0x4D,
    DIK_ADD = 0x4E,
    DIK_NUMPAD1 = 0x4F,
    DIK_NUMPAD2 = 0x50,
    DIK_NUMPAD3 = 0x51,
    DIK_NUMPAD0 = 0x52,
    DIK_DECIMAL = 0x53,
    DIK_OEM_102 = 0x56,
    // F11 and F12 do not continue from F10 at 0x44, so a loop from DIK_F1 covers only ten function
    // keys.
    DIK_F11 = 0x57,
    DIK_F12 = 0x58,
    // From here codes have the 0x80 bit set, many being the extended twin of a lower code: 0x1C |
    // 0x80 = 0x9C pairs this key with DIK_RETURN, and DIK_HOME pairs with DIK_NUMPAD7. Store codes
    // unsigned, since a signed char would turn them into negative indexes.
    DIK_NUMPADENTER = 0x9C,
    DIK_RCONTROL = 0x9D,
    DIK_DIVIDE = 0xB5,
    DIK_SYSRQ = 0xB7,
    DIK_RMENU = 0xB8,
    DIK_PAUSE = 0xC5,
    DIK_HOME = 0xC7,
    DIK_UP = 0xC8,
    DIK_PRIOR = 0xC9,
    DIK_LEFT = 0xCB,
    DIK_RIGHT = 0xCD,
    DIK_END = 0xCF,
    DIK_DOWN = 0xD0,
    DIK_NEXT = 0xD1,
    DIK_INSERT = 0xD2,
    DIK_DELETE = 0xD3,
    DIK_LWIN = 0xDB,
    DIK_RWIN = 0xDC,
    DIK_APPS = 0xDD,
};
