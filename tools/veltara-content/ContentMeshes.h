// Small triangle meshes of the effect and ability models, written as text .x
// meshes that draw through one effect file with one texture.
#pragma once

#include <string>
#include <vector>

namespace VeltaraContent {

struct EffectMesh {
    std::vector<double> Positions; // x, y, z
    std::vector<double> Uvs;       // u, v
    std::vector<int> Triangles;
    int Add(double x, double y, double z, double u, double v) {
        Positions.insert(Positions.end(), {x, y, z});
        Uvs.insert(Uvs.end(), {u, v});
        return static_cast<int>(Positions.size() / 3 - 1);
    }
    void Quad(int a, int b, int c, int d) { Triangles.insert(Triangles.end(), {a, b, c, a, c, d}); }
};

// The Mesh block (up to its own closing brace) of the named mesh, its numbers
// written by the caller's formatter.
std::string EffectMeshText(const std::string& name, const EffectMesh& mesh,
                           const std::string& texture, const std::string& effectFile,
                           std::string (*number)(double));

} // namespace VeltaraContent
