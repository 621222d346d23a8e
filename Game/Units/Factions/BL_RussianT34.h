// The Russian tank (type 6, "RussianT34"): one cannon shell per attack
// animation, 0.2 s into it.
#pragma once

#include <string>

#include "Units/Factions/BL_CannonTank.h"

class BLRussianT34 : public BLCannonTank {
public:
    static constexpr int NoMotionValue = 4;

    explicit BLRussianT34(const std::string& name);
};
