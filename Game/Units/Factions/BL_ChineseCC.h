// The Chinese command centre (type 43, "ChineseCC"): no working actions,
// but a motion for "A_Stop".
#pragma once

#include <string>

#include "Units/Types/BL_BuildingUnit.h"

class BLChineseCC : public BLBuildingUnit {
public:
    explicit BLChineseCC(const std::string& name);

    void FillAnimationTable() override;
    int GetAnimationIndex(int slot) const override;
    bool HasAnimation(int slot) const override;
};
