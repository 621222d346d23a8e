// The model the host shows with --model FILE: read by the loader its file
// extension names, placed in front of a camera of its own and turned slowly.
#pragma once

#include <string>

// Draws the model into the current frame; the first call loads it (the engine
// keeps it until it shuts down). False when the file cannot be shown.
bool DrawHostModel(const std::string& path);
