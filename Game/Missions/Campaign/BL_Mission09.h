// Stand-in: the mission of "level09"; its story comes with the campaign.
#pragma once

#include "Missions/BL_Mission.h"

class BLMission09 : public BLMission {};
