#include "ContentStatistics.h"

#include <cstdint>

#include "ContentFrames.h"
#include "ContentSounds.h"

namespace VeltaraContent {

namespace {

// The picture's side: 128 texels for 1024 units.
constexpr int Side = 128;
constexpr int UnitsPerTexel = 1024 / Side;

// A rectangle given in units (left, top, right, bottom), filled and framed.
void Well(Picture& picture, int left, int top, int right, int bottom, Rgba fill, Rgba frame) {
    const int x0 = left / UnitsPerTexel, y0 = top / UnitsPerTexel;
    const int x1 = right / UnitsPerTexel, y1 = bottom / UnitsPerTexel;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            Put(picture, x, y, x == x0 || x == x1 || y == y0 || y == y1 ? frame : fill);
}

// The statistics panel of one side: shaded from the side's colour at the top
// to dark steel, a lit frame round the shown part, the side's mark between
// the play-time wells.
Picture Panel(bool humans) {
    const Rgba top = humans ? Rgba{120, 36, 30, 255} : Rgba{26, 96, 74, 255};
    const Rgba bottom{16, 20, 28, 255};
    const Rgba brass = humans ? Rgba{214, 170, 80, 255} : Rgba{200, 190, 110, 255};
    const Rgba well{10, 12, 18, 255}, plate{34, 40, 52, 255};
    Picture picture;
    picture.Width = picture.Height = Side;
    picture.Pixels.resize(static_cast<std::size_t>(Side) * Side * 4);
    const int shownW = 902 / UnitsPerTexel, shownH = 826 / UnitsPerTexel;
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x) {
            const int t = y * 255 / (shownH - 1 > 0 ? shownH - 1 : 1);
            const int k = t > 255 ? 255 : t;
            Put(picture, x, y,
                {top.R + (bottom.R - top.R) * k / 255, top.G + (bottom.G - top.G) * k / 255,
                 top.B + (bottom.B - top.B) * k / 255, 255});
        }
    for (int x = 0; x < shownW; ++x) {
        Put(picture, x, 0, brass);
        Put(picture, x, shownH - 1, brass);
    }
    for (int y = 0; y < shownH; ++y) {
        Put(picture, 0, y, brass);
        Put(picture, shownW - 1, y, brass);
    }
    // The result band, the two play-time wells, the counter rows.
    Well(picture, 200, 83, 619, 155, well, brass);
    Well(picture, 111, 231, 233, 286, well, brass);
    Well(picture, 658, 230, 781, 288, well, brass);
    const int rows[] = {333, 386, 441, 496, 549, 604};
    for (int y : rows) {
        Well(picture, 131, y, 262, y + 34, well, plate);
        Well(picture, 268, y, 633, y + 34, plate, plate);
        Well(picture, 637, y, 768, y + 34, well, plate);
    }
    Well(picture, 389, 756, 504, 781, well, brass);
    // The side's mark: a diamond for the humans, a ring for the others.
    const int cx = 446 / UnitsPerTexel, cy = 258 / UnitsPerTexel, r = 24 / UnitsPerTexel + 1;
    for (int y = -r; y <= r; ++y)
        for (int x = -r; x <= r; ++x) {
            const int d = humans ? (x < 0 ? -x : x) + (y < 0 ? -y : y) : x * x + y * y;
            const bool on = humans ? d <= r : d <= r * r && d >= (r - 1) * (r - 1);
            if (on)
                Put(picture, cx + x, cy + y, brass);
        }
    return picture;
}

// The exit button: a framed plate, lit green when active.
Picture ExitButton(bool lit) {
    const Rgba fill = lit ? Rgba{60, 110, 56, 255} : Rgba{50, 56, 68, 255};
    const Rgba frame = lit ? Rgba{140, 240, 130, 255} : Rgba{190, 150, 70, 255};
    Picture picture;
    picture.Width = 64;
    picture.Height = 16;
    picture.Pixels.resize(64 * 16 * 4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x)
            Put(picture, x, y, x < 2 || x > 61 || y < 2 || y > 13 ? frame : fill);
    return picture;
}

} // namespace

std::vector<InterfacePicture> StatisticsPictures() {
    return {
        {"GUI/Statistics/button_exit.tga", ExitButton(false)},
        {"GUI/Statistics/button_exit_active.tga", ExitButton(true)},
    };
}

std::vector<InterfaceFile> StatisticsFiles() {
    // Short tones, low for a defeat: enough to hear which one started.
    return {
        {"GUI/Statistics/victory_rus.dds", DDSFileOf(Panel(true))},
        {"GUI/Statistics/victory_chs.dds", DDSFileOf(Panel(false))},
        {"Music/lose.wav", ToneWav(2.0, 196.0, 11025)},
        {"Music/russvictory.wav", ToneWav(2.0, 330.0, 11025)},
        {"Music/chinavictory.wav", ToneWav(2.0, 294.0, 11025)},
    };
}

} // namespace VeltaraContent
