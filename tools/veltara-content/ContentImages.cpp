// Pixel recipes of the generated pictures; integer arithmetic only, so no
// floating-point rounding can differ between machines.
#include "ContentImages.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "../zk-makefont/ZK_FontFormat.h"
#include "Core/Files/ZK_LibraryFormat.h"
#include "Graphics/ZK_Graphics.h"

namespace VeltaraContent {

namespace {

// Writes colour only and leaves alpha as Blank set it, so the pictures below start from a fill of
// 255 to come out opaque. Neither position nor range is checked: x and y must lie inside the
// picture and each channel within 0 to 255, or the cast wraps it.
void Put(Picture& picture, int x, int y, int red, int green, int blue) {
    std::uint8_t* p = &picture.Pixels[(static_cast<std::size_t>(y) * picture.Width + x) * 4];
    p[0] = static_cast<std::uint8_t>(red);
    p[1] = static_cast<std::uint8_t>(green);
    p[2] = static_cast<std::uint8_t>(blue);
}

} // namespace

// The fill reaches alpha too: 0 gives transparent black, 255 opaque white.
Picture Blank(int width, int height, std::uint8_t fill) {
    Picture picture;
    picture.Width = width;
    picture.Height = height;
    picture.Pixels.assign(static_cast<std::size_t>(width) * height * 4, fill);
    return picture;
}

Picture ConsoleBackground() {
    Picture picture = Blank(256, 256, 255);
    for (int y = 0; y < picture.Height; ++y) {
        const int shade = 12 + y * 20 / picture.Height; // 12 at the top, 31 at the bottom
        // Every fourth row, starting with row 0, is lifted by 4. The brightest channel is then
        // blue on row 252: 31 + 10 + 4 = 45, far from overflowing.
        const int line = (y % 4 == 0) ? 4 : 0;
        for (int x = 0; x < picture.Width; ++x)
            Put(picture, x, y, shade + line, shade + 2 + line, shade + 10 + line);
    }
    return picture;
}

Picture ConsoleCommandLine() {
    Picture picture = Blank(256, 32, 255);
    for (int y = 0; y < picture.Height; ++y)
        for (int x = 0; x < picture.Width; ++x) {
            if (y < 2)
                Put(picture, x, y, 90, 100, 120);
            else
                Put(picture, x, y, 30, 34, 46);
        }
    return picture;
}

Picture WindowBackground() {
    Picture picture = Blank(256, 256, 255);
    for (int y = 0; y < picture.Height; ++y)
        for (int x = 0; x < picture.Width; ++x) {
            // Two-pixel borders on the left, right and bottom; the top rows get none.
            const int edge = (x < 2 || y > picture.Height - 3 || x > picture.Width - 3) ? 40 : 0;
            // Darkest at the top left, 28, rising diagonally to 28 + 510 * 12 / 512 = 39 at the
            // bottom right. With the border the blue channel peaks at 39 + 14 + 40 = 93.
            const int shade = 28 + (x + y) * 12 / 512;
            Put(picture, x, y, shade + edge, shade + 4 + edge, shade + 14 + edge);
        }
    return picture;
}

Picture WindowTitleBar() {
    Picture picture = Blank(256, 32, 255);
    for (int y = 0; y < picture.Height; ++y) {
        // Row 2 has 106 and row 31 has 48, so the colour runs from (26, 63, 146) down to (12, 34,
        // 88) below the bright edge.
        const int shade = y < 2 ? 150 : 110 - y * 2; // a bright top edge, then darker
        for (int x = 0; x < picture.Width; ++x)
            Put(picture, x, y, shade / 4, shade / 2 + 10, shade + 40);
    }
    return picture;
}

Picture WindowButtonPicture(WindowButton button) {
    Picture picture = Blank(32, 32, 255);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const bool frame = x < 2 || y < 2 || x > 29 || y > 29;
            bool mark = false;
            switch (button) {
            case WindowButton::Minimize:
                mark = y >= 21 && y <= 24 && x >= 8 && x <= 23;
                break;
            case WindowButton::Maximize:
                // A hollow 16 x 16 square: the sides and bottom are three pixels thick, the top
                // four.
                mark = x >= 8 && x <= 23 && y >= 8 && y <= 23 &&
                       (x <= 10 || x >= 21 || y <= 11 || y >= 21);
                break;
            case WindowButton::Close:
                // Both diagonals, each widened by one pixel either way. Mirrored coordinates add
                // up to 31, which gives the second diagonal.
                mark = x >= 8 && x <= 23 && y >= 8 && y <= 23 &&
                       (std::abs(x - y) <= 1 || std::abs(x + y - 31) <= 1);
                break;
            }
            if (mark)
                Put(picture, x, y, 240, 240, 240);
            else if (frame)
                Put(picture, x, y, 120, 140, 190);
            else
                Put(picture, x, y, 50, 70, 130);
        }
    return picture;
}

std::vector<std::uint8_t> PrototypeFont() {
    using namespace Zelkor;
    constexpr int Scale = 2, Cell = 8 * Scale, First = 32, Last = 127;
    const std::uint8_t* builtIn = ZKGraphics::Font();
    // The built-in font holds a little-endian 16-bit offset at byte 15. It leads to a table of
    // 16-bit record offsets indexed by the character code itself, not by code - First.
    const int table = builtIn[15] | builtIn[16] << 8;
    std::vector<std::uint8_t> coverage(ZK_FONT_PAGE_SIDE * ZK_FONT_PAGE_SIDE, 0);
    ZKFontFileRecord font;
    font.Name = "prototype";
    font.NumPages = 1;
    font.FirstChar = First;
    font.LastChar = Last;
    constexpr float Texel = 1.0f / ZK_FONT_PAGE_SIDE;
    // Each cell holds one column and one row more than the letter prints.
    constexpr int Pitch = Cell + 1, PerRow = ZK_FONT_PAGE_SIDE / Pitch;
    for (int code = First; code <= Last; ++code) {
        // With a 256 page, cells of 17 fit 15 to a row. Letter 65 is index 33, so it lands in
        // column 3, row 2, at pixel (51, 34); the 96 letters need seven rows, 119 pixels.
        const int cellX = (code - First) % PerRow * Pitch, cellY = (code - First) / PerRow * Pitch;
        const int record = builtIn[table + code * 2] | builtIn[table + code * 2 + 1] << 8;
        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 8; ++column) {
                // The eight row bytes start four bytes into the record, and the top bit is the
                // leftmost column.
                if (!(builtIn[record + 4 + row] & (0x80 >> column)))
                    continue;
                for (int dy = 0; dy < Scale; ++dy)
                    for (int dx = 0; dx < Scale; ++dx)
                        coverage[static_cast<std::size_t>(cellY + row * Scale + dy) *
                                     ZK_FONT_PAGE_SIDE +
                                 cellX + column * Scale + dx] = 255;
            }
        ZKFontLetterRecord& letter = font.Letters[code];
        letter.Page = 0;
        letter.UL = cellX * Texel;
        letter.VT = cellY * Texel;
        // The extra texel takes in the cell's blank column and row, so the rectangle ends exactly
        // where the next cell starts and shows nothing of its neighbour.
        letter.UR = (cellX + Cell + 1) * Texel;
        letter.VB = (cellY + Cell + 1) * Texel;
    }
    const std::vector<ZKLibraryMember> members = {{"font.dat", ZKWriteFontFile(font)},
                                                  {"fontp0.tga", ZKWriteFontPage(coverage)}};
    std::vector<std::uint8_t> bytes;
    // If packing fails the caller gets an empty vector, not a partial library.
    if (!ZKLibraryPack(members, true, 0x5EED1234u, "", bytes))
        bytes.clear();
    return bytes;
}

// Clamping lets recipes run past the range: FramedStrip's black fill asks for green -24 on row 2
// and gets 0. The position is not checked.
void Set(Picture& picture, int x, int y, int r, int g, int b, int a) {
    std::uint8_t* p = &picture.Pixels[(static_cast<std::size_t>(y) * picture.Width + x) * 4];
    p[0] = static_cast<std::uint8_t>(std::clamp(r, 0, 255));
    p[1] = static_cast<std::uint8_t>(std::clamp(g, 0, 255));
    p[2] = static_cast<std::uint8_t>(std::clamp(b, 0, 255));
    p[3] = static_cast<std::uint8_t>(std::clamp(a, 0, 255));
}

// The reverse of Set: the position is checked, so shapes may hang over the edge, but channels are
// cast unclamped. Alpha is overwritten, not blended.
void Put(Picture& picture, int x, int y, Rgba c) {
    if (x < 0 || y < 0 || x >= picture.Width || y >= picture.Height)
        return;
    std::uint8_t* p = &picture.Pixels[(static_cast<std::size_t>(y) * picture.Width + x) * 4];
    p[0] = static_cast<std::uint8_t>(c.R);
    p[1] = static_cast<std::uint8_t>(c.G);
    p[2] = static_cast<std::uint8_t>(c.B);
    p[3] = static_cast<std::uint8_t>(c.A);
}

} // namespace VeltaraContent
