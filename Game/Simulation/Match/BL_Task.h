// One queued order of a unit: a waypoint or a patrol leg that the player's
// input queues and the unit carries out when its current move ends. The unit
// that holds a task owns it and deletes it (BLUnit's task queue).
#pragma once

#include "D3DX/Math/D3DX9Math.h"

class BLTask {
public:
    explicit BLTask(int kind) : m_iKind(kind) {}
    virtual ~BLTask() = default;

    // Fills task with the source's leg run the other way: its target and
    // clicked point become the source's return point, its return point the
    // source's target. A patrol re-queues its legs this way.
    static void SetFromOrder(const BLTask& source, BLTask& task);

    int m_iKind = 0;                          // 0 a waypoint, 1 a patrol leg
    D3DXVECTOR3 m_vTarget{0.0f, 0.0f, 0.0f};  // where the unit walks to
    D3DXVECTOR3 m_vClicked{0.0f, 0.0f, 0.0f}; // where the player clicked
    D3DXVECTOR3 m_vReturn{0.0f, 0.0f, 0.0f};  // the other end of a patrol leg
};
