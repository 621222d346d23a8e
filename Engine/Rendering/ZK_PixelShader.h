// ZKPixelShader (first form).
#pragma once

#include "Core/ZK_Resource.h"

namespace Zelkor {

class ZKPixelShader : public ZKEngineResource {};

}  // namespace Zelkor
