// The content of the battlefield effects: particle descriptors and groups,
// their particle textures, the lightning frames, the ground decals (craters,
// lights, waves, scorch), and the effect meshes (lightning, blast roses, the
// air strike's dummy carrier, the stop-time sphere) drawn through
// "EffectMesh.fx". Every file is a function of a few numbers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace VeltaraContent {

struct EffectFile {
    std::string Path; // below "Media"
    std::vector<std::uint8_t> Bytes;
};

std::vector<EffectFile> EffectFiles();

// The text .x of the air strike's carrier: frames "dummy_dust_01".."04" and
// "dummy_smoke_01".."06" that its one animation set moves.
std::string AirStrikeModelText();

} // namespace VeltaraContent
