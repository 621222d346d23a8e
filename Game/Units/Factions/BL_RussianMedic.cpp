// The Russian medic's graph, table and heal pulse.
#include "Units/Factions/BL_RussianMedic.h"

#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Factions/BL_FactionGraphs.h"
#include "Units/Factions/BL_FactionVehicle.h"

namespace {

int s_iHealing = -1;
const BLFactionMedic::Healer Medic = {
    false, 108, 146, 102, 200.0f, &s_iHealing, "Media/ParticleSystems/HEALING.xml"};

} // namespace

BLRussianMedic::BLRussianMedic(const std::string& name) {
    m_sName = name;
    m_sClassName = "BLRussianMedic";
    CreateStateMachine();
    m_iUnitType = 12;
    m_iFootprintRadius = 1;
    m_iUnitKind = 2;
    m_iSpeciesState = 2;
    m_iDamageKind = 1;
    FillAnimationTable();
    BLFactionVehicle::SetTankTracks(*this);
}

void BLRussianMedic::CreateStateMachine() {
    BLFactionGraphs::CreateMedicGraph(*this, "BLRussianMedic", __FILE__);
}

void BLRussianMedic::FillAnimationTable() {
    BLFactionMedic::FillMedicTable(*this);
}

int BLRussianMedic::GetAnimationIndex(int slot) const {
    return BLFactionAnimation::Index(m_AnimationTable, slot, NoMotionValue);
}

bool BLRussianMedic::HasAnimation(int slot) const {
    return BLFactionAnimation::Has(m_AnimationTable, slot, NoMotionValue);
}

const BLFactionMedic::Healer& BLRussianMedic::GetHealer() const {
    return Medic;
}

bool BLRussianMedic::SetupVisuals() {
    BLFactionMedic::LoadDescriptor(Medic);
    return BLBigUnit::SetupVisuals();
}

void BLRussianMedic::Render(int pass, float ticks) {
    BLBigUnit::Render(pass, ticks);
    BLFactionMedic::Pulse(*this, pass, m_fHealTimer, m_bSpecialMode, m_bSiegeMode, GetHealer());
}

bool BLRussianMedic::ChooseAttack(BLUnit*, int* mode) {
    if (mode)
        *mode = -1;
    return false;
}

void BLRussianMedic::SetSpecialMode(bool request) {
    BLFactionMedic::RequestMode(*this, request, m_bSpecialMode);
}

void BLRussianMedic::SetSiegeMode(bool on) {
    BLFactionMedic::SwitchSiege(*this, on, m_bSiegeMode);
}
