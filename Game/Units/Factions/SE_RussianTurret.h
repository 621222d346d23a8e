// Stand-in: defence turret (type 24, "RussianTurret"): its identity and the
// default unit graph, until its own tables, effects and abilities come.
#pragma once

#include <string>

#include "Units/Types/SE_Turret.h"

class SERussianTurret : public SETurret {
public:
    explicit SERussianTurret(const std::string& name) {
        m_sName = name;
        m_sClassName = "SERussianTurret";
        BLUnit::CreateStateMachine();
        m_iUnitType = 24;
        m_iFootprintRadius = 1;
        m_iUnitKind = 3;
        m_iSpeciesState = 5;
        m_iDamageKind = 0;
        m_iSecondDamageKind = 2;
    }
};
