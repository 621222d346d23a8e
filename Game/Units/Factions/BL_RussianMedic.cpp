// The Russian medic's healer.
#include "Units/Factions/BL_RussianMedic.h"

namespace {

// Hands the shared medic base one constant healer record, whose pointer to s_iHealing stays valid
// until the program ends.
int s_iHealing = -1;
const BLFactionMedic::Healer Medic = {
    false, 108, 146, 102, 200.0f, &s_iHealing, "Media/ParticleSystems/HEALING.xml"};

} // namespace

BLRussianMedic::BLRussianMedic(const std::string& name)
    : BLFactionMedicUnit(name, "BLRussianMedic", 12, Medic) {}
