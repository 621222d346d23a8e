// The unit models: text .x files written from a few numbers.
#include "ContentModels.h"
#include "ContentSnippets.h"

#include "ContentBaseFrames.h"
#include "ContentBuildingFrames.h"
#include "ContentCharacterTextures.h"
#include "ContentInfantryMotions.h"
#include "ContentSupportUnits.h"
#include "ContentVehicleMotions.h"
#include "ContentAirCost.h"
#include "ContentVehicleFrames.h"

#include <cstdint>
#include <cstdio>
#include <regex>

namespace VeltaraContent {

namespace {

// A stable small number from the name (FNV-1a), so a model never changes
// between runs.
std::uint32_t Hash(const std::string& text) {
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

std::string Matrix(double x, double y, double z) {
    return "1,0,0,0,0,1,0,0,0,0,1,0," + Number(x) + "," + Number(y) + "," + Number(z) + ",1;";
}

} // namespace

std::vector<std::string> CharacterNames(const std::string& templateText) {
    std::vector<std::string> names;
    const std::regex character(R"re(<Character\s[^>]*Name\s*=\s*"([^"]+)")re");
    for (std::sregex_iterator it(templateText.begin(), templateText.end(), character), end;
         it != end; ++it)
        names.push_back((*it)[1].str());
    return names;
}

std::string UnitModelText(const std::string& name, bool building, bool vehicle) {
    const std::uint32_t hash = Hash(name);
    const double width = 40 + hash % 121;         // 40 to 160 units
    const double height = 60 + (hash >> 8) % 141; // 60 to 200
    const double depth = 40 + (hash >> 16) % 121;
    const double x = width / 2, z = depth / 2;
    std::string t = "xof 0303txt 0032\n";
    t += "AnimTicksPerSecond {\n" + std::to_string(TicksPerSecond) + ";\n}\n";
    t += "Frame " + name + " {\nFrameTransformMatrix {\n" + Matrix(0, 0, 0) + "\n}\n";
    t += "Mesh Body {\n8;\n";
    const double corners[8][3] = {{-x, 0, -z},    {x, 0, -z},       {x, 0, z},
                                  {-x, 0, z},     {-x, height, -z}, {x, height, -z},
                                  {x, height, z}, {-x, height, z}};
    for (const auto& c : corners)
        t += Number(c[0]) + "," + Number(c[1]) + "," + Number(c[2]) + ";\n";
    const int faces[12][3] = {{0, 4, 5}, {0, 5, 1}, {1, 5, 6}, {1, 6, 2}, {2, 6, 7}, {2, 7, 3},
                              {3, 7, 4}, {3, 4, 0}, {4, 7, 6}, {4, 6, 5}, {0, 1, 2}, {0, 2, 3}};
    t += "12;\n";
    for (const auto& f : faces)
        t += "3," + std::to_string(f[0]) + "," + std::to_string(f[1]) + "," + std::to_string(f[2]) +
             ";\n";
    // Each corner maps to a corner of the texture, by its x and z sides.
    t += "MeshTextureCoords {\n8;\n0,0;\n1,0;\n1,1;\n0,1;\n0,1;\n1,1;\n1,0;\n0,0;\n}\n";
    t += "MeshMaterialList {\n1;\n12;\n";
    for (int i = 0; i < 12; ++i)
        t += "0;\n";
    const double red = 0.3 + (hash % 7) * 0.1, green = 0.3 + (hash % 5) * 0.1;
    t += "Material {\n" + Number(red) + "," + Number(green) + ",0.4,1;\n8;\n1,1,1;\n0,0,0;\n";
    // The game draws every appearance through an effect.
    t += "EffectInstance {\n\"StaticMesh.fx\";\nEffectParamString {\n\"g_texDiffuse\";\n\"" +
         std::string(UnitTextureName) + "\";\n}\n}\n}\n";
    t += "}\n}\n";
    t += "Frame Top {\nFrameTransformMatrix {\n" + Matrix(0, height, 0) + "\n}\n}\n";
    if (building)
        t += DamageFramesText(width, height, depth);
    if (vehicle)
        t += VehicleFramesText(width, height, depth);
    t += InfantryFramesText(name, width, height, depth);
    t += VehicleWeaponFramesText(name, width, height, depth);
    t += SupportUnitFramesText(name, width, height, depth);
    t += BaseFramesText(name, width, height, depth);
    t += AirCostFramesText(name, width, height, depth);
    t += "}\n";
    // Each set moves the top frame: a bob, a sway, a jolt, a fall. Foot
    // soldiers have their classes' motions instead of the common four.
    std::vector<AnimationLength> sets = InfantryMotions(name);
    if (sets.empty())
        sets = VehicleMotions(name);
    if (sets.empty())
        sets = SupportUnitMotions(name);
    if (sets.empty())
        sets = AirCostMotions(name);
    if (sets.empty())
        sets.assign(std::begin(UnitAnimations), std::end(UnitAnimations));
    for (const AnimationLength& set : sets) {
        const int end = static_cast<int>(set.Seconds * TicksPerSecond);
        const double lift = std::string(set.Name).rfind("A_Die_", 0) == 0 ? -height : height * 0.1;
        t += "AnimationSet " + std::string(set.Name) + " {\nAnimation {\n{ Top }\n";
        t += "AnimationKey {\n2;\n2;\n0;\n3;\n0," + Number(height) + ",0;\n" + std::to_string(end) +
             ";\n3;\n0," + Number(height + lift) + ",0;\n}\n";
        t += "}\n}\n";
    }
    return t;
}

} // namespace VeltaraContent
