// What the HUD's messages, objectives and unit marks need beside the panel:
// the 54 unit-type icons (nine kinds, three sides, plain and active), the
// health bar's back, voice cues named after a few mission message keys (tones
// of known lengths), the two objective sounds, the objectives window's line
// and tick-box pictures, level60's briefing text and picture, and the cursor
// decals of the command modes.
#pragma once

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

} // namespace VeltaraContent
