// ZKVertexBuffer on the recording back end: when it builds a D3DX mesh and
// when plain buffers, with which mesh options; the mesh's buffers lent without
// a reference; drawing and its draw count; and the vertex-cache reordering
// with the refreshed 16-bit index copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "Core/Meshes/ZK_VertexBuffer.h"
#include "D3DX/Mesh/D3DX9Mesh.h"
#include "Engine/Core/Pipeline/PipelineFixture.h"
#include "Rendering/Shaders/ZK_VertexShader.h"

namespace VertexBufferTestFile {

namespace {

using namespace Zelkor;

constexpr long kFVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
// 12 bytes of position, 12 of normal and 8 of one texture set make 32, that is 8 floats. The tests
// below step through locked vertices by 8 floats and must change together with this value.
constexpr long kStride = 32;

// The fixture clears the recorder after its own set-up, so Calls finds only what the test body
// caused.
class VertexBufferTest : public PipelineTesting::PipelineFixture {};

TEST_F(VertexBufferTest, MeshOrPlainBuffersByTheSettingsAndTheLayout) {
    ZKVertexShader builtIn; // no text: the built-in declaration of its format
    builtIn.VertexFormat = 1;
    struct Case {
        const char* What;
        int UseMeshObjects, Index32, WriteOnly;
        long Format, Software;
        ZKVertexShader* Shader;
        bool Mesh;
        DWORD Options; // the mesh's options
    };
    // kFVF is 0x112, so its low bit is free. Setting it (0x113) says that the shader's declaration
    // gives the layout; without a shader there is none to build a mesh from, and plain buffers are
    // expected.
    const Case cases[] = {
        {"format code", 1, 0, 0, kFVF, 0, nullptr, true, D3DXMESH_MANAGED},
        {"32-bit write-only software", 1, 1, 1, kFVF, 1, nullptr, true,
         D3DXMESH_MANAGED | D3DXMESH_32BIT | D3DXMESH_VB_WRITEONLY | D3DXMESH_SOFTWAREPROCESSING},
        {"declared layout", 1, 0, 0, kFVF | 1, 0, &builtIn, true, D3DXMESH_MANAGED},
        {"declared without a declaration", 1, 0, 0, kFVF | 1, 0, nullptr, false, 0},
        {"meshes off", 0, 0, 0, kFVF, 0, nullptr, false, 0},
    };
    for (const Case& c : cases) {
        // The settings must be in place before CreateBuffer, which picks mesh or plain buffers and
        // the index width from them.
        ZK.Settings.UseMeshObjects = std::uint8_t(c.UseMeshObjects);
        ZK.Settings.Index32 = c.Index32;
        ZK.Settings.WriteOnlyBuffers = c.WriteOnly;
        ZK.Caps.HardwareTnL = 1;
        ZKVertexBuffer vb;
        ASSERT_TRUE(vb.CreateBuffer(c.Format, kStride, 4, 6, c.Software, c.Shader)) << c.What;
        EXPECT_EQ(vb.Software, c.Software) << c.What;
        EXPECT_EQ(vb.IndexBits, c.Index32 ? 32 : 16) << c.What;
        ASSERT_NE(vb.GetVertexBuffer(), nullptr) << c.What;
        ASSERT_NE(vb.GetIndexBuffer(), nullptr) << c.What;
        if (c.Mesh) {
            ASSERT_NE(vb.Mesh, nullptr) << c.What;
            EXPECT_EQ(vb.VertexBuffer, nullptr) << c.What;
            EXPECT_EQ(vb.Mesh->GetOptions(), c.Options) << c.What;
            // Six indices at three to a face.
            EXPECT_EQ(vb.Mesh->GetNumFaces(), 2u) << c.What;
            EXPECT_EQ(vb.Mesh->GetNumVertices(), 4u) << c.What;
            if (c.Format & 1) // the declaration gives the layout
                EXPECT_EQ(vb.Mesh->GetFVF(), 0u) << c.What;
            else
                EXPECT_EQ(vb.Mesh->GetNumBytesPerVertex(), DWORD(kStride)) << c.What;
            // The attribute buffer holds one DWORD for each face. Both must be 0, so that a single
            // subset covers the whole mesh.
            DWORD* attributes = nullptr;
            ASSERT_EQ(vb.Mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attributes), D3D_OK);
            EXPECT_EQ(attributes[0], 0u);
            EXPECT_EQ(attributes[1], 0u);
            vb.Mesh->UnlockAttributeBuffer();
        } else {
            EXPECT_EQ(vb.Mesh, nullptr) << c.What;
            D3DVERTEXBUFFER_DESC desc{};
            ASSERT_EQ(vb.VertexBuffer->GetDesc(&desc), D3D_OK);
            EXPECT_EQ(desc.FVF, (c.Format & 1) ? 0u : DWORD(c.Format)) << c.What;
        }
    }
    // The settings belong to the global engine, not to the buffer, and the last case leaves meshes
    // off.
    ZK.Settings.UseMeshObjects = 1;
    ZK.Settings.Index32 = 0;
    ZK.Settings.WriteOnlyBuffers = 0;
}

TEST_F(VertexBufferTest, TheMeshBuffersAreLentWithoutAReference) {
    ZKVertexBuffer vb;
    ASSERT_TRUE(vb.CreateBuffer(kFVF, kStride, 4, 6, 0, nullptr));
    ASSERT_NE(vb.Mesh, nullptr);
    // ID3DXMesh's own getters add a reference that the caller has to release. These wrappers lend
    // the pointer instead, so a caller must not release it.
    IDirect3DVertexBuffer9* vertices = vb.GetVertexBuffer();
    IDirect3DIndexBuffer9* indices = vb.GetIndexBuffer();
    // Release returns the count that is left, so the pair reads the count without changing it: n
    // goes to n + 1 and back to n.
    const ULONG vertexRefs = (vertices->AddRef(), vertices->Release());
    const ULONG indexRefs = (indices->AddRef(), indices->Release());
    // A reference kept by each call would leave both counts 5 higher than before the loop.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(vb.GetVertexBuffer(), vertices);
        EXPECT_EQ(vb.GetIndexBuffer(), indices);
    }
    EXPECT_EQ((vertices->AddRef(), vertices->Release()), vertexRefs);
    EXPECT_EQ((indices->AddRef(), indices->Release()), indexRefs);
}

TEST_F(VertexBufferTest, RenderDrawsTheMeshOrTheBuffersAndAlwaysCountsACall) {
    ZKVertexBuffer empty;
    const int before = ZK.NumDrawCalls;
    // Nothing was created, so no draw reaches the device, yet the counter still goes up by one.
    empty.Render();
    EXPECT_EQ(ZK.NumDrawCalls, before + 1);
    EXPECT_TRUE(Calls("DrawIndexedPrimitive").empty());

    ZKVertexBuffer vb;
    ASSERT_TRUE(vb.CreateBuffer(kFVF, kStride, 4, 6, 0, nullptr));
    vb.NumVertices = 4;
    vb.NumIndices = 6;
    vb.Render();
    EXPECT_EQ(ZK.NumDrawCalls, before + 2);
    // The empty buffer recorded no draw, so this single one comes from vb.
    EXPECT_EQ(Calls("DrawIndexedPrimitive").size(), 1u);
}

// A 4 x 4 grid of vertices, its 18 triangles given in a scattered order.
std::vector<std::uint32_t> ScatteredGrid() {
    std::vector<std::array<std::uint32_t, 3>> triangles;
    for (std::uint32_t y = 0; y < 3; ++y)
        for (std::uint32_t x = 0; x < 3; ++x) {
            // The cell's corners are v, v + 1, v + 4 and v + 5. For x = 2, y = 1, v is 6 and the
            // two triangles are {6, 10, 7} and {7, 10, 11}.
            const std::uint32_t v = y * 4 + x;
            triangles.push_back({v, v + 4, v + 1});
            triangles.push_back({v + 1, v + 4, v + 5});
        }
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        // The steps go 0, 7, 14, 3, 10, 17 and so on, reaching each of the 18 triangles once and
        // giving 54 indices.
        const auto& t = triangles[(i * 7) % triangles.size()]; // 7 is prime to 18
        out.insert(out.end(), t.begin(), t.end());
    }
    return out;
}

// Makes two index lists comparable whatever the order of their triangles or the corner each starts
// from. {5, 1, 4} becomes {1, 4, 5}, while the reversed {5, 4, 1} becomes {1, 5, 4} and stays
// different. A multiset also shows a triangle that was doubled or lost.
std::multiset<std::array<std::uint32_t, 3>> Triangles(const std::vector<std::uint32_t>& indices) {
    std::multiset<std::array<std::uint32_t, 3>> out;
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        std::array<std::uint32_t, 3> t{indices[i], indices[i + 1], indices[i + 2]};
        std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end()); // keep winding
        out.insert(t);
    }
    return out;
}

TEST_F(VertexBufferTest, OptimizeReordersTheMeshAndRefreshesTheIndexCopy) {
    for (int index32 : {0, 1}) {
        ZK.Settings.Index32 = index32;
        ZKVertexBuffer vb;
        ASSERT_TRUE(vb.CreateBuffer(kFVF, kStride, 16, 54, 0, nullptr));
        ASSERT_NE(vb.Mesh, nullptr);
        vb.NumVertices = 16;
        vb.NumIndices = 54;
        vb.Indices = static_cast<std::uint16_t*>(ZK.malloc(54 * sizeof(std::uint16_t)));
        // The grid has only indices 0 to 15, so an entry that Optimize fails to refresh still
        // reads 0xFFFF and fails the comparison.
        std::fill(vb.Indices, vb.Indices + 54, std::uint16_t(0xFFFF));

        float* vertices = nullptr;
        ASSERT_EQ(vb.Mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&vertices)), D3D_OK);
        for (int i = 0; i < 16; ++i) {
            float* v = vertices + i * 8;
            std::fill(v, v + 8, 0.0f);
            // The position encodes the vertex number: vertex 6 lies at (2, 1). The check after
            // Optimize relies on this to recover the number.
            v[0] = float(i % 4), v[1] = float(i / 4), v[5] = 1.0f; // position, normal z
        }
        vb.Mesh->UnlockVertexBuffer();
        const std::vector<std::uint32_t> given = ScatteredGrid();
        void* data = nullptr;
        ASSERT_EQ(vb.Mesh->LockIndexBuffer(0, &data), D3D_OK);
        for (std::size_t i = 0; i < given.size(); ++i) {
            // The element width must match the mesh's index format: 54 indices take 216 bytes at
            // 32 bits and 108 at 16.
            if (index32)
                static_cast<std::uint32_t*>(data)[i] = given[i];
            else
                static_cast<std::uint16_t*>(data)[i] = std::uint16_t(given[i]);
        }
        vb.Mesh->UnlockIndexBuffer();

        vb.Optimize();

        std::vector<std::uint32_t> now(54);
        ASSERT_EQ(vb.Mesh->LockIndexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
        for (std::size_t i = 0; i < now.size(); ++i)
            now[i] = index32 ? static_cast<std::uint32_t*>(data)[i]
                             : static_cast<std::uint16_t*>(data)[i];
        vb.Mesh->UnlockIndexBuffer();
        // The copy stays 16-bit even when the mesh's own indices are 32-bit.
        for (std::size_t i = 0; i < now.size(); ++i)
            ASSERT_EQ(vb.Indices[i], std::uint16_t(now[i])) << index32 << " at " << i;
        EXPECT_NE(now, given) << index32; // reordered for the cache
        // Every triangle kept, by its vertex positions (vertices may be renumbered).
        ASSERT_EQ(vb.Mesh->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&vertices)),
                  D3D_OK);
        std::vector<std::uint32_t> byPosition(now.size());
        for (std::size_t i = 0; i < now.size(); ++i) {
            const float* v = vertices + now[i] * 8;
            // Undoes the numbering above: position (2, 1) gives 1 * 4 + 2 = 6, wherever the vertex
            // now stands in the buffer.
            byPosition[i] = std::uint32_t(v[1] * 4 + v[0]);
        }
        vb.Mesh->UnlockVertexBuffer();
        EXPECT_EQ(Triangles(byPosition), Triangles(given)) << index32;
    }
    ZK.Settings.Index32 = 0;
}

// Faces that touch only through copies of a vertex (a seam, where normals or
// texture coordinates differ) are no neighbours: the cache walk follows shared
// indices. F0 shares an edge by index with F3 and by position only with F2;
// F1 lies apart.
TEST_F(VertexBufferTest, OptimizeWalksFromFaceToFaceBySharedIndicesNotByPosition) {
    // Vertices 6 and 7 repeat the positions of 2 and 1. F2 uses these copies, while F3 uses
    // vertices 1 and 0 themselves.
    const float corners[][2] = {{0, 0},  {0, 1}, {1, 0}, {10, 0}, {10, 1},
                                {11, 0}, {1, 0}, {0, 1}, {1, 1},  {-1, 1}};
    const std::uint16_t given[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 1, 0, 9}; // F0 F1 F2 F3
    ZKVertexBuffer vb;
    ASSERT_TRUE(vb.CreateBuffer(kFVF, kStride, 10, 12, 0, nullptr));
    ASSERT_NE(vb.Mesh, nullptr);
    vb.NumVertices = 10;
    vb.NumIndices = 12;
    vb.Indices = static_cast<std::uint16_t*>(ZK.malloc(sizeof given));
    float* vertices = nullptr;
    ASSERT_EQ(vb.Mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&vertices)), D3D_OK);
    for (int i = 0; i < 10; ++i) {
        float* v = vertices + i * 8;
        std::fill(v, v + 8, 0.0f);
        v[0] = corners[i][0], v[2] = corners[i][1], v[4] = 1.0f; // x, z; normal up
    }
    vb.Mesh->UnlockVertexBuffer();
    void* data = nullptr;
    ASSERT_EQ(vb.Mesh->LockIndexBuffer(0, &data), D3D_OK);
    // The direct 16-bit copy needs Index32 to be 0 when the buffer is created.
    std::copy(std::begin(given), std::end(given), static_cast<std::uint16_t*>(data));
    vb.Mesh->UnlockIndexBuffer();

    vb.Optimize();

    // Each face told by the sums of its corners' x and z.
    ASSERT_EQ(vb.Mesh->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&vertices)),
              D3D_OK);
    std::string order;
    for (int f = 0; f < 4; ++f) {
        float x = 0.0f, z = 0.0f;
        for (int c = 0; c < 3; ++c) {
            // The sums do not depend on which corner comes first, and small whole numbers are
            // exact in a float, so == is enough. F1 gives x = 10 + 10 + 11 = 31 and z = 0 + 1 + 0
            // = 1. Reading through vb.Indices tests the refreshed copy as well.
            x += vertices[vb.Indices[f * 3 + c] * 8];
            z += vertices[vb.Indices[f * 3 + c] * 8 + 2];
        }
        order += x == 1.0f && z == 1.0f    ? "F0 "
                 : x == 31.0f && z == 1.0f ? "F1 "
                 : x == 2.0f && z == 2.0f  ? "F2 "
                 : x == -1.0f && z == 2.0f ? "F3 "
                                           : "? ";
    }
    vb.Mesh->UnlockVertexBuffer();
    // From F0 the walk crosses edge 0-1 to F3. No unvisited face shares an index with these, so it
    // takes up the rest in the given order, F1 and then F2. Matching by position would have
    // brought F2 in before F1.
    EXPECT_EQ(order, "F0 F3 F1 F2 ");
}

TEST_F(VertexBufferTest, OptimizeWithoutAMeshChangesNothing) {
    // Cleared before CreateBuffer, so vb has plain buffers and no mesh to reorder.
    ZK.Settings.UseMeshObjects = 0;
    ZKVertexBuffer vb;
    ASSERT_TRUE(vb.CreateBuffer(kFVF, kStride, 4, 6, 0, nullptr));
    vb.NumIndices = 6;
    vb.Indices = static_cast<std::uint16_t*>(ZK.malloc(6 * sizeof(std::uint16_t)));
    const std::uint16_t given[6] = {0, 1, 2, 2, 1, 3};
    std::copy(given, given + 6, vb.Indices);
    vb.Optimize();
    // With no mesh to read from, the index copy must keep its contents rather than be overwritten.
    EXPECT_TRUE(std::equal(given, given + 6, vb.Indices));
    ZK.Settings.UseMeshObjects = 1;
}

} // namespace

} // namespace VertexBufferTestFile
