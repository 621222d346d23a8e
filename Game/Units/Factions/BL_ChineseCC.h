// Stand-in: command centre (type 43, "ChineseCC"): its identity and the
// building graph, until its own tables, effects and abilities come.
#pragma once

#include <string>

#include "Units/Types/BL_BuildingUnit.h"

class BLChineseCC : public BLBuildingUnit {
public:
    explicit BLChineseCC(const std::string& name) {
        m_sName = name;
        m_sClassName = "BLChineseCC";
        BLBuildingUnit::CreateStateMachine();
        m_iUnitType = 43;
        m_iFootprintRadius = 4;
        m_iUnitKind = 3;
        m_iSpeciesState = 5;
    }
};
