// The Russian heavy tank (type 8, "RussianT690"): one cannon shell per
// attack animation, 0.2 s into it; its cycle ends only in action mode 2.
#pragma once

#include <string>

#include "Units/Factions/BL_CannonTank.h"

class BLRussianT690 : public BLCannonTank {
public:
    static constexpr int NoMotionValue = 6;

    explicit BLRussianT690(const std::string& name);
};
