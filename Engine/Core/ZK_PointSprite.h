// Point-sprite lists (first form).
#pragma once

#include "Core/ZK_Resource.h"

namespace Zelkor {

class ZKPointSpriteList : public ZKEngineResource {};

}  // namespace Zelkor
