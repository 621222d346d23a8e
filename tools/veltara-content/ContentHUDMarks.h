// What the HUD's messages, objectives and unit marks need beside the panel:
// the 54 unit-type icons (nine kinds, three sides, plain and active), the
// health bar's back, voice cues named after the mission message keys (tones
// of known lengths for a few), the two objective sounds, the objectives window's line
// and tick-box pictures, level60's briefing text and picture, and the cursor
// decals of the command modes.
#pragma once

#include <string>
#include <vector>

#include "ContentInterface.h"

namespace VeltaraContent {

// The cue keys and their lengths in seconds.
struct CueTone {
    const char* Key;
    double Seconds;
};
inline constexpr CueTone MessageCues[] = {
    {"Level01Msg01", 2.5}, {"Level01Msg02", 3.0}, {"Level01Msg20", 2.0}, {"HintTxtBunker", 1.5}};

// Every file below Media.
std::vector<InterfaceFile> HUDMarkFiles();

// A voice cue for every mission message of the templates file (its text, UTF-8):
// "Music/cues/<key>.wav" for each key "Level<NN>Msg<NN>" that MessageCues does
// not give, a low tone as long as the line takes to read. Small on purpose
// (8-bit, 800 samples a second): there are hundreds of them.
std::vector<InterfaceFile> VoiceCueFiles(const std::string& templates);

} // namespace VeltaraContent
