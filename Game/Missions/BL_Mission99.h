// Stand-in: the mission of every network game; the sides' set-up and the end
// of the match come with the network mission.
#pragma once

#include "Missions/BL_Mission.h"

class BLMission99 : public BLMission {};
