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

// A level its designer opened in the world editor may have lost what its
// story names (a group deleted, a trigger moved). The editor marks the
// running mission when it is entered; from then on a story call that misses
// a name stops the story, with the text in the log, instead of ending the
// program and the designer's unsaved work with it.
void MarkEdited();
bool Edited();
// True when the miss was taken so: the caller then reports nothing.
bool StopOnMissing(const std::string& text);
// The story is not told while the editor is open nor once it stopped: no
// events, timed events, dead-group watchers, mission timers or updates.
bool StoryHeld();

} // namespace BLRunningMission
