// The interface's cursors, loading pictures and scroll strips (see the header).
#include "ContentInterface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "ContentFrames.h"

namespace VeltaraContent {

namespace {

constexpr int CursorSide = 32;

void Put16(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}
void Put32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
void PutTag(std::vector<std::uint8_t>& bytes, const char* tag) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(tag[i]));
}

struct Colour {
    int R, G, B;
};

// A cursor from its shape: the pixels the shape covers in the colour, a dark
// outline one pixel around them, the rest transparent.
Picture ShapeCursor(const std::function<bool(int, int)>& inside, Colour colour) {
    Picture picture = Blank(CursorSide, CursorSide);
    for (int y = 0; y < CursorSide; ++y)
        for (int x = 0; x < CursorSide; ++x) {
            if (inside(x, y)) {
                Set(picture, x, y, colour.R, colour.G, colour.B, 255);
                continue;
            }
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx)
                    near = x + dx >= 0 && y + dy >= 0 && x + dx < CursorSide &&
                           y + dy < CursorSide && inside(x + dx, y + dy);
            if (near)
                Set(picture, x, y, 16, 16, 16, 255);
        }
    return picture;
}

double Distance(int x, int y) {
    return std::hypot(x - 15.5, y - 15.5);
}

// The frames of "_ani" cursors breathe: the shape's radius grows by a pixel
// and comes back.
constexpr int Breath[4] = {0, 1, 2, 1};

bool Ring(int x, int y, double radius) {
    const double d = Distance(x, y);
    return d >= radius - 1.0 && d <= radius + 0.5;
}

bool CrossHairs(int x, int y, int gap) {
    const bool across = (y == 15 || y == 16) && std::abs(x - 15.5) > gap && x > 2 && x < 29;
    const bool down = (x == 15 || x == 16) && std::abs(y - 15.5) > gap && y > 2 && y < 29;
    return across || down;
}

// Start screens: a sky shading to the horizon and a row of hills,
// in the level's own hue.
Picture StartScreen(int hue, bool wide) {
    Picture picture = Blank(256, wide ? 144 : 192);
    const int w = picture.Width, h = picture.Height;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double hill =
                h * 0.62 + h * 0.08 * std::sin(x * 0.045 + hue) + h * 0.04 * std::sin(x * 0.13);
            const bool ground = y > hill;
            const int r = ground ? 30 + hue * 6 : 60 + 120 * y / h;
            const int g = ground ? 40 + 20 * (y - static_cast<int>(hill)) / h : 70 + 90 * y / h;
            const int b = ground ? 24 : 120 + 60 * y / h - hue * 10;
            Set(picture, x, y, r, g, b, 255);
        }
    return picture;
}

Picture FramedStrip(Colour fill, int fillAlpha) {
    Picture picture = Blank(256, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 256; ++x) {
            const bool edge = x < 2 || y < 2 || x >= 254 || y >= 14;
            if (edge)
                Set(picture, x, y, 200, 190, 150, 255);
            else
                Set(picture, x, y, fill.R, fill.G + 4 * (y - 8), fill.B, fillAlpha);
        }
    return picture;
}

// Scroll strip frame k of the intro (dawn over hills) or the final scroll
// (dusk over a burning town); neighbouring frames overlap by one column and
// continue each other's picture.
Picture ScrollFrame(bool intro, int k) {
    Picture picture = Blank(256, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x) {
            const int gx = k * 255 + x;
            const double ridge = 70 + 14 * std::sin(gx * 0.011) + 7 * std::sin(gx * 0.053);
            const bool building = !intro && (gx / 23) % 3 == 0 && y > 64 + (gx * 7 % 29);
            const bool ground = y > ridge || building;
            int r, g, b;
            if (intro) {
                r = ground ? 34 : 200 - y;
                g = ground ? 52 + (y - 70) / 2 : 140 - y / 2;
                b = ground ? 30 : 90 + y / 2;
            } else {
                r = ground ? 28 : 180 - y / 2;
                g = ground ? 22 : 60 + y / 4;
                b = ground ? 26 : 50 + y / 3;
                if (building && (gx * 13 + y * 5) % 37 == 0)
                    r = 250, g = 190, b = 60; // lit windows
            }
            Set(picture, x, y, r, g, b, 255);
        }
    // The frame number in the top corner, as dots, tells frames apart.
    for (int n = 0; n <= k; ++n)
        for (int dy = 0; dy < 3; ++dy)
            for (int dx = 0; dx < 3; ++dx)
                Set(picture, 6 + n * 6 + dx, 6 + dy, 255, 255, 255, 255);
    return picture;
}

} // namespace

Picture CursorPicture(int id, int frame) {
    const int breath = Breath[frame & 3];
    switch (id) {
    case 1: // the pointer: an arrow with its tip at the hot spot
        return ShapeCursor(
            [](int x, int y) {
                const bool head = y >= 1 && y <= 17 && x >= 1 && x <= 1 + (y - 1) * 2 / 3 &&
                                  !(y > 12 && x > 1 + (17 - y) * 2);
                const bool tail = x >= 4 && x <= 6 && y >= 12 && y <= 22 && x - 4 <= (y - 12) / 4;
                return head || tail;
            },
            {240, 240, 240});
    case 2: // attack: red cross-hairs in a ring
        return ShapeCursor(
            [breath](int x, int y) { return Ring(x, y, 9 + breath) || CrossHairs(x, y, 3); },
            {230, 40, 30});
    case 3: // move and patrol: a green ring round a dot
        return ShapeCursor(
            [breath](int x, int y) { return Ring(x, y, 7 + breath) || Distance(x, y) < 2.5; },
            {60, 220, 70});
    case 4: // garrison: a yellow house
        return ShapeCursor(
            [breath](int x, int y) {
                const int top = 6 - breath;
                const bool roof = y >= top && y < 14 && std::abs(x - 15.5) <= (y - top) * 1.3;
                const bool walls = y >= 14 && y <= 25 && x >= 8 && x <= 23;
                const bool door = y >= 19 && x >= 14 && x <= 17;
                return (roof || walls) && !door;
            },
            {240, 210, 60});
    case 5: // attack ground: orange cross-hairs with a diagonal cross
        return ShapeCursor(
            [breath](int x, int y) {
                const bool diagonal = (x == y || x == 31 - y) && std::abs(x - 15.5) > 2 &&
                                      std::abs(x - 15.5) < 7 + breath;
                return Ring(x, y, 11) || CrossHairs(x, y, 4) || diagonal;
            },
            {250, 140, 30});
    case 6: // select: four white corners
        return ShapeCursor(
            [breath](int x, int y) {
                const int lo = 5 - breath, hi = 26 + breath;
                const bool edgeX = x == lo || x == hi, edgeY = y == lo || y == hi;
                const bool inX = x >= lo && x <= hi, inY = y >= lo && y <= hi;
                const bool nearCornerX = x < lo + 6 || x > hi - 6;
                const bool nearCornerY = y < lo + 6 || y > hi - 6;
                return (edgeX && inY && nearCornerY) || (edgeY && inX && nearCornerX);
            },
            {245, 245, 245});
    default: // stop: a red disc with a white bar
        return ShapeCursor(
            [breath](int x, int y) {
                const bool bar = std::abs(y - 15.5) < 2 && std::abs(x - 15.5) < 6;
                return Distance(x, y) < 9 + breath * 0.5 && !bar;
            },
            {220, 30, 30});
    }
}

// Layout of a .cur file: u16 0, u16 type 2, u16 count 1; one 16-byte entry
// (width, height, 0 colours, 0, u16 hot x, u16 hot y, u32 image bytes, u32
// offset 22); the image: a 40-byte bitmap header (height doubled, 32 bits, no
// compression), the colour rows bottom-up as blue, green, red, alpha, then the
// 1-bit mask rows bottom-up (set where transparent), rows padded to 4 bytes.
std::vector<std::uint8_t> CurFileOf(const Picture& picture, int hotX, int hotY) {
    const int w = picture.Width, h = picture.Height;
    const std::uint32_t maskStride = ((static_cast<std::uint32_t>(w) + 31) / 32) * 4;
    const std::uint32_t imageBytes = 40 + static_cast<std::uint32_t>(w * h * 4) + maskStride * h;
    std::vector<std::uint8_t> file;
    Put16(file, 0);
    Put16(file, 2);
    Put16(file, 1);
    file.push_back(static_cast<std::uint8_t>(w));
    file.push_back(static_cast<std::uint8_t>(h));
    file.push_back(0);
    file.push_back(0);
    Put16(file, static_cast<std::uint32_t>(hotX));
    Put16(file, static_cast<std::uint32_t>(hotY));
    Put32(file, imageBytes);
    Put32(file, 22);
    Put32(file, 40);
    Put32(file, static_cast<std::uint32_t>(w));
    Put32(file, static_cast<std::uint32_t>(h * 2));
    Put16(file, 1);
    Put16(file, 32);
    for (int i = 0; i < 6; ++i)
        Put32(file, 0);
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = &picture.Pixels[(static_cast<std::size_t>(y) * w + x) * 4];
            file.insert(file.end(), {p[2], p[1], p[0], p[3]});
        }
    for (int y = h - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(maskStride, 0);
        for (int x = 0; x < w; ++x)
            if (picture.Pixels[(static_cast<std::size_t>(y) * w + x) * 4 + 3] == 0)
                row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        file.insert(file.end(), row.begin(), row.end());
    }
    return file;
}

// Layout of an .ani file: "RIFF", u32 size, "ACON"; "anih", u32 36, then nine
// u32: 36, frames, steps, width 0, height 0, bit count 0, planes 0, the rate in
// sixtieths of a second, flags 1 (frames are icon-format files); "LIST", u32
// size, "fram", and per frame "icon", u32 size and a .cur file, padded to even.
std::vector<std::uint8_t> AniFileOf(const std::vector<Picture>& frames, int hotX, int hotY,
                                    int jiffies) {
    std::vector<std::uint8_t> list;
    PutTag(list, "fram");
    for (const Picture& frame : frames) {
        const std::vector<std::uint8_t> cur = CurFileOf(frame, hotX, hotY);
        PutTag(list, "icon");
        Put32(list, static_cast<std::uint32_t>(cur.size()));
        list.insert(list.end(), cur.begin(), cur.end());
        if (cur.size() & 1)
            list.push_back(0);
    }
    std::vector<std::uint8_t> file;
    PutTag(file, "RIFF");
    Put32(file, 0); // filled in below
    PutTag(file, "ACON");
    PutTag(file, "anih");
    Put32(file, 36);
    for (std::uint32_t value :
         {36u, static_cast<std::uint32_t>(frames.size()), static_cast<std::uint32_t>(frames.size()),
          0u, 0u, 0u, 0u, static_cast<std::uint32_t>(jiffies), 1u})
        Put32(file, value);
    PutTag(file, "LIST");
    Put32(file, static_cast<std::uint32_t>(list.size()));
    file.insert(file.end(), list.begin(), list.end());
    const std::uint32_t riff = static_cast<std::uint32_t>(file.size() - 8);
    for (int i = 0; i < 4; ++i)
        file[4 + i] = static_cast<std::uint8_t>(riff >> (8 * i));
    return file;
}

Picture LoadingBar() {
    Picture picture = Blank(256, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 256; ++x)
            Set(picture, x, y, 230 - x / 4, 150 + x / 6 - 3 * std::abs(y - 8), 40,
                255 - 254 * x / 255);
    return picture;
}

std::vector<InterfaceFile> InterfaceFiles() {
    std::vector<InterfaceFile> files;
    files.push_back({"GUI/Cursors/Pointer.cur", CurFileOf(CursorPicture(1, 0), 1, 1)});
    const char* animated[] = {"attack.ani",        "move.ani",   "garrison.ani",
                              "attack_ground.ani", "select.ani", "stop.ani"};
    for (int id = 2; id <= 7; ++id) {
        std::vector<Picture> frames;
        for (int frame = 0; frame < 4; ++frame)
            frames.push_back(CursorPicture(id, frame));
        files.push_back(
            {std::string("GUI/Cursors/") + animated[id - 2], AniFileOf(frames, 15, 15, 8)});
    }
    int hue = 0;
    for (const char* level : {"mainmenu", "level60"}) {
        const std::string stem = std::string("Textures/Interface/StartScreen") + level;
        files.push_back({stem + ".dds", DDSFileOf(StartScreen(hue, false))});
        files.push_back({stem + "_wide.dds", DDSFileOf(StartScreen(hue, true))});
        hue += 3;
    }
    for (const char* scroll : {"intro", "final"})
        for (int k = 0; k < ScrollFrames; ++k) {
            char name[64];
            std::snprintf(name, sizeof name, "Textures/Scroll/%s_%02d.dds", scroll, k);
            files.push_back({name, DDSFileOf(ScrollFrame(scroll[0] == 'i', k))});
        }
    return files;
}

std::vector<InterfacePicture> InterfacePictures() {
    return {
        {"Textures/Interface/LoadingBar.tga", LoadingBar()},
        {"Textures/Interface/LoadingBack.tga", FramedStrip({0, 0, 0}, 0)},
        {"Textures/Interface/LevelLoaded.tga", FramedStrip({40, 90, 40}, 255)},
        {"Textures/Interface/LevelLoadedActive.tga", FramedStrip({70, 200, 80}, 255)},
    };
}

} // namespace VeltaraContent
