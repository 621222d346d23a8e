// The medics' graph and heal pulse.
#include "Units/Factions/BL_FactionMedicUnit.h"

#include "Units/Factions/BL_FactionGraphs.h"
#include "Units/Factions/BL_FactionVehicle.h"

// The machine name and the healer are kept as pointers, so both must outlive the unit. The name is
// set before the body runs because CreateStateMachine reads it. Virtual calls made here reach this
// class's versions, not those of a derived class.
BLFactionMedicUnit::BLFactionMedicUnit(const std::string& name, const char* className, int type,
                                       const BLFactionMedic::Healer& healer)
    : m_pMachine(className), m_pHealer(&healer) {
    m_sName = name;
    m_sClassName = className;
    CreateStateMachine();
    BLFactionVehicle::SetUpTracked(*this, type, 2, 1);
    FillAnimationTable();
}

void BLFactionMedicUnit::CreateStateMachine() {
    BLFactionGraphs::CreateMedicGraph(*this, m_pMachine, __FILE__);
}

bool BLFactionMedicUnit::SetupVisuals() {
    BLFactionMedic::LoadDescriptor(GetHealer());
    return BLBigUnit::SetupVisuals();
}

void BLFactionMedicUnit::Render(int pass, float ticks) {
    BLBigUnit::Render(pass, ticks);
    // Pulse itself filters the pass, so it can be called on each one.
    BLFactionMedic::Pulse(*this, pass, m_fHealTimer, m_bSpecialMode, m_bSiegeMode, GetHealer());
}

// Reports mode -1 and no attack for any target; the mode pointer may be null.
bool BLFactionMedicUnit::ChooseAttack(BLUnit*, int* mode) {
    if (mode)
        *mode = -1;
    return false;
}

void BLFactionMedicUnit::SetSpecialMode(bool request) {
    BLFactionMedic::RequestMode(*this, request, m_bSpecialMode);
}

void BLFactionMedicUnit::SetSiegeMode(bool on) {
    BLFactionMedic::SwitchSiege(*this, on, m_bSiegeMode);
}
