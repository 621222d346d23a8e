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

// One pixel's colour, each channel 0 to 255.
struct Rgba {
    int R, G, B, A;
};

// A picture of the size with every channel of every pixel at fill.
Picture Blank(int width, int height, std::uint8_t fill = 0);

// Sets one pixel inside the picture, each channel clamped to 0..255.
void Set(Picture& picture, int x, int y, int r, int g, int b, int a);

// Sets one pixel; a point outside the picture changes nothing.
void Put(Picture& picture, int x, int y, Rgba c);

// The drop-down console's background: a dark blue-grey gradient with faint
// scan lines.
Picture ConsoleBackground();
// The console's command-line strip: a little lighter, with a bright top edge.
Picture ConsoleCommandLine();

// The GUI window's pictures ("Common\\Window*.jpg" under the GUI folder): a
// dark panel, a blue title bar shaded top to bottom, and three 32 x 32
// buttons marked with a bar, a square and a cross.
Picture WindowBackground();
Picture WindowTitleBar();
enum class WindowButton { Minimize, Maximize, Close };
Picture WindowButtonPicture(WindowButton button);

// The title font "prototype.pft": a font library (the engine's archive
// format) whose letters 32 to 127 are the engine's built-in 8 x 8 letters
// drawn twice as large on one 256 x 256 page.
std::vector<std::uint8_t> PrototypeFont();

} // namespace VeltaraContent
