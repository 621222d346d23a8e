// Stand-in: an area attack target, a unit standing at a point.
#pragma once

#include "Units/Model/BL_Unit.h"

class BLSquareAttackTarget : public BLUnit {
public:
    virtual bool IsInUse() const { return m_bInUse; }

    bool m_bInUse = true;
    int m_iTargetState = 0;
};
