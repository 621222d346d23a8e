// Shared set-up of the game's fuzz targets: a private temporary folder that
// serves as the game root and the user's folders, and unit templates giving
// every unit type a prototype so that the factory makes units.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Units/Model/BL_AllUnits.h"

namespace GameFuzzSupport {

// Makes /tmp/fuzz-NAME-XXXXXX and points the game root and the user's
// configuration, data and state folders there; returns its path.
inline std::string MakeGameFolder(const std::string& name) {
    std::string pattern = "/tmp/fuzz-" + name + "-XXXXXX";
    const std::string folder = mkdtemp(pattern.data()) ? pattern : "/tmp";
    for (const char* variable :
         {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        setenv(variable, folder.c_str(), 1);
    g_GameSettings.SetUserFolders();
    g_GameSettings.RootDir = folder + "/";
    return folder;
}

// Writes the fuzzer's bytes to the file the target then reads; false when it
// cannot be written.
inline bool WriteInputFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

// Writes a template of every unit type into the folder and loads it.
inline void LoadEveryUnitType(BLAllUnits& units, const std::string& folder) {
    std::string list;
    for (int id = 0; id < BLAllUnits::NumTypes; ++id)
        list += std::string("<Unit Type=\"") + BLAllUnits::GetTypeName(id) +
                "\"><CombatSide side=\"humans\"/></Unit>";
    const std::string templates = folder + "/template_units.xml";
    if (FILE* file = std::fopen(templates.c_str(), "wb")) {
        const std::string text = "<TemplateUnits><Units>" + list + "</Units></TemplateUnits>";
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    units.UnitsLoad(templates);
}

} // namespace GameFuzzSupport
