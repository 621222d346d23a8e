// Textures (first form): the frame stamp the engine resets when the frame
// counter wraps.
#pragma once

#include "Core/ZK_Resource.h"

namespace Zelkor {

class ZKTexture : public ZKEngineResource {
public:
    int LastFrameUsed = 0;
};

}  // namespace Zelkor
