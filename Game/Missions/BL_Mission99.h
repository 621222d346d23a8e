// The mission of every network game, whatever map is loaded: both machines
// set the sides up, and each machine watches its own side's buildings and
// loses for itself when none is left; the peer then wins by the defeat
// message (BL_VersusMissions.cpp).
#pragma once

#include "Missions/BL_Mission.h"

class BLMission99 : public BLMission {
public:
    // Logic frames between two looks at the buildings (times the update's 3).
    static constexpr int CheckEvery = 11;
    void Init() override;
    void Update() override;
};
