// Stand-in: hero (type 4, "RussianIvan"): its identity and the
// default unit graph, until its own tables, effects and abilities come.
#pragma once

#include <string>

#include "Units/Types/BL_HumanUnit.h"

class BLRussianIvan : public BLHumanUnit {
public:
    explicit BLRussianIvan(const std::string& name) {
        m_sName = name;
        m_sClassName = "BLRussianIvan";
        BLUnit::CreateStateMachine();
        m_iUnitType = 4;
        m_iFootprintRadius = 0;
        m_iUnitKind = 1;
        m_iSpeciesState = 2;
        m_iDamageKind = 1;
    }
};
