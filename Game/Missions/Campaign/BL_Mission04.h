// Stand-in: the mission of "level04"; its story comes with the campaign.
#pragma once

#include "Missions/BL_Mission.h"

class BLMission04 : public BLMission {};
