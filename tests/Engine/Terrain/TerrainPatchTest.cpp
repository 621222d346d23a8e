// ZKTerrain's patches on the recording device: level-of-detail strips and
// their choice by distance, the quadtree, rebuilding only what an edit
// marked, clamped patches, lookups by sample and the shared declaration.
#include "Engine/Terrain/TerrainFixture.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cmath>
#include <set>

#include "Models/Collision/ZK_Ray.h"
#include "Rendering/Materials/ZK_Material.h"

namespace TerrainPatchTestFile {

namespace {

using namespace TerrainTesting;

class TerrainPatchTest : public TerrainDeviceTest {
protected:
    void SetUp() override {
        TerrainDeviceTest::SetUp();
        // Patches draw with the first material when their slot is empty.
        auto* material = static_cast<ZKMaterial*>(ZK.CreateResource("m", ZK_RESOURCE_MATERIAL));
        material->SetRenderMethod(8);
    }
    static std::vector<std::uint16_t> Flat(int size) {
        return Grid(size, [](int, int) { return std::uint16_t(0); });
    }
    // One update and draw of the main heights.
    std::vector<int> Frame(ZKTerrain* terrain) {
        const int patchVertices = (terrain->PatchSize + 1) * (terrain->PatchSize + 1);
        return StripDraws(
            [terrain] {
                terrain->Update();
                terrain->Transform(0);
            },
            patchVertices);
    }
};

// Strip lengths of every level: P = 64 gives 8446 indices at step 1 (64
// strips of 130 and 63 joins of 2) and 2176 at step 2; the level follows the
// camera's distance to a patch's centre.
TEST_F(TerrainPatchTest, LevelsOfDetailByDistance) {
    ZKTerrain* terrain = Load(128, Flat(128), 64);
    ASSERT_TRUE(terrain->IsLoaded());
    ASSERT_EQ(terrain->GetPatchWidth(), 2);
    ASSERT_EQ(terrain->GetLODsCount(), 1);
    EXPECT_EQ(terrain->LODs.at(0.0f).IndexCount, 8446);

    // Only the first level: every patch at full detail, however far.
    Look({4224, 15000, 4224 - 20000}, {4224, 0, 4224});
    const auto full = Frame(terrain);
    ASSERT_FALSE(full.empty());
    for (int count : full)
        EXPECT_EQ(count, 8444);

    terrain->AddLOD(20000.0f);
    terrain->AddLOD(30000.0f);
    terrain->AddLOD(20000.0f); // already there
    ASSERT_EQ(terrain->GetLODsCount(), 3);
    EXPECT_EQ(terrain->LODs.at(20000.0f).IndexCount, 2176);
    EXPECT_EQ(terrain->LODs.at(30000.0f).IndexCount, 576);
    EXPECT_EQ(terrain->GetLODDistance(1), 20000.0f);
    EXPECT_EQ(terrain->GetLODDistance(-1), 0.0f);
    EXPECT_EQ(terrain->GetLODDistance(3), 0.0f);

    // Patch 0's centre (4224, 0, 4224) is 25000 away: step 2; at 35000: step 4.
    const auto at25000 = Frame(terrain);
    EXPECT_NE(std::find(at25000.begin(), at25000.end(), 2174), at25000.end());
    EXPECT_EQ(std::find(at25000.begin(), at25000.end(), 8444), at25000.end());
    Look({4224, 21000, 4224 - 28000}, {4224, 0, 4224});
    const auto at35000 = Frame(terrain);
    ASSERT_FALSE(at35000.empty());
    for (int count : at35000)
        EXPECT_EQ(count, 574);
    EXPECT_EQ(terrain->PatchesDrawn, int(at35000.size()));
}

// The triangles a strip draws, each turned as the strip turns it (every
// second one reversed) and started at its smallest corner; degenerate ones
// (the joins, the turns between rows) are left out.
std::vector<std::array<std::uint32_t, 3>> StripTriangles(const std::vector<std::uint32_t>& strip) {
    std::vector<std::array<std::uint32_t, 3>> triangles;
    for (std::size_t i = 0; i + 2 < strip.size(); ++i) {
        std::array<std::uint32_t, 3> t = {strip[i], strip[i + 1], strip[i + 2]};
        if (i % 2 == 1)
            std::swap(t[1], t[2]);
        if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2])
            continue;
        std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
        triangles.push_back(t);
    }
    return triangles;
}

template <typename Index>
std::vector<std::uint32_t> ReadIndices(IDirect3DIndexBuffer9* buffer, UINT first, UINT count) {
    void* data = nullptr;
    if (!buffer || FAILED(buffer->Lock(0, 0, &data, D3DLOCK_READONLY)))
        return {};
    const Index* values = static_cast<const Index*>(data) + first;
    std::vector<std::uint32_t> out(values, values + count);
    buffer->Unlock();
    return out;
}

// Nine patches of one material in sight: one call, whose joined strip draws
// each patch's own triangles, in the patches' order and with their winding.
TEST_F(TerrainPatchTest, PatchesOfOneStateGoInOneCallWithTheirOwnTriangles) {
    ZKTerrain* terrain = Load(48, Flat(48), 16);
    const float g = 16 * 128;
    Look({3 * g / 2, 20000, 3 * g / 2}, {3 * g / 2, 0, 3 * g / 2});
    Platform::D3D9::EnableRecorder(true);
    Platform::D3D9::ClearRecorder();
    ZK.Device->BeginScene();
    terrain->Update();
    terrain->Transform(0);
    ZK.Device->EndScene();
    Platform::D3D9::EnableRecorder(false);
    std::vector<std::string> draws;
    for (const auto& call : Platform::D3D9::RecordedCalls())
        if (call.name == "DrawIndexedPrimitive")
            draws.push_back(call.arguments);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(terrain->PatchesDrawn, 9);
    ASSERT_EQ(terrain->VisibleNodes.size(), 9u);

    unsigned type = 0, base = 0, low = 0, count = 0, start = 0, primitives = 0;
    ASSERT_EQ(std::sscanf(draws[0].c_str(), "%u,%u,%u,%u,%u,%u", &type, &base, &low, &count, &start,
                          &primitives),
              6);
    EXPECT_EQ(type, unsigned(D3DPT_TRIANGLESTRIP));
    IDirect3DIndexBuffer9* joined = nullptr;
    ZK.Device->GetIndices(&joined);
    ASSERT_NE(joined, nullptr);
    const auto drawn = StripTriangles(ReadIndices<std::uint32_t>(joined, start, primitives + 2));
    joined->Release();

    const ZKTerrain::LOD_Info_t& level = terrain->LODs.at(0.0f);
    const std::vector<std::uint32_t> own =
        ReadIndices<std::uint16_t>(level.IndexBuffer, 0, UINT(level.IndexCount));
    const std::uint32_t patchVertices = 17 * 17;
    std::vector<std::array<std::uint32_t, 3>> expected;
    for (const ZK_QUADTREE_NODE* node : terrain->VisibleNodes) {
        std::vector<std::uint32_t> strip = own;
        for (std::uint32_t& index : strip)
            index += std::uint32_t(node->PatchIndex) * patchVertices;
        const auto triangles = StripTriangles(strip);
        expected.insert(expected.end(), triangles.begin(), triangles.end());
    }
    EXPECT_EQ(expected.size(), 9u * 2 * 16 * 16);
    EXPECT_TRUE(drawn == expected);
    // The call names the vertices its indices reach.
    EXPECT_EQ(low, 0u);
    EXPECT_EQ(count, 9 * patchVertices);
}

TEST_F(TerrainPatchTest, StepsThatDoNotDivideThePatchAreRefused) {
    ZKTerrain* terrain = Load(16, Flat(16), 4);
    for (float d : {1.0f, 2.0f, 3.0f})
        terrain->AddLOD(d); // steps 2 and 4 fit, 8 does not
    EXPECT_EQ(terrain->GetLODsCount(), 3);
    terrain->AddLOD(4.0f);
    EXPECT_EQ(terrain->GetLODsCount(), 3);
}

TEST_F(TerrainPatchTest, QuadTreeOfThreePatchesASide) {
    ZKTerrain* terrain = Load(48, Flat(48), 16);
    ASSERT_EQ(terrain->GetPatchWidth(), 3);
    const ZK_QUADTREE_NODE* root = terrain->QuadTree;
    ASSERT_NE(root, nullptr);
    int sizes[4];
    for (int c = 0; c < 4; ++c) {
        ASSERT_NE(root->Children[c], nullptr);
        sizes[c] = root->Children[c]->Size;
    }
    EXPECT_EQ(std::vector<int>(sizes, sizes + 4), (std::vector<int>{1, 2, 2, 2}));
    // Every patch is a leaf of the tree, once.
    std::multiset<int> leaves;
    std::function<void(const ZK_QUADTREE_NODE*)> walk = [&](const ZK_QUADTREE_NODE* node) {
        if (!node)
            return;
        if (node->Size == 1)
            leaves.insert(node->PatchIndex);
        for (const ZK_QUADTREE_NODE* child : node->Children)
            walk(child);
    };
    walk(root);
    EXPECT_EQ(leaves, (std::multiset<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));

    // A point on the border of two leaves is found in the earlier child's patch.
    const float g = 16 * 128;
    EXPECT_EQ(terrain->GetNodeIndexByPos2D(nullptr, {g, 0, 10}), 0);
    EXPECT_EQ(terrain->GetNodeIndexByPos2D(nullptr, {g + 1, 0, g + 1}), 4);
    EXPECT_EQ(terrain->GetNodeIndexByPos2D(nullptr, {-1, 0, 10}), -1);
    EXPECT_FALSE(terrain->IsVisibleNode(9));
    EXPECT_FALSE(terrain->IsVisibleNode(-1));

    // Seen from high above the middle, all nine are visible and drawn.
    Look({3 * g / 2, 20000, 3 * g / 2}, {3 * g / 2, 0, 3 * g / 2});
    EXPECT_EQ(Frame(terrain).size(), 9u);
    EXPECT_EQ(terrain->PatchesDrawn, 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE(terrain->IsVisibleNode(i)) << i;
    // Looking away, none.
    Look({3 * g / 2, 100, -5000}, {3 * g / 2, 100, -10000});
    EXPECT_TRUE(Frame(terrain).empty());
    EXPECT_EQ(terrain->PatchesDrawn, 0);
    EXPECT_FALSE(terrain->IsVisibleNode(4));
}

TEST_F(TerrainPatchTest, AnEditRebuildsOnlyThePatchesAroundItAtTheNextUpdate) {
    ZKTerrain* terrain = Load(48, Flat(48), 16);
    // Vertex (row 16, column 20): in patches 3 (rows 0..16) and 4 (rows 16..32)
    // of the second patch column.
    auto vertexHeight = [terrain](int patch, int vertex) {
        IDirect3DVertexBuffer9* buffer = terrain->Patches[patch].VertexBuffer;
        void* data = nullptr;
        buffer->Lock(0, 0, &data, D3DLOCK_READONLY);
        const float y = static_cast<const float*>(data)[8 * vertex + 1];
        buffer->Unlock();
        return y;
    };
    const int inLower = 16 * 17 + 4, inUpper = 0 * 17 + 4;
    terrain->PutHeightmap(16, 20, 256 * 100, 0);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(terrain->Patches[i].Rebuild, i == 3 || i == 4 ? 1 : 0) << i;
    EXPECT_EQ(vertexHeight(3, inLower), 0.0f); // the old surface until Update
    terrain->Update();
    EXPECT_FLOAT_EQ(vertexHeight(3, inLower), 1200.0f);
    EXPECT_FLOAT_EQ(vertexHeight(4, inUpper), 1200.0f);
    EXPECT_EQ(terrain->HeightsDirty, 0);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(terrain->Patches[i].Rebuild, 0);
        EXPECT_EQ(terrain->Patches[i].MaxY, i == 3 || i == 4 ? 1200.0f : 0.0f) << i;
    }
    // The quadtree's bounds follow.
    EXPECT_EQ(terrain->QuadTree->Box.Max.y, 1200.0f);

    // A sample of the first row is also the last vertex row of the last patch
    // row, which wraps round to it: that patch is rebuilt too.
    terrain->PutHeightmap(0, 20, 256 * 50, 0);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(terrain->Patches[i].Rebuild, i == 3 || i == 5 ? 1 : 0) << i;
    terrain->Update();
    EXPECT_FLOAT_EQ(vertexHeight(5, 16 * 17 + 4), 600.0f);

    // A sample on the border of patches: both are found; the lower index first.
    terrain->SetUsedFlag(0);
    terrain->SetUsedFlagByCoord(16, 20, 1);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(terrain->IsVisibleNode(i), i == 3 || i == 4) << i;
    EXPECT_EQ(terrain->GetTerrainVBIndex(20, 16), 3);
    EXPECT_EQ(terrain->GetTerrainVBIndex(40, 40), 8);
}

TEST_F(TerrainPatchTest, ClampedPatchesAndTheMissingSecondSurface) {
    ZK.Settings.TerrainPatchSize = 16;
    TempFolder::Write("height.dat", HeightDat(48, 48, Flat(48)));
    auto* terrain = static_cast<ZKTerrain*>(ZK.CreateResource("clamped", ZK_RESOURCE_TERRAIN));
    terrain->ClampPatches = 1;
    terrain->Initialize(256, 2, 128, 12);
    terrain->LoadTerrain("height.tga", "");
    // The last row and column of patches would need the sample past the end.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(terrain->Patches[i].Material, i % 3 == 2 || i / 3 == 2 ? -1 : 0) << i;
    const float g = 16 * 128;
    Look({3 * g / 2, 20000, 3 * g / 2}, {3 * g / 2, 0, 3 * g / 2});
    EXPECT_EQ(Frame(terrain).size(), 4u);
    EXPECT_EQ(terrain->PatchesDrawn, 4);
    // No second surface: Transform (1) draws nothing and keeps the count.
    EXPECT_TRUE(StripDraws([terrain] { terrain->Transform(1); }).empty());
    EXPECT_EQ(terrain->PatchesDrawn, 4);
}

TEST_F(TerrainPatchTest, MaterialsByColourMapAndEmptySlots) {
    auto* red = static_cast<ZKMaterial*>(ZK.CreateResource("red", ZK_RESOURCE_MATERIAL));
    red->SetRenderMethod(8);
    auto* off = static_cast<ZKMaterial*>(ZK.CreateResource("off", ZK_RESOURCE_MATERIAL));
    off->SetRenderMethod(0);
    // Patch rows: 0 -> index 1, 1 -> index 2 (method 0), 2 -> index 300 (past the table).
    const auto colours = Grid(48, [](int r, int) {
        return std::uint16_t(r < 16 ? 1 : r < 32 ? 2 : 300);
    });
    ZKTerrain* terrain = Load(48, Flat(48), 16, colours);
    terrain->SetMaterial(1, red);
    terrain->SetMaterial(2, off);
    terrain->SetMaterial(256, red); // outside: ignored
    EXPECT_EQ(terrain->Materials[255], nullptr);
    const float g = 16 * 128;
    Look({3 * g / 2, 20000, 3 * g / 2}, {3 * g / 2, 0, 3 * g / 2});
    // Method 0 counts but draws nothing; the index past the table draws with
    // the first material.
    EXPECT_EQ(Frame(terrain).size(), 6u);
    EXPECT_EQ(terrain->PatchesDrawn, 9);
}

TEST_F(TerrainPatchTest, PatchSizesPastSixteenBitIndicesAreRefused) {
    ZKTerrain* terrain = Load(512, Flat(512), 256);
    EXPECT_FALSE(terrain->IsLoaded());
    ASSERT_EQ(g_fatal.size(), 1u);
    terrain->Update();
    terrain->Transform(0);
}

TEST_F(TerrainPatchTest, TheSharedDeclarationOutlivesTheFirstTerrain) {
    ZKTerrain* first = Load(16, Flat(16), 8);
    ZKTerrain* second = Load(16, Flat(16), 8);
    ZK.DeleteResource(first);
    Look({64 * 8, 8000, 64 * 8}, {64 * 8, 0, 64 * 8});
    Platform::D3D9::EnableRecorder(true);
    Platform::D3D9::ClearRecorder();
    second->Update();
    second->Transform(0);
    bool declared = false;
    for (const auto& call : Platform::D3D9::RecordedCalls())
        if (call.name == "SetVertexDeclaration")
            declared = call.arguments != "0";
    Platform::D3D9::EnableRecorder(false);
    EXPECT_TRUE(declared);
    EXPECT_GT(second->PatchesDrawn, 0);
}

// The ray through the screen's centre, taken to world space, meets the
// terrain triangle under that point.
TEST_F(TerrainPatchTest, ScreenCentreRayHitsTheTriangleUnderIt) {
    // A bumpy field: heights from a few waves.
    const auto heights = Grid(16, [](int r, int c) {
        return std::uint16_t(20000 + 8000 * std::sin(r * 0.7) + 6000 * std::cos(c * 1.1));
    });
    ZKTerrain* terrain = Load(16, heights, 8);
    ZKViewport viewport;
    viewport.CenterX = viewport.CenterY = 32;
    viewport.HalfWidth = viewport.HalfHeight = 32;
    ZK.CurrentViewport = &viewport;
    Look({300, 3000, 200}, {900, 400, 1100});
    ZKRay ray;
    ray.FromScreenCoordinates(32, 32);
    EXPECT_EQ(ray.Direction, D3DXVECTOR3(0, 0, 1));
    // Camera space to world space through the inverse view.
    D3DXMATRIX inverseView;
    D3DXMatrixInverse(&inverseView, nullptr, &ZK.ViewMatrix);
    D3DXVECTOR3 origin, end;
    D3DXVec3TransformCoord(&origin, &ray.Origin, &inverseView);
    D3DXVec3TransformCoord(&end, &ray.End, &inverseView);
    ZKRay world;
    world.FromPoints(origin, end);
    // Where the ray goes below the ground, by bisection along it.
    float lo = 0, hi = 5000;
    auto above = [&](float t) {
        const D3DXVECTOR3 p = world.Origin + world.Direction * t;
        return p.y > terrain->GetHeight(p.x, p.z);
    };
    ASSERT_TRUE(above(lo));
    ASSERT_FALSE(above(hi));
    for (int i = 0; i < 60; ++i)
        (above((lo + hi) / 2) ? lo : hi) = (lo + hi) / 2;
    const D3DXVECTOR3 ground = world.Origin + world.Direction * lo;
    // The triangle of that cell, split along the diagonal as GetHeight splits it.
    const int ix = int(std::nearbyint(ground.x)), iz = int(std::nearbyint(ground.z));
    const int row = ix / 128, column = iz / 128;
    const bool upper = ix % 128 <= iz % 128;
    auto corner = [&](int r, int c) {
        return D3DXVECTOR3(float(r * 128), terrain->GetHeight(float(r * 128), float(c * 128)),
                           float(c * 128));
    };
    const D3DXVECTOR3 p[3] = {corner(row, column), corner(row + 1, column + 1),
                              upper ? corner(row, column + 1) : corner(row + 1, column)};
    ZK_VERTEX_DATA data[3] = {};
    ZK_VERTEX vertices[3] = {};
    for (int k = 0; k < 3; ++k) {
        data[k].cx = p[k].x, data[k].cy = p[k].y, data[k].z = p[k].z;
        vertices[k].Data = &data[k];
    }
    float t = -1;
    EXPECT_EQ(world.IntersectsTriangle(&vertices[0], &vertices[1], &vertices[2], &t), 1);
    EXPECT_NEAR(t, lo, 2.0f);
    ZK.CurrentViewport = nullptr;
}

} // namespace

} // namespace TerrainPatchTestFile
