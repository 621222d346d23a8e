// The infantry's content: the two blood stains a hit or a death leaves on the
// ground ("Blow_blood.dds", "Blow_blood2.dds"). Each is a function of a few
// numbers, so every run writes the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace VeltaraContent {

struct InfantryFile {
    std::string Path; // below "Media"
    std::vector<std::uint8_t> Bytes;
};

std::vector<InfantryFile> InfantryFiles();

} // namespace VeltaraContent
