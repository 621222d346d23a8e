// The squad's walking members: the answers of the collision pool are held
// until every member has reported in a frame, so that members straying from
// the squad can be held back or sent to its centre before any of them moves.
#include "Simulation/Core/BL_Squad.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Foundation/Support/BL_Util.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Net/BitStream.h"
#include "Foundation/Base/BL_NetState.h"
#include "World/Environment/BL_SquadDecal.h"
#include "World/Objects/BL_ChrEntity.h"
#include "Simulation/Core/BL_GroundHeight.h"

namespace {

// A member strays this many frames standing before it is sent back.
constexpr int MaxStrayFrames = 9;

bool HasFurtherWaypoints(const BLUnit* unit) {
    // The pending points past the current path's destination.
    const std::size_t pending = unit->m_PendingDestinations.size();
    return unit->m_nPathLegsAhead == 0 ? pending > 0 : pending > unit->m_nPathLegsAhead;
}

} // namespace

BLSquad::BLSquad(int index) : m_iIndex(index) {
    m_sClassName = "BLSquad";
}

void BLSquad::AddUnit(BLUnit* unit, bool link) {
    if (!unit)
        return;
    m_Members.push_back(unit);
    if (link)
        unit->SetSquad(this, m_iIndex);
}

void BLSquad::RemoveUnit(BLUnit* unit) {
    if (!unit)
        return;
    if (m_bNetwork && unit->ShouldSendNetMessage())
        if (BitStream* stream = BLNetBeginMessage(MessageRemoveMember, MessageSendMode)) {
            stream->Write(static_cast<std::int32_t>(m_iIndex));
            stream->Write(static_cast<std::int32_t>(unit->GetNetId()));
        }
    unit->SetSquad(nullptr, -1);
    std::erase(m_Members, unit);
    m_StrayCounts.erase(unit);
    std::erase_if(m_MemberRequests,
                  [unit](const MemberRequest& request) { return request.Member == unit; });
}

BLUnit* BLSquad::GetCarrier() const {
    for (const BLUnit* member : m_Members)
        if (member->m_pBunker)
            return member->m_pBunker;
    return nullptr;
}

void BLSquad::SetPathRequested(bool requested) {
    if (m_bInPathRequested)
        return;
    m_bInPathRequested = true;
    for (BLUnit* member : m_Members) {
        member->m_bPathRequested = requested;
        if (member->m_pSquad && member->m_pSquad != this)
            member->m_pSquad->SetPathRequested(requested);
    }
    m_bInPathRequested = false;
}

void BLSquad::ResetMemberTargets() {
    for (std::size_t i = 1; i < m_Members.size(); ++i) {
        m_Members[i]->m_bOwnDestination = false;
        m_Members[i]->m_vOwnDestination = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    }
}

void BLSquad::ArrangeMembers(const BLOrderRecord& order, BLUnit* member) {
    if (!member)
        return;
    if (m_fStrayThreshold < 0.0f && g_pBLAI && g_pBLAI->m_pPathFinder)
        m_fStrayThreshold = 3.0f * g_pBLAI->m_pPathFinder->m_fCellSizeX;
    // A member that reports again before the others did (one of them is
    // hidden or stands outside the frame's loop) does not wait for them:
    // what was collected is carried out first.
    for (const MemberRequest& request : m_MemberRequests) {
        if (request.Member == member) {
            std::vector<MemberRequest> held;
            held.swap(m_MemberRequests);
            for (const MemberRequest& old : held)
                old.Member->ExecuteOrder(old.Order);
            break;
        }
    }
    MemberRequest request;
    request.Member = member;
    request.Order = order;
    if (order.Kind == 1 || order.Kind == 2) {
        D3DXVECTOR3 d = order.Point - member->GetPosition();
        if (D3DXVec3Length(&d) > 0.0f)
            D3DXVec3Normalize(&d, &d);
        request.Direction = d;
    }
    m_MemberRequests.push_back(request);
    if (m_MemberRequests.size() < m_Members.size())
        return;

    const D3DXVECTOR3 centre =
        g_pBLAI ? g_pBLAI->GetUnitsBoxCentre(m_Members) : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    std::vector<MemberRequest> requests;
    requests.swap(m_MemberRequests);
    for (MemberRequest& r : requests) {
        BLUnit* unit = r.Member;
        int& strays = m_StrayCounts[unit];
        bool straying = false;
        if (r.Order.Kind == 1 || r.Order.Kind == 2) {
            const float dx = r.Order.Point.x - centre.x, dz = r.Order.Point.z - centre.z;
            D3DXVECTOR3 away = unit->GetPosition() - centre;
            if (D3DXVec3Length(&away) > 0.0f)
                D3DXVec3Normalize(&away, &away);
            straying = g_pBLAI && std::sqrt(dx * dx + dz * dz) > m_fStrayThreshold &&
                       !HasFurtherWaypoints(unit) && D3DXVec3Dot(&r.Direction, &away) > 0.0f;
        }
        if (straying && strays + 1 < MaxStrayFrames + 1) {
            strays += 1;
            r.Order.Kind = 0;
            unit->m_fAttackPause = 0.01f;
        } else if (straying) {
            strays = MaxStrayFrames;
            r.Order.Kind = 6;
            r.Order.Point = g_pBLAI->GetWalkablePointWithColl(unit, centre);
        } else {
            strays = 0;
        }
        unit->ExecuteOrder(r.Order);
    }
    // The list's room is kept for the next round (every frame) unless an
    // order started a new round meanwhile.
    requests.clear();
    if (m_MemberRequests.empty())
        m_MemberRequests.swap(requests);
}

namespace {

D3DXVECTOR3 MovementPoint(const BLUnit* unit) {
    return unit->m_pModel ? unit->m_pModel->m_vMoveTarget : unit->GetPosition();
}

void SetMovementPoint(BLUnit* unit, const D3DXVECTOR3& point) {
    if (unit->m_pModel)
        unit->m_pModel->SetMoveTarget(point);
}

} // namespace

// Where a member is bound when its leader's path comes: a follow point not
// answered yet stays; a path delivered but not yet taken, or one being
// walked, ends where the member goes; else its movement point. (Walking
// moves the movement point from waypoint to waypoint, and a follow makes it
// the leader's position: neither is where the member goes.)
D3DXVECTOR3 BLSquad::GoalOf(const BLUnit* member) {
    if (member->m_bOwnDestination)
        return member->m_vOwnDestination;
    if ((member->m_bPathStepFirst || member->m_bPathStepSecond) && !member->m_Path.empty())
        return member->m_Path.back();
    const std::vector<D3DXVECTOR3>& pending = member->m_PendingDestinations;
    const std::size_t legs = std::min(member->m_nPathLegsAhead, pending.size());
    if (legs > 0)
        return pending[legs - 1];
    return MovementPoint(member);
}

bool BLSquad::SendMemberOnAlone(BLUnit* unit) {
    if (!unit || !unit->m_pSquad || unit->IsSquadLeader() || !g_pBLAI)
        return false;
    const D3DXVECTOR3 goal = GoalOf(unit);
    unit->m_bOwnDestination = false;
    SetMovementPoint(unit, goal);
    g_pBLAI->RequestPath(goal, unit);
    return true;
}

namespace {

// Whether the unit can walk the straight segment between the two points.
bool IsStraightWayUsable(const BLUnit* unit, const D3DXVECTOR3& from, const D3DXVECTOR3& to) {
    if (!g_pBLAI || !g_pBLAI->m_pPathFinder)
        return true;
    std::vector<PathCell> cells;
    g_pBLAI->SegmentCells({from.x, from.z}, {to.x, to.z}, cells);
    return g_pBLAI->m_pPathFinder->IsPathPassable(cells, unit->m_iUnitKind, false);
}

} // namespace

D3DXVECTOR3 BLSquad::GetCenter() const {
    D3DXVECTOR3 sum(0.0f, 0.0f, 0.0f);
    if (m_Members.empty())
        return sum;
    for (const BLUnit* member : m_Members)
        sum += member->GetPosition();
    return sum / static_cast<float>(m_Members.size());
}

float BLSquad::GetHitPoints() const {
    float sum = 0.0f;
    for (const BLUnit* member : m_Members)
        sum += member->m_fHealth;
    return sum;
}

float BLSquad::GetMaxHitPoints() const {
    const BLUnit* leader = GetLeader();
    return leader ? static_cast<float>(m_iSize) * leader->m_fMaxHealth : 1.0f;
}

bool BLSquad::AnyMemberBusy() const {
    return std::any_of(m_Members.begin(), m_Members.end(),
                       [](const BLUnit* unit) { return unit->m_pMotherBuildingUnit != nullptr; });
}

void BLSquad::SetMembersFlag(bool hidden) {
    for (BLUnit* member : m_Members)
        member->SetHidden(hidden);
}

void BLSquad::MembersTargetUnit(BLUnit* unit) {
    for (BLUnit* member : m_Members)
        member->TurnTowardsUnit(unit);
}

std::vector<D3DXVECTOR3> BLSquad::SpotsAround(const D3DXVECTOR3& point) const {
    std::vector<D3DXVECTOR3> spots;
    spots.reserve(m_Members.size());
    const std::size_t n = m_Members.size();
    const float step = n > 1 ? D3DX_PI / static_cast<float>(n - 1) : 0.0f;
    float ox = 200.0f, oz = 0.0f, angle = 0.0f;
    for (BLUnit* member : m_Members) {
        if (!member->GetSquad() || member->IsSquadLeader()) {
            spots.push_back(point);
            continue;
        }
        D3DXVECTOR3 q(point.x + ox, point.y, point.z + oz);
        if (!IsStraightWayUsable(member, point, q) && g_pBLAI)
            q = g_pBLAI->GetWalkablePointWithColl(member, q);
        q.y = BLGroundHeight::At(q.x, q.z);
        spots.push_back(q);
        angle += step;
        const float c = std::cos(angle), s = std::sin(angle);
        const float x = c * ox - s * oz;
        oz = s * ox + c * oz;
        ox = x;
    }
    return spots;
}

void BLSquad::PlaceMembersAround(const D3DXVECTOR3& point) {
    const std::vector<D3DXVECTOR3> spots = SpotsAround(point);
    for (std::size_t i = 0; i < spots.size(); ++i)
        SetMovementPoint(m_Members[i], spots[i]);
}

void BLSquad::FollowLeader() {
    if (m_Members.size() < 2)
        return;
    BLUnit* leader = m_Members.front();
    const D3DXVECTOR3 position = leader->GetPosition();
    m_Path.clear();
    m_Path.push_back(position);
    m_Path.insert(m_Path.end(), leader->m_Path.begin(), leader->m_Path.end());
    std::vector<D3DXVECTOR3> spots;
    for (std::size_t i = 1; i < m_Members.size(); ++i) {
        BLUnit* member = m_Members[i];
        // A member taking a bunker over stays by it: walking off would give
        // the capture up, and the squad's order was to take it.
        if (member->m_pCaptureObject)
            continue;
        D3DXVECTOR3 goal = GoalOf(member);
        // A member never given a point (only its leader was sent) still has
        // none: it takes its spot around where the leader goes instead of
        // walking to the corner of the map.
        if (BL_Util::IsOrigin(goal)) {
            if (spots.empty())
                spots = SpotsAround(leader->m_Path.empty() ? position : leader->m_Path.back());
            goal = spots[i];
        }
        if (!member->m_bOwnDestination)
            member->m_bFollowNotStepped = true;
        member->m_vOwnDestination = goal;
        member->m_bOwnDestination = true;
        SetMovementPoint(member, position);
        if (g_pBLAI)
            g_pBLAI->RequestPath(position, member);
        const BLSquad* own = member->GetSquad();
        const BLUnit* guide = own && own != this && own->GetLeader() ? own->GetLeader() : leader;
        member->m_iMoveType = guide->m_iMoveType;
        // Only a sent unit leaves Idle for Move: a member that stood while its
        // leader set off would never walk the route it is given.
        member->m_bSent = true;
    }
}

void BLSquad::PlaceOnWalkableMap(bool place, bool cancel) {
    if (!place) {
        for (BLUnit* member : m_Members)
            member->PlaceOnWalkableMap(false, cancel);
        return;
    }
    BLUnit* leader = GetLeader();
    if (!leader)
        return; // nobody to gather around
    ResetMemberTargets();
    const D3DXVECTOR3 position = leader->GetPosition();
    m_Path.assign(2, position);
    PlaceMembersAround(position);
    leader->PlaceOnWalkableMap(place, cancel);
    for (std::size_t i = 1; i < m_Members.size(); ++i) {
        BLUnit* member = m_Members[i];
        const D3DXVECTOR3 point = MovementPoint(member);
        if (IsStraightWayUsable(member, member->GetPosition(), point))
            member->m_Path.clear();
        else if (g_pBLAI)
            g_pBLAI->RequestPath(point, member);
    }
}

void BLSquad::UpdateRingDecals() {
    const BLUnit* leader = GetLeader();
    if (!leader || leader->GetOwnership() == BLOwnership::Outside ||
        leader->GetSelectionFlag() == 0)
        return;
    std::vector<BLSquadDecal*> rings;
    for (BLUnit* member : m_Members)
        if (BLSquadDecal* ring = RingDecalOf(member)) {
            ring->Reset();
            rings.push_back(ring);
        }
    for (std::size_t i = 0; i < rings.size(); ++i)
        for (std::size_t j = i + 1; j < rings.size(); ++j) {
            rings[i]->ClipAgainst(*rings[j]);
            rings[j]->ClipAgainst(*rings[i]);
        }
}

BLSquadDecal* BLSquad::RingDecalOf(BLUnit* member) const {
    return member ? member->m_pSquadDecal : nullptr;
}
