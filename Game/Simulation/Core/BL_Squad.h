// A squad of infantry: itself a unit, it holds its members (the leader
// first), moves the leader along a path, spreads the others around it, keeps
// them together while they walk, draws their rings as one outline and
// answers hit points for the whole squad. Members are not owned.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "D3DX/Math/D3DX9Math.h"
#include "Simulation/Map/SE_CollisionPool.h"
#include "Units/Model/BL_Unit.h"

class BLSquadDecal;

class BLSquad : public BLUnit {
public:
    static constexpr int MessageRemoveMember = 119;
    static constexpr int MessageSendMode = 0x1003; // reliable, per-frame pool

    explicit BLSquad(int index = -1);
    ~BLSquad() override = default;

    // ---- Squads are not stored as units ----
    void Load(TXMLNode*) override {}
    void LoadState(TXMLNode*) override {}
    TXMLNode* Save(TXMLNode*) override { return nullptr; }
    TXMLNode* SaveState(TXMLNode*) override { return nullptr; }

    // ---- Membership ----
    // Appends the unit; with link set it also belongs to this squad.
    void AddUnit(BLUnit* unit, bool link);
    // The unit leaves (every entry of it); the peer learns of it when this
    // squad's removals are sent and the unit's changes are.
    virtual void RemoveUnit(BLUnit* unit);
    BLUnit* GetLeader() const { return m_Members.empty() ? nullptr : m_Members.front(); }
    int GetMemberCount() const { return static_cast<int>(m_Members.size()); }

    // ---- Queries ----
    // The mean of the members' positions; (0, 0, 0) for an empty squad.
    D3DXVECTOR3 GetCenter() const;
    float GetHitPoints() const;
    // The full strength times the leader's maximum; 1 for an empty squad.
    float GetMaxHitPoints() const;
    // Some member is hidden.
    virtual bool AnyMemberFlagged() const {
        return std::any_of(m_Members.begin(), m_Members.end(),
                           [](const BLUnit* unit) { return unit->m_bHidden; });
    }
    // The bunker that holds a member, from the first member inside one.
    virtual BLUnit* GetCarrier() const;
    // Some member still refers to the building that produced it.
    bool AnyMemberBusy() const;

    // ---- Actions on all members ----
    void SetMembersFlag(bool hidden);
    void MembersTargetUnit(BLUnit* unit);
    // Every member's path-requested byte; a member of another squad passes
    // the value on to it, and no squad is entered twice.
    void SetPathRequested(bool requested) override;
    // Every member but the leader stops following its own point.
    void ResetMemberTargets();

    // ---- Placement and movement ----
    // Gives every member a point to move to: the leader the point itself,
    // the others 200 units away at growing angles, or the nearest free point
    // when the straight way there is not walkable.
    void PlaceMembersAround(const D3DXVECTOR3& point);
    // Those points, one per member in order, without giving them.
    std::vector<D3DXVECTOR3> SpotsAround(const D3DXVECTOR3& point) const;
    // With place set the members gather around the leader, each walking
    // straight or by a path; without it every member is placed where it is.
    void PlaceOnWalkableMap(bool place, bool cancel) override;
    // The leader's path is ready: the others follow it from the squad's position.
    virtual void FollowLeader();
    // Where a member is bound: its follow point while that is not answered,
    // the end of the path it was given or walks, else its movement point.
    static D3DXVECTOR3 GoalOf(const BLUnit* member);
    // A member that does not lead and must search its way again (it left its
    // building, or its route ran out) asks for its own path to where it is
    // bound; only a leader or a unit without a squad re-sends its squad.
    // False when the unit is not such a member.
    static bool SendMemberOnAlone(BLUnit* unit);
    // A member reports the collision pool's answer for this frame; once every
    // member has reported, stragglers moving away from the squad stand (up to
    // 9 frames) or are sent back to it, and each member carries its answer out.
    void ArrangeMembers(const BLOrderRecord& order, BLUnit* member);
    // While the leader is active and selected, the members' rings are reset
    // and clipped against each other so that they draw one outline.
    void UpdateRingDecals();
    // A member's ring; null while units draw no rings.
    virtual BLSquadDecal* RingDecalOf(BLUnit* member) const;

    // ---- Selection: the squad's own mark ----
    void SetSelectionFlag(int flag) override { m_bSelected = flag != 0; }
    int GetSelectionFlag() const override { return m_bSelected ? 1 : 0; }

    // One member's answer of the frame and its heading towards the answer's point.
    struct MemberRequest {
        BLUnit* Member = nullptr;
        BLOrderRecord Order;
        D3DXVECTOR3 Direction{0.0f, 0.0f, 0.0f};
    };
    std::vector<MemberRequest> m_MemberRequests;
    float m_fStrayThreshold = -1.0f;            // 3 cells, taken once
    std::map<const BLUnit*, int> m_StrayCounts; // frames each member has strayed

    int m_iIndex;                   // the number in the logic core's squad table
    int m_iSize = 0;                // full strength, from the squad-size table
    bool m_bNetwork = false;        // members' removals are sent to the peer
    std::vector<BLUnit*> m_Members; // the leader first; not owned
    bool m_bSelected = false;
    bool m_bInPathRequested = false; // guards SetPathRequested against cycles
};
