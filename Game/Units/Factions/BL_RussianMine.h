// Stand-in: proximity mine (type 15, "RussianMine"): its identity and the
// default unit graph, until its own tables, effects and abilities come.
#pragma once

#include <string>

#include "Units/Model/BL_Unit.h"

class BLRussianMine : public BLUnit {
public:
    explicit BLRussianMine(const std::string& name) {
        m_sName = name;
        m_sClassName = "BLRussianMine";
        BLUnit::CreateStateMachine();
        m_iUnitType = 15;
        m_iFootprintRadius = -1;
        m_iUnitKind = 1;
        m_iSpeciesState = 2;
        m_iDamageKind = 3;
    }
};
