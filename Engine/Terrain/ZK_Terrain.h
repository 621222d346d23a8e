// Terrains and terrain decals (first form).
#pragma once

#include "Core/ZK_Resource.h"

namespace Zelkor {

class ZKTerrain : public ZKEngineResource {};

class ZKTerrainDecal : public ZKEngineResource {};

}  // namespace Zelkor
