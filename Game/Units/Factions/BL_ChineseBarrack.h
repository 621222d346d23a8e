// The Chinese barracks (type 44, "ChineseBarrack"): its units spread over
// up to 300 around their destination.
#pragma once

#include <string>

#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Factions/BL_FactionBuildings.h"
#include "Units/Types/BL_BuildingUnit.h"

class BLChineseBarrack : public BLFactionAnimated<BLChineseBarrack, BLBuildingUnit> {
public:
    static constexpr int NoMotionValue = BLFactionBuildings::ProductionNoMotion;
    static constexpr const auto& Motions = BLFactionBuildings::ProductionMotions;

    explicit BLChineseBarrack(const std::string& name);
};
