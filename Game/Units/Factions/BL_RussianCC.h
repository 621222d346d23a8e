// The Russian command centre (type 18, "RussianCC"): all three working
// actions play the same motion.
#pragma once

#include <string>

#include "Units/Types/BL_BuildingUnit.h"

class BLRussianCC : public BLBuildingUnit {
public:
    explicit BLRussianCC(const std::string& name);

    void FillAnimationTable() override;
    int GetAnimationIndex(int slot) const override;
    bool HasAnimation(int slot) const override;
};
