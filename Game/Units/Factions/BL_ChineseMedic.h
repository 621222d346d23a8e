// Stand-in: medical vehicle (type 36, "ChineseMedic"): its identity and the
// default unit graph, until its own tables, effects and abilities come.
#pragma once

#include <string>

#include "Units/Types/BL_BigUnit.h"

class BLChineseMedic : public BLBigUnit {
public:
    explicit BLChineseMedic(const std::string& name) {
        m_sName = name;
        m_sClassName = "BLChineseMedic";
        BLUnit::CreateStateMachine();
        m_iUnitType = 36;
        m_iFootprintRadius = 1;
        m_iUnitKind = 2;
        m_iSpeciesState = 2;
        m_iDamageKind = 1;
    }
};
