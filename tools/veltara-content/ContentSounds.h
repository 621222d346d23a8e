// The game's sounds: short tones, each file at its own pitch so that tests can
// tell which one played. Effect sounds, the level units' event sounds, the
// named interface and voice sounds with two redirections, the music tracks
// (MP3 encoded here) and the briefing music and a voice line as PCM WAV.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace VeltaraContent {

struct SoundFile {
    std::string Path; // below Media/
    std::vector<std::uint8_t> Bytes;
};

// Every sound file but the MP3 music.
std::vector<SoundFile> SoundFiles();
// The pitch in hertz of a sound file by its name, for tests.
double SoundPitch(const std::string& name);
// 16-bit mono PCM RIFF/WAVE of a sine tone.
std::vector<std::uint8_t> ToneWav(double seconds, double hz, int rate = 22050);
// The MP3 music tracks (below Media/); false when libav has no MP3 encoder.
bool WriteMusic(const std::string& mediaFolder, std::vector<std::string>& written);

} // namespace VeltaraContent
