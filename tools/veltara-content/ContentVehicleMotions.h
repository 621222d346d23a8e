// The armoured vehicles' characters: their motions in the order their
// classes' tables number them (as many as the class's no-motion value), with
// attack motions long enough for every shot, and the frames their weapons
// fire from ("dummy_cannon_prim", its "_L"/"_R" and "_01".."_07" forms,
// "dummy_cannon_sec_L"/"_R").
#pragma once

#include <string>
#include <vector>

#include "ContentModels.h"

namespace VeltaraContent {

// The character's motions in file order; empty for other characters.
std::vector<AnimationLength> VehicleMotions(const std::string& character);

// Text .x weapon frames for the character (inside the model's root frame),
// empty for characters without them.
std::string VehicleWeaponFramesText(const std::string& character, double width, double height,
                                    double depth);

} // namespace VeltaraContent
