// The vehicle models' turret and explosion-point frames and the vehicle
// characters.
#include "ContentVehicleFrames.h"

#include <cstdio>
#include <regex>
#include <set>

namespace VeltaraContent {

namespace {

// The template types whose classes are vehicles (turreted or not), the
// stationary turrets included.
const std::set<std::string>& VehicleTypes() {
    // Built once, on the first call. Lookups are exact and case-sensitive, so a type spelled
    // differently in a template does not count as a vehicle.
    static const std::set<std::string> types = {
        "RussianKatusha",    "RussianT34",       "RussianBMP",       "RussianT690",
        "RussianTOS",        "RussianShershen",  "RussianMedic",     "RussianTech",
        "RussianTurret",     "ChineseTurtle",    "ChineseFlametank", "ChineseArtillery",
        "ChineseWhitetiger", "ChineseType11",    "ChineseBMP",       "ChineseMedic",
        "ChineseTech",       "ChineseGreatQorr", "ChineseTurret",    "ChinesePlane"};
    return types;
}

} // namespace

std::vector<std::string> VehicleCharacterNames(const std::string& templateText) {
    std::vector<std::string> names;
    // The body is matched lazily so that it ends at the first closing tag, and [\s\S] lets it span
    // lines, which a plain dot would not.
    const std::regex unit(R"re(<Unit\s[^>]*Type\s*=\s*"([^"]+)"[^>]*>([\s\S]*?)</Unit>)re");
    const std::regex character(R"re(CharacterName\s*=\s*"([^"]+)")re");
    for (std::sregex_iterator it(templateText.begin(), templateText.end(), unit), end; it != end;
         ++it) {
        // Kept in a named string because the match results point into it and are read after the
        // search.
        const std::string body = (*it)[2].str();
        std::smatch name;
        // A vehicle template without a CharacterName adds nothing, and a character shared by two
        // templates is listed twice.
        if (VehicleTypes().count((*it)[1].str()) && std::regex_search(body, name, character))
            names.push_back(name[1].str());
    }
    return names;
}

std::string VehicleFramesText(double width, double height, double depth) {
    std::string text;
    // Reused for each frame. The matrix's last four numbers hold the translation, so a height of
    // 40 puts the tower at 0,40,0.
    char frame[192];
    // The turret turns about the roof's centre.
    std::snprintf(frame, sizeof frame,
                  "Frame tower {\nFrameTransformMatrix {\n"
                  "1,0,0,0,0,1,0,0,0,0,1,0,0,%g,0,1;\n}\n}\n",
                  height);
    text += frame;
    // The roof's centre, then its four corners a quarter in, then the front.
    const double x = width / 4, z = depth / 4;
    // For a box 80 wide, 40 high and 120 deep, x is 20 and z is 30: the first corner is -20,40,-30
    // and the front point 0,20,60, halfway up the front face.
    const double points[VehicleExplodePoints][3] = {{0, height, 0},  {-x, height, -z},
                                                    {x, height, -z}, {x, height, z},
                                                    {-x, height, z}, {0, height / 2, depth / 2}};
    for (int i = 0; i < VehicleExplodePoints; ++i) {
        char name[32];
        // The first point has no number; the others take their index in two digits, so the last is
        // dummy_explode_05.
        if (i == 0)
            std::snprintf(name, sizeof name, "dummy_explode");
        else
            std::snprintf(name, sizeof name, "dummy_explode_%02d", i);
        std::snprintf(frame, sizeof frame,
                      "Frame %s {\nFrameTransformMatrix {\n"
                      "1,0,0,0,0,1,0,0,0,0,1,0,%g,%g,%g,1;\n}\n}\n",
                      name, points[i][0], points[i][1], points[i][2]);
        text += frame;
    }
    return text;
}

} // namespace VeltaraContent
