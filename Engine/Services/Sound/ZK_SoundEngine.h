// ZKSoundEngine: the engine's sound output on DirectSound ("dsound.dll", loaded
// at run time). It owns the primary buffer, the 3D listener, 32 playback
// channels, the sounds it creates and the EAX 1.0 reverb property set, and
// wraps the buffer operations that sounds and music use. The device itself is
// ZKMedia::DirectSound.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "D3DX/Math/D3DX9Math.h"
#include "Services/Sound/ZK_Sound.h"
#include "Sound/DSound.h"
#include "System/Win32.h"

namespace Zelkor {

class ZKSoundFile;

// Hundredths of a decibel for volume steps 0..63 (0 is silence), shared by
// sounds and music.
extern const std::int32_t SoundVolumeTable[64];
extern const std::int32_t MusicVolumeTable[64];
// A volume 0..1 as a table index: truncated, clamped to 0..63.
int VolumeIndex(float volume);

class ZKSoundEngine {
public:
    static constexpr int NumChannels = 32;

    ZKSoundEngine();
    ~ZKSoundEngine();
    ZKSoundEngine(const ZKSoundEngine&) = delete;
    ZKSoundEngine& operator=(const ZKSoundEngine&) = delete;

    // 1 ready, 0 failed. A missing "dsound.dll" ends the process (exit -1)
    // after telling the user.
    int Initialize();
    void Close();
    bool IsClosed() const { return Closed != 0; }
    ZKSoundChannel* FindFreeChannel();

    void SetListenerPosition(D3DXVECTOR3 position);
    void SetListenerVelocity(D3DXVECTOR3 velocity);
    void SetListenerOrientation(D3DXVECTOR3 direction, D3DXVECTOR3 up);
    void SetListenerDistanceFactor(float factor);
    void SetListenerDopplerFactor(float factor);

    bool TestEAXPresent();
    void EAXMakePreset(EAX_REVERBPROPERTIES* preset, DWORD environment, float volume,
                       float decayTime, float damping);
    void EAXSetAllProperties(EAX_REVERBPROPERTIES* properties);
    void EAXSetEnvironment(unsigned environment);
    void EAXSetVolume(float volume);
    void EAXSetDecayTime(float decayTime);
    void EAXSetDamping(float damping);
    void EAXSetReverbMix(float mix);

    // Sounds and sound files.
    void Update();
    ZKSoundFile* LoadWAV(const std::string& name);
    ZKSound* Initialize3DSound(ZKSoundFile* file, bool looping);
    ZKSound* Initialize2DSound(ZKSoundFile* file, bool looping);
    void Free3DSoundList();

    // Buffer operations: each does nothing (0 or null) for a null buffer.
    HRESULT BufferLock(IDirectSoundBuffer* buffer, DWORD offset, DWORD bytes, void** part1,
                       DWORD* bytes1, void** part2, DWORD* bytes2);
    void BufferUnlock(IDirectSoundBuffer* buffer, void* part1, DWORD bytes1, void* part2,
                      DWORD bytes2);
    void BufferSetPosition(IDirectSoundBuffer* buffer, DWORD position);
    DWORD BufferGetPosition(IDirectSoundBuffer* buffer);
    void BufferPlay(IDirectSoundBuffer* buffer, DWORD flags);
    void BufferStop(IDirectSoundBuffer* buffer);
    void BufferSetFrequency(IDirectSoundBuffer* buffer, DWORD frequency);
    DWORD BufferGetFrequency(IDirectSoundBuffer* buffer);
    void BufferSetVolume(IDirectSoundBuffer* buffer, int index);
    LONG BufferGetVolume(IDirectSoundBuffer* buffer);
    void BufferSetPan(IDirectSoundBuffer* buffer, LONG pan);
    int BufferIsPlaying(IDirectSoundBuffer* buffer);
    IDirectSoundBuffer* BufferDuplicate2D(IDirectSoundBuffer* buffer, DSBUFFERDESC* description);
    void BufferDuplicate3D(IDirectSoundBuffer* source, IDirectSound3DBuffer** buffer3D,
                           IDirectSoundBuffer** buffer, DSBUFFERDESC* description);

    // Fields, public for the scripts and the tests.
    std::int32_t Use3D = 0;
    std::vector<ZKSoundChannel*> Channels;
    std::list<ZKSound*> Sounds;
    HMODULE Library = nullptr;
    std::uint8_t Closed = 0;
    IDirectSoundBuffer* PrimaryBuffer = nullptr;
    IDirectSound3DListener* Listener = nullptr;
    IKsPropertySet* ReverbPropertySet = nullptr;
    D3DXVECTOR3 ListenerPosition{0, 0, 0};
    DS3DBUFFER BufferDefaults = {};
    DS3DLISTENER ListenerParameters = {};
    std::int32_t ChannelCount = NumChannels;
    D3DXVECTOR3 PreviousListenerPosition{0, 0, 0};

private:
    void AllocateChannelList(int count);
    void FreeChannelList();
    void ComputeListenerOrientation();
    void EAXSet(ULONG property, void* data, ULONG size);
};

} // namespace Zelkor
