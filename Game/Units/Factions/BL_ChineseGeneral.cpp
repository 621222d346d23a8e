// The general's graph and laser.
#include "Units/Factions/BL_ChineseGeneral.h"

#include "Units/Factions/BL_FactionGraphs.h"
#include "Units/Factions/BL_FactionShot.h"
#include "World/Effects/BL_Animator.h"
#include "World/Effects/SE_Laser.h"

namespace {

// Gives a hero a laser that strikes once per attack animation. Render waits for the hit time,
// starts the beam from the weapon frame to a point found with this lift, applies the damage
// directly and sets m_bShotFired. EndSpecialAttack clears the flag when the ranged cycle ends, and
// a new attack order goes through the same check.
constexpr float AimLift = 150.0f;
constexpr float LaserSeconds = 0.5f;
constexpr float LaserWidth = 1.0f;
constexpr float FlashScale = 1.7f;

} // namespace

BLChineseGeneral::BLChineseGeneral(const std::string& name) {
    m_sName = name;
    m_sClassName = "BLChineseGeneral";
    // Named with its class because a constructor does not dispatch to a derived override; it
    // builds the hero graph below instead of the plain unit's.
    BLChineseGeneral::CreateStateMachine();
    m_iUnitType = 38;
    m_iFootprintRadius = 0;
    m_iUnitKind = BLUnitKind::Infantry;
    m_iSpeciesState = 1;
    m_iDamageKind = 1;
    FillAnimationTable();
}

void BLChineseGeneral::CreateStateMachine() {
    BLFactionGraphs::CreateHeroGraph(*this, "BLChineseGeneral", "..\\Units\\BL_ChineseGeneral.cpp");
}

bool BLChineseGeneral::SetupVisuals() {
    if (!BLHumanUnit::SetupVisuals())
        return false;
    m_pWeaponFrame = BLFactionShot::FindFrame(*this, "dummy_weapon");
    return m_pWeaponFrame != nullptr;
}

void BLChineseGeneral::Render(int pass, float ticks) {
    BLHumanUnit::Render(pass, ticks);
    // The weapon frame is dereferenced below, so a general without one does not shoot.
    if (!BLFactionShot::MayShoot(*this, pass) || !m_pWeaponFrame || m_bShotFired ||
        !IsAnimationTimePassed(GetHitTime()))
        return;
    // The animator owns the beam; without one nothing would end it.
    if (g_pBLAnimator)
        SELaser::Start(new SELaser, BLFactionShot::FramePosition(*m_pWeaponFrame),
                       BLFactionShot::AimPoint(*this, AimLift), LaserSeconds, LaserWidth);
    // Damage does not depend on the beam: without an animator the hit and the muzzle flash still
    // happen.
    BLFactionShot::ApplyDirectHit(*this);
    BLFactionShot::ShowMuzzle(*this, *m_pWeaponFrame, FlashScale);
    m_bShotFired = true;
}

bool BLChineseGeneral::EndSpecialAttack() {
    if (!BLFactionShot::EndRangedCycle(*this))
        return false;
    m_bShotFired = false;
    return true;
}

void BLChineseGeneral::OnAttackOrder() {
    // The result is ignored: if the cycle has not ended, the flag stays set and the order does not
    // bring a second hit in the same animation.
    EndSpecialAttack();
}
