// Stand-in: walker with a running cost (type 16, "RussianMech"): its identity and the
// default unit graph, until its own tables, effects and abilities come.
#pragma once

#include <string>

#include "Units/Model/BL_Unit.h"
#include "Units/Types/SE_CostUnit.h"

class BLRussianMech : public BLUnit, public SECostUnit {
public:
    explicit BLRussianMech(const std::string& name) {
        m_sName = name;
        m_sClassName = "BLRussianMech";
        BLUnit::CreateStateMachine();
        m_iUnitType = 16;
        m_iFootprintRadius = 1;
        m_iUnitKind = 2;
        m_iSpeciesState = 2;
        m_iDamageKind = 1;
        m_iSecondDamageKind = 5;
    }
};
