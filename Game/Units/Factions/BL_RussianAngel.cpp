// The Russian hero Angel: identity, graph and the shared bodies.
#include "Units/Factions/BL_RussianAngel.h"

#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Factions/BL_FactionGraphs.h"
#include "Units/Factions/BL_FactionShot.h"
#include "Units/Factions/BL_RocketHeroes.h"

// Builds an infantry hero that leaves shooting and target choice to the shared hero functions and
// supplies the weapon frame, fired flag and smoke handles they need. SetupVisuals finds the frame
// and loads the handles, Render then offers a shot on each call, and EndSpecialAttack makes the
// next one possible.
BLRussianAngel::BLRussianAngel(const std::string& name) {
    m_sName = name;
    m_sClassName = "BLRussianAngel";
    BLRussianAngel::CreateStateMachine();
    m_iUnitType = 2;
    m_iFootprintRadius = 0;
    m_iUnitKind = BLUnitKind::Infantry;
    m_iSpeciesState = 2;
    m_iDamageKind = 1;
    FillAnimationTable();
}

void BLRussianAngel::CreateStateMachine() {
    BLFactionGraphs::CreateHeroGraph(*this, "BLRussianAngel", "..\\Units\\BL_RussianAngel.cpp");
}

bool BLRussianAngel::SetupVisuals() {
    if (!BLHumanUnit::SetupVisuals())
        return false;
    m_pWeaponFrame = BLFactionShot::FindFrame(*this, "dummy_weapon");
    BLRocketHeroes::LoadDescriptors(s_iShotSmoke, s_iTrail);
    // A model without the weapon frame fails the set-up.
    return m_pWeaponFrame != nullptr;
}

void BLRussianAngel::Render(int pass, float ticks) {
    BLHumanUnit::Render(pass, ticks);
    BLRocketHeroes::Shoot(*this, pass, m_pWeaponFrame, m_bShotFired, s_iShotSmoke, s_iTrail);
}

bool BLRussianAngel::EndSpecialAttack() {
    if (!BLFactionShot::EndRangedCycle(*this))
        return false;
    // Cleared just when the cycle has really ended; any earlier and the same animation could fire
    // twice.
    m_bShotFired = false;
    return true;
}

bool BLRussianAngel::IsEnemy(const BLUnit* other) const {
    return BLRocketHeroes::IsEnemy(*this, other);
}
