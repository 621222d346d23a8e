// Stand-in: the bunker base until garrisons exist. A bunker is unit kind 4.
#pragma once

#include <cfloat>
#include <vector>

#include "Units/Types/BL_BuildingUnit.h"

// One place of a bunker.
struct BunkerPlace {
    int Number = 0;
    D3DXVECTOR3 PosDelta{0.0f, 0.0f, 0.0f}; // path-grid cells from the building
    D3DXVECTOR3 Position{0.0f, 0.0f, 0.0f};
    float Rotation = 0.0f; // degrees; FLT_MAX: face away from the building
    bool IsFree = true;
};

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

    // The place table, for the neutral cover until garrisons exist.
    static constexpr int MaxPlaces = 10;
    // The default unit graph until the bunker graph exists.
    void CreateStateMachine() override { BLUnit::CreateStateMachine(); }
    // The rally point is stored as given: units leaving go there.
    void SetRallyPoint(const D3DXVECTOR3& point) override { m_vRallyPoint = point; }
    BunkerPlace m_Places[MaxPlaces];
    int m_iPlaceCount = 0;
    int m_iSquadCount = 0;
    bool m_bPlacesValid = false;
};
