// ZKSoundFile (resource type 9): one DirectSound buffer filled from a RIFF/WAVE
// file of PCM samples. Sounds duplicate its buffer and share its samples.
#pragma once

#include <string>

#include "Core/Base/ZK_Resource.h"
#include "Sound/DSound.h"

namespace Zelkor {

class ZKSoundFile : public ZKEngineResource {
public:
    ZKSoundFile() = default;
    ~ZKSoundFile() override;

    // Reads the file through ZKFile; nothing is loaded without a sound device,
    // for an empty name, a missing file or a file that is not PCM RIFF/WAVE.
    void LoadWAV(const std::string& name);
    void Unload();

    IDirectSoundBuffer* Buffer = nullptr;
    DSBUFFERDESC Description = {};
    WAVEFORMATEX Format = {}; // what Description.lpwfxFormat points to
};

// How long a RIFF/WAVE file of PCM samples plays, from its chunks alone (no
// sound device needed): 0 where LoadWAV would load nothing.
float WaveSeconds(const std::string& name);

} // namespace Zelkor
