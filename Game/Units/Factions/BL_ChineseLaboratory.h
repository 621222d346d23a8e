// The Chinese laboratory (type 45, "ChineseLaboratory"): a plain
// production building.
#pragma once

#include <string>

#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Factions/BL_FactionBuildings.h"
#include "Units/Types/BL_BuildingUnit.h"

// Offers the shared production motions to BLFactionAnimated, which takes the class itself as
// template argument. Motions is a reference, so a change to ProductionMotions shows here too.
class BLChineseLaboratory : public BLFactionAnimated<BLChineseLaboratory, BLBuildingUnit> {
public:
    static constexpr int NoMotionValue = BLFactionBuildings::ProductionNoMotion;
    static constexpr const auto& Motions = BLFactionBuildings::ProductionMotions;

    explicit BLChineseLaboratory(const std::string& name);
};
