// The characters of the data tree, in "Media/CHR": the tube character
// ("Tube.chr", two skinned bones with walking and bowing motions, events and
// a particle file) and its morphing variant ("TubeMorph.chr"), as library
// archives.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace VeltaraContent {

// Each archive's file name and bytes; empty when a model could not be written.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> CharacterArchives();

} // namespace VeltaraContent
