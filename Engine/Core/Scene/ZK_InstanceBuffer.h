// ZKInstanceBuffer (first form).
#pragma once

#include "Core/Base/ZK_Resource.h"

namespace Zelkor {

class ZKInstanceBuffer : public ZKEngineResource {};

} // namespace Zelkor
