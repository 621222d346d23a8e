// Stand-in: the transport base (a virtual unit base) until transports carry
// units.
#pragma once

#include "Units/Model/BL_Unit.h"

class BLTransportUnit : public virtual BLUnit {
public:
    BLTransportUnit() { m_bStasisAllowed = true; }
    bool IsTransport() const override { return m_iPlaces > 0; }
    std::vector<BLUnit*>* GetLoadedUnits() override { return &m_LoadedUnits; }
    // Lets a carried unit out; false when it cannot.
    virtual bool UnloadUnit(BLUnit*) { return false; }

    std::vector<BLUnit*> m_LoadedUnits;

    int m_iPlaces = 0;
};
