// The Russian helipad (type 23, "RussianHelipad"): its aircraft spread over
// up to 300 around their destination.
#pragma once

#include <string>

#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Factions/BL_FactionBuildings.h"
#include "Units/Types/BL_BuildingUnit.h"

class BLRussianHelipad : public BLFactionAnimated<BLRussianHelipad, BLBuildingUnit> {
public:
    static constexpr int NoMotionValue = BLFactionBuildings::HelipadNoMotion;
    static constexpr const auto& Motions = BLFactionBuildings::HelipadMotions;

    explicit BLRussianHelipad(const std::string& name);
};
