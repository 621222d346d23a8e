// ZKEntity (first form).
#pragma once

#include "Core/ZK_Resource.h"

namespace Zelkor {

class ZKEntity : public ZKEngineResource {};

}  // namespace Zelkor
