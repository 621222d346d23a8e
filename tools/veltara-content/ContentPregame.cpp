// The pre-game interface's pictures: dark steel panels with a lit frame, the
// list panel with its six row plates, buttons as framed plates and small
// check boxes.
#include "ContentPregame.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "ContentSounds.h"

namespace VeltaraContent {

namespace {

Picture Filled(int width, int height, Rgba c) {
    Picture picture;
    picture.Width = width;
    picture.Height = height;
    picture.Pixels.resize(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < picture.Pixels.size(); i += 4) {
        picture.Pixels[i] = static_cast<std::uint8_t>(c.R);
        picture.Pixels[i + 1] = static_cast<std::uint8_t>(c.G);
        picture.Pixels[i + 2] = static_cast<std::uint8_t>(c.B);
        picture.Pixels[i + 3] = static_cast<std::uint8_t>(c.A);
    }
    return picture;
}

void Frame(Picture& picture, int x0, int y0, int x1, int y1, Rgba c) {
    for (int x = x0; x <= x1; ++x) {
        Put(picture, x, y0, c);
        Put(picture, x, y1, c);
    }
    for (int y = y0; y <= y1; ++y) {
        Put(picture, x0, y, c);
        Put(picture, x1, y, c);
    }
}

// A panel shaded top to bottom with a two-pixel lit frame.
Picture Panel(int width, int height, Rgba top, Rgba bottom, Rgba frame) {
    Picture picture = Filled(width, height, top);
    for (int y = 0; y < height; ++y) {
        const int t = height > 1 ? y * 255 / (height - 1) : 0;
        const Rgba c{top.R + (bottom.R - top.R) * t / 255, top.G + (bottom.G - top.G) * t / 255,
                     top.B + (bottom.B - top.B) * t / 255, top.A + (bottom.A - top.A) * t / 255};
        for (int x = 0; x < width; ++x)
            Put(picture, x, y, c);
    }
    Frame(picture, 0, 0, width - 1, height - 1, frame);
    Frame(picture, 1, 1, width - 2, height - 2, frame);
    return picture;
}

constexpr Rgba SteelTop{38, 46, 58, 235}, SteelBottom{18, 22, 30, 235};
constexpr Rgba Brass{190, 150, 70, 255};

// The title panel: a tall banner with a diagonal sheen and bars.
Picture TitlePanel() {
    Picture picture = Panel(105, 165, {30, 36, 48, 200}, {10, 12, 18, 200}, Brass);
    for (int y = 8; y < 157; ++y)
        for (int x = 8; x < 97; ++x)
            if ((x + y) % 24 < 2)
                Put(picture, x, y, {70, 80, 96, 200});
    for (int k = 0; k < 3; ++k)
        for (int x = 14; x < 91; ++x)
            for (int y = 20 + 10 * k; y < 23 + 10 * k; ++y)
                Put(picture, x, y, Brass);
    return picture;
}

// The load and save list: six row plates on the left two thirds, a thumbnail
// slot before each (the rows follow the screen's 53 / 430 spacing).
Picture ListPanel() {
    // Opaque: the in-game menu it opens from must not show through.
    Picture picture = Panel(141, 125, {SteelTop.R, SteelTop.G, SteelTop.B, 255},
                            {SteelBottom.R, SteelBottom.G, SteelBottom.B, 255}, Brass);
    for (int k = 0; k < 6; ++k) {
        const int y0 = 14 + k * 154 / 10, y1 = y0 + 11;
        Frame(picture, 31, y0, 132, y1, {90, 100, 120, 255});
        Frame(picture, 9, y0 + 1, 25, y1 - 1, {120, 110, 80, 255});
    }
    return picture;
}

// A message box: the panel with one or two button wells at the bottom right.
Picture MessageBox(bool twoButtons) {
    Picture picture = Panel(110, 82, SteelTop, SteelBottom, Brass);
    Frame(picture, 6, 8, 103, 58, {70, 80, 96, 255});
    if (twoButtons)
        Frame(picture, 51, 69, 74, 78, {120, 110, 80, 255});
    Frame(picture, 80, 69, 103, 78, {120, 110, 80, 255});
    return picture;
}

// The difficulty panel: three choice rows and the two button wells.
Picture DifficultyPanel() {
    Picture picture = Panel(115, 97, SteelTop, SteelBottom, Brass);
    for (int k = 0; k < 3; ++k) {
        const int y0 = 12 + k * 20;
        Frame(picture, 9, y0, 104, y0 + 17, {90, 100, 120, 255});
    }
    Frame(picture, 53, 83, 77, 92, {120, 110, 80, 255});
    Frame(picture, 82, 83, 106, 92, {120, 110, 80, 255});
    return picture;
}

Picture Button(bool lit) {
    return lit ? Panel(64, 24, {70, 96, 60, 255}, {30, 50, 28, 255}, {120, 240, 120, 255})
               : Panel(64, 24, {60, 66, 78, 255}, {28, 32, 40, 255}, Brass);
}

// The options pages' arrows: a brass (or, lit, green) triangle on a plate.
Picture Arrow(bool right, bool lit) {
    Picture picture =
        lit ? Panel(18, 18, {70, 96, 60, 255}, {30, 50, 28, 255}, {120, 240, 120, 255})
            : Panel(18, 18, {60, 66, 78, 255}, {28, 32, 40, 255}, Brass);
    const Rgba tip = lit ? Rgba{200, 255, 200, 255} : Rgba{230, 200, 120, 255};
    for (int dx = 0; dx < 6; ++dx) {
        const int reach = 5 - dx, x = right ? 6 + dx : 11 - dx;
        for (int y = 9 - reach; y <= 8 + reach; ++y)
            Put(picture, x, y, tip);
    }
    return picture;
}

// The skirmish screen's side boxes: a framed well, lit on hover, with a
// green mark when checked.
Picture CheckBox(bool hover, bool checked) {
    Picture picture = Panel(27, 27, {24, 28, 36, 255}, {12, 14, 20, 255},
                            hover ? Rgba{120, 240, 120, 255} : Brass);
    if (checked)
        for (int y = 7; y < 20; ++y)
            for (int x = 7; x < 20; ++x)
                Put(picture, x, y, {90, 220, 100, 255});
    return picture;
}

} // namespace

std::vector<InterfacePicture> PregamePictures() {
    std::vector<InterfacePicture> pictures = {
        {"GUI/Pregame/MainMenu/HUD.tga", TitlePanel()},
        {"GUI/Pregame/MainMenu/LoadSaveBackground.tga", ListPanel()},
        {"GUI/Pregame/Dialog/MsgBoxYesNo.tga", MessageBox(true)},
        {"GUI/Pregame/Dialog/MsgBoxOk.tga", MessageBox(false)},
        {"GUI/Pregame/Dialog/diff_level.tga", DifficultyPanel()},
        {"GUI/Common/empty.tga", Filled(4, 4, {0, 0, 0, 0})},
        {"GUI/Common/check.tga", CheckBox(false, false)},
        {"GUI/Common/check_active.tga", CheckBox(true, false)},
        {"GUI/Common/checked.tga", CheckBox(false, true)},
    };
    // In a match the game's folder is the HUD's "GUI/MainPanel": the same
    // pages (options, save and load, objectives) find their buttons there.
    for (const std::string folder : {"GUI/Common/", "GUI/MainPanel/Common/"}) {
        pictures.push_back({folder + "button.tga", Button(false)});
        pictures.push_back({folder + "button_active.tga", Button(true)});
        pictures.push_back({folder + "left.tga", Arrow(false, false)});
        pictures.push_back({folder + "left_active.tga", Arrow(false, true)});
        pictures.push_back({folder + "right.tga", Arrow(true, false)});
        pictures.push_back({folder + "right_active.tga", Arrow(true, true)});
    }
    return pictures;
}

std::vector<InterfaceFile> PregameFiles() {
    // The intro scroll's music: a low tone long enough for its first lines.
    return {{"Music/intro.wav", ToneWav(4.0, 220.0, 11025)}};
}

} // namespace VeltaraContent
