// Stand-in: laboratory (type 45, "ChineseLaboratory"): its identity and the
// building graph, until its own tables, effects and abilities come.
#pragma once

#include <string>

#include "Units/Types/BL_BuildingUnit.h"

class BLChineseLaboratory : public BLBuildingUnit {
public:
    explicit BLChineseLaboratory(const std::string& name) {
        m_sName = name;
        m_sClassName = "BLChineseLaboratory";
        BLBuildingUnit::CreateStateMachine();
        m_iUnitType = 45;
        m_iFootprintRadius = 3;
        m_iUnitKind = 3;
        m_iSpeciesState = 5;
    }
};
