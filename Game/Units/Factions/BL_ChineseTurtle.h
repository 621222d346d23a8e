// The Chinese tank (type 28, "ChineseTurtle"): one cannon shell per attack
// animation, 0.8 s into it, in any ranged attack action.
#pragma once

#include <string>

#include "Units/Factions/BL_CannonTank.h"

class BLChineseTurtle : public BLCannonTank {
public:
    static constexpr int NoMotionValue = 8;

    explicit BLChineseTurtle(const std::string& name);
};
