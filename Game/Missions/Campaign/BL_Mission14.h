// Stand-in: the mission of "level14"; its story comes with the campaign.
#pragma once

#include "Missions/BL_Mission.h"

class BLMission14 : public BLMission {};
