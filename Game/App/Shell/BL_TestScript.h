// Tests: a file of steps that a running game carries out, one step at a time
// and at most one a frame (VELTARA_SCRIPT=FILE). Input goes through the
// window's own event queue, so the menus see it as they see a player's; two
// processes wait for each other through files. One step a line, '#' starts a
// comment:
//   wait N           N frames
//   waitfile PATH    until the file exists
//   touch PATH       creates the file (tells a test a point was reached)
//   move X Y         the mouse to client coordinates
//   click X Y        a left click there (move, press, release: three frames)
//   press NAME [K]   a left click at the centre of the K-th (from 0) shown
//                    element of that name in a shown window; waits for it
//   text UTF8        typed text
//   key NAME         a key pressed and released: return, escape, back, tab
//   log TEXT         "Script: TEXT" in the main log
//   shot PREFIX      a screenshot, PREFIX0001.bmp and on
//   quit             the console's "quit"
// Other parts of the game add steps of their own with Add. A step that cannot
// be read or run is logged and ends the script.
#pragma once

#include <functional>
#include <string>

namespace BLTestScript {

// The argument is the rest of the line and frame the number of frames the
// step has run so far; true when the step is done, false to be asked again
// next frame.
using Step = std::function<bool(const std::string& argument, int frame)>;

// Reads the steps (logged, and nothing runs, when the file cannot be read).
void Load(const std::string& path);
// Adds a step by name, for every later script.
void Add(const std::string& name, Step step);
// Once a frame, after the devices were read.
void Run();
// True while steps are left.
bool Active();
// Forgets the script (the added steps stay).
void Reset();

} // namespace BLTestScript
