// Stand-in: power station (type 47, "ChinesePS"): its identity and the
// building graph, until its own tables, effects and abilities come.
#pragma once

#include <string>

#include "Units/Types/BL_BuildingUnit.h"

class BLChinesePS : public BLBuildingUnit {
public:
    explicit BLChinesePS(const std::string& name) {
        m_sName = name;
        m_sClassName = "BLChinesePS";
        BLBuildingUnit::CreateStateMachine();
        m_iUnitType = 47;
        m_iFootprintRadius = 3;
        m_iUnitKind = 3;
        m_iSpeciesState = 5;
    }
};
