/*
 * Turns an effect mesh's flat arrays into one text Mesh block, in fixed order: positions, faces,
 * texture coordinates, then a single material that names the effect file and texture.
 */
#include "ContentMeshes.h"

namespace VeltaraContent {

std::string EffectMeshText(const std::string& name, const EffectMesh& mesh,
                           const std::string& texture, const std::string& effectFile,
                           std::string (*number)(double)) {
    // Uvs must hold two numbers for every vertex, since its length is not checked below.
    const std::size_t vertices = mesh.Positions.size() / 3, faces = mesh.Triangles.size() / 3;
    std::string t = "Mesh " + name + "Mesh {\n" + std::to_string(vertices) + ";\n";
    for (std::size_t i = 0; i < vertices; ++i)
        t += number(mesh.Positions[3 * i]) + ";" + number(mesh.Positions[3 * i + 1]) + ";" +
             number(mesh.Positions[3 * i + 2]) + (i + 1 < vertices ? ";,\n" : ";;\n");
    t += std::to_string(faces) + ";\n";
    // Entries end in ";," and the last in ";;", so one Quad(0, 1, 2, 3) gives "3;0,1,2;," then
    // "3;0,2,3;;".
    for (std::size_t i = 0; i < faces; ++i)
        t += "3;" + std::to_string(mesh.Triangles[3 * i]) + "," +
             std::to_string(mesh.Triangles[3 * i + 1]) + "," +
             std::to_string(mesh.Triangles[3 * i + 2]) + (i + 1 < faces ? ";,\n" : ";;\n");
    t += "MeshTextureCoords {\n" + std::to_string(vertices) + ";\n";
    for (std::size_t i = 0; i < vertices; ++i)
        t += number(mesh.Uvs[2 * i]) + ";" + number(mesh.Uvs[2 * i + 1]) +
             (i + 1 < vertices ? ";,\n" : ";;\n");
    t += "}\nMeshMaterialList {\n1;\n" + std::to_string(faces) + ";\n";
    // Every face uses material 0, the only one.
    for (std::size_t i = 0; i < faces; ++i)
        t += i + 1 < faces ? "0,\n" : "0;\n";
    t += "Material {\n1;1;1;1;;\n8;\n1;1;1;;\n0;0;0;;\nEffectInstance {\n\"" + effectFile + "\";\n";
    // The five braces close EffectParamString, EffectInstance, Material, MeshMaterialList and the
    // Mesh itself.
    t += "EffectParamString {\n\"g_texDiffuse\";\n\"" + texture + "\";\n}\n}\n}\n}\n}\n";
    return t;
}

} // namespace VeltaraContent
