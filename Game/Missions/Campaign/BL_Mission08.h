// Stand-in: the mission of "level08"; its story comes with the campaign.
#pragma once

#include "Missions/BL_Mission.h"

class BLMission08 : public BLMission {};
