// ZKXFont (first form).
#pragma once

#include "Core/Base/ZK_Resource.h"

namespace Zelkor {

class ZKXFont : public ZKEngineResource {};

} // namespace Zelkor
