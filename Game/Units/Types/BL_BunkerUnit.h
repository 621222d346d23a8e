// Stand-in: the bunker base until garrisons exist. A bunker is unit kind 4.
#pragma once

#include <vector>

#include "Units/Types/BL_BuildingUnit.h"

class BLBunkerUnit : public BLBuildingUnit {
public:
    BLBunkerUnit() { m_iUnitKind = 4; }
    // The garrison lets the unit go.
    virtual void RemoveFromGarrison(BLUnit*) {}

    // The garrison decides (the building's answer is for production).
    bool HasFreePlaces() const override { return BLUnit::HasFreePlaces(); }
    int GetLoadedCount() const override { return static_cast<int>(m_Loaded.size()); }
    std::vector<BLUnit*>* GetLoadedUnits() override { return &m_Loaded; }

    BLUnit* m_pCaptureUnit = nullptr; // the unit capturing the bunker
    int m_iPlaces = 0;                // how many it can hold
    std::vector<BLUnit*> m_Loaded;    // the units inside
};
