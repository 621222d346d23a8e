// Stand-in: defence turret (type 49, "ChineseTurret"): its identity and the
// default unit graph, until its own tables, effects and abilities come.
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
