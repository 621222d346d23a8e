// Stand-in: rocket-launcher vehicle (type 5, "RussianKatusha"): its identity and the
// default unit graph, until its own tables, effects and abilities come.
#pragma once

#include <string>

#include "Units/Types/BL_BigUnit.h"

class BLRussianKatusha : public BLBigUnit {
public:
    explicit BLRussianKatusha(const std::string& name) {
        m_sName = name;
        m_sClassName = "BLRussianKatusha";
        BLUnit::CreateStateMachine();
        m_iUnitType = 5;
        m_iFootprintRadius = 1;
        m_iUnitKind = 2;
        m_iSpeciesState = 3;
        m_iDamageKind = 1;
    }
    // A launcher fires without a turret to aim.
    bool HasTurret() const override { return false; }
};
