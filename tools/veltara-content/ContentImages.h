// Images synthesised for the data tree: every pixel is a function of its
// position only, so the files come out byte for byte the same on every run.
#pragma once

#include <cstdint>
#include <vector>

namespace VeltaraContent {

// 32-bit pixels in the engine writers' order: red, green, blue, alpha; rows
// from the top.
struct Picture {
    int Width = 0, Height = 0;
    std::vector<std::uint8_t> Pixels;
};

// The drop-down console's background: a dark blue-grey gradient with faint
// scan lines.
Picture ConsoleBackground();
// The console's command-line strip: a little lighter, with a bright top edge.
Picture ConsoleCommandLine();

} // namespace VeltaraContent
