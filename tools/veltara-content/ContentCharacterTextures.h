// The one texture every unit model wears, "unitbox.dds", and its damaged
// variant "unitbox_d.dds" that a badly hurt unit shows instead: a light panel
// pattern (the model's material colour tints it) and the same panels scorched
// dark with a few bright cracks.
#pragma once

#include "ContentImages.h"

namespace VeltaraContent {

inline constexpr char UnitTextureName[] = "unitbox.dds";
inline constexpr char UnitDamagedTextureName[] = "unitbox_d.dds";

// 32 x 32 pixels; the damaged one differs in every pixel's brightness.
Picture UnitTexture(bool damaged);

} // namespace VeltaraContent
