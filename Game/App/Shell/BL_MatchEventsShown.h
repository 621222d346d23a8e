// Presentation's side of the match events: after each logic step the sounds
// are played, the view shaken, the minimap marked and the selection changed,
// in the order the match recorded them (Simulation/Core/BL_MatchEvents.h).
#pragma once

#include <vector>

struct BLMatchEvent;

namespace BLMatchEventsShown {

// A skipped camera path (fastForward) is silent; its blasts and markers still
// show, as they did when the match drew them itself.
void Show(const std::vector<BLMatchEvent>& events, bool fastForward);

} // namespace BLMatchEventsShown
