// Recording doubles of the services the mission scripts call: while a
// mission test runs (Install to Uninstall) a recorder stands in, through the
// services' test seam (BLMissionCalls), for the mission commands (BLScript),
// group look-ups and hand-overs (BLAI, BLPlayer) and the rest, and the
// engine's random table gives the draws the test set, so that a test
// compares a mission's calls, in order, with what the level's script must
// do. Groups are plain records the doubles keep by name, with the marker
// modes the real services would give them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

class BLGroup;
class BLUnit;

namespace MissionDoubles {

// Every recorded call as text, e.g. "GroupKill(Chi_attack)".
std::vector<std::string>& Calls();
// The values the engine's random draw gives next (0 once used up), written
// into the engine's random table from its next draw on.
class DrawQueue {
public:
    DrawQueue& operator=(std::initializer_list<int> values);
    void push_back(int value);
    void clear();

private:
    int m_iNext = 0; // the table entry the next value goes to
};
DrawQueue& Draws();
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
// The recorder and the print seam in place (and everything forgotten), and
// out again: a mission test's fixture holds them for the test's length.
void Install();
void Uninstall();
// The calls so far, then forgets them.
std::vector<std::string> Take();

} // namespace MissionDoubles
