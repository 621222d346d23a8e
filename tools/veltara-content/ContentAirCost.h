// The aircraft's and the cost walkers' characters: their motions in the order
// their classes' tables number them (as many as the class's no-motion value),
// attacks long enough for every shot (the walker's guns fire up to 4 s, the
// great walker's second volley at 2.2 s), their weapon, smoke, explosion and
// dust frames, and the descriptors of their trails, flames, dust and plasma.
#pragma once

#include <string>
#include <vector>

#include "ContentEffects.h"
#include "ContentModels.h"

namespace VeltaraContent {

// The character's motions in file order; empty for other characters.
std::vector<AnimationLength> AirCostMotions(const std::string& character);

// Text .x frames for the character (inside the model's root frame), empty for
// other characters.
std::string AirCostFramesText(const std::string& character, double width, double height,
                              double depth);

// The descriptors, below "Media".
std::vector<EffectFile> AirCostEffectFiles();

} // namespace VeltaraContent
