// Materials (first form: the colour terms the fixed-function material is made of).
#pragma once

#include "Core/Base/ZK_Color.h"
#include "Core/Base/ZK_Resource.h"

namespace Zelkor {

class ZKTexture;

class ZKMaterial : public ZKEngineResource {
public:
    ZKColor Color{256.0f, 256.0f, 256.0f, 256.0f};    // diffuse and alpha, 0 to 255
    ZKColor Specular{256.0f, 256.0f, 256.0f, 256.0f}; // 0 to 255
    float Power = 256.0f;                             // 0 switches specular off
    ZKTexture* StageTextures[16] = {};                // bound to stages 0 to 15
};

} // namespace Zelkor
