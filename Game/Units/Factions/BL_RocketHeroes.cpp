// Angel's and Ivan's shared bodies (BL_RocketHeroes.h).
#include "Units/Factions/BL_RocketHeroes.h"

#include "Simulation/Core/BL_Group.h"
#include "Simulation/Match/BL_Player.h"
#include "Units/Factions/BL_FactionShot.h"
#include "World/Effects/BL_EffectSupport.h"
#include "World/Effects/BL_Explosion.h"
#include "World/Effects/BL_TracerBullet.h"
#include "Units/Model/BL_Unit.h"

namespace {

// Fires the rocket the two heroes share and decides whom they may attack. The weapon frame, fired
// flag and particle handles come from the calling class, so LoadDescriptors has to fill the
// handles before Shoot uses them, and the caller clears the flag once an attack cycle ends.
constexpr float RocketSpeed = 3000.0f;
constexpr float AimLift = 100.0f;
constexpr float FarTwoShotTime = 0.9f; // "A_Attack_Far_2"
constexpr float ShotTime = 1.05f;
constexpr float FlashScale = 1.8f;
constexpr int AircraftSpecies = 4;
// Marks a unit without a second damage kind; IsEnemy then judges by the first kind alone.
constexpr int NoDamageKind = 6;

} // namespace

void BLRocketHeroes::LoadDescriptors(int& shotSmoke, int& trail) {
    BLEffects::LoadDescriptor(shotSmoke, "Media/ParticleSystems/SHOT_SMOKE_TRAIL.xml");
    BLEffects::LoadDescriptor(trail, "Media/ParticleSystems/SMOKE_TRAIL.xml");
}

void BLRocketHeroes::Shoot(BLUnit& unit, int pass, const D3DXMATRIX* weaponFrame, bool& shotFired,
                           int shotSmoke, int trail) {
    if (!BLFactionShot::MayShoot(unit, pass) || !weaponFrame || shotFired)
        return;
    // Slot 11 releases its rocket at 0.9, the other attacks at 1.05.
    if (!unit.IsAnimationTimePassed(unit.m_iCurrentSlot == 11 ? FarTwoShotTime : ShotTime))
        return;
    const D3DXVECTOR3 from = BLFactionShot::FramePosition(*weaponFrame);
    if (BLTracerBullet* rocket =
            BLFactionShot::FireTracer(unit, from, BLFactionShot::AimPoint(unit, AimLift),
                                      RocketSpeed, D3DXVECTOR3(1.0f, 3.0f, 3.0f))) {
        rocket->SetExplosion(new BLExplosionAir);
        rocket->AddEmitter(BLEffects::EmitterAt(from, trail));
    }
    // Set even if no rocket was created, so the cycle is spent and smoke and muzzle flash still
    // follow.
    shotFired = true;
    BLFactionShot::StartEmitterAtFrame(unit, shotSmoke, *weaponFrame, true);
    BLFactionShot::ShowMuzzle(unit, *weaponFrame, FlashScale, false);
}

bool BLRocketHeroes::IsEnemy(const BLUnit& unit, const BLUnit* other) {
    if (!other || other == &unit)
        return false;
    if (other->GetOwnership() == BLOwnership::Outside || !other->IsTargetable() ||
        other->m_bNotEnemy)
        return false;
    // Their rockets are not made for aircraft.
    if (other->m_iSpeciesState == AircraftSpecies)
        return false;
    // Hidden targets count: the heroes see through hiding.
    if (!(BLUnit::GetAttackFactor(other->m_iSpeciesState, unit.m_iDamageKind) > 0.0f ||
          (unit.m_iSecondDamageKind != NoDamageKind &&
           BLUnit::GetAttackFactor(other->m_iSpeciesState, unit.m_iSecondDamageKind) > 0.0f)))
        return false;
    // An enemy group narrows the choice to units that carry its number; without a group this test
    // is skipped.
    if (const auto* group = static_cast<const BLGroup*>(unit.m_pEnemyGroup);
        group && other->m_iGroupNumber != group->m_nNumber)
        return false;
    // Two units with players go by how the players stand to each other; if either has none,
    // differing combat sides make them enemies.
    if (unit.m_pPlayer && other->m_pPlayer)
        return unit.m_pPlayer->IsEnemyOf(other->m_pPlayer);
    return unit.enCombatSide != other->enCombatSide;
}
