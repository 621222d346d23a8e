// Stand-in: tank (type 8, "RussianT690"): its identity and the
// default unit graph, until its own tables, effects and abilities come.
#pragma once

#include <string>

#include "Units/Types/BL_BigUnit.h"

class BLRussianT690 : public BLBigUnit {
public:
    explicit BLRussianT690(const std::string& name) {
        m_sName = name;
        m_sClassName = "BLRussianT690";
        BLUnit::CreateStateMachine();
        m_iUnitType = 8;
        m_iFootprintRadius = 1;
        m_iUnitKind = 2;
        m_iSpeciesState = 3;
        m_iDamageKind = 1;
    }
};
