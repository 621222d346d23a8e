// Shadow engines and shadow maps (first form): the engine object owns the
// engines; Shutdown releases the shadow-map engine's screen quad.
#pragma once

#include "Core/Base/ZK_Resource.h"
#include "Direct3D/D3D9.h"

namespace Zelkor {

class ZKShadowEngine {};

class ZKProjectedShadowEngine {};

class ZKShadowMapEngine {
public:
    IDirect3DVertexBuffer9* VertexBuffer = nullptr; // the four-vertex screen quad
};

class ZKShadowMap : public ZKEngineResource {};

} // namespace Zelkor
