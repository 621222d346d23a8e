// Stand-in: the mission of "level05"; its story comes with the campaign.
#pragma once

#include "Missions/BL_Mission.h"

class BLMission05 : public BLMission {};
