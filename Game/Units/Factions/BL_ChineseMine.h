// The Chinese mine (type 32, "ChineseMine"): the proximity mine under its own
// type id; no carrier lays it.
#pragma once

#include <string>

#include "Units/Factions/BL_RussianMine.h"

class BLChineseMine : public BLRussianMine {
public:
    explicit BLChineseMine(const std::string& name) : BLRussianMine(name) {
        m_sClassName = "BLChineseMine";
        m_iUnitType = 32;
    }
};
