// The damage model of the logic core: direct hits through the damage table,
// weapon impacts, area damage with its falloff and bunker shares, and the
// floating numbers that show the amounts.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "Foundation/Base/BL_UnitRoster.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Base/BL_MatchUI.h"
#include "World/Effects/BL_ProtectionShield.h"
#include "Foundation/Support/BL_Util.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_DamageIcon.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Types/BL_HumanUnit.h"
#include "World/Effects/BL_EffectSupport.h"
#include "World/Objects/BL_Entity.h"
#include "System/Win32.h"

namespace {

constexpr int RussianInfantryType = 0;
constexpr int RussianAngelType = 2;
constexpr int RussianIvanType = 4;
constexpr float FalloffStart = 150.0f;

// Null without a unit table or a prototype for the type. ApplyDamage then drops the hit, while
// ApplySplashDamage goes on with a radius of 0.
BLUnit* PrototypeOf(int type) {
    return g_pBLAllUnits ? g_pBLAllUnits->GetPrototype(type) : nullptr;
}

// Every type's attacks are stopped by protection shields but the two whose
// weapons pass them.
bool StoppedByShields(int type) {
    return type != RussianAngelType && type != RussianIvanType;
}

bool IsLocalPlayersUnit(const BLUnit* unit) {
    // The owner is tested for null first, so that a unit without a player does not match a local
    // player that is not set.
    return g_pBLGameProcess && unit->m_pPlayer &&
           unit->m_pPlayer == g_pBLGameProcess->m_pLocalPlayer;
}

// What a weapon's impact does: nothing, a hit on the shooter's current enemy wherever the impact
// lies, or damage to the units around the point.
enum class Impact { None, Direct, Area };

// A type missing from these lists does no impact damage at all, so a new unit type with such a
// weapon has to be entered here. Type 24 is the one that depends on the damage kind: kind 0 hits
// directly, its other kinds hit an area.
Impact ImpactOf(int type, int kind) {
    switch (type) {
    case 0:
    case 1:
    case 2:
    case 4:
    case 7:
    case 10:
    case 16:
    case 25:
    case 26:
    case 27:
    case 33:
    case 34:
    case 35:
    case 38:
    case 40:
    case 42:
    case 49:
        return Impact::Direct;
    case 5:
    case 6:
    case 8:
    case 9:
    case 11:
    case 14:
    case 28:
    case 30:
    case 31:
    case 39:
    case 41:
        return Impact::Area;
    case 24:
        return kind == 0 ? Impact::Direct : Impact::Area;
    default:
        return Impact::None;
    }
}

// The bunker the unit sits in, followed outward.
BLUnit* OutermostBunker(BLUnit* unit) {
    // Null when the unit sits in no bunker. The self-link test and the limit of 8 steps end the
    // walk even if the links form a ring.
    BLUnit* bunker = unit->m_pBunker;
    for (int depth = 0; bunker && bunker->m_pBunker && bunker->m_pBunker != bunker && depth < 8;
         ++depth)
        bunker = bunker->m_pBunker;
    return bunker;
}

// The hooks are plain function pointers, so they look up the logic core at each call; a hit that
// arrives while there is none is dropped.
void EffectDirectHit(BLUnit* attacker, int type, int kind, BLUnit* target, float factor, int mode) {
    if (g_pBLAI)
        g_pBLAI->ApplyDamage(attacker, type, kind, target, factor, mode);
}

// With no shooter a direct impact has no enemy to hit and does nothing, while an area impact
// reaches the units of both sides.
void EffectSplash(int type, int kind, const D3DXVECTOR3& point) {
    if (g_pBLAI)
        g_pBLAI->ApplySplashDamage(nullptr, type, kind, point);
}

void EffectShooterSplash(BLUnit* shooter, int type, int kind, const D3DXVECTOR3& point) {
    if (g_pBLAI)
        g_pBLAI->ApplySplashDamage(shooter, type, kind, point);
}

} // namespace

void BLAI::InstallDamageHooks(bool install) {
    if (install) {
        // Each hook is taken only when it is empty, so a handler set earlier by others stays in
        // place.
        if (!BLEffectDamage::ApplyDamage)
            BLEffectDamage::ApplyDamage = &EffectDirectHit;
        if (!BLEffectDamage::ApplySplashDamage)
            BLEffectDamage::ApplySplashDamage = &EffectSplash;
        if (!BLEffectDamage::ApplyShooterSplash)
            BLEffectDamage::ApplyShooterSplash = &EffectShooterSplash;
        return;
    }
    // Only hooks that still point at the functions above are cleared.
    if (BLEffectDamage::ApplyShooterSplash == &EffectShooterSplash)
        BLEffectDamage::ApplyShooterSplash = nullptr;
    if (BLEffectDamage::ApplyDamage == &EffectDirectHit)
        BLEffectDamage::ApplyDamage = nullptr;
    if (BLEffectDamage::ApplySplashDamage == &EffectSplash)
        BLEffectDamage::ApplySplashDamage = nullptr;
}

void BLAI::ApplyDamage(BLUnit* attacker, int type, int kind, BLUnit* target, float factor,
                       int mode) {
    // Each pass hits one unit. A single shot at a bunker goes round again with an occupant as the
    // target; a null target ends the loop.
    while (target) {
        // With NoType the damage stays 1, so the factor alone sets the amount, and the shields are
        // not asked.
        float typeDamage = 1.0f;
        if (type != BLUnit::NoType) {
            const BLUnit* prototype = PrototypeOf(type);
            if (!prototype)
                return;
            typeDamage = prototype->m_fDamage;
            if (target->m_iSpeciesState != 4 && StoppedByShields(type) &&
                (s_pInsideShield ? s_pInsideShield(target->GetPosition())
                                 : BLProtectionShield::AnyContains(target->GetPosition())))
                return;
        }
        // A negative armour class counts as outside the table too.
        if (target->m_iSpeciesState < 0 || target->m_iSpeciesState >= ArmourClasses || kind < 0 ||
            kind >= DamageKinds)
            return;
        // A zero entry ends the hit before any number is shown, and for a bunker also before its
        // occupants are reached. Class 4, for example, ignores a shell (kind 1).
        const float percent = static_cast<float>(DamageTable[target->m_iSpeciesState][kind]);
        if (percent == 0.0f)
            return;
        // Armour takes points off the percentage, and the floor of 0 keeps heavy armour from
        // turning damage into healing. Entry 100 and armour 30 give 70; with factor 0.5 and a type
        // damage of 40 the amount is 70 * 0.5 * 0.01 * 40 = 14.
        const float q = std::max(0.0f, percent - static_cast<float>(target->m_iArmor));
        float h = q * factor * 0.01f;
        // Slow ground shelters infantry: a speed factor of 0.6 leaves 60% of the damage. Fast
        // ground does not raise it.
        if (target->m_iUnitKind == BLUnitKind::Infantry && target->m_fTerrainSpeedFactor < 1.0f)
            h *= target->m_fTerrainSpeedFactor;
        const float amount = h * typeDamage;
        // The percentage shown is the one after armour only; distance falloff and terrain show up
        // in the amount alone.
        ShowDamageIcon(target->GetPosition(), amount, static_cast<int>(q),
                       IsLocalPlayersUnit(target) ? 0xFF0000FFu : 0xFF00FF00u);
        // The target's kind and occupants are read after this call, so TakeDamage must not delete
        // the unit.
        target->TakeDamage(attacker, amount, mode);
        if (target->m_iUnitKind != BLUnitKind::Bunker)
            return;

        std::vector<BLUnit*>* loaded = target->GetLoadedUnits();
        if (!loaded || loaded->empty())
            return;
        // A copy, so that the loop below does not depend on the bunker's own list staying
        // unchanged while its occupants are hit.
        const std::vector<BLUnit*> occupants = *loaded;
        // One share more than there are occupants, because the first one gets two. With three
        // occupants the factors are 2/4, 1/4 and 1/4, which add up to 1.
        const float shares = static_cast<float>(occupants.size() + 1);
        if (attacker && attacker->m_fSplashRadius <= 0.0f) {
            // A single shot reaches the occupant nearest to the shooter.
            BLUnit* nearest = nullptr;
            float best = 0.0f;
            for (BLUnit* occupant : occupants) {
                if (!occupant || occupant == target)
                    continue;
                const float d =
                    BL_Util::DistanceXZ(occupant->GetPosition(), attacker->GetPosition());
                if (!nearest || d < best) {
                    nearest = occupant;
                    best = d;
                }
            }
            // Null when no occupant qualifies, which ends the loop. Mode 4 marks a hit passed on
            // by a bunker, here as in the shared case below.
            target = nearest;
            factor = 1.0f;
            mode = 4;
            continue;
        }
        bool first = true;
        for (BLUnit* occupant : occupants) {
            if (!occupant || occupant == target)
                continue;
            // The recursion lets an occupant that is itself a bunker pass its share on in turn.
            ApplyDamage(attacker, type, kind, occupant, (first ? 2.0f : 1.0f) / shares, 4);
            first = false;
        }
        return;
    }
}

void BLAI::ApplySplashDamage(BLUnit* attacker, int type, int kind, const D3DXVECTOR3& point) {
    const BLUnit* prototype = PrototypeOf(type);
    const float radius = prototype ? prototype->m_fSplashRadius : 0.0f;
    float factor = 1.0f;
    Impact impact = ImpactOf(type, kind);
    // Type 0 counts as a direct hitter in ImpactOf, so its grenade is told from its rifle by a
    // damage kind that differs from the unit's own. The damage factor comes from the prototype,
    // not from the thrower.
    if (attacker && attacker->m_iUnitType == RussianInfantryType &&
        dynamic_cast<BLHumanUnit*>(attacker) && kind != attacker->m_iDamageKind) {
        // A grenade.
        impact = Impact::Area;
        const auto* infantry = dynamic_cast<const BLHumanUnit*>(PrototypeOf(RussianInfantryType));
        factor = infantry ? infantry->m_fGrenadeDamageFactor : 1.0f;
    }
    if (impact == Impact::Area) {
        ApplyAreaDamage(attacker, type, kind, point, radius, factor);
        return;
    }
    // A direct impact needs the shooter, because the target is the shooter's current enemy and not
    // whatever stands at the point.
    if (impact != Impact::Direct || !attacker)
        return;
    BLUnit* target = attacker->GetEffectiveEnemy();
    if (!target)
        return;
    // Mode 3 is a hit on or close to the enemy's footprint, mode 1 one farther off; the damage is
    // dealt either way. 1.41 stretches the reach to the cell diagonal: footprint 1 and a cell of
    // 10 give 10 * 2 * 1.41 = 28.2. A negative footprint counts like 1.
    const int footprint = target->GetFootprintRadius();
    const float cells = footprint >= 0 ? static_cast<float>(footprint + 1) : 2.0f;
    const float cell = m_fMeanCellSize > 0.0f ? m_fMeanCellSize : BLUnit::PathCellWidth;
    const int mode =
        BL_Util::DistanceXZ(point, target->GetPosition()) <= cell * cells * 1.41f ? 3 : 1;
    // This comes after the distance test, which has to measure to the enemy itself. The outermost
    // bunker then takes the hit and ApplyDamage passes it inward.
    if (BLUnit* bunker = OutermostBunker(target))
        target = bunker;
    ApplyDamage(attacker, type, kind, target, 1.0f, mode);
}

void BLAI::ApplyAreaDamage(BLUnit* attacker, int type, int kind, const D3DXVECTOR3& point,
                           float radius, float factor) {
    // Without the roster the scenery is left alone too.
    if (!g_pUnitRoster)
        return;
    // The candidates are copied first, so that damage which changes the roster cannot upset the
    // loop.
    std::vector<BLUnit*> candidates;
    if (!attacker) {
        candidates.assign(g_pUnitRoster->m_Units.begin(), g_pUnitRoster->m_Units.end());
    } else {
        // Player 0 hits player 1; everyone else (also a neutral attacker) hits
        // player 0. The list is filed by combat side, not player number.
        const int victims = attacker->m_iPlayer == 0 ? 1 : 0;
        for (BLUnit* unit : g_pUnitRoster->m_Units)
            if (unit && unit->m_iPlayer == victims)
                candidates.push_back(unit);
    }
    // The map is ordered by address, which can differ from run to run; the vector keeps the
    // roster's order, so the hits fall in a repeatable sequence.
    std::map<BLUnit*, float> bunkerHits;
    std::vector<BLUnit*> bunkerOrder;
    for (BLUnit* unit : candidates) {
        if (!unit || unit == attacker || !unit->m_bPlaced || !unit->IsTargetable())
            continue;
        const float dist = BL_Util::DistanceXZ(unit->GetPosition(), point);
        // Written as a negation so that a distance that is not a number is skipped as well.
        if (!(dist <= unit->m_fCollisionRadius + radius))
            continue;
        // Full strength up to 150, then falling with distance: at 300 the factor is 150 / 300 =
        // 0.5. The two parts meet at 1, so there is no jump.
        const float falloff = dist >= FalloffStart ? FalloffStart / dist : 1.0f;
        const float f = falloff * factor;
        BLUnit* bunker = unit->m_iUnitKind == BLUnitKind::Bunker ? unit : OutermostBunker(unit);
        if (!bunker) {
            ApplyDamage(attacker, type, kind, unit, f, 1);
            continue;
        }
        // The bunker takes one hit for itself and one per occupant in reach.
        auto [it, added] = bunkerHits.emplace(unit, f);
        // The key is the unit, not its bunker, so each occupant in reach adds a hit of its own. A
        // unit listed twice counts once, with the stronger factor.
        if (added)
            bunkerOrder.push_back(unit);
        else
            it->second = std::max(it->second, f);
    }
    // The bunker is looked up again, since an earlier hit may have changed who sits where. If the
    // unit is no longer in one, the target is null and ApplyDamage does nothing.
    for (BLUnit* noted : bunkerOrder) {
        BLUnit* bunker = noted->m_iUnitKind == BLUnitKind::Bunker ? noted : OutermostBunker(noted);
        ApplyDamage(attacker, type, kind, bunker, bunkerHits[noted], 1);
    }
    // The blast breaks the breakable scenery around it: surely where it
    // lands, less likely (a bell curve) farther out.
    const std::vector<BLEntity*> scenery = BLEntity::FindEntitiesNear(point, radius);
    for (BLEntity* entity : scenery) {
        if (entity->m_bBroken)
            continue;
        // With a bounding radius of 5 and a blast radius of 20 the spread is 10: the chance is 1
        // at the centre, about 0.61 at distance 10 and 0.14 at 20. A spread of 0 would divide by
        // zero, so then only an entity exactly at the point breaks.
        const float spread = (entity->GetBoundingRadius() + radius) / 2.5f;
        const float d = BL_Util::DistanceXZ(entity->GetPosition(), point);
        const double chance = spread > 0.0f ? std::exp(-double(d) * d / (2.0 * spread * spread))
                                            : (d > 0.0f ? 0.0 : 1.0);
        if (Platform::WinRand() / 32767.0 < chance)
            entity->Destroy(point, false, true, true);
    }
}

void BLAI::ShowDamageIcon(const D3DXVECTOR3& position, float amount, int percentage,
                          std::uint32_t colour) {
    char text[96];
    // Setting 1 shows "-35", setting 2 "-35 (70%)"; other values show nothing and create no icon.
    switch (g_GameSettings.g_DamageIcon) {
    case 1:
        std::snprintf(text, sizeof text, "-%.0f", static_cast<double>(amount));
        break;
    case 2:
        std::snprintf(text, sizeof text, "-%.0f (%i%%)", static_cast<double>(amount), percentage);
        break;
    default:
        return;
    }
    auto* icon = new BLDamageIcon();
    icon->Init(text, position, colour, 2.0f);
    // The list owns the icon from here on; ClearDamageIcons deletes it once it is finished.
    m_DamageIcons.push_back(icon);
}

void BLAI::ShowFloatingNumber(int value, const D3DXVECTOR3& position) {
    // The damage icon setting plays no part here. The test hook, when set, replaces the whole
    // condition.
    const bool shown = s_pFloatingNumbersShown
                           ? s_pFloatingNumbersShown()
                           : !g_GameSettings.IsMainMenu && g_pMatchUI && g_pMatchUI->HasHUD();
    if (!shown)
        return;
    char text[32];
    // Only a positive value needs its sign added: 50 gives "+50", -20 brings its own minus, and 0
    // stays "0".
    std::snprintf(text, sizeof text, value > 0 ? "+%d" : "%d", value);
    auto* icon = new BLDamageIcon();
    icon->Init(text, position, 0xFFFFFF00u, 3.0f);
    m_DamageIcons.push_back(icon);
}

void BLAI::ClearDamageIcons() {
    for (auto it = m_DamageIcons.begin(); it != m_DamageIcons.end();) {
        if ((*it)->m_bFinished) {
            delete *it;
            // erase returns the next element, so the iterator is advanced by hand only when
            // nothing was removed.
            it = m_DamageIcons.erase(it);
        } else {
            ++it;
        }
    }
}
