// The Chinese command centre (type 43, "ChineseCC"): no working actions,
// but a motion for "A_Stop".
#pragma once

#include <string>

#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Factions/BL_FactionBuildings.h"
#include "Units/Types/BL_BuildingUnit.h"

class BLChineseCC : public BLFactionAnimated<BLChineseCC, BLBuildingUnit> {
public:
    static constexpr int NoMotionValue = BLFactionBuildings::CommandCentreNoMotion;
    static constexpr const auto& Motions = BLFactionBuildings::ChineseCommandCentreMotions;

    explicit BLChineseCC(const std::string& name);
};
