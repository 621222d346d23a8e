// A bunker: a building whose places hold a garrison of infantry. The first
// unit to enter gives the empty bunker its player and side; a bunker that
// asks for capture changes side when an enemy stands at it long enough; a
// destroyed bunker kills everybody inside. The building itself takes no
// damage: hits go to the occupant nearest to the impact.
#pragma once

#include <cfloat>
#include <cstdint>
#include <vector>

#include "Units/Types/BL_BuildingUnit.h"

// One place of a bunker (the names are those of the saved state's elements).
struct BunkerPlace {
    std::int32_t Number = 0;
    D3DXVECTOR3 PosDelta{0.0f, 0.0f, 0.0f}; // path-grid cells from the building; y unused
    D3DXVECTOR3 Position{0.0f, 0.0f, 0.0f}; // world position, from PosDelta
    float Rotation = 0.0f;                  // yaw in degrees; NoRotation: face away
    bool IsFree = true;
};

class BLBunkerUnit : public BLBuildingUnit {
public:
    static constexpr int MaxPlaces = 10;
    static constexpr float NoRotation = FLT_MAX;
    static constexpr int MessageGarrison = 195;
    static constexpr float CaptureManaSpeed = 20.0f; // mana per second: 5 s from 0 to 100

    BLBunkerUnit();
    ~BLBunkerUnit() override;

    // ---- The bunker's own operations ----
    // Stores the point as it is: a bunker's rally point needs no checks.
    void SetRallyPoint(const D3DXVECTOR3& point) override;
    // Puts one unit into the first free place.
    void AddUnit(BLUnit* unit);
    // Lets one unit out; false when it cannot.
    bool ReleaseUnit(BLUnit* unit);
    // Lets the units out and sends those that left to the rally point; false
    // when none left.
    bool ReleaseUnits(std::vector<BLUnit*> units);
    void UnloadAll(bool select);
    // The occupant nearest to the point in the ground plane (the first on a
    // tie); null when the bunker is empty.
    BLUnit* FindNearestOccupant(const D3DXVECTOR3& point) const;
    // The first free place below the place count, or -1.
    int FindFreePlace() const;
    void UpdatePlacePositions();
    // The bunker takes the unit's player, side and ownership.
    void CaptureBy(BLUnit* unit);
    // A unit that is about to go leaves the garrison whatever its state.
    virtual void RemoveFromGarrison(BLUnit* unit);
    // The bunker is about to go: no occupant keeps it.
    void LetOccupantsGo();

    // ---- Unit operations the bunker replaces ----
    void CreateStateMachine() override;
    bool Update(float ticks) override;
    void Render(int pass, float ticks) override;
    bool InitFromPrototype(BLUnit* prototype, BLOwnership ownership) override;
    void TakeDamage(BLUnit*, float, int) override {}
    bool LoadTemplateParams(TXMLNode* element) override;
    void ResolveReferences(TXMLNode* node) override;
    void SetPlayer(int player) override;
    bool UpdateAutoAttack() override;
    bool HasFreePlaces() const override;
    bool TryLoadUnit(BLUnit* unit) override;
    void UnloadAll() override { UnloadAll(true); }
    std::vector<BLUnit*>* GetLoadedUnits() override { return &m_LoadedUnits; }
    int GetLoadedCount() const override { return static_cast<int>(m_LoadedUnits.size()); }
    bool SetCaptureUnit(BLUnit* unit) override;
    void OnKilled() override;

    // ---- Persistence ----
    void Load(TXMLNode* node) override;
    TXMLNode* Save(TXMLNode* parent) override;
    TXMLNode* SaveState(TXMLNode* parent) override;
    void LoadState(TXMLNode* node) override;

    std::vector<BLUnit*> m_LoadedUnits; // the units inside, in the order they entered
    int m_iPlaces = 0;                  // places in use (the template's PlacePoints)
    int m_iSquadCount = 0;              // squads the bunker holds
    BunkerPlace m_Places[MaxPlaces];
    bool m_bPlacesValid = false;
    int m_iIncArmorDelta = 0; // armour added to a unit inside
    bool m_bNeedCapture = false;
    BLUnit* m_pCaptureUnit = nullptr;                     // the unit capturing the bunker
    D3DXVECTOR3 m_vBrainGatherPoint{-1.0f, -1.0f, -1.0f}; // (-1, -1, -1): none

private:
    // Takes the unit out of its place; false when it held none.
    bool RemoveUnit(BLUnit* unit);
    void SendGarrisonMessage(const BLUnit* sender, BLUnit* unit, bool enter);
    // The bunker's transform when the places were last computed.
    D3DXVECTOR3 m_vPlacedAt{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_vPlacedRotation{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_vPlacedScale{1.0f, 1.0f, 1.0f};
};
