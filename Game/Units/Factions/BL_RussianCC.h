// Stand-in: command centre (type 18, "RussianCC"): its identity and the
// building graph, until its own tables, effects and abilities come.
#pragma once

#include <string>

#include "Units/Types/BL_BuildingUnit.h"

class BLRussianCC : public BLBuildingUnit {
public:
    explicit BLRussianCC(const std::string& name) {
        m_sName = name;
        m_sClassName = "BLRussianCC";
        BLBuildingUnit::CreateStateMachine();
        m_iUnitType = 18;
        m_iFootprintRadius = 4;
        m_iUnitKind = 3;
        m_iSpeciesState = 5;
    }
};
