// Stand-in: the transport base (a virtual unit base) until transports carry
// units.
#pragma once

#include "Units/Model/BL_Unit.h"

class BLTransportUnit : public virtual BLUnit {
public:
    bool IsTransport() const override { return m_iPlaces > 0; }

    int m_iPlaces = 0;
};
