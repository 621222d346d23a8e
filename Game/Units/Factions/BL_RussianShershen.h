// Stand-in: gun and anti-air vehicle (type 10, "RussianShershen"): its identity and the
// default unit graph, until its own tables, effects and abilities come.
#pragma once

#include <string>

#include "Units/Types/BL_BigUnit.h"

class BLRussianShershen : public BLBigUnit {
public:
    explicit BLRussianShershen(const std::string& name) {
        m_sName = name;
        m_sClassName = "BLRussianShershen";
        BLUnit::CreateStateMachine();
        m_iUnitType = 10;
        m_iFootprintRadius = 1;
        m_iUnitKind = 2;
        m_iSpeciesState = 2;
        m_iDamageKind = 0;
        m_iSecondDamageKind = 4;
    }
};
