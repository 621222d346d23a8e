// Stand-in: the mission of every skirmish game; the sides' set-up, the
// computer's mineral donations and the end of the match come with it.
#pragma once

#include "Missions/BL_Mission.h"

class BLSkirmishMission : public BLMission {};
