// Materials (first form).
#pragma once

#include "Core/ZK_Resource.h"

namespace Zelkor {

class ZKMaterial : public ZKEngineResource {};

}  // namespace Zelkor
