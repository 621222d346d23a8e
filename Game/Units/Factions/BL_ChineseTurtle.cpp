// The ChineseTurtle tank's table and cannon.
#include "Units/Factions/BL_ChineseTurtle.h"

#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Factions/BL_FactionShot.h"
#include "Units/Factions/BL_FactionVehicle.h"

namespace {

// Sets up the tank, maps its action slots to motions and fires its cannon through the shared
// vehicle code. SetupVisuals finds the cannon frame and loads the effect descriptors, which all
// tanks of this class share; Render passes both to CannonRender. m_bShotFired belongs to one
// attack cycle and is cleared when EndSpecialAttack ends it.
BLFactionVehicle::Descriptors s_Descriptors;

} // namespace

BLChineseTurtle::BLChineseTurtle(const std::string& name) {
    m_sName = name;
    m_sClassName = "BLChineseTurtle";
    BLUnit::CreateStateMachine();
    m_iUnitType = 28;
    m_iFootprintRadius = 1;
    m_iUnitKind = BLUnitKind::Vehicle;
    m_iSpeciesState = 3;
    m_iDamageKind = 1;
    FillAnimationTable();
    BLFactionVehicle::SetTankTracks(*this);
}

void BLChineseTurtle::FillAnimationTable() {
    // Slots 5, 6 and 7 share value 4. NoMotionValue, 8, lies just past the highest value used, 7,
    // so it cannot be mistaken for a motion.
    BLFactionAnimation::Fill(m_AnimationTable, NoMotionValue,
                             {{0, 7}, {1, 6}, {2, 5}, {5, 4}, {6, 4}, {7, 4}, {10, 1}, {14, 0}});
}

int BLChineseTurtle::GetAnimationIndex(int slot) const {
    return BLFactionAnimation::Index(m_AnimationTable, slot, NoMotionValue);
}

bool BLChineseTurtle::HasAnimation(int slot) const {
    return BLFactionAnimation::Has(m_AnimationTable, slot, NoMotionValue);
}

bool BLChineseTurtle::SetupVisuals() {
    if (!BLBigUnit::SetupVisuals())
        return false;
    m_pCannonFrame = BLFactionShot::FindFrame(*this, "dummy_cannon_prim");
    BLFactionVehicle::LoadShotSmoke(s_Descriptors);
    BLFactionVehicle::LoadSmokeTrail(s_Descriptors);
    // The descriptors are loaded before this check, so a model without the cannon frame fails only
    // after they are in place.
    return m_pCannonFrame != nullptr;
}

void BLChineseTurtle::Render(int pass, float ticks) {
    BLBigUnit::Render(pass, ticks);
    BLFactionVehicle::CannonRender(*this, pass, m_pCannonFrame, m_bShotFired, GetHitTime(), true,
                                   s_Descriptors);
}

bool BLChineseTurtle::EndSpecialAttack() {
    if (!BLFactionShot::EndRangedCycle(*this, true))
        return false;
    m_bShotFired = false;
    return true;
}
