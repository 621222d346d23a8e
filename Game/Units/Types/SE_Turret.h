// Stand-in: the turret base, a building and a vehicle over one unit.
#pragma once

#include "Units/Types/BL_BigUnit.h"
#include "Units/Types/BL_BuildingUnit.h"

class SETurret : public BLBuildingUnit, public BLBigUnit {
public:
    bool HasFreePlaces() const override { return false; }

    // Both bases replace these: the turret keeps the building's, and copies
    // the transport places itself.
    TXMLNode* SaveState(TXMLNode* parent) override { return BLBuildingUnit::SaveState(parent); }
    void LoadState(TXMLNode* node) override { BLBuildingUnit::LoadState(node); }
    bool Update(float ticks) override { return BLBuildingUnit::Update(ticks); }
    bool LoadTemplateParams(TXMLNode* element) override {
        return BLBuildingUnit::LoadTemplateParams(element);
    }
    bool InitFromPrototype(BLUnit* prototype, int ownership) override {
        const bool result = BLBuildingUnit::InitFromPrototype(prototype, ownership);
        if (auto* transport = dynamic_cast<BLTransportUnit*>(prototype))
            m_iSquadCount = transport->m_iSquadCount;
        return result;
    }
};
