// Stand-in: the mission of "level11"; its story comes with the campaign.
#pragma once

#include "Missions/BL_Mission.h"

class BLMission11 : public BLMission {};
