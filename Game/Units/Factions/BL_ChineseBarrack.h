// Stand-in: barracks (type 44, "ChineseBarrack"): its identity and the
// building graph, until its own tables, effects and abilities come.
#pragma once

#include <string>

#include "Units/Types/BL_BuildingUnit.h"

class BLChineseBarrack : public BLBuildingUnit {
public:
    explicit BLChineseBarrack(const std::string& name) {
        m_sName = name;
        m_sClassName = "BLChineseBarrack";
        BLBuildingUnit::CreateStateMachine();
        m_iUnitType = 44;
        m_iFootprintRadius = 3;
        m_iUnitKind = 3;
        m_iSpeciesState = 5;
    }
};
