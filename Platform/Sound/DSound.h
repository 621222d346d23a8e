// The DirectSound 8 interface the engine calls, with the EAX 1.0 reverb property
// sets: the device, primary and secondary buffers, 3D buffers and the listener,
// property sets. Implemented on OpenAL Soft with EFX; also found through
// LoadLibraryA("dsound.dll") + GetProcAddress("DirectSoundCreate").
#pragma once

#include "Direct3D/D3D9Types.h"
#include "Direct3D/Unknown.h"

// ---- Result codes ------------------------------------------------------------------
constexpr HRESULT DS_OK = 0;
// The codes starting 0x8878 set the top bit, so as signed HRESULTs they are negative and count as
// failures. The literal is unsigned, hence the cast.
constexpr HRESULT DSERR_ALLOCATED = static_cast<HRESULT>(0x8878000Au);
constexpr HRESULT DSERR_CONTROLUNAVAIL = static_cast<HRESULT>(0x8878001Eu);
// Several names here are aliases of general COM codes: this one has the same value as
// E_INVALIDARG, so a switch can't carry a case for both.
constexpr HRESULT DSERR_INVALIDPARAM = E_INVALIDARG;
constexpr HRESULT DSERR_INVALIDCALL = static_cast<HRESULT>(0x88780032u);
constexpr HRESULT DSERR_GENERIC = E_FAIL;
constexpr HRESULT DSERR_PRIOLEVELNEEDED = static_cast<HRESULT>(0x88780046u);
constexpr HRESULT DSERR_OUTOFMEMORY = E_OUTOFMEMORY;
constexpr HRESULT DSERR_BADFORMAT = static_cast<HRESULT>(0x88780064u);
constexpr HRESULT DSERR_UNSUPPORTED = E_NOTIMPL;
constexpr HRESULT DSERR_NODRIVER = static_cast<HRESULT>(0x88780078u);
constexpr HRESULT DSERR_BUFFERLOST = static_cast<HRESULT>(0x88780096u);
constexpr HRESULT DSERR_NOINTERFACE = E_NOINTERFACE;

// ---- Flags and limits ----------------------------------------------------------------
constexpr DWORD DSSCL_NORMAL = 1;
// The levels are consecutive numbers, not bits: DSSCL_NORMAL | DSSCL_PRIORITY would be 3, which is
// DSSCL_EXCLUSIVE. Pass one of them, uncombined.
constexpr DWORD DSSCL_PRIORITY = 2;
constexpr DWORD DSSCL_EXCLUSIVE = 3;
constexpr DWORD DSSCL_WRITEPRIMARY = 4;

// Creation flags are single bits to be ORed in dwFlags: a 3D buffer with volume control asks for
// 0x10 | 0x80 = 0x90.
constexpr DWORD DSBCAPS_PRIMARYBUFFER = 0x1;
constexpr DWORD DSBCAPS_STATIC = 0x2;
constexpr DWORD DSBCAPS_LOCHARDWARE = 0x4;
constexpr DWORD DSBCAPS_LOCSOFTWARE = 0x8;
constexpr DWORD DSBCAPS_CTRL3D = 0x10;
constexpr DWORD DSBCAPS_CTRLFREQUENCY = 0x20;
constexpr DWORD DSBCAPS_CTRLPAN = 0x40;
constexpr DWORD DSBCAPS_CTRLVOLUME = 0x80;
constexpr DWORD DSBCAPS_CTRLPOSITIONNOTIFY = 0x100;
constexpr DWORD DSBCAPS_GLOBALFOCUS = 0x8000;
constexpr DWORD DSBCAPS_GETCURRENTPOSITION2 = 0x10000;

constexpr DWORD DSBPLAY_LOOPING = 0x1;
// Status is a mask: a buffer playing in a loop reports 0x1 | 0x4 = 0x5, so test it with & rather
// than ==. The looping bit here is 0x4, while the looping flag given to Play is 0x1.
constexpr DWORD DSBSTATUS_PLAYING = 0x1;
constexpr DWORD DSBSTATUS_BUFFERLOST = 0x2;
constexpr DWORD DSBSTATUS_LOOPING = 0x4;
constexpr DWORD DSBLOCK_FROMWRITECURSOR = 0x1;
constexpr DWORD DSBLOCK_ENTIREBUFFER = 0x2;

// Volumes are hundredths of a decibel of attenuation, so 0 is full level and nothing amplifies.
// GainFromHundredthsDb turns them into linear gains, with -10000 as silence.
constexpr LONG DSBVOLUME_MIN = -10000;
constexpr LONG DSBVOLUME_MAX = 0;
constexpr LONG DSBPAN_LEFT = -10000;
constexpr LONG DSBPAN_RIGHT = 10000;
// Zero lies outside the 100..200000 range on purpose: it stands for the rate in the buffer's own
// format, so a range check must let it through first.
constexpr DWORD DSBFREQUENCY_ORIGINAL = 0;
constexpr DWORD DSBFREQUENCY_MIN = 100;
constexpr DWORD DSBFREQUENCY_MAX = 200000;
constexpr DWORD DSBSIZE_MIN = 4;
constexpr DWORD DSBSIZE_MAX = 0x0FFFFFFF;

// Values for the apply argument of the 3D setters. Deferred changes are held until the listener's
// CommitDeferredSettings, so that a batch of moves takes effect together.
constexpr DWORD DS3D_IMMEDIATE = 0;
constexpr DWORD DS3D_DEFERRED = 1;
constexpr DWORD DS3DMODE_NORMAL = 0;
constexpr DWORD DS3DMODE_HEADRELATIVE = 1;
constexpr DWORD DS3DMODE_DISABLE = 2;
constexpr float DS3D_DEFAULTMINDISTANCE = 1.0f;
constexpr float DS3D_DEFAULTMAXDISTANCE = 1.0e9f;

constexpr WORD WAVE_FORMAT_PCM = 1;

// Bits of the mask returned by QuerySupport; a property that can be both read and written yields 1
// | 2 = 3.
constexpr ULONG KSPROPERTY_SUPPORT_GET = 1;
constexpr ULONG KSPROPERTY_SUPPORT_SET = 2;

// ---- Interface and property-set identifiers (documented values) ---------------------
inline constexpr GUID IID_IDirectSound = {
    0x279AFA83, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
// The four DirectSound interface ids differ only in the last digit of Data1 (83 to 86), so a slip
// in that digit silently names another interface.
inline constexpr GUID IID_IDirectSound3DListener = {
    0x279AFA84, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
inline constexpr GUID IID_IDirectSoundBuffer = {
    0x279AFA85, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
inline constexpr GUID IID_IDirectSound3DBuffer = {
    0x279AFA86, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
inline constexpr GUID IID_IKsPropertySet = {
    0x31EFAC30, 0x515C, 0x11D0, {0xA9, 0xAA, 0x00, 0xAA, 0x00, 0x61, 0xBE, 0x93}};
// EAX 1.0: the listener's reverb and the per-buffer reverb mix.
inline constexpr GUID DSPROPSETID_EAX_ReverbProperties = {
    0x4A4E6FC1, 0xC341, 0x11D1, {0xB7, 0x3A, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// Differs from the listener's set only in Data1, which ends in C0 here and in C1 there.
inline constexpr GUID DSPROPSETID_EAXBUFFER_ReverbProperties = {
    0x4A4E6FC0, 0xC341, 0x11D1, {0xB7, 0x3A, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// Compares by value, field by field, so two copies of an id at different addresses still match.
// Data4 is a plain byte array and needs the eight-byte compare.
inline bool IsEqualGUID(const GUID& a, const GUID& b) {
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           __builtin_memcmp(a.Data4, b.Data4, 8) == 0;
}

// ---- Records ----------------------------------------------------------------------------
struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    // For PCM this is nSamplesPerSec * nBlockAlign: 44100 * 4 = 176400 for 16-bit stereo.
    DWORD nAvgBytesPerSec;
    // Bytes in one frame, all channels together: 2 channels * 16 bits / 8 = 4. Positions and
    // lengths in a PCM buffer should be multiples of it, or channels and sample halves get
    // swapped.
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};
using LPWAVEFORMATEX = WAVEFORMATEX*;

// The caller fills dwSize with sizeof before the call. The structure holds a pointer, so its size
// differs between 32-bit and 64-bit builds and must not be written as a constant.
struct DSBUFFERDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwBufferBytes;
    DWORD dwReserved;
    WAVEFORMATEX* lpwfxFormat;
    GUID guid3DAlgorithm;
};
using LPDSBUFFERDESC = DSBUFFERDESC*;

// An output record for GetCaps, yet dwSize is input: the caller sets it beforehand.
struct DSBCAPS {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwBufferBytes;
    DWORD dwUnlockTransferRate;
    DWORD dwPlayCpuOverhead;
};

// Holds a source's whole 3D state, so that GetAllParameters and SetAllParameters move it in one
// call. Cone angles are in degrees, and the outside volume is in hundredths of a decibel like
// DSBVOLUME_MIN.
struct DS3DBUFFER {
    DWORD dwSize;
    D3DVECTOR vPosition;
    D3DVECTOR vVelocity;
    DWORD dwInsideConeAngle;
    DWORD dwOutsideConeAngle;
    D3DVECTOR vConeOrientation;
    LONG lConeOutsideVolume;
    float flMinDistance;
    float flMaxDistance;
    DWORD dwMode;
};

struct DS3DLISTENER {
    DWORD dwSize;
    D3DVECTOR vPosition;
    D3DVECTOR vVelocity;
    D3DVECTOR vOrientFront;
    D3DVECTOR vOrientTop;
    float flDistanceFactor;
    float flRolloffFactor;
    float flDopplerFactor;
};

// EAX 1.0 listener reverb (property 0 of DSPROPSETID_EAX_ReverbProperties).
struct EAX_REVERBPROPERTIES {
    DWORD environment; // 0..25, the classic environments
    float fVolume;     // reverb level 0..1
    float fDecayTime_sec;
    float fDamping; // 0..2: high-frequency decay relative to the whole
};
// EAX 1.0 per-buffer reverb (property 0 of DSPROPSETID_EAXBUFFER_ReverbProperties).
struct EAXBUFFER_REVERBPROPERTIES {
    float fMix;
};
// Id 0 carries the whole EAX_REVERBPROPERTIES record; ids 1 to 4 carry one four-byte field each,
// in the order the record declares them. Reordering either side breaks that match.
enum : ULONG {
    DSPROPERTY_EAX_ALL = 0,
    DSPROPERTY_EAX_ENVIRONMENT = 1,
    DSPROPERTY_EAX_VOLUME = 2,
    DSPROPERTY_EAX_DECAYTIME = 3,
    DSPROPERTY_EAX_DAMPING = 4,
};
// These numbers overlap the listener's ids, so an id means something only together with its
// property-set GUID. The record has a single float, so both ids address the same value.
enum : ULONG {
    DSPROPERTY_EAXBUFFER_ALL = 0,
    DSPROPERTY_EAXBUFFER_REVERBMIX = 1,
};
// A count, one past the last valid index: check with environment < EAX_ENVIRONMENT_COUNT.
constexpr DWORD EAX_ENVIRONMENT_COUNT = 26;

// ---- Interfaces -------------------------------------------------------------------------
class IDirectSoundBuffer : public IUnknown {
public:
    virtual HRESULT GetCaps(DSBCAPS* caps) = 0;
    // Both cursors are byte offsets into the buffer, not frames. Data between play and write is
    // already committed to the output, so new samples belong at or after the write cursor.
    virtual HRESULT GetCurrentPosition(DWORD* play, DWORD* write) = 0;
    virtual HRESULT GetFormat(WAVEFORMATEX* format, DWORD size, DWORD* written) = 0;
    virtual HRESULT GetVolume(LONG* volume) = 0;
    virtual HRESULT GetPan(LONG* pan) = 0;
    virtual HRESULT GetFrequency(DWORD* frequency) = 0;
    virtual HRESULT GetStatus(DWORD* status) = 0;
    // The buffer is circular, so a range running past the end comes back in two parts. Locking 400
    // bytes at offset 800 of a 1000-byte buffer gives 200 bytes at the end and 200 from the start;
    // without a wrap the second part is empty. DSBLOCK_FROMWRITECURSOR replaces offset, and
    // DSBLOCK_ENTIREBUFFER replaces bytes.
    virtual HRESULT Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2,
                         DWORD* bytes2, DWORD flags) = 0;
    virtual HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) = 0;
    virtual HRESULT SetCurrentPosition(DWORD position) = 0;
    virtual HRESULT SetFormat(const WAVEFORMATEX* format) = 0;
    virtual HRESULT SetVolume(LONG volume) = 0;
    virtual HRESULT SetPan(LONG pan) = 0;
    virtual HRESULT SetFrequency(DWORD frequency) = 0;
    virtual HRESULT Stop() = 0;
    // Takes back the pointers Lock returned, with the byte counts really written to each part.
    virtual HRESULT Unlock(void* part1, DWORD bytes1, void* part2, DWORD bytes2) = 0;
    // Answers DSERR_BUFFERLOST. It brings back the memory but not the samples, which the caller
    // must write again.
    virtual HRESULT Restore() = 0;
};
using LPDIRECTSOUNDBUFFER = IDirectSoundBuffer*;

class IDirectSound3DBuffer : public IUnknown {
public:
    virtual HRESULT GetAllParameters(DS3DBUFFER* parameters) = 0;
    virtual HRESULT GetMaxDistance(float* distance) = 0;
    virtual HRESULT GetMinDistance(float* distance) = 0;
    virtual HRESULT GetMode(DWORD* mode) = 0;
    virtual HRESULT GetPosition(D3DVECTOR* position) = 0;
    virtual HRESULT GetVelocity(D3DVECTOR* velocity) = 0;
    // The one apply value covers the whole record, so a mix of immediate and deferred fields needs
    // the separate setters.
    virtual HRESULT SetAllParameters(const DS3DBUFFER* parameters, DWORD apply) = 0;
    virtual HRESULT SetConeAngles(DWORD inside, DWORD outside, DWORD apply) = 0;
    virtual HRESULT SetConeOrientation(float x, float y, float z, DWORD apply) = 0;
    virtual HRESULT SetConeOutsideVolume(LONG volume, DWORD apply) = 0;
    virtual HRESULT SetMaxDistance(float distance, DWORD apply) = 0;
    virtual HRESULT SetMinDistance(float distance, DWORD apply) = 0;
    virtual HRESULT SetMode(DWORD mode, DWORD apply) = 0;
    virtual HRESULT SetPosition(float x, float y, float z, DWORD apply) = 0;
    virtual HRESULT SetVelocity(float x, float y, float z, DWORD apply) = 0;
};
using LPDIRECTSOUND3DBUFFER = IDirectSound3DBuffer*;

class IDirectSound3DListener : public IUnknown {
public:
    virtual HRESULT GetAllParameters(DS3DLISTENER* parameters) = 0;
    virtual HRESULT GetPosition(D3DVECTOR* position) = 0;
    virtual HRESULT SetAllParameters(const DS3DLISTENER* parameters, DWORD apply) = 0;
    virtual HRESULT SetDistanceFactor(float factor, DWORD apply) = 0;
    virtual HRESULT SetDopplerFactor(float factor, DWORD apply) = 0;
    // Two vectors in one call, front then top, so the listener never passes through a half-turned
    // orientation.
    virtual HRESULT SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY,
                                   float topZ, DWORD apply) = 0;
    virtual HRESULT SetPosition(float x, float y, float z, DWORD apply) = 0;
    virtual HRESULT SetRolloffFactor(float factor, DWORD apply) = 0;
    virtual HRESULT SetVelocity(float x, float y, float z, DWORD apply) = 0;
    virtual HRESULT CommitDeferredSettings() = 0;
};
using LPDIRECTSOUND3DLISTENER = IDirectSound3DListener*;

// Data travels as untyped memory: the set GUID and id decide what data points to, and dataLength
// is the only hint of its size. Caller and implementation must agree on the record layout.
class IKsPropertySet : public IUnknown {
public:
    virtual HRESULT Get(REFGUID set, ULONG id, void* instance, ULONG instanceLength, void* data,
                        ULONG dataLength, ULONG* returned) = 0;
    virtual HRESULT Set(REFGUID set, ULONG id, void* instance, ULONG instanceLength, void* data,
                        ULONG dataLength) = 0;
    virtual HRESULT QuerySupport(REFGUID set, ULONG id, ULONG* support) = 0;
};
using LPKSPROPERTYSET = IKsPropertySet*;

class IDirectSound : public IUnknown {
public:
    virtual HRESULT CreateSoundBuffer(const DSBUFFERDESC* description, IDirectSoundBuffer** buffer,
                                      IUnknown* outer) = 0;
    // The duplicate shares the original's sample memory but plays with its own position and
    // settings, so writing to one changes what both play.
    virtual HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* original,
                                         IDirectSoundBuffer** duplicate) = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD level) = 0;
};
using LPDIRECTSOUND = IDirectSound*;

// Creates the device on the default output; DSERR_NODRIVER when there is none.
HRESULT WINAPI DirectSoundCreate(const GUID* device, IDirectSound** sound, IUnknown* outer);
using LPDIRECTSOUNDCREATE = HRESULT(WINAPI*)(const GUID*, IDirectSound**, IUnknown*);
