// Stand-in: flying dragon (type 31, "ChineseDragon"): its identity and the
// default unit graph, until its own tables, effects and abilities come.
#pragma once

#include <string>

#include "Units/Model/BL_Unit.h"

class BLChineseDragon : public BLUnit {
public:
    explicit BLChineseDragon(const std::string& name) {
        m_sName = name;
        m_sClassName = "BLChineseDragon";
        BLUnit::CreateStateMachine();
        m_iUnitType = 31;
        m_iFootprintRadius = -1;
        m_iUnitKind = 2;
        m_iSpeciesState = 4;
        m_iDamageKind = 2;
        m_bFootprintEnabled = false; // it flies
    }
};
