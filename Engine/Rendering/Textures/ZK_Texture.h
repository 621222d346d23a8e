// Textures (first form): the frame stamp the engine resets when the frame
// counter wraps.
#pragma once

#include "Core/Base/ZK_Resource.h"
#include "Direct3D/D3D9.h"

namespace Zelkor {

class ZKTexture : public ZKEngineResource {
public:
    int LastFrameUsed = 0;
    IDirect3DTexture9* D3DTexture = nullptr;
    IDirect3DSurface9* DepthSurface = nullptr; // render textures created with depth
};

} // namespace Zelkor
