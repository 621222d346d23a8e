// The versus map "level63" against the computer: the sides' set-up (3000
// minerals for the humans, 3000 for the demons) and the end when a base
// falls (BL_VersusMissions.cpp).
#pragma once

#include "Missions/BL_Mission.h"

class BLMission63 : public BLMission {
public:
    static constexpr int DemonsMinerals = 3000;
    void Init() override;
    void OnDeadGroup(int function) override;
};
