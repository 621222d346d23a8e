// The tones of the unit loops: the work and repair loops of the level's
// headquarters and the hard-ground and water steps of the foot soldiers
// (every infantry type walks with the sounds of type 0).
#pragma once

#include <string>
#include <vector>

namespace VeltaraContent {

// File names under "SoundFX/Units/", one tone each.
std::vector<std::string> UnitLoopSoundNames();

} // namespace VeltaraContent
