// The autohide button (an 11 x 10 green down-pointing chevron on a dark
// plate with a lit rim) and the in-game menu's entry plates.
#include "ContentHUDControls.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace VeltaraContent {

namespace {

Picture AutohideButton() {
    constexpr int W = 11, H = 10;
    Picture picture = Blank(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            std::uint8_t* p = &picture.Pixels[(static_cast<std::size_t>(y) * W + x) * 4];
            const bool rim = x == 0 || y == 0 || x == W - 1 || y == H - 1;
            // The chevron: two strokes meeting at the bottom middle.
            const int row = y - 2;
            const bool chevron =
                row >= 0 && row <= 5 && (std::abs(x - 5) == 5 - row || std::abs(x - 5) == 4 - row);
            if (chevron) {
                p[0] = 60, p[1] = 230, p[2] = 80;
            } else if (rim) {
                p[0] = 120, p[1] = 150, p[2] = 170;
            } else {
                p[0] = 24, p[1] = 30, p[2] = 40;
            }
            p[3] = 255;
        }
    return picture;
}

// An in-game menu entry: a dark translucent plate with a rim, brighter and
// greener while lit; the entry's text is drawn over it.
Picture MenuEntry(bool lit) {
    constexpr int W = 160, H = 32;
    Picture picture = Blank(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            std::uint8_t* p = &picture.Pixels[(static_cast<std::size_t>(y) * W + x) * 4];
            const int edge = std::min(std::min(x, W - 1 - x), std::min(y, H - 1 - y));
            if (edge == 0) {
                p[0] = lit ? 70 : 90, p[1] = lit ? 200 : 110, p[2] = lit ? 90 : 130, p[3] = 255;
            } else if (edge == 1) {
                p[0] = 30, p[1] = lit ? 90 : 45, p[2] = 50, p[3] = 230;
            } else {
                // A soft vertical shade, lighter at the top.
                const int shade = 34 - y / 2;
                p[0] = static_cast<std::uint8_t>(shade);
                p[1] = static_cast<std::uint8_t>(shade + (lit ? 18 : 6));
                p[2] = static_cast<std::uint8_t>(shade + 10);
                p[3] = 200;
            }
        }
    return picture;
}

} // namespace

std::vector<InterfacePicture> HUDControlPictures() {
    return {{"GUI/HUD/MainPanel/hide_hud_btn_active.tga", AutohideButton()},
            {"GUI/HUD/MainPanel/menu_entry.tga", MenuEntry(false)},
            {"GUI/HUD/MainPanel/menu_entry_active.tga", MenuEntry(true)}};
}

} // namespace VeltaraContent
