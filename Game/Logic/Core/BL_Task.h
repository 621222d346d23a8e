// Stand-in: one queued order of a unit (a waypoint or a patrol leg), its
// fields only; the unit that holds it deletes it.
#pragma once

#include "D3DX/Math/D3DX9Math.h"

class BLTask {
public:
    explicit BLTask(int kind) : m_iKind(kind) {}
    virtual ~BLTask() = default;

    int m_iKind = 0; // 0 a waypoint, 1 a patrol leg
    D3DXVECTOR3 m_vTarget{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_vClicked{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_vReturn{0.0f, 0.0f, 0.0f};
};
