// The versus map "level62" against the computer: the sides' set-up (3000
// minerals for the humans, 2500 for the demons) and the end when a base
// falls (BL_VersusMissions.cpp).
#pragma once

#include "Missions/BL_Mission.h"

class BLMission62 : public BLMission {
public:
    static constexpr int DemonsMinerals = 2500;
    void Init() override;
    void OnDeadGroup(int function) override;
};
