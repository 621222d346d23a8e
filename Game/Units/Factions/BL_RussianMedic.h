// The Russian medic (type 12, "RussianMedic"): it never attacks; deployed on
// request, it heals the infantry and heroes of its own and allied players
// around it once a second. The Russian technician derives from it.
#pragma once

#include <string>

#include "Units/Factions/BL_FactionMedicUnit.h"

class BLRussianMedic : public BLFactionMedicUnit {
public:
    explicit BLRussianMedic(const std::string& name);
};
