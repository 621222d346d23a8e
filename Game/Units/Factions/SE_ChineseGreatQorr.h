// Stand-in: giant walker with a running cost (type 41, "ChineseGreatQorr"): its identity and the
// default unit graph, until its own tables, effects and abilities come.
#pragma once

#include <string>

#include "Units/Types/BL_BigUnit.h"
#include "Units/Types/SE_CostUnit.h"

class SEChineseGreatQorr : public BLBigUnit, public SECostUnit {
public:
    explicit SEChineseGreatQorr(const std::string& name) {
        m_sName = name;
        m_sClassName = "SEChineseGreatQorr";
        BLUnit::CreateStateMachine();
        m_iUnitType = 41;
        m_iFootprintRadius = 1;
        m_iUnitKind = 2;
        m_iSpeciesState = 3;
        m_iDamageKind = 1;
    }
};
