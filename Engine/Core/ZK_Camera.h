// Cameras (first form).
#pragma once

#include "Core/ZK_Resource.h"

namespace Zelkor {

class ZKCamera : public ZKEngineResource {};

}  // namespace Zelkor
