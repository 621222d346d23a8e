// Stand-in: hero (type 2, "RussianAngel"): its identity and the
// default unit graph, until its own tables, effects and abilities come.
#pragma once

#include <string>

#include "Units/Types/BL_HumanUnit.h"

class BLRussianAngel : public BLHumanUnit {
public:
    explicit BLRussianAngel(const std::string& name) {
        m_sName = name;
        m_sClassName = "BLRussianAngel";
        BLUnit::CreateStateMachine();
        m_iUnitType = 2;
        m_iFootprintRadius = 0;
        m_iUnitKind = 1;
        m_iSpeciesState = 2;
        m_iDamageKind = 1;
    }
};
