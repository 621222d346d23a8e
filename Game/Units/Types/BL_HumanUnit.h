// Stand-in: the infantry base until infantry work brings its hit effect and
// death sounds.
#pragma once

#include "Units/Model/BL_Unit.h"

class BLHumanUnit : public BLUnit {
public:
    BLHumanUnit() { m_iUnitKind = 1; }

    float m_fGrenadeDamageFactor = 1.0f;
    bool m_bStasisAllowed = true;
};
