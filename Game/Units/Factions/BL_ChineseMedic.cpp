// The Chinese medic's healer.
#include "Units/Factions/BL_ChineseMedic.h"

namespace {

// Holds the one Healer record behind each medic; its pointer to s_iHealing makes that value
// class-wide.
int s_iHealing = -1;
const BLFactionMedic::Healer Medic = {
    false, 163, 170, 250, 200.0f, &s_iHealing, "Media/ParticleSystems/HEALING.xml"};

} // namespace

BLChineseMedic::BLChineseMedic(const std::string& name)
    : BLFactionMedicUnit(name, "BLChineseMedic", 36, Medic) {}
