// The Chinese medic's graph, table and heal pulse.
#include "Units/Factions/BL_ChineseMedic.h"

#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Factions/BL_FactionGraphs.h"
#include "Units/Factions/BL_FactionVehicle.h"

namespace {

int s_iHealing = -1;
const BLFactionMedic::Healer Medic = {
    false, 163, 170, 250, 200.0f, &s_iHealing, "Media/ParticleSystems/HEALING.xml"};

} // namespace

BLChineseMedic::BLChineseMedic(const std::string& name) {
    m_sName = name;
    m_sClassName = "BLChineseMedic";
    CreateStateMachine();
    m_iUnitType = 36;
    m_iFootprintRadius = 1;
    m_iUnitKind = 2;
    m_iSpeciesState = 2;
    m_iDamageKind = 1;
    FillAnimationTable();
    BLFactionVehicle::SetTankTracks(*this);
}

void BLChineseMedic::CreateStateMachine() {
    BLFactionGraphs::CreateMedicGraph(*this, "BLChineseMedic", __FILE__);
}

void BLChineseMedic::FillAnimationTable() {
    BLFactionMedic::FillMedicTable(*this);
}

int BLChineseMedic::GetAnimationIndex(int slot) const {
    return BLFactionAnimation::Index(m_AnimationTable, slot, NoMotionValue);
}

bool BLChineseMedic::HasAnimation(int slot) const {
    return BLFactionAnimation::Has(m_AnimationTable, slot, NoMotionValue);
}

const BLFactionMedic::Healer& BLChineseMedic::GetHealer() const {
    return Medic;
}

bool BLChineseMedic::SetupVisuals() {
    BLFactionMedic::LoadDescriptor(Medic);
    return BLBigUnit::SetupVisuals();
}

void BLChineseMedic::Render(int pass, float ticks) {
    BLBigUnit::Render(pass, ticks);
    BLFactionMedic::Pulse(*this, pass, m_fHealTimer, m_bSpecialMode, m_bSiegeMode, GetHealer());
}

bool BLChineseMedic::ChooseAttack(BLUnit*, int* mode) {
    if (mode)
        *mode = -1;
    return false;
}

void BLChineseMedic::SetSpecialMode(bool request) {
    BLFactionMedic::RequestMode(*this, request, m_bSpecialMode);
}

void BLChineseMedic::SetSiegeMode(bool on) {
    BLFactionMedic::SwitchSiege(*this, on, m_bSiegeMode);
}
