// Stand-in: rifleman (type 26, "ChineseInfantry"): its identity and the
// default unit graph, until its own tables, effects and abilities come.
#pragma once

#include <string>

#include "Units/Types/BL_HumanUnit.h"

class BLChineseInfantry : public BLHumanUnit {
public:
    explicit BLChineseInfantry(const std::string& name) {
        m_sName = name;
        m_sClassName = "BLChineseInfantry";
        BLUnit::CreateStateMachine();
        m_iUnitType = 26;
        m_iFootprintRadius = 0;
        m_iUnitKind = 1;
        m_iSpeciesState = 1;
        m_iDamageKind = 0;
    }

    // Blows the rifleman up where he stands, with the mine's blast around him
    // (BL_ChineseInfantrySelfDestruct.cpp).
    void SelfDestruct();
};
