// The Chinese peasant: identity and the armed civilians' shared bodies.
#include "Units/Factions/BL_ChinesePeasant.h"

#include "Units/Factions/BL_Civilians.h"
#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Factions/BL_FactionShot.h"

// Sets up an infantry unit whose motions come from the armed civilians' table and whose shots come
// from BLCivilians::Shoot. The weapon frame found in SetupVisuals and the shot timer are its own,
// so each peasant keeps his own rhythm of fire.
BLChinesePeasant::BLChinesePeasant(const std::string& name) {
    m_sName = name;
    m_sClassName = "BLChinesePeasant";
    BLUnit::CreateStateMachine();
    m_iUnitType = 40;
    m_iFootprintRadius = 0;
    m_iUnitKind = BLUnitKind::Infantry;
    m_iSpeciesState = 0;
    m_iDamageKind = 0;
    FillAnimationTable();
}

bool BLChinesePeasant::SetupVisuals() {
    if (!BLHumanUnit::SetupVisuals())
        return false;
    m_pWeaponFrame = BLFactionShot::FindFrame(*this, "dummy_weapon");
    return m_pWeaponFrame != nullptr;
}

void BLChinesePeasant::Render(int pass, float ticks) {
    BLHumanUnit::Render(pass, ticks);
    BLCivilians::Shoot(*this, pass, ticks, m_pWeaponFrame, m_fShotTimer);
}

bool BLChinesePeasant::EndSpecialAttack() {
    if (!BLFactionShot::EndRangedCycle(*this))
        return false;
    // Reached only when the cycle really ended; a refused end leaves the timer running on.
    m_fShotTimer = 0.0f;
    return true;
}
