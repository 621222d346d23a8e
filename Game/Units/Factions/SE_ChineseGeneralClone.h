// The general's copy (type 42, "ChineseGeneralClone"): a general in every
// way, graph and machine name included, but for its type id.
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
