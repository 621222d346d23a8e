/*
 * Gives levels that have no generated ground of their own the ground of level60. Both public
 * ground functions end in one loop, which creates each level's folder, copies the ground files
 * into it and then adds the loading screens under that level's name. Work stops at the first
 * failure, and files already copied stay on disk and in the returned list. A caller therefore
 * detects failure by the error text, not by an empty list.
 */
#include "ContentTestLevels.h"

namespace fs = std::filesystem;

namespace VeltaraContent {

bool CopyLoadingScreens(const fs::path& media, const std::string& level,
                        std::vector<fs::path>& written, std::string& error) {
    const fs::path screens = media / "Textures/Interface";
    for (const char* shape : {".dds", "_wide.dds"}) {
        const fs::path target = screens / ("StartScreen" + level + shape);
        // The error_code overload reports a failed copy here instead of throwing.
        std::error_code failure;
        fs::copy_file(screens / (std::string("StartScreenlevel60") + shape), target,
                      fs::copy_options::overwrite_existing, failure);
        if (failure) {
            error = target.string() + ": " + failure.message();
            return false;
        }
        written.push_back(target);
    }
    return true;
}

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
            // A folder that could not be created skips the copy, and its error is then reported
            // against the first ground file.
            if (!failure)
                fs::copy_file(from / name, to / name, fs::copy_options::overwrite_existing,
                              failure);
            if (failure) {
                error = (to / name).string() + ": " + failure.message();
                return written;
            }
            written.push_back(to / name);
        }
        if (!CopyLoadingScreens(media, level, written, error))
            return written;
    }
    return written;
}

} // namespace VeltaraContent
