// Stand-in: copy of the general (type 42, "ChineseGeneralClone"): its identity and the
// default unit graph, until its own tables, effects and abilities come.
#pragma once

#include <string>

#include "Units/Factions/BL_ChineseGeneral.h"

class SEChineseGeneralClone : public BLChineseGeneral {
public:
    explicit SEChineseGeneralClone(const std::string& name) : BLChineseGeneral(name) {
        m_sClassName = "SEChineseGeneralClone";
        m_iUnitType = 42;
    }
};
