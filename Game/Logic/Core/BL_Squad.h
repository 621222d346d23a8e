// Stand-in: a squad of the logic core, known by its index, with its members
// and path; it keeps its walking members together (BL_Squad.cpp).
#pragma once

#include <algorithm>
#include <map>
#include <vector>

#include "D3DX/Math/D3DX9Math.h"
#include "Logic/Map/SE_CollisionPool.h"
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
        m_StrayCounts.erase(unit);
        std::erase_if(m_MemberRequests,
                      [unit](const MemberRequest& request) { return request.Member == unit; });
    }
    // The leader's path is ready: the members follow it.
    virtual void FollowLeader() {}
    BLUnit* GetLeader() const { return m_Members.empty() ? nullptr : m_Members.front(); }
    // Every member but the leader stops following its own point.
    void ResetMemberTargets();
    // A member reports the collision pool's answer for this frame; once every
    // member has reported, stragglers moving away from the squad stand (up to
    // 9 frames) or are sent back to it, and each member carries its answer out.
    void ArrangeMembers(const BLOrderRecord& order, BLUnit* member);

    // One member's answer of the frame and its heading towards the answer's point.
    struct MemberRequest {
        BLUnit* Member = nullptr;
        BLOrderRecord Order;
        D3DXVECTOR3 Direction{0.0f, 0.0f, 0.0f};
    };
    std::vector<MemberRequest> m_MemberRequests;
    float m_fStrayThreshold = -1.0f;            // 3 cells, taken once
    std::map<const BLUnit*, int> m_StrayCounts; // frames each member has strayed

    int m_iIndex;
    std::vector<BLUnit*> m_Members; // the leader first; not owned
    std::vector<D3DXVECTOR3> m_Path;
    bool m_bSelected = false;
    // A member is marked by a mission script; the squad sits in a carrier.
    virtual bool AnyMemberFlagged() const { return false; }
    virtual BLUnit* GetCarrier() const { return nullptr; }
};
