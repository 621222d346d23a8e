// Stand-in: anti-air tank (type 34, "ChineseType11"): its identity and the
// default unit graph, until its own tables, effects and abilities come.
#pragma once

#include <string>

#include "Units/Types/BL_BigUnit.h"

class BLChineseType11 : public BLBigUnit {
public:
    explicit BLChineseType11(const std::string& name) {
        m_sName = name;
        m_sClassName = "BLChineseType11";
        BLUnit::CreateStateMachine();
        m_iUnitType = 34;
        m_iFootprintRadius = 1;
        m_iUnitKind = 2;
        m_iSpeciesState = 2;
        m_iDamageKind = 4;
    }
    // A launcher fires without a turret to aim.
    bool HasTurret() const override { return false; }
};
