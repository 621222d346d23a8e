// A unit in the world and its network peer: position with flying height and
// the guard against walking into blocked cells, rotation, scale and relative
// moves, the periodic position update, slope speed, terrain cover, the
// footprint on the path grid and who blocks whom, infantry pushed out of a
// vehicle's way, and the flag setters; messages 95-99, 106, 123, 164, 165,
// 187, 193 and 194.
#include <algorithm>
#include <cmath>

#include "Foundation/Base/BL_NetState.h"
#include "Foundation/Base/BL_UnitRoster.h"
#include "Foundation/Support/BL_Timer.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Obstacles.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Map/BL_WalkableMap.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "System/Win32.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Model/BL_UnitGrid.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Objects/BL_ChrEntity.h"
#include "Simulation/Core/BL_GroundHeight.h"
#include "Foundation/Base/BL_NetFields.h"

namespace {

constexpr int Unreliable = 0x0004;
constexpr std::int32_t NoObjectId = 2147483647;

int CellIndex(float value, float size) {
    if (!(size > 0.0f))
        return -1000000;
    const double cell = static_cast<double>(value) / static_cast<double>(size);
    if (!std::isfinite(cell) || cell <= -1.0e6 || cell >= 1.0e6)
        return cell > 0 ? 1000000 : -1000000;
    return static_cast<int>(cell);
}

std::int32_t NetIdOf(const BLUnit* unit) {
    return unit ? static_cast<std::int32_t>(const_cast<BLUnit*>(unit)->GetNetId()) : NoObjectId;
}

} // namespace

void BLUnit::SetPosition(const D3DXVECTOR3& position) {
    D3DXVECTOR3 p = position;
    if (m_fFlyingHeightConst != 0.0f) {
        m_fTargetFlyingHeight = BLGroundHeight::SurfaceAt(p.x, p.z) + m_fFlyingHeightConst;
        // A flyer not yet in the world (just made by a mission or the air
        // strike) appears at its height instead of climbing from the ground.
        const float current = !m_bPlaced ? m_fTargetFlyingHeight
                              : m_pModel ? m_pModel->m_vPosition.y
                                         : m_vPosition.y;
        const float dt = g_pBLTimer ? g_pBLTimer->m_fScaledFrameSeconds : 0.0f;
        float step = dt * (m_fTargetFlyingHeight - current);
        if (std::fabs(step) > std::fabs(m_fTargetFlyingHeight - current))
            step = m_fTargetFlyingHeight - current;
        p.y = current + step;
    }
    if (!IsType(BLUnitTypeId::NeutralCover) && (p.x < 0.0f || p.z < 0.0f))
        BL_Util::GetMainLog().Warning(
            "BLUnit::SetPosition как-то не так отработало.... юнита запихнуть в "
            "отрицательность пытаются, а именно в %g,%g,%g а сам юнит имеет инвентарный номер "
            "m_id=%u и зовется: %s, а вот кто его пихает туда нам не ведомо",
            static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z),
            static_cast<unsigned>(m_nLoadId), GetTypeName());
    bool corrected = false;
    BLPathFinder* finder = g_pBLAI ? g_pBLAI->m_pPathFinder.get() : nullptr;
    // Only a unit already in the world is put back: whether it was drawn is
    // the camera's matter, and a unit off one player's screen must walk as it
    // does on the other's (and in a replay seen from elsewhere).
    if ((m_iUnitKind == BLUnitKind::Infantry || m_iUnitKind == BLUnitKind::Vehicle) &&
        !m_bInTransport && GetOwnership() != BLOwnership::Outside && !IsInStasis() && m_bPlaced &&
        m_iUnitState == BLUnitState::Move && !m_bWalkAnywhere && GetFootprintRadius() >= 0 &&
        finder && finder->m_fCellSizeX > 0.0f && finder->m_fCellSizeZ > 0.0f) {
        const int column = CellIndex(p.x, finder->m_fCellSizeX);
        const int row = CellIndex(p.z, finder->m_fCellSizeZ);
        if (!finder->IsCellPassable(row, column, GetFootprintRadius())) {
            BL_Util::GetMainLog().Warning(
                "ID165530072008 BLUnit::SetPosition unit %s (main in squad %s) has moved to the "
                "non walkable area (cell %d,%d); to avoid stick it will be teleported to the "
                "nearest walkable cell",
                m_sName.c_str(), m_sName.c_str(), column, row);
            p = g_pBLAI->GetWalkablePointWithColl(this, p, true);
            corrected = true;
        }
    }
    m_vPosition = p;
    BLUnitGrid::Instance().Refile(this);
    if (m_pModel)
        m_pModel->SetPosition(p);
    UpdateTerrainNode();
    if (ShouldSendNetMessage())
        if (BitStream* stream = BeginObjectMessage(95, SendMode))
            BLNetWriteRawVector(*stream, p);
    if (corrected && g_pBLAI) {
        D3DXVECTOR3 target = m_pModel ? m_pModel->m_vMoveTarget : p;
        if (!m_PendingDestinations.empty())
            target = m_PendingDestinations.back();
        g_pBLAI->SendUnitToPoint(this, target);
    }
}

void BLUnit::Move(const D3DXVECTOR3& offset) {
    m_vPosition += offset;
    BLUnitGrid::Instance().Refile(this);
    if (m_pModel)
        m_pModel->Move(offset);
    if (ShouldSendNetMessage())
        if (BitStream* stream = BeginObjectMessage(96, Unreliable))
            BLNetWriteRawVector(*stream, offset);
}

void BLUnit::SetRotation(const D3DXVECTOR3& angles) {
    if (m_pModel)
        m_pModel->SetRotation(angles);
    if (!ShouldSendNetMessage())
        return;
    const D3DXVECTOR3 d = angles - m_vLastSentRotation;
    if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) > 0.1f) {
        if (BitStream* stream = BeginObjectMessage(97, SendMode))
            BLNetWriteRawVector(*stream, angles);
        m_vLastSentRotation = angles;
    }
}

D3DXVECTOR3 BLUnit::GetRotation() const {
    return m_pModel ? m_pModel->m_vRotation : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

void BLUnit::Rotate(const D3DXVECTOR3& delta) {
    if (m_pModel)
        m_pModel->Rotate(delta);
    if (ShouldSendNetMessage())
        if (BitStream* stream = BeginObjectMessage(99, Unreliable))
            BLNetWriteRawVector(*stream, delta);
}

void BLUnit::SetScale(const D3DXVECTOR3& scale) {
    if (m_pModel)
        m_pModel->m_vScale = scale;
    if (ShouldSendNetMessage())
        if (BitStream* stream = BeginObjectMessage(98, SendMode))
            BLNetWriteRawVector(*stream, scale);
    m_vLastSentScale = scale;
}

void BLUnit::SyncNetwork() {
    const float now = static_cast<float>(static_cast<double>(GetTickCount()) * 0.001);
    if (!(now - m_fLastSyncTime > 0.03f))
        return;
    m_fLastSyncTime = now;
    if (ShouldSendNetMessage())
        if (BitStream* stream = BeginObjectMessage(95, Unreliable))
            BLNetWriteRawVector(*stream, GetPosition());
}

void BLUnit::SetSpeed(float value) {
    if (value == m_fSpeed)
        return;
    m_fSpeed = value;
    if (g_pNetState && g_pNetState->BLNetMode == 1 && g_pNetState->IsRemotePlayerConnected())
        if (BitStream* stream = BeginObjectMessage(123, SendMode))
            stream->Write(GetSlopeAdjustedSpeed());
}

float BLUnit::GetSlopeAdjustedSpeed() const {
    if (m_fFlyingHeightConst != 0.0f)
        return m_fSpeed;
    const float yaw = D3DXToRadian(GetRotation().y);
    const D3DXVECTOR3 p = GetPosition();
    const float ax = p.x + 100.0f * std::sin(yaw), az = p.z + 100.0f * std::cos(yaw);
    const float s = std::clamp((p.y - BLGroundHeight::At(ax, az)) * 0.005f, -0.5f, 0.5f);
    return m_fSpeed + s;
}

float BLUnit::GetTypeRotateSpeedFactor() const {
    if (g_pBLAllUnits)
        if (BLUnit* prototype = g_pBLAllUnits->GetPrototype(m_iUnitType))
            return prototype->m_fRotateSpeedFactor;
    return m_fRotateSpeedFactor;
}

void BLUnit::UpdateCover() {
    float v = 0.0f;
    if (g_pBLAI && g_pBLAI->m_pObstacles)
        v = g_pBLAI->m_pObstacles->GetValueAt(GetPosition());
    if (v >= 0.0f) {
        SetTerrainSpeedFactor(1.0f);
    } else {
        SetTerrainSpeedFactor(-v);
        m_bHold = true;
    }
    // Moving together, the local player's units walk at the pace their
    // bodies were given when they were sent (the slowest of those sent).
    const BLPlayer* local = g_pBLGameProcess ? g_pBLGameProcess->m_pLocalPlayer : nullptr;
    if (local && local->m_bUnitsMoveTogether && m_iPlayer == local->m_iNumber && m_pModel)
        SetSpeed(m_pModel->m_fVelocity);
}

void BLUnit::MarkFootprint(bool blocked) {
    if (!g_pBLAI)
        return;
    BLPathFinder& f = *g_pBLAI->m_pPathFinder;
    int x0, z0, x1, z1;
    if (m_FixedFootprint[0] >= 0) {
        x0 = m_FixedFootprint[0];
        z0 = m_FixedFootprint[1];
        x1 = m_FixedFootprint[2];
        z1 = m_FixedFootprint[3];
    } else {
        const int r = GetFootprintRadius();
        const D3DXVECTOR3 p = GetPosition();
        const int c = CellIndex(p.x, f.m_fCellSizeX), w = CellIndex(p.z, f.m_fCellSizeZ);
        x0 = c - r;
        z0 = w - r;
        x1 = c + r;
        z1 = w + r;
    }
    f.MarkRect(x0, z0, x1, z1, !blocked);
}

bool BLUnit::IsBlockedBy(const BLUnit* other) const {
    if (!other || other == this)
        return false;
    if (!(other->IsTargetable() || other->m_iUnitKind == BLUnitKind::Vehicle) ||
        other->GetOwnership() == BLOwnership::Outside)
        return false;
    if (other->GetFootprintRadius() < 0 || other->m_iUnitKind == BLUnitKind::Other ||
        other->IsStructureClass())
        return false;
    if (m_iUnitKind == BLUnitKind::Vehicle && other->m_iUnitKind == BLUnitKind::Infantry)
        return other->m_iPlayer == m_iPlayer;
    return true;
}

bool BLUnit::IsBusy() const {
    return m_fAttackPause > 0.0f || !m_FinishPoints.empty() || m_bPathRequested || m_iEchelon != -1;
}

void BLUnit::ClearVehiclePath(BLUnit* vehicle) {
    if (!vehicle || !vehicle->IsTargetable() || vehicle->m_iUnitKind != BLUnitKind::Vehicle ||
        vehicle->m_iUnitState != BLUnitState::Move || vehicle->m_bTurn || vehicle->m_bTurnPending ||
        !g_pUnitRoster)
        return;
    // Pushing sends units off, which may reorder the list: the few standing
    // soldiers are gathered first rather than copying the whole list for
    // every moving vehicle each tick.
    // A soldier is pushed only from beside the 4-radius stretch ahead, so one
    // farther than 6 vehicle radii and 2 of its own (with a margin for
    // rounding) is passed over before the costlier checks.
    const D3DXVECTOR3 v = vehicle->GetPosition();
    const float rv = std::fabs(vehicle->m_fCollisionRadius);
    auto mayBePushed = [&v, rv](const BLUnit* u) {
        const D3DXVECTOR3 p = u->GetPosition();
        const float dx = p.x - v.x, dz = p.z - v.z;
        const float reach = (6.0f * rv + 2.0f * std::fabs(u->m_fCollisionRadius)) * 1.01f + 1.0f;
        return !(dx * dx + dz * dz > reach * reach);
    };
    auto standsInTheWay = [vehicle, &mayBePushed](BLUnit* u) {
        return u->m_bPlaced && u != vehicle && u->m_iUnitKind == BLUnitKind::Infantry &&
               u->m_iUnitState == BLUnitState::Idle && mayBePushed(u) && u->IsTargetable() &&
               u->GetTerrainSpeedFactor() >= 1.0f && !u->IsBusy() && u->IsSquadLeader() &&
               !u->m_pBunker;
    };
    std::vector<BLUnit*> standing;
    // During the unit pass only the units near the vehicle are looked at, in
    // list order: the pushes draw random numbers. A push needs the soldier's
    // foot point on the 4-radius stretch ahead and within 2 radii of both
    // (PushInfantryAside), so it lies within sqrt(8) vehicle radii and 2 of
    // its own of the stretch's middle; the others would be passed over there
    // before anything changes.
    std::vector<int> nearby;
    const BLUnitGrid& grid = BLUnitGrid::Instance();
    const float h = vehicle->GetRotation().y * D3DX_PI / 180.0f;
    const float ahead = 2.0f * vehicle->m_fCollisionRadius;
    const float midX = v.x + std::sin(h) * ahead, midZ = v.z + std::cos(h) * ahead;
    if (std::isfinite(h) &&
        grid.Gather(midX, midZ, {2.8285f * rv * 1.01f + 1.0f, 0.0f, 2.0f * 1.01f}, nearby)) {
        for (const int order : nearby)
            if (BLUnit* u = grid.UnitAt(order); standsInTheWay(u))
                standing.push_back(u);
    } else {
        for (BLUnit* u : g_pUnitRoster->m_Units)
            if (standsInTheWay(u))
                standing.push_back(u);
    }
    for (BLUnit* u : standing)
        PushInfantryAside(vehicle, u);
}

void BLUnit::PushInfantryAside(BLUnit* vehicle, BLUnit* u) {
    if (!vehicle || !u)
        return;
    const float rv = vehicle->m_fCollisionRadius, ru = u->m_fCollisionRadius;
    const float h = vehicle->GetRotation().y * D3DX_PI / 180.0f;
    const D3DXVECTOR3 v = vehicle->GetPosition(), p = u->GetPosition();
    const D3DXVECTOR3 d(std::sin(h), 0.0f, std::cos(h));
    const D3DXVECTOR3 a = v + d * (4.0f * rv);
    const D3DXVECTOR3 toUnit = p - v;
    const D3DXVECTOR3 q = v + d * D3DXVec3Dot(&d, &toUnit);
    const float dx = q.x - p.x, dz = q.z - p.z;
    if (!(std::sqrt(dx * dx + dz * dz) < 2.0f * rv + 2.0f * ru))
        return;
    const D3DXVECTOR3 fromStart = q - v, fromEnd = q - a;
    if (D3DXVec3Dot(&fromStart, &fromEnd) > 0.0f)
        return;
    D3DXVECTOR3 n = p - q;
    const float length = D3DXVec3Length(&n);
    if (!(length > 0.0f))
        return; // on the heading line: no side to push to
    n /= length;
    const float r = Zelkor::ZK.Math.GetRandomMinMax(ru, 6.0f * ru);
    D3DXVECTOR3 t = q + n * (2.0f * rv + r);
    t.y = BLGroundHeight::At(t.x, t.z);
    if (g_pBLAI)
        g_pBLAI->SendUnitToPoint(u, t);
}

void BLUnit::SetCollisionRadius(float radius) {
    m_fCollisionRadius = radius;
    BLUnitGrid::Instance().Refile(this);
}

void BLUnit::SetInTransport(bool inside, BLUnit* transport, bool updateOwnership) {
    if (inside) {
        m_bInTransport = true;
        if (updateOwnership)
            SetOwnership(BLOwnership::Outside, 1);
    } else {
        if (updateOwnership && transport)
            SetOwnership(transport->GetOwnership(), 1);
        m_bInTransport = false;
    }
    if (ShouldSendNetMessage())
        if (BitStream* stream = BeginObjectMessage(187, SendMode)) {
            stream->Write(inside);
            stream->Write(NetIdOf(transport));
            stream->Write(updateOwnership);
        }
}

void BLUnit::SetBunker(BLUnit* bunker) {
    m_pBunker = bunker;
    BLUnitGrid::Instance().Refile(this);
    if (ShouldSendNetMessage())
        if (BitStream* stream = BeginObjectMessage(193, SendMode))
            stream->Write(NetIdOf(bunker));
}

void BLUnit::SendFlagMessage(int kind, bool value) {
    if (ShouldSendNetMessage())
        if (BitStream* stream = BeginObjectMessage(194, SendMode)) {
            stream->Write(static_cast<std::int32_t>(kind));
            stream->Write(value);
        }
}

void BLUnit::SetWalkAnywhere(bool walk) {
    m_bWalkAnywhere = walk;
    SendFlagMessage(0, walk);
}

void BLUnit::SetNoWalkAsSoonAsPossible(bool value) {
    m_bSetNoWalkAsSoonAsPossible = value;
    SendFlagMessage(1, value);
}

void BLUnit::SetFootprintEnabled(bool value) {
    m_bFootprintEnabled = value;
    SendFlagMessage(2, value);
}

void BLUnit::SetNotEnemy(bool value) {
    m_bNotEnemy = value;
    SendFlagMessage(3, value);
}

void BLUnit::SendValueMessage(float value) {
    if (ShouldSendNetMessage())
        if (BitStream* stream = BeginObjectMessage(106, SendMode)) {
            stream->Write(value);
            stream->Write(m_fMaxHealth);
        }
}

void BLUnit::SendMessage164() {
    if (ShouldSendNetMessage())
        BeginObjectMessage(164, SendMode);
}

void BLUnit::SendMessage165() {
    if (ShouldSendNetMessage())
        BeginObjectMessage(165, SendMode);
}
