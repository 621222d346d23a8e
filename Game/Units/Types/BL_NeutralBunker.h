// Stand-in: the neutral bunker, type 51, with the default graph until the
// bunker graph exists.
#pragma once

#include <string>

#include "Units/Types/BL_BunkerUnit.h"

class BLNeutralBunker : public BLBunkerUnit {
public:
    explicit BLNeutralBunker(const std::string& name) {
        m_sName = name;
        m_sClassName = name;
        BLUnit::CreateStateMachine();
        m_iUnitType = 51;
        m_iFootprintRadius = 2;
    }
};
