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

#include <array>
#include <cmath>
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

std::vector<std::string> CharacterNamesWith(const std::string& templateText,
                                            const std::string& element) {
    std::vector<std::string> names;
    const std::regex unit(R"re(<Unit\s[^>]*>([\s\S]*?)</Unit>)re");
    const std::regex character(R"re(CharacterName\s*=\s*"([^"]+)")re");
    for (std::sregex_iterator it(templateText.begin(), templateText.end(), unit), end; it != end;
         ++it) {
        const std::string body = (*it)[1].str();
        std::smatch name;
        if (body.find(element) != std::string::npos && std::regex_search(body, name, character))
            names.push_back(name[1].str());
    }
    return names;
}

ModelKind KindOf(bool building, bool vehicle, bool flyer) {
    return building  ? ModelKind::Building
           : flyer   ? ModelKind::Aircraft
           : vehicle ? ModelKind::Vehicle
                     : ModelKind::Infantry;
}

SideColour SideColourOf(const std::string& name) {
    // Strong hues that read against grass, sand and rock alike: the Russians
    // blue, the Chinese red, the neutral buildings and wagons pale sand.
    if (name.rfind("rus_", 0) == 0)
        return {0.25, 0.5, 1.0};
    if (name.rfind("chi_", 0) == 0)
        return {1.0, 0.25, 0.15};
    return {0.95, 0.85, 0.55};
}

std::string SideTextureName(const std::string& name) {
    if (name.rfind("rus_", 0) == 0)
        return "unitbox_rus.dds";
    if (name.rfind("chi_", 0) == 0)
        return "unitbox_chi.dds";
    return "unitbox_neu.dds";
}

Picture SideTexture(const SideColour& colour, bool damaged) {
    // Panels of 8 texels with darker seams; the left half the side's colour,
    // the right half (heads, turrets, wings, roofs) the same paler. Badly hurt,
    // the colours go dark, still the side's, with a bright crack every 16
    // texels, so a damaged unit still shows its side against the ground.
    Picture picture;
    picture.Width = picture.Height = 32;
    picture.Pixels.reserve(32 * 32 * 4);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const double shade = x % 8 == 0 || y % 8 == 0 ? 0.7 : 1.0;
            const bool pale = x >= 16;
            const bool crack = damaged && ((x + y) % 16 == 0 || (x - y + 32) % 16 == 0);
            for (double c : {colour.Red, colour.Green, colour.Blue}) {
                double value = (pale ? 0.55 + 0.45 * c : c) * shade;
                if (damaged)
                    value = crack ? 1.0 : value * 0.5;
                picture.Pixels.push_back(static_cast<std::uint8_t>(value * 255.0 + 0.5));
            }
            picture.Pixels.push_back(255);
        }
    return picture;
}

namespace {

// The parts share one material (one draw a unit); each takes its half of the
// side's texture: the body the left, the second part the paler right.
double PartU(double u, int part) {
    return 0.5 * part + 0.5 * (0.04 + 0.92 * u);
}

// One mesh of flat-shaded parts: each face has vertices and a normal of its
// own, so the sun lights a box's sides apart.
struct MeshBuilder {
    std::vector<std::array<double, 3>> Positions, Normals;
    std::vector<std::array<double, 2>> Coords;
    std::vector<std::array<int, 3>> Faces;
    std::vector<int> Materials;

    void Quad(const std::array<std::array<double, 3>, 4>& corners,
              const std::array<double, 3>& normal, int material) {
        const int first = int(Positions.size());
        const double uv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
        for (int i = 0; i < 4; ++i) {
            Positions.push_back(corners[std::size_t(i)]);
            Normals.push_back(normal);
            Coords.push_back({PartU(uv[i][0], material), uv[i][1]});
        }
        Faces.push_back({first, first + 1, first + 2});
        Faces.push_back({first, first + 2, first + 3});
        Materials.push_back(0);
        Materials.push_back(0);
    }

    // A box from (x0, y0, z0) to (x1, y1, z1), faces wound clockwise seen
    // from outside (the front faces of a left-handed view).
    void Box(double x0, double x1, double y0, double y1, double z0, double z1, int material) {
        Quad({{{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}}}, {0, 0, -1}, material);
        Quad({{{x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, {x0, y0, z1}}}, {0, 0, 1}, material);
        Quad({{{x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, {x0, y0, z0}}}, {-1, 0, 0}, material);
        Quad({{{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}}, {1, 0, 0}, material);
        Quad({{{x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}}}, {0, 1, 0}, material);
        Quad({{{x0, y0, z1}, {x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}}}, {0, -1, 0}, material);
    }

    // A four-sided roof from the rectangle at height y0 up to its apex.
    void Roof(double x, double z, double y0, double y1, int material) {
        const std::array<double, 3> apex = {0, y1, 0};
        const std::array<std::array<double, 3>, 4> base = {
            {{-x, y0, -z}, {-x, y0, z}, {x, y0, z}, {x, y0, -z}}};
        const double rise = y1 - y0;
        const std::array<std::array<double, 3>, 4> normals = {
            {{-rise, x, 0}, {0, z, rise}, {rise, x, 0}, {0, z, -rise}}};
        for (int i = 0; i < 4; ++i) {
            const std::array<double, 3>& a = base[std::size_t(i)];
            const std::array<double, 3>& b = base[std::size_t((i + 1) % 4)];
            std::array<double, 3> n = normals[std::size_t(i)];
            const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            for (double& c : n)
                c /= length;
            const int first = int(Positions.size());
            for (const auto& p : {a, apex, b}) {
                Positions.push_back(p);
                Normals.push_back(n);
            }
            Coords.push_back({PartU(0, material), 1});
            Coords.push_back({PartU(0.5, material), 0});
            Coords.push_back({PartU(1, material), 1});
            Faces.push_back({first, first + 1, first + 2});
            Materials.push_back(0);
        }
    }
};

std::string Vectors(const std::vector<std::array<double, 3>>& list) {
    std::string t = std::to_string(list.size()) + ";\n";
    for (const auto& v : list)
        t += Number(v[0]) + "," + Number(v[1]) + "," + Number(v[2]) + ";\n";
    return t;
}

std::string FaceList(const std::vector<std::array<int, 3>>& faces) {
    std::string t = std::to_string(faces.size()) + ";\n";
    for (const auto& f : faces)
        t += "3," + std::to_string(f[0]) + "," + std::to_string(f[1]) + "," + std::to_string(f[2]) +
             ";\n";
    return t;
}

std::string MaterialText(const std::string& texture) {
    // The game draws every appearance through an effect; the colours are the
    // texture's.
    return "Material {\n1,1,1,1;\n8;\n1,1,1;\n0,0,0;\nEffectInstance {\n\"StaticMesh.fx\";\n"
           "EffectParamString {\n\"g_texDiffuse\";\n\"" +
           texture + "\";\n}\n}\n}\n";
}

} // namespace

std::string UnitModelText(const std::string& name, bool building, bool vehicle, bool flyer,
                          bool bunker) {
    // The size comes from the name and stays what it was: a foot soldier's and
    // a building's footprint on the path grid are taken from the model's box.
    const std::uint32_t hash = Hash(name);
    const double width = 40 + hash % 121;         // 40 to 160 units
    const double height = 60 + (hash >> 8) % 141; // 60 to 200
    const double depth = 40 + (hash >> 16) % 121;
    const double x = width / 2, z = depth / 2;
    // Every shape fills the same box: its bounds are the unit's.
    MeshBuilder mesh;
    switch (KindOf(building || bunker, vehicle, flyer)) {
    case ModelKind::Infantry: // a body and a pale head
        mesh.Box(-x, x, 0, height * 0.72, -z, z, 0);
        mesh.Box(-x * 0.5, x * 0.5, height * 0.72, height, -z * 0.5, z * 0.5, 1);
        break;
    case ModelKind::Vehicle: // a hull and a turret set back
        mesh.Box(-x, x, 0, height * 0.55, -z, z, 0);
        mesh.Box(-x * 0.55, x * 0.55, height * 0.55, height, -z * 0.6, z * 0.25, 1);
        break;
    case ModelKind::Aircraft: // a fuselage, wings and a tail fin
        mesh.Box(-x * 0.3, x * 0.3, 0, height * 0.6, -z, z, 0);
        mesh.Box(-x, x, height * 0.3, height * 0.45, -z * 0.35, z * 0.2, 1);
        mesh.Box(-x * 0.08, x * 0.08, height * 0.6, height, -z, -z * 0.6, 1);
        break;
    case ModelKind::Building: // walls under a pale roof
        mesh.Box(-x, x, 0, height * 0.65, -z, z, 0);
        mesh.Roof(x, z, height * 0.65, height, 1);
        break;
    }
    std::string t = "xof 0303txt 0032\n";
    t += "AnimTicksPerSecond {\n" + std::to_string(TicksPerSecond) + ";\n}\n";
    t += "Frame " + name + " {\nFrameTransformMatrix {\n" + Matrix(0, 0, 0) + "\n}\n";
    t += "Mesh Body {\n" + Vectors(mesh.Positions) + FaceList(mesh.Faces);
    t += "MeshNormals {\n" + Vectors(mesh.Normals) + FaceList(mesh.Faces) + "}\n";
    t += "MeshTextureCoords {\n" + std::to_string(mesh.Coords.size()) + ";\n";
    for (const auto& c : mesh.Coords)
        t += Number(c[0]) + "," + Number(c[1]) + ";\n";
    t += "}\n";
    t += "MeshMaterialList {\n1;\n" + std::to_string(mesh.Materials.size()) + ";\n";
    for (int material : mesh.Materials)
        t += std::to_string(material) + ";\n";
    t += MaterialText(SideTextureName(name));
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
