// The Russian barracks (type 19, "RussianBarrack"): its units spread over
// up to 300 around their destination.
#pragma once

#include <string>

#include "Units/Types/BL_BuildingUnit.h"

class BLRussianBarrack : public BLBuildingUnit {
public:
    explicit BLRussianBarrack(const std::string& name);

    void FillAnimationTable() override;
    int GetAnimationIndex(int slot) const override;
    bool HasAnimation(int slot) const override;
};
