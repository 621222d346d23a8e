// The content of the abilities: the shield dome, the portals of the time
// ghost and the time return, the weapon flashes and the laser beam, drawn
// through "AbilityMesh.fx", with their textures and the portal's ground glow.
// Every file is a function of a few numbers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace VeltaraContent {

struct AbilityFile {
    std::string Path; // below "Media"
    std::vector<std::uint8_t> Bytes;
};

std::vector<AbilityFile> AbilityFiles();

} // namespace VeltaraContent
