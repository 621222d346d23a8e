// The running mission as the floors under the missions see it: whether one is
// loaded and its name. The missions implement these (Missions/BL_Mission.cpp).
#pragma once

#include <string>

bool BLMissionRuns();
// The running mission's name; only while one runs.
const std::string& BLRunningMissionName();
