// ZKPixelShader (first form).
#pragma once

#include "Core/Base/ZK_Resource.h"

namespace Zelkor {

class ZKPixelShader : public ZKEngineResource {};

} // namespace Zelkor
