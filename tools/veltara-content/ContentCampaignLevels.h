// The campaign levels that play on level60's ground: their scene files stretch
// it (a larger world scale) to cover their story's coordinates; their scene,
// units, mission and camera-path files are hand-written.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace VeltaraContent {

inline const std::vector<std::string> CampaignLevels = {"level01"};

// Copies level60's ground files and loading screens for each campaign level;
// the files written, or the first failure in error.
std::vector<std::filesystem::path> CopyCampaignLevelGround(const std::filesystem::path& media,
                                                           std::string& error);

} // namespace VeltaraContent
