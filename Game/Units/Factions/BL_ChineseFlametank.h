// Stand-in: flame tank (type 29, "ChineseFlametank"): its identity and the
// default unit graph, until its own tables, effects and abilities come.
#pragma once

#include <string>

#include "Units/Types/BL_BigUnit.h"

class BLChineseFlametank : public BLBigUnit {
public:
    explicit BLChineseFlametank(const std::string& name) {
        m_sName = name;
        m_sClassName = "BLChineseFlametank";
        BLUnit::CreateStateMachine();
        m_iUnitType = 29;
        m_iFootprintRadius = 1;
        m_iUnitKind = 2;
        m_iSpeciesState = 3;
        m_iDamageKind = 5;
    }
};
