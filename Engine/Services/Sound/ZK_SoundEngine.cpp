// The sound engine: bring-up on DirectSound, the channels, the listener and its
// camera follow, the EAX 1.0 calls and the buffer wrappers with the volume
// table. Sounds, sound files and the per-frame Update are in ZK_Sound.cpp.
#include "Services/Sound/ZK_SoundEngine.h"

#include <cmath>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Services/Sound/ZK_SoundFile.h"

namespace Zelkor {

namespace {

// Entry i is 1000 ln(i/63) truncated toward zero: the attenuation, in
// hundredths of a decibel, of a linear volume of i/63.
std::int32_t Attenuation(int index) {
    // The logarithm of 0 is minus infinity, so step 0 gets DirectSound's minimum instead. Step 1
    // gives -4143, step 31 gives -709 and step 63 gives 0, which is full volume.
    if (index <= 0)
        return DSBVOLUME_MIN;
    return static_cast<std::int32_t>(std::trunc(1000.0 * std::log(index / 63.0)));
}

} // namespace

// Expands to eight neighbouring entries; the rows starting at 0, 8 and so on up to 56 cover steps
// 0 to 63 without a gap.
#define ZK_VOLUME_ROW(i)                                                                           \
    Attenuation(i), Attenuation(i + 1), Attenuation(i + 2), Attenuation(i + 3),                    \
        Attenuation(i + 4), Attenuation(i + 5), Attenuation(i + 6), Attenuation(i + 7)
// The entries come from calls to Attenuation, so the table may be filled only during static
// initialization; static initializers in other source files must not rely on it.
const std::int32_t SoundVolumeTable[64] = {ZK_VOLUME_ROW(0),  ZK_VOLUME_ROW(8),  ZK_VOLUME_ROW(16),
                                           ZK_VOLUME_ROW(24), ZK_VOLUME_ROW(32), ZK_VOLUME_ROW(40),
                                           ZK_VOLUME_ROW(48), ZK_VOLUME_ROW(56)};
// Holds the same values as SoundVolumeTable, so a step sounds equally loud for music and for
// sounds.
const std::int32_t MusicVolumeTable[64] = {ZK_VOLUME_ROW(0),  ZK_VOLUME_ROW(8),  ZK_VOLUME_ROW(16),
                                           ZK_VOLUME_ROW(24), ZK_VOLUME_ROW(32), ZK_VOLUME_ROW(40),
                                           ZK_VOLUME_ROW(48), ZK_VOLUME_ROW(56)};
#undef ZK_VOLUME_ROW

// The range is checked before the cast, because converting an out-of-range float to int is
// undefined. A volume of 0.5 scales to 31.5 and gives 31; 1.0 and above give 63.
int VolumeIndex(float volume) {
    float scaled = volume * 63.0f;
    if (!(scaled > 0.0f)) // also NaN
        return 0;
    if (scaled >= 63.0f)
        return 63;
    return static_cast<int>(scaled);
}

ZKSoundEngine::ZKSoundEngine() = default;

ZKSoundEngine::~ZKSoundEngine() {
    Close();
}

int ZKSoundEngine::Initialize() {
    // A restart (the game's sound options) opens the engine again: the open
    // device, its buffers and the library go first instead of leaking.
    Close();
    Library = LoadLibraryA("dsound.dll");
    if (!Library) {
        // The user is told what is missing on this system, not sent to a web
        // page for a Windows runtime.
        ZK.MessageBoxA(ZK.WindowHandle,
                       "The sound layer could not be loaded: this program plays sound through "
                       "OpenAL Soft (libopenal.so.1, Debian package libopenal1). Install it, or "
                       "reinstall the game, before running this program.",
                       "OpenAL Soft not installed",
                       MB_ICONERROR | MB_SYSTEMMODAL | MB_SETFOREGROUND);
        ExitProcess(static_cast<UINT>(-1));
    }
    // Set as soon as the library is loaded, so that Close releases whatever the steps below manage
    // to open, even after one of the early returns.
    Closed = 0;
    auto create =
        reinterpret_cast<LPDIRECTSOUNDCREATE>(GetProcAddress(Library, "DirectSoundCreate"));
    IDirectSound*& device = ZK.Media.DirectSound;
    if (!create || FAILED(create(nullptr, &device, nullptr))) {
        device = nullptr;
        return 0;
    }
    // DirectSound lets the primary buffer's format be changed only at priority level. Failing to
    // get that level is no error: the format is then left as it is.
    bool priority = SUCCEEDED(device->SetCooperativeLevel(ZK.WindowHandle, DSSCL_PRIORITY));

    DSBUFFERDESC description = {};
    description.dwSize = sizeof(DSBUFFERDESC);
    // The 3D control flag is needed for the listener interface to be queried from this buffer
    // further down.
    description.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
    if (FAILED(device->CreateSoundBuffer(&description, &PrimaryBuffer, nullptr))) {
        PrimaryBuffer = nullptr;
        return 0;
    }
    if (priority) {
        // 16-bit stereo at 44100 Hz: a frame takes 2 * 16 / 8 = 4 bytes, and 44100 * 4 = 176400
        // bytes make a second.
        WAVEFORMATEX format = {WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
        PrimaryBuffer->SetFormat(&format);
    }

    // The template that Initialize3DSound copies for a new sound, changing only the mode.
    // DirectSound requires dwSize to be filled in.
    BufferDefaults = {};
    BufferDefaults.dwSize = sizeof(DS3DBUFFER);
    BufferDefaults.vConeOrientation = {1, 0, 0};
    BufferDefaults.flMinDistance = DS3D_DEFAULTMINDISTANCE;
    BufferDefaults.flMaxDistance = DS3D_DEFAULTMAXDISTANCE;
    BufferDefaults.dwMode = DS3DMODE_NORMAL;

    // Use3D has to be set before this call for a listener to exist. Without one, the listener
    // setters do nothing and Update has nothing to commit through.
    if (Use3D) {
        if (FAILED(PrimaryBuffer->QueryInterface(IID_IDirectSound3DListener,
                                                 reinterpret_cast<void**>(&Listener)))) {
            // Cleared so that the null tests before each use of the listener hold after a failed
            // query.
            Listener = nullptr;
            ZK.FatalError("Could not QI on Primary Buffer for 3D listener interface",
                          "InitializeSound Failure");
        } else {
            ListenerParameters = {};
            ListenerParameters.dwSize = sizeof(DS3DLISTENER);
            // The listener starts at the origin, facing along +z with +y up, until Update makes it
            // follow the camera.
            ListenerParameters.vOrientFront = {0, 0, 1};
            ListenerParameters.vOrientTop = {0, 1, 0};
            ListenerParameters.flDistanceFactor = 1.0f;
            ListenerParameters.flRolloffFactor = 1.0f;
            ListenerParameters.flDopplerFactor = 1.0f;
            HRESULT result = Listener->SetAllParameters(&ListenerParameters, DS3D_IMMEDIATE);
            if (FAILED(result))
                ZK.FatalError("Could not SetAllParameters for 3D Listener",
                              ZK.GetErrorString(result));
        }
    }
    // The primary buffer must be played looping; keeping it running keeps the mixer active while
    // no sound plays.
    if (FAILED(PrimaryBuffer->Play(0, 0, DSBPLAY_LOOPING)))
        ZK.FatalError("Play Primary failed", "InitializeSound Failure");
    AllocateChannelList(NumChannels);
    return 1;
}

// Tears down in order of dependence: sounds, channels, interfaces, device and last the library
// that holds their code. Each step tests its pointer, so it also works on an engine that was never
// or only partly opened.
void ZKSoundEngine::Close() {
    if (Closed)
        return;
    Closed = 1;
    // The sounds go before the channels, because stopping a playing sound still writes to the
    // channel it holds.
    Free3DSoundList();
    FreeChannelList();
    if (ReverbPropertySet) {
        ReverbPropertySet->Release();
        ReverbPropertySet = nullptr;
    }
    if (Listener) {
        Listener->Release();
        Listener = nullptr;
    }
    if (PrimaryBuffer) {
        PrimaryBuffer->Stop();
        PrimaryBuffer->Release();
        PrimaryBuffer = nullptr;
    }
    if (ZK.Media.DirectSound) {
        ZK.Media.DirectSound->Release();
        ZK.Media.DirectSound = nullptr;
    }
    if (Library) {
        FreeLibrary(Library);
        Library = nullptr;
    }
}

// Appends to the list, so the list must be empty beforehand; Initialize ensures this by calling
// Close first.
void ZKSoundEngine::AllocateChannelList(int count) {
    ChannelCount = count;
    for (int i = 0; i < count; ++i)
        Channels.push_back(new ZKSoundChannel);
}

void ZKSoundEngine::FreeChannelList() {
    for (ZKSoundChannel* channel : Channels)
        delete channel;
    Channels.clear();
}

// Returns the first idle channel but does not reserve it: the caller must set Busy, as
// ZKSound::Play does, before anyone asks again. Null means that every channel is busy.
ZKSoundChannel* ZKSoundEngine::FindFreeChannel() {
    for (ZKSoundChannel* channel : Channels)
        if (!channel->Busy)
            return channel;
    return nullptr;
}

// ---- Listener ----------------------------------------------------------------------------

void ZKSoundEngine::SetListenerPosition(D3DXVECTOR3 position) {
    if (!Listener)
        return;
    ListenerPosition = position;
    Listener->SetPosition(position.x, position.y, position.z, DS3D_DEFERRED);
}

void ZKSoundEngine::SetListenerVelocity(D3DXVECTOR3 velocity) {
    if (Listener)
        Listener->SetVelocity(velocity.x, velocity.y, velocity.z, DS3D_DEFERRED);
}

void ZKSoundEngine::SetListenerOrientation(D3DXVECTOR3 direction, D3DXVECTOR3 up) {
    if (Listener)
        Listener->SetOrientation(direction.x, direction.y, direction.z, up.x, up.y, up.z,
                                 DS3D_DEFERRED);
}

void ZKSoundEngine::SetListenerDistanceFactor(float factor) {
    if (Listener)
        Listener->SetDistanceFactor(factor, DS3D_DEFERRED);
}

void ZKSoundEngine::SetListenerDopplerFactor(float factor) {
    if (Listener)
        Listener->SetDopplerFactor(factor, DS3D_DEFERRED);
}

void ZKSoundEngine::ComputeListenerOrientation() {
    ZKCamera* camera = ZK.CurrentCamera;
    // Without a camera the listener keeps its last position, velocity and orientation.
    if (!camera)
        return;
    // Must be saved before the new position is stored, since the velocity is the difference of the
    // two: a camera going from z = 10 to z = 12 gives 2.
    PreviousListenerPosition = ListenerPosition;
    SetListenerPosition(camera->Position);
    // SetListenerPosition stores nothing without a listener; this keeps the field following the
    // camera in that case too.
    ListenerPosition = camera->Position;
    SetListenerVelocity(ListenerPosition - PreviousListenerPosition);
    SetListenerOrientation(camera->Direction, camera->UpVector);
}

// ---- EAX ----------------------------------------------------------------------------------

bool ZKSoundEngine::TestEAXPresent() {
    // Probes with a small throwaway buffer, since EAX is reached through the property set
    // interface of a 3D buffer. The property set found is kept in ReverbPropertySet, which the EAX
    // setters need, so this has to run before them.
    IDirectSound* device = ZK.Media.DirectSound;
    if (!device)
        return false;
    // 16-bit mono at 11025 Hz: 2 bytes a sample, 22050 bytes a second. The 1024 bytes below hold
    // 512 samples, which are never played.
    WAVEFORMATEX format = {WAVE_FORMAT_PCM, 1, 11025, 22050, 2, 16, 0};
    DSBUFFERDESC description = {};
    description.dwSize = sizeof(DSBUFFERDESC);
    description.dwFlags = DSBCAPS_STATIC | DSBCAPS_CTRL3D;
    description.dwBufferBytes = 1024;
    description.lpwfxFormat = &format;
    IDirectSoundBuffer* test = nullptr;
    if (FAILED(device->CreateSoundBuffer(&description, &test, nullptr)))
        return false;
    // An earlier probe may have left a property set; it is released before the query overwrites
    // the pointer.
    if (ReverbPropertySet) {
        ReverbPropertySet->Release();
        ReverbPropertySet = nullptr;
    }
    HRESULT result =
        test->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(&ReverbPropertySet));
    // The property set holds the buffer; our own reference is not needed any more.
    test->Release();
    if (FAILED(result)) {
        ReverbPropertySet = nullptr;
        return false;
    }
    // The two low bits report that a property can be read and that it can be set. Both are
    // required: an answer of 2 alone counts as no EAX.
    ULONG support = 0;
    if (FAILED(ReverbPropertySet->QuerySupport(DSPROPSETID_EAX_ReverbProperties, DSPROPERTY_EAX_ALL,
                                               &support)) ||
        (support & 3) != 3)
        return false;
    // Reset so that the answer for the listener properties cannot pass for that of the buffer
    // properties.
    support = 0;
    if (FAILED(ReverbPropertySet->QuerySupport(DSPROPSETID_EAXBUFFER_ReverbProperties,
                                               DSPROPERTY_EAXBUFFER_ALL, &support)))
        return false;
    return (support & 3) == 3;
}

// Only fills the caller's record; nothing is heard until it is passed to EAXSetAllProperties.
void ZKSoundEngine::EAXMakePreset(EAX_REVERBPROPERTIES* preset, DWORD environment, float volume,
                                  float decayTime, float damping) {
    if (!preset)
        return;
    preset->environment = environment;
    preset->fVolume = volume;
    preset->fDecayTime_sec = decayTime;
    preset->fDamping = damping;
}

// The setters below all go through here, so without a property set from TestEAXPresent they
// silently do nothing. The driver's result is not reported.
void ZKSoundEngine::EAXSet(ULONG property, void* data, ULONG size) {
    if (ReverbPropertySet)
        ReverbPropertySet->Set(DSPROPSETID_EAX_ReverbProperties, property, nullptr, 0, data, size);
}

void ZKSoundEngine::EAXSetAllProperties(EAX_REVERBPROPERTIES* properties) {
    if (properties)
        EAXSet(DSPROPERTY_EAX_ALL, properties, sizeof(EAX_REVERBPROPERTIES));
}

void ZKSoundEngine::EAXSetEnvironment(unsigned environment) {
    // The property set reads the value through a pointer, so it is copied into a DWORD of the 4
    // bytes passed as size.
    DWORD value = environment;
    EAXSet(DSPROPERTY_EAX_ENVIRONMENT, &value, 4);
}

void ZKSoundEngine::EAXSetVolume(float volume) {
    EAXSet(DSPROPERTY_EAX_VOLUME, &volume, 4);
}

void ZKSoundEngine::EAXSetDecayTime(float decayTime) {
    EAXSet(DSPROPERTY_EAX_DECAYTIME, &decayTime, 4);
}

void ZKSoundEngine::EAXSetDamping(float damping) {
    EAXSet(DSPROPERTY_EAX_DAMPING, &damping, 4);
}

// The engine holds only the listener's property set, so the mix of everything
// that reverberates is the listener reverb's level.
void ZKSoundEngine::EAXSetReverbMix(float mix) {
    // Writes the same property as EAXSetVolume, so whichever of the two is called last decides the
    // level.
    EAXSet(DSPROPERTY_EAX_VOLUME, &mix, 4);
}

// ---- Buffer operations ----------------------------------------------------------------------

HRESULT ZKSoundEngine::BufferLock(IDirectSoundBuffer* buffer, DWORD offset, DWORD bytes,
                                  void** part1, DWORD* bytes1, void** part2, DWORD* bytes2) {
    // The 0 returned here equals DS_OK and the out parameters stay untouched, so the caller should
    // preset them to null and 0.
    if (!buffer)
        return 0;
    HRESULT result = buffer->Lock(offset, bytes, part1, bytes1, part2, bytes2, 0);
    // A lost buffer has to get its memory back before it can be locked. One retry is made; Restore
    // does not bring the samples back, so they must be written again.
    if (result == DSERR_BUFFERLOST) {
        buffer->Restore();
        result = buffer->Lock(offset, bytes, part1, bytes1, part2, bytes2, 0);
    }
    if (FAILED(result)) {
        char text[128];
        sprintf_s(text, sizeof text,
                  "ZKSoundEngine::BufferLock impossible to lock buffer with code %x",
                  static_cast<unsigned>(result));
        ZK.FatalError(text, "Error: ZKSoundEngine::BufferLock");
        // After a failure the parts read as empty, so a caller that goes by the pointers or sizes
        // writes nothing. The second part is used when the locked range wraps past the buffer's
        // end.
        if (part1)
            *part1 = nullptr;
        if (bytes1)
            *bytes1 = 0;
        if (part2)
            *part2 = nullptr;
        if (bytes2)
            *bytes2 = 0;
    }
    return result;
}

// Takes the pointers that BufferLock gave, with the byte counts actually written to each part.
void ZKSoundEngine::BufferUnlock(IDirectSoundBuffer* buffer, void* part1, DWORD bytes1, void* part2,
                                 DWORD bytes2) {
    if (buffer)
        buffer->Unlock(part1, bytes1, part2, bytes2);
}

void ZKSoundEngine::BufferSetPosition(IDirectSoundBuffer* buffer, DWORD position) {
    if (buffer)
        buffer->SetCurrentPosition(position);
}

DWORD ZKSoundEngine::BufferGetPosition(IDirectSoundBuffer* buffer) {
    DWORD play = 0;
    if (buffer)
        buffer->GetCurrentPosition(&play, nullptr);
    return play;
}

void ZKSoundEngine::BufferPlay(IDirectSoundBuffer* buffer, DWORD flags) {
    if (!buffer)
        return;
    // A lost buffer is restored and started once more; a second failure is not reported, and the
    // sound then simply shows as not playing.
    if (buffer->Play(0, 0, flags) == DSERR_BUFFERLOST) {
        buffer->Restore();
        buffer->Play(0, 0, flags);
    }
}

void ZKSoundEngine::BufferStop(IDirectSoundBuffer* buffer) {
    if (buffer)
        buffer->Stop();
}

void ZKSoundEngine::BufferSetFrequency(IDirectSoundBuffer* buffer, DWORD frequency) {
    if (buffer)
        buffer->SetFrequency(frequency);
}

DWORD ZKSoundEngine::BufferGetFrequency(IDirectSoundBuffer* buffer) {
    DWORD frequency = 0;
    if (buffer)
        buffer->GetFrequency(&frequency);
    return frequency;
}

void ZKSoundEngine::BufferSetVolume(IDirectSoundBuffer* buffer, int index) {
    if (!buffer)
        return;
    // Needed because ZKSound::SetVolume does not clamp: a volume of 1.5 arrives as 94 and is
    // played as 63, and a negative one becomes silence.
    index = index < 0 ? 0 : (index > 63 ? 63 : index);
    buffer->SetVolume(SoundVolumeTable[index]);
}

// Gives the attenuation in hundredths of a decibel, not the step passed to BufferSetVolume: after
// step 31 it is -709.
LONG ZKSoundEngine::BufferGetVolume(IDirectSoundBuffer* buffer) {
    LONG volume = 0;
    if (buffer)
        buffer->GetVolume(&volume);
    return volume;
}

void ZKSoundEngine::BufferSetPan(IDirectSoundBuffer* buffer, LONG pan) {
    if (buffer)
        buffer->SetPan(pan);
}

// A null buffer or a failed status query counts as not playing, so Update treats such a sound as
// ended unless it loops or is silenced.
int ZKSoundEngine::BufferIsPlaying(IDirectSoundBuffer* buffer) {
    DWORD status = 0;
    if (!buffer || FAILED(buffer->GetStatus(&status)))
        return 0;
    return (status & DSBSTATUS_PLAYING) ? 1 : 0;
}

// A duplicate shares the source's sample memory but has its own play position and volume, so one
// file can sound several times at once. The caller owns the reference and must release it.
IDirectSoundBuffer* ZKSoundEngine::BufferDuplicate2D(IDirectSoundBuffer* buffer, DSBUFFERDESC*) {
    IDirectSoundBuffer* duplicate = nullptr;
    if (!buffer || !ZK.Media.DirectSound ||
        FAILED(ZK.Media.DirectSound->DuplicateSoundBuffer(buffer, &duplicate)))
        return nullptr;
    return duplicate;
}

// Gives both interfaces of a new duplicate, each a reference that the caller must release. The
// source must not be null; Initialize3DSound checks that beforehand.
void ZKSoundEngine::BufferDuplicate3D(IDirectSoundBuffer* source, IDirectSound3DBuffer** buffer3D,
                                      IDirectSoundBuffer** buffer, DSBUFFERDESC*) {
    *buffer3D = nullptr;
    *buffer = nullptr;
    IDirectSound* device = ZK.Media.DirectSound;
    if (!device || FAILED(device->DuplicateSoundBuffer(source, buffer))) {
        *buffer = nullptr;
        // Both outputs are null here. Initialize3DSound still returns a sound then, one whose
        // buffer calls do nothing.
        return;
    }
    if (FAILED((*buffer)->QueryInterface(IID_IDirectSound3DBuffer,
                                         reinterpret_cast<void**>(buffer3D)))) {
        *buffer3D = nullptr;
        // The plain buffer is kept, so the sound can still play, but position and distance have no
        // effect on it.
        return;
    }
    (*buffer3D)->SetMode(Use3D ? DS3DMODE_NORMAL : DS3DMODE_DISABLE, DS3D_DEFERRED);
}

} // namespace Zelkor
