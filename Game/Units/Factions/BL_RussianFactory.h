// Stand-in: vehicle factory (type 21, "RussianFactory"): its identity and the
// building graph, until its own tables, effects and abilities come.
#pragma once

#include <string>

#include "Units/Types/BL_BuildingUnit.h"

class BLRussianFactory : public BLBuildingUnit {
public:
    explicit BLRussianFactory(const std::string& name) {
        m_sName = name;
        m_sClassName = "BLRussianFactory";
        BLBuildingUnit::CreateStateMachine();
        m_iUnitType = 21;
        m_iFootprintRadius = 3;
        m_iUnitKind = 3;
        m_iSpeciesState = 5;
    }
};
