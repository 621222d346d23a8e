// The Chinese barracks (type 44, "ChineseBarrack"): its units spread over
// up to 300 around their destination.
#pragma once

#include <string>

#include "Units/Types/BL_BuildingUnit.h"

class BLChineseBarrack : public BLBuildingUnit {
public:
    explicit BLChineseBarrack(const std::string& name);

    void FillAnimationTable() override;
    int GetAnimationIndex(int slot) const override;
    bool HasAnimation(int slot) const override;
};
