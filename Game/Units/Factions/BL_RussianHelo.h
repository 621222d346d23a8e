// Stand-in: helicopter (type 11, "RussianHelo"): its identity and the
// default unit graph, until its own tables, effects and abilities come.
#pragma once

#include <string>

#include "Units/Model/BL_Unit.h"

class BLRussianHelo : public BLUnit {
public:
    explicit BLRussianHelo(const std::string& name) {
        m_sName = name;
        m_sClassName = "BLRussianHelo";
        BLUnit::CreateStateMachine();
        m_iUnitType = 11;
        m_iFootprintRadius = -1;
        m_iUnitKind = 2;
        m_iSpeciesState = 4;
        m_iDamageKind = 2;
        m_iSecondDamageKind = 4;
    }
};
