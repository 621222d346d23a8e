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
//   rclick X Y       a right click there, the same way
//   tapclick X Y     the mouse there in one frame, then a left click whose
//                    press and release both come before the next frame
//   taprclick X Y    the same with the right button
//   drag X0 Y0 X1 Y1 a left-button drag (a selection frame): to the start,
//                    press, half way, the end, release: five frames
//   press NAME [K]   a left click at the centre of the K-th (from 0) shown
//                    element of that name in a shown window; waits for it
//   text UTF8        typed text
//   key CHORD        keys pressed in one frame, released in the next. A
//                    chord is key names joined by '+', modifiers first:
//                    "a", "ctrl+a", "ctrl+1", "shift+ctrl+f5"; names are a
//                    letter, a digit, f1..f12, return, escape, back, tab,
//                    space, delete, ctrl, shift, alt
//   tap CHORD        the same keys pressed and released before the next
//                    frame reads the keyboard (a tap shorter than a frame)
//   untick NAME [K]  clears the check of the K-th shown check box of that
//                    name (a choice the menus never take back themselves);
//                    waits for it
//   report PATH      the state report (below) of the next frame, in the file
//   until LINE       until the state report holds that line
//   if LINE          the next step runs only when the state report holds
//                    that line (else it is passed over)
//   answerfile PATH  the next file dialog answers PATH without asking
//   log TEXT         "Script: TEXT" in the main log
//   shot PREFIX      a screenshot, PREFIX0001.bmp and on
//   quit             the console's "quit"
//   console LINE     the line entered in the console
//   steps PATH       waits for the file, then runs its steps in this one's
//                    place (a test writes them, whole under another name
//                    first, once it has read a report); the game clock
//                    stands still while it waits, so the report still holds
//   frameticks N     every later frame advances the game clock by N ticks
//                    (1/60 s each; 0: the real frame time again), so a
//                    scenario plays alike on a fast and a slow machine
//   logicsteps N     every later drawn frame runs N logic steps, each one
//                    frame long (1: one, as a player's game); "wait" still
//                    counts drawn frames
//   pace MS          every later frame lasts at least MS milliseconds of
//                    wall time (0: as fast as the machine draws), for tests
//                    whose claim is not the frame rate
//   hold             the game clock stands still (no logic step) until
//                    "release", "steps" included: frames go on, and what the
//                    network peer sent meanwhile arrives
//   release          the clock runs again
//   digest PATH      the match digest (below) of this frame, in the file
//   nudge ID DX DZ   moves the unit of that load id by DX, DZ here only,
//                    without telling the peer (a test's forced mismatch)
// Other parts of the game add steps of their own with Add. A step that cannot
// be read or run is logged and ends the script.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "UI/Menus/BL_PregamePainted.h"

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
// True when one whole line of a report is that line.
bool ReportHoldsLine(const std::string& report, const std::string& line);
// Forgets the script (the added steps stay).
void Reset();

// The match digest, what two programs playing one match must agree on once
// the messages between them have arrived:
//   rand N                 the position in the game's random sequence
//   sync NET SIDE X Z HEALTH STATE   each living unit that has a net id,
//                          in net id order: net id, combat side (each
//                          program numbers its own player 0), place and
//                          health rounded to whole units, state number
std::string MatchDigest();

// The state report, one fact a line, texts in UTF-8:
//   state N                the game interface's UI state (-1 without one)
//   level NAME             the level loaded or loading
//   time S                 seconds of game time since the game started
//   net MODE STATE         network mode (0 none, 1 host, 2 client) and the
//                          endpoint's connection state (-1 without one)
//   side N                 the local player's combat side (0 demons,
//                          1 humans; -1 without a match)
//   player N SIDE MINERALS FOOD USED   each player of the match: number,
//                          combat side, minerals, food capacity and food used
//   unit ID TYPE PLAYER X Y Z HEALTH STATE SX SY TARGET KIND OWNER   each unit of
//                          the level, in the game's unit list: load id, type
//                          name, player number, position (one decimal),
//                          health, the state's name ("Idle", "Move",
//                          "Attack", ...; its number when it has none), the
//                          point of the screen where a click finds it (-1 -1
//                          when off the screen, or when a click cannot take
//                          it: in a bunker or a carrier, or not active), the
//                          load id of the unit it was
//                          ordered to attack, else of the enemy it fights
//                          (-1 for none), its kind (0 other, 1 infantry, 2
//                          vehicle, 3 building, 4 bunker) and its ownership
//                          (1 the player commands it, 2 the mission does)
//   cursor X Y GX GY GZ    the game's cursor and the ground point under it
//                          ("cursor X Y none" with no ground there)
//   editor MODE SHOWN N [X Y Z]   the editor's mode, whether its dialog shows,
//                          how many entities it has selected and where the
//                          first of them stands
//   control ID L T R B     each control of the editor's dialog that shows
//                          (its shown page's included): id and rectangle on
//                          the screen, where a player would click it
//   entities N             how many entities the level's scene holds
//   camera free|other      whether the free camera is the one looking
//   campath 1|0            whether a camera path (a level's opening flight)
//                          holds the view
//   movie 1|0              whether a video (a level's intro) plays
//   minimap L T R B W H    the minimap's screen rectangle and the world's
//                          width and depth it shows (x to the right, z up)
//   objective K DONE SX SY NAME   each objective: its index, whether it is
//                          done, the screen point of its first marker on
//                          the minimap (-1 -1 without one) and its title
//   selected ID ...        the local player's selection by load id (only
//                          with a local player; "selected" alone when empty)
//   connected 0|1          the host's other player is connected and answered
//   ok 0|1                 the page's OK can be clicked
//   entry K S C ADDRESS NAME   each server entry that is not empty: its
//                          index, selectable and checked flags, address, name
//   box 0|1 TEXT           the message box is shown, with its text
//   menu 0|1               the in-game menu is open
//   message K TEXT         each screen message shown since the level
//                          started, in order ("Новая задача: NAME", ...)
//   talk K TEXT            each mission message (talk) so far, in order
//   result 0|1|2           the match's end screen: none, victory, defeat
//   painted AARRGGBB TEXT  each text the menus painted, in order
// painted: the texts of one frame.
std::string Report(const std::vector<BLPaintedText>& painted);

} // namespace BLTestScript
