// The Russian barracks (type 19, "RussianBarrack"): its units spread over
// up to 300 around their destination.
#pragma once

#include <string>

#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Factions/BL_FactionBuildings.h"
#include "Units/Types/BL_BuildingUnit.h"

class BLRussianBarrack : public BLFactionAnimated<BLRussianBarrack, BLBuildingUnit> {
public:
    static constexpr int NoMotionValue = BLFactionBuildings::ProductionNoMotion;
    static constexpr const auto& Motions = BLFactionBuildings::ProductionMotions;

    explicit BLRussianBarrack(const std::string& name);
};
