// The program's entry: WinMain fixes the game root and the user's folders,
// keeps the arguments, chooses the first level, creates and runs the
// application and starts the program again when a video setting asked for it.
#pragma once

#include <string>
#include <vector>

#include "System/Win32.h"

// The process arguments, the program path first; main sets them.
std::vector<std::string>& ProcessArguments();

// Steps 2 to 4 of WinMain: the arguments after the program path go to the
// settings, "-console" turns the console on, the first other argument is the
// level ("mainmenu" without one) and the level folder follows from it.
void ApplyProgramArguments(const std::vector<std::string>& arguments);

// The Windows command line of a program path and its arguments (the path
// quoted, an argument with blanks quoted).
std::string MakeCommandLine(const std::vector<std::string>& arguments);

int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);
