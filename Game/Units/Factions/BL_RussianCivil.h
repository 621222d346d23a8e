// Stand-in: civilian (type 3, "RussianCivil"): its identity and the
// default unit graph, until its own tables, effects and abilities come.
#pragma once

#include <string>

#include "Units/Types/BL_HumanUnit.h"

class BLRussianCivil : public BLHumanUnit {
public:
    explicit BLRussianCivil(const std::string& name) {
        m_sName = name;
        m_sClassName = "BLRussianCivil";
        BLUnit::CreateStateMachine();
        m_iUnitType = 3;
        m_iFootprintRadius = 0;
        m_iUnitKind = 1;
        m_iSpeciesState = 0;
    }
};
