// The minimap's pictures: the alpha mask that rounds the map's corners and
// clips its markers, the ring of the event markers, the objective marker's
// star and the units' marker. All white with the shape in alpha, so that the
// vertex colour tints them.
#pragma once

#include <vector>

#include "ContentEnvironment.h"

namespace VeltaraContent {

// The mask: 256 x 256, opaque inside a rounded square, fading over 8 texels.
Texels MiniMapAlphaMask();
// Every minimap picture below "Media" (the mask in "Textures", the markers in
// "Textures/Interface/HUD/Minimap").
std::vector<EnvironmentFile> MiniMapFiles();

} // namespace VeltaraContent
