// Stand-in: tank (type 28, "ChineseTurtle"): its identity and the
// default unit graph, until its own tables, effects and abilities come.
#pragma once

#include <string>

#include "Units/Types/BL_BigUnit.h"

class BLChineseTurtle : public BLBigUnit {
public:
    explicit BLChineseTurtle(const std::string& name) {
        m_sName = name;
        m_sClassName = "BLChineseTurtle";
        BLUnit::CreateStateMachine();
        m_iUnitType = 28;
        m_iFootprintRadius = 1;
        m_iUnitKind = 2;
        m_iSpeciesState = 3;
        m_iDamageKind = 1;
    }
};
