// Engine shaders drawing on the OpenGL back end: an assembled vs_1_1/ps_1_1
// pair and an HLSL pair, made as the model reader makes them, bound for a
// material with their constants refreshed from the engine's matrices, light
// and material, draw a textured quad. Colours are compared within 3 steps per
// channel, at pixels on both sides of the quad's and the texels' edges.
#include <cstdlib>

#include "Direct3D/GL/GLContext.h"
#include "Engine/Rendering/Shaders/ShaderFixture.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Shaders/ZK_ShaderBinding.h"
#include "Support/ReadBack.h"
#include "Support/RequireOpenGL.h"

namespace ShaderGLTestFile {

namespace {

using namespace ShaderTesting;
namespace D3D9 = Platform::D3D9;

constexpr int kSize = 64;

struct Vertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

bool Near(D3DCOLOR actual, D3DCOLOR expected, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((actual >> shift) & 255) - int((expected >> shift) & 255)) > tolerance)
            return false;
    return true;
}

// Transforms by the registers c0..c3 (kind 26, transposed), colours by the
// literal in c4; the pixel shader multiplies the texel by it and by c0.
constexpr char kAssemblyVs[] = "vs_1_1\ndcl_position v0\ndcl_texcoord0 v2\n"
                               "m4x4 oPos, v0, c0\nmov oT0, v2\nmov oD0, c4\n";
constexpr char kAssemblyPs[] = "ps_1_1\ntex t0\nmul r0, t0, v0\nmul r0, r0, c0\n";

// N.L with the scene's first light, times the texel and the material colour.
constexpr char kHlslVs[] = R"(
float4x4 WorldViewProj;
float3 LightDir;
struct VS_OUTPUT { float4 Pos : POSITION; float2 Tex : TEXCOORD0; float Light : TEXCOORD1; };
VS_OUTPUT main(float4 pos : POSITION, float3 normal : NORMAL, float2 tex : TEXCOORD0) {
    VS_OUTPUT o;
    o.Pos = mul(pos, WorldViewProj);
    o.Tex = tex;
    o.Light = saturate(dot(normal, -LightDir));
    return o;
}
)";
constexpr char kHlslPs[] = R"(
sampler2D Tex : register(s0);
float4 Tint;
float4 main(float2 tex : TEXCOORD0, float light : TEXCOORD1) : COLOR {
    return tex2D(Tex, tex) * Tint * light;
}
)";

class ShaderGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_OPENGL();
        g_boxes.clear();
        previousBox = Platform::SetMessageBoxHook(RecordBox);
        window = RecordingEngine::StartOpenGL(kSize, kSize);
        ASSERT_NE(window, nullptr);
        material = static_cast<ZKMaterial*>(ZK.CreateResource("m", ZK_RESOURCE_MATERIAL));
        ZK.CurrentMaterial = material;
        ZK.CurrentRenderMethod = 0;
        ZK.RegisterPixelShaderRenderMethod(nullptr);
        MakeTexture();
        // Scale by a half and move right by a quarter of the target: the quad
        // covers x 24..56, y 16..48 of 64.
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        D3DXMatrixScaling(&ZK.WorldMatrix, 0.5f, 0.5f, 1.0f);
        ZK.WorldMatrix._41 = 0.25f;
        ZK.ViewMatrix = identity;
        ZK.ProjectionMatrix = identity;
    }
    void TearDown() override {
        if (ZK.Device) {
            ZK.Device->SetVertexShader(nullptr);
            ZK.Device->SetPixelShader(nullptr);
            ZK.Device->SetTexture(0, nullptr);
        }
        if (texture)
            texture->Release();
        ZK.CurrentMaterial = nullptr;
        if (window)
            RecordingEngine::Stop(window);
        Platform::SetMessageBoxHook(previousBox);
    }

    // 2 x 2: red, green / blue, white.
    void MakeTexture() {
        ASSERT_EQ(ZK.Device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture,
                                           nullptr),
                  D3D_OK);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        const D3DCOLOR texels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
        for (int y = 0; y < 2; ++y)
            std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, texels + y * 2, 8);
        texture->UnlockRect(0);
    }

    // Binds the material's shaders as a segment draw does and draws the quad.
    void Draw() {
        IDirect3DDevice9* device = ZK.Device;
        ZKVertexShader* vs = MaterialVertexShader(material);
        ASSERT_NE(vs, nullptr);
        ASSERT_NE(vs->Shader, nullptr) << (g_boxes.empty() ? "" : g_boxes[0].text);
        ASSERT_NE(MaterialPixelShader(material)->Shader, nullptr)
            << (g_boxes.empty() ? "" : g_boxes[0].text);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_ZENABLE, FALSE);
        device->SetTexture(0, texture);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        BindVertexShader(vs);
        ASSERT_TRUE(BindMaterialPixelShader(material, true));
        const Vertex quad[4] = {{-1, 1, 0.5f, 0, 0, -1, 0, 0},
                                {1, 1, 0.5f, 0, 0, -1, 1, 0},
                                {-1, -1, 0.5f, 0, 0, -1, 0, 1},
                                {1, -1, 0.5f, 0, 0, -1, 1, 1}};
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
        device->EndScene();
    }

    D3DCOLOR Pixel(UINT x, UINT y) {
        return ReadBack::Pixel(ZK.Device, ZK.BackBufferRenderTarget.Surface.Surface, x, y);
    }

    // The quad's edges: clear outside, drawn inside.
    void ExpectQuadEdges() {
        EXPECT_EQ(Pixel(23, 30), 0x000000u);
        EXPECT_NE(Pixel(24, 30), 0x000000u);
        EXPECT_EQ(Pixel(56, 30), 0x000000u);
        EXPECT_EQ(Pixel(40, 15), 0x000000u);
        EXPECT_NE(Pixel(40, 16), 0x000000u);
        EXPECT_EQ(Pixel(40, 48), 0x000000u);
    }

    HWND window = nullptr;
    Platform::MessageBoxHook previousBox = nullptr;
    ZKMaterial* material = nullptr;
    IDirect3DTexture9* texture = nullptr;
};

TEST_F(ShaderGLTest, AnAssembledPairDrawsWithItsConstants) {
    ZKVertexShader* vs = MakeVertexShader("vs", ZKVertexShader::Assembly, kAssemblyVs);
    vs->Initialize(kElements);
    ZK_VERTEX_SHADER_CONSTANT* transform = vs->AddConstant();
    transform->Kind = 26; // world x view x projection, transposed into c0..c3
    ZK_VERTEX_SHADER_CONSTANT* colour = vs->AddConstant();
    colour->Kind = 25;
    colour->Register = 4;
    const float half[4] = {0.5f, 1.0f, 1.0f, 1.0f};
    std::memcpy(colour->Value, half, sizeof half);
    ZKPixelShader* ps = MakePixelShader("ps", ZKPixelShader::Assembly, kAssemblyPs);
    ps->Initialize();
    ZK_PIXEL_SHADER_CONSTANT* tint = ps->AddConstant();
    tint->Kind = 1;
    const float blueHalf[4] = {1.0f, 1.0f, 0.5f, 1.0f};
    std::memcpy(tint->Value, blueHalf, sizeof blueHalf);
    material->VertexShader = vs;
    material->PixelShader = ps;

    Draw();
    // Texel x (0.5, 1, 1) x (1, 1, 0.5): red, green / blue, white.
    EXPECT_TRUE(Near(Pixel(30, 20), 0x800000, 3)) << std::hex << Pixel(30, 20);
    EXPECT_TRUE(Near(Pixel(39, 20), 0x800000, 3)) << std::hex << Pixel(39, 20);
    EXPECT_TRUE(Near(Pixel(40, 20), 0x00FF00, 3)) << std::hex << Pixel(40, 20);
    EXPECT_TRUE(Near(Pixel(30, 31), 0x800000, 3)) << std::hex << Pixel(30, 31);
    EXPECT_TRUE(Near(Pixel(30, 32), 0x000080, 3)) << std::hex << Pixel(30, 32);
    EXPECT_TRUE(Near(Pixel(50, 44), 0x80FF80, 3)) << std::hex << Pixel(50, 44);
    ExpectQuadEdges();
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(ShaderGLTest, AnHlslPairDrawsLitTexturedPixels) {
    ZKVertexShader* vs = MakeVertexShader("vs", ZKVertexShader::HLSL, kHlslVs);
    vs->Profile = 1;
    vs->Initialize(kElements);
    ZK_VERTEX_SHADER_CONSTANT* transform = vs->AddConstant();
    transform->Kind = 26;
    std::strcpy(transform->Name, "WorldViewProj");
    ZK_VERTEX_SHADER_CONSTANT* light = vs->AddConstant();
    light->Kind = 1; // direction of the scene's first light
    std::strcpy(light->Name, "LightDir");
    ZKPixelShader* ps = MakePixelShader("ps", ZKPixelShader::HLSL, kHlslPs);
    ps->Profile = 4;
    ps->Initialize();
    ZK_PIXEL_SHADER_CONSTANT* tint = ps->AddConstant();
    tint->Kind = 1;
    std::strcpy(tint->Name, "Tint");
    const float blueHalf[4] = {1.0f, 1.0f, 0.5f, 1.0f};
    std::memcpy(tint->Value, blueHalf, sizeof blueHalf);
    material->VertexShader = vs;
    material->PixelShader = ps;
    // The light meets the normal at 60 degrees: N.L = 0.5.
    ZK.SceneLights.AddLight()->WorkDirection = D3DXVECTOR3(0.0f, -0.8660254f, 0.5f);

    Draw();
    EXPECT_TRUE(Near(Pixel(30, 20), 0x800000, 3)) << std::hex << Pixel(30, 20);
    EXPECT_TRUE(Near(Pixel(39, 20), 0x800000, 3)) << std::hex << Pixel(39, 20);
    EXPECT_TRUE(Near(Pixel(40, 20), 0x008000, 3)) << std::hex << Pixel(40, 20);
    EXPECT_TRUE(Near(Pixel(30, 32), 0x000040, 3)) << std::hex << Pixel(30, 32);
    EXPECT_TRUE(Near(Pixel(50, 44), 0x808040, 3)) << std::hex << Pixel(50, 44);
    ExpectQuadEdges();

    // The light turned away: the next refresh darkens the quad.
    ZK.SceneLights.GetLight(0)->WorkDirection = D3DXVECTOR3(0.0f, 0.0f, -1.0f);
    Draw();
    EXPECT_TRUE(Near(Pixel(50, 44), 0x000000, 3)) << std::hex << Pixel(50, 44);
    EXPECT_TRUE(g_boxes.empty());
}

} // namespace

} // namespace ShaderGLTestFile
