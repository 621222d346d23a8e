// Stand-in: rocket grenadier (type 27, "ChineseGrenade"): its identity and the
// default unit graph, until its own tables, effects and abilities come.
#pragma once

#include <string>

#include "Units/Types/BL_HumanUnit.h"

class BLChineseGrenade : public BLHumanUnit {
public:
    explicit BLChineseGrenade(const std::string& name) {
        m_sName = name;
        m_sClassName = "BLChineseGrenade";
        BLUnit::CreateStateMachine();
        m_iUnitType = 27;
        m_iFootprintRadius = 0;
        m_iUnitKind = 1;
        m_iSpeciesState = 1;
        m_iDamageKind = 2;
    }
};
