// Stand-in: a squad of the logic core, known by its index.
#pragma once

#include <vector>

#include "D3DX/Math/D3DX9Math.h"

class BLUnit;

class BLSquad {
public:
    explicit BLSquad(int index) : m_iIndex(index) {}
    virtual ~BLSquad() = default;
    virtual void RemoveUnit(BLUnit*) {}
    // The leader's path is ready: the members follow it.
    virtual void FollowLeader() {}
    BLUnit* GetLeader() const { return m_Members.empty() ? nullptr : m_Members.front(); }

    int m_iIndex;
    std::vector<BLUnit*> m_Members; // the first leads; not owned
    std::vector<D3DXVECTOR3> m_Path;
};
