// The Russian vehicle factory (type 21, "RussianFactory"): its vehicles
// spread over up to 800 around their destination.
#pragma once

#include <string>

#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Factions/BL_FactionBuildings.h"
#include "Units/Types/BL_BuildingUnit.h"

class BLRussianFactory : public BLFactionAnimated<BLRussianFactory, BLBuildingUnit> {
public:
    static constexpr int NoMotionValue = BLFactionBuildings::ProductionNoMotion;
    static constexpr const auto& Motions = BLFactionBuildings::ProductionMotions;

    explicit BLRussianFactory(const std::string& name);
};
