// Point-sprite lists (first form).
#pragma once

#include "Core/Base/ZK_Resource.h"

namespace Zelkor {

class ZKPointSpriteList : public ZKEngineResource {};

} // namespace Zelkor
