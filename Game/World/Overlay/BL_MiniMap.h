// Stand-in: the minimap; maps every screen point to its scripted world point.
#pragma once

#include "D3DX/Math/D3DX9Math.h"

class BLMiniMap {
public:
    virtual ~BLMiniMap() = default;
    virtual D3DXVECTOR3 PickWorldPoint(const D3DXVECTOR3&) const { return m_vPicked; }
    D3DXVECTOR3 m_vPicked{0.0f, 0.0f, 0.0f};
};
