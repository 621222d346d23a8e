// Voice lines (mission messages, briefings): one-time 2D sounds from the music
// folder that lower the music while they play and that the mission logic waits
// for. Only ever a base of the sound manager.
#pragma once

#include <cstdint>
#include <list>
#include <string>

namespace Zelkor {
class ZKSound;
class ZKSoundFile;
} // namespace Zelkor

struct BLOneTimeSound {
    Zelkor::ZKSound* m_pSound = nullptr;
    Zelkor::ZKSoundFile* m_pFile = nullptr;
    std::uint8_t m_bFinished = 0;
    std::uint8_t m_nFlags = 0; // bit 0: lowered the music, blocks the mission
    // The game time until which a blocking line holds the mission's story: its
    // length from its start, so that the story keeps to the game clock however
    // fast that runs (< 0: until the sound ends, or no longer once stopped).
    float m_fHoldUntil = -1.0f;

    // The ended sound belongs to the engine from here on (its next update
    // deletes it): the line lets go of it at once.
    void OnSoundEnd();
};

class BLOneTimeSoundManager {
public:
    static constexpr std::uint8_t FlagBlocking = 1;

    virtual ~BLOneTimeSoundManager() = default;

    // A line from the music folder, or null. Without sound (off, or no
    // device) the line still holds the story for its length, silently.
    Zelkor::ZKSound* RunOneTimeSound(const char* name);
    void PlayBriefing(const char* mission);
    void StopBriefing();
    void StopAll();
    void Pause(bool silence);
    // A blocking line still holds the story.
    bool IsPlaying() const;
    // A blocking line without a sound, holding the story for the length of
    // the named file of the current folder.
    void HoldSilently(const char* name);
    // Gives the engine sound a fresh end notifier for the line.
    static void AttachEndNotifier(Zelkor::ZKSound* sound, BLOneTimeSound* line);

    std::uint8_t m_bSoundOn = 1;
    std::uint8_t m_bEAXPresent = 0;
    std::uint8_t m_bEngineReady = 0;
    std::list<BLOneTimeSound*> m_OneTimeSounds;

protected:
    void RemoveFinishedLines();
    // Every unfinished line at the given volume.
    void SetLineVolumes(float volume);

private:
    std::string m_strMusicFolder; // built once
};
