// ZKTerrainDecal on the recording device: grid sizes, sampling of heights and
// normals, rotated texture coordinates, absurd positions, fading, the list's
// order by bias, groups, and when a height edit reaches a decal.
#include "Engine/Terrain/TerrainFixture.h"

#include <cmath>
#include <limits>

#include "Core/Meshes/ZK_VertexBuffer.h"
#include "Rendering/Materials/ZK_Material.h"

namespace TerrainTerrainDecalTestFile {

namespace {

using namespace TerrainTesting;

struct Vertex {
    float x, y, z, nx, ny, nz;
    std::uint32_t diffuse;
    float u, v;
};

class TerrainDecalTest : public TerrainDeviceTest {
protected:
    void SetUp() override {
        TerrainDeviceTest::SetUp();
        // Sample (r, c) at 100 r + c world units (stored heights * 12 / 256).
        terrain = Load(
            16, Grid(16, [](int r, int c) { return std::uint16_t((100 * r + c) * 256 / 12); }), 8);
        ASSERT_TRUE(terrain->IsLoaded());
        material = static_cast<ZKMaterial*>(ZK.CreateResource("decal", ZK_RESOURCE_MATERIAL));
        material->SetRenderMethod(8);
        Look({1024, 6000, 1024}, {1024, 0, 1024});
    }
    static std::vector<Vertex> Vertices(ZKTerrainDecal* decal) {
        IDirect3DVertexBuffer9* buffer = decal->Mesh->GetVertexBuffer();
        void* data = nullptr;
        buffer->Lock(0, 0, &data, D3DLOCK_READONLY);
        const auto* v = static_cast<const Vertex*>(data);
        std::vector<Vertex> out(v, v + decal->GridX * decal->GridZ);
        buffer->Unlock();
        return out;
    }
    static std::vector<std::string> Names() {
        std::vector<std::string> names;
        ZK.TerrainDecals.Iterate([&names](ZKEngineResource* r) { names.push_back(r->Name); });
        return names;
    }
    ZKTerrain* terrain = nullptr;
    ZKMaterial* material = nullptr;
};

TEST_F(TerrainDecalTest, GridSizesAndDefaults) {
    const struct {
        float size;
        int grid;
    } cases[] = {{100, 3}, {10, 2}, {64, 3}, {63, 2}, {256, 4}, {0, 2}, {-50, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        ZKTerrainDecal* decal = terrain->AddDecal("d", material, 2.0f);
        EXPECT_EQ(decal->Group, 0);
        EXPECT_EQ(decal->RequiresUpdate, 1);
        decal->Initialize(c.size, 300);
        EXPECT_EQ(decal->GridX, c.grid);
        EXPECT_EQ(decal->GridZ, 4);
        ASSERT_NE(decal->Mesh, nullptr);
        EXPECT_EQ(decal->Mesh->NumIndices, 6 * (c.grid - 1) * 3);
        ZK.DeleteResource(decal);
    }
    ZKTerrainDecal* decal = terrain->AddDecal("d", material, 2.0f);
    decal->Initialize(100, 100);
    // Cells as two triangles (a, b, b + 1) and (a, b + 1, a + 1).
    IDirect3DIndexBuffer9* indices = decal->Mesh->GetIndexBuffer();
    void* data = nullptr;
    ASSERT_EQ(indices->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    const auto* index = static_cast<const std::uint16_t*>(data);
    EXPECT_EQ(std::vector<std::uint16_t>(index, index + 12),
              (std::vector<std::uint16_t>{0, 3, 4, 0, 4, 1, 1, 4, 5, 1, 5, 2}));
    indices->Unlock();
    decal->SetPosition({500, 77, 300});
    EXPECT_EQ(decal->Position, D3DXVECTOR3(500, 0, 300));
    EXPECT_EQ(decal->MinX, 450.0f);
    EXPECT_EQ(decal->MaxZ, 350.0f);
}

TEST_F(TerrainDecalTest, SamplesHeightsAndNormalsOfTheTerrain) {
    ZKTerrainDecal* decal = terrain->AddDecal("d", material, 2.0f);
    decal->Initialize(256, 256);
    decal->SetPosition({-128, 0, 384}); // MinX -256: the grid starts at sample -3
    decal->Update(0);
    const auto v = Vertices(decal);
    ASSERT_EQ(v.size(), 16u);
    EXPECT_EQ(v[0].x, -384.0f);
    EXPECT_EQ(v[0].z, 256.0f);
    EXPECT_EQ(v[1].x, -256.0f); // x runs fastest
    EXPECT_EQ(v[4].z, 384.0f);
    // Heights of the wrapped terrain plus the bias; x -384 is row 13.
    EXPECT_NEAR(v[0].y, terrain->GetHeight(-384, 256) + 2.0f, 1e-3f);
    EXPECT_NEAR(v[0].y, 1300 + 2 + 2.0f, 1.0f);
    EXPECT_NEAR(v[5].y, terrain->GetHeight(-256, 384) + 2.0f, 1e-3f);
    const D3DXVECTOR3& n = terrain->GetNormal(3, -2, 0);
    EXPECT_EQ(v[5].nx, n.x);
    EXPECT_EQ(v[5].ny, n.y);
    // Texture coordinates: whole units from the rectangle's corner over the size.
    EXPECT_FLOAT_EQ(v[0].u, -128.0f / 256);
    EXPECT_FLOAT_EQ(v[0].v, 0.0f);
    EXPECT_FLOAT_EQ(v[5].u, 0.0f);
    EXPECT_FLOAT_EQ(v[5].v, 0.5f);
    EXPECT_FLOAT_EQ(v[10].u, 0.5f);
    EXPECT_FLOAT_EQ(v[10].v, 1.0f);
    EXPECT_EQ(decal->BoundingBox.Min.x, -384.0f);
    EXPECT_EQ(decal->BoundingBox.Max.z, 640.0f);
    EXPECT_EQ(decal->RequiresUpdate, 0);

    // A height callback takes the terrain's place.
    decal->SetGetHeightCallBack([](float, float) { return 1000.0f; });
    decal->SetRequiresUpdate(1);
    decal->Update(0);
    EXPECT_EQ(Vertices(decal)[7].y, 1002.0f);
}

TEST_F(TerrainDecalTest, RotationTurnsTheTextureAboutTheCentre) {
    ZKTerrainDecal* decal = terrain->AddDecal("d", material, 0.0f);
    decal->Initialize(512, 512);
    decal->SetPosition({1024, 0, 1024}); // rectangle 768..1280
    decal->SetRotation(90);
    decal->Update(0);
    const auto v = Vertices(decal);
    // Vertex (x 896, z 1024): a = 128, b = 256 -> a' = -128, b' = 0 -> turned
    // A = -b' = 0 (within a unit), B = a' = -128 -> u = 256/512, v = 128/512.
    const int gx = decal->GridX;
    const Vertex& p = v[std::size_t((1024 - 768) / 128 * gx + (896 - 768) / 128)];
    ASSERT_EQ(p.x, 896.0f);
    ASSERT_EQ(p.z, 1024.0f);
    EXPECT_FLOAT_EQ(p.u, 0.5f);
    EXPECT_FLOAT_EQ(p.v, 0.25f);
    // (x 1024, z 1152): a' = 0, b' = 128 -> A = -128 (or -127 from the rounding
    // of cos 90), B = 0.
    const Vertex& q = v[std::size_t((1152 - 768) / 128 * gx + (1024 - 768) / 128)];
    EXPECT_NEAR(q.u, 128.0f / 512, 1.0f / 512);
    EXPECT_FLOAT_EQ(q.v, 0.5f);
}

// Positions no map reaches (sent by a broken or hostile peer) are held 2^23
// world units out, where the grid is still exact: no sample arithmetic
// overflows, and every vertex and coordinate stays finite.
TEST_F(TerrainDecalTest, AbsurdPositionsAreHeldFarOutWithoutOverflow) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float x;
        float firstX; // NaN: only finiteness is checked
    } cases[] = {{1e30f, 8388608.0f},
                 {-1e30f, -8388608.0f - 128},
                 {inf, 8388608.0f},
                 {-inf, -8388608.0f - 128},
                 {std::nanf(""), std::nanf("")}};
    for (float rotation : {0.0f, 45.0f, std::nanf("")})
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.x << " turned " << rotation);
            ZKTerrainDecal* decal = terrain->AddDecal("far", material, 2.0f);
            decal->Initialize(256, 256);
            decal->SetPosition({c.x, 0, c.x});
            decal->SetRotation(rotation);
            decal->Update(0);
            const auto v = Vertices(decal);
            ASSERT_EQ(v.size(), 16u);
            if (!std::isnan(c.firstX)) {
                EXPECT_EQ(v[0].x, c.firstX);
                EXPECT_EQ(v[0].z, c.firstX);
            }
            for (std::size_t i = 0; i < v.size(); ++i) {
                EXPECT_TRUE(std::isfinite(v[i].x) && std::isfinite(v[i].z)) << i;
                EXPECT_TRUE(std::isfinite(v[i].u) && std::isfinite(v[i].v)) << i;
                if (i % 4) {
                    EXPECT_EQ(v[i].x - v[i - 1].x, 128.0f) << i;
                }
            }
            ZK.DeleteResource(decal);
        }
}

TEST_F(TerrainDecalTest, FadingAndTheDecalList) {
    ZKTerrainDecal* low = terrain->AddDecal("low", material, 0.1f);
    ZKTerrainDecal* high = terrain->AddDecal("high", material, 0.5f);
    ZKTerrainDecal* same = terrain->AddDecal("same", material, 0.1f);
    EXPECT_EQ(Names(), (std::vector<std::string>{"high", "low", "same"}));
    EXPECT_EQ(high->Type, ZK_RESOURCE_TERRAINDECAL);
    EXPECT_EQ(high->Terrain, terrain);
    for (ZKTerrainDecal* d : {low, high, same}) {
        d->Initialize(200, 200);
        d->SetPosition({1000, 0, 1000});
    }
    low->SetGroup(3);
    same->SetGroup(3);
    EXPECT_EQ(terrain->GetNumDecalsInGroup(3), 2);
    EXPECT_EQ(terrain->GetNumDecalsInGroup(0), 1);

    high->SetAlphaFade(-100);
    low->SetAlpha(0); // no fade: it stays
    same->SetAlpha(400);
    terrain->UpdateDecals(3.0f);
    EXPECT_EQ(Names(), (std::vector<std::string>{"low", "same"}));
    EXPECT_EQ(same->Alpha, 255.0f);
    EXPECT_EQ(low->Alpha, 0.0f);
    EXPECT_EQ(same->Visible, 1);

    // Drawing: the fixed-function decal draws without depth writes and puts
    // them back; its positive bias lifts the vertices and never goes to the
    // device as a depth bias, which would push the decal behind the ground.
    Platform::D3D9::EnableRecorder(true);
    Platform::D3D9::ClearRecorder();
    ZK.Device->BeginScene();
    terrain->RenderDecals();
    ZK.Device->EndScene();
    const auto calls = Platform::D3D9::RecordedCallTexts();
    Platform::D3D9::EnableRecorder(false);
    int draws = 0;
    for (const std::string& call : calls)
        draws += call.rfind("DrawIndexedPrimitive(", 0) == 0;
    EXPECT_EQ(draws, 2);
    const std::string biasOn =
        "SetRenderState(" + std::to_string(int(D3DRS_DEPTHBIAS)) + ",1036831949)"; // 0.1f
    EXPECT_EQ(std::find(calls.begin(), calls.end(), biasOn), calls.end());
    EXPECT_EQ(calls[calls.size() - 2],
              "SetRenderState(" + std::to_string(int(D3DRS_ZWRITEENABLE)) + ",1)");

    // Out of the camera's view: not visible, not drawn.
    same->SetPosition({1000, 0, -30000});
    same->Update(0);
    EXPECT_EQ(same->Visible, 0);
}

TEST_F(TerrainDecalTest, AHeightEditReachesADecalUpdatedBeforeTheTerrain) {
    ZKTerrainDecal* early = terrain->AddDecal("early", material, 0.0f);
    ZKTerrainDecal* late = terrain->AddDecal("late", material, 0.0f);
    for (ZKTerrainDecal* d : {early, late}) {
        d->Initialize(256, 256);
        d->SetPosition({512, 0, 512});
        d->Update(0);
    }
    terrain->PutHeightmap(4, 4, 0, 0); // sample (4, 4) at world (512, 512)
    early->Update(0);                  // the terrain's heights are still dirty
    terrain->Update();
    late->Update(0);
    const int centre = early->GridX + 1; // sample (4, 4)
    ASSERT_EQ(Vertices(early)[std::size_t(centre)].x, 512.0f);
    EXPECT_EQ(Vertices(early)[std::size_t(centre)].y, 0.0f);
    EXPECT_NEAR(Vertices(late)[std::size_t(centre)].y, 404.0f, 1.0f);
}

} // namespace

} // namespace TerrainTerrainDecalTestFile
