// The Chinese medic (type 36, "ChineseMedic"): it never attacks; deployed on
// request, it heals the infantry and heroes of its own and allied players
// around it once a second. The Chinese technician derives from it.
#pragma once

#include <string>

#include "Units/Factions/BL_FactionMedicUnit.h"

class BLChineseMedic : public BLFactionMedicUnit {
public:
    explicit BLChineseMedic(const std::string& name);
};
