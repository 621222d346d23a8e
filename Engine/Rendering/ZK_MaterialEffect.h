// ZKMaterialEffect (first form).
#pragma once

#include "Core/ZK_Resource.h"

namespace Zelkor {

class ZKMaterialEffect : public ZKEngineResource {};

}  // namespace Zelkor
