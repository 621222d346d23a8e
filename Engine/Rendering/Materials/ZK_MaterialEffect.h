// ZKMaterialEffect (first form).
#pragma once

#include "Core/Base/ZK_Resource.h"

namespace Zelkor {

class ZKMaterialEffect : public ZKEngineResource {};

} // namespace Zelkor
