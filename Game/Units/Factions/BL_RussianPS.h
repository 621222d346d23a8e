// Stand-in: power station (type 22, "RussianPS"): its identity and the
// building graph, until its own tables, effects and abilities come.
#pragma once

#include <string>

#include "Units/Types/BL_BuildingUnit.h"

class BLRussianPS : public BLBuildingUnit {
public:
    explicit BLRussianPS(const std::string& name) {
        m_sName = name;
        m_sClassName = "BLRussianPS";
        BLBuildingUnit::CreateStateMachine();
        m_iUnitType = 22;
        m_iFootprintRadius = 3;
        m_iUnitKind = 3;
        m_iSpeciesState = 5;
    }
};
