// Stand-in: medical vehicle (type 12, "RussianMedic"): its identity and the
// default unit graph, until its own tables, effects and abilities come.
#pragma once

#include <string>

#include "Units/Types/BL_BigUnit.h"

class BLRussianMedic : public BLBigUnit {
public:
    explicit BLRussianMedic(const std::string& name) {
        m_sName = name;
        m_sClassName = "BLRussianMedic";
        BLUnit::CreateStateMachine();
        m_iUnitType = 12;
        m_iFootprintRadius = 1;
        m_iUnitKind = 2;
        m_iSpeciesState = 2;
        m_iDamageKind = 1;
    }
};
