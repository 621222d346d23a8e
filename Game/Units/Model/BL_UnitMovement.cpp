// A unit in the Move state walks and turns: the choice between a straight
// step and a turning arc, the step with its arrival test, the advance to the
// next destination, the end of a move, the relocation of a unit that stands
// on a taken cell, the turn towards a target heading, and where a move is
// bound in the end. Every step registers the unit with the collision pool;
// ApplyPendingOrder carries out the pool's answer after it has solved.
#include <algorithm>
#include <cmath>
#include <utility>

#include "Foundation/Base/BL_GameState.h"
#include "Foundation/Support/BL_Util.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/Match/BL_Task.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Map/SE_CollisionPool.h"
#include "Units/Model/BL_Unit.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Objects/BL_ChrEntity.h"
#include "Simulation/Core/BL_GroundHeight.h"

namespace {

float AngleDiffDegrees(float a, float b) {
    float d = std::fmod(b - a, 360.0f);
    if (d > 180.0f)
        d -= 360.0f;
    else if (d < -180.0f)
        d += 360.0f;
    return d;
}

using BL_Util::IsOrigin;

bool IsEditorOn() {
    return g_pGameState && g_pGameState->Editing();
}

// The heading (degrees) of a ground-plane direction: 0 along +z, 90 along +x.
float YawOf(float x, float z) {
    return D3DXToDegree(std::atan2(x, z));
}

SECollisionPool* Pool() {
    return g_pBLAI ? g_pBLAI->m_pCollisionPool : nullptr;
}

} // namespace

// ---- Turning ----

bool BLUnit::IsTurnComplete() const {
    return AngleDiffDegrees(GetRotation().y, m_fTargetYaw) * m_fYawDifference <= 0.0f;
}

void BLUnit::TurnTo(float yaw) {
    m_fTargetYaw = yaw;
    m_fYawDifference = AngleDiffDegrees(GetRotation().y, yaw);
    m_bTurnPending = true;
}

void BLUnit::StepTurn(float ticks) {
    const float sign = m_fYawDifference > 0.0f ? 1.0f : m_fYawDifference < 0.0f ? -1.0f : 0.0f;
    const float speed = m_pModel ? m_pModel->m_fRotationSpeed : 0.0f;
    const float step = speed * ticks * sign * GetTypeRotateSpeedFactor();
    const float yaw = GetRotation().y;
    if (AngleDiffDegrees(yaw + step, m_fTargetYaw) * m_fYawDifference <= 0.0f) {
        SetRotation(D3DXVECTOR3(0.0f, m_fTargetYaw, 0.0f));
        m_bTurn = false;
        m_bTurnPending = false;
    } else {
        Rotate(D3DXVECTOR3(0.0f, step, 0.0f));
    }
}

void BLUnit::UpdateTurn(float ticks) {
    if (!IsEditorOn() && m_bTurnPending)
        StepTurn(ticks);
}

// ---- Walking ----

namespace {

// Aims the unit at a point: its movement direction, and the turn towards it.
void AimAt(BLUnit* unit, const D3DXVECTOR3& point) {
    const D3DXVECTOR3 p = unit->GetPosition();
    D3DXVECTOR3 d(point.x - p.x, 0.0f, point.z - p.z);
    const float length = std::sqrt(d.x * d.x + d.z * d.z);
    if (!(length > 0.0f)) {
        unit->m_bTurn = false; // already there: nothing to turn to
        return;
    }
    d /= length;
    unit->m_vMoveDirection = d;
    unit->m_fTargetYaw = YawOf(d.x, d.z);
    unit->m_fYawDifference = AngleDiffDegrees(unit->GetRotation().y, unit->m_fTargetYaw);
    unit->m_bTurn = true;
}

} // namespace

// Where the unit is bound next: its first pending destination, or on its
// last leg its move target.
static D3DXVECTOR3 NextDestination(const BLUnit* unit) {
    if (!unit->m_PendingDestinations.empty())
        return unit->m_PendingDestinations.front();
    return unit->m_pModel ? unit->m_pModel->m_vMoveTarget : unit->GetPosition();
}

// The point a new path for the current leg must lead to: the destination of
// the path being walked, not one of its own points (a search for those would
// leave the rest of the old path standing between the unit and its
// destination), else the front destination, else the move target.
static D3DXVECTOR3 LegDestination(const BLUnit* unit) {
    const std::vector<D3DXVECTOR3>& pending = unit->m_PendingDestinations;
    const std::size_t legs = std::min(unit->m_nPathLegsAhead, pending.size());
    if (legs > 0)
        return pending[legs - 1];
    return NextDestination(unit);
}

// A path the path finder has just delivered becomes the destinations to walk:
// its first point is where the unit stands, the last replaces the
// destination it was asked for (the search may have moved it next to a
// blocked goal), and so do the points of the path walked so far.
static void TakeNewPath(BLUnit* unit) {
    if (!(unit->m_bPathStepFirst || unit->m_bPathStepSecond))
        return;
    unit->m_bPathStepFirst = unit->m_bPathStepSecond = false;
    if (unit->m_Path.empty())
        return;
    std::vector<D3DXVECTOR3> points = unit->m_Path;
    unit->m_Path.clear();
    const D3DXVECTOR3 p = unit->GetPosition();
    if (points.size() > 1 && points.front().x == p.x && points.front().z == p.z)
        points.erase(points.begin());
    std::vector<D3DXVECTOR3>& pending = unit->m_PendingDestinations;
    const std::size_t replaced =
        std::min(std::max<std::size_t>(unit->m_nPathLegsAhead, 1), pending.size());
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(replaced));
    pending.insert(pending.begin(), points.begin(), points.end());
    if (unit->m_pModel)
        unit->m_pModel->SetMoveTarget(pending.front());
    AimAt(unit, pending.front());
    pending.erase(pending.begin());
    unit->m_nPathLegsAhead = points.size() - 1;
    unit->m_bArcRecheck = true;
}

void BLUnit::RequestPathToDestination() {
    if (!g_pBLAI || !m_pModel)
        return;
    SetPathRequested(true);
    g_pBLAI->RequestPath(m_pModel->m_vMoveTarget, this);
}

void BLUnit::ForgetRoute() {
    m_PendingDestinations.clear();
    m_nPathLegsAhead = 0;
    m_Path.clear();
    m_bPathStepFirst = m_bPathStepSecond = false;
    m_bSent = false;
}

void BLUnit::StopWhereItStands() {
    ForgetRoute();
    PlaceOnWalkableMap(true, true);
}

bool BLUnit::GetMoveDestination(D3DXVECTOR3& destination) const {
    if (!m_FinishPoints.empty()) {
        destination = m_FinishPoints.back();
        return true;
    }
    if (!m_PendingDestinations.empty()) {
        destination = m_PendingDestinations.back();
        return true;
    }
    // Sent, it waits for its path: the move target may still be the old one.
    if (g_pBLAI && g_pBLAI->FindPathRequestTarget(this, destination))
        return true;
    // On its last leg the move target is the destination; once the unit has
    // passed it the move is over.
    if (!m_pModel || (m_iUnitState != BLUnitState::Move && !m_bSent))
        return false;
    const D3DXVECTOR3 target = m_pModel->m_vMoveTarget;
    const D3DXVECTOR3 p = GetPosition();
    const D3DXVECTOR3 ahead(target.x - p.x, 0.0f, target.z - p.z);
    if (ahead.x * ahead.x + ahead.z * ahead.z < 1.0f)
        return false;
    destination = target;
    return true;
}

void BLUnit::UpdateMovement(float ticks) {
    TakeNewPath(this);
    if (m_fTurnRadius > 0.0f && m_bArcRecheck) {
        m_bUseArc = false;
        BLPathFinder* finder = g_pBLAI ? g_pBLAI->m_pPathFinder.get() : nullptr;
        const D3DXVECTOR3 start = GetPosition();
        const D3DXVECTOR3 target =
            m_PendingDestinations.empty() ? start : m_PendingDestinations.front();
        const float dx = target.x - start.x, dz = target.z - start.z;
        const float distance = std::sqrt(dx * dx + dz * dz);
        const bool wanted =
            !m_PendingDestinations.empty() && m_pModel && distance >= 2.0f * m_fTurnRadius;
        if (wanted && g_pBLAI) {
            const float yaw = GetRotation().y;
            const int side = AngleDiffDegrees(yaw, YawOf(dx, dz)) >= 0.0f ? 1 : -1;
            // The search marks are shared with the path worker's searches,
            // which run under the request lock.
            std::lock_guard requests(g_pBLAI->m_RequestLock);
            g_pBLAI->MarkNearbyUnitsOnGrid(this);
            const float r = m_fTurnRadius;
            const float h = D3DXToRadian(yaw);
            // The circle the unit turns on lies on its turning side.
            const D3DXVECTOR3 centre(start.x + side * r * std::cos(h), start.y,
                                     start.z - side * r * std::sin(h));
            const float cx = target.x - centre.x, cz = target.z - centre.z;
            const float d = std::sqrt(cx * cx + cz * cz);
            if (d > r) {
                const float startAngle = std::atan2(start.x - centre.x, start.z - centre.z);
                const float tangentAngle =
                    std::atan2(cx, cz) - static_cast<float>(side) * std::acos(r / d);
                float turn = (tangentAngle - startAngle) * static_cast<float>(side);
                turn = std::fmod(turn, 2.0f * D3DX_PI);
                if (turn < 0.0f)
                    turn += 2.0f * D3DX_PI;
                const D3DXVECTOR3 tangent(centre.x + r * std::sin(tangentAngle), 0.0f,
                                          centre.z + r * std::cos(tangentAngle));
                const float headingAngle = tangentAngle + side * D3DX_PI / 2.0f;
                const D3DXVECTOR3 heading(std::sin(headingAngle), 0.0f, std::cos(headingAngle));
                const float line = std::sqrt(std::max(d * d - r * r, 0.0f));
                const D3DXVECTOR3 end = tangent + heading * line;
                const float miss = std::sqrt((end.x - target.x) * (end.x - target.x) +
                                             (end.z - target.z) * (end.z - target.z));
                if (miss <= distance / 50.0f) {
                    D3DXVECTOR3 t = tangent;
                    t.y = BLGroundHeight::At(t.x, t.z);
                    D3DXVECTOR3 e = target;
                    e.y = BLGroundHeight::At(e.x, e.z);
                    // The arc is driven as well as the line: it must not
                    // cross a wall or a unit either.
                    std::vector<D3DXVECTOR3>& points = g_pBLAI->m_WalkPoints;
                    points.clear();
                    const int pieces = std::max(1, static_cast<int>(turn * r / 50.0f));
                    for (int k = 0; k <= pieces; ++k) {
                        const float angle = startAngle + static_cast<float>(side) * turn *
                                                             static_cast<float>(k) /
                                                             static_cast<float>(pieces);
                        points.emplace_back(centre.x + r * std::sin(angle), 0.0f,
                                            centre.z + r * std::cos(angle));
                    }
                    points.push_back(t);
                    points.push_back(e);
                    if (m_bWalkAnywhere || g_pBLAI->IsSegmentWalkable(m_iUnitKind)) {
                        m_Arc.Start = start;
                        m_Arc.Destination = target;
                        m_Arc.Centre = centre;
                        m_Arc.Tangent = t;
                        m_Arc.ArcLength = turn * r;
                        m_Arc.TotalLength = m_Arc.ArcLength + line;
                        m_Arc.StartAngle = startAngle;
                        m_Arc.FinalHeading = heading;
                        m_Arc.Side = side;
                        m_Arc.Progress = 0.0f;
                        m_bUseArc = true;
                        m_bArcRecheck = false;
                        // The front destination is the arc's: it is walked now.
                        if (!m_PendingDestinations.empty()) {
                            if (m_pModel)
                                m_pModel->SetMoveTarget(m_PendingDestinations.front());
                        }
                    }
                }
            }
            if (finder)
                finder->ClearMarks();
        }
    }
    if (m_fTurnRadius > 0.0f && m_bUseArc)
        MoveAlongPath(ticks);
    else
        MoveDirect(ticks);
}

// The end of a leg: the next destination, the rest of the path, or the end
// of the move.
static void Arrive(BLUnit* unit) {
    unit->SetPathRequested(false);
    if (!unit->m_PendingDestinations.empty()) {
        const D3DXVECTOR3 next = unit->m_PendingDestinations.front();
        if (unit->m_pModel)
            unit->m_pModel->SetMoveTarget(next);
        AimAt(unit, next);
        unit->m_PendingDestinations.erase(unit->m_PendingDestinations.begin());
        if (unit->m_nPathLegsAhead > 0)
            --unit->m_nPathLegsAhead;
        unit->m_bArcRecheck = true;
    } else if (!unit->m_Path.empty()) {
        const D3DXVECTOR3 last = unit->m_Path.back();
        unit->m_Path.pop_back();
        // A follower goes on alone: sending it would send its whole squad.
        if (unit->m_pSquad && !unit->IsSquadLeader()) {
            if (unit->m_pModel)
                unit->m_pModel->SetMoveTarget(last);
            if (g_pBLAI)
                g_pBLAI->RequestPath(last, unit);
        } else if (g_pBLAI) {
            g_pBLAI->SendUnitToPoint(unit, last);
        }
    } else {
        unit->m_Arc = BLUnit::ArcPlan{};
        unit->m_bUseArc = false;
        unit->m_bActionArrived = true; // a mission route takes its next step
        if (!unit->StartNextTask()) {
            unit->m_iMoveType = 0;
            D3DXVECTOR3 free(0.0f, 0.0f, 0.0f);
            if (unit->m_bFaceAfterArrival) {
                unit->m_bFaceAfterArrival = false;
                unit->m_bForcedTurn = true;
                const D3DXVECTOR3 p = unit->GetPosition();
                unit->m_fTargetYaw = YawOf(unit->m_vFacing.x - p.x, unit->m_vFacing.z - p.z);
                unit->m_fYawDifference =
                    AngleDiffDegrees(unit->GetRotation().y, unit->m_fTargetYaw);
            } else if (unit->m_bRelocating) {
                unit->PlaceOnWalkableMap(true, true);
            } else if (!unit->m_bWalkAnywhere && !unit->IsPositionFree(free)) {
                if (unit->m_pModel)
                    unit->m_pModel->SetMoveTarget(free);
                unit->RequestPathToDestination();
            } else {
                unit->SetUnitState(BLUnitState::Idle);
                unit->m_bTurn = false;
                unit->OrderAttack(nullptr);
                unit->UpdateCover();
            }
        }
    }
    unit->m_bMovedThisFrame = true;
    if (unit->m_pSquad && unit->m_pSquad->GetLeader())
        unit->m_pSquad->ResetMemberTargets();
}

// Whether the point is where the squad's path starts: the leader's position
// when its path came.
static bool IsSquadPosition(const BLSquad* squad, const D3DXVECTOR3& point) {
    return squad && !squad->m_Path.empty() && squad->m_Path.front().x == point.x &&
           squad->m_Path.front().z == point.z;
}

static void RegisterStanding(BLUnit* unit) {
    if (SECollisionPool* pool = Pool())
        pool->AddUnit(BLOrderRecord{}, unit);
}

static void RegisterMove(BLUnit* unit, const D3DXVECTOR3& point) {
    if (SECollisionPool* pool = Pool()) {
        BLOrderRecord request;
        request.Kind = 1;
        request.Point = point;
        pool->AddUnit(request, unit);
    }
}

// The step length of this frame: the speed in world units a second, changed
// by the slope ahead.
static float StepLength(const BLUnit* unit, float ticks) {
    const float slope = unit->GetSlopeAdjustedSpeed() - unit->m_fSpeed;
    return unit->m_fSpeed / 60.0f * (1.0f + slope) * ticks;
}

void BLUnit::MoveDirect(float ticks) {
    if (IsEditorOn() || !m_pModel || !m_pModel->m_bMovable || m_iUnitState != BLUnitState::Move)
        return;
    if (m_fAttackPause > 0.0f || m_bPathRequested) {
        RegisterStanding(this);
        return;
    }
    m_bMovedThisFrame = false;
    const bool followNotStepped = std::exchange(m_bFollowNotStepped, false);
    if (m_bTurn) {
        StepTurn(ticks);
        if (m_iUnitKind == BLUnitKind::Vehicle && m_bTurn) {
            RegisterStanding(this);
            return;
        }
    }
    const D3DXVECTOR3 position = GetPosition();
    const float length = StepLength(this, ticks);
    D3DXVECTOR3 candidate = position + m_vMoveDirection * length;
    const D3DXVECTOR3 target = m_pModel->m_vMoveTarget;
    const D3DXVECTOR3 ahead(target.x - candidate.x, 0.0f, target.z - candidate.z);
    if (ahead.x * m_vMoveDirection.x + ahead.z * m_vMoveDirection.z < 0.0f) {
        // A follower still walking out of its building, just bound on to its
        // own point, has its movement point, the squad's position, set
        // without being turned towards it: lying behind it, that point was
        // not passed. It stands while its way is searched; ending its walk
        // would drop every follow point of the squad, and the answers would
        // lead all the men out of the building to the squad's position.
        if (followNotStepped && m_pMotherBuildingUnit && m_bOwnDestination &&
            IsSquadPosition(m_pSquad, target) && g_pBLAI && g_pBLAI->HasPathRequestOf(this)) {
            RegisterStanding(this);
            return;
        }
        Arrive(this);
        if (m_iUnitState == BLUnitState::Move)
            RegisterStanding(this);
        return;
    }
    if (!m_PendingDestinations.empty()) {
        const float tx = target.x - position.x, tz = target.z - position.z;
        const float toTarget = std::sqrt(tx * tx + tz * tz);
        if (length > toTarget) {
            D3DXVECTOR3 leg = m_PendingDestinations.front() - target;
            leg.y = 0.0f;
            const float legLength = std::sqrt(leg.x * leg.x + leg.z * leg.z);
            D3DXVECTOR3 turned = target;
            if (legLength > 0.0f)
                turned += leg * ((length - toTarget) / legLength);
            std::vector<PathCell> cells;
            bool passable = false;
            if (g_pBLAI) {
                g_pBLAI->SegmentCells({position.x, position.z}, {turned.x, turned.z}, cells);
                passable = g_pBLAI->m_pPathFinder->IsPathPassable(cells, m_iUnitKind, false);
            }
            candidate = passable ? turned : D3DXVECTOR3(position.x, candidate.y, position.z);
        }
    }
    const D3DXVECTOR3 moved = candidate - position;
    if (moved.x * moved.x + moved.y * moved.y + moved.z * moved.z < 0.001f * 0.001f)
        candidate = position;
    RegisterMove(this, candidate);
}

void BLUnit::MoveAlongPath(float ticks) {
    if (IsEditorOn() || !m_pModel || !m_pModel->m_bMovable || m_iUnitState != BLUnitState::Move)
        return;
    m_bMovedThisFrame = false;
    if (m_bPathRequested) {
        RegisterStanding(this);
        return;
    }
    if (m_bUseArc && m_PendingDestinations.empty()) {
        m_iMoveType = 0;
        m_bUseArc = false;
        Arrive(this);
        UpdateCover();
        return;
    }
    if (m_fAttackPause > 0.0f) {
        RegisterStanding(this);
        return;
    }
    float step;
    if (m_Arc.Progress < m_Arc.ArcLength) {
        step = ticks * (m_Arc.Progress / m_Arc.ArcLength * 0.3f + 0.4f) * m_pModel->m_fVelocity /
               60.0f;
        const float f = GetTypeRotateSpeedFactor();
        const float a = m_Arc.ArcLength * 0.1f;
        const float nearer = std::min(m_Arc.Progress, m_Arc.ArcLength - m_Arc.Progress);
        if (a <= 1.0f || nearer >= a)
            step *= f;
        else
            step *= f + (1.0f - f) * nearer / a;
    } else {
        step = StepLength(this, ticks);
    }
    m_Arc.Progress += step;
    if (m_Arc.Progress < m_Arc.TotalLength) {
        D3DXVECTOR3 point;
        if (m_Arc.Progress < m_Arc.ArcLength) {
            const float angle =
                m_Arc.StartAngle + static_cast<float>(m_Arc.Side) * m_Arc.Progress / m_fTurnRadius;
            point = D3DXVECTOR3(m_Arc.Centre.x + m_fTurnRadius * std::sin(angle), 0.0f,
                                m_Arc.Centre.z + m_fTurnRadius * std::cos(angle));
            const float heading = angle + static_cast<float>(m_Arc.Side) * D3DX_PI / 2.0f;
            SetRotation(D3DXVECTOR3(0.0f, D3DXToDegree(heading), 0.0f));
        } else {
            point = m_Arc.Tangent + m_Arc.FinalHeading * (m_Arc.Progress - m_Arc.ArcLength);
            SetRotation(D3DXVECTOR3(0.0f, YawOf(m_Arc.FinalHeading.x, m_Arc.FinalHeading.z), 0.0f));
        }
        point.y = BLGroundHeight::At(point.x, point.z);
        m_vMoveDirection = m_Arc.FinalHeading;
        RegisterMove(this, point);
        return;
    }
    // The plan's end is the destination: the leg ends there.
    const D3DXVECTOR3 end = m_Arc.Destination;
    m_bUseArc = false;
    m_Arc = ArcPlan{};
    m_bTurn = false;
    if (m_pModel)
        m_pModel->SetMoveTarget(end);
    Arrive(this);
    if (m_iUnitState == BLUnitState::Move)
        RegisterMove(this, D3DXVECTOR3(end.x, BLGroundHeight::At(end.x, end.z), end.z));
}

// ---- Stopping and the pool's answer ----

void BLUnit::PlaceOnWalkableMap(bool stand, bool cancel) {
    if (stand && !m_bWalkAnywhere) {
        D3DXVECTOR3 free(0.0f, 0.0f, 0.0f);
        if (!IsPositionFree(free) && !IsOrigin(free) && g_pBLAI) {
            if (m_pModel)
                m_pModel->SetMoveTarget(free);
            SetPathRequested(true);
            g_pBLAI->RequestPath(free, this);
            m_bRelocating = true;
            return;
        }
    }
    m_FinishPoints.clear();
    m_Arc = ArcPlan{};
    m_bUseArc = false;
    m_bTurnPending = false;
    m_bTurn = false;
    SetCurrentEnemy(nullptr);
    SetActionMode(-1);
    SetUnitState(BLUnitState::Idle);
    UpdateCover();
    m_bRelocating = false;
    if (m_bHoldRequest) {
        m_bHoldRequest = false;
        m_bHold = true;
    }
    if (cancel && g_pBLAI) {
        g_pBLAI->CancelPathRequest(this);
        // Still listed, a stopped unit would be started with the rest of
        // the order once its echelon moves off.
        g_pBLAI->LeaveEchelon(this);
    }
    if (m_pSquad && !m_pSquad->m_Members.empty())
        m_pSquad->ResetMemberTargets();
}

bool BLUnit::IsPositionFree(D3DXVECTOR3& free) {
    if (!g_pBLAI)
        return true;
    BLPathFinder& f = *g_pBLAI->m_pPathFinder;
    const D3DXVECTOR3 p = GetPosition();
    // Only the unit's own cell is read: the units whose footprints can reach
    // it are marked, not every unit of the list for each unit that stops.
    g_pBLAI->MarkUnitsNear(this, p, 0);
    if (f.m_fCellSizeX > 0.0f && f.m_fCellSizeZ > 0.0f) {
        const double column = std::floor(static_cast<double>(p.x) / f.m_fCellSizeX);
        const double row = std::floor(static_cast<double>(p.z) / f.m_fCellSizeZ);
        if (column >= 0 && row >= 0 && column < f.m_iWidth && row < f.m_iHeight &&
            f.StandingMark(static_cast<int>(column), static_cast<int>(row)) == 0)
            return true;
    }
    free = g_pBLAI->GetWalkablePointWithColl(this, p);
    return false;
}

void BLUnit::ApplyPendingOrder() {
    if (!IsTargetable() || GetOwnership() == BLOwnership::Outside || m_bHidden ||
        (m_iUnitKind != BLUnitKind::Infantry && m_iUnitKind != BLUnitKind::Vehicle) || !m_pModel ||
        !m_pModel->m_bMovable || IsEditorOn())
        return;
    BLOrderRecord order;
    SECollisionPool* pool = Pool();
    const bool held = pool && pool->RemoveUnit(this, order);
    // A squad member reports every frame, with or without an answer, so
    // that its squad sees all members before any of them moves.
    if (m_pSquad)
        m_pSquad->ArrangeMembers(held ? order : BLOrderRecord{}, this);
    else if (held)
        ExecuteOrder(order);
    ReleaseNoWalk();
}

// A unit that is blocked again and again close to its destination without
// coming closer (the units standing round the place leave no way in that a
// path finds) stops trying: the leg is given up and the unit goes on to its
// next destination, or its move ends where it is. Close means within the
// reach in which searches mark the units around (four cells and both
// footprints, diagonally).
// Far from it, a unit that is sent round others again and again without
// taking a step (two walkers, each waiting for the other to pass: the search
// finds the same way past the one that waits) gives up its whole move, so
// that the other, finding it standing, goes round it.
static bool GiveUpBlockedLeg(BLUnit* unit, const D3DXVECTOR3& goal) {
    constexpr int MaxStalls = 3;
    constexpr int MaxSearchesInPlace = 20;
    const D3DXVECTOR3 p = unit->GetPosition();
    const float distance =
        std::sqrt((goal.x - p.x) * (goal.x - p.x) + (goal.z - p.z) * (goal.z - p.z));
    const float cell =
        g_pBLAI && g_pBLAI->m_pPathFinder ? g_pBLAI->m_pPathFinder->m_fCellSizeX : 0.0f;
    const float near =
        static_cast<float>(2 * std::max(unit->m_iFootprintRadius, 0) + 4) * cell * std::sqrt(2.0f);
    const float stepped =
        std::fabs(p.x - unit->m_vSearchSpot.x) + std::fabs(p.z - unit->m_vSearchSpot.z);
    if (unit->m_iSearchesInPlace == 0 || stepped > 1.0f) {
        unit->m_vSearchSpot = p;
        unit->m_iSearchesInPlace = 0;
    }
    const bool inPlace = ++unit->m_iSearchesInPlace > MaxSearchesInPlace;
    if (!inPlace) {
        if (!(distance < near)) {
            unit->m_iStalls = 0;
            return false;
        }
        if (goal.x != unit->m_vStallGoal.x || goal.z != unit->m_vStallGoal.z ||
            unit->m_iStalls == 0 || distance < unit->m_fStallBest - 0.5f * cell) {
            unit->m_vStallGoal = goal;
            unit->m_fStallBest = distance;
            unit->m_iStalls = 1;
            return false;
        }
        if (++unit->m_iStalls <= MaxStalls)
            return false;
    }
    unit->m_iStalls = 0;
    unit->m_iSearchesInPlace = 0;
    std::vector<D3DXVECTOR3>& pending = unit->m_PendingDestinations;
    const std::size_t legs = std::min(unit->m_nPathLegsAhead, pending.size());
    const std::size_t dropped = inPlace           ? pending.size()
                                : legs > 0        ? legs
                                : pending.empty() ? 0
                                                  : 1;
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(dropped));
    if (inPlace) {
        unit->m_Path.clear();
        unit->m_bPathStepFirst = unit->m_bPathStepSecond = false;
    }
    unit->m_nPathLegsAhead = 0;
    unit->m_bUseArc = false;
    if (unit->m_pModel)
        unit->m_pModel->SetMoveTarget(p);
    Arrive(unit);
    return true;
}

void BLUnit::ExecuteOrder(const BLOrderRecord& order) {
    switch (order.Kind) {
    case 1:
    case 2: {
        D3DXVECTOR3 p = order.Point;
        p.y = BLGroundHeight::At(p.x, p.z);
        SetPosition(p);
        if (order.Kind == 2)
            SetRotation(D3DXVECTOR3(0.0f, order.Value, 0.0f));
        break;
    }
    case 3:
        m_fAttackPause += order.Value;
        // Blocked on both sides: a new path, searched once the wait is over
        // (requests of a waiting walker are passed over until then).
        if (order.Blocked && g_pBLAI && !m_bPathRequested) {
            const D3DXVECTOR3 target = LegDestination(this);
            if (GiveUpBlockedLeg(this, target))
                break;
            m_bUseArc = false;
            m_bArcRecheck = false;
            SetPathRequested(true);
            g_pBLAI->RequestPath(target, this);
        }
        break;
    case 4:
        // Around whoever stands in the way; a vehicle turns on the spot
        // onto the new path instead of driving its old arc into them.
        m_bUseArc = false;
        m_bArcRecheck = false;
        if (g_pBLAI) {
            const D3DXVECTOR3 target = LegDestination(this);
            if (GiveUpBlockedLeg(this, target))
                break;
            SetPathRequested(true);
            g_pBLAI->RequestPath(target, this);
        }
        break;
    case 5:
        if (order.Value != 0.0f) {
            // Already walking off to its free place, the unit still stands on
            // the larger unit's cells until it has left them: it waits for its
            // path, then takes its steps. Sent to a new free place each frame,
            // it searched anew every frame, never took a step and stood in
            // its walk for good.
            if (m_bRelocating && m_iUnitState == BLUnitState::Move) {
                if (!m_bPathRequested && !IsOrigin(order.Point)) {
                    D3DXVECTOR3 p = order.Point;
                    p.y = BLGroundHeight::At(p.x, p.z);
                    SetPosition(p);
                }
                break;
            }
            // Giving way to an allied larger unit: off to the nearest free place.
            D3DXVECTOR3 free(0.0f, 0.0f, 0.0f);
            if (g_pBLAI)
                free = g_pBLAI->GetWalkablePointWithColl(this, GetPosition(), true);
            if (!IsOrigin(free)) {
                if (m_pModel)
                    m_pModel->SetMoveTarget(free);
                m_PendingDestinations.assign(1, free);
                m_nPathLegsAhead = 0;
                m_bRelocating = true;
                RequestPathToDestination();
            }
        } else {
            SetDead(1);
            SetHealth(0.0f);
        }
        break;
    case 6:
        // Back towards its squad: a new path to where it is bound, which
        // the squad follows. On its last leg that is the move target: held
        // there without one, a leader that strayed from men who stood still
        // stood with them for good.
        // A follower is sent to the point it was sent back to, the free point
        // by the squad's centre: asked for its own destination, a follower
        // still bound for an old target walked away again on the new path,
        // and was stopped and sent back every frame without taking a step.
        if (g_pBLAI) {
            SetPathRequested(true);
            const bool follower = m_pSquad && !IsSquadLeader() && !IsOrigin(order.Point);
            g_pBLAI->RequestPath(follower ? order.Point : NextDestination(this), this);
            m_Path.push_back(order.Point);
        }
        break;
    default:
        break;
    }
}

void BLUnit::ReleaseNoWalk() {
    if (!m_bSetNoWalkAsSoonAsPossible || !g_pBLAI || g_pBLAI->m_iFrameCounter % 3 != 0)
        return;
    const BLPathFinder& f = *g_pBLAI->m_pPathFinder;
    SECollisionPool* pool = Pool();
    const D3DXVECTOR3 p = GetPosition();
    if (!(f.m_fCellSizeX > 0.0f) || !(f.m_fCellSizeZ > 0.0f))
        return;
    const int column = static_cast<int>(std::clamp(p.x / f.m_fCellSizeX, -1.0e6f, 1.0e6f));
    const int row = static_cast<int>(std::clamp(p.z / f.m_fCellSizeZ, -1.0e6f, 1.0e6f));
    const int r = std::max(m_iFootprintRadius, 0);
    for (int j = row - r; j <= row + r; ++j)
        for (int i = column - r; i <= column + r; ++i)
            if (!f.IsCellPassable(j, i, m_iUnitKind == BLUnitKind::Vehicle ? 1 : 0) ||
                (pool && pool->IsCellTakenByOther(i, j, static_cast<std::uint32_t>(m_nLoadId))))
                return;
    SetWalkAnywhere(false);
    m_bFootprintEnabled = true;
    SendFlagMessage(2, true);
    m_pMotherBuildingUnit = nullptr;
    // A follower searches its own way on to where it is bound; sending it
    // would send its whole squad to its next waypoint.
    if (m_iUnitState == BLUnitState::Move && !BLSquad::SendMemberOnAlone(this)) {
        const D3DXVECTOR3 target = !m_PendingDestinations.empty() ? m_PendingDestinations.front()
                                   : m_pModel                     ? m_pModel->m_vMoveTarget
                                                                  : p;
        g_pBLAI->SendUnitToPoint(this, target);
    }
    m_bSetNoWalkAsSoonAsPossible = false;
    SendFlagMessage(1, false);
}
