// The Russian command centre (type 18, "RussianCC"): all three working
// actions play the same motion.
#pragma once

#include <string>

#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Factions/BL_FactionBuildings.h"
#include "Units/Types/BL_BuildingUnit.h"

class BLRussianCC : public BLFactionAnimated<BLRussianCC, BLBuildingUnit> {
public:
    static constexpr int NoMotionValue = BLFactionBuildings::CommandCentreNoMotion;
    static constexpr const auto& Motions = BLFactionBuildings::RussianCommandCentreMotions;

    explicit BLRussianCC(const std::string& name);
};
