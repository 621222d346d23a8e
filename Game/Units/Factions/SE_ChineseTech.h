// Stand-in: repair vehicle (type 37, "ChineseTech"): its identity and the
// default unit graph, until its own tables, effects and abilities come.
#pragma once

#include <string>

#include "Units/Factions/BL_ChineseMedic.h"

class SEChineseTech : public BLChineseMedic {
public:
    explicit SEChineseTech(const std::string& name) : BLChineseMedic(name) {
        m_sClassName = "SEChineseTech";
        m_iUnitType = 37;
    }
};
