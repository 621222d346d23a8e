// What scripts may not do with the engine's memory and files: no raw memory,
// no buffer read or written past what the script gave, and no file written
// outside the game's data folders. Each refusal is one log line.
#pragma once

#include <cstddef>
#include <string>

namespace Zelkor::ScriptSafety {

// True when `path` (relative to the current folder) stays inside the start
// or the user folder; otherwise logs "<what>: refused path '<path>'".
// Absolute paths are always refused.
bool WritablePath(const std::string& path, const char* what);

// True when `count` items of `itemSize` bytes fit in the buffer `data` that a
// script handed over: an image buffer an image load gave the script, or else
// the one value the reference stands for (`valueSize`). Otherwise logs
// "<what>: refused count <count>".
bool FitsBuffer(const void* data, std::size_t valueSize, long long count, std::size_t itemSize,
                const char* what);

// Keeps the pixels an image load gave a script, with their size: scripts
// cannot free, so the buffer stays allocated for the process's life.
unsigned char* KeepPixels(unsigned char* pixels, int width, int height);

} // namespace Zelkor::ScriptSafety
