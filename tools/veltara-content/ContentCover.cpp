// The cover models: boxes for the walls and one frame per place, each turned
// to the way a unit standing there looks (over the wall).
#include "ContentCover.h"

#include <cmath>
#include <cstdio>

namespace VeltaraContent {

namespace {

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string Identity() {
    return "FrameTransformMatrix {\n1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;\n}\n";
}

// A box from (x0, y0, z0) to (x1, y1, z1) as one mesh of one colour.
std::string BoxMesh(const char* name, double x0, double y0, double z0, double x1, double y1,
                    double z1, double shade) {
    std::string t = "Mesh " + std::string(name) + " {\n8;\n";
    const double c[8][3] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1},
                            {x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}};
    for (const auto& v : c)
        t += Number(v[0]) + "," + Number(v[1]) + "," + Number(v[2]) + ";\n";
    t += "12;\n3,0,4,5;\n3,0,5,1;\n3,1,5,6;\n3,1,6,2;\n3,2,6,7;\n3,2,7,3;\n"
         "3,3,7,4;\n3,3,4,0;\n3,4,7,6;\n3,4,6,5;\n3,0,1,2;\n3,0,2,3;\n";
    t += "MeshTextureCoords {\n8;\n0,0;\n1,0;\n1,1;\n0,1;\n0,1;\n1,1;\n1,0;\n0,0;\n}\n";
    t += "MeshMaterialList {\n1;\n12;\n";
    for (int i = 0; i < 12; ++i)
        t += "0;\n";
    t += "Material {\n" + Number(shade) + "," + Number(shade * 0.95) + "," + Number(shade * 0.85) +
         ",1;\n8;\n0.2,0.2,0.2;\n0,0,0;\nEffectInstance {\n\"StaticMeshZKO.fx\";\n}\n}\n}\n}\n";
    return t;
}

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
    t += BoxMesh("Wall", -400, 0, -50, 400, 150, 50, 0.55);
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
    t += BoxMesh("WallNorth", -400, 0, 300, 400, 260, 400, 0.5);
    t += BoxMesh("WallWest", -400, 0, -400, -300, 180, 300, 0.45);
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
