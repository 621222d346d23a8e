// The RussianT34 tank's table and cannon.
#include "Units/Factions/BL_RussianT34.h"

#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Factions/BL_FactionShot.h"
#include "Units/Factions/BL_FactionVehicle.h"

namespace {

// Sets up a cannon tank and runs its one-shell attack cycle. The constructor fixes the type's
// values and fills the table that GetAnimationIndex and HasAnimation read. SetupVisuals finds the
// muzzle frame, which Render then hands to the shared cannon code on each call together with
// m_bShotFired, the mark that spans one attack until EndSpecialAttack clears it. The smoke
// descriptors below are one set for all tanks of this class.
BLFactionVehicle::Descriptors s_Descriptors;

} // namespace

BLRussianT34::BLRussianT34(const std::string& name) {
    m_sName = name;
    m_sClassName = "BLRussianT34";
    BLUnit::CreateStateMachine();
    m_iUnitType = 6;
    m_iFootprintRadius = 1;
    m_iUnitKind = BLUnitKind::Vehicle;
    m_iSpeciesState = 3;
    m_iDamageKind = 1;
    FillAnimationTable();
    BLFactionVehicle::SetTankTracks(*this);
}

void BLRussianT34::FillAnimationTable() {
    BLFactionAnimation::Fill(m_AnimationTable, NoMotionValue,
                             {{0, 0}, {5, 3}, {6, 3}, {7, 3}, {10, 2}, {14, 1}});
}

int BLRussianT34::GetAnimationIndex(int slot) const {
    return BLFactionAnimation::Index(m_AnimationTable, slot, NoMotionValue);
}

bool BLRussianT34::HasAnimation(int slot) const {
    return BLFactionAnimation::Has(m_AnimationTable, slot, NoMotionValue);
}

bool BLRussianT34::SetupVisuals() {
    if (!BLBigUnit::SetupVisuals())
        return false;
    m_pCannonFrame = BLFactionShot::FindFrame(*this, "dummy_cannon_prim");
    BLFactionVehicle::LoadShotSmoke(s_Descriptors);
    BLFactionVehicle::LoadSmokeTrail(s_Descriptors);
    return m_pCannonFrame != nullptr;
}

void BLRussianT34::Render(int pass, float ticks) {
    BLBigUnit::Render(pass, ticks);
    BLFactionVehicle::CannonRender(*this, pass, m_pCannonFrame, m_bShotFired, GetHitTime(), false,
                                   s_Descriptors);
}

bool BLRussianT34::EndSpecialAttack() {
    if (!BLFactionShot::EndRangedCycle(*this, true))
        return false;
    // Cleared only after the cycle has really ended; cleared earlier, the attack still playing
    // could fire a second shell.
    m_bShotFired = false;
    return true;
}
