// ZKXFont (first form).
#pragma once

#include "Core/ZK_Resource.h"

namespace Zelkor {

class ZKXFont : public ZKEngineResource {};

}  // namespace Zelkor
