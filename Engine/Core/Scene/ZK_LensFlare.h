// Lens flares and the occlusion-query bank (first form).
#pragma once

#include "Core/Base/ZK_Resource.h"

namespace Zelkor {

class ZKLensFlare : public ZKEngineResource {};

class ZKLatentOcclusionQueryBank : public ZKEngineResource {};

} // namespace Zelkor
