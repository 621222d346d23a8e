// One playable voice (ZKSound): a duplicate of a sound file's buffer with its
// own 3D position, distance, volume, channel and end notification. The sound
// engine creates sounds, keeps them in its list and deletes them.
#pragma once

#include <cstdint>

#include "D3DX/Math/D3DX9Math.h"
#include "Sound/DSound.h"

namespace Zelkor {

class ZKSound;
class ZKSoundFile;

// A playback channel: busy while a sound plays on it.
struct ZKSoundChannel {
    std::int32_t Busy = 0;
    ZKSound* Sound = nullptr; // the sound that last took the channel
};

// Told once when its sound stops; owned and deleted by the sound.
class ZKISoundEndNotifier {
public:
    virtual void OnSoundEnd() = 0;
    virtual ~ZKISoundEndNotifier() = default;
};

// Calls a caller's function with a record of the caller's type.
template <class T> class ZKSoundEndNotifier : public ZKISoundEndNotifier {
public:
    using Callback = void (*)(T*);
    ZKSoundEndNotifier(Callback callback, T* record) : Function(callback), Record(record) {}
    void OnSoundEnd() override {
        if (Function)
            Function(Record);
    }

    Callback Function;
    T* Record;
};

class ZKSound {
public:
    ZKSound() = default;
    ~ZKSound();
    ZKSound(const ZKSound&) = delete;
    ZKSound& operator=(const ZKSound&) = delete;

    void Play(bool restart);
    void Stop();
    void Silence();
    void SetVolume(float volume);
    void SetPosition(D3DXVECTOR3 position);
    void SetVelocity(D3DXVECTOR3 velocity);
    void SetDistance(float minDistance, float maxDistance);
    float GetLength();
    void Attach(D3DXVECTOR3* point, void* owner);
    void AddRef() { ++RefCount; }
    void DecRef() { --RefCount; }

    std::int32_t Alive = 0;
    ZKSoundChannel* Channel = nullptr;
    D3DXVECTOR3 Position{0, 0, 0};
    D3DXVECTOR3 Velocity{0, 0, 0};
    D3DXVECTOR3 PreviousPosition{0, 0, 0};
    void* Owner = nullptr;
    D3DXVECTOR3* AttachedPosition = nullptr;
    std::int32_t Looping = 0;
    IDirectSoundBuffer* Buffer = nullptr;
    IDirectSound3DBuffer* Buffer3D = nullptr;
    float MaxDistanceSquared = 0;
    std::int32_t Playing = 0;
    ZKSoundFile* SoundFile = nullptr;
    std::int32_t RefCount = 0;
    std::int32_t Is3D = 1;
    ZKISoundEndNotifier* EndNotifier = nullptr;
    std::uint8_t Silenced = 0;
    float Length = -1.0f;

private:
    // Gives the channel back (when it is still ours) and stops the buffer.
    void LeaveChannel();
    void ReleaseBuffers();
};

} // namespace Zelkor
