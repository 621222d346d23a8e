#include "ContentTestLevels.h"

namespace fs = std::filesystem;

namespace VeltaraContent {

std::vector<std::string> LevelGroundFiles() {
    return {"height.tga",  "LayerMask.dds",      "ShadowMapMask.dds", "Passb.tga",
            "Passb_1.tga", "Passb_entities.tga", "Obstacles.tga"};
}

std::vector<fs::path> CopyTestLevelGround(const fs::path& media, std::string& error) {
    return CopyLevel60Ground(media, TestLevels, error);
}

std::vector<fs::path> CopyLevel60Ground(const fs::path& media,
                                        const std::vector<std::string>& levels,
                                        std::string& error) {
    std::vector<fs::path> written;
    const fs::path from = media / "Levels/level60";
    for (const std::string& level : levels) {
        const fs::path to = media / "Levels" / level;
        std::error_code failure;
        fs::create_directories(to, failure);
        for (const std::string& name : LevelGroundFiles()) {
            if (!failure)
                fs::copy_file(from / name, to / name, fs::copy_options::overwrite_existing,
                              failure);
            if (failure) {
                error = (to / name).string() + ": " + failure.message();
                return written;
            }
            written.push_back(to / name);
        }
        // The loading screen, in both shapes, under the level's own name.
        const fs::path screens = media / "Textures/Interface";
        for (const char* shape : {".dds", "_wide.dds"}) {
            const fs::path target = screens / ("StartScreen" + level + shape);
            fs::copy_file(screens / (std::string("StartScreenlevel60") + shape), target,
                          fs::copy_options::overwrite_existing, failure);
            if (failure) {
                error = target.string() + ": " + failure.message();
                return written;
            }
            written.push_back(target);
        }
    }
    return written;
}

} // namespace VeltaraContent
