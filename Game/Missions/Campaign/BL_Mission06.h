// Stand-in: the mission of "level06"; its story comes with the campaign.
#pragma once

#include "Missions/BL_Mission.h"

class BLMission06 : public BLMission {};
