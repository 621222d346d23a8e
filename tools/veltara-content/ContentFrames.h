// The frame's content: the loading splash (4:3 and wide), the tank-shell
// explosion's sixteen frames and the intro movie of level60, a three-second
// AVI of a moving bar with a tone. Pictures are functions of their position
// and the movie's encoder runs on one thread, so every run writes the same.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ContentImages.h"

namespace VeltaraContent {

// A DDS file of one level, 32-bit with alpha (blue, green, red, alpha texels).
std::vector<std::uint8_t> DDSFileOf(const Picture& picture);

// The splash: a dark field with a light band and a bright frame; `wide` makes
// the 16:9 form.
Picture Splash(bool wide);
// Frame n (1..16) of the tank-shell explosion: a ring that grows and fades.
Picture TankShellFrame(int n);
constexpr int TankShellFrames = 16;

// Writes the intro movie (MPEG-4 video, 16-bit PCM tone); false when libav
// lacks an encoder or the file cannot be written.
bool WriteIntroMovie(const std::string& path);

} // namespace VeltaraContent
