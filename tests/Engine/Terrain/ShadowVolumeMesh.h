// Meshes for the shadow volume tests: an entity of one segment whose one
// vertex buffer holds positions and indices exactly as given (a closed cube
// on shared corners, an open quad), and what a volume's last build wrote.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Meshes/ZK_VertexBuffer.h"
#include "Core/Scene/ZK_Entity.h"
#include "Terrain/Shadows/ZK_Shadow.h"

namespace ShadowVolumeMesh {

using namespace Zelkor;

struct Mesh {
    std::vector<D3DXVECTOR3> positions;
    std::vector<std::uint32_t> indices;
};

// A cube from -1 to 1 on eight shared corners, every face clockwise seen
// from outside (the device's front faces).
inline Mesh Cube() {
    Mesh mesh;
    for (int i = 0; i < 8; ++i)
        mesh.positions.emplace_back(i & 1 ? 1.f : -1.f, i & 2 ? 1.f : -1.f, i & 4 ? 1.f : -1.f);
    const std::uint32_t sides[6][4] = {{0, 2, 3, 1}, {5, 7, 6, 4}, {4, 6, 2, 0},
                                       {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}};
    for (const auto& s : sides)
        for (int c : {0, 1, 2, 0, 2, 3})
            mesh.indices.push_back(s[c]);
    return mesh;
}

// A unit quad in the plane y = 0 (two triangles sharing the diagonal),
// clockwise seen from above.
inline Mesh Quad() {
    return {{{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, {0, 1, 2, 0, 2, 3}};
}

// Vertex layout of the test buffers: position then normal, so that reading
// at the stride matters.
struct Vertex {
    float x, y, z, nx, ny, nz;
};

// An entity of one segment whose one buffer holds the mesh as it is.
inline ZKEntity* MakeEntity(const Mesh& mesh, const char* name) {
    auto* object = static_cast<ZKObject*>(ZK.CreateResource(name, ZK_RESOURCE_OBJECT));
    object->AddSegment("Body");
    object->SegmentBuffers = static_cast<ZK_SEGMENTBUFFER*>(ZK.malloc(sizeof(ZK_SEGMENTBUFFER)));
    ZK_SEGMENTBUFFER& segment = object->SegmentBuffers[0];
    segment = ZK_SEGMENTBUFFER{};
    segment.NumMaterialBuffers = 1;
    segment.MaterialBuffers = static_cast<ZK_MATERIALBUFFER*>(ZK.malloc(sizeof(ZK_MATERIALBUFFER)));
    auto* buffer = new ZKVertexBuffer;
    segment.MaterialBuffers[0] = {nullptr, buffer};
    const long vertices = long(mesh.positions.size()), indices = long(mesh.indices.size());
    EXPECT_TRUE(buffer->CreateBuffer(D3DFVF_XYZ | D3DFVF_NORMAL, sizeof(Vertex), vertices, indices,
                                     0, nullptr));
    buffer->NumVertices = std::int32_t(vertices);
    buffer->NumIndices = std::int32_t(indices);
    buffer->Stride = sizeof(Vertex);
    void* data = ZK.LockVertexBuffer(buffer->GetVertexBuffer());
    if (data) {
        auto* out = static_cast<Vertex*>(data);
        for (std::size_t i = 0; i < mesh.positions.size(); ++i)
            out[i] = {mesh.positions[i].x, mesh.positions[i].y, mesh.positions[i].z, 0, 0, 0};
        ZK.UnlockVertexBuffer(buffer->GetVertexBuffer());
    }
    const bool wide = buffer->IndexBits == 32;
    data = ZK.LockIndexBuffer(buffer->GetIndexBuffer(), indices * (wide ? 4 : 2));
    if (data) {
        for (std::size_t i = 0; i < mesh.indices.size(); ++i) {
            if (wide)
                static_cast<std::uint32_t*>(data)[i] = mesh.indices[i];
            else
                static_cast<std::uint16_t*>(data)[i] = std::uint16_t(mesh.indices[i]);
        }
        ZK.UnlockIndexBuffer(buffer->GetIndexBuffer());
    }
    return ZK.CreateEntity(object, name);
}

// What the last build wrote, from system memory or the volume's vertex buffer.
inline std::vector<D3DXVECTOR3> Written(const ZKShadowVolume& volume) {
    std::vector<D3DXVECTOR3> out;
    if (!volume.Records)
        return out;
    const ZK_SHADOWVOLUME_PART& part = volume.Records[0];
    const D3DXVECTOR3* from = part.Positions;
    void* locked = nullptr;
    if (part.VertexBuffer && SUCCEEDED(part.VertexBuffer->Lock(0, 0, &locked, 0)))
        from = static_cast<const D3DXVECTOR3*>(locked);
    if (from)
        out.assign(from, from + part.NumVertices);
    if (locked)
        part.VertexBuffer->Unlock();
    return out;
}

} // namespace ShadowVolumeMesh
