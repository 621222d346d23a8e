// Stand-in: artillery (type 30, "ChineseArtillery"): its identity and the
// default unit graph, until its own tables, effects and abilities come.
#pragma once

#include <string>

#include "Units/Types/BL_BigUnit.h"

class BLChineseArtillery : public BLBigUnit {
public:
    explicit BLChineseArtillery(const std::string& name) {
        m_sName = name;
        m_sClassName = "BLChineseArtillery";
        BLUnit::CreateStateMachine();
        m_iUnitType = 30;
        m_iFootprintRadius = 1;
        m_iUnitKind = 2;
        m_iSpeciesState = 3;
        m_iDamageKind = 1;
    }
};
