// Stand-in: the turret base, a building and a vehicle over one unit.
#pragma once

#include "Units/Types/BL_BigUnit.h"
#include "Units/Types/BL_BuildingUnit.h"

class SETurret : public BLBuildingUnit, public BLBigUnit {
public:
    bool HasFreePlaces() const override { return false; }
    // A building that aims its turret like a vehicle.
    bool Update(float ticks) override {
        const bool result = BLBuildingUnit::Update(ticks);
        UpdateTurret(ticks);
        return result;
    }
    bool SetupVisuals() override {
        return BLBuildingUnit::SetupVisuals() && BLBigUnit::SetupVisuals();
    }
    void LoadState(TXMLNode* node) override {
        m_bRestoringState = true;
        BLBuildingUnit::LoadState(node);
        m_bRestoringState = false;
    }
    void BroadcastEvent(int value, bool send) override {
        BLBuildingUnit::BroadcastEvent(value, send);
    }
};
