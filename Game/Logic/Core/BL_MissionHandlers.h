// The running mission as the simulation core reaches it: the logic tick's
// periodic update and the numbered handlers of the level's events, timed
// events and dead groups. Without a running mission they do nothing. The
// mission base carries them out (Missions/BL_Mission.cpp).
#pragma once

namespace BLMissionHandlers {

bool Running();
void Update();
void OnEvent(int function);
void OnDeadGroup(int function);
void OnTimer(int function);

} // namespace BLMissionHandlers
