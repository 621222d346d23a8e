// ZKMedia, the engine's audio services as one member of ZK: the CD player, the
// DirectMusic segment player, the mixer's volume controls, the compressed-music
// player (a DirectShow graph), the sound engine and the DirectSound device the
// sound engine creates. On this platform DirectMusic, the CD and the system
// mixer lines are absent; the mixer's wave line is the sound output's gain.
#pragma once

#include <cstdint>
#include <string>

#include "Services/Sound/ZK_Sound.h"
#include "Services/Sound/ZK_SoundEngine.h"
#include "Sound/DSound.h"
#include "Video/DShow.h"

namespace Zelkor {

class ZKMP3 {
public:
    ZKMP3() = default;
    ~ZKMP3() = default; // Shutdown releases the graph
    ZKMP3(const ZKMP3&) = delete;
    ZKMP3& operator=(const ZKMP3&) = delete;

    HRESULT Initialize();
    // 0 when the music plays, 2 when the file does not exist (the previous
    // music plays on), 1 when the file cannot be played.
    int Play(const std::string& file, bool looping);
    void Update();
    void SetVolume(float volume);
    void Stop();
    void Shutdown();
    bool IsPlaying() const { return Playing != 0; }

    std::string FileName;
    float Volume = 0.0f;
    std::uint8_t Looping = 0;
    IBasicAudio* BasicAudio = nullptr;
    IGraphBuilder* Graph = nullptr;
    std::uint8_t Playing = 0;
    IMediaControl* Control = nullptr;
    IMediaSeeking* Seeking = nullptr;
    IBaseFilter* PreviousSource = nullptr;
    IBaseFilter* NewSource = nullptr;
};

// DirectMusic is absent here: Initialize fails and nothing else acts.
class ZKDirectMusic {
public:
    bool Initialize() { return false; }
    bool LoadSegment(const std::string&) { return false; }
    void PlaySegment() {}
    void StopSegment() {}
    bool IsSegmentPlaying() { return false; }
    void FreeSegment() {}
    void Shutdown() {}

    void* Performance = nullptr;
    void* Segment = nullptr;
    void* Loader = nullptr;
};

// No CD device exists here: Initialize completes with 0 tracks.
class ZKCDMusic {
public:
    void Initialize();
    bool Play(int track);
    void Stop() { IsPlaying = 0; }
    bool Next();
    bool Previous();
    void Close() {}

    std::int32_t CurrentTrack = 0;
    std::int32_t Initialized = 0;
    std::int32_t NumTracks = 0;
    std::int32_t IsPlaying = 0;
    float Volume = 0.0f;
    std::int32_t DeviceID = -1;
};

// One wave-out line: the sound output's master gain. There is no CD line.
class ZKAudioMixer {
public:
    ZKAudioMixer() { Initialize(); }
    bool Initialize();
    float GetWaveVolume();
    float GetCDVolume() { return -1.0f; }
    int SetWaveVolume(float volume);
    int SetCDVolume(float) { return 0; }

    std::int32_t Initialized = 0;
    std::int32_t MixerID = -1;
    std::int32_t WaveLineFound = 0;
    std::uint32_t WaveValue = 65535; // the control's value, 0..65535
    std::int32_t CDLineFound = 0;
};

class ZKMedia {
public:
    ZKMedia() = default;
    ~ZKMedia() = default; // members go in reverse order: the sound engine closes first

    ZKCDMusic CDMusic;
    ZKDirectMusic DirectMusic;
    ZKAudioMixer Mixer;
    ZKMP3 MP3;
    ZKSoundEngine SoundEngine;
    IDirectSound* DirectSound = nullptr;
};

} // namespace Zelkor
