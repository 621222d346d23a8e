// ZKObject (first form).
#pragma once

#include "Core/Base/ZK_Resource.h"

namespace Zelkor {

class ZKObject : public ZKEngineResource {};

} // namespace Zelkor
