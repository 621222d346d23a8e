// Stand-in: the vehicle base until big units bring turrets, tracks and
// destruction.
#pragma once

#include "Units/Types/BL_TransportUnit.h"

class BLBigUnit : public BLTransportUnit {
public:
    // Whether the vehicle aims a turret of its own, and whether it is on target.
    virtual bool HasTurret() const { return m_bHasTurret; }
    virtual bool IsTurretAimed() const { return m_bTurretAimed; }

    bool m_bHasTurret = false;
    bool m_bTurretAimed = false;
};
