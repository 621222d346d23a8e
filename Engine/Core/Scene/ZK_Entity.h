// ZKEntity (first form).
#pragma once

#include "Core/Base/ZK_Resource.h"

namespace Zelkor {

class ZKEntity : public ZKEngineResource {};

} // namespace Zelkor
