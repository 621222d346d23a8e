// "level77", a two-group test map: each side's group becomes its main group
// and stays under the player's control.
#pragma once

#include "Missions/BL_Mission.h"

class BLMission77 : public BLMission {
public:
    void Init() override;
};
