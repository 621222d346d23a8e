// The scene the shadow techniques' pixel tests share: a box floating over a
// ground quad, both engine entities drawn from their segment buffers, lit
// from the upper left so that the shadow falls beside the box as a camera in
// front of it sees the ground.
#pragma once

#include <cfloat>
#include <array>
#include <cstring>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Entity.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"

namespace ShadowScene {

using namespace Zelkor;

// Light and box: the box's shadow on the ground spans x from -0.5 to 4.5.
inline const D3DXVECTOR3 kLight(-40.0f, 80.0f, 0.0f);
inline const D3DXVECTOR3 kBoxMin(-2.0f, 3.0f, -2.0f), kBoxMax(2.0f, 5.0f, 2.0f);
// Test points on the ground, y = 0. The ray from kLight to kShadowed drops from y = 5 to y = 3
// between x = 0.31 and x = 1.39 at z = 0, so it passes through the box. The ray to kOpen stays
// left of x = -6 and clear of it. Moving the light or the box means working both points out again.
inline const D3DXVECTOR3 kShadowed(3.0f, 0.0f, 0.0f), kOpen(-6.0f, 0.0f, -4.0f);

// A 4 x 4 white texture.
inline ZKTexture* WhiteTexture(const char* name) {
    auto* texture = static_cast<ZKTexture*>(ZK.CreateResource(name, ZK_RESOURCE_TEXTURE));
    // Without a device, or when creation fails, the caller still gets the resource, but with no
    // size set and no texels written.
    if (!ZK.Device || FAILED(ZK.Device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                                      &texture->D3DTexture, nullptr)))
        return texture;
    texture->Width = texture->Height = 4;
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(texture->D3DTexture->LockRect(0, &locked, nullptr, 0))) {
        // Rows are filled one at a time because Pitch may be larger than the 16 bytes that four
        // 32-bit texels take.
        for (int y = 0; y < 4; ++y)
            std::memset(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, 0xFF, 16);
        texture->D3DTexture->UnlockRect(0);
    }
    return texture;
}

// The material and its texture share one name and differ in resource type.
inline ZKMaterial* WhiteMaterial(const char* name, int method) {
    auto* material = static_cast<ZKMaterial*>(ZK.CreateResource(name, ZK_RESOURCE_MATERIAL));
    material->SetColor(255, 255, 255);
    material->SetAlpha(255);
    material->Power = 0;
    material->SetTexture(0, WhiteTexture(name));
    material->SetRenderMethod(method);
    material->SetTwoSided(1);
    return material;
}

// Quads as corner lists (four corners each), drawn from segment buffers.
inline ZKObject* MakeObject(const char* name, ZKMaterial* material,
                            const std::vector<std::array<D3DXVECTOR3, 4>>& quads) {
    auto* object = static_cast<ZKObject*>(ZK.CreateResource(name, ZK_RESOURCE_OBJECT));
    ZKSegment* segment = object->AddSegment("Body");
    // Quads share no vertices, so a box of 6 quads gets 24 vertices and 12 faces, and each side
    // keeps its own corners.
    const int vertices = int(quads.size()) * 4, faces = int(quads.size()) * 2;
    segment->NumVertices = vertices;
    segment->NumFaces = faces;
    segment->Vertices = static_cast<ZK_VERTEX*>(ZK.malloc(sizeof(ZK_VERTEX) * vertices));
    segment->VertexData =
        static_cast<ZK_VERTEX_DATA*>(ZK.malloc(sizeof(ZK_VERTEX_DATA) * vertices));
    segment->Faces = static_cast<ZK_FACE*>(ZK.malloc(sizeof(ZK_FACE) * faces));
    if (!segment->Vertices || !segment->VertexData || !segment->Faces)
        return object;
    // Texture coordinates by corner number: corner 0 is (0, 1), 1 is (0, 0), 2 is (1, 0) and 3 is
    // (1, 1).
    const float u[4] = {0, 0, 1, 1}, v[4] = {1, 0, 0, 1};
    for (std::size_t q = 0; q < quads.size(); ++q)
        for (int k = 0; k < 4; ++k) {
            ZK_VERTEX& vertex = segment->Vertices[q * 4 + k];
            vertex = ZK_VERTEX{};
            vertex.x = quads[q][k].x, vertex.y = quads[q][k].y, vertex.z = quads[q][k].z;
            vertex.Data = &segment->VertexData[q * 4 + k];
        }
    // Both triangles run along the diagonal from corner 0 to corner 2 and keep the winding of the
    // corner list.
    const int corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (int f = 0; f < faces; ++f) {
        ZK_FACE& face = segment->Faces[f];
        face = ZK_FACE{};
        face.Material = face.Material2 = material;
        for (int c = 0; c < 3; ++c) {
            // f / 2 is the quad and f % 2 the triangle in it. For f = 5 and c = 1 that is quad 2,
            // corner 2, so index 8 + 2 = 10.
            const int index = (f / 2) * 4 + corners[f % 2][c];
            face.Vertices[c] = &segment->Vertices[index];
            face.Indices[c] = index;
            face.NormalX[c] = face.NormalY[c] = face.NormalZ[c] = FLT_MAX;
            face.Colors[c] = 0xFFFFFF;
            face.u[c] = u[corners[f % 2][c]];
            face.v[c] = v[corners[f % 2][c]];
        }
    }
    // These calls need the finished vertices and faces, so they follow both loops. The conversion
    // comes last, when normals and bounding box have been worked out.
    object->InitializeFaceNormals();
    object->InitializeVertexNormals();
    object->CalculateBoundingBox();
    object->ConvertToTnL();
    return object;
}

// The corners run clockwise seen from above, in the plane y = 0; half = 10 gives a 20 x 20 quad.
inline ZKEntity* MakeGround(ZKMaterial* material, float half) {
    return ZK.CreateEntity(MakeObject("ground", material,
                                      {{D3DXVECTOR3(-half, 0, -half), D3DXVECTOR3(-half, 0, half),
                                        D3DXVECTOR3(half, 0, half), D3DXVECTOR3(half, 0, -half)}}),
                           "ground");
}

inline ZKEntity* MakeBox(ZKMaterial* material) {
    const D3DXVECTOR3 a = kBoxMin, b = kBoxMax;
    // The bits of i choose the corner: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is (2, 3,
    // 2).
    auto c = [&](int i) {
        return D3DXVECTOR3(i & 1 ? b.x : a.x, i & 2 ? b.y : a.y, i & 4 ? b.z : a.z);
    };
    // Sides in the order z min, z max, x min, x max, y min, y max, each clockwise seen from
    // outside.
    const int sides[6][4] = {{0, 2, 3, 1}, {5, 7, 6, 4}, {4, 6, 2, 0},
                             {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}};
    std::vector<std::array<D3DXVECTOR3, 4>> quads;
    for (const auto& s : sides)
        quads.push_back({c(s[0]), c(s[1]), c(s[2]), c(s[3])});
    return ZK.CreateEntity(MakeObject("box", material, quads), "box");
}

inline void Draw(ZKEntity* entity) {
    entity->Transform();
    entity->Render();
}

} // namespace ShadowScene
