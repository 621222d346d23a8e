#include "ContentHUDMarks.h"

#include <algorithm>
#include <cctype>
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

// A cursor decal of 64 x 64 texels: white marks on the ground that the HUD
// tints. `style` 0 cover shield, 1 mine mark, 2 strike target, 3 ghost
// swirl, 4 reconnaissance circle; `phase` turns the animated ones.
Texels CursorDecal(int style, double phase) {
    const int size = 64;
    Texels picture{size, size, std::vector<std::uint32_t>(std::size_t(size) * size)};
    const double pi = 3.14159265358979;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double u = (x + 0.5) / size * 2 - 1, v = (y + 0.5) / size * 2 - 1;
            const double r = std::sqrt(u * u + v * v), a = std::atan2(v, u);
            auto band = [&](double at, double width) {
                return std::max(0.0, 1.0 - std::fabs(r - at) / width);
            };
            double alpha = 0;
            std::uint32_t rgb = 0xFFFFFF;
            switch (style) {
            case 0: // a green ring with four notches towards the camera's side
                alpha = band(0.85, 0.1) * (std::fmod(a + pi, pi / 2) > 0.3 ? 1.0 : 0.3);
                rgb = 0x60FF60;
                break;
            case 1: // a circle with a cross
                alpha = std::max(band(0.8, 0.08),
                                 (std::fabs(u) < 0.05 || std::fabs(v) < 0.05) && r < 0.6 ? 0.9 : 0);
                break;
            case 2: // two rings and a turning cross
                alpha =
                    std::max({band(0.9, 0.06), band(0.45, 0.05),
                              std::fabs(std::sin(2 * (a - phase))) < 0.08 && r < 0.9 ? 0.8 : 0.0});
                break;
            case 3: // a spiral that turns with the phase
                alpha = r < 0.95 ? std::pow(0.5 + 0.5 * std::sin(3 * a + 10 * r - phase), 3) *
                                       (1 - r) * 1.6
                                 : 0;
                break;
            default: // a thin circle
                alpha = band(0.92, 0.05);
                break;
            }
            const auto a8 = std::uint32_t(std::clamp(alpha, 0.0, 1.0) * 255);
            picture.Pixels[std::size_t(y) * size + x] = a8 << 24 | rgb;
        }
    return picture;
}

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
    // Below the GUI folder, where the objectives window's buttons look for them.
    const std::string objectives = "GUI/Objectives/";
    files.push_back({objectives + "button_objective_sel.tga",
                     Bytes(TGAFile(Plate(500, 22, 0x80305030u, 0xFF60C060u)))});
    files.push_back({objectives + "button_objective_over.tga",
                     Bytes(TGAFile(Plate(500, 22, 0x50304030u, 0xFF90A090u)))});
    files.push_back({objectives + "button_check.tga", Bytes(TGAFile(TickBox(true)))});
    files.push_back({objectives + "button_uncheck.tga", Bytes(TGAFile(TickBox(false)))});
    // level60's briefing text is hand-written beside the level's other files.
    files.push_back({"Textures/Interface/Briefing_level60.dds", Bytes(DDSFile(BriefingPicture()))});
    // The cursor decals of the command modes.
    const std::string decals = "Textures/Decals/";
    files.push_back({decals + "Protection_Decal.dds", Bytes(DDSFile(CursorDecal(0, 0)))});
    files.push_back({decals + "SetMine.dds", Bytes(DDSFile(CursorDecal(1, 0)))});
    files.push_back({decals + "AirRecon.dds", Bytes(DDSFile(CursorDecal(4, 0)))});
    for (int frame = 0; frame < 3; ++frame)
        files.push_back({decals + "AirStrike_Frame0" + std::to_string(frame) + ".dds",
                         Bytes(DDSFile(CursorDecal(2, frame * 0.5)))});
    for (int frame = 0; frame < 7; ++frame)
        files.push_back({decals + "TimeGhost_Frame0" + std::to_string(frame) + ".dds",
                         Bytes(DDSFile(CursorDecal(3, frame * 0.9)))});
    return files;
}

namespace {

// An 8-bit mono WAV of a tone with soft ends.
std::vector<std::uint8_t> SmallToneWav(double seconds, double hz, int rate) {
    const int frames = static_cast<int>(seconds * rate);
    std::vector<std::uint8_t> b;
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto put16 = [&](std::uint16_t v) {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto tag = [&](const char* four) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<std::uint8_t>(four[i]));
    };
    tag("RIFF");
    put32(static_cast<std::uint32_t>(36 + frames));
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(static_cast<std::uint32_t>(rate));
    put32(static_cast<std::uint32_t>(rate)); // bytes a second
    put16(1);
    put16(8);
    tag("data");
    put32(static_cast<std::uint32_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const double edge = std::min(1.0, std::min(i, frames - 1 - i) / (0.05 * rate));
        b.push_back(static_cast<std::uint8_t>(
            128 + std::lround(60 * edge * std::sin(2 * M_PI * hz * i / rate))));
    }
    return b;
}

// Characters of UTF-8 text (continuation bytes not counted).
int Characters(const std::string& text) {
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](char ch) {
        return (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    }));
}

bool IsMessageKey(const std::string& key) {
    std::size_t i = 5;
    if (key.rfind("Level", 0) != 0)
        return false;
    const std::size_t digits = i;
    while (i < key.size() && std::isdigit(static_cast<unsigned char>(key[i])))
        ++i;
    if (i == digits || key.compare(i, 3, "Msg") != 0)
        return false;
    i += 3;
    const std::size_t number = i;
    while (i < key.size() && std::isdigit(static_cast<unsigned char>(key[i])))
        ++i;
    return i > number && i == key.size();
}

// The value of attribute name in one element's text, or empty.
std::string Attribute(const std::string& element, const std::string& name) {
    const std::string start = " " + name + "=\"";
    const std::size_t at = element.find(start);
    if (at == std::string::npos)
        return {};
    const std::size_t from = at + start.size(), end = element.find('"', from);
    return end == std::string::npos ? std::string() : element.substr(from, end - from);
}

} // namespace

std::vector<InterfaceFile> VoiceCueFiles(const std::string& templates) {
    std::vector<InterfaceFile> files;
    for (std::size_t at = templates.find("<UIElement"); at != std::string::npos;
         at = templates.find("<UIElement", at + 1)) {
        const std::size_t end = templates.find('>', at);
        if (end == std::string::npos)
            break;
        const std::string element = templates.substr(at, end - at);
        const std::string key = Attribute(element, "Name");
        if (!IsMessageKey(key) || std::any_of(std::begin(MessageCues), std::end(MessageCues),
                                              [&](const CueTone& cue) { return key == cue.Key; }))
            continue;
        // About fifteen characters a second, read aloud; never too short to follow.
        const double seconds = std::clamp(Characters(Attribute(element, "Text")) / 15.0, 2.0, 6.0);
        files.push_back({"Music/cues/" + key + ".wav", SmallToneWav(seconds, 260.0, 800)});
    }
    return files;
}

} // namespace VeltaraContent
