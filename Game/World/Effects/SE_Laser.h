// The laser beam: a mesh stretched between two points with a flare where it
// leaves and a burst where it hits. It runs on game time (stop-time zones do
// not hold it) and fades out linearly over its duration.
#pragma once

#include "World/Environment/BL_EnvironmentResource.h"
#include "Foundation/Base/BL_BaseObject.h"
#include "D3DX/Math/D3DX9Math.h"

namespace Zelkor {
class ZKEntityX;
class ZKObjectX;
} // namespace Zelkor

class SELaser : public BLBaseObject {
public:
    SELaser() = default;
    ~SELaser() override;
    SELaser(const SELaser&) = delete;
    SELaser& operator=(const SELaser&) = delete;

    // Starts the beam the caller made; the animator owns it afterwards.
    static SELaser* Start(SELaser* beam, const D3DXVECTOR3& from, const D3DXVECTOR3& to,
                          float duration, float width);

    bool Update(float frameTime) override;
    void Render() override;
    float GetAlphaFade() const;

    float m_fDuration = 0.0f;
    float m_fStartTime = 0.0f;
    Zelkor::ZKEntityX* m_pEntity = nullptr;

    static inline BLResourceRef<Zelkor::ZKObjectX> s_pMesh;
    static inline int s_iFlareTemplate = -1;
    static inline int s_iDamageTemplate = -1;
};
