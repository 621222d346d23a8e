// Stand-in: the turret base, a building and a vehicle over one unit.
#pragma once

#include "Units/Types/BL_BigUnit.h"
#include "Units/Types/BL_BuildingUnit.h"

class SETurret : public BLBuildingUnit, public BLBigUnit {
public:
    bool HasFreePlaces() const override { return false; }

    // Both bases replace these: the turret keeps the building's, aims its
    // turret like a vehicle, and copies the transport places itself.
    TXMLNode* SaveState(TXMLNode* parent) override { return BLBuildingUnit::SaveState(parent); }
    void LoadState(TXMLNode* node) override {
        m_bRestoringState = true;
        BLBuildingUnit::LoadState(node);
        m_bRestoringState = false;
    }
    bool Update(float ticks) override {
        const bool result = BLBuildingUnit::Update(ticks);
        UpdateTurret(ticks);
        return result;
    }
    bool SetupVisuals() override {
        return BLBuildingUnit::SetupVisuals() && BLBigUnit::SetupVisuals();
    }
    void BroadcastEvent(int value, bool send) override {
        BLBuildingUnit::BroadcastEvent(value, send);
    }
    bool LoadTemplateParams(TXMLNode* element) override {
        return BLBuildingUnit::LoadTemplateParams(element);
    }
    bool InitFromPrototype(BLUnit* prototype, int ownership) override {
        const bool result = BLBuildingUnit::InitFromPrototype(prototype, ownership);
        if (auto* transport = dynamic_cast<BLTransportUnit*>(prototype))
            m_iSquadCount = transport->m_iSquadCount;
        return result;
    }
    // A turret is drawn as a building (damage fire and smoke, fog image).
    void Render(int pass, float ticks) override { BLBuildingUnit::Render(pass, ticks); }
};
