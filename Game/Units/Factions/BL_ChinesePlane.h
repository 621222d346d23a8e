// Stand-in: transport plane (type 50, "ChinesePlane"): its identity and the
// default unit graph, until its own tables, effects and abilities come.
#pragma once

#include <string>

#include "Units/Types/BL_BigUnit.h"

class BLChinesePlane : public BLBigUnit {
public:
    explicit BLChinesePlane(const std::string& name) {
        m_sName = name;
        m_sClassName = "BLChinesePlane";
        BLUnit::CreateStateMachine();
        m_iUnitType = 50;
        m_iFootprintRadius = 1;
        m_iUnitKind = 2;
        m_iSpeciesState = 4;
    }
};
