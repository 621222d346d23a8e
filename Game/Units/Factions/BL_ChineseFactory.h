// The Chinese vehicle factory (type 46, "ChineseFactory"): its vehicles
// spread over up to 800 around their destination.
#pragma once

#include <string>

#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Factions/BL_FactionBuildings.h"
#include "Units/Types/BL_BuildingUnit.h"

class BLChineseFactory : public BLFactionAnimated<BLChineseFactory, BLBuildingUnit> {
public:
    static constexpr int NoMotionValue = BLFactionBuildings::ProductionNoMotion;
    static constexpr const auto& Motions = BLFactionBuildings::ProductionMotions;

    explicit BLChineseFactory(const std::string& name);
};
