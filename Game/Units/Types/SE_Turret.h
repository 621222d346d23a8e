// Stand-in: the turret base, a building and a vehicle over one unit.
#pragma once

#include "Units/Types/BL_BigUnit.h"
#include "Units/Types/BL_BuildingUnit.h"

class SETurret : public BLBuildingUnit, public BLBigUnit {
public:
    bool HasFreePlaces() const override { return false; }
    // A turret is drawn as a building (damage fire and smoke, fog image).
    void Render(int pass, float ticks) override { BLBuildingUnit::Render(pass, ticks); }
};
