// Shadow engines and shadow maps: the engine object owns the stencil
// (ZK_ShadowVolume.h) and projected shadow engines and the shadow-map engine
// (ZK_ShadowMapEngine.h); the single shadow map is an engine resource.
#pragma once

#include "Core/Base/ZK_Resource.h"
#include "Terrain/Shadows/ZK_ProjectedShadow.h"
#include "Terrain/Shadows/ZK_ShadowMap.h"
#include "Terrain/Shadows/ZK_ShadowMapEngine.h"
#include "Terrain/Shadows/ZK_ShadowVolume.h"
