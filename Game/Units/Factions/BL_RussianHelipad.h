// Stand-in: helipad (type 23, "RussianHelipad"): its identity and the
// building graph, until its own tables, effects and abilities come.
#pragma once

#include <string>

#include "Units/Types/BL_BuildingUnit.h"

class BLRussianHelipad : public BLBuildingUnit {
public:
    explicit BLRussianHelipad(const std::string& name) {
        m_sName = name;
        m_sClassName = "BLRussianHelipad";
        BLBuildingUnit::CreateStateMachine();
        m_iUnitType = 23;
        m_iFootprintRadius = 3;
        m_iUnitKind = 3;
        m_iSpeciesState = 5;
    }
};
