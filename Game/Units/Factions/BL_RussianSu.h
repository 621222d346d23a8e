// Stand-in: bomber of the air strike (type 14, "RussianSu"): its identity and the
// default unit graph, until its own tables, effects and abilities come.
#pragma once

#include <string>

#include "Units/Model/BL_Unit.h"

class BLRussianSu : public BLUnit {
public:
    explicit BLRussianSu(const std::string& name) {
        m_sName = name;
        m_sClassName = "BLRussianSu";
        BLUnit::CreateStateMachine();
        m_iUnitType = 14;
        m_iFootprintRadius = -1;
        m_iUnitKind = 2;
        m_iSpeciesState = 4;
        m_iDamageKind = 1;
        m_iSecondDamageKind = 4;
    }

    // The strike record the air strike fills before sending the bomber: it
    // drops its load at the bombing point and flies on to the exit point.
    D3DXVECTOR3 m_vBombingPoint{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_vExitPoint{0.0f, 0.0f, 0.0f};
    float m_fHalfBound = 0.0f;
};
