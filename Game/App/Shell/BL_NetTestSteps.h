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
// Each step writes what it did to the main log ("Net test: ...").
#pragma once

namespace BLNetTestSteps {

// Adds the steps to the script runner; once a program is enough.
void Register();

} // namespace BLNetTestSteps
