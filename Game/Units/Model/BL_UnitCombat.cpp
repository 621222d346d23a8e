// The unit's fighting: who is an enemy, whether a target can be attacked and
// how, target choice, the automatic attack, hit timing, damage taken with the
// reactions it causes, health, death and the announced removal.
#include <iterator>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "Foundation/Base/BL_NetState.h"
#include "Foundation/Base/BL_UnitRoster.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Foundation/Support/BL_Util.h"
#include "Simulation/Core/BL_MatchEvents.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_Obstacles.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Net/BitStream.h"
#include "System/Win32.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Model/BL_UnitGrid.h"
#include "Units/Model/BL_UnitSight.h"
#include "Units/Types/BL_SquareAttackTarget.h"
#include "World/Objects/BL_ChrEntity.h"

namespace {

BLSquareAttackTarget* AsAreaTarget(BLUnit* unit) {
    return unit && unit->m_iUnitKind == BLUnitKind::AreaTarget
               ? dynamic_cast<BLSquareAttackTarget*>(unit)
               : nullptr;
}

constexpr float AlarmDistance = 3072.0f;
constexpr float UnderFireSeconds = 3.0f;
constexpr float AimReach = 150.0f;

bool IsNetGame() {
    return g_pNetState && g_pNetState->IsNetGame();
}

bool IsHostWithPeer() {
    return g_pNetState && g_pNetState->BLNetMode == 1 && g_pNetState->IsRemotePlayerConnected();
}

bool LineOfSightClear(const BLUnit* a, const BLUnit* b) {
    if (!g_pBLAI || !g_pBLAI->m_pObstacles)
        return true;
    return g_pBLAI->m_pObstacles->CheckLineOfSight(a->GetPosition(), b->GetPosition(), a->m_fHeight,
                                                   b->m_fHeight);
}

const BLUnit* RangeOrigin(const BLUnit* unit) {
    const BLUnit* origin = unit;
    for (int depth = 0; origin->m_pBunker && origin->m_pBunker != origin && depth < 8; ++depth)
        origin = origin->m_pBunker;
    return origin;
}

// Whether the unit stands as close to the target as the footprints let it
// and that is beyond the unit's reach (of its weapon, or of its sight): the
// unit stands beside the footprint, and even there the centres stay further
// apart than the reach. On a coarse walkable map a vehicle or a building
// keeps others that far, and a unit held there must still see it and be able
// to fire; where the footprints let it come within reach, it does. A walker
// with a footprint of its own is kept that many cells further off.
// Footprints wider than this many cells round the centre are not met in
// play; a broken radius must not make sight reach across the map.
constexpr int MaxSightFootprint = 64;

bool HeldOutOfReachByFootprints(const BLUnit* unit, const BLUnit* target, float reach) {
    const BLPathFinder* finder = g_pBLAI ? g_pBLAI->m_pPathFinder.get() : nullptr;
    if (!finder || !(finder->m_fCellSizeX > 0.0f) || !(finder->m_fCellSizeZ > 0.0f))
        return false;
    const float sizeX = finder->m_fCellSizeX, sizeZ = finder->m_fCellSizeZ;
    // Cells are counted as the footprint marks them (towards zero).
    const auto cell = [](float value, float size) {
        const float index = std::trunc(value / size);
        return std::isfinite(index) ? std::clamp(index, -1.0e6f, 1.0e6f) : 1.0e6f;
    };
    float x0, z0, x1, z1;
    if (target->m_FixedFootprint[0] >= 0) {
        x0 = float(target->m_FixedFootprint[0]);
        z0 = float(target->m_FixedFootprint[1]);
        x1 = float(target->m_FixedFootprint[2]);
        z1 = float(target->m_FixedFootprint[3]);
    } else {
        const int r = target->GetFootprintRadius();
        if (r < 0)
            return false;
        const D3DXVECTOR3 p = target->GetPosition();
        x0 = cell(p.x, sizeX) - float(r);
        z0 = cell(p.z, sizeZ) - float(r);
        x1 = cell(p.x, sizeX) + float(r);
        z1 = cell(p.z, sizeZ) + float(r);
    }
    const BLUnit* origin = RangeOrigin(unit);
    // The walker's own cells round its centre keep a unit that stands there
    // further off; one whose walk goes on may yet come nearer, and one in a
    // bunker stands where the bunker stands.
    const bool stands = unit->m_iUnitState != BLUnitState::Move || unit->m_iMoveType == 0;
    const float own =
        origin == unit && stands ? float(std::clamp(unit->GetFootprintRadius(), 0, 8)) : 0.0f;
    // On the unit's side of the footprint, the nearest its centre comes to
    // the target's: a cell past the edge, and its own cells more. (The
    // footprint's cells need not lie evenly round the target's centre.)
    const D3DXVECTOR3 from = origin->GetPosition(), at = target->GetPosition();
    const auto side = [own](float from, float at, float low, float high, float size) {
        if (from < low)
            return at - low + (1.0f + own) * size;
        if (from > high)
            return high - at + (1.0f + own) * size;
        return 0.0f;
    };
    const float ax = side(from.x, at.x, x0 * sizeX, (x1 + 1.0f) * sizeX, sizeX);
    const float az = side(from.z, at.z, z0 * sizeZ, (z1 + 1.0f) * sizeZ, sizeZ);
    if (ax * ax + az * az <= reach * reach)
        return false;
    // Within about a cell of where the footprints let it stand (a diagonal
    // neighbour too).
    const float dx = std::max({x0 * sizeX - from.x, 0.0f, from.x - (x1 + 1.0f) * sizeX});
    const float dz = std::max({z0 * sizeZ - from.z, 0.0f, from.z - (z1 + 1.0f) * sizeZ});
    const float near = (1.5f + own) * std::max(sizeX, sizeZ);
    return dx * dx + dz * dz <= near * near;
}

// The cells a wide unit's footprint covers, counted as the footprint marks
// them, in world units: [x0, x1) x [z0, z1). False for a small unit (no
// footprint, or one of a single cell) or without a walkable map. A bunker
// counts as small: its garrison sees and fires from its centre, and
// attackers that saw it from beside its footprint would shoot at a garrison
// that cannot see them.
bool FootprintArea(const BLUnit& unit, float& x0, float& z0, float& x1, float& z1) {
    const BLPathFinder* finder = g_pBLAI ? g_pBLAI->m_pPathFinder.get() : nullptr;
    const int r = unit.GetFootprintRadius();
    if (r < 1 || unit.m_iUnitKind == BLUnitKind::Bunker || !finder ||
        !(finder->m_fCellSizeX > 0.0f) || !(finder->m_fCellSizeZ > 0.0f))
        return false;
    const float sizeX = finder->m_fCellSizeX, sizeZ = finder->m_fCellSizeZ;
    const D3DXVECTOR3 p = unit.GetPosition();
    const float cx = std::trunc(p.x / sizeX), cz = std::trunc(p.z / sizeZ);
    if (!std::isfinite(cx) || !std::isfinite(cz))
        return false;
    const float cells = float(std::min(r, MaxSightFootprint));
    x0 = (cx - cells) * sizeX;
    z0 = (cz - cells) * sizeZ;
    x1 = (cx + cells + 1.0f) * sizeX;
    z1 = (cz + cells + 1.0f) * sizeZ;
    return true;
}

// IsTargetInRange with sight's measure: the viewer, or the bunker it sits
// in, reaches the target; or a squad mate does and the viewer reaches it at
// twice the radius.
bool WithinSight(const BLUnit* viewer, const BLUnit* target, float radius) {
    if (BLUnitSight::Reaches(RangeOrigin(viewer)->GetPosition(), *target, radius))
        return true;
    if (!viewer->m_pSquad)
        return false;
    for (const BLUnit* mate : viewer->m_pSquad->m_Members)
        if (mate && mate != viewer && BLUnitSight::Reaches(mate->GetPosition(), *target, radius))
            return BLUnitSight::Reaches(viewer->GetPosition(), *target, 2.0f * radius);
    return false;
}

int LogicFrame() {
    return g_pBLAI ? g_pBLAI->m_iFrameCounter : 0;
}

// Squads hold squads only this deep; a cycle is never followed further.
constexpr int MaxSquadDepth = 8;

// The unit itself, or the outermost squad it belongs to: a squad keeps the
// current enemy of its members.
BLUnit* Outermost(const BLUnit* unit) {
    const BLUnit* holder = unit;
    for (int depth = 0; holder->m_pSquad && holder->m_pSquad != holder && depth < MaxSquadDepth;
         ++depth)
        holder = holder->m_pSquad;
    return const_cast<BLUnit*>(holder);
}

// Message 174: the area target the unit now attacks, with its position, or
// the one it no longer attacks, with the lowest position.
void SendAreaTarget(BLUnit* unit, BLSquareAttackTarget* area, const D3DXVECTOR3& position) {
    if (BitStream* stream = unit->BeginObjectMessage(BLUnit::MessageAreaTarget, BLUnit::SendMode)) {
        stream->Write(static_cast<std::uint32_t>(area->GetNetId()));
        stream->Write(position.x);
        stream->Write(position.y);
        stream->Write(position.z);
    }
}

// The players whose units a unit of this player may fight: 0 and 1 unless allied.
// The unit list is filed by combat side, and which side a player number plays
// is the level's choice, so a player's units are picked from the whole list by
// their number.
bool MaySearchPlayer(const BLUnit* unit, int number) {
    return !(unit->m_pPlayer && unit->m_pPlayer->IsAlly(number));
}

// The players 0 and 1 a unit may fight, as a bit mask.
unsigned SearchedPlayers(const BLUnit* unit) {
    unsigned players = 0;
    for (int number = 0; number <= 1; ++number)
        if (MaySearchPlayer(unit, number))
            players |= 1u << number;
    return players;
}

// During the unit pass: the list positions, ascending, of the units of the
// players that may lie within radius of where the unit shoots and sees from,
// or within twice it of the unit itself (the squad rule of IsTargetInRange),
// each widened by extent (a wide unit is seen from its footprint's edge).
// False when the grid cannot answer: the caller walks the list.
bool GatherInRange(const BLUnit* unit, float radius, unsigned players, std::vector<int>& out,
                   float extent = 0.0f) {
    const BLUnitGrid& grid = BLUnitGrid::Instance();
    radius = std::fabs(radius);
    const D3DXVECTOR3 at = unit->GetPosition();
    const BLUnit* origin = RangeOrigin(unit);
    if (!grid.Gather(at.x, at.z, {2.0f * radius + extent, 0.0f, 0.0f}, out, players))
        return false;
    if (origin == unit)
        return true;
    const D3DXVECTOR3 from = origin->GetPosition();
    std::vector<int> nearOrigin, both;
    if (!grid.Gather(from.x, from.z, {radius + extent, 0.0f, 0.0f}, nearOrigin, players))
        return false;
    std::set_union(out.begin(), out.end(), nearOrigin.begin(), nearOrigin.end(),
                   std::back_inserter(both));
    out.swap(both);
    return true;
}

} // namespace

// ---- Sight's measure ----

bool BLUnitSight::Reaches(const D3DXVECTOR3& from, const BLUnit& target, float radius) {
    if (BL_Util::IsWithinRadiusXZ(target.GetPosition(), from, radius))
        return true;
    float x0, z0, x1, z1;
    if (!(radius >= 0.0f) || !FootprintArea(target, x0, z0, x1, z1))
        return false;
    const float dx = std::max({x0 - from.x, 0.0f, from.x - x1});
    const float dz = std::max({z0 - from.z, 0.0f, from.z - z1});
    return dx * dx + dz * dz <= radius * radius;
}

float BLUnitSight::Extent(const BLUnit& target) {
    float x0, z0, x1, z1;
    if (!FootprintArea(target, x0, z0, x1, z1))
        return 0.0f;
    const D3DXVECTOR3 p = target.GetPosition();
    const float dx = std::max(p.x - x0, x1 - p.x), dz = std::max(p.z - z0, z1 - p.z);
    return std::sqrt(dx * dx + dz * dz);
}

float BLUnitSight::ExtentBound(int widest) {
    const BLPathFinder* finder = g_pBLAI ? g_pBLAI->m_pPathFinder.get() : nullptr;
    if (widest < 1 || !finder || !(finder->m_fCellSizeX > 0.0f) || !(finder->m_fCellSizeZ > 0.0f))
        return 0.0f;
    // The centre lies in the middle cell: a corner is at most one cell more
    // than the radius away on each axis.
    const float cell = std::max(finder->m_fCellSizeX, finder->m_fCellSizeZ);
    return float(std::min(widest, MaxSightFootprint) + 1) * cell * 1.4143f;
}

// ---- Health ----

void BLUnit::SetMaxHealth(float value) {
    m_fMaxHealth = value;
    SetHealth(m_fHealth);
}

void BLUnit::SetHealth(float value) {
    m_fHealth = value;
    if (ShouldSendNetMessage())
        if (BitStream* stream = BeginObjectMessage(MessageHealth, SendMode)) {
            stream->Write(m_fHealth);
            stream->Write(m_fMaxHealth);
        }
    if (value > 0.0f)
        return;
    if (m_pPlayer && m_iPlayer >= 0 && IsTargetable() && !m_bSetOff) {
        BLPlayer* other =
            g_pBLGameProcess ? g_pBLGameProcess->GetPlayer(m_iPlayer == 0 ? 1 : 0) : nullptr;
        if (m_iUnitKind == BLUnitKind::Building) {
            ++m_pPlayer->m_Statistics.nBuildingsLost;
            if (other)
                ++other->m_Statistics.nEnemiesBuildingsKilled;
        } else if (m_iUnitKind == BLUnitKind::Infantry || m_iUnitKind == BLUnitKind::Vehicle) {
            ++m_pPlayer->m_Statistics.nUnitsLost;
            if (other)
                ++other->m_Statistics.nEnemiesKilled;
        }
    }
    m_iDeadState = 1;
    m_bAlive = false;
    SetHidden(false);
    SetSiegeMode(false);
    if (m_iUnitKind == BLUnitKind::Building && ShouldSendNetMessage())
        if (BitStream* stream = BeginObjectMessage(MessageDead, SendMode))
            stream->Write(static_cast<std::int32_t>(1));
}

void BLUnit::AddHealth(float amount) {
    SetHealth(std::min(m_fHealth + amount, m_fMaxHealth));
    SendHealthToPeer();
}

void BLUnit::SendHealthToPeer() {
    if (!IsNetGame() || !g_pNetState->IsRemotePlayerConnected() || IsNetworkControllable() ||
        m_iUnitKind == BLUnitKind::AreaTarget || m_bPrototype)
        return;
    if (BitStream* stream = BeginObjectMessage(MessageHealth, SendMode)) {
        stream->Write(m_fHealth);
        stream->Write(m_fMaxHealth);
    }
}

void BLUnit::SetDead(int state) {
    m_iDeadState = state;
    m_bAlive = state == 0;
    if (state == 1) {
        SetHidden(false);
        SetSiegeMode(false);
    }
    if (m_iUnitKind == BLUnitKind::Building && ShouldSendNetMessage())
        if (BitStream* stream = BeginObjectMessage(MessageDead, SendMode))
            stream->Write(static_cast<std::int32_t>(state));
}

void BLUnit::Kill(bool announce) {
    if (!IsNetGame()) {
        m_bMarkedForDeletion = true;
        return;
    }
    if (IsTargetable()) {
        const int silent = m_iNetSilent;
        if (announce)
            m_iNetSilent = 1;
        SetHealth(0.0f);
        m_iNetSilent = silent;
    }
    if (BLIsCreatingUnits()) {
        m_bMarkedForDeletion = true;
        return;
    }
    if (announce) {
        m_bMarkedForDeletion = true;
        BeginObjectMessage(MessageRemoved, SendMode);
    } else {
        if (m_iNetSilent) {
            m_bMarkedForDeletion = true;
            return;
        }
        if (!IsNetworkControllable())
            return;
        BeginObjectMessage(MessageKilled, SendMode);
    }
    m_iNetSilent = 1;
}

void BLUnit::PlayHitEffect() {
    if (!IsHostWithPeer())
        return;
    if (BeginObjectMessage(MessageHitEffect, SendMode))
        BLNetFlushImmediate();
}

void BLUnit::OnKilled() {
    PlayHitEffect();
    if (m_iUnitKind == BLUnitKind::Infantry || m_iUnitKind == BLUnitKind::Vehicle)
        for (BLUnit* target : {m_pMousePointUnit, GetCurrentEnemy()})
            if (BLSquareAttackTarget* area = AsAreaTarget(target))
                area->RemoveAttacker(this);
}

// ---- Enemies, ranges and sight ----

float BLUnit::GetAttackFactor(int row, int column) {
    if (row < 0 || row >= BLAI::ArmourClasses || column < 0 || column >= BLAI::DamageKinds)
        return 0.0f;
    return static_cast<float>(BLAI::DamageTable[row][column]);
}

bool BLUnit::IsEnemy(const BLUnit* other) const {
    if (!other || other == this)
        return false;
    if (other->GetOwnership() == BLOwnership::Outside || !other->IsTargetable() ||
        other->m_bNotEnemy)
        return false;
    if (!IsType(BLUnitTypeId::RussianAngel) && !IsType(BLUnitTypeId::RussianIvan) &&
        other->m_bHidden)
        return false;
    if (!(GetAttackFactor(other->m_iSpeciesState, m_iDamageKind) > 0.0f ||
          (m_iSecondDamageKind != 6 &&
           GetAttackFactor(other->m_iSpeciesState, m_iSecondDamageKind) > 0.0f)))
        return false;
    if (const auto* group = static_cast<const BLGroup*>(m_pEnemyGroup);
        group && group->m_bEnemyRestriction && other->m_iGroupNumber != group->m_nNumber)
        return false;
    if (m_pPlayer && other->m_pPlayer)
        return m_pPlayer->IsEnemyOf(other->m_pPlayer);
    return enCombatSide != other->enCombatSide;
}

bool BLUnit::IsTargetInRange(const BLUnit* target, float radius) const {
    if (!target)
        return false;
    const D3DXVECTOR3 point = target->GetPosition();
    if (BL_Util::IsWithinRadiusXZ(point, RangeOrigin(this)->GetPosition(), radius))
        return true;
    if (!m_pSquad)
        return false;
    for (const BLUnit* mate : m_pSquad->m_Members)
        if (mate && mate != this && BL_Util::IsWithinRadiusXZ(point, mate->GetPosition(), radius))
            return BL_Util::IsWithinRadiusXZ(point, GetPosition(), 2.0f * radius);
    return false;
}

// Sight reaches a wide unit at the edge of its footprint (BLUnitSight): a
// unit kept off it by the footprints still sees what it stands beside.
bool BLUnit::IsInSightAndLine(const BLUnit* target) const {
    if (m_fSightRange <= 0.0f || !target || !WithinSight(this, target, m_fSightRange))
        return false;
    return target->m_bWalkAnywhere || LineOfSightClear(this, target);
}

bool BLUnit::CanSeeTarget(const BLUnit* target) const {
    if (m_fSightRange <= 0.0f || !target)
        return false;
    if (g_GameSettings.e_LineOfSightEnable) {
        if (m_iPlayer != 0 && m_iPlayer != 1)
            return false;
        // A player's unit that stands beside a footprint wider than its sight
        // sees the target it was ordered at or fights (the fog of war keeps
        // its own measure, and what others see stays as it was).
        return ((target->m_iVisibleBits >> m_iPlayer) & 1) ||
               (m_pPlayer && m_pPlayer->m_iController == 0 &&
                (target == GetMousePointUnit() || target == GetCurrentEnemy()) &&
                HeldOutOfReachByFootprints(this, target, m_fSightRange));
    }
    return IsInSightAndLine(target);
}

bool BLUnit::ChooseAttack(BLUnit* target, int* mode) {
    int dummy = -1;
    int& out = mode ? *mode : dummy;
    if (!target || target->GetOwnership() == BLOwnership::Outside) {
        out = -1;
        return false;
    }
    if (m_fDeadZoneRadius > 0.0f && IsTargetInRange(target, m_fDeadZoneRadius)) {
        out = 4;
        return false;
    }
    if (GetDefaultAttackMode() == -1 || !CanSeeTarget(target) ||
        !(IsTargetInRange(target, GetAttackRange()) ||
          HeldOutOfReachByFootprints(this, target, GetAttackRange()))) {
        out = -1;
        return false;
    }
    if (target->m_bWalkAnywhere || LineOfSightClear(this, target)) {
        out = GetDefaultAttackMode();
        return true;
    }
    return false;
}

float BLUnit::GetAttackRange() const {
    return m_pBunker ? m_fAttackRadiusFar * 1.1f : m_fAttackRadiusFar;
}

// ---- Target choice ----

void BLUnit::CollectAttackCandidates(std::vector<BLUnit*>& list2, std::vector<BLUnit*>& list4) {
    if (!g_GameSettings.e_FindEnemyEnable || !IsSquadLeader())
        return;
    int mode = -1;
    // The player's click comes first; a squad holds it for its members.
    BLUnit* clicked = GetMousePointUnit();
    if (m_pPlayer && m_pPlayer->m_iController == 0 && clicked && IsEnemy(clicked) &&
        ChooseAttack(clicked, &mode)) {
        (mode == 2 ? list2 : list4).push_back(clicked);
        return;
    }
    if (!g_pUnitRoster)
        return;
    auto consider = [this, &list2, &list4](BLUnit* unit) {
        int chosen = -1;
        if (unit && IsEnemy(unit) && ChooseAttack(unit, &chosen))
            (chosen == 2 ? list2 : list4).push_back(unit);
    };
    // During the unit pass only the units near enough are considered, in the
    // list's order: a target lies within the attack range of where the unit
    // shoots from, or within twice it of the unit itself (the squad rule).
    // Only the players searched below: the buckets skip the others' units.
    const BLUnitGrid& grid = BLUnitGrid::Instance();
    const unsigned players = SearchedPlayers(this);
    if (players == 0)
        return;
    std::vector<int> nearby;
    const bool answered = GatherInRange(this, GetAttackRange(), players, nearby);
    // The list is filed by combat side, not by player number: each player's
    // units are picked by their number, player 0's first, in list order.
    if (answered) {
        for (int number = 0; number <= 1; ++number) {
            if (!MaySearchPlayer(this, number))
                continue;
            for (const int order : nearby) {
                BLUnit* unit = grid.UnitAt(order);
                if (unit && unit->m_iPlayer == number)
                    consider(unit);
            }
        }
        return;
    }
    for (int number = 0; number <= 1; ++number) {
        if (!MaySearchPlayer(this, number))
            continue;
        const auto end = g_pUnitRoster->GetSideUnitsEnd(2);
        for (auto it = g_pUnitRoster->GetSideUnitsBegin(2); it != end; ++it)
            if (*it && (*it)->m_iPlayer == number)
                consider(*it);
    }
}

BLUnit* BLUnit::FindAttackTarget(int& mode) {
    mode = -1;
    if (m_fDamage <= 0.0f)
        return nullptr;
    std::vector<BLUnit*> list2, list4;
    CollectAttackCandidates(list2, list4);
    if (!list2.empty()) {
        mode = 2;
        return ChooseBestTarget(list2);
    }
    if (!list4.empty()) {
        mode = 4;
        return list4.front();
    }
    return nullptr;
}

BLUnit* BLUnit::ChooseBestTarget(const std::vector<BLUnit*>& list) {
    const BLUnit* prototype = g_pBLAllUnits ? g_pBLAllUnits->GetPrototype(m_iUnitType) : nullptr;
    const float damage = prototype ? prototype->m_fDamage : m_fDamage;
    std::vector<std::pair<BLUnit*, float>> pairs;
    for (BLUnit* s : list) {
        if (!s)
            continue;
        const float entry = std::max(GetAttackFactor(s->m_iSpeciesState, m_iDamageKind),
                                     GetAttackFactor(s->m_iSpeciesState, m_iSecondDamageKind));
        const float f = std::max(0.0f, entry - static_cast<float>(s->m_iArmor));
        const float cover =
            s->m_iUnitKind == BLUnitKind::Infantry ? s->m_fTerrainSpeedFactor : 1.0f;
        const float d = damage * f * 0.01f * cover;
        if (d > 0.00001f)
            pairs.emplace_back(s, std::max(1.0f, s->m_fHealth / d));
    }
    if (pairs.empty())
        return nullptr;
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    std::size_t count = 1;
    while (count < pairs.size() && pairs[count].second == pairs[0].second)
        ++count;
    const unsigned r = static_cast<unsigned>(Platform::WinRand());
    return pairs[r % count].first;
}

// ---- Current enemy, orders and action mode ----

BLUnit* BLUnit::GetCurrentEnemy() const {
    return Outermost(this)->m_pEnemy;
}

void BLUnit::SetCurrentEnemy(BLUnit* enemy) {
    if (!IsSquadLeader())
        return;
    BLUnit* holder = Outermost(this);
    BLUnit* old = holder->m_pEnemy;
    if (old == enemy)
        return;
    BLSquareAttackTarget* oldArea = AsAreaTarget(old);
    BLSquareAttackTarget* newArea = AsAreaTarget(enemy);
    if (oldArea)
        oldArea->RemoveAttacker(this);
    if (newArea)
        newArea->AddAttacker(this);
    if (ShouldSendNetMessage()) {
        if (newArea)
            SendAreaTarget(this, newArea, newArea->GetPosition());
        if (oldArea) {
            // The lowest float on every axis: the unit no longer attacks it.
            const float none = -std::numeric_limits<float>::max();
            SendAreaTarget(this, oldArea, D3DXVECTOR3(none, none, none));
        }
    }
    if (old && old->m_iUnitKind != BLUnitKind::AreaTarget && (m_iPlayer == 0 || m_iPlayer == 1))
        old->m_iVisibleBits &= ~(1 << m_iPlayer);
    holder->m_pEnemy = enemy;
    holder->m_iCurrentEnemyId = m_iCurrentEnemyId = enemy ? enemy->m_nLoadId : -1;
    if (enemy)
        m_vTargetPosition = enemy->GetPosition();
}

void BLUnit::OrderAttack(BLUnit* target) {
    // Only a leader orders; a squad keeps the ordered target for all its
    // members, and a squad that leads another squad hands it on outwards.
    if (!IsSquadLeader())
        return;
    BLUnit* holder = this;
    for (int depth = 0; holder->m_pSquad && holder->m_pSquad != holder; ++depth) {
        if (depth >= MaxSquadDepth || !holder->IsSquadLeader())
            return;
        holder = holder->m_pSquad;
    }
    if (BLSquareAttackTarget* area = AsAreaTarget(target))
        area->AddAttacker(holder);
    if (BLSquareAttackTarget* area = AsAreaTarget(holder->m_pMousePointUnit))
        area->RemoveAttacker(holder);
    holder->m_pMousePointUnit = target;
}

BLUnit* BLUnit::GetMousePointUnit() const {
    return Outermost(this)->m_pMousePointUnit;
}

int BLUnit::GetActionMode() const {
    return m_pSquad && m_pSquad != this ? m_pSquad->GetActionMode() : m_iActionMode;
}

void BLUnit::SetActionMode(int mode) {
    if (!IsNetworkControllable()) {
        m_iActionMode = mode;
        return;
    }
    if (!IsSquadLeader())
        return;
    BLUnit* holder = this;
    for (int depth = 0;
         holder->m_pSquad && holder->m_pSquad->IsNetworkControllable() && depth < MaxSquadDepth;
         ++depth)
        holder = holder->m_pSquad;
    holder->m_iActionMode = mode;
}

void BLUnit::SendAttackTarget() {
    BLUnit* enemy = GetCurrentEnemy();
    if (!enemy || !ShouldSendNetMessage())
        return;
    if (BitStream* stream = BeginObjectMessage(MessageAttackTarget, SendMode)) {
        stream->Write(static_cast<std::uint32_t>(enemy->GetNetId()));
        stream->Write(static_cast<std::int32_t>(2));
    }
}

void BLUnit::FaceCurrentEnemy() {
    if (BLUnit* enemy = GetCurrentEnemy())
        TurnTowardsUnit(enemy);
}

void BLUnit::TurnTowardsUnit(BLUnit* unit) {
    if (!unit)
        return;
    const D3DXVECTOR3 to = unit->GetPosition() - GetPosition();
    if (to.x == 0.0f && to.z == 0.0f)
        return;
    TurnTo(D3DXToDegree(std::atan2(to.x, to.z)));
}

void BLUnit::GetAimPoint(D3DXVECTOR3& point) const {
    const BLUnit* enemy = GetCurrentEnemy();
    if (!enemy || enemy->m_iUnitState != BLUnitState::Move || !enemy->m_pModel) {
        point = m_vTargetPosition;
        return;
    }
    const float d = BL_Util::DistanceXZ(GetPosition(), enemy->GetPosition());
    const float clock = g_pBLTimer ? g_pBLTimer->m_fSpeed : 1.0f;
    // The way the enemy drives while a shell (10000 a second) flies to it:
    // its model's speed a second, changed by the slope as its movement is.
    // (The slope-adjusted speed is itself a speed: times the model's speed
    // the point lay a speed's times too far ahead, and nothing on the move
    // was ever hit.)
    const float slope = 1.0f + (enemy->GetSlopeAdjustedSpeed() - enemy->m_fSpeed);
    const float lead = slope * enemy->m_pModel->m_fVelocity * d / 10000.0f * clock;
    point = enemy->GetPosition() + lead * enemy->m_vMoveDirection;
}

// ---- The automatic attack ----

bool BLUnit::UpdateAutoAttack() {
    if (!g_GameSettings.e_FindEnemyEnable || !IsSquadLeader() || !CanAttack() || m_bPathRequested ||
        m_fAttackPause > 0.0f || m_fDamage <= 0.0f)
        return false;
    int mode = -1;
    bool search = true;
    if (BLUnit* enemy = GetCurrentEnemy()) {
        bool inReach = false;
        if (enemy->IsTargetable() && ChooseAttack(enemy, &mode)) {
            D3DXVECTOR3 aim;
            GetAimPoint(aim);
            inReach = enemy->m_bInTransport ||
                      BL_Util::IsWithinRadiusXZ(aim, enemy->GetPosition(), AimReach);
        }
        const bool blocked = !IsType(BLUnitTypeId::RussianAngel) && enemy->m_bHidden;
        if ((inReach || enemy->m_iUnitKind == BLUnitKind::AreaTarget) && !blocked) {
            SetActionMode(mode);
            return true;
        }
        if (!enemy->IsTargetable() || blocked ||
            (enemy->GetFootprintRadius() < 0 && GetFootprintRadius() >= 0)) {
            SetCurrentEnemy(nullptr);
            SetActionMode(-1);
        } else if (!m_bHold && m_pModel && m_pModel->m_bMovable && g_pBLAI) {
            if (mode != 4) {
                OrderAttack(enemy);
                m_iMoveType = 3;
                g_pBLAI->SendUnitToPoint(this, enemy->GetPosition());
                return true;
            }
            const D3DXVECTOR3 p = GetApproachPoint(enemy);
            if (!(p.x == 0.0f && p.y == 0.0f && p.z == 0.0f)) {
                OrderAttack(enemy);
                m_iMoveType = 3;
                g_pBLAI->SendUnitToPoint(this, p);
                return true;
            }
            search = false;
        }
    }
    if (search && LogicFrame() % 5 == 0) {
        if (BLUnit* target = FindAttackTarget(mode)) {
            if (m_pSquad)
                m_pSquad->MembersTargetUnit(target);
            else
                TurnTowardsUnit(target);
            SetCurrentEnemy(target);
            SetActionMode(mode);
            return true;
        }
    }
    if (ScanDeadZone())
        return true;
    if (!m_FinishPoints.empty() && g_pBLAI) {
        m_iMoveType = 1;
        const D3DXVECTOR3 point = m_FinishPoints.back();
        m_FinishPoints.pop_back();
        g_pBLAI->SendUnitToPoint(this, point);
        return true;
    }
    SetCurrentEnemy(nullptr);
    SetActionMode(-1);
    return false;
}

bool BLUnit::ScanDeadZone() {
    if (LogicFrame() % 13 != 0 || m_bHold || m_fDeadZoneRadius <= 0.0f || !g_pUnitRoster ||
        !g_pBLAI)
        return false;
    // The first enemy in sight, player 0's units first, in list order. During
    // the unit pass only the units within the sight reach are asked.
    const BLUnitGrid& grid = BLUnitGrid::Instance();
    std::vector<int> nearby;
    const bool answered =
        m_fSightRange > 0.0f && GatherInRange(this, m_fSightRange, SearchedPlayers(this), nearby,
                                              BLUnitSight::ExtentBound(grid.MaxFootprintRadius()));
    for (int number = 0; number <= 1; ++number) {
        if (!MaySearchPlayer(this, number))
            continue;
        auto next = g_pUnitRoster->GetSideUnitsBegin(2);
        const auto end = g_pUnitRoster->GetSideUnitsEnd(2);
        std::size_t at = 0;
        for (;;) {
            BLUnit* unit = nullptr;
            if (answered) {
                if (at == nearby.size())
                    break;
                unit = grid.UnitAt(nearby[at++]);
            } else {
                if (next == end)
                    break;
                unit = *next++;
            }
            if (!unit || unit->m_iPlayer != number || !IsEnemy(unit) || !IsInSightAndLine(unit))
                continue;
            const bool ownFootprint = GetFootprintRadius() >= 0;
            const bool theirFootprint = unit->GetFootprintRadius() >= 0;
            if (IsTargetInRange(unit, m_fDeadZoneRadius) && (theirFootprint || !ownFootprint)) {
                // Too close to fire at: step back out of the dead zone first.
                m_iMoveType = 3;
                OrderAttack(unit);
                const D3DXVECTOR3 p = GetApproachPoint(unit);
                if (!(p.x == 0.0f && p.y == 0.0f && p.z == 0.0f))
                    g_pBLAI->SendUnitToPoint(this, p);
                return true;
            }
            D3DXVECTOR3 p = unit->GetPosition();
            if (unit->m_bInTransport)
                p = g_pBLAI->GetWalkablePointWithColl(this, p);
            OrderAttack(unit);
            m_iMoveType =
                unit->GetFootprintRadius() > 0 && (ownFootprint || theirFootprint) ? 3 : 1;
            g_pBLAI->SendUnitToPoint(this, p);
            return true;
        }
    }
    return false;
}

// ---- Hit timing ----

void BLUnit::UpdateAttackHit() {
    if (m_iUnitState != BLUnitState::Attack) {
        m_bHitDone = false;
        return;
    }
    if (m_bHitDone)
        return;
    float hitTime;
    if (m_iCurrentSlot >= 10 && m_iCurrentSlot <= 13)
        hitTime = GetHitTime();
    else if (m_iCurrentSlot == 8 || m_iCurrentSlot == 9)
        hitTime = GetNearHitTime();
    else
        return;
    if (IsAnimationTimePassed(hitTime)) {
        m_bHitDone = true;
        TriggerAnimationEvent(m_iCurrentSlot);
    }
}

void BLUnit::TriggerAnimationEvent(int slot) {
    if (IsHostWithPeer())
        if (BitStream* stream = BeginObjectMessage(MessageAnimationEvent, SendMode))
            stream->Write(static_cast<std::int32_t>(slot));
    HandleAnimationEvent(slot, false);
}

bool BLUnit::HandleAnimationEvent(int slot, bool) {
    if (slot < 8 || slot > 13)
        return true;
    // Slot 11 fires the second gun: its own sound (event 4) where the unit
    // has one, the first gun's (event 3) else; the sound manager knows which.
    BLSoundCue cue;
    cue.At = GetPosition();
    cue.ObjectClass = m_iUnitType;
    cue.EffectKind = BLSoundCue::NoEffect;
    cue.Event = 3;
    if (slot == 11) {
        cue.Event = 4;
        cue.FallbackEvent = 3;
    }
    BLMatchEvents::CueAs(cue);
    return true;
}

void BLUnit::BroadcastEvent(int value, bool send) {
    if (send && IsHostWithPeer())
        if (BitStream* stream = BeginObjectMessage(MessageEvent, SendMode))
            stream->Write(static_cast<std::int32_t>(value));
}

bool BLUnit::StrikeWhenAnimationEnds() {
    if (!IsAnimationFinished())
        return false;
    StrikeCurrentEnemy();
    return true;
}

void BLUnit::StrikeCurrentEnemy() {
    BLUnit* target = GetCurrentEnemy();
    if (target && target->m_pBunker)
        target = target->m_pBunker;
    if (target && g_pBLAI)
        g_pBLAI->ApplyDamage(this, m_iUnitType, m_iDamageKind, target, 1.0f, 1);
}

// ---- Damage taken ----

void BLUnit::TakeDamage(BLUnit* attacker, float amount, int flags) {
    // A building still following the cursor is not on the ground yet: a blast
    // where the cursor points would kill its 0.1 of health, and the player's
    // placement would lose it while it went on following the cursor.
    if (!IsTargetable() || m_iUnitState == BLUnitState::Placing)
        return;
    float applied = 0.0f;
    if (!m_bImmortal) {
        applied = amount;
        AddHealth(-amount);
        // The person at this machine hears of hits to his units.
        if ((enCombatSide == 0 || enCombatSide == 1) && g_pBLGameProcess)
            if (BLPlayer* owner = g_pBLGameProcess->GetPlayer(m_iPlayer);
                owner && owner->m_iController != 1)
                owner->NotifyUnderAttack(GetPosition());
        if (!IsType(BLUnitTypeId::RussianSu) && !IsType(BLUnitTypeId::ChineseQorr3))
            m_fUnderFireTimer = UnderFireSeconds;
    }
    if (m_fHealth > 0.0f && (flags & 2))
        PlayHitEffect();
    if (m_iUnitKind == BLUnitKind::Building || m_iUnitKind == BLUnitKind::Bunker)
        return;
    if (applied >= 0.25f * m_fMaxHealth && applied > 0.0f) {
        if (attacker && !attacker->m_bNotEnemy && !IsTargetable())
            OrderAttack(attacker);
        m_bHeavyHit = true;
    }
    if (!attacker || m_bHold || HasCurrentEnemy() || m_iUnitState != BLUnitState::Idle ||
        !(flags & 1) || !IsEnemy(attacker))
        return;
    BLUnit* leader = GetSquadLeader();
    if (!leader)
        leader = this;
    if (attacker->m_bInTransport) {
        const D3DXVECTOR3 p =
            g_pBLAI ? g_pBLAI->GetWalkablePointWithColl(leader, attacker->GetPosition(), true)
                    : attacker->GetPosition();
        leader->OrderAttack(attacker);
        leader->m_iMoveType = 2;
        if (g_pBLAI)
            g_pBLAI->SendUnitToPoint(leader, p);
    } else if (m_bInTransport) {
        int mode = -1;
        if (leader->ChooseAttack(attacker, &mode)) {
            leader->SetCurrentEnemy(attacker);
            leader->SetActionMode(mode);
        }
    } else {
        leader->OrderAttack(attacker);
        leader->m_iMoveType = 2;
        if (g_pBLAI)
            g_pBLAI->SendUnitToPoint(leader, attacker->GetPosition());
    }
    if (m_iPlayer < 0 || !(amount > 0.0f) || !g_pUnitRoster)
        return;
    // The neighbours of this player are alarmed: they react as if hit, losing nothing.
    std::vector<BLUnit*> neighbours;
    const auto end = g_pUnitRoster->GetSideUnitsEnd(2);
    for (auto it = g_pUnitRoster->GetSideUnitsBegin(2); it != end; ++it) {
        BLUnit* e = *it;
        if (!e || e == this || e->m_iPlayer != m_iPlayer)
            continue;
        if (!(BL_Util::DistanceXZ(e->GetPosition(), GetPosition()) < AlarmDistance))
            continue;
        if (!e->IsTargetable() || !e->IsReadyToAct() ||
            (e->m_iUnitKind != BLUnitKind::Infantry && e->m_iUnitKind != BLUnitKind::Vehicle) ||
            e->m_bInTransport || e->GetOwnership() != GetOwnership() || e->IsInStasis() ||
            e->m_bHidden)
            continue;
        neighbours.push_back(e);
    }
    for (BLUnit* e : neighbours)
        e->TakeDamage(attacker, 0.0f, flags & ~2);
}
