// Stand-in: the building base (a virtual unit base) until production and
// building upkeep exist. A building is unit kind 3.
#pragma once

#include <string>
#include <vector>

#include "Units/Model/BL_Unit.h"

// One production entry of a building's template lists.
struct BLUnitCreating {
    int Type = 54; // unit type id
    float Time = 0.0f;
    bool Accesible = false;
    char Key = 0;
};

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

    virtual void SetRallyPoint(const D3DXVECTOR3& point) { m_vRallyPoint = point; }
    // Whether the building may stand where it is being placed (no test yet).
    virtual bool AcceptsPlace() const { return true; }

    BLSpawnPoint* m_pBuilder = nullptr;
    // The name scripts and missions give the building ("BuildingName").
    std::string m_sBuildingName;
    // Until production buildings read their keys: no practical limit, no cost.
    int m_iBuildingNumberLimit = 1000;
    float m_fTimeReturnCost = 0.0f;
    D3DXVECTOR3 m_vRallyPoint{0.0f, 0.0f, 0.0f};
    bool m_bFollowsCursor = false;
    bool m_bPlacedByOrder = false;

    int m_iDestroyCount = 0;

    // What the tech tree and the economy read of the production keys.
    void GetUnitCreatings(std::vector<BLUnitCreating>& out) const {
        out.insert(out.end(), m_UnitCreatings.begin(), m_UnitCreatings.end());
    }
    void GetBuildingAccesses(std::vector<BLUnitCreating>& out) const {
        out.insert(out.end(), m_BuildingAccesses.begin(), m_BuildingAccesses.end());
    }
    std::vector<BLUnitCreating> m_UnitCreatings;
    std::vector<BLUnitCreating> m_BuildingAccesses;
    int m_iIncMinerals = 0;
    int m_iIncMineralsSkirmish = 0;
};
