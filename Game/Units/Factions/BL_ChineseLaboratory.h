// The Chinese laboratory (type 45, "ChineseLaboratory"): a plain
// production building.
#pragma once

#include <string>

#include "Units/Types/BL_BuildingUnit.h"

class BLChineseLaboratory : public BLBuildingUnit {
public:
    explicit BLChineseLaboratory(const std::string& name);

    void FillAnimationTable() override;
    int GetAnimationIndex(int slot) const override;
    bool HasAnimation(int slot) const override;
};
