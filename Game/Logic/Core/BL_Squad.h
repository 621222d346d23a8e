// Stand-in: a squad of the logic core, known by its index, with its members
// and path.
#pragma once

#include <algorithm>
#include <vector>

#include "D3DX/Math/D3DX9Math.h"
#include "Units/Model/BL_Unit.h"

class BLSquad {
public:
    explicit BLSquad(int index) : m_iIndex(index) {}
    virtual ~BLSquad() = default;
    // The unit leaves: no member keeps a unit that is about to go.
    virtual void RemoveUnit(BLUnit* unit) {
        unit->m_pSquad = nullptr;
        unit->m_iSquad = -1;
        std::erase(m_Members, unit);
    }
    // The leader's path is ready: the members follow it.
    virtual void FollowLeader() {}
    BLUnit* GetLeader() const { return m_Members.empty() ? nullptr : m_Members.front(); }

    int m_iIndex;
    std::vector<BLUnit*> m_Members; // the leader first; not owned
    std::vector<D3DXVECTOR3> m_Path;
    bool m_bSelected = false;
    // A member is marked by a mission script; the squad sits in a carrier.
    virtual bool AnyMemberFlagged() const { return false; }
    virtual BLUnit* GetCarrier() const { return nullptr; }
};
