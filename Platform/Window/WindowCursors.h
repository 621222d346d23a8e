// Cursors from files: static cursor files (.cur, also icon files) and animated
// ones (.ani, shown as their first frame), read by our own reader, which
// checks every size and offset against the file before using it.
#pragma once

#include "Window/Window.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Loads a cursor file (path relative to the current folder); null when the
// file is missing or not a cursor we can read. DestroyCursor frees it.
HCURSOR LoadCursorFromFileA(LPCSTR fileName);
BOOL DestroyCursor(HCURSOR cursor);

namespace Platform {

struct CursorImage {
    int Width = 0, Height = 0;
    int HotX = 0, HotY = 0;
    std::vector<std::uint32_t> Pixels; // ARGB, top row first
};

// Decodes a .cur/.ico or .ani file in memory; false when it cannot be read.
bool DecodeCursorFile(const std::uint8_t* data, std::size_t size, CursorImage* image);

} // namespace Platform
