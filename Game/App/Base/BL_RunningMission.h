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
// source: the level object's name, for the log when a handler ends the match.
void OnEvent(int function, const std::string& source = {});
void OnDeadGroup(int function, const std::string& source = {});
void OnTimer(int function, const std::string& source = {});
// What the handler running now was called for ("dead group <DG_Main> (1)"),
// empty outside the mission's handlers.
std::string Cause();

} // namespace BLRunningMission
