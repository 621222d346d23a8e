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
    // The leader's path is ready: the others follow it from the squad's position.
    virtual void FollowLeader();
    BLUnit* GetLeader() const { return m_Members.empty() ? nullptr : m_Members.front(); }
    // Appends the unit; with link set it also belongs to this squad.
    void AddUnit(BLUnit* unit, bool link) {
        if (!unit)
            return;
        m_Members.push_back(unit);
        if (link) {
            unit->m_pSquad = this;
            unit->m_iSquad = m_iIndex;
        }
    }
    int GetMemberCount() const { return static_cast<int>(m_Members.size()); }
    // The mean of the members' positions; (0, 0, 0) for an empty squad.
    D3DXVECTOR3 GetCenter() const;
    float GetHitPoints() const;
    // The full strength times the leader's maximum; 1 for an empty squad.
    float GetMaxHitPoints() const;
    // Some member still refers to the building that produced it.
    bool AnyMemberBusy() const;
    void SetMembersFlag(bool hidden);
    void MembersTargetUnit(BLUnit* unit);
    // Gives every member a point to move to: the leader the point itself,
    // the others 200 units away at growing angles, or the nearest free point
    // when the straight way there is not walkable.
    void PlaceMembersAround(const D3DXVECTOR3& point);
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
    int m_iSize = 0;                // full strength, from the squad-size table
    bool m_bNetwork = false;        // members' removals are sent to the peer
    std::vector<BLUnit*> m_Members; // the leader first; not owned
    std::vector<D3DXVECTOR3> m_Path;
    bool m_bSelected = false;
    // A member is marked by a mission script; the squad sits in a carrier.
    virtual bool AnyMemberFlagged() const {
        return std::any_of(m_Members.begin(), m_Members.end(),
                           [](const BLUnit* unit) { return unit->m_bHidden; });
    }
    virtual BLUnit* GetCarrier() const { return nullptr; }
};
