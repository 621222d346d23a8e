// The recorded forms of the later campaign scripts' own steps (objectives with
// a description, marks, reveals, minimap signals, air strikes), beside the
// common ones of CampaignCalls.h.
#pragma once

#include <string>

#include "Game/Missions/CampaignCalls.h"

namespace LateCampaignCalls {

// Builds the expected text of one script step, to be compared whole with what a recording double
// wrote. Argument order, commas and flags as 1 or 0 must therefore match the doubles exactly.
// Task("A", "B") gives AddObjective(A/B,1), the form CampaignSteps::Objective notes: name and
// description joined by a slash as one argument.
inline std::string Task(const std::string& name, const std::string& description,
                        bool primary = true) {
    return "AddObjective(" + name + "/" + description + "," + (primary ? "1" : "0") + ")";
}
inline std::string Mark(int objective, const std::string& point) {
    return "AddObjectiveMarker(" + std::to_string(objective) + "," + point + ")";
}
inline std::string Reveal(const std::string& args) {
    // The arguments go in as one ready-made string, so the caller writes the commas between them.
    return "AddVisibleArea(" + args + ")";
}
inline std::string Signal(int kind, const std::string& xz) {
    // The last two values are fixed, so a signal recorded with others fails the comparison.
    return "MinimapSignal(" + std::to_string(kind) + "," + xz + ",18,0.3)";
}
inline std::string Strike(const std::string& point, int count, int player) {
    return "ApplyAirStrikeToSpawnPoint(" + point + ",1500," + std::to_string(count) + "," +
           std::to_string(player) + ")";
}
inline std::string Colored(const std::string& key, int icon) {
    // Same form as CampaignSteps::HintLine records.
    return "ShowTextLineColored(" + key + "," + std::to_string(icon) + ")";
}
inline std::string Units(const std::string& group, const std::string& batches) {
    return "AddUnitsToGroup(" + group + "," + batches + ")";
}
inline std::string Place(const std::string& group, const std::string& point) {
    return "PlaceGroupToSpawnPoint(" + group + "," + point + ")";
}
inline std::string Create(const std::string& group, int player) {
    return "GetOrCreateGroup(" + group + "," + std::to_string(player) + ")";
}

} // namespace LateCampaignCalls
