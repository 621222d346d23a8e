// ZKVertexShader (first form).
#pragma once

#include "Core/Base/ZK_Resource.h"

namespace Zelkor {

class ZKVertexShader : public ZKEngineResource {};

} // namespace Zelkor
