// The Russian technician's table and repair pulse.
#include "Units/Factions/SE_RussianTech.h"

namespace {

int s_iReparing = -1;
const BLFactionMedic::Healer Technician = {
    true, 108, 146, 102, 400.0f, &s_iReparing, "Media/ParticleSystems/REPARING.xml"};

} // namespace

SERussianTech::SERussianTech(const std::string& name) : BLRussianMedic(name) {
    m_sClassName = "SERussianTech";
    m_iUnitType = 13;
    // The medic's constructor filled the medic's table.
    FillAnimationTable();
}

void SERussianTech::FillAnimationTable() {
    BLFactionMedic::FillTechnicianTable(*this);
}

const BLFactionMedic::Healer& SERussianTech::GetHealer() const {
    return Technician;
}
