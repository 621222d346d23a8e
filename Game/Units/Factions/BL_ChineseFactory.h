// The Chinese vehicle factory (type 46, "ChineseFactory"): its vehicles
// spread over up to 800 around their destination.
#pragma once

#include <string>

#include "Units/Types/BL_BuildingUnit.h"

class BLChineseFactory : public BLBuildingUnit {
public:
    explicit BLChineseFactory(const std::string& name);

    void FillAnimationTable() override;
    int GetAnimationIndex(int slot) const override;
    bool HasAnimation(int slot) const override;
};
