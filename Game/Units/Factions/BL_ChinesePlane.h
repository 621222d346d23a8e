// The transport plane (type 50, "ChinesePlane"): a vehicle that carries
// units through the air; it never attacks. Only its motions are its own.
#pragma once

#include <string>

#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Types/BL_BigUnit.h"

class BLChinesePlane : public BLFactionAnimated<BLChinesePlane, BLBigUnit> {
public:
    static constexpr int NoMotionValue = 12;
    static constexpr BLMotionEntry Motions[] = {{0, 0}, {5, 11}, {6, 10}, {7, 9}, {14, 2}, {15, 1}};

    explicit BLChinesePlane(const std::string& name);
};
