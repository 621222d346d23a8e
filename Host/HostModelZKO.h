// The host's ZKO model view (--model NAME.zko, --octree): see HostModelZKO.cpp.
#pragma once

#include <string>

namespace HostModelZKO {

// Whether the file name ends in ".zko" (any case).
bool Handles(const std::string& file);
// Loads the model and sets up its camera and light; false (logged) when the
// model cannot be loaded.
bool Start(const std::string& file, bool octree, int width, int height);
// Draws the model turned for this frame (inside the frame's scene).
void Draw(long frame);
void Stop();

} // namespace HostModelZKO
