// The brain's guard zones and base defence: circles round clusters of its
// buildings, each with a guard group kept filled with free units, the main
// idle group lent to the largest, and the guards of a zone sent to a building
// under fire; idle guards patrol their zone.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "AI/BL_Brain.h"
#include "Foundation/Support/BL_Util.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Match/BL_Player.h"
#include "System/Win32.h"
#include "Units/Types/BL_BuildingUnit.h"
#include "World/Environment/BL_Terrain.h"

namespace {

// Added to the distance of the farthest building, so that a zone reaches beyond its buildings and
// even a single building has a circle round it.
constexpr float GuardMargin = 5120.0f;

// Height is left out: zones are circles on the ground plane, whatever the terrain does.
float GroundDistance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

float TerrainHeight(float x, float z, float otherwise) {
    return g_pBLTerrain ? g_pBLTerrain->GetHeight(x, z) : otherwise;
}

} // namespace

// Grows with the square root and is cut to a whole number: 1 building wants 1 guard, 4 want 2
// (2.4) and 9 want 3 (3.6).
int BLBrain::GuardsWanted(std::size_t buildings) {
    return static_cast<int>(std::sqrt(static_cast<double>(buildings)) * 1.2);
}

// With several buildings under fire the first in m_Buildings is the answer, so the defence deals
// with one at a time.
BLUnit* BLBrain::FindAttackedBuilding() const {
    for (BLBuildingUnit* building : m_Buildings)
        if (building && building->m_fUnderFireTimer > 0.0f)
            return building;
    return nullptr;
}

// Answers the first record in list order whose circle holds the unit; a unit exactly on the rim is
// outside. GUARD_MAIN_IDLE_TOO admits the main idle group's record, and GUARD_FREE_ONLY leaves out
// records already sent to a defence.
BLBrain::GuardGroupRecord* BLBrain::FindGuardGroupAt(const BLUnit* unit, int flags) {
    if (!unit)
        return nullptr;
    const D3DXVECTOR3 at = unit->GetPosition();
    for (GuardGroupRecord& record : m_GuardGroups) {
        if (record.bMainIdle && !(flags & GUARD_MAIN_IDLE_TOO))
            continue;
        if ((flags & GUARD_FREE_ONLY) && record.state != 0)
            continue;
        if (GroundDistance(at, record.center) < record.radius)
            return &record;
    }
    return nullptr;
}

// The centre is the middle of the box round the buildings, not their average, so a dense corner
// does not pull it over. Two buildings 8000 apart along x give a centre 4000 from each and a
// radius of 4000 + 5120 = 9120. A record without buildings keeps its old circle.
void BLBrain::RecomputeGuardZone(GuardGroupRecord& record) const {
    if (record.zone_units.empty())
        return;
    // The bounds start inverted, so the first building sets all four.
    float minX = std::numeric_limits<float>::max(), maxX = -minX;
    float minZ = minX, maxZ = -minX;
    for (const BLUnit* unit : record.zone_units) {
        const D3DXVECTOR3 p = unit->GetPosition();
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
    }
    D3DXVECTOR3 centre((minX + maxX) * 0.5f, 0.0f, (minZ + maxZ) * 0.5f);
    centre.y = TerrainHeight(centre.x, centre.z, record.zone_units.front()->GetPosition().y);
    float farthest = 0.0f;
    for (const BLUnit* unit : record.zone_units)
        farthest = std::max(farthest, GroundDistance(centre, unit->GetPosition()));
    record.center = centre;
    record.radius = farthest + GuardMargin;
}

// Rebuilds the zones from the current buildings: each joins the zone it lies in or founds a new
// one, empty zones give up their groups, overlapping ones merge, and the main idle group is then
// attached to the largest.
void BLBrain::Update_GuardGroups() {
    m_fGuardRebuildTimer -= GetTaskPeriod(&BLBrain::Update_GuardGroups);
    if (m_fGuardRebuildTimer > 0.0f)
        return;
    // Once run out, the timer rests below zero, so later runs rebuild straight away unless it is
    // set above zero again.
    m_fGuardRebuildTimer = -1.0f;
    // The main idle group's record is only a copy of another zone and is made afresh at the end.
    // Left in, it would take part in the merging, and its group could be put among the idle groups
    // a second time.
    m_GuardGroups.remove_if([](const GuardGroupRecord& record) { return record.bMainIdle; });
    // Only the building lists are emptied. Centre and radius stay, so buildings find their former
    // zone again and its guard group is kept.
    for (GuardGroupRecord& record : m_GuardGroups)
        record.zone_units.clear();

    const int number = m_pPlayer ? m_pPlayer->m_iNumber : -1;
    for (BLBuildingUnit* building : m_Buildings) {
        if (!building || building->GetOwnership() == BLOwnership::Outside)
            continue;
        GuardGroupRecord* record = FindGuardGroupAt(building, 0);
        if (!record) {
            BLGroup* group =
                BLScript::GetOrCreateGroup(GenerateUnusedGroupName("GuardGroup"), number);
            if (!group)
                continue;
            group->SetRelationMode(true);
            GuardGroupRecord fresh;
            fresh.pGroup = group;
            m_GuardGroups.push_back(fresh);
            record = &m_GuardGroups.back();
        }
        record->zone_units.push_back(building);
        // The circle is computed after each building, so the next one is tested against the zone
        // as it has grown so far.
        RecomputeGuardZone(*record);
    }
    for (auto it = m_GuardGroups.begin(); it != m_GuardGroups.end();) {
        if (!it->zone_units.empty()) {
            ++it;
            continue;
        }
        // The guards of a zone without buildings become an idle group with no time waited yet;
        // Update_Groups later merges them into the main one.
        if (it->pGroup)
            m_IdleGroups.push_back({it->pGroup, 0.0f});
        it = m_GuardGroups.erase(it);
    }

    // Overlapping zones merge into the earlier one, until none overlap.
    for (bool merged = true; merged;) {
        merged = false;
        // After a merge the search starts again from the first zone, since the changed circle may
        // now touch zones that were already compared.
        for (auto a = m_GuardGroups.begin(); a != m_GuardGroups.end() && !merged; ++a)
            for (auto b = std::next(a); b != m_GuardGroups.end(); ++b) {
                const float apart = GroundDistance(a->center, b->center);
                if (apart > a->radius + b->radius)
                    continue;
                // Only the earlier zone keeps its guard group; the other's guards go back to the
                // idle groups before their record is erased.
                if (b->pGroup)
                    m_IdleGroups.push_back({b->pGroup, 0.0f});
                a->zone_units.splice(a->zone_units.end(), b->zone_units);
                if (apart > 0.0f) {
                    // The circle through the two far points along the line
                    // between the centres.
                    const float dx = (b->center.x - a->center.x) / apart;
                    const float dz = (b->center.z - a->center.z) / apart;
                    // With centres at x 0 and 10000 and radii 6000 and 7000, the far points are
                    // -6000 and 17000, which gives a centre at 5500 and a radius of 11500.
                    const float farAx = a->center.x - dx * a->radius;
                    const float farAz = a->center.z - dz * a->radius;
                    const float farBx = b->center.x + dx * b->radius;
                    const float farBz = b->center.z + dz * b->radius;
                    a->center.x = (farAx + farBx) * 0.5f;
                    a->center.z = (farAz + farBz) * 0.5f;
                    a->center.y = TerrainHeight(a->center.x, a->center.z, a->center.y);
                    a->radius = std::hypot(farBx - farAx, farBz - farAz) * 0.5f;
                } else {
                    // One centre, no direction: the larger circle covers both.
                    a->radius = std::max(a->radius, b->radius);
                }
                m_GuardGroups.erase(b);
                merged = true;
                break;
            }
    }

    // The main idle group guards the zone with the most buildings.
    auto largest = m_GuardGroups.end();
    // The comparison is strict, so of zones with equally many buildings the earliest wins.
    for (auto it = m_GuardGroups.begin(); it != m_GuardGroups.end(); ++it)
        if (largest == m_GuardGroups.end() || it->zone_units.size() > largest->zone_units.size())
            largest = it;
    if (largest != m_GuardGroups.end() && !m_IdleGroups.empty() && m_IdleGroups.front().pGroup) {
        // A copy of the zone with another group: the zone's own guards remain in their record, and
        // the flag keeps the copy from being refilled or found by ordinary lookups.
        GuardGroupRecord main = *largest;
        main.pGroup = m_IdleGroups.front().pGroup;
        main.bMainIdle = true;
        m_GuardGroups.push_back(main);
    }
}

// Asks for the missing guards only, counting a squad by its leader. Nine buildings want 3; with 1
// present, 2 are asked for. The shares 0.87, 0.87 and 0.26 are all cut to 0, so the remainder rule
// decides and infantry is taken first.
void BLBrain::RefillGuardGroup(GuardGroupRecord& record) {
    if (!record.pGroup)
        return;
    const int want = GuardsWanted(record.zone_units.size());
    const int have = BLAI::CountSquadLeaders(record.pGroup->m_Units);
    if (have >= want)
        return;
    BLAllocateFreeUnitsProps props;
    props.near_to_pt = record.center;
    props.asked_number = want - have;
    // Without bit 0 the search covers idle units only, so one zone's guards are not taken to fill
    // another.
    props.flags = 0;
    props.proportions[0] = 1.0f;
    props.proportions[1] = 1.0f;
    props.proportions[2] = 0.3f;
    AllocateUnitsIntoGroup(record.pGroup, props);
}

D3DXVECTOR3 BLBrain::PickGuardPatrolPoint(const GuardGroupRecord& record) const {
    // This also protects the modulo below, which must not see a size of zero.
    if (record.zone_units.empty())
        return record.center;
    auto it = record.zone_units.begin();
    std::advance(it, Platform::WinRand() % static_cast<int>(record.zone_units.size()));
    return (*it)->GetPosition() + BL_Util::GetRandomOffsetXZ(2000.0f);
}

// Sends the guards to a building under fire, then refills each zone's group and lets groups with
// enough ready units patrol.
void BLBrain::Update_DefendBase() {
    if (BLUnit* attacked = FindAttackedBuilding()) {
        // Every free record whose zone holds the building goes, once.
        while (GuardGroupRecord* record =
                   FindGuardGroupAt(attacked, GUARD_MAIN_IDLE_TOO | GUARD_FREE_ONLY)) {
            if (record->pGroup)
                BLScript::GroupAttackPoint(record->pGroup->m_sName, attacked->GetPosition(), true);
            // Marking the record as sent is what ends the loop, as the search accepts only records
            // in state 0; it is therefore marked even when it has no group.
            record->state = 1;
        }
    } else {
        // Sent groups become free again only when no building at all is under fire.
        for (GuardGroupRecord& record : m_GuardGroups)
            record.state = 0;
    }
    for (GuardGroupRecord& record : m_GuardGroups) {
        // The main idle group is itself a source of free units, so it is not topped up from them.
        if (!record.bMainIdle)
            RefillGuardGroup(record);
        if (!record.pGroup || record.pGroup->m_Units.empty())
            continue;
        int ready = 0;
        for (const BLUnit* unit : record.pGroup->m_Units)
            ready += unit && unit->IsReadyToAct() ? 1 : 0;
        // More than 60 percent must be ready: in a group of 8 the limit is 4.8, so 5 ready units
        // set it off and 4 do not. The whole group gets the order, including those not ready.
        if (static_cast<float>(ready) > 0.6f * static_cast<float>(record.pGroup->m_Units.size()))
            BLScript::GroupAttackPoint(record.pGroup->m_sName, PickGuardPatrolPoint(record), true);
    }
}
