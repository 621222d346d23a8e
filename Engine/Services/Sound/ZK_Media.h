// Sound, music and video (first form): the media object owns the sound engine,
// which the engine closes once at shutdown.
#pragma once

namespace Zelkor {

class ZKSoundEngine {
public:
    // Frees the sounds and the device; acts once.
    void Close();
    bool IsClosed() const { return Closed; }

private:
    bool Closed = false;
};

class ZKMedia {
public:
    ZKSoundEngine SoundEngine;
};

} // namespace Zelkor
