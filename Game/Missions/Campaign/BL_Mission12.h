// Stand-in: the mission of "level12"; its story comes with the campaign.
#pragma once

#include "Missions/BL_Mission.h"

class BLMission12 : public BLMission {};
