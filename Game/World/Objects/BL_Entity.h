// Stand-in: a placed entity of a scene object; no models yet.
#pragma once

#include <string>

#include "D3DX/Math/D3DX9Math.h"

class BLEntity {
public:
    virtual ~BLEntity() = default;
    virtual bool HasPlaceDummy() const { return m_bPlaceDummy; }
    virtual void CreateCoverUnit() {}
    const D3DXVECTOR3& GetPosition() const { return m_vPosition; }

    bool m_bPlaceDummy = false;
    D3DXVECTOR3 m_vPosition{0.0f, 0.0f, 0.0f};
};
