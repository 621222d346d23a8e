// The Russian vehicle factory (type 21, "RussianFactory"): its vehicles
// spread over up to 800 around their destination.
#pragma once

#include <string>

#include "Units/Types/BL_BuildingUnit.h"

class BLRussianFactory : public BLBuildingUnit {
public:
    explicit BLRussianFactory(const std::string& name);

    void FillAnimationTable() override;
    int GetAnimationIndex(int slot) const override;
    bool HasAnimation(int slot) const override;
};
