// Stand-in: light tank (type 33, "ChineseWhitetiger"): its identity and the
// default unit graph, until its own tables, effects and abilities come.
#pragma once

#include <string>

#include "Units/Types/BL_BigUnit.h"

class BLChineseWhitetiger : public BLBigUnit {
public:
    explicit BLChineseWhitetiger(const std::string& name) {
        m_sName = name;
        m_sClassName = "BLChineseWhitetiger";
        BLUnit::CreateStateMachine();
        m_iUnitType = 33;
        m_iFootprintRadius = 1;
        m_iUnitKind = 2;
        m_iSpeciesState = 2;
        m_iDamageKind = 0;
    }
};
