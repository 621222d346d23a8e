// The transport plane (type 50, "ChinesePlane"): a vehicle that carries
// units through the air; it never attacks. Only its motions are its own.
#pragma once

#include <string>

#include "Units/Types/BL_BigUnit.h"

class BLChinesePlane : public BLBigUnit {
public:
    static constexpr int NoMotionValue = 12;

    explicit BLChinesePlane(const std::string& name);

    void FillAnimationTable() override;
    int GetAnimationIndex(int slot) const override;
    bool HasAnimation(int slot) const override;
};
