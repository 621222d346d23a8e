// The damage points of the building models: the dummy frames "Damage01" to
// "Damage04" where a damaged building shows fire and smoke, placed on the
// corners of the model's roof, and which characters are buildings' (those of
// templates with a "Building" element).
#pragma once

#include <string>

namespace VeltaraContent {

inline constexpr int BuildingDamagePoints = 4;

// Text .x frames "Damage01".."Damage04" for a box of that size standing on
// the origin (to go inside the model's root frame).
std::string DamageFramesText(double width, double height, double depth);

} // namespace VeltaraContent
