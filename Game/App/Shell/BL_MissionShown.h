// The mission's part of a drawn frame: its own drawing over the world, then
// the countdown and counter it asks the HUD for (BLMission::HUDShown). The
// mission only answers what to show; the HUD is reached from here.
#pragma once

class BLMission;

namespace BLMissionShown {

// Without a HUD only the mission's own drawing is done.
void Draw(BLMission& mission);

} // namespace BLMissionShown
