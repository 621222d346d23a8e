// The brain fires its player's special abilities: of the rows that are on,
// ready, wanted and granted by one of its buildings it fires one at random,
// mostly into the busiest battle zone, then waits before a fresh zone.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "AI/BL_Brain.h"
#include "Foundation/Base/BL_LoadIdGenerator.h"
#include "Foundation/Base/BL_EffectSpawner.h"
#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_UpgradeManager.h"
#include "Simulation/Match/BL_Player.h"
#include "System/Win32.h"
#include "Units/Types/SE_CostUnit.h"
#include "World/Effects/BL_StopTime.h"
#include "World/Effects/BL_TimeGhost.h"
#include "World/Environment/BL_Terrain.h"

namespace {

constexpr float GhostDistance = 3000.0f;
constexpr float TwoPi = 6.2831855f;

// Fight pairs keep signed ids, and a negative one stands for no unit. It is refused before the
// cast, where -1 would turn into 4294967295. An object that is found but is no BLUnit comes back
// as null too.
BLUnit* UnitOf(int id) {
    if (id < 0)
        return nullptr;
    return dynamic_cast<BLUnit*>(BLLoadIdGenerator::Find(static_cast<std::uint32_t>(id)));
}

// Alive, in play and standing for itself.
class LiveUnits : public BLBrain::QUCF_IsMatch {
public:
    bool IsMatch(BLUnit* unit) override {
        return BLBrain::IsAliveUnit(unit) && BLBrain::StandsForItself(unit);
    }
};

// The type is read first, so the unit passed in must not be null; the two state tests run just for
// units of the right type.
class LiveOfType : public BLBrain::QUCF_IsMatch {
public:
    explicit LiveOfType(int type) : m_iType(type) {}
    bool IsMatch(BLUnit* unit) override {
        return unit->m_iUnitType == m_iType && BLBrain::IsAliveUnit(unit) &&
               BLBrain::StandsForItself(unit);
    }

private:
    int m_iType;
};

// Matching goes by class, so a class derived from SECostUnit counts as well. Unlike the two
// matchers above, it does not ask whether the unit is alive.
class CostUnitsSelector : public BLBrain::QUCF_IsMatch {
public:
    bool IsMatch(BLUnit* unit) override { return dynamic_cast<SECostUnit*>(unit) != nullptr; }
};

} // namespace

// Both ways to a yes need a battle zone to aim at. Either its enemies exceed the configured group
// size (with 8, nine pass and eight do not), or fewer than five live units are idle or on guard
// while a building is under attack.
bool BLBrain::Update_SpecAbility_BattleZone_Can(const SpecAbilityInfo&) {
    BattleZone* zone = PickBattleZone();
    if (!zone)
        return false;
    if (static_cast<unsigned>(CountZoneEnemies(*zone)) > m_spec_ability_props.nSpecAbilityGroupSize)
        return true;
    LiveUnits live;
    std::vector<BLUnit*> ready;
    QueryUnitsInForms(live, FORM_IDLE | FORM_GUARD, ready);
    return ready.size() < 5 && FindAttackedBuilding() != nullptr;
}

// The answer is yes as soon as one stopped-time zone, or one enemy unit of the listed types, lies
// in a battle zone. The order of the types decides which query runs first, not the result.
bool BLBrain::Update_SpecAbility_TimeEffects_Can(const SpecAbilityInfo&) {
    if (g_pEffectSpawner)
        for (const BLStopTime* stop : g_pEffectSpawner->m_StopTimeZones)
            if (stop && FindBattleZoneAt(stop->GetPosition()))
                return true;
    for (int type : {6, 5, 16, 25, 41}) {
        LiveOfType match(type);
        std::vector<BLUnit*> units;
        QueryUnitsInForms(match, FORM_ENEMY, units);
        for (const BLUnit* unit : units)
            if (FindBattleZoneAt(unit->GetPosition()))
                return true;
    }
    return false;
}

// The zone is picked anew here rather than handed over by the check, so it is tested for null
// again. The first usable enemy in the zone's fight pairs takes the strike.
void BLBrain::Update_SpecAbility_Strike_Invoke(const SpecAbilityInfo& row) {
    BattleZone* zone = PickBattleZone();
    if (!zone || !m_pPlayer)
        return;
    for (const FightPair& pair : zone->fight_units) {
        // Pairs hold ids, so a unit that can no longer be found shows up as null and the next pair
        // is tried.
        BLUnit* enemy = UnitOf(pair.m_enemy);
        if (!enemy || !enemy->IsTargetable() || enemy->m_iPlayer == m_pPlayer->m_iNumber)
            continue;
        D3DXVECTOR3 at = enemy->GetPosition();
        // The kamikaze ghost strikes from a portal over the enemy.
        if (const int kind = SpecialAbilityRow(row.ability).PortalKind; kind >= 0) {
            // Just the ghost's portal is raised; the air strike below is given the enemy's own
            // position.
            at.y += 1024.0f;
            if (g_pEffectSpawner)
                g_pEffectSpawner->SpawnTimeGhost(kind, m_pPlayer->m_iNumber, at,
                                                 Zelkor::ZK.Math.GetRandomMinMax(0.0f, TwoPi),
                                                 GhostDistance, true, true);
        } else if (g_pBLAI) {
            // The strike flies for the brain's own player, whatever its number.
            g_pBLAI->LaunchAirStrike(m_pPlayer, at, 1500.0f, 10);
        }
        // One firing makes one strike: the zone starts its reapply wait and the loop ends at the
        // first enemy that fits.
        SetZoneReapplyTime(*zone);
        return;
    }
}

void BLBrain::Update_SpecAbility_TG_Invoke(const SpecAbilityInfo& row) {
    if (!m_pPlayer)
        return;
    const BLSpecialAbilityRow& ability = SpecialAbilityRow(row.ability);
    if (ability.EndsCostUnits) {
        CostUnitsSelector costly;
        std::vector<BLUnit*> units;
        QueryUnitsInForms(costly, FORM_IDLE | FORM_ATTACK | FORM_BUNKER | FORM_GUARD, units);
        // A single such unit is spared; with two or more, all those found expire.
        if (units.size() > 1)
            for (BLUnit* unit : units)
                unit->Expire();
    }
    BattleZone* zone = PickBattleZone();
    if (!zone || !g_pEffectSpawner)
        return;
    D3DXVECTOR3 point = zone->center + BL_Util::GetRandomOffsetXZ(zone->fRadius);
    // The ground is read under the shifted point, since its height may differ from that at the
    // zone's centre. Without a terrain the point's own height is the base.
    point.y = (g_pBLTerrain ? g_pBLTerrain->GetHeight(point.x, point.z) : point.y) + 256.0f;
    BLTimeGhost* ghost = g_pEffectSpawner->SpawnTimeGhost(
        ability.PortalKind, m_pPlayer->m_iNumber, point,
        Zelkor::ZK.Math.GetRandomMinMax(0.0f, TwoPi), GhostDistance, true, true);
    if (!ghost)
        return;
    BLGroup* group = nullptr;
    // The ghost's target is the group of the first of our units here that is targetable, no
    // building and counts for food. A unit without a group leaves null, and the search goes on to
    // the next pair.
    for (const FightPair& pair : zone->fight_units) {
        BLUnit* our = UnitOf(pair.m_our);
        if (!our || our->m_iUnitKind == BLUnitKind::Building || !our->IsTargetable())
            continue;
        const BLOwnership ownership = our->GetOwnership();
        if (!CountsForFood(ownership))
            continue;
        group = our->m_iGroupNumber >= 0 && g_pBLAI ? g_pBLAI->FindGroupById(our->m_iGroupNumber)
                                                    : nullptr;
        if (group)
            break;
    }
    // With no group found in the fight, the first idle group stands in; if there is none either,
    // the ghost is given null.
    if (!group && !m_IdleGroups.empty())
        group = m_IdleGroups.front().pGroup;
    ghost->m_pTargetGroup = group;
    SetZoneReapplyTime(*zone);
}

void BLBrain::Update_SpecAbility_Wave_Invoke(const SpecAbilityInfo&) {
    if (m_pPlayer)
        BLScript::StrikeRandomVisibleEnemy(m_pPlayer->m_iNumber);
}

void BLBrain::Update_SpecAbilities() {
    // Timers fall by the task's period, not by measured time, so they keep pace only while this
    // runs as that task.
    const float period = GetTaskPeriod(&BLBrain::Update_SpecAbilities);
    for (BattleZone& zone : m_BattleZones)
        zone.m_spec_ability.fRemainToApply =
            std::max(zone.m_spec_ability.fRemainToApply - period, 0.0f);
    // Lowered before the player test, so it runs down without a player too. Unlike the zone timers
    // it has no floor at zero.
    m_fSpecAbilityCountdown -= period;
    if (!m_pPlayer)
        return;

    std::vector<int> candidates;
    for (int row = 0; row < NumSpecAbilityRows; ++row) {
        const SpecAbilityInfo& info = SpecAbilityRows[row];
        // The flags may be shorter than the table: a row past their end reads 0 and counts as on.
        // Bit 0 switches a row off.
        const int flags =
            row < static_cast<int>(m_SpecAbilityFlags.size()) ? m_SpecAbilityFlags[row] : 0;
        if (flags & 1)
            continue;
        // The range test has to come first, as the slot then indexes the cooldowns.
        if (info.slot < 0 || info.slot >= BLPlayer::NumCooldowns ||
            m_pPlayer->m_SpecAbilityCooldown[info.slot] > 0.0f)
            continue;
        const bool wanted = SpecialAbilityRow(info.ability).Firing == BLSpecialAbilityFiring::Wave
                                ? Update_SpecAbility_TimeEffects_Can(info)
                                : Update_SpecAbility_BattleZone_Can(info);
        if (!wanted || QueryUnitCountInForms(info.type, FORM_BUILDINGS) <= 0)
            continue;
        candidates.push_back(row);
    }
    if (candidates.empty())
        return;
    // The list is not empty here, which the remainder needs. Its rows have passed the slot test,
    // so the cooldown below can be written without another one.
    const int row = candidates[Platform::WinRand() % candidates.size()];
    const SpecAbilityInfo& info = SpecAbilityRows[row];
    switch (SpecialAbilityRow(info.ability).Firing) {
    case BLSpecialAbilityFiring::Strike:
        Update_SpecAbility_Strike_Invoke(info);
        break;
    case BLSpecialAbilityFiring::TimeGhost:
        Update_SpecAbility_TG_Invoke(info);
        break;
    case BLSpecialAbilityFiring::Wave:
        Update_SpecAbility_Wave_Invoke(info);
        break;
    case BLSpecialAbilityFiring::None:
        break;
    }
    // The wait comes from the row's upgrade; if none is found, the slot keeps its old value.
    if (g_pBLUpgradeManager)
        if (const BLUpgrade* upgrade = g_pBLUpgradeManager->FindUpgrade(info.upgrade))
            m_pPlayer->m_SpecAbilityCooldown[info.slot] = upgrade->Cooldown;
    // The random share less a half runs from -0.5 to 0.5, and times 0.2 that is a tenth either
    // way: a force time of 60 gives a countdown of 54 to 66.
    const float force = m_spec_ability_props.fForceTimeToApply;
    m_fSpecAbilityCountdown =
        force + (static_cast<float>(Platform::WinRand()) / 32767.0f - 0.5f) * force * 0.2f;
}
