// The running mission as the floors under the missions reach it: whether one
// is loaded, its name, the logic tick's periodic update and the numbered
// handlers of the level's events, timed events and dead groups. Without a
// running mission the calls do nothing. The missions carry them out
// (Missions/BL_Mission.cpp).
#pragma once

#include <string>

namespace BLRunningMission {

bool Runs();
// Only while one runs.
const std::string& Name();
void Update();
void OnEvent(int function);
void OnDeadGroup(int function);
void OnTimer(int function);

} // namespace BLRunningMission
