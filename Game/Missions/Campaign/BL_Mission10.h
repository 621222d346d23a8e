// Stand-in: the mission of "level10"; its story comes with the campaign.
#pragma once

#include "Missions/BL_Mission.h"

class BLMission10 : public BLMission {};
