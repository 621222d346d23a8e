// The Chinese helipad (type 48, "ChineseHelipad"): the Russian helipad under
// another type.
#pragma once

#include <string>

#include "Units/Factions/BL_RussianHelipad.h"

class BLChineseHelipad : public BLRussianHelipad {
public:
    explicit BLChineseHelipad(const std::string& name) : BLRussianHelipad(name) {
        m_sClassName = "BLChineseHelipad";
        m_iUnitType = 48;
    }
};
