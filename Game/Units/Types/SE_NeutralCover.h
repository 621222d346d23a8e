// Stand-in: the neutral cover, type 53, on the neutral bunker.
#pragma once

#include <string>

#include "Units/Types/BL_NeutralBunker.h"

class SENeutralCover : public BLNeutralBunker {
public:
    explicit SENeutralCover(const std::string& name) : BLNeutralBunker(name) {
        m_iUnitType = 53;
        m_iFootprintRadius = 0;
    }
};
