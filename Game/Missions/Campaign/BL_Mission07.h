// Stand-in: the mission of "level07"; its story comes with the campaign.
#pragma once

#include "Missions/BL_Mission.h"

class BLMission07 : public BLMission {};
