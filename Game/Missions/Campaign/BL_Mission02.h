// Stand-in: the mission of "level02"; its story comes with the campaign.
#pragma once

#include "Missions/BL_Mission.h"

class BLMission02 : public BLMission {};
