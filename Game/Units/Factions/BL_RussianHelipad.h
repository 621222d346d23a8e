// The Russian helipad (type 23, "RussianHelipad"): its aircraft spread over
// up to 300 around their destination.
#pragma once

#include <string>

#include "Units/Types/BL_BuildingUnit.h"

class BLRussianHelipad : public BLBuildingUnit {
public:
    explicit BLRussianHelipad(const std::string& name);

    void FillAnimationTable() override;
    int GetAnimationIndex(int slot) const override;
    bool HasAnimation(int slot) const override;
};
