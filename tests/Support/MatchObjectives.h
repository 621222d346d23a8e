// Objectives given and marked as a mission gives and marks them (the match's
// list, Simulation/Match/BL_Objectives.h), then shown as presentation's turn
// after the logic step shows them.
#pragma once

#include <string>

#include "App/Shell/BL_MatchEventsShown.h"
#include "Simulation/Core/BL_MatchEvents.h"
#include "Simulation/Match/BL_Objectives.h"

namespace MatchObjectives {

inline void Show() {
    BLMatchEventsShown::Show(BLMatchEvents::Take(), false);
}

inline int Give(const std::string& title, const std::string& description, bool primary) {
    const int index = BLObjectives::Add(title, description, primary);
    Show();
    return index;
}

inline void Done(int index, bool done = true) {
    BLObjectives::SetDone(index, done);
    Show();
}

} // namespace MatchObjectives
