// The brain takes bunkers: one that is not its player's, near its base, gets
// a capture group sized by the defenders round it; the group assembles near
// the bunker, then its infantry enters the empty bunker while the rest fights
// beside it. A taken bunker sends the group back to the idle groups.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "AI/BL_Brain.h"
#include "Foundation/Base/BL_LoadIdGenerator.h"
#include "Foundation/Base/BL_UnitRoster.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Match/BL_Player.h"
#include "System/Win32.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Types/BL_BunkerUnit.h"
#include "World/Environment/BL_Terrain.h"

namespace {

constexpr int NeutralSide = 2;
constexpr int NeutralCoverType = 53;
constexpr float PointReach = 5632.0f; // a unit nearer than this is at the point

float DistanceSq(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// The unit, or every member of its squad.
void AddWithSquad(BLUnit* unit, std::vector<BLUnit*>& out) {
    if (BLSquad* squad = unit->GetSquad()) {
        for (BLUnit* member : squad->m_Members)
            if (member)
                out.push_back(member);
    } else {
        out.push_back(unit);
    }
}

// A unit sitting in a bunker other than the target comes out (with its
// squad) before it moves.
void LeaveOtherBunker(BLUnit* unit, const BLUnit* target) {
    // A unit already in the target stays there, as pulling it out would undo the capture.
    if (!unit->m_pBunker || unit->m_pBunker == target)
        return;
    auto* bunker = dynamic_cast<BLBunkerUnit*>(unit->m_pBunker);
    if (!bunker)
        return;
    // Only the unit and its squad are released; others in that bunker keep their places.
    std::vector<BLUnit*> leaving;
    AddWithSquad(unit, leaving);
    bunker->ReleaseUnits(leaving);
}

// A null bunker, or one without a list of units, counts as empty.
int OccupantCount(BLUnit* bunker) {
    const std::vector<BLUnit*>* inside = bunker ? bunker->GetLoadedUnits() : nullptr;
    return inside ? static_cast<int>(inside->size()) : 0;
}

} // namespace

// Only infantry is sent into a bunker, so a group without it cannot finish a capture. An empty
// list gives false.
bool BLBrain::HasLiveInfantry(const std::vector<BLUnit*>& units) {
    return std::any_of(units.begin(), units.end(), [](const BLUnit* unit) {
        return unit && unit->m_iUnitKind == BLUnitKind::Infantry && IsAliveUnit(unit);
    });
}

// The number alone is not enough: a bunker on the neutral side is not the player's even when it
// carries the player's number.
bool BLBrain::IsPlayersBunker(const BLUnit* bunker) const {
    return bunker && m_pPlayer && bunker->m_iPlayer == m_pPlayer->m_iNumber &&
           bunker->enCombatSide != NeutralSide;
}

// Draws one of the three nearest bunkers that the player does not hold and no other group is
// after. Null means that there is nothing to take.
BLUnit* BLBrain::FindBunkerToCapture(const D3DXVECTOR3& from) const {
    if (!g_pUnitRoster || !m_pPlayer)
        return nullptr;
    std::vector<BLUnit*> candidates;
    for (BLUnit* unit : g_pUnitRoster->m_Units) {
        // Both the kind and the class must fit, since units are later let out through
        // BLBunkerUnit.
        if (!unit || unit->m_iUnitKind != BLUnitKind::Bunker || !dynamic_cast<BLBunkerUnit*>(unit))
            continue;
        if (unit->enCombatSide != NeutralSide && unit->m_iPlayer == m_pPlayer->m_iNumber)
            continue;
        if (unit->m_iUnitType == NeutralCoverType)
            continue;
        // Records name their bunker by load id, and this comparison keeps two groups from going
        // for the same one.
        const bool targeted =
            std::any_of(m_BunkerGroups.begin(), m_BunkerGroups.end(),
                        [unit](const BunkerGroupRecord& r) { return r.Bunker == unit->m_nLoadId; });
        if (!targeted)
            candidates.push_back(unit);
    }
    if (candidates.empty())
        return nullptr;
    // Bunkers at equal distance keep their roster order.
    std::stable_sort(candidates.begin(), candidates.end(), [&from](BLUnit* a, BLUnit* b) {
        return DistanceSq(a->GetPosition(), from) < DistanceSq(b->GetPosition(), from);
    });
    // With fewer than three candidates the draw covers just those there are; the list is not
    // empty, so the remainder has a divisor.
    const int choices = std::min<int>(3, static_cast<int>(candidates.size()));
    return candidates[Platform::WinRand() % choices];
}

// Adds up the defenders within ten cells and twice the number inside, or 3 for an empty bunker.
// Four outside and none inside give 7; four outside and three inside give 10.
int BLBrain::EstimateBunkerAssault(const BLUnit* bunker) const {
    if (!bunker)
        return 0;
    const BLPathFinder* finder = g_pBLAI ? g_pBLAI->m_pPathFinder.get() : nullptr;
    // Without a path finder the radius becomes 0 and no unit lies within it, so the estimate rests
    // on the occupants alone.
    const float cell = finder ? finder->m_fCellSizeX : 0.0f;
    ZoneEstimate estimate;
    EstimateZone(bunker->GetPosition(), 10.0f * cell, estimate);
    const int inside = OccupantCount(const_cast<BLUnit*>(bunker));
    return estimate.total + (inside == 0 ? 3 : 2 * inside);
}

// A point given on the bunker wins. Otherwise one is taken between the bunker and the units,
// outside infantry range, and moved to a passable cell when there is a path grid.
D3DXVECTOR3 BLBrain::PickBunkerGatherPoint(const BLUnit* bunker,
                                           const std::vector<BLUnit*>& units) const {
    if (const auto* b = dynamic_cast<const BLBunkerUnit*>(bunker)) {
        const D3DXVECTOR3 given = b->m_vBrainGatherPoint;
        // The point counts as not given only when all three coordinates are -1; a single -1 is an
        // ordinary position.
        if (!(given.x == -1.0f && given.y == -1.0f && given.z == -1.0f))
            return given;
    }
    const D3DXVECTOR3 at = bunker->GetPosition();
    const D3DXVECTOR3 c = BLAI::GetUnitsCenter(units);
    const float d = std::sqrt(DistanceSq(at, c));
    const float r =
        1.2f * (g_pBLAllUnits ? g_pBLAllUnits->GetMaxAttackRange(BLUnitKind::Infantry) : 0.0f);
    // The share is measured from the bunker towards the units. With a range of 5000 the distance
    // kept is 6000, so units 24000 away get a point a quarter of the way out. Units already within
    // it gather at their own centre, and the division runs only when d is above zero.
    D3DXVECTOR3 point = Zelkor::ZK.Math.LinearInterpolate(at, c, d > r ? r / d : 1.0f);
    if (g_pBLTerrain)
        point.y = g_pBLTerrain->GetHeight(point.x, point.z);
    BLPathFinder* finder = g_pBLAI ? g_pBLAI->m_pPathFinder.get() : nullptr;
    // Written as not greater than zero, the tests also refuse a cell size that is not a number.
    // The point is then used as it is, without a cell.
    if (!finder || !(finder->m_fCellSizeX > 0.0f) || !(finder->m_fCellSizeZ > 0.0f) ||
        finder->m_iWidth <= 0 || finder->m_iHeight <= 0)
        return point;
    // Cells are clamped to the grid: a point off the map still finds a cell.
    auto cellOf = [finder](const D3DXVECTOR3& p) {
        // Both ends are tested before the cast, so a negative or invalid value gives cell 0 and
        // one past the edge gives the last cell: on a width of 256, 300 becomes 255.
        auto clamp = [](float v, int size) {
            if (!(v >= 0.0f))
                return 0;
            return v >= static_cast<float>(size) ? size - 1 : static_cast<int>(v);
        };
        return PathCell{clamp(p.x / finder->m_fCellSizeX, finder->m_iWidth),
                        clamp(p.z / finder->m_fCellSizeZ, finder->m_iHeight)};
    };
    PathCell cell = cellOf(point);
    if (!finder->IsCellPassable(cell.Row, cell.Column, 0)) {
        // The search is given the blocked cell and the cell of the units' centre, and its result
        // is read from back.
        PathCell back = cell;
        finder->WalkBackToPassableCell(0, back, cellOf(c), cell);
        cell = back;
    }
    D3DXVECTOR3 centre = g_pBLAI->CellToWorld(cell);
    // The height is set again because moving to the cell's centre changes the ground position.
    centre.y = g_pBLTerrain ? g_pBLTerrain->GetHeight(centre.x, centre.z) : point.y;
    return centre;
}

// Starts at most one capture per run: it picks a bunker, makes a group, finds units and records
// them. No orders go out here; Update_BunkerGroups gives the first ones.
void BLBrain::Update_BunkerCapture() {
    if (!m_pPlayer)
        return;
    // Without a building to measure from, the nearest bunkers are those nearest the map's origin.
    const D3DXVECTOR3 from = !m_Buildings.empty() && m_Buildings.front()
                                 ? m_Buildings.front()->GetPosition()
                                 : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    BLUnit* bunker = FindBunkerToCapture(from);
    if (!bunker)
        return;
    // The name is kept because the failure path below deletes the group by it.
    const std::string name = GenerateUnusedGroupName("BunkerCapture");
    BLGroup* group = BLScript::GetOrCreateGroup(name, m_pPlayer->m_iNumber);
    if (!group)
        return;
    group->SetRelationMode(true);
    BLAllocateFreeUnitsProps request;
    request.near_to_pt = bunker->GetPosition();
    request.asked_number = EstimateBunkerAssault(bunker);
    // The flag is set only when all three hold: tactic 0, a guard rebuild timer still running and
    // a bunker on the neutral side.
    request.flags =
        m_enBrainTactic == 0 && m_fGuardRebuildTimer > 0.0f && bunker->enCombatSide == NeutralSide
            ? 1
            : 0;
    request.proportions[0] = 3.0f;
    request.proportions[1] = 1.0f;
    request.proportions[2] = 0.0f;
    std::vector<BLUnit*> units;
    // Fewer units than asked will do, as long as live infantry is among them. The group already
    // exists at this point, so a failed search has to delete it; no units have been moved in yet.
    if (AllocateFreeUnits_FindFreeUnits(units, request) == 0 || !HasLiveInfantry(units)) {
        BLScript::DeleteGroup(name);
        return;
    }
    MoveUnitsToGroup(group, units);
    BunkerGroupRecord record;
    // The id is stored rather than the pointer, so a bunker that disappears is noticed when it is
    // looked up again.
    record.Bunker = bunker->m_nLoadId;
    record.pGroup = group;
    for (const BLUnit* unit : group->m_Units)
        if (unit)
            record.States[unit->m_nLoadId] = 0;
    // Chosen after the move, because it is worked out from the centre of the group's units.
    record.group_point = PickBunkerGatherPoint(bunker, group->m_Units);
    m_BunkerGroups.push_back(record);
}

// Ends the captures that are over, then moves the units of the others through three states: 0
// walks to the gather point, 1 waits there, 2 assaults. Each branch that ends a record takes the
// iterator from erase and skips the step at the bottom.
void BLBrain::Update_BunkerGroups() {
    for (auto it = m_BunkerGroups.begin(); it != m_BunkerGroups.end();) {
        BunkerGroupRecord& record = *it;
        BLGroup* group = record.pGroup;
        auto* bunker = record.Bunker < 0 ? nullptr
                                         : dynamic_cast<BLUnit*>(BLLoadIdGenerator::Find(
                                               static_cast<std::uint32_t>(record.Bunker)));
        if (!group) {
            it = m_BunkerGroups.erase(it);
            continue;
        }
        // A bunker that is gone cannot be taken: the group is free again.
        if (!bunker || bunker->m_iUnitKind != BLUnitKind::Bunker) {
            m_IdleGroups.push_back({group, 0.0f});
            it = m_BunkerGroups.erase(it);
            continue;
        }
        // From the erase on, record must not be used, as it refers to the removed entry; the group
        // and bunker pointers were taken before.
        if (IsPlayersBunker(bunker)) {
            m_IdleGroups.push_back({group, 0.0f});
            it = m_BunkerGroups.erase(it);
            const std::vector<BLUnit*>* inside = bunker->GetLoadedUnits();
            // Occupants that attack, were lately under fire or are reacting keep the bunker
            // manned; otherwise it is emptied so that its units are free again.
            const bool fighting =
                inside && std::any_of(inside->begin(), inside->end(), [](const BLUnit* unit) {
                    return unit && (unit->m_iUnitState == BLUnitState::Attack ||
                                    unit->m_fUnderFireTimer > 0.0f || unit->m_bReacting);
                });
            if (!fighting) {
                if (auto* b = dynamic_cast<BLBunkerUnit*>(bunker))
                    b->UnloadAll(false);
                else
                    bunker->UnloadAll();
            }
            continue;
        }
        // The surviving units cannot enter the bunker, so they go back to the idle groups.
        if (!HasLiveInfantry(group->m_Units)) {
            m_IdleGroups.push_back({group, 0.0f});
            it = m_BunkerGroups.erase(it);
            continue;
        }
        if (BLScript::GroupCheckAllHaveDead(group)) {
            const std::string name = group->m_sName;
            it = m_BunkerGroups.erase(it);
            BLScript::DeleteGroup(name);
            continue;
        }

        // Read once, so the units of one run are all ordered by the same answer.
        const bool empty = OccupantCount(bunker) == 0;
        int counted = 0, atPoint = 0;
        std::vector<BLUnit*> approach, enter, attack;
        // A copy: letting units out of other bunkers may touch the group.
        const std::vector<BLUnit*> members = group->m_Units;
        for (BLUnit* unit : members) {
            // Units that are busy or still waiting for a path are passed over, so they are not
            // given new orders over the running ones, and they do not weigh in the share below.
            if (!unit || !unit->IsReadyToAct() || !unit->IsTargetable() ||
                unit->IsPathRequested() || unit->GetOwnership() == BLOwnership::Outside ||
                !StandsForItself(unit))
                continue;
            ++counted;
            int& state = record.States[unit->m_nLoadId];
            if (state == 0) {
                // A unit that arrives now is counted at the point from the next run on.
                if (DistanceSq(unit->GetPosition(), record.group_point) < PointReach * PointReach) {
                    state = 1;
                } else {
                    LeaveOtherBunker(unit, bunker);
                    AddWithSquad(unit, approach);
                }
            } else if (state == 1) {
                ++atPoint;
            } else {
                // The choice is made again on each run: infantry fights beside the others while
                // the bunker is held, and goes in once it is empty.
                LeaveOtherBunker(unit, bunker);
                AddWithSquad(unit,
                             empty && unit->m_iUnitKind == BLUnitKind::Infantry ? enter : attack);
            }
        }
        if (g_pBLAI) {
            const D3DXVECTOR3 facing(0.0f, 0.0f, 0.0f);
            if (!approach.empty())
                g_pBLAI->SendUnits(1, approach, record.group_point, facing, false);
            if (!enter.empty())
                g_pBLAI->LoadUnitsInto(enter, bunker);
            // All attackers share one walkable point, worked out for the first of them.
            if (!attack.empty())
                g_pBLAI->SendUnits(
                    1, attack,
                    g_pBLAI->GetWalkablePointWithColl(attack.front(), bunker->GetPosition()),
                    facing, false);
        }
        // Below seven units one at the point is enough to begin. Larger groups need 80 percent of
        // the counted units there, so 8 of 10.
        const bool assault = group->m_Units.size() < 7 ? atPoint > 0
                                                       : static_cast<float>(atPoint) >=
                                                             0.8f * static_cast<float>(counted);
        // Without the count test, a large group with no usable unit would pass as 0 of 0. The
        // whole group is marked, stragglers included, and the assault orders follow on the next
        // run.
        if (assault && counted > 0)
            for (const BLUnit* unit : group->m_Units)
                if (unit)
                    record.States[unit->m_nLoadId] = 2;
        ++it;
    }
}
