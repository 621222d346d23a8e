// Stand-in: armed peasant (type 40, "ChinesePeasant"): its identity and the
// default unit graph, until its own tables, effects and abilities come.
#pragma once

#include <string>

#include "Units/Types/BL_HumanUnit.h"

class BLChinesePeasant : public BLHumanUnit {
public:
    explicit BLChinesePeasant(const std::string& name) {
        m_sName = name;
        m_sClassName = "BLChinesePeasant";
        BLUnit::CreateStateMachine();
        m_iUnitType = 40;
        m_iFootprintRadius = 0;
        m_iUnitKind = 1;
        m_iSpeciesState = 0;
        m_iDamageKind = 0;
    }
};
