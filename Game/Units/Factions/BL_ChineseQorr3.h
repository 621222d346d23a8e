// The Chinese bomber of the air strike (type 39, "ChineseQorr3"): the Russian
// bomber's behaviour under its own type.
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
