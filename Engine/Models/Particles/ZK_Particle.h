// The particle engine and particle systems (first form).
#pragma once

#include "Core/Base/ZK_Resource.h"

namespace Zelkor {

class ZKTexture;

class ZKParticleEngine {
public:
    // Least form: the texture the refraction particles will read.
    void SetRefractionTexture(ZKTexture* texture) { RefractionTexture = texture; }
    ZKTexture* RefractionTexture = nullptr;
};

class ZKParticleSystem : public ZKEngineResource {};

} // namespace Zelkor
