// Stand-in: laboratory (type 20, "RussianLaboratory"): its identity and the
// building graph, until its own tables, effects and abilities come.
#pragma once

#include <string>

#include "Units/Types/BL_BuildingUnit.h"

class BLRussianLaboratory : public BLBuildingUnit {
public:
    explicit BLRussianLaboratory(const std::string& name) {
        m_sName = name;
        m_sClassName = "BLRussianLaboratory";
        BLBuildingUnit::CreateStateMachine();
        m_iUnitType = 20;
        m_iFootprintRadius = 3;
        m_iUnitKind = 3;
        m_iSpeciesState = 5;
    }
};
