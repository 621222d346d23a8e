// Stand-in: rifleman (type 0, "RussianInfantry"): its identity and the
// default unit graph, until its own tables, effects and abilities come.
#pragma once

#include <string>

#include "Units/Types/BL_HumanUnit.h"

class BLRussianInfantry : public BLHumanUnit {
public:
    explicit BLRussianInfantry(const std::string& name) {
        m_sName = name;
        m_sClassName = "BLRussianInfantry";
        BLUnit::CreateStateMachine();
        m_iUnitType = 0;
        m_iFootprintRadius = 0;
        m_iUnitKind = 1;
        m_iSpeciesState = 1;
        m_iDamageKind = 0;
        m_iSecondDamageKind = 1;
    }
};
