// Stand-in: sniper (type 1, "RussianSniper"): its identity and the
// default unit graph, until its own tables, effects and abilities come.
#pragma once

#include <string>

#include "Units/Types/BL_HumanUnit.h"

class BLRussianSniper : public BLHumanUnit {
public:
    explicit BLRussianSniper(const std::string& name) {
        m_sName = name;
        m_sClassName = "BLRussianSniper";
        BLUnit::CreateStateMachine();
        m_iUnitType = 1;
        m_iFootprintRadius = 0;
        m_iUnitKind = 1;
        m_iSpeciesState = 1;
        m_iDamageKind = 0;
    }
};
