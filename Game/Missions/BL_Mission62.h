// Stand-in: the mission of the versus map "level62"; the sides' set-up and
// the end of the match come with the versus missions.
#pragma once

#include "Missions/BL_Mission.h"

class BLMission62 : public BLMission {};
