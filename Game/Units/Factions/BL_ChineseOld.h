// Stand-in: armed old man (type 25, "ChineseOld"): its identity and the
// default unit graph, until its own tables, effects and abilities come.
#pragma once

#include <string>

#include "Units/Types/BL_HumanUnit.h"

class BLChineseOld : public BLHumanUnit {
public:
    explicit BLChineseOld(const std::string& name) {
        m_sName = name;
        m_sClassName = "BLChineseOld";
        BLUnit::CreateStateMachine();
        m_iUnitType = 25;
        m_iFootprintRadius = 0;
        m_iUnitKind = 1;
        m_iSpeciesState = 1;
        m_iDamageKind = 0;
    }
};
