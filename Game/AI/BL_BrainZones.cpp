// The brain's battle zones: circles round the enemies of the fights going on,
// each with the pairs of units that fight there, kept alive by fresh pairs;
// the zone an ability would serve and its wait before the next one; and the
// mission switches of the ability rows.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>

#include "AI/BL_Brain.h"
#include "Foundation/Base/BL_LoadIdGenerator.h"
#include "Foundation/Base/BL_UnitRoster.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/Match/BL_Player.h"
#include "Units/Model/BL_Unit.h"

namespace {

// Zone tests reach this far beyond a zone's radius.
constexpr float ZoneReach = 4608.0f;
// The life a zone gets back with each fresh pair. If the task period were 1, a zone without new
// pairs would go from 5 to 0 and be dropped in its fifth quiet update.
constexpr float ZoneLife = 5.0f;

BLUnit* UnitOf(int id) {
    if (id < 0)
        return nullptr;
    // The cast gives null both for an unknown id and for an object that is no unit, so callers
    // have one case to test.
    return dynamic_cast<BLUnit*>(BLLoadIdGenerator::Find(static_cast<std::uint32_t>(id)));
}

// A squad is represented by its first member.
BLUnit* Representative(BLUnit* unit) {
    if (!unit)
        return nullptr;
    if (BLSquad* squad = unit->GetSquad())
        return squad->GetLeader();
    return unit;
}

} // namespace

namespace {

// A row of the brain's: the building that grants the ability, and the
// ability's own slot, upgrade and key.
constexpr BLBrain::SpecAbilityInfo Granted(BLUnitTypeId building, BLSpecialAbility ability) {
    // Slot, upgrade and key come from the shared ability table, so two rows for one ability, such
    // as the two AirStrike rows, differ just in their building.
    const BLSpecialAbilityRow& row = SpecialAbilityRow(ability);
    return {ToInt(building), row.Slot, row.Upgrade, row.Tooltip, ability};
}

} // namespace

// The order of the rows matters: m_SpecAbilityFlags is indexed by row and saved games store the
// flags by position. Moving or inserting a row would hand saved flags to the wrong ability.
const BLBrain::SpecAbilityInfo BLBrain::SpecAbilityRows[NumSpecAbilityRows] = {
    Granted(BLUnitTypeId::RussianHelipad, BLSpecialAbility::AirStrike),
    Granted(BLUnitTypeId::ChineseHelipad, BLSpecialAbility::AirStrike),
    Granted(BLUnitTypeId::RussianLaboratory, BLSpecialAbility::TGT34),
    Granted(BLUnitTypeId::RussianLaboratory, BLSpecialAbility::TGKatushas),
    Granted(BLUnitTypeId::RussianLaboratory, BLSpecialAbility::TGRobots),
    Granted(BLUnitTypeId::ChineseLaboratory, BLSpecialAbility::TGOld),
    Granted(BLUnitTypeId::ChineseLaboratory, BLSpecialAbility::TGKamikadze),
    Granted(BLUnitTypeId::ChineseLaboratory, BLSpecialAbility::TGQorr),
    Granted(BLUnitTypeId::RussianLaboratory, BLSpecialAbility::Dispell),
    Granted(BLUnitTypeId::ChineseLaboratory, BLSpecialAbility::Dispell),
};

void BLBrain::DisableAllAbilities() {
    for (int& flags : m_SpecAbilityFlags)
        flags |= 1;
}

void BLBrain::EnableSummonAbilities() {
    // Rows are picked by sharing TGOld's upgrade, not by a list of abilities, so a new row with
    // that upgrade is switched on too. The second bound guards against a flag list shorter than
    // the table.
    for (int row = 0; row < NumSpecAbilityRows && row < static_cast<int>(m_SpecAbilityFlags.size());
         ++row)
        if (SpecAbilityRows[row].upgrade == SpecialAbilityRow(BLSpecialAbility::TGOld).Upgrade)
            m_SpecAbilityFlags[row] &= ~1;
}

BLBrain::BattleZone* BLBrain::FindBattleZoneAt(const D3DXVECTOR3& at) {
    // The first zone in list order that reaches the point wins, even if a later one is nearer. A
    // zone of radius 1000 reaches 5608. The pointer refers into m_BattleZones and is no longer
    // valid once that zone is erased.
    for (BattleZone& zone : m_BattleZones) {
        // A circle on the ground: the height does not count.
        const float reach = zone.fRadius + ZoneReach;
        const float dx = at.x - zone.center.x, dz = at.z - zone.center.z;
        if (dx * dx + dz * dz <= reach * reach)
            return &zone;
    }
    return nullptr;
}

int BLBrain::CountZoneEnemies(const BattleZone& zone) {
    // The set counts an enemy once however many pairs name it: (1, 9) and (2, 9) make one enemy.
    std::set<int> enemies;
    for (const FightPair& pair : zone.fight_units)
        enemies.insert(pair.m_enemy);
    return static_cast<int>(enemies.size());
}

void BLBrain::RecomputeBattleZone(BattleZone& zone) const {
    const int own = m_pPlayer ? m_pPlayer->m_iNumber : -1;
    // Pairs whose enemy is gone or now belongs to this player must go first, because the loops
    // below use the result of UnitOf without a null test.
    zone.fight_units.remove_if([own](const FightPair& pair) {
        const BLUnit* enemy = UnitOf(pair.m_enemy);
        return !enemy || enemy->m_iPlayer == own;
    });
    zone.center = {0.0f, 0.0f, 0.0f};
    zone.fRadius = 0.0f;
    // Leaves centre and radius at zero and avoids dividing by a size of zero.
    if (zone.fight_units.empty())
        return;
    for (const FightPair& pair : zone.fight_units)
        zone.center += UnitOf(pair.m_enemy)->GetPosition();
    zone.center /= static_cast<float>(zone.fight_units.size());
    float sum = 0.0f;
    for (const FightPair& pair : zone.fight_units) {
        const D3DXVECTOR3 p = UnitOf(pair.m_enemy)->GetPosition();
        sum += std::hypot(p.x - zone.center.x, p.z - zone.center.z);
    }
    const float mean = sum / static_cast<float>(zone.fight_units.size());
    // The radius is the mean ground distance from the centre: enemies at x 0 and 400 with equal z
    // give centre 200 and radius 200. A single enemy lies on the centre and gives 0, so 1000 is
    // used instead.
    zone.fRadius = mean > 0.0f ? mean : 1000.0f;
}

void BLBrain::Update_BattleZones() {
    // Pairs are gathered anew in each run, but centres and radii stay, so a continuing fight finds
    // its old zone again through FindBattleZoneAt.
    for (BattleZone& zone : m_BattleZones)
        zone.fight_units.clear();
    std::set<const BattleZone*> touched;
    const int own = m_pPlayer ? m_pPlayer->m_iNumber : -1;
    if (g_pUnitRoster)
        for (BLUnit* unit : g_pUnitRoster->m_Units) {
            // A squad counts through its leader; the other members fail the last test, so one
            // squad adds at most one pair.
            if (!unit || unit->m_iUnitState != BLUnitState::Attack || Representative(unit) != unit)
                continue;
            BLUnit* target = unit->GetCurrentEnemy();
            if (target && target->GetSquad()) {
                target = target->GetSquad()->GetLeader();
                if (!target)
                    continue; // a squad without members
            }
            if (!target || target->m_iUnitKind == BLUnitKind::AreaTarget)
                continue;
            FightPair pair;
            D3DXVECTOR3 place;
            // The pair is ordered so that an attacker of this player stands in m_our, and another
            // player's attacker in m_enemy. The place is the position of the m_enemy side in both
            // branches, matching how RecomputeBattleZone finds the centre.
            if (unit->m_iPlayer == own) {
                pair = {unit->m_nLoadId, target->m_nLoadId};
                place = target->GetPosition();
            } else {
                pair = {target->m_nLoadId, unit->m_nLoadId};
                place = unit->GetPosition();
            }
            BattleZone* zone = FindBattleZoneAt(place);
            if (!zone) {
                m_BattleZones.emplace_back();
                zone = &m_BattleZones.back();
            }
            // A unit already in one of the zone's pairs, on either side, blocks a second pair. If
            // 1 and 2 both attack 9 in one zone, (1, 9) is stored and (2, 9) is skipped. A zone
            // just created has no pairs and so passes.
            const bool shares =
                std::any_of(zone->fight_units.begin(), zone->fight_units.end(),
                            [&pair](const FightPair& other) {
                                return other.m_our == pair.m_our || other.m_our == pair.m_enemy ||
                                       other.m_enemy == pair.m_our || other.m_enemy == pair.m_enemy;
                            });
            if (shares)
                continue;
            zone->fight_units.push_back(pair);
            zone->fRemainToDead = ZoneLife;
            // Recomputed after each added pair, so the next unit in the roster is tested against
            // the moved circle; the outcome therefore depends on roster order.
            RecomputeBattleZone(*zone);
            // The set keeps addresses of zones, so adding to or erasing from m_BattleZones must
            // not move the remaining ones.
            touched.insert(zone);
        }
    const float period = GetTaskPeriod(&BLBrain::Update_BattleZones);
    for (auto it = m_BattleZones.begin(); it != m_BattleZones.end();) {
        it->fLifeTime += period;
        bool drop = false;
        // A zone with no pair added in this run loses one period of life, while a touched one goes
        // just when RecomputeBattleZone has removed its pairs. Erasing returns the next iterator,
        // so the loop must not advance a second time.
        if (!touched.count(&*it)) {
            it->fRemainToDead -= period;
            drop = !(it->fRemainToDead > 0.0f);
        } else {
            drop = it->fight_units.empty();
        }
        it = drop ? m_BattleZones.erase(it) : std::next(it);
    }
}

BLBrain::BattleZone* BLBrain::PickBattleZone() {
    BattleZone* best = nullptr;
    for (BattleZone& zone : m_BattleZones) {
        // A zone already served waits on its own timer; one not yet served depends on the
        // countdown common to the whole brain. Among eligible zones the one with most pairs wins,
        // a tie goes to the earlier, and null means none is ready.
        const bool eligible = zone.m_spec_ability.nUsed > 0
                                  ? zone.m_spec_ability.fRemainToApply <= 0.0f
                                  : m_fSpecAbilityCountdown <= 0.0f;
        if (eligible && (!best || zone.fight_units.size() > best->fight_units.size()))
            best = &zone;
    }
    return best;
}

void BLBrain::SetZoneReapplyTime(BattleZone& zone) const {
    const int n = CountZoneEnemies(zone);
    const SpecAbilityProps& p = m_spec_ability_props;
    float wait = 0.0f;
    // The first limit exceeded decides, so the limits must fall from gs_to_time_0 to gs_to_time_2.
    // With limits 10, 5 and 2, seven enemies take the second time, and exactly five take the
    // third. With no limit exceeded the wait is 0 and the zone is eligible at once.
    if (n > p.gs_to_time_0.units)
        wait = p.gs_to_time_0.next_time;
    else if (n > p.gs_to_time_1.units)
        wait = p.gs_to_time_1.next_time;
    else if (n > p.gs_to_time_2.units)
        wait = p.gs_to_time_2.next_time;
    zone.m_spec_ability.fRemainToApply = wait;
}
