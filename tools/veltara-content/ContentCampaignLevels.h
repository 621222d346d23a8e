// The campaign levels share one small generated ground of their own: a
// 128-cell height field of low rolling hills (80,000 units square at a world
// scale of 625), a coarse layer mask, and open path-finding maps whose outer
// ring only wide units avoid. Their scene, units, mission and camera-path
// files are hand-written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ContentEnvironment.h"

namespace VeltaraContent {

inline const std::vector<std::string> CampaignLevels = {
    "level01", "level02", "level03", "level04", "level05", "level06", "level07",
    "level08", "level09", "level10", "level11", "level12", "level13", "level14"};

// Cells along each side of the campaign ground and its maps.
inline constexpr int CampaignGroundCells = 128;
// Cells along each side of a campaign level's walkable maps: the ground's
// own, or half as many again where tanks must fight tanks (two of them, each
// on a square of three cells the other may not enter, could not come within
// firing range of each other on cells of 625 units).
inline int CampaignWalkCells(const std::string& level) {
    return level == "level03" ? CampaignGroundCells * 3 / 2 : CampaignGroundCells;
}

// The height field as the terrain reads it (the red byte), the same for
// every campaign level.
Texels CampaignHeights();

// Every ground file of one campaign level: its path below "Media" and bytes.
std::vector<EnvironmentFile> CampaignGroundFiles(const std::string& level);

// Writes the ground of each campaign level and copies level60's loading
// screens under its name; the files written, or the first failure in error.
std::vector<std::filesystem::path> MakeCampaignLevelGround(const std::filesystem::path& media,
                                                           std::string& error);

} // namespace VeltaraContent
