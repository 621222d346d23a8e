// Stand-in: the mission of "level01"; its story comes with the campaign.
#pragma once

#include "Missions/BL_Mission.h"

class BLMission01 : public BLMission {};
