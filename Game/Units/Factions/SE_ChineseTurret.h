// The Chinese defence turret (type 49, "ChineseTurret"): the Russian turret
// under another type.
#pragma once

#include <string>

#include "Units/Factions/SE_RussianTurret.h"

class SEChineseTurret : public SERussianTurret {
public:
    explicit SEChineseTurret(const std::string& name) : SERussianTurret(name) {
        m_sClassName = "SEChineseTurret";
        m_iUnitType = 49;
    }
};
