// Stand-in: helipad (type 48, "ChineseHelipad"): its identity and the
// default unit graph, until its own tables, effects and abilities come.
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
