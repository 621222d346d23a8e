// The Chinese old man: identity and the armed civilians' shared bodies.
#include "Units/Factions/BL_ChineseOld.h"

#include "Units/Factions/BL_Civilians.h"
#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Factions/BL_FactionShot.h"

// Sets up an infantry unit and leaves its firing to BLCivilians::Shoot. SetupVisuals finds the
// weapon frame, Render lends it to Shoot along with the shot timer, and EndSpecialAttack clears
// that timer when a ranged cycle ends.
BLChineseOld::BLChineseOld(const std::string& name) {
    m_sName = name;
    m_sClassName = "BLChineseOld";
    BLUnit::CreateStateMachine();
    m_iUnitType = 25;
    m_iFootprintRadius = 0;
    m_iUnitKind = BLUnitKind::Infantry;
    m_iSpeciesState = 1;
    m_iDamageKind = 0;
    FillAnimationTable();
}

bool BLChineseOld::SetupVisuals() {
    if (!BLHumanUnit::SetupVisuals())
        return false;
    m_pWeaponFrame = BLFactionShot::FindFrame(*this, "dummy_weapon");
    return m_pWeaponFrame != nullptr;
}

void BLChineseOld::Render(int pass, float ticks) {
    BLHumanUnit::Render(pass, ticks);
    // The timer goes by reference: Shoot sets it to ArmedShotPeriod after each shot.
    BLCivilians::Shoot(*this, pass, ticks, m_pWeaponFrame, m_fShotTimer);
}

bool BLChineseOld::EndSpecialAttack() {
    if (!BLFactionShot::EndRangedCycle(*this))
        return false;
    m_fShotTimer = 0.0f;
    return true;
}
