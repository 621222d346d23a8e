// Stand-in: the mission of "level03"; its story comes with the campaign.
#pragma once

#include "Missions/BL_Mission.h"

class BLMission03 : public BLMission {};
