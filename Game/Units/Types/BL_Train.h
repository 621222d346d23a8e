// Stand-in: the train, a plain unit of type 52 with the default graph.
#pragma once

#include <string>

#include "Units/Model/BL_Unit.h"

class BLTrain : public BLUnit {
public:
    explicit BLTrain(const std::string& name) {
        m_sName = name;
        m_sClassName = name;
        BLUnit::CreateStateMachine();
        m_iUnitType = 52;
        m_iFootprintRadius = 2;
        m_iUnitKind = 0;
        m_iSpeciesState = 5;
    }
};
