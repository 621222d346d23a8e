// A generated terrain drawn on the OpenGL back end from straight above: two
// ground materials chosen by the colour map (red on the first half of the
// rows, blue on the second), a decal turned by 90 degrees whose texture is
// yellow on its left half and green on its right, and a white decal that
// fades out and is deleted. Drawn once with fixed-function materials and once
// through an HLSL material effect that shows the normals.
#include "Engine/Terrain/TerrainFixture.h"

#include <cstdlib>

#include "Direct3D/GL/GLContext.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Materials/ZK_MaterialEffect.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Support/ReadBack.h"
#include "Support/RequireOpenGL.h"

namespace TerrainGLTestFile {

namespace {

using namespace TerrainTesting;
namespace D3D9 = Platform::D3D9;

constexpr int kSize = 64;

// Position and normal in, the normal as a colour out: (0, 1, 0) is 0x80FF80.
constexpr char kNormalEffect[] = R"(float4x4 WorldViewProj : WorldViewProjection;
struct VS_OUT { float4 Pos : POSITION; float3 Normal : TEXCOORD0; };
VS_OUT NormalVS(float4 pos : POSITION, float3 normal : NORMAL) {
    VS_OUT o;
    o.Pos = mul(pos, WorldViewProj);
    o.Normal = normal;
    return o;
}
float4 NormalPS(float3 normal : TEXCOORD0) : COLOR { return float4(normal * 0.5 + 0.5, 1.0); }
technique Normals {
    pass P0 {
        VertexShader = compile vs_2_0 NormalVS();
        PixelShader = compile ps_2_0 NormalPS();
        CullMode = None;
    }
}
)";

class TerrainGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_OPENGL();
        window = RecordingEngine::StartOpenGL(kSize, kSize);
        ASSERT_NE(window, nullptr);
        g_fatal.clear();
        ZK.RegisterErrorHandler(RecordFatal);

        // 32 x 32 flat samples 128 apart: the world is 4096 square.
        TempFolder::Write("height.dat",
                          HeightDat(32, 32, Grid(32, [](int, int) { return std::uint16_t(0); })));
        std::vector<std::uint8_t> colours = {0x0F, 0x23, 32, 0, 32, 0};
        for (int r = 0; r < 32; ++r)
            for (int c = 0; c < 32; ++c)
                colours.push_back(r < 16 ? 0 : 1), colours.push_back(0);
        TempFolder::Write("ground.map", colours);
        ZK.Settings.TerrainPatchSize = 16;
        terrain = static_cast<ZKTerrain*>(ZK.CreateResource("ground", ZK_RESOURCE_TERRAIN));
        terrain->Initialize(256, 2, 128, 12);
        terrain->LoadTerrain("height.tga", "ground.map");
        ASSERT_TRUE(terrain->IsLoaded());
        red = Material("red", {0xFFE00000u});
        blue = Material("blue", {0xFF0000E0u});
        terrain->SetMaterial(0, red);
        terrain->SetMaterial(1, blue);

        // Both decals lie on the ground (bias 0, the same depths as the ground).
        turned = terrain->AddDecal("turned", Material("halves", {0xFFFFFF00u, 0xFF00FF00u}), 0.0f);
        turned->Initialize(1024, 1024);
        turned->SetPosition({1024, 0, 1024});
        turned->SetRotation(90);
        fading = terrain->AddDecal("fading", Material("white", {0xFFFFFFFFu}), 0.0f);
        fading->Initialize(1024, 1024);
        fading->SetPosition({3072, 0, 3072});

        camera.SetPosition({2048, 4000, 2048});
        camera.SetTarget({2048, 0, 2048});
        camera.SetUpVector({0, 0, 1});
        camera.SetFieldOfView(D3DX_PI / 3);
        camera.SetAspectRatio(1);
        camera.NearClip = 10, camera.FarClip = 32768;
    }
    void TearDown() override {
        ZK.CurrentCamera = nullptr;
        if (window)
            RecordingEngine::Stop(window);
    }
    // A material drawing its texture alone (method 8) from texels in a row.
    ZKMaterial* Material(const char* name, const std::vector<std::uint32_t>& texels) {
        auto* texture = static_cast<ZKTexture*>(ZK.CreateResource(name, ZK_RESOURCE_TEXTURE));
        const UINT width = UINT(texels.size());
        EXPECT_EQ(ZK.Device->CreateTexture(width, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                           &texture->D3DTexture, nullptr),
                  D3D_OK);
        texture->Width = int(width);
        texture->Height = 1;
        D3DLOCKED_RECT locked{};
        texture->D3DTexture->LockRect(0, &locked, nullptr, 0);
        std::memcpy(locked.pBits, texels.data(), texels.size() * 4);
        texture->D3DTexture->UnlockRect(0);
        auto* material = static_cast<ZKMaterial*>(ZK.CreateResource(name, ZK_RESOURCE_MATERIAL));
        material->SetColor(255, 255, 255);
        material->SetTexture(0, texture);
        material->SetRenderMethod(8);
        material->SetTwoSided(1);
        return material;
    }
    // One frame as the game draws it: update and cull, ground, decals.
    void Frame(float time) {
        ZK.NewFrame();
        camera.SetActive();
        ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        terrain->UpdateDecals(time);
        terrain->Update();
        terrain->Transform(0);
        terrain->RenderDecals();
        ZK.RenderFrame();
    }
    D3DCOLOR Pixel(UINT x, UINT y) {
        return ReadBack::Pixel(ZK.Device, ZK.BackBufferRenderTarget.Surface.Surface, x, y);
    }
    static bool Near(D3DCOLOR actual, D3DCOLOR expected) {
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(int((actual >> shift) & 255) - int((expected >> shift) & 255)) > 8)
                return false;
        return true;
    }
    // World (x, z) to the pixel under it: 4000 * tan 30 degrees is 32 pixels.
    static UINT PixelX(float x) { return UINT(32 + (x - 2048) / 72.17f); }
    static UINT PixelY(float z) { return UINT(32 - (z - 2048) / 72.17f); }

    TempFolder folder;
    ZKCamera camera;
    HWND window = nullptr;
    ZKTerrain* terrain = nullptr;
    ZKMaterial *red = nullptr, *blue = nullptr;
    ZKTerrainDecal *turned = nullptr, *fading = nullptr;
};

TEST_F(TerrainGLTest, GroundAndDecalsWithFixedFunctionMaterials) {
    Frame(0.0f);
    EXPECT_EQ(terrain->PatchesDrawn, 4);
    // The ground: red rows below x 2048, blue above, both sides of the seam;
    // nothing past the world's end at x 4096.
    EXPECT_TRUE(Near(Pixel(PixelX(500), PixelY(3500)), 0xE00000)) << std::hex << Pixel(8, 12);
    EXPECT_TRUE(Near(Pixel(30, 10), 0xE00000)) << std::hex << Pixel(30, 10);
    EXPECT_TRUE(Near(Pixel(34, 10), 0x0000E0)) << std::hex << Pixel(34, 10);
    EXPECT_EQ(Pixel(63, 10), 0x000000u);
    // The turned decal: its texture's halves run along z now, yellow above
    // (larger z), green below, at the same x.
    EXPECT_TRUE(Near(Pixel(PixelX(1024), PixelY(1408)), 0xFFFF00))
        << std::hex << Pixel(PixelX(1024), PixelY(1408));
    EXPECT_TRUE(Near(Pixel(PixelX(1024), PixelY(640)), 0x00FF00))
        << std::hex << Pixel(PixelX(1024), PixelY(640));
    // The white decal on the blue ground.
    EXPECT_TRUE(Near(Pixel(PixelX(3072), PixelY(3072)), 0xFFFFFF))
        << std::hex << Pixel(PixelX(3072), PixelY(3072));

    // Faded out over the next frame and deleted: the ground shows again.
    fading->SetAlphaFade(-255);
    Frame(1.0f);
    EXPECT_EQ(ZK.TerrainDecals.GetNumResources(), 1);
    EXPECT_TRUE(Near(Pixel(PixelX(3072), PixelY(3072)), 0x0000E0))
        << std::hex << Pixel(PixelX(3072), PixelY(3072));
    EXPECT_TRUE(Near(Pixel(PixelX(1024), PixelY(640)), 0x00FF00));
    EXPECT_TRUE(g_fatal.empty());
}

TEST_F(TerrainGLTest, GroundThroughAnHLSLMaterialEffect) {
    TempFolder::Write("normals.fx", std::string(kNormalEffect));
    ZKMaterialEffect* effect = ZK.LoadMaterialEffect("normals.fx", 0);
    ASSERT_NE(effect, nullptr);
    red->SetEffect(effect);
    blue->SetEffect(effect);
    Frame(0.0f);
    EXPECT_EQ(terrain->PatchesDrawn, 4);
    // The flat ground's normal (0, 1, 0) on both halves.
    EXPECT_TRUE(Near(Pixel(30, 10), 0x80FF80)) << std::hex << Pixel(30, 10);
    EXPECT_TRUE(Near(Pixel(34, 10), 0x80FF80)) << std::hex << Pixel(34, 10);
    EXPECT_EQ(Pixel(63, 10), 0x000000u);
    // The decals keep their fixed-function materials.
    EXPECT_TRUE(Near(Pixel(PixelX(1024), PixelY(1408)), 0xFFFF00))
        << std::hex << Pixel(PixelX(1024), PixelY(1408));
    EXPECT_TRUE(Near(Pixel(PixelX(3072), PixelY(3072)), 0xFFFFFF))
        << std::hex << Pixel(PixelX(3072), PixelY(3072));
    EXPECT_TRUE(g_fatal.empty());
}

} // namespace

} // namespace TerrainGLTestFile
