// Stand-in: barracks (type 19, "RussianBarrack"): its identity and the
// building graph, until its own tables, effects and abilities come.
#pragma once

#include <string>

#include "Units/Types/BL_BuildingUnit.h"

class BLRussianBarrack : public BLBuildingUnit {
public:
    explicit BLRussianBarrack(const std::string& name) {
        m_sName = name;
        m_sClassName = "BLRussianBarrack";
        BLBuildingUnit::CreateStateMachine();
        m_iUnitType = 19;
        m_iFootprintRadius = 3;
        m_iUnitKind = 3;
        m_iSpeciesState = 5;
    }
};
