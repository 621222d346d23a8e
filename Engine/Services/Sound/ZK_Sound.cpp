// Sounds: playing on a channel, silencing and stopping, 3D placement, length,
// and the sound engine's side of them (creation, the per-frame Update that
// moves attached sounds, stops ended ones and deletes stopped ones).
#include "Services/Sound/ZK_Sound.h"

#include "Core/Engine/ZK_Engine.h"
#include "Services/Sound/ZK_SoundFile.h"

namespace Zelkor {

namespace {
// Plays duplicates of sound file buffers on a shared set of channels and follows them until they
// end. Creation puts a sound in the engine's list, Play claims a channel and starts the buffer,
// and Update moves attached sounds and stops finished ones. Stop only marks the sound as dead and
// frees its buffers; a later Update deletes the object. Position, velocity and distance changes
// are deferred, so they are heard once Update commits them through the listener.
ZKSoundEngine& Engine() {
    return ZK.Media.SoundEngine;
}
} // namespace

ZKSound::~ZKSound() {
    if (EndNotifier) {
        EndNotifier->OnSoundEnd();
        delete EndNotifier;
        EndNotifier = nullptr;
    }
    // A sound freed without a Stop still holds its duplicate.
    ReleaseBuffers();
}

void ZKSound::ReleaseBuffers() {
    if (Buffer3D) {
        Buffer3D->Release();
        Buffer3D = nullptr;
    }
    if (Buffer) {
        Buffer->Release();
        Buffer = nullptr;
    }
}

void ZKSound::LeaveChannel() {
    Playing = 0;
    // The channel may since have gone to another sound: that one keeps it.
    if (Channel->Sound == this)
        Channel->Busy = 0;
    // Channel is not cleared here, so it may point to a channel that now serves another sound; the
    // buffer is our own and is stopped in either case.
    if (Engine().BufferIsPlaying(Buffer))
        Engine().BufferStop(Buffer);
}

void ZKSound::Play(bool restart) {
    Silenced = 0;
    if (restart) {
        if (Channel)
            Silence();
        Engine().BufferSetPosition(Buffer, 0);
    }
    // Played again without a restart while it still plays: it keeps its channel.
    ZKSoundChannel* channel = nullptr;
    if (Channel && Channel->Busy && Channel->Sound == this)
        channel = Channel;
    else
        channel = Engine().FindFreeChannel();
    if (!channel)
        return;
    Channel = channel;
    Playing = 1;
    channel->Busy = 1;
    channel->Sound = this;
    // The attached point is read again here, so the sound starts where the point is now and not
    // where it was at the last Update.
    if (AttachedPosition)
        SetPosition(*AttachedPosition);
    Engine().BufferPlay(Buffer, Looping ? DSBPLAY_LOOPING : 0);
    // Commits the deferred position at once. It also deletes sounds stopped earlier, so a pointer
    // to a stopped sound must not be used after a Play.
    Engine().Update();
}

void ZKSound::Stop() {
    // A sound that never took a channel is left alone. Update relies on this: it calls Stop on a
    // new sound that is not playing yet, and the sound survives.
    if (!Channel)
        return;
    // Must come before ReleaseBuffers, because it stops the buffer through the pointer that is
    // cleared there.
    LeaveChannel();
    Alive = 0;
    ReleaseBuffers();
    if (EndNotifier) {
        EndNotifier->OnSoundEnd();
        delete EndNotifier;
        EndNotifier = nullptr;
    }
}

// Unlike Stop, this keeps the buffers and the notifier; the Silenced flag keeps Update from ending
// the sound, so Play can resume it.
void ZKSound::Silence() {
    if (!Channel)
        return;
    LeaveChannel();
    Silenced = 1;
}

void ZKSound::SetVolume(float volume) {
    if (Buffer)
        Engine().BufferSetVolume(Buffer, static_cast<int>(volume * 63.0f));
}

void ZKSound::SetPosition(D3DXVECTOR3 position) {
    if (Buffer3D)
        Buffer3D->SetPosition(position.x, position.y, position.z, DS3D_DEFERRED);
    // Stored even without a 3D buffer, since Update takes the previous position from this field.
    Position = position;
}

void ZKSound::SetVelocity(D3DXVECTOR3 velocity) {
    if (Buffer3D)
        Buffer3D->SetVelocity(velocity.x, velocity.y, velocity.z, DS3D_DEFERRED);
    Velocity = velocity;
}

void ZKSound::SetDistance(float minDistance, float maxDistance) {
    if (!Buffer3D)
        return;
    if (minDistance < DS3D_DEFAULTMINDISTANCE)
        minDistance = DS3D_DEFAULTMINDISTANCE;
    if (maxDistance > DS3D_DEFAULTMAXDISTANCE)
        maxDistance = DS3D_DEFAULTMAXDISTANCE;
    MaxDistanceSquared = maxDistance * maxDistance;
    Buffer3D->SetMinDistance(minDistance, DS3D_DEFERRED);
    Buffer3D->SetMaxDistance(maxDistance, DS3D_DEFERRED);
}

// The length is buffer bytes over bytes per second, computed once: 88200 bytes at 44100 per second
// give 2 seconds. A negative Length means not computed yet; after Stop the result is 0 even if a
// length was cached.
float ZKSound::GetLength() {
    if (!Buffer)
        return 0.0f;
    if (Length >= 0.0f)
        return Length;
    DSBCAPS caps = {};
    caps.dwSize = sizeof caps;
    WAVEFORMATEX format = {};
    if (FAILED(Buffer->GetCaps(&caps)) ||
        FAILED(Buffer->GetFormat(&format, sizeof format, nullptr)) || !format.nAvgBytesPerSec)
        return 0.0f;
    Length = static_cast<float>(caps.dwBufferBytes) / static_cast<float>(format.nAvgBytesPerSec);
    return Length;
}

// Keeps the pointer, not a copy: the point must outlive the sound or be detached with null. Both
// positions start at the point, so the first Update sees no jump and no false velocity.
void ZKSound::Attach(D3DXVECTOR3* point, void* owner) {
    AttachedPosition = point;
    Owner = owner;
    if (point) {
        Position = PreviousPosition = *point;
        if (Buffer3D)
            Buffer3D->SetPosition(point->x, point->y, point->z, DS3D_DEFERRED);
    }
    Velocity = D3DXVECTOR3(0, 0, 0);
}

// ---- The sound engine's sounds -----------------------------------------------------------

ZKSoundFile* ZKSoundEngine::LoadWAV(const std::string& name) {
    auto* file = static_cast<ZKSoundFile*>(ZK.CreateResource(name.c_str(), ZK_RESOURCE_SOUNDFILE));
    if (file)
        file->LoadWAV(name);
    // The file is returned even when no buffer could be loaded; Initialize3DSound then answers
    // null for it.
    return file;
}

ZKSound* ZKSoundEngine::Initialize3DSound(ZKSoundFile* file, bool looping) {
    if (!file || !file->Buffer)
        return nullptr;
    auto* sound = new ZKSound;
    sound->Alive = 1;
    sound->Playing = 0;
    sound->Looping = looping ? 1 : 0;
    sound->SoundFile = file;
    sound->AttachedPosition = nullptr;
    BufferDuplicate3D(file->Buffer, &sound->Buffer3D, &sound->Buffer, &file->Description);
    if (sound->Buffer3D) {
        // The defaults would put a 2D sound back into normal 3D mode, at the
        // world's origin; it keeps the disabled mode of its duplication.
        DS3DBUFFER parameters = BufferDefaults;
        parameters.dwMode = Use3D ? DS3DMODE_NORMAL : DS3DMODE_DISABLE;
        sound->Buffer3D->SetAllParameters(&parameters, DS3D_IMMEDIATE);
    }
    sound->SetVolume(1.0f);
    // From here on the list owns the sound, and Update or Free3DSoundList deletes it.
    Sounds.push_back(sound);
    return sound;
}

ZKSound* ZKSoundEngine::Initialize2DSound(ZKSoundFile* file, bool looping) {
    std::int32_t use3D = Use3D;
    // Duplication and the mode set in Initialize3DSound both read Use3D, so it is cleared around
    // the call and restored whether or not a sound came back.
    Use3D = 0;
    ZKSound* sound = Initialize3DSound(file, looping);
    if (sound) {
        sound->SetVelocity(D3DXVECTOR3(0, 0, 0));
        sound->SetPosition(D3DXVECTOR3(0, 0, 0));
        sound->Is3D = 0;
    }
    Use3D = use3D;
    return sound;
}

void ZKSoundEngine::Free3DSoundList() {
    while (!Sounds.empty()) {
        ZKSound* sound = Sounds.front();
        Sounds.pop_front();
        if (sound->Alive && BufferIsPlaying(sound->Buffer))
            sound->Stop();
        delete sound;
    }
}

void ZKSoundEngine::Update() {
    if (Use3D)
        ComputeListenerOrientation();
    for (auto it = Sounds.begin(); it != Sounds.end();) {
        ZKSound* sound = *it;
        if (!sound->Alive) {
            it = Sounds.erase(it);
            delete sound;
            continue;
        }
        if (sound->AttachedPosition) {
            // Saved before SetPosition overwrites it; the velocity is the distance moved since the
            // last Update, so a point going from x = 2 to x = 5 gives 3.
            sound->PreviousPosition = sound->Position;
            sound->SetVelocity(*sound->AttachedPosition - sound->PreviousPosition);
            sound->SetPosition(*sound->AttachedPosition);
        }
        if (!sound->Looping && (!sound->Buffer || !BufferIsPlaying(sound->Buffer)) &&
            !sound->Silenced)
            sound->Stop();
        ++it;
    }
    // One commit after the loop applies the listener's and all sounds' deferred changes together.
    if (Listener)
        Listener->CommitDeferredSettings();
}

} // namespace Zelkor
