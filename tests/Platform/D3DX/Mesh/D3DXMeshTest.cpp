// D3DX meshes on the recording device: layouts from FVF codes and back, the
// index-size limit, cloning into a wider layout, adjacency by shared vertices
// and by welded positions, in-place optimisation keeping every triangle,
// subset drawing from the attribute table, normals, tangents and ray tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <vector>

#include "D3DX/Mesh/D3DX9Mesh.h"
#include "Platform/Direct3D/D3D9Fixture.h"

namespace {

using D3D9Testing::DeviceTest;
namespace D3D9 = Platform::D3D9;

// Builds small meshes whose answers can be worked out by hand, calls one mesh function on each,
// and checks the result through locked buffers or the recorder's call texts. Make fills a mesh and
// hands it to the fixture's list, and TearDown releases the list, so a test adds whatever it
// creates or clones itself to that list too. Triangles reduces a mesh to its geometry, which lets
// tests compare meshes whose faces or vertices were reordered. Tests that look at draw calls
// switch the recorder on and clear it after the mesh is built, so buffer filling is not among the
// calls they read.
struct PosNormal {
    float x, y, z, nx, ny, nz;
};

class D3DXMeshTest : public DeviceTest {
protected:
    // Meshes go before the base class tears down the device they were created on. The recorder is
    // switched off here rather than in the tests, so a test that stops early at an ASSERT does not
    // leave it on for the next one.
    void TearDown() override {
        for (ID3DXMesh* m : meshes)
            m->Release();
        D3D9::EnableRecorder(false);
        DeviceTest::TearDown();
    }
    // Returns a mesh owned by the fixture: callers must not release it, and get null if creation
    // failed. Indices are stored as 16-bit words, so the options must not include D3DXMESH_32BIT.
    // Three indices make a face, and attributes may be shorter than the face count.
    ID3DXMesh* Make(const std::vector<D3DXVECTOR3>& positions, const std::vector<DWORD>& indices,
                    const std::vector<DWORD>& attributes = {}, DWORD options = D3DXMESH_MANAGED) {
        ID3DXMesh* mesh = nullptr;
        // EXPECT instead of ASSERT, because a fatal gtest assertion returns without a value and
        // this method returns a pointer.
        EXPECT_EQ(D3DXCreateMeshFVF(DWORD(indices.size() / 3), DWORD(positions.size()), options,
                                    D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, device, &mesh),
                  D3D_OK);
        if (!mesh)
            return nullptr;
        meshes.push_back(mesh);
        float* v = nullptr;
        mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
        for (const D3DXVECTOR3& p : positions) {
            // Position, zero normal, then uv copied from x and y: 8 floats or 32 bytes, matching
            // the FVF code above. With u = x and v = y the expected tangent and binormal are
            // simply the x and y axes.
            const float vertex[8] = {p.x, p.y, p.z, 0, 0, 0, p.x, p.y};
            std::copy(vertex, vertex + 8, v);
            v += 8;
        }
        mesh->UnlockVertexBuffer();
        WORD* ix = nullptr;
        mesh->LockIndexBuffer(0, reinterpret_cast<void**>(&ix));
        for (DWORD i : indices)
            *ix++ = static_cast<WORD>(i);
        mesh->UnlockIndexBuffer();
        DWORD* a = nullptr;
        mesh->LockAttributeBuffer(0, &a);
        // Faces beyond the end of the list keep the attribute they were created with.
        for (size_t f = 0; f < attributes.size(); ++f)
            a[f] = attributes[f];
        mesh->UnlockAttributeBuffer();
        return mesh;
    }
    // Each face as its three corner positions, starting at the smallest corner
    // so that a rotated corner order compares equal.
    static std::multiset<std::array<float, 9>> Triangles(ID3DXMesh* mesh) {
        // A multiset ignores the order of faces but still counts duplicates, so a lost or doubled
        // triangle makes two meshes differ.
        std::multiset<std::array<float, 9>> out;
        // The stride is asked of the mesh, so a 32-byte source and its 44-byte clone can be
        // compared with each other.
        const UINT stride = mesh->GetNumBytesPerVertex();
        BYTE* v = nullptr;
        WORD* ix = nullptr;
        mesh->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&v));
        mesh->LockIndexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&ix));
        for (DWORD f = 0; f < mesh->GetNumFaces(); ++f) {
            std::array<std::array<float, 3>, 3> c;
            // Takes the first 12 bytes of each vertex, so the position has to be at offset 0 and
            // the indices have to be 16-bit.
            for (int k = 0; k < 3; ++k)
                std::memcpy(c[k].data(), v + ix[f * 3 + k] * stride, 12);
            // Arrays compare x first, then y, then z. Corners (1,1,0), (0,0,0), (0,1,0) give first
            // = 1 and are stored as (0,0,0), (0,1,0), (1,1,0). Rotation keeps the winding, so a
            // flipped triangle still compares as different.
            const int first = int(std::min_element(c.begin(), c.end()) - c.begin());
            std::array<float, 9> t;
            for (int k = 0; k < 3; ++k)
                std::copy(c[(first + k) % 3].begin(), c[(first + k) % 3].end(), t.begin() + 3 * k);
            out.insert(t);
        }
        mesh->UnlockIndexBuffer();
        mesh->UnlockVertexBuffer();
        return out;
    }
    std::vector<ID3DXMesh*> meshes;
};

// Two triangles of a unit quad in the z = depth plane.
std::vector<D3DXVECTOR3> Quad(float depth) {
    // Corners run clockwise when seen from negative z with y up. Used with indices 0,1,2 and
    // 0,2,3, the diagonal from corner 0 to corner 2 is the edge both faces share.
    return {{0, 0, depth}, {0, 1, depth}, {1, 1, depth}, {1, 0, depth}};
}

TEST(D3DXDeclaration, FvfCodesAndDeclarationsRoundTrip) {
    struct Case {
        DWORD fvf;
        UINT size;
        UINT elements;
    };
    // Sizes are sums of the element sizes. The third case is 12 + 12 + 4 + 8 + 8 = 44 bytes in 5
    // elements. In the XYZB4 case the last of the four betas is 4 packed bytes, giving 12 + 12 + 4
    // + 12 = 40, with weights and indices as separate elements.
    const Case cases[] = {
        {D3DFVF_XYZ, 12, 1},
        {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, 32, 3},
        {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX2, 44, 5},
        {D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR, 24, 3},
        {D3DFVF_XYZB4 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL, 40, 4},
        {D3DFVF_XYZ | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0), 24, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fvf);
        D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
        ASSERT_EQ(D3DXDeclaratorFromFVF(c.fvf, decl), D3D_OK);
        // The length leaves out the end marker, so it equals the number of real elements.
        EXPECT_EQ(D3DXGetDeclLength(decl), c.elements);
        EXPECT_EQ(D3DXGetDeclVertexSize(decl, 0), c.size);
        EXPECT_EQ(D3DXGetFVFVertexSize(c.fvf), c.size);
        DWORD back = 0;
        ASSERT_EQ(D3DXFVFFromDeclarator(decl, &back), D3D_OK);
        EXPECT_EQ(back, c.fvf);
    }
    // A tangent has no FVF bit.
    const D3DVERTEXELEMENT9 tangent[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                         {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_TANGENT, 0},
                                         D3DDECL_END()};
    DWORD fvf = 0;
    EXPECT_EQ(D3DXFVFFromDeclarator(tangent, &fvf), D3DERR_INVALIDCALL);
}

// A 16-bit index reaches 65535 at most, so 70000 vertices need D3DXMESH_32BIT even for a single
// face.
TEST_F(D3DXMeshTest, SixteenBitIndicesLimitTheVertexCount) {
    ID3DXMesh* mesh = nullptr;
    EXPECT_EQ(D3DXCreateMeshFVF(1, 70000, D3DXMESH_MANAGED, D3DFVF_XYZ, device, &mesh),
              D3DERR_INVALIDCALL);
    // A refused creation leaves the output pointer null, so there is nothing to release before the
    // same variable is used again.
    EXPECT_EQ(mesh, nullptr);
    ASSERT_EQ(
        D3DXCreateMeshFVF(1, 70000, D3DXMESH_MANAGED | D3DXMESH_32BIT, D3DFVF_XYZ, device, &mesh),
        D3D_OK);
    meshes.push_back(mesh);
    IDirect3DIndexBuffer9* ib = nullptr;
    // The getter adds a reference, which the Release at the end of the test gives back; the mesh
    // keeps its own.
    ASSERT_EQ(mesh->GetIndexBuffer(&ib), D3D_OK);
    D3DINDEXBUFFER_DESC desc{};
    ib->GetDesc(&desc);
    EXPECT_EQ(desc.Format, D3DFMT_INDEX32);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    ib->Release();
}

TEST_F(D3DXMeshTest, CloneKeepsMatchingElementsAndZeroesNewOnes) {
    ID3DXMesh* mesh = Make(Quad(2), {0, 1, 2, 0, 2, 3});
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    mesh->GetDeclaration(decl);
    const UINT n = D3DXGetDeclLength(decl);
    // With three elements n is 3, so the tangent overwrites the old end marker and a new one
    // follows. Offset 32 is directly behind the uv, making the new stride 32 + 12 = 44.
    decl[n] = {0, 32, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_TANGENT, 0};
    decl[n + 1] = D3DDECL_END();
    ID3DXMesh* clone = nullptr;
    ASSERT_EQ(mesh->CloneMesh(D3DXMESH_MANAGED, decl, device, &clone), D3D_OK);
    meshes.push_back(clone);
    EXPECT_EQ(clone->GetNumBytesPerVertex(), 44u);
    EXPECT_EQ(clone->GetFVF(), 0u);
    EXPECT_EQ(Triangles(clone), Triangles(mesh));
    float* v = nullptr;
    clone->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&v));
    // A stride of 44 bytes is 11 floats, so vertex 2 starts at float 22. Its u is float 6, and the
    // tangent begins at float 8.
    EXPECT_EQ(v[22 + 6], 1.0f); // u of vertex 2 kept
    EXPECT_EQ(v[22 + 8], 0.0f); // its tangent starts at zero
    clone->UnlockVertexBuffer();
}

TEST_F(D3DXMeshTest, AdjacencyBySharedVerticesAndByWeldedPositions) {
    // Shared vertices: the quad's diagonal joins the two faces.
    ID3DXMesh* shared = Make(Quad(0), {0, 1, 2, 0, 2, 3});
    // Three slots per face: slot 3f + k names the face across the edge from corner k to the next
    // corner. Face 0 has the diagonal as its last edge (2 to 0, slot 2) and face 1 as its first (0
    // to 2, slot 3).
    std::vector<DWORD> adjacency(6);
    ASSERT_EQ(shared->ConvertPointRepsToAdjacency(nullptr, adjacency.data()), D3D_OK);
    EXPECT_EQ(adjacency, (std::vector<DWORD>{UNUSED32, UNUSED32, 1, 0, UNUSED32, UNUSED32}));

    // Separate vertices at equal positions: joined only when welded.
    std::vector<D3DXVECTOR3> split = Quad(0);
    // The copies become vertices 4 and 5, so face 4,5,3 covers the same corners as 0,2,3 but
    // shares no index with face 0.
    split.push_back(split[0]);
    split.push_back(split[2]);
    ID3DXMesh* apart = Make(split, {0, 1, 2, 4, 5, 3});
    ASSERT_EQ(apart->ConvertPointRepsToAdjacency(nullptr, adjacency.data()), D3D_OK);
    EXPECT_EQ(std::count(adjacency.begin(), adjacency.end(), UNUSED32), 6);
    // A tolerance of zero joins equal positions, which is enough here because the copies are
    // exact.
    ASSERT_EQ(apart->GenerateAdjacency(0.0f, adjacency.data()), D3D_OK);
    EXPECT_EQ(adjacency[2], 1u);
    EXPECT_EQ(adjacency[3], 0u);

    // One entry per vertex, not per face corner. Turning the adjacency back into representatives
    // maps each copy to the lower vertex it coincides with: 4 to 0 and 5 to 2.
    std::vector<DWORD> reps(6);
    ASSERT_EQ(apart->ConvertAdjacencyToPointReps(adjacency.data(), reps.data()), D3D_OK);
    EXPECT_EQ(reps[4], 0u);
    EXPECT_EQ(reps[5], 2u);
}

// A grid of faces with vertices of their own: exact welding (ordered by
// position) and the sweep with a small tolerance find the same neighbours,
// every inner edge joined both ways; -0 welds with 0, and of three faces on
// one edge only the first two are joined.
TEST_F(D3DXMeshTest, ExactWeldingAgreesWithTheSweepAndEdgesPairOnce) {
    constexpr int kQuads = 12;
    std::vector<D3DXVECTOR3> positions;
    std::vector<DWORD> indices;
    // Each six-number array is three (x, y) offsets within the cell. Together the two arrays cover
    // the cell and share the diagonal from (0,0) to (1,1).
    for (int y = 0; y < kQuads; ++y)
        for (int x = 0; x < kQuads; ++x)
            for (const std::array<int, 6>& tri :
                 {std::array<int, 6>{0, 0, 0, 1, 1, 1}, std::array<int, 6>{0, 0, 1, 1, 1, 0}})
                for (int c = 0; c < 3; ++c) {
                    // Taking the index before the push gives each corner a vertex of its own, 864
                    // in all, so faces can be joined by position alone.
                    indices.push_back(DWORD(positions.size()));
                    // -0 for the first column: it must still weld with +0.
                    const float px = x + tri[2 * c] == 0 && y % 2 ? -0.0f : float(x + tri[2 * c]);
                    positions.push_back({px, float(y + tri[2 * c + 1]), 0});
                }
    ID3DXMesh* grid = Make(positions, indices);
    const std::size_t faces = indices.size() / 3;
    std::vector<DWORD> exact(faces * 3), swept(faces * 3);
    ASSERT_EQ(grid->GenerateAdjacency(0.0f, exact.data()), D3D_OK);
    ASSERT_EQ(grid->GenerateAdjacency(1e-4f, swept.data()), D3D_OK);
    EXPECT_EQ(exact, swept);
    // Inner edges: 3 per quad less the outer rows' and columns' shares.
    const auto joined = faces * 3 - std::size_t(std::count(exact.begin(), exact.end(), UNUSED32));
    // Inner edges are 144 diagonals plus 12 * 11 upright and 12 * 11 level ones, 408 in all. Each
    // fills a slot on both sides, giving 816 of the 864 slots; the 48 left over are the border
    // edges.
    EXPECT_EQ(joined, std::size_t(2 * (3 * kQuads * kQuads - 2 * kQuads)));
    for (std::size_t k = 0; k < exact.size(); ++k)
        if (exact[k] != UNUSED32) {
            // The neighbour's three slots must name this face in return; k / 3 is the face that
            // slot k belongs to.
            const DWORD* back = &exact[exact[k] * 3];
            EXPECT_TRUE(std::count(back, back + 3, DWORD(k / 3)) >= 1) << k;
        }

    // Faces 1 and 2 both hold the edge (1, 0): the first is joined to face 0.
    ID3DXMesh* fin =
        Make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}}, {0, 1, 2, 1, 0, 3, 1, 0, 4});
    std::vector<DWORD> adjacency(9);
    ASSERT_EQ(fin->GenerateAdjacency(0.0f, adjacency.data()), D3D_OK);
    // Slots 0, 3 and 6 are the first edges of the three faces, all lying on the line between
    // vertices 0 and 1.
    EXPECT_EQ(adjacency[0], 1u);
    EXPECT_EQ(adjacency[3], 0u);
    EXPECT_EQ(adjacency[6], UNUSED32);
}

TEST_F(D3DXMeshTest, OptimizeInplaceGroupsSubsetsAndKeepsEveryTriangle) {
    std::vector<D3DXVECTOR3> positions;
    std::vector<DWORD> indices, attributes;
    // Quads alternate between subsets 0 and 1, so the face attributes read 0,0,1,1,0,0,1,1 and
    // grouping has to move faces. Each quad has its own depth, which keeps all eight triangles
    // distinct.
    for (int q = 0; q < 4; ++q) {
        const DWORD base = DWORD(positions.size());
        for (const D3DXVECTOR3& p : Quad(float(q)))
            positions.push_back(p);
        for (DWORD i : {0, 1, 2, 0, 2, 3})
            indices.push_back(base + i);
        attributes.push_back(q % 2);
        attributes.push_back(q % 2);
    }
    ID3DXMesh* mesh = Make(positions, indices, attributes);
    // Taken before the call because the optimisation overwrites the mesh's own buffers.
    const auto before = Triangles(mesh);
    std::vector<DWORD> faceRemap(8);
    ID3DXBuffer* vertexRemap = nullptr;
    ASSERT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_VERTEXCACHE, nullptr, nullptr, faceRemap.data(),
                                    &vertexRemap),
              D3D_OK);
    EXPECT_EQ(Triangles(mesh), before);
    ASSERT_NE(vertexRemap, nullptr);
    // One DWORD for each of the 16 vertices.
    EXPECT_EQ(vertexRemap->GetBufferSize(), 16u * 4);
    vertexRemap->Release();

    DWORD count = 0;
    // A null table asks for the entry count alone; the assertion then makes sure the two-entry
    // array is large enough for the second call.
    mesh->GetAttributeTable(nullptr, &count);
    ASSERT_EQ(count, 2u);
    D3DXATTRIBUTERANGE table[2];
    mesh->GetAttributeTable(table, &count);
    EXPECT_EQ(table[0].AttribId, 0u);
    EXPECT_EQ(table[0].FaceStart, 0u);
    EXPECT_EQ(table[0].FaceCount, 4u);
    EXPECT_EQ(table[1].FaceStart, 4u);
    // Vertices in order of first use: each subset's eight vertices lie together.
    EXPECT_EQ(table[0].VertexStart, 0u);
    EXPECT_EQ(table[0].VertexCount, 8u);
    EXPECT_EQ(table[1].VertexStart, 8u);
    // faceRemap gives the old face for each new position, so the original attribute list shows
    // where the first four faces came from.
    for (DWORD f = 0; f < 4; ++f)
        EXPECT_EQ(attributes[faceRemap[f]], 0u);

    D3D9::EnableRecorder(true);
    D3D9::ClearRecorder();
    device->BeginScene();
    mesh->DrawSubset(1);
    device->EndScene();
    const auto calls = D3D9::RecordedCallTexts();
    // Arguments are triangle list, base vertex 0, lowest index 8, 8 vertices, start index 12 and 4
    // triangles. The start index is FaceStart 4 times three indices per face.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "DrawIndexedPrimitive(4,0,8,8,12,4)"),
              calls.end());
}

TEST_F(D3DXMeshTest, DrawSubsetWithoutTableDrawsEachRunOfTheSubset) {
    std::vector<D3DXVECTOR3> positions = Quad(0);
    // Subset 5 holds faces 0 and 2 with a face of subset 0 between them, and no optimisation has
    // run to bring them together.
    ID3DXMesh* mesh = Make(positions, {0, 1, 2, 0, 2, 3, 0, 1, 2}, {5, 0, 5});
    D3D9::EnableRecorder(true);
    D3D9::ClearRecorder();
    device->BeginScene();
    mesh->DrawSubset(5);
    device->EndScene();
    std::vector<std::string> draws;
    for (const std::string& call : D3D9::RecordedCallTexts())
        if (call.rfind("DrawIndexedPrimitive", 0) == 0)
            draws.push_back(call);
    // Both draws give the whole vertex range, 0 to 4. The second starts at index 6, which is face
    // 2 times three.
    EXPECT_EQ(draws, (std::vector<std::string>{"DrawIndexedPrimitive(4,0,0,4,0,1)",
                                               "DrawIndexedPrimitive(4,0,0,4,6,1)"}));
}

TEST_F(D3DXMeshTest, NormalsFaceTheViewerForClockwiseTriangles) {
    ID3DXMesh* mesh = Make(Quad(0), {0, 1, 2, 0, 2, 3});
    ASSERT_EQ(D3DXComputeNormals(mesh, nullptr), D3D_OK);
    float* v = nullptr;
    mesh->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&v));
    // Floats 3 to 5 of a vertex are its normal. For the first face the edges (0,1,0) and (1,1,0)
    // have the cross product (0,0,-1), pointing towards a viewer on the negative z side.
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[i * 8 + 3], 0.0f);
        EXPECT_FLOAT_EQ(v[i * 8 + 5], -1.0f);
    }
    mesh->UnlockVertexBuffer();
}

TEST_F(D3DXMeshTest, TangentsFollowTheTextureAxes) {
    ID3DXMesh* mesh = Make(Quad(0), {0, 1, 2, 0, 2, 3});
    D3DXComputeNormals(mesh, nullptr);
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    mesh->GetDeclaration(decl);
    // Slot 3 held the end marker of the three-element layout. Tangent at 32 and binormal at 44
    // bring the vertex to 56 bytes, or 14 floats.
    decl[3] = {0, 32, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_TANGENT, 0};
    decl[4] = {0, 44, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_BINORMAL, 0};
    decl[5] = D3DDECL_END();
    ID3DXMesh* clone = nullptr;
    ASSERT_EQ(mesh->CloneMesh(D3DXMESH_MANAGED, decl, device, &clone), D3D_OK);
    meshes.push_back(clone);
    ID3DXMesh* framed = nullptr;
    ID3DXBuffer* mapping = nullptr;
    // The edge thresholds of -1.01 lie below the smallest possible cosine, so no angle between
    // neighbouring faces can split a shared vertex.
    ASSERT_EQ(D3DXComputeTangentFrameEx(clone, D3DDECLUSAGE_TEXCOORD, 0, D3DDECLUSAGE_TANGENT, 0,
                                        D3DDECLUSAGE_BINORMAL, 0, D3DDECLUSAGE_NORMAL, 0, 0,
                                        nullptr, -1.01f, -0.01f, -1.01f, &framed, &mapping),
              D3D_OK);
    meshes.push_back(framed);
    ASSERT_NE(mapping, nullptr);
    // The mapping names the source vertex of each output vertex; 3 mapping to 3 fits a result
    // without splits.
    EXPECT_EQ(static_cast<DWORD*>(mapping->GetBufferPointer())[3], 3u);
    mapping->Release();
    float* v = nullptr;
    framed->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&v));
    for (int i = 0; i < 4; ++i) {
        // Points at the tangent, float 8 of the vertex. The binormal follows three floats later,
        // so t[4] is its y.
        const float* t = v + i * 14 + 8;
        EXPECT_NEAR(t[0], 1.0f, 1e-5f); // u grows with x
        EXPECT_NEAR(t[4], 1.0f, 1e-5f); // v grows with y
    }
    framed->UnlockVertexBuffer();

    // The in-place form writes the same into the clone.
    ASSERT_EQ(D3DXComputeTangent(clone, 0, 0, 0, 1, nullptr), D3D_OK);
    clone->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&v));
    EXPECT_NEAR(v[8], 1.0f, 1e-5f);
    clone->UnlockVertexBuffer();
}

TEST_F(D3DXMeshTest, IntersectReportsTheNearestHitAndEveryHit) {
    // The farther quad is stored first, as faces 0 and 1, so returning the first hit found instead
    // of the nearest would fail.
    std::vector<D3DXVECTOR3> positions = Quad(7);
    for (const D3DXVECTOR3& p : Quad(3))
        positions.push_back(p);
    ID3DXMesh* mesh = Make(positions, {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7});
    // The ray meets each quad at (0.25, 0.75). Since x is less than y, that is the triangle 0,1,2
    // side of the diagonal: faces 0 and 2. The nearer hit is 3 - (-1) = 4 away.
    const D3DXVECTOR3 origin(0.25f, 0.75f, -1.0f), direction(0, 0, 1);
    BOOL hit = FALSE;
    DWORD face = 99, count = 0;
    float u = 0, v = 0, distance = 0;
    ID3DXBuffer* all = nullptr;
    ASSERT_EQ(
        D3DXIntersect(mesh, &origin, &direction, &hit, &face, &u, &v, &distance, &all, &count),
        D3D_OK);
    EXPECT_TRUE(hit);
    EXPECT_EQ(face, 2u);
    EXPECT_FLOAT_EQ(distance, 4.0f);
    EXPECT_EQ(count, 2u);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->GetBufferSize(), 2 * sizeof(D3DXINTERSECTINFO));
    all->Release();

    // The variables still hold the previous hit, so this also checks that a miss resets the flag
    // and the count. The list of hits is optional and is left out here.
    const D3DXVECTOR3 away(0, 0, -1);
    ASSERT_EQ(D3DXIntersect(mesh, &origin, &away, &hit, &face, &u, &v, &distance, nullptr, &count),
              D3D_OK);
    EXPECT_FALSE(hit);
    EXPECT_EQ(count, 0u);
}

} // namespace
