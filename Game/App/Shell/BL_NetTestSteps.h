// Tests: the steps of a network match that a VELTARA_SCRIPT file may use (see
// App/Shell/BL_TestScript.h), each acting on this machine's own player
// through the game's normal paths:
//   netrunning   until this end's endpoint runs the match (then logs the
//                mission that runs)
//   kill PATH    the first live, ordinary infantry unit or vehicle of the
//                local player takes a deadly hit; its net id goes into PATH
//   gone PATH    until no object here holds the net id written in PATH
//   raze         every live building of the local player takes a deadly hit
//   matchover    until the match has ended here
//   stall S      this program stands still for S seconds in one frame (no
//                update, no drawing), as in a level that loads that long
//   slow N MS    the next N frames last at least MS milliseconds each
//   order DX DZ  the local player's ordinary units are sent, as a right
//                click sends them, to DX, DZ from the middle of them; until
//                one of them sets off
//   settled N    until no unit has moved or changed state for N frames
//   delivered    until the peer has acknowledged every message sent here
//                (none waits in this frame's pools either)
//   units PATH   every unit with a network id into PATH, one a line: id,
//                type, player (0 this machine's), position, health, state
//   sameunits MINE THEIRS   once both lists exist, logs whether they agree
//                (positions within 1 unit, the players seen from each
//                side) or names the first difference
// Each step writes what it did to the main log ("Net test: ...").
#pragma once

#include <string>

namespace BLNetTestSteps {

// The first way two unit lists as "units" writes them differ ("unit ID
// WHAT: here LINE, there LINE", "unit ID only here: LINE", "unit ID only
// there: LINE"), or empty when they agree. Lines that cannot be read count
// for nothing.
std::string CompareUnitLists(const std::string& mine, const std::string& theirs);

// Adds the steps to the script runner; once a program is enough.
void Register();

} // namespace BLNetTestSteps
