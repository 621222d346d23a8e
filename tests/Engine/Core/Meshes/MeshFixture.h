// Engine meshes built in code for the mesh, conversion and entity tests: a
// segment filled from positions and corner lists, and the unit cube (eight
// shared corners, twelve outward faces wound clockwise as seen from outside).
#pragma once

#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"

namespace MeshTesting {

using namespace Zelkor;

// Fills a segment's arrays (engine allocator, zero-filled) from positions
// and faces; every vertex points at its own record, corner normals are
// marked "use the vertex normal", and each face gets the given material.
inline void FillSegment(ZKSegment* segment, const std::vector<D3DXVECTOR3>& positions,
                        const std::vector<std::array<int, 3>>& faces,
                        const std::vector<ZKMaterial*>& materials) {
    const int nv = int(positions.size()), nf = int(faces.size());
    segment->NumVertices = nv;
    segment->NumFaces = nf;
    segment->Vertices = static_cast<ZK_VERTEX*>(ZK.malloc(sizeof(ZK_VERTEX) * std::size_t(nv)));
    segment->VertexData =
        static_cast<ZK_VERTEX_DATA*>(ZK.malloc(sizeof(ZK_VERTEX_DATA) * std::size_t(nv)));
    segment->Faces = static_cast<ZK_FACE*>(ZK.malloc(sizeof(ZK_FACE) * std::size_t(nf)));
    for (int i = 0; i < nv; ++i) {
        ZK_VERTEX& v = segment->Vertices[i];
        v.x = positions[std::size_t(i)].x, v.y = positions[std::size_t(i)].y,
        v.z = positions[std::size_t(i)].z;
        v.Data = &segment->VertexData[i];
    }
    for (int k = 0; k < nf; ++k) {
        ZK_FACE& f = segment->Faces[k];
        f.Material = f.Material2 = materials[std::size_t(k) % materials.size()];
        for (int c = 0; c < 3; ++c) {
            const int index = faces[std::size_t(k)][std::size_t(c)];
            f.Vertices[c] = &segment->Vertices[index];
            f.Indices[c] = index;
            f.NormalX[c] = f.NormalY[c] = f.NormalZ[c] = FLT_MAX;
            f.Colors[c] = 0xFFFFFF;
        }
    }
}

// Corner i of the cube: x from bit 0, y from bit 1, z from bit 2 (-h or +h).
inline std::vector<D3DXVECTOR3> CubeCorners(float h) {
    std::vector<D3DXVECTOR3> corners;
    for (int i = 0; i < 8; ++i)
        corners.emplace_back(i & 1 ? h : -h, i & 2 ? h : -h, i & 4 ? h : -h);
    return corners;
}

// Each side as a quad a, b, c, d (clockwise from outside): faces (a, b, c)
// and (a, c, d); sides -z, +z, -x, +x, -y, +y.
inline std::vector<std::array<int, 3>> CubeFaces() {
    const int quads[6][4] = {{0, 2, 3, 1}, {5, 7, 6, 4}, {4, 6, 2, 0},
                             {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}};
    std::vector<std::array<int, 3>> faces;
    for (const auto& q : quads) {
        faces.push_back({q[0], q[1], q[2]});
        faces.push_back({q[0], q[2], q[3]});
    }
    return faces;
}

// Texture coordinates of a side's quad corners a, b, c, d.
inline void CubeTexCoords(ZKSegment* segment) {
    const float u[4] = {0, 0, 1, 1}, v[4] = {1, 0, 0, 1};
    const int corner[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (int k = 0; k < segment->NumFaces; ++k)
        for (int c = 0; c < 3; ++c) {
            segment->Faces[k].u[c] = u[corner[k % 2][c]];
            segment->Faces[k].v[c] = v[corner[k % 2][c]];
        }
}

// A cube object of half size h named `name`: one segment "Body", normals,
// box and texture coordinates; with `faceted` every corner carries its
// face's normal (so sides do not share vertices after conversion).
inline ZKObject* MakeCube(const char* name, ZKMaterial* material, float h = 1.0f,
                          bool faceted = true) {
    auto* object = static_cast<ZKObject*>(ZK.CreateResource(name, ZK_RESOURCE_OBJECT));
    ZKSegment* segment = object->AddSegment("Body");
    FillSegment(segment, CubeCorners(h), CubeFaces(), {material});
    CubeTexCoords(segment);
    object->InitializeFaceNormals();
    object->InitializeVertexNormals();
    if (faceted) {
        for (int k = 0; k < segment->NumFaces; ++k) {
            ZK_FACE& f = segment->Faces[k];
            for (int c = 0; c < 3; ++c) {
                f.NormalX[c] = f.FaceNormal[0];
                f.NormalY[c] = f.FaceNormal[1];
                f.NormalZ[c] = f.FaceNormal[2];
            }
        }
    }
    object->CalculateBoundingBox();
    return object;
}

// The same cube with four vertices of its own per side (24 in all), so that
// vertex normals are the sides' normals on every drawing path.
inline ZKObject* MakeBlock(const char* name, ZKMaterial* material, float h = 1.0f) {
    auto* object = static_cast<ZKObject*>(ZK.CreateResource(name, ZK_RESOURCE_OBJECT));
    ZKSegment* segment = object->AddSegment("Body");
    const std::vector<D3DXVECTOR3> corners = CubeCorners(h);
    const std::vector<std::array<int, 3>> shared = CubeFaces();
    std::vector<D3DXVECTOR3> positions;
    std::vector<std::array<int, 3>> faces;
    for (std::size_t side = 0; side < 6; ++side) {
        const std::array<int, 3>& a = shared[2 * side];
        const std::array<int, 3>& b = shared[2 * side + 1];
        const int base = int(positions.size());
        for (int corner : {a[0], a[1], a[2], b[2]})
            positions.push_back(corners[std::size_t(corner)]);
        faces.push_back({base, base + 1, base + 2});
        faces.push_back({base, base + 2, base + 3});
    }
    FillSegment(segment, positions, faces, {material});
    CubeTexCoords(segment);
    object->InitializeFaceNormals();
    object->InitializeVertexNormals();
    object->CalculateBoundingBox();
    return object;
}

} // namespace MeshTesting
