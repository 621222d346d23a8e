// Stand-in: the bunker base until garrisons exist. A bunker is unit kind 4.
#pragma once

#include "Units/Types/BL_BuildingUnit.h"

class BLBunkerUnit : public BLBuildingUnit {
public:
    BLBunkerUnit() { m_iUnitKind = 4; }
    // The garrison lets the unit go.
    virtual void RemoveFromGarrison(BLUnit*) {}

    BLUnit* m_pCaptureUnit = nullptr; // the unit capturing the bunker
};
