// The particle engine and particle systems (first form).
#pragma once

#include "Core/Base/ZK_Resource.h"

namespace Zelkor {

class ZKParticleEngine {};

class ZKParticleSystem : public ZKEngineResource {};

} // namespace Zelkor
