// Stand-in: bomber of the Chinese air strike (type 39, "ChineseQorr3"): its identity and the
// default unit graph, until its own tables, effects and abilities come.
#pragma once

#include <string>

#include "Units/Factions/BL_RussianSu.h"

class BLChineseQorr3 : public BLRussianSu {
public:
    explicit BLChineseQorr3(const std::string& name) : BLRussianSu(name) {
        m_sClassName = "BLChineseQorr3";
        m_iUnitType = 39;
    }
};
