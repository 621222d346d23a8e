// Stand-in: proximity mine (type 32, "ChineseMine"): its identity and the
// default unit graph, until its own tables, effects and abilities come.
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
