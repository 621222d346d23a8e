// The squad's walking members: the answers of the collision pool are held
// until every member has reported in a frame, so that members straying from
// the squad can be held back or sent to its centre before any of them moves.
#include "Logic/Core/BL_Squad.h"

#include <cmath>

#include "Logic/Core/BL_AI.h"
#include "Logic/Map/BL_PathFinder.h"

namespace {

// A member strays this many frames standing before it is sent back.
constexpr int MaxStrayFrames = 9;

bool HasFurtherWaypoints(const BLUnit* unit) {
    // The pending points past the current path's destination.
    const std::size_t pending = unit->m_PendingDestinations.size();
    return unit->m_nPathLegsAhead == 0 ? pending > 0 : pending > unit->m_nPathLegsAhead;
}

} // namespace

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
}
