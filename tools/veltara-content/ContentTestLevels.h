// The sandbox and test levels ("level00", "level77", "level88") play on
// level60's ground: its generated terrain, path-finding files and loading
// screens are copied for them; their scene, units and mission files are
// hand-written.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace VeltaraContent {

inline const std::vector<std::string> TestLevels = {"level00", "level77", "level88"};

// Copies level60's loading screens, in both shapes, under the level's own
// name and adds them to written; false with the failure in error.
bool CopyLoadingScreens(const std::filesystem::path& media, const std::string& level,
                        std::vector<std::filesystem::path>& written, std::string& error);

// The generated files of "<media>/Levels/level60" that a level's ground needs.
std::vector<std::string> LevelGroundFiles();

// Copies those files of level60 into each test level's folder under media,
// and level60's loading screens under each test level's name; the files
// written, or the first failure in error.
std::vector<std::filesystem::path> CopyTestLevelGround(const std::filesystem::path& media,
                                                       std::string& error);

// The same for the given levels.
std::vector<std::filesystem::path> CopyLevel60Ground(const std::filesystem::path& media,
                                                     const std::vector<std::string>& levels,
                                                     std::string& error);

} // namespace VeltaraContent
