// Scene pieces the host's demonstrations share: flat-coloured or patterned
// textures made in memory, Gouraud-textured two-sided materials, and entities
// built from quads (two faces each, normals from the faces, segment buffers
// made for the device).
#include <array>
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Entity.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"

using namespace Zelkor;

namespace HostGeometry {

// Corners in order around the quad.
using Quad = std::array<D3DXVECTOR3, 4>;

// A square texture from a function of (x, y) in 0..1 giving 0xAARRGGBB.
ZKTexture* MakeTexture(const char* name, int size, std::uint32_t (*texel)(float x, float y)) {
    // The resource is created before the device is checked, so a missing device or a failed
    // CreateTexture still gives the caller a texture object, only without an image and with its
    // size not set here.
    auto* texture = static_cast<ZKTexture*>(ZK.CreateResource(name, ZK_RESOURCE_TEXTURE));
    if (!ZK.Device ||
        FAILED(ZK.Device->CreateTexture(UINT(size), UINT(size), 1, 0, D3DFMT_A8R8G8B8,
                                        D3DPOOL_MANAGED, &texture->D3DTexture, nullptr)))
        return texture;
    texture->Width = texture->Height = size;
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(texture->D3DTexture->LockRect(0, &locked, nullptr, 0))) {
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                // Samples at texel centres, so the function never sees exactly 0 or 1: with size 8
                // the coordinates run from 0.0625 to 0.9375.
                const std::uint32_t c = texel((x + 0.5f) / size, (y + 0.5f) / size);
                // Rows are stepped by Pitch, because the driver may pad a row beyond size * 4
                // bytes.
                std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + x * 4, &c, 4);
            }
        texture->D3DTexture->UnlockRect(0);
    }
    return texture;
}

ZKMaterial* MakeMaterial(const char* name, ZKTexture* texture) {
    auto* material = static_cast<ZKMaterial*>(ZK.CreateResource(name, ZK_RESOURCE_MATERIAL));
    material->SetColor(255, 255, 255);
    material->SetAlpha(255);
    material->Power = 0;
    material->SetTexture(0, texture);
    material->SetRenderMethod(30); // Gouraud-shaded texture
    material->SetTwoSided(1);
    return material;
}

// Each quad gets four vertices of its own and two faces, so three quads make 12 vertices and 6
// faces; corners that coincide between quads are not merged here.
ZKEntity* MakeEntity(const char* name, ZKMaterial* material, const std::vector<Quad>& quads) {
    auto* object = static_cast<ZKObject*>(ZK.CreateResource(name, ZK_RESOURCE_OBJECT));
    ZKSegment* segment = object->AddSegment("Body");
    const int vertices = int(quads.size()) * 4, faces = int(quads.size()) * 2;
    segment->NumVertices = vertices;
    segment->NumFaces = faces;
    segment->Vertices = static_cast<ZK_VERTEX*>(ZK.malloc(sizeof(ZK_VERTEX) * vertices));
    segment->VertexData =
        static_cast<ZK_VERTEX_DATA*>(ZK.malloc(sizeof(ZK_VERTEX_DATA) * vertices));
    segment->Faces = static_cast<ZK_FACE*>(ZK.malloc(sizeof(ZK_FACE) * faces));
    if (!segment->Vertices || !segment->VertexData || !segment->Faces)
        return ZK.CreateEntity(object, name);
    // Indexed by corner: corner 0 takes (0, 1), corner 1 (0, 0), corner 2 (1, 0) and corner 3 (1,
    // 1), so every quad shows the whole texture once, whatever its size.
    const float u[4] = {0, 0, 1, 1}, v[4] = {1, 0, 0, 1};
    for (std::size_t q = 0; q < quads.size(); ++q)
        for (int k = 0; k < 4; ++k) {
            ZK_VERTEX& vertex = segment->Vertices[q * 4 + k];
            vertex = ZK_VERTEX{};
            vertex.x = quads[q][k].x, vertex.y = quads[q][k].y, vertex.z = quads[q][k].z;
            // Vertex and data arrays run in parallel, entry for entry.
            vertex.Data = &segment->VertexData[q * 4 + k];
        }
    // Both triangles share the diagonal from corner 0 to corner 2 and keep the winding of the
    // quad, so the corner order the caller gives decides which way the faces point.
    const int corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (int f = 0; f < faces; ++f) {
        ZK_FACE& face = segment->Faces[f];
        face = ZK_FACE{};
        face.Material = face.Material2 = material;
        for (int c = 0; c < 3; ++c) {
            // f / 2 is the quad and f % 2 its half: face 5 belongs to quad 2, whose vertices start
            // at 8, and uses 8, 10 and 11.
            const int index = (f / 2) * 4 + corners[f % 2][c];
            face.Vertices[c] = &segment->Vertices[index];
            face.Indices[c] = index;
            face.NormalX[c] = face.NormalY[c] = face.NormalZ[c] = FLT_MAX; // the vertex's
            face.Colors[c] = 0xFFFFFF;
            face.u[c] = u[corners[f % 2][c]];
            face.v[c] = v[corners[f % 2][c]];
        }
    }
    // These steps need the positions and face corners filled in above; face normals come first
    // because the vertex normals are derived from them.
    object->InitializeFaceNormals();
    object->InitializeVertexNormals();
    object->CalculateBoundingBox();
    object->ConvertToTnL();
    return ZK.CreateEntity(object, name);
}

} // namespace HostGeometry
