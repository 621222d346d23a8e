// The brain's attack plan: pick a cluster of enemy buildings, estimate its
// defenders, send waves of free units to gather points, and attack once every
// wave has assembled; a plan that loses its force or its targets starts over.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "AI/BL_Brain.h"
#include "Foundation/Base/BL_UnitRoster.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_SpawnPoint.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/Match/BL_Player.h"
#include "System/Win32.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Types/BL_BuildingUnit.h"
#include "Units/Types/BL_BunkerUnit.h"
#include "Units/Factions/SE_RussianTurret.h"
#include "World/Environment/BL_Terrain.h"

namespace {

constexpr float ZoneLink = 6400.0f;                // buildings closer than this form one zone
constexpr float GatherReachSq = 5632.0f * 5632.0f; // at the gather point

// Height counts as well as the ground distance. The result stays squared, so callers compare it
// with a squared limit and save the root.
float DistanceSq(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// The game's rand over 0..32767 as a share of 1.
float RandShare() {
    // Both ends can come up: 0 gives 0 and 32767 gives exactly 1.
    return static_cast<float>(Platform::WinRand()) / 32767.0f;
}

// A unit in a bunker comes out before it moves.
void LetOut(BLUnit* unit) {
    // The whole bunker is emptied, not just this unit, so others inside come out with it. Null, or
    // a unit outside a bunker, is left alone.
    if (!unit || !unit->m_pBunker)
        return;
    if (auto* bunker = dynamic_cast<BLBunkerUnit*>(unit->m_pBunker))
        bunker->UnloadAll(false);
    else
        unit->m_pBunker->UnloadAll();
}

// The unit, or its whole squad.
void AddWithSquad(BLUnit* unit, std::vector<BLUnit*>& out) {
    // The unit must not be null. When it has a squad it is added through the member list, not by
    // itself, and empty places in that list are skipped.
    if (BLSquad* squad = unit->GetSquad()) {
        for (BLUnit* member : squad->m_Members)
            if (member)
                out.push_back(member);
    } else {
        out.push_back(unit);
    }
}

} // namespace

// Without a player on either side nobody is an enemy, and the player's own units and its allies'
// are ruled out. Null is allowed and gives false.
bool BLBrain::IsEnemyUnit(const BLUnit* unit) const {
    return unit && unit->IsTargetable() && unit->GetOwnership() != BLOwnership::Outside &&
           unit->m_pPlayer && m_pPlayer && unit->m_pPlayer != m_pPlayer &&
           !m_pPlayer->IsAlly(unit->m_pPlayer->m_iNumber);
}

// Appends to the list without clearing it, so callers pass in an empty one. Without a roster it
// stays empty, which callers read as no targets.
void BLBrain::CollectEnemyBuildings(std::vector<BLUnit*>& out) const {
    if (!g_pUnitRoster)
        return;
    for (BLUnit* unit : g_pUnitRoster->m_Units)
        if (unit && unit->m_iUnitKind == BLUnitKind::Building && IsEnemyUnit(unit))
            out.push_back(unit);
}

// Starts from one random enemy building and spreads to neighbours until the zone stops growing.
// Links chain: buildings at 0, 6000 and 12000 on a line form one zone, though the outer two are
// further apart than ZoneLink. With no enemy building it returns false and leaves the old zone in
// place.
bool BLBrain::PickEnemyZone() {
    std::vector<BLUnit*> buildings;
    CollectEnemyBuildings(buildings);
    if (buildings.empty())
        return false;
    std::vector<bool> marked(buildings.size(), false);
    marked[Platform::WinRand() % buildings.size()] = true;
    // One sweep is not enough: a building marked late may link to one with a lower index whose
    // turn has passed, so sweeps repeat until one adds nothing.
    for (bool grew = true; grew;) {
        grew = false;
        for (std::size_t i = 0; i < buildings.size(); ++i) {
            if (!marked[i])
                continue;
            for (std::size_t j = 0; j < buildings.size(); ++j)
                if (!marked[j] && DistanceSq(buildings[i]->GetPosition(),
                                             buildings[j]->GetPosition()) < ZoneLink * ZoneLink) {
                    marked[j] = true;
                    grew = true;
                }
        }
    }
    D3DXVECTOR3 sum(0.0f, 0.0f, 0.0f);
    // The limits start at the opposite extremes, so the first marked building sets all four.
    float minX = FLT_MAX, maxX = -FLT_MAX, minZ = FLT_MAX, maxZ = -FLT_MAX;
    int count = 0;
    for (std::size_t i = 0; i < buildings.size(); ++i) {
        if (!marked[i])
            continue;
        const D3DXVECTOR3 p = buildings[i]->GetPosition();
        sum.x += p.x, sum.y += p.y, sum.z += p.z;
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
        ++count;
    }
    // The count is at least 1, because the building drawn at the start is marked.
    m_attack.zone_center = D3DXVECTOR3(sum.x / count, sum.y / count, sum.z / count);
    // The radius is half the diagonal of the ground box plus one link length. A box of 6000 by
    // 8000 gives 5000 + 6400 = 11400, and a lone building gives 6400. The margin also takes in
    // defenders standing round the outer buildings.
    const float w = maxX - minX, d = maxZ - minZ;
    m_attack.zone_radius = 0.5f * std::sqrt(w * w + d * d) + ZoneLink;
    return true;
}

// Adds to the list, so the caller clears it first, and the zone must already be picked because the
// fallback is built from its centre and radius. Map points whose names begin with AttackBase_ win;
// the single generated point is made just when there are none.
void BLBrain::FindGatherPoints() {
    if (g_pBLAI)
        for (BLSpawnPoint* point : g_pBLAI->m_SpawnPoints)
            if (point && point->GetName().rfind("AttackBase_", 0) == 0)
                m_attack.gather_points.push_back(point->GetPosition());
    if (!m_attack.gather_points.empty())
        return;
    BL_Util::GetMainLog().Warning("Acceptable spawn points not found... trying to generate");
    const D3DXVECTOR3 c = m_attack.zone_center;
    const float r = m_attack.zone_radius;
    // The brain's own side is judged by its first building, or failing that by the first unit of
    // its first idle group.
    const BLUnit* reference = nullptr;
    if (!m_Buildings.empty())
        reference = m_Buildings.front();
    else if (!m_IdleGroups.empty() && m_IdleGroups.front().pGroup &&
             !m_IdleGroups.front().pGroup->m_Units.empty())
        reference = m_IdleGroups.front().pGroup->m_Units.front();
    // The zone's centre remains the answer when there is no reference or when the reference stands
    // inside the zone.
    D3DXVECTOR3 point = c;
    if (reference) {
        const D3DXVECTOR3 p = reference->GetPosition();
        const float dx = p.x - c.x, dz = p.z - c.z;
        const float distance = std::sqrt(dx * dx + dz * dz);
        // The second test guards the divisions below against a zero distance when the radius is
        // zero too.
        if (distance >= r && distance > 0.0f) {
            // The point lies on the line from the zone's centre towards the reference, one vehicle
            // attack range outside the radius. With a radius of 11400 and a range of 3000 that is
            // 14400 from the centre, which for a reference at 12000 is beyond it.
            const float reach =
                r + (g_pBLAllUnits ? g_pBLAllUnits->GetMaxAttackRange(BLUnitKind::Vehicle) : 0.0f);
            point.x = c.x + dx / distance * reach;
            point.z = c.z + dz / distance * reach;
            point.y = g_pBLTerrain ? g_pBLTerrain->GetHeight(point.x, point.z) : c.y;
        }
    }
    m_attack.gather_points.push_back(point);
}

// The estimate is reset first, so nothing carries over from an earlier call. The bunker capture
// uses it as well, with a much smaller area.
void BLBrain::EstimateZone(const D3DXVECTOR3& center, float radius, ZoneEstimate& estimate) const {
    estimate = ZoneEstimate();
    if (g_pUnitRoster)
        for (BLUnit* unit : g_pUnitRoster->m_Units) {
            if (!IsEnemyUnit(unit))
                continue;
            // Turrets are recognised by class because their kind need not be infantry or vehicle;
            // other units of such kinds are not counted as defenders.
            const bool turret = dynamic_cast<const SETurret*>(unit) != nullptr;
            if (unit->m_iUnitKind != BLUnitKind::Infantry &&
                unit->m_iUnitKind != BLUnitKind::Vehicle && !turret)
                continue;
            if (unit->m_iUnitKind == BLUnitKind::Infantry && !StandsForItself(unit))
                continue;
            if (DistanceSq(unit->GetPosition(), center) >= radius * radius)
                continue;
            estimate.units.push_back(unit);
            // Three infantry and one turret give infantry 3, vehicles 1 and total 5, so the total
            // can be more than the three arms together.
            if (unit->m_iUnitKind == BLUnitKind::Infantry) {
                estimate.infantry += 1.0f;
            } else if (unit->m_iUnitKind == BLUnitKind::Vehicle) {
                (unit->m_bWalkAnywhere ? estimate.aircraft : estimate.vehicles) += 1.0f;
            } else {
                estimate.vehicles += 1.0f;
                ++estimate.total; // a turret weighs twice
            }
            ++estimate.total;
        }
    // An undefended zone still needs a usable mix of arms. The total stays 0, which makes the plan
    // draw a small random force instead of scaling one.
    if (estimate.total == 0) {
        estimate.infantry = 1.0f;
        estimate.vehicles = 1.0f;
        estimate.aircraft = 0.2f;
    }
}

void BLBrain::PlanAttackEstimation(const ZoneEstimate& estimate) {
    BLAllocateFreeUnitsProps& e = m_attack.estimation;
    // The share turns into a factor of 0.85 to 1.35 and the fraction is cut off: a total of 10
    // asks for 8 to 13 units. Up to a total of 2 the ask is 3 to 6, whatever the total.
    if (estimate.total > 2)
        e.asked_number = static_cast<int>(estimate.total * (RandShare() * 0.5f + 0.85f));
    else
        e.asked_number = Platform::WinRand() % 4 + 3;
    e.proportions[0] = std::min(estimate.infantry, estimate.vehicles);
    e.proportions[1] = std::max(estimate.infantry, estimate.vehicles);
    e.proportions[2] = estimate.aircraft;
    e.near_to_pt = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    // A large idle force raises the ask to all but four of its units, and never lowers it: 30 idle
    // units make it at least 26.
    const int idle = QueryUnitCountInForms(FORM_IDLE);
    if (idle >= 20)
        e.asked_number = std::max(e.asked_number, idle - 4);
}

// The zone has to come first, since the gather points and the estimate are worked out from it.
// When no zone is found the method leaves before it touches the rest of the plan.
bool BLBrain::PrepareAttack() {
    if (!PickEnemyZone())
        return false;
    m_attack.gather_points.clear();
    FindGatherPoints();
    ZoneEstimate estimate;
    EstimateZone(m_attack.zone_center, m_attack.zone_radius, estimate);
    PlanAttackEstimation(estimate);
    m_attack.sended_units = 0;
    // Waves have 5 to 11 units, drawn anew for each one.
    m_attack.cur_group_size = Platform::WinRand() % 7 + 5;
    return true;
}

// The buildings are collected again on each call, so ones lost since the zone was picked drop out.
// Null means that the zone has no target left, and the callers then abort the attack.
BLUnit* BLBrain::PickAttackTarget() const {
    std::vector<BLUnit*> targets;
    std::vector<BLUnit*> buildings;
    CollectEnemyBuildings(buildings);
    const float r = m_attack.zone_radius;
    for (BLUnit* building : buildings)
        if (DistanceSq(building->GetPosition(), m_attack.zone_center) < r * r)
            targets.push_back(building);
    if (targets.empty())
        return nullptr;
    return targets[Platform::WinRand() % targets.size()];
}

// Sends at most one wave per call. True means that the preparation is over, not that a wave went
// out; false leaves the plan in its sending state, to be tried again on the next run unless it was
// aborted.
bool BLBrain::SendAttackWave() {
    if (m_attack.gather_points.empty())
        return false;
    const D3DXVECTOR3 gather =
        m_attack.gather_points[Platform::WinRand() % m_attack.gather_points.size()];
    // Just the existence of a target matters here; the building drawn is not kept, and the attack
    // draws its own later.
    if (!PickAttackTarget()) {
        AbortAttack();
        return false;
    }
    const auto finish = [this]() {
        if (m_pPlayer)
            m_pPlayer->m_bUnitsMoveTogether = false;
        return true;
    };
    // The unit-order check may have lowered the ask to what is already out:
    // nothing is left to send, so the preparation is over.
    if (m_attack.sended_units >= m_attack.estimation.asked_number)
        return finish();
    // The last wave shrinks to what is still owed: with 13 asked, 10 sent and a wave size of 7, it
    // is 3.
    const int want =
        std::min(m_attack.estimation.asked_number - m_attack.sended_units, m_attack.cur_group_size);
    // The ask is changed in a copy, because the plan's own number is needed to tell when enough
    // has been sent.
    BLAllocateFreeUnitsProps request = m_attack.estimation;
    request.asked_number = want;
    std::vector<BLUnit*> units;
    const int found = AllocateFreeUnits_FindFreeUnits(units, request);
    // A short wave is not sent at all. The group is made after this test, so a failed try leaves
    // no empty group behind.
    if (found < want || want <= 0)
        return false;
    BLGroup* group = BLScript::GetOrCreateGroup(GenerateUnusedGroupName("AttackBaseGroup"),
                                                m_pPlayer ? m_pPlayer->m_iNumber : -1);
    if (!group)
        return false;
    group->SetRelationMode(true);
    MoveUnitsToGroup(group, units);
    m_attack.cur_group_size = Platform::WinRand() % 7 + 5;
    AttackGroupRecord record;
    record.gather_point = gather;
    record.pGroup = group;
    // Squad leaders are counted to match the per-unit count in Update_CheckAttackBase, which
    // measures losses against this number.
    record.nInitialSize = BLAI::CountSquadLeaders(group->m_Units);
    for (BLUnit* unit : group->m_Units)
        record.States[unit->m_nLoadId] = 0;
    m_attack.groups.push_back(record);
    if (g_pBLAI && !group->m_Units.empty())
        g_pBLAI->SendUnits(1, group->m_Units, gather, D3DXVECTOR3(0.0f, 0.0f, 0.0f), false);
    m_attack.sended_units += found;
    // Once the forcing time has run out, a partial force will do. The group size is by now the one
    // drawn for the next wave: with 30 asked, 12 sent and 9 drawn, the preparation ends.
    const bool finished =
        m_attack.sended_units >= m_attack.estimation.asked_number ||
        (m_attack.sended_units >= m_attack.cur_group_size && m_attack.force_time_to_attack <= 0.0f);
    return finished && finish();
}

// Drives the plan's state: 0 has no plan, 1 sends waves, 2 has sent them and leaves the rest to
// Update_CheckAttackBase. A plan made in this run sends its first wave in the same run, while a
// failed one stays at 0 and is tried again.
void BLBrain::Update_AttackProgress() {
    if (m_enBrainTactic != 1)
        return;
    m_attack.force_time_to_attack = std::max(
        m_attack.force_time_to_attack - GetTaskPeriod(&BLBrain::Update_AttackProgress), 0.0f);
    if (m_attack.state == 0) {
        if (!PrepareAttack())
            return;
        m_attack.state = 1;
        m_attack.force_time_to_attack = 480.0f;
    }
    if (m_attack.state == 1 && SendAttackWave()) {
        // Named by player: with two brains on a map, the log tells whose plan it is.
        BL_Util::GetMainLog().Message(
            "Switching BLAttackProgress::state to attack state, preparing has finished (player %d)",
            m_pPlayer ? m_pPlayer->m_iNumber : -1);
        m_attack.state = 2;
    }
}

// Hands the groups back as idle and drops their records. Code that is walking the records must
// return at once after calling this, since its iterators and references are gone.
void BLBrain::AbortAttack() {
    m_attack.state = 0;
    for (const AttackGroupRecord& record : m_attack.groups)
        if (record.pGroup)
            m_IdleGroups.push_back({record.pGroup, 0.0f});
    m_attack.groups.clear();
}

// A unit counts as gathered anywhere within the reach of the gather point:
// each straggler (with its squad) heads for the near side of that area, half
// the reach from the point. The point itself may lie in the enemy's base,
// among its own gathered units: a straggler sent there again and again was
// seen idle far from it for good, holding the whole attack.
void BLBrain::SendToGatherArea(const std::vector<BLUnit*>& stragglers,
                               const D3DXVECTOR3& gatherPoint) {
    constexpr float NearSide = 2816.0f; // half the gather reach
    std::vector<BLUnit*> left = stragglers;
    while (!left.empty()) {
        BLUnit* first = left.front();
        std::vector<BLUnit*> party;
        for (BLUnit* unit : left)
            if (unit == first || (first->m_pSquad && unit->m_pSquad == first->m_pSquad))
                party.push_back(unit);
        // The first unit is always in its own party, so the list shrinks on each pass and the loop
        // ends. Removal is by value, so repeated entries go together.
        std::erase_if(left, [&party](BLUnit* unit) {
            return std::find(party.begin(), party.end(), unit) != party.end();
        });
        // A unit 10000 to the east is sent to a spot 2816 east of the point, well inside the 5632
        // that counts as gathered. One already closer than that is sent to the point itself.
        D3DXVECTOR3 point = gatherPoint;
        const D3DXVECTOR3 at = first->GetPosition();
        const float dx = at.x - gatherPoint.x, dz = at.z - gatherPoint.z;
        const float distance = std::sqrt(dx * dx + dz * dz);
        if (distance > NearSide) {
            point.x += dx / distance * NearSide;
            point.z += dz / distance * NearSide;
        }
        // The AI must exist here; the caller tests for it.
        g_pBLAI->SendUnits(1, party, point, D3DXVECTOR3(0.0f, 0.0f, 0.0f), false);
    }
}

// Each unit moves through three states: 0 is on its way, 1 has gathered, 2 has been launched. The
// first part updates these and drops broken groups, the second launches all groups together, and
// the last gives up a plan that has lost its force.
void BLBrain::Update_CheckAttackBase() {
    int ready_groups = 0;
    for (auto it = m_attack.groups.begin(); it != m_attack.groups.end();) {
        BLGroup* group = it->pGroup;
        bool dissolve = !group || BLScript::GroupCheckAllHaveDead(group);
        if (!dissolve) {
            int alive = 0, ready = 0;
            std::vector<BLUnit*> stragglers;
            // A copy is walked because letting units out of bunkers may change the group's own
            // list.
            const std::vector<BLUnit*> members = group->m_Units;
            for (BLUnit* unit : members) {
                if (!IsAliveUnit(unit) || !StandsForItself(unit))
                    continue;
                ++alive;
                // Held by reference, so the changes below are written into the record.
                int& state = it->States[unit->m_nLoadId];
                if (state == 0) {
                    // Once reached, state 1 is kept even if the unit later drifts out of reach.
                    if (DistanceSq(unit->GetPosition(), it->gather_point) < GatherReachSq) {
                        state = 1;
                        ++ready;
                    } else if (unit->IsReadyToAct()) {
                        LetOut(unit);
                        AddWithSquad(unit, stragglers);
                    }
                } else if (state == 1) {
                    // Launched units are not counted as ready, so a group under way does not set
                    // off the launch again on each run.
                    ++ready;
                } else if (state == 2 && unit->IsReadyToAct()) {
                    LetOut(unit);
                    BLUnit* target = PickAttackTarget();
                    // The abort has cleared the list that this loop walks, so the method has to
                    // leave here.
                    if (!target) {
                        AbortAttack();
                        return;
                    }
                    std::vector<BLUnit*> sent;
                    AddWithSquad(unit, sent);
                    if (g_pBLAI)
                        g_pBLAI->SendUnits(1, sent, target->GetPosition(),
                                           D3DXVECTOR3(0.0f, 0.0f, 0.0f), false);
                }
            }
            if (!stragglers.empty() && g_pBLAI)
                SendToGatherArea(stragglers, it->gather_point);
            m_attack.debug.units_ready_in_last = ready;
            // Of 8 living units 6 must be ready. Losses are looked at just for a group that is
            // not: one that began with 10 is dissolved at 2.
            if (ready >= 0.75f * alive)
                ++ready_groups;
            else if (alive <= 0.2f * it->nInitialSize)
                dissolve = true;
        }
        if (dissolve) {
            if (group)
                m_IdleGroups.push_back({group, 0.0f});
            it = m_attack.groups.erase(it);
            continue;
        }
        ++it;
    }
    m_attack.debug.groups_ready = ready_groups;
    // An early wave waits here for the later ones, since the plan reaches state 2 only after the
    // last has been sent.
    if (ready_groups >= static_cast<int>(m_attack.groups.size()) && m_attack.state == 2) {
        BL_Util::GetMainLog().Message("BLBrain::Update_CheckAttackBase: begin attack! (player %d)",
                                      m_pPlayer ? m_pPlayer->m_iNumber : -1);
        for (AttackGroupRecord& record : m_attack.groups) {
            // Each group draws its own target, so the waves may strike different buildings of the
            // zone.
            BLUnit* target = PickAttackTarget();
            if (!target) {
                AbortAttack();
                return;
            }
            if (g_pBLAI && record.pGroup && !record.pGroup->m_Units.empty())
                g_pBLAI->SendUnits(1, record.pGroup->m_Units, target->GetPosition(),
                                   D3DXVECTOR3(0.0f, 0.0f, 0.0f), false);
            // Stragglers are launched with the rest; left at 0, they would be called back to the
            // gather point.
            if (record.pGroup)
                for (BLUnit* unit : record.pGroup->m_Units)
                    record.States[unit->m_nLoadId] = 2;
        }
    }
    // Not done while waves are still going out. With 30 units sent, 6 or fewer left standing end
    // the plan, and so does a plan whose groups have all been dissolved.
    if (m_attack.state == 2) {
        int standing = 0;
        for (const AttackGroupRecord& record : m_attack.groups)
            if (record.pGroup)
                for (const BLUnit* unit : record.pGroup->m_Units)
                    if (unit && unit->IsTargetable())
                        ++standing;
        if (standing <= 0.2f * m_attack.sended_units)
            AbortAttack();
    }
}
