// Stand-in: hero (type 38, "ChineseGeneral"): its identity and the
// default unit graph, until its own tables, effects and abilities come.
#pragma once

#include <string>

#include "Units/Types/BL_HumanUnit.h"

class BLChineseGeneral : public BLHumanUnit {
public:
    explicit BLChineseGeneral(const std::string& name) {
        m_sName = name;
        m_sClassName = "BLChineseGeneral";
        BLUnit::CreateStateMachine();
        m_iUnitType = 38;
        m_iFootprintRadius = 0;
        m_iUnitKind = 1;
        m_iSpeciesState = 1;
        m_iDamageKind = 1;
    }
};
