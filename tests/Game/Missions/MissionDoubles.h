// Recording doubles of the services the mission scripts call: this test
// program links them in place of the real mission commands (BLScript), group
// look-ups and hand-overs (BLAI, BLPlayer) and the engine's random table, so
// that a test compares a mission's calls, in order, with what the level's
// script must do. Groups are plain records the doubles keep by name, with
// the marker modes the real services would give them. Other programs use
// the real services.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

class BLGroup;
class BLUnit;

namespace MissionDoubles {

// Every recorded call as text, e.g. "GroupKill(Chi_attack)".
std::vector<std::string>& Calls();
// The values the engine's random draw gives next (0 once used up).
std::deque<int>& Draws();
// The groups the doubles know, by name; a missing name is a fatal report.
std::map<std::string, std::unique_ptr<BLGroup>>& Groups();
BLGroup* AddGroup(const std::string& name, int mode = 0);
// The local player's combat side the doubles answer.
int& LocalCombatSide();
// What the engine's built-in font was asked to print, with the colour set
// at the time.
struct Print {
    long X, Y;
    std::uint32_t Color;
    std::string Text;
    bool operator==(const Print&) const = default;
};
std::vector<Print>& Prints();
// The buildings the logic core finds by name (the test owns them).
std::map<std::string, BLUnit*>& Buildings();
// How many objectives were added since the last Reset.
int& ObjectiveCount();
// The objectives' minimap marker slots the doubles hand out (true: taken),
// by objective index.
std::map<int, std::vector<bool>>& MarkerSlots();
// Forgets calls, draws, groups, buildings, prints and objectives.
void Reset();
// The calls so far, then forgets them.
std::vector<std::string> Take();

} // namespace MissionDoubles
