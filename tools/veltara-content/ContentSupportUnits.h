// The medics', technicians', mine layers' and mines' characters: their motions
// in the order their classes' tables number them (as many as the class's
// no-motion value), deploy motions for the healers, a gun burst long enough
// for every shot of the carriers, and the carriers' gun frames.
#pragma once

#include <string>
#include <vector>

#include "ContentModels.h"

namespace VeltaraContent {

// The character's motions in file order; empty for other characters.
std::vector<AnimationLength> SupportUnitMotions(const std::string& character);

// Text .x weapon frames for the character (inside the model's root frame),
// empty for characters without them.
std::string SupportUnitFramesText(const std::string& character, double width, double height,
                                  double depth);

} // namespace VeltaraContent
