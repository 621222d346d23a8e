// The Chinese rifleman's identity and automatic fire.
#include "Units/Factions/BL_ChineseInfantry.h"

#include "Units/Factions/BL_FactionShot.h"

namespace {

// Sets up the unit's type data and turns its attack animation into tracer fire. SetupVisuals must
// find the weapon frame first, as Render does not fire without it. Render hands the shot timer and
// the elapsed time to ShotDue and, once a shot is due, fires a tracer, shows the muzzle flash and
// sets the timer to ShotPeriod.
constexpr float TracerSpeed = 8000.0f;
constexpr float TracerLift = 100.0f;
constexpr float TracerScale = 0.5f;
constexpr float FlashScale = 1.5f;
constexpr float TicksPerSecond = 60.0f;

} // namespace

BLChineseInfantry::BLChineseInfantry(const std::string& name) {
    m_sName = name;
    m_sClassName = "BLChineseInfantry";
    BLUnit::CreateStateMachine();
    m_iUnitType = 26;
    m_iFootprintRadius = 0;
    m_iUnitKind = BLUnitKind::Infantry;
    m_iSpeciesState = 1;
    m_iDamageKind = 0;
    FillAnimationTable();
}

bool BLChineseInfantry::SetupVisuals() {
    if (!BLHumanUnit::SetupVisuals())
        return false;
    m_pWeaponFrame = BLFactionShot::FindFrame(*this, "dummy_weapon");
    return m_pWeaponFrame != nullptr;
}

void BLChineseInfantry::Render(int pass, float ticks) {
    BLHumanUnit::Render(pass, ticks);
    if (!BLFactionShot::MayShoot(*this, pass) || !m_pWeaponFrame)
        return;
    // Ticks become seconds here, the unit of the timer and of GetHitTime: 3 ticks are 0.05 s.
    if (!BLFactionShot::ShotDue(*this, m_fShotTimer, ticks / TicksPerSecond, GetHitTime()))
        return;
    BLFactionShot::FireTracer(*this, BLFactionShot::FramePosition(*m_pWeaponFrame),
                              BLFactionShot::AimPoint(*this, TracerLift), TracerSpeed,
                              D3DXVECTOR3(TracerScale, TracerScale, TracerScale));
    BLFactionShot::ShowMuzzle(*this, *m_pWeaponFrame, FlashScale);
    m_fShotTimer = ShotPeriod;
}

bool BLChineseInfantry::EndSpecialAttack() {
    if (!BLFactionShot::EndRangedCycle(*this))
        return false;
    // Cleared so that the next attack does not inherit the wait left by the last shot.
    m_fShotTimer = 0.0f;
    return true;
}

void BLChineseInfantry::OnAttackOrder() {
    // The result is ignored: if the cycle cannot end, the shot timer keeps its value.
    EndSpecialAttack();
}
