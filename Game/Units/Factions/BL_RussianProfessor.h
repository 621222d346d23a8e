// Stand-in: civilian (type 17, "RussianProfessor"): its identity and the
// default unit graph, until its own tables, effects and abilities come.
#pragma once

#include <string>

#include "Units/Types/BL_HumanUnit.h"

class BLRussianProfessor : public BLHumanUnit {
public:
    explicit BLRussianProfessor(const std::string& name) {
        m_sName = name;
        m_sClassName = "BLRussianProfessor";
        BLUnit::CreateStateMachine();
        m_iUnitType = 17;
        m_iFootprintRadius = 0;
        m_iUnitKind = 1;
        m_iSpeciesState = 0;
    }
};
