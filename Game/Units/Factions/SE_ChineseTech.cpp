// The Chinese technician's table and repair pulse.
#include "Units/Factions/SE_ChineseTech.h"

namespace {

int s_iReparing = -1;
const BLFactionMedic::Healer Technician = {
    true, 163, 170, 250, 400.0f, &s_iReparing, "Media/ParticleSystems/REPARING.xml"};

} // namespace

SEChineseTech::SEChineseTech(const std::string& name) : BLChineseMedic(name) {
    m_sClassName = "SEChineseTech";
    m_iUnitType = 37;
    // The medic's constructor filled the medic's table.
    FillAnimationTable();
}

void SEChineseTech::FillAnimationTable() {
    BLFactionMedic::FillTechnicianTable(*this);
}

const BLFactionMedic::Healer& SEChineseTech::GetHealer() const {
    return Technician;
}
