// The RussianT690 tank's table and cannon.
#include "Units/Factions/BL_RussianT690.h"

#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Factions/BL_FactionShot.h"
#include "Units/Factions/BL_FactionVehicle.h"

namespace {

// Gives the heavy tank its values and animation table, and passes its shot to the shared cannon
// code. SetupVisuals must have found the muzzle frame before Render can fire from it. The fired
// mark goes along with each Render call and is reset in EndSpecialAttack, which makes the next
// attack's shell possible.
BLFactionVehicle::Descriptors s_Descriptors;

} // namespace

BLRussianT690::BLRussianT690(const std::string& name) {
    m_sName = name;
    m_sClassName = "BLRussianT690";
    BLUnit::CreateStateMachine();
    m_iUnitType = 8;
    m_iFootprintRadius = 1;
    m_iUnitKind = BLUnitKind::Vehicle;
    m_iSpeciesState = 3;
    m_iDamageKind = 1;
    FillAnimationTable();
    BLFactionVehicle::SetTankTracks(*this);
}

void BLRussianT690::FillAnimationTable() {
    // The highest index listed is 5, so NoMotionValue, 6, cannot be mistaken for a real animation.
    BLFactionAnimation::Fill(m_AnimationTable, NoMotionValue,
                             {{0, 5}, {5, 4}, {6, 4}, {7, 4}, {10, 3}, {14, 1}, {15, 0}});
}

int BLRussianT690::GetAnimationIndex(int slot) const {
    return BLFactionAnimation::Index(m_AnimationTable, slot, NoMotionValue);
}

bool BLRussianT690::HasAnimation(int slot) const {
    return BLFactionAnimation::Has(m_AnimationTable, slot, NoMotionValue);
}

bool BLRussianT690::SetupVisuals() {
    if (!BLBigUnit::SetupVisuals())
        return false;
    m_pCannonFrame = BLFactionShot::FindFrame(*this, "dummy_cannon_prim");
    BLFactionVehicle::LoadShotSmoke(s_Descriptors);
    BLFactionVehicle::LoadSmokeTrail(s_Descriptors);
    // A model without the muzzle frame fails the set-up, although the smoke descriptors have been
    // loaded by then.
    return m_pCannonFrame != nullptr;
}

void BLRussianT690::Render(int pass, float ticks) {
    BLBigUnit::Render(pass, ticks);
    BLFactionVehicle::CannonRender(*this, pass, m_pCannonFrame, m_bShotFired, GetHitTime(), false,
                                   s_Descriptors);
}

bool BLRussianT690::EndSpecialAttack() {
    if (!BLFactionShot::EndRangedCycle(*this))
        return false;
    m_bShotFired = false;
    return true;
}
