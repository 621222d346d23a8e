// The cover models: boxes for the walls and one frame per place, each turned
// to the way a unit standing there looks (over the wall).
#include "ContentCover.h"
#include "ContentSnippets.h"

#include <cmath>
#include <cstdio>

namespace VeltaraContent {

namespace {

// A place frame at (x, 0, z), turned by yaw degrees about the vertical (row
// vectors: the third row holds sin and cos of the yaw).
std::string PlaceFrame(int number, double x, double z, double yaw) {
    const double r = yaw * 3.14159265358979 / 180.0;
    const double s = std::round(std::sin(r) * 1e6) / 1e6, c = std::round(std::cos(r) * 1e6) / 1e6;
    char text[256];
    std::snprintf(text, sizeof text,
                  "Frame dummy_place_%02d {\nFrameTransformMatrix {\n"
                  "%g,0,%g,0,0,1,0,0,%g,0,%g,0,%g,0,%g,1;\n}\n}\n",
                  number, c, -s, s, c, x, z);
    return text;
}

} // namespace

std::string CoverWallText() {
    // A wall 800 long and 150 high; four places on each side, looking over it.
    std::string t = "xof 0303txt 0032\nFrame CoverWall {\n" + Identity();
    t += BoxMesh("Wall", -400, 0, -50, 400, 150, 50, 0.55, 0.55 * 0.95, 0.55 * 0.85);
    int number = 1;
    for (double x : {-300.0, -100.0, 100.0, 300.0})
        t += PlaceFrame(number++, x, -150, 0);
    for (double x : {-300.0, -100.0, 100.0, 300.0})
        t += PlaceFrame(number++, x, 150, 180);
    return t + "}\n";
}

std::string CoverRuinText() {
    // Two broken walls at a corner; the places stand inside, looking out.
    std::string t = "xof 0303txt 0032\nFrame CoverRuin {\n" + Identity();
    t += BoxMesh("WallNorth", -400, 0, 300, 400, 260, 400, 0.5, 0.5 * 0.95, 0.5 * 0.85);
    t += BoxMesh("WallWest", -400, 0, -400, -300, 180, 300, 0.45, 0.45 * 0.95, 0.45 * 0.85);
    int number = 1;
    for (double x : {-200.0, -50.0, 100.0, 250.0})
        t += PlaceFrame(number++, x, 200, 0);
    for (double z : {-300.0, -150.0, 0.0, 150.0})
        t += PlaceFrame(number++, -200, z, -90);
    return t + "}\n";
}

std::vector<CoverFile> CoverFiles() {
    std::vector<CoverFile> files;
    const auto add = [&](const char* path, const std::string& text) {
        files.push_back({path, std::vector<std::uint8_t>(text.begin(), text.end())});
    };
    add("ZKO/Cover/wall01.x", CoverWallText());
    add("ZKO/Cover/ruin01.x", CoverRuinText());
    return files;
}

} // namespace VeltaraContent
