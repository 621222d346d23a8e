// ZKInstanceBuffer (first form).
#pragma once

#include "Core/ZK_Resource.h"

namespace Zelkor {

class ZKInstanceBuffer : public ZKEngineResource {};

}  // namespace Zelkor
