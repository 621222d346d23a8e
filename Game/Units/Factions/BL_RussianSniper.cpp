// The sniper's identity and aimed shot.
#include "Units/Factions/BL_RussianSniper.h"

#include "Units/Factions/BL_FactionShot.h"
#include "World/Effects/BL_Animator.h"
#include "World/Effects/SE_FireShot.h"

namespace {

// Fires one shot per attack cycle from inside Render: once the animation passes the hit time, it
// draws the line, applies the damage directly and shows the muzzle flash. m_bShotFired then blocks
// further shots until EndSpecialAttack sees the ranged cycle end. The line is only a picture, so
// the damage does not depend on the animator.
constexpr float AimLift = 150.0f;
constexpr float LineSeconds = 0.5f;
constexpr float LineWidth = 1.0f;
constexpr float FlashScale = 1.8f;

} // namespace

BLRussianSniper::BLRussianSniper(const std::string& name) {
    m_sName = name;
    m_sClassName = "BLRussianSniper";
    BLUnit::CreateStateMachine();
    m_iUnitType = 1;
    m_iFootprintRadius = 0;
    m_iUnitKind = BLUnitKind::Infantry;
    m_iSpeciesState = 1;
    m_iDamageKind = 0;
    FillAnimationTable();
}

bool BLRussianSniper::SetupVisuals() {
    if (!BLHumanUnit::SetupVisuals())
        return false;
    m_pWeaponFrame = BLFactionShot::FindFrame(*this, "dummy_weapon");
    return m_pWeaponFrame != nullptr;
}

void BLRussianSniper::Render(int pass, float ticks) {
    BLHumanUnit::Render(pass, ticks);
    if (!BLFactionShot::MayShoot(*this, pass) || !m_pWeaponFrame || m_bShotFired ||
        !IsAnimationTimePassed(GetHitTime()))
        return;
    // The animator owns the line; without one nothing would end it.
    if (g_pBLAnimator)
        SEFireShot::StartBetween(SEFireShot::Allocate(),
                                 BLFactionShot::FramePosition(*m_pWeaponFrame),
                                 BLFactionShot::AimPoint(*this, AimLift), LineSeconds, LineWidth);
    BLFactionShot::ApplyDirectHit(*this);
    BLFactionShot::ShowMuzzle(*this, *m_pWeaponFrame, FlashScale);
    m_bShotFired = true;
}

bool BLRussianSniper::EndSpecialAttack() {
    if (!BLFactionShot::EndRangedCycle(*this))
        return false;
    m_bShotFired = false;
    return true;
}

// A new order tries to rearm at once. The result is ignored: while the cycle is still running
// m_bShotFired stays set, so repeated orders gain no extra shot.
void BLRussianSniper::OnAttackOrder() {
    EndSpecialAttack();
}
