// Stand-in: the building base (a virtual unit base) until production and
// building upkeep exist. A building is unit kind 3.
#pragma once

#include <string>

#include "Units/Model/BL_Unit.h"

class BLBuildingUnit : public virtual BLUnit {
public:
    BLBuildingUnit() { m_iUnitKind = 3; }
    // The unit's keys and the building name.
    void Load(TXMLNode* node) override {
        BLUnit::Load(node);
        TXMLNode* name = node ? node->FindChild("BuildingName") : nullptr;
        m_sBuildingName = name ? name->GetAttribute("Name", "") : std::string();
    }
    // The building is destroyed (its ruins and its player's buildings).
    virtual void Destroy() { ++m_iDestroyCount; }
    BLSpawnPoint* GetBuilder() const override { return m_pBuilder; }
    void SetBuilder(BLSpawnPoint* builder) override { m_pBuilder = builder; }

    BLSpawnPoint* m_pBuilder = nullptr;
    // The name scripts and missions give the building ("BuildingName").
    std::string m_sBuildingName;

    int m_iDestroyCount = 0;
};
