// Stand-in: the space warp, the distortion ring the application draws over the
// copied scene; it has no look yet and finishes when told to.
#pragma once

#include "App/Base/BL_BaseObject.h"
#include "D3DX/Math/D3DX9Math.h"

class BLSpaceWarpFX : public BLBaseObject {
public:
    virtual void Start() {}
    bool LoadResources() { return true; }
    void SetTransform(const D3DXVECTOR3& position, const D3DXVECTOR3& rotation,
                      const D3DXVECTOR3& scale) {
        m_vPosition = position;
        m_vRotation = rotation;
        m_vScale = scale;
    }
    bool Update(float /*frameTime*/) override { return !m_bFinished; }
    virtual void RenderWarp(float /*frameTicks*/) {}
    bool IsFinished() const { return m_bFinished; }

    float m_fSpeed = 0.0f;
    bool m_bFinished = false;
    D3DXVECTOR3 m_vPosition{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_vRotation{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_vScale{1.0f, 1.0f, 1.0f};
};
