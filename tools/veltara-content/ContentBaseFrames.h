// The base buildings' and turrets' own model frames and effects: the steam
// and lightning points of the power stations and the Russian laboratory, the
// turrets' rocket and twin-gun points, and the looping steam ("HotAirBig")
// and lightning ("LIGHTNING_01") descriptors those buildings keep alive.
#pragma once

#include <string>
#include <vector>

#include "ContentEffects.h"

namespace VeltaraContent {

// Text .x frames of the character's effect and weapon points for a box of
// that size standing on the origin; empty for other characters.
std::string BaseFramesText(const std::string& character, double width, double height, double depth);

// The two looping descriptors, below "Media".
std::vector<EffectFile> BaseEffectFiles();

} // namespace VeltaraContent
