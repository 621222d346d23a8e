// Stand-in: armoured carrier (type 35, "ChineseBMP"): its identity and the
// default unit graph, until its own tables, effects and abilities come.
#pragma once

#include <string>

#include "Units/Types/SE_MinenUnit.h"

class BLChineseBMP : public SEMinenUnit {
public:
    explicit BLChineseBMP(const std::string& name) {
        m_sName = name;
        m_sClassName = "BLChineseBMP";
        BLUnit::CreateStateMachine();
        m_iUnitType = 35;
        m_iFootprintRadius = 1;
        m_iUnitKind = 2;
        m_iSpeciesState = 3;
        m_iDamageKind = 0;
    }
};
