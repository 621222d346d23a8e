// The unit that carries infantry: a list of carried units and a number of
// places counted in squads (a squad, through its leader, or a lone unit takes
// one). Carried units leave the frame loop, travel with the transport, come
// out behind it and die with it. Every vehicle derives from it and is a
// transport exactly when its template gives it places.
#pragma once

#include <vector>

#include "Units/Model/BL_Unit.h"

class BLTransportUnit : public virtual BLUnit {
public:
    static constexpr int MessageInTransport = 187;

    BLTransportUnit();
    ~BLTransportUnit() override;

    // Places left: the places minus the carried squad leaders and lone units.
    virtual int GetFreePlaces() const;

    // ---- Persistence: SquadPlacesCount and LoadedUnits/UnitId in State ----
    TXMLNode* SaveState(TXMLNode* parent) override;
    void LoadState(TXMLNode* node) override;
    void ResolveReferences(TXMLNode* node) override;

    // Carried units are moved to the transport's position every frame.
    bool Update(float ticks) override;

    // ---- Templates: the Transport element's SquadCount ----
    bool InitFromPrototype(BLUnit* prototype, BLOwnership ownership) override;
    bool LoadTemplateParams(TXMLNode* element) override;

    // ---- Carrying ----
    bool IsTransport() const override { return m_iSquadCount > 0; }
    bool HasFreePlaces() const override { return GetFreePlaces() > 0; }
    std::vector<BLUnit*>* GetLoadedUnits() override { return &m_LoadedUnits; }
    int GetLoadedCount() const override { return static_cast<int>(m_LoadedUnits.size()); }
    // Takes the unit aboard, in squad mode with its whole squad (one place);
    // false when refused: no free place, dead, already carried, no infantry
    // or another player's.
    bool TryLoadUnit(BLUnit* unit) override;
    // Puts one unit aboard: out of the selection and its group (kept as its
    // backup group), out of the frame loop; message 187 tells the peer.
    void TakeAboard(BLUnit* unit);
    // Takes one carried unit out; false when the unit is not aboard.
    virtual bool UnloadUnit(BLUnit* unit);
    // Releases the listed units, puts them down behind the transport and
    // returns them to their groups; false when none came out.
    bool UnloadUnits(std::vector<BLUnit*> units);
    // Every carried unit comes out; with select they are then selected.
    void UnloadAll() override { UnloadAll(false); }
    void UnloadAll(bool select);
    // (footprint radius + 1) cells behind the transport, on the ground; its
    // own position without a footprint.
    D3DXVECTOR3 GetDropPoint() const;

    // The carried units die with the transport.
    void OnKilled() override;

    std::vector<BLUnit*> m_LoadedUnits; // LoadedUnits, in boarding order; not owned
    std::int32_t m_iSquadCount = 0;     // SquadCount: places; 0 is no transport

private:
    // Message 187 for the unit: in or out, this transport, change ownership.
    void SendInTransport(BLUnit* unit, bool inside);
};
