// Stand-in: repair vehicle (type 13, "RussianTech"): its identity and the
// default unit graph, until its own tables, effects and abilities come.
#pragma once

#include <string>

#include "Units/Factions/BL_RussianMedic.h"

class SERussianTech : public BLRussianMedic {
public:
    explicit SERussianTech(const std::string& name) : BLRussianMedic(name) {
        m_sClassName = "SERussianTech";
        m_iUnitType = 13;
    }
};
