// The foot soldiers', heroes' and civilians' characters: their motions in
// the order their classes' tables number them (as many as the class's
// no-motion value), with attack motions long enough for every shot, and the
// frames their weapons start from ("dummy_weapon", "Bip01_L_Hand",
// "dummy_shot_smoke").
#pragma once

#include <string>
#include <vector>

#include "ContentModels.h"

namespace VeltaraContent {

// The character's motions in file order; empty for characters that keep the
// common four sets.
std::vector<AnimationLength> InfantryMotions(const std::string& character);

// Text .x weapon frames for the character (inside the model's root frame),
// empty for characters without them.
std::string InfantryFramesText(const std::string& character, double width, double height,
                               double depth);

} // namespace VeltaraContent
