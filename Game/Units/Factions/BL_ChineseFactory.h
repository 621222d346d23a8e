// Stand-in: vehicle factory (type 46, "ChineseFactory"): its identity and the
// building graph, until its own tables, effects and abilities come.
#pragma once

#include <string>

#include "Units/Types/BL_BuildingUnit.h"

class BLChineseFactory : public BLBuildingUnit {
public:
    explicit BLChineseFactory(const std::string& name) {
        m_sName = name;
        m_sClassName = "BLChineseFactory";
        BLBuildingUnit::CreateStateMachine();
        m_iUnitType = 46;
        m_iFootprintRadius = 3;
        m_iUnitKind = 3;
        m_iSpeciesState = 5;
    }
};
