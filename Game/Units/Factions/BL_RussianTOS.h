// Stand-in: rocket-volley vehicle (type 9, "RussianTOS"): its identity and the
// default unit graph, until its own tables, effects and abilities come.
#pragma once

#include <string>

#include "Units/Types/BL_BigUnit.h"

class BLRussianTOS : public BLBigUnit {
public:
    explicit BLRussianTOS(const std::string& name) {
        m_sName = name;
        m_sClassName = "BLRussianTOS";
        BLUnit::CreateStateMachine();
        m_iUnitType = 9;
        m_iFootprintRadius = 1;
        m_iUnitKind = 2;
        m_iSpeciesState = 2;
        m_iDamageKind = 1;
    }
    // A launcher fires without a turret to aim.
    bool HasTurret() const override { return false; }
};
