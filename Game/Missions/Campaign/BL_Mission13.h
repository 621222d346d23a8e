// Stand-in: the mission of "level13"; its story comes with the campaign.
#pragma once

#include "Missions/BL_Mission.h"

class BLMission13 : public BLMission {};
