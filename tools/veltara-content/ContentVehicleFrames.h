// The vehicles' model frames: the "tower" frame a turret turns, and the
// explosion points "dummy_explode", "dummy_explode_01".."_05" where a damaged
// vehicle smokes and a wreck burns; and which characters are vehicles' (those
// of templates whose type is a vehicle class).
#pragma once

#include <string>
#include <vector>

namespace VeltaraContent {

inline constexpr int VehicleExplodePoints = 6;

// The CharacterName of every unit template whose Type is a vehicle's, in file
// order.
std::vector<std::string> VehicleCharacterNames(const std::string& templateText);

// Text .x frames "tower" and the explosion points for a box of that size
// standing on the origin (to go inside the model's root frame).
std::string VehicleFramesText(double width, double height, double depth);

} // namespace VeltaraContent
