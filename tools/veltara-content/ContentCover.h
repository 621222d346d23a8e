// The neutral covers' models under "Media/ZKO/Cover/": a low wall and a ruin,
// each with eight place frames "dummy_place_01".."dummy_place_08" where
// infantry stands when it takes the cover (two squads of four).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace VeltaraContent {

inline constexpr int CoverPlaceCount = 8;

struct CoverFile {
    std::string Path; // below "Media"
    std::vector<std::uint8_t> Bytes;
};

// Text .x of a cover: its walls and its place frames.
std::string CoverWallText();
std::string CoverRuinText();

std::vector<CoverFile> CoverFiles();

} // namespace VeltaraContent
