// Terrains and terrain decals (first form).
#pragma once

#include "Core/Base/ZK_Resource.h"

namespace Zelkor {

class ZKTerrain : public ZKEngineResource {};

class ZKTerrainDecal : public ZKEngineResource {};

} // namespace Zelkor
