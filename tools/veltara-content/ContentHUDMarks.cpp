#include "ContentHUDMarks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "ContentEnvironment.h"
#include "ContentSounds.h"

namespace VeltaraContent {

namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// ARGB: a framed plate, lighter when highlighted.
Texels Plate(int width, int height, std::uint32_t fill, std::uint32_t frame) {
    Texels picture{width, height, std::vector<std::uint32_t>(std::size_t(width) * height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool edge = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            picture.Pixels[std::size_t(y) * width + x] = edge ? frame : fill;
        }
    return picture;
}

// A tick box, with a green tick when checked.
Texels TickBox(bool checked) {
    Texels box = Plate(17, 17, 0xC0202020u, 0xFFC8C8C8u);
    if (checked)
        for (int x = 3; x < 14; ++x) {
            const int y = x < 7 ? 8 + (x - 3) : 12 - (x - 7) * 8 / 7;
            for (int t = 0; t < 2; ++t)
                box.Pixels[std::size_t(std::min(15, y + t)) * 17 + x] = 0xFF30E030u;
        }
    return box;
}

// The briefing picture: a dusk gradient over a dark field with a horizon line.
Texels BriefingPicture() {
    const int w = 256, h = 256;
    Texels picture{w, h, std::vector<std::uint32_t>(std::size_t(w) * h)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double t = double(y) / (h - 1);
            const auto r = std::uint32_t(40 + 120 * (1 - t)), g = std::uint32_t(30 + 60 * (1 - t)),
                       b = std::uint32_t(50 + 30 * t);
            const bool horizon = y == h * 5 / 8;
            picture.Pixels[std::size_t(y) * w + x] =
                horizon ? 0xFF101010u : 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    return picture;
}

// A unit-type icon: a disc in the side's colour (own blue, enemy red, neutral
// grey), brighter when active, with a mark of one to nine bars for the kind.
Texels TypeIcon(int kind, int side, bool active) {
    const int size = 32;
    const std::uint32_t colours[3] = {0x3060D0u, 0xD03030u, 0x909090u};
    std::uint32_t colour = colours[side];
    if (active)
        colour = ((std::min(255u, ((colour >> 16) & 255) + 60)) << 16) |
                 ((std::min(255u, ((colour >> 8) & 255) + 60)) << 8) |
                 std::min(255u, (colour & 255) + 60);
    Texels icon{size, size, std::vector<std::uint32_t>(std::size_t(size) * size, 0u)};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double dx = x - 15.5, dy = y - 15.5, r = std::sqrt(dx * dx + dy * dy);
            std::uint32_t pixel = 0u;
            if (r < 14.0)
                pixel = 0xE0000000u | colour;
            if (r >= 12.5 && r < 14.0)
                pixel = 0xFF101010u;
            // The kind: bars across the middle.
            const int bar = (x - 6) / 2;
            if (x >= 6 && x < 6 + 2 * kind && (x - 6) % 2 == 0 && y >= 11 && y < 21 && bar < kind)
                pixel = 0xFFFFFFFFu;
            icon.Pixels[std::size_t(y) * size + x] = pixel;
        }
    return icon;
}

} // namespace

std::vector<InterfaceFile> HUDMarkFiles() {
    std::vector<InterfaceFile> files;
    const char* kinds[] = {"infantry",  "heavy_infantry", "vehicle", "heavy_vehicle", "avia",
                           "artillery", "support",        "sniper",  "timeghost"};
    const char* sides[] = {"_rus", "_chi", "_neu"};
    for (int kind = 0; kind < 9; ++kind)
        for (int side = 0; side < 3; ++side)
            for (const bool active : {false, true})
                files.push_back({std::string("GUI/BuffsIcons/") + kinds[kind] + sides[side] +
                                     (active ? "_active" : "") + ".tga",
                                 Bytes(TGAFile(TypeIcon(kind + 1, side, active)))});
    for (const CueTone& cue : MessageCues)
        files.push_back(
            {std::string("Music/cues/") + cue.Key + ".wav", ToneWav(cue.Seconds, 520.0)});
    // The bar's back: a white strip that the HUD tints.
    files.push_back({"GUI/BuffsIcons/HealthBarBack.dds",
                     Bytes(DDSFile(Plate(64, 8, 0xFFFFFFFFu, 0xFFD0D0D0u)))});
    files.push_back({"Music/con_task_new.wav", ToneWav(0.8, 660.0)});
    files.push_back({"Music/con_task_complete.wav", ToneWav(1.0, 880.0)});
    const std::string objectives = "GUI/HUD/Objectives/";
    files.push_back({objectives + "button_objective_sel.tga",
                     Bytes(TGAFile(Plate(500, 22, 0x80305030u, 0xFF60C060u)))});
    files.push_back({objectives + "button_objective_over.tga",
                     Bytes(TGAFile(Plate(500, 22, 0x50304030u, 0xFF90A090u)))});
    files.push_back({objectives + "button_check.tga", Bytes(TGAFile(TickBox(true)))});
    files.push_back({objectives + "button_uncheck.tga", Bytes(TGAFile(TickBox(false)))});
    files.push_back({"Levels/level60/Briefing.txt",
                     Bytes("Commander,\r\n"
                           "the valley beyond the river is held by a forward post of the enemy.\r\n"
                           "Scouts report riflemen, a bunker and armour near the crossing.\r\n"
                           "\r\n"
                           "Gather your forces, take the crossing and hold it until relieved.\r\n"
                           "Good luck.\r\n")});
    files.push_back({"Textures/Interface/Briefing_level60.dds", Bytes(DDSFile(BriefingPicture()))});
    return files;
}

} // namespace VeltaraContent
