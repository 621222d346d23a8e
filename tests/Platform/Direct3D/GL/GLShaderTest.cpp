// Vertex and pixel shaders drawing on the OpenGL back end: HLSL compiled with
// D3DXCompileShader (constants set through its constant table, a texture
// through a sampler) and an assembled vs_1_1/ps_1_1 pair (constants by
// register). Pixels are compared within 3 steps per channel.
#include "D3DX/Math/D3DX9Math.h"
#include "D3DX/Shader/D3DX9Shader.h"
#include "GLFixture.h"

namespace GLShaderTestFile {

namespace {

using namespace GLTesting;

// The member order and the 32-byte size must match kShaderFvf below: position, normal, then one
// pair of texture coordinates. DrawQuad passes sizeof(ShaderVertex) as the stride, so a member
// added here without a matching FVF flag shifts what the shaders read.
struct ShaderVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
// D3DFVF_TEX1 without a size flag means two floats per coordinate set. The device derives the
// vertex layout from this code, and shader inputs are matched to it by semantic: POSITION, NORMAL
// and TEXCOORD0.
constexpr DWORD kShaderFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

// A textured, lit pair: N.L with one directional light, times the texel and a colour.
constexpr char kVertexHlsl[] = R"(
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
// The sampler is pinned to s0, so the texture set on stage 0 reaches it. Tint has no register of
// its own, so its place is known only to the constant table that the compiler returns.
constexpr char kPixelHlsl[] = R"(
sampler2D Tex : register(s0);
float4 Tint;
float4 main(float2 tex : TEXCOORD0, float light : TEXCOORD1) : COLOR {
    return tex2D(Tex, tex) * Tint * light;
}
)";

// Shared helpers for the shader tests. MakeTexture and Create hand back an interface holding one
// reference, which the calling test releases itself. DrawQuad sets the vertex format but no
// shader, texture or render state, so those must be set before it is called.
class GLShaderTest : public GLPixelTest {
protected:
    // A 2x2 texture: red, green / blue, white.
    IDirect3DTexture9* MakeTexture() {
        IDirect3DTexture9* texture = nullptr;
        // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void and
        // this one returns the texture.
        EXPECT_EQ(
            device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
            D3D_OK);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        const D3DCOLOR texels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
        // Rows are copied one at a time because Pitch may be larger than the 8 bytes that two
        // texels take. For y = 1 the source is texels + 2, so blue and white form the lower row.
        for (int y = 0; y < 2; ++y)
            std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, texels + y * 2, 8);
        texture->UnlockRect(0);
        return texture;
    }
    // A quad over [-1, 1] facing -z with its normal towards the viewer.
    void DrawQuad() {
        // Strip order: top left, top right, bottom left, bottom right. Since v grows downwards
        // while clip-space y grows upwards, the first texel row lands on the upper half of the
        // quad.
        const ShaderVertex v[4] = {{-1, 1, 0.5f, 0, 0, -1, 0, 0},
                                   {1, 1, 0.5f, 0, 0, -1, 1, 0},
                                   {-1, -1, 0.5f, 0, 0, -1, 0, 1},
                                   {1, -1, 0.5f, 0, 0, -1, 1, 1}};
        device->SetFVF(kShaderFvf);
        // A failed ASSERT leaves this helper but not the test that called it, so the pixel checks
        // after the call still run and fail as well.
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ShaderVertex)), D3D_OK);
    }
    // The shader interface is named explicitly by the caller and picks the create call. The if
    // constexpr is needed because the branch not taken would pass a pointer of the wrong interface
    // type and not compile. The token buffer stays with the caller, who releases it.
    template <class Shader> Shader* Create(ID3DXBuffer* code) {
        Shader* shader = nullptr;
        const auto* tokens = static_cast<const DWORD*>(code->GetBufferPointer());
        if constexpr (std::is_same_v<Shader, IDirect3DVertexShader9>)
            EXPECT_EQ(device->CreateVertexShader(tokens, &shader), D3D_OK);
        else
            EXPECT_EQ(device->CreatePixelShader(tokens, &shader), D3D_OK);
        return shader;
    }
};

// Runs the whole HLSL path: compile, create the shaders from the tokens, set constants through the
// two tables, draw, then compare one pixel per texel quadrant and the pixels around the quad's
// edges.
TEST_F(GLShaderTest, CompiledHlslPairDrawsTexturedLitPixels) {
    ID3DXBuffer *vsCode = nullptr, *psCode = nullptr, *errors = nullptr;
    ID3DXConstantTable *vsTable = nullptr, *psTable = nullptr;
    ASSERT_EQ(D3DXCompileShader(kVertexHlsl, sizeof kVertexHlsl, nullptr, nullptr, "main", "vs_2_0",
                                0, &vsCode, &errors, &vsTable),
              D3D_OK)
        << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    ASSERT_EQ(D3DXCompileShader(kPixelHlsl, sizeof kPixelHlsl, nullptr, nullptr, "main", "ps_2_0",
                                0, &psCode, &errors, &psTable),
              D3D_OK)
        << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    IDirect3DVertexShader9* vs = Create<IDirect3DVertexShader9>(vsCode);
    IDirect3DPixelShader9* ps = Create<IDirect3DPixelShader9>(psCode);
    IDirect3DTexture9* texture = MakeTexture();

    // Scale by a half and move right by a quarter of the target: the quad covers
    // x 24..56, y 16..48 of 64 (Direct3D's row vectors, y up in clip space).
    D3DXMATRIX m;
    D3DXMatrixScaling(&m, 0.5f, 0.5f, 1.f);
    // With row vectors the translation sits in the fourth row. Clip x runs from -0.5 + 0.25 =
    // -0.25 to 0.75, and (x + 1) * 32 gives pixels 24 and 56.
    m._41 = 0.25f;
    // SetMatrix takes the matrix in Direct3D's row-vector form and the table arranges it for the
    // registers the compiler chose. No transpose is done here, unlike in the tests that write
    // c0..c3 directly.
    ASSERT_EQ(vsTable->SetMatrix(device, vsTable->GetConstantByName(nullptr, "WorldViewProj"), &m),
              D3D_OK);
    // The light meets the normal at 60 degrees: N.L = 0.5.
    const D3DXVECTOR4 light(0.f, -0.8660254f, 0.5f, 0.f);
    // The name string serves as the handle here, where the matrix call looks the handle up first.
    // The shader negates LightDir, so the dot product is (0, 0, -1) . (0, 0.866, -0.5) = 0.5. The
    // fourth component has no use, as the constant is a float3.
    ASSERT_EQ(vsTable->SetVector(device, "LightDir", &light), D3D_OK);
    // Blue alone is halved, which tells the tint apart from the light: a white texel ends as 0x80,
    // 0x80, 0x40.
    const D3DXVECTOR4 tint(1.f, 1.f, 0.5f, 1.f);
    ASSERT_EQ(psTable->SetVector(device, psTable->GetConstantByName(nullptr, "Tint"), &tint),
              D3D_OK);
    // The index follows from register(s0) in the source, and it is the stage number that
    // SetTexture and SetSamplerState must use.
    EXPECT_EQ(psTable->GetSamplerIndex(psTable->GetConstantByName(nullptr, "Tex")), 0u);

    Clear(0x00000000);
    device->SetVertexShader(vs);
    device->SetPixelShader(ps);
    device->SetTexture(0, texture);
    // Point filtering keeps each quadrant at one pure texel colour. Linear filtering would blend
    // neighbouring texels, and the samples would no longer match exact products.
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    DrawQuad();
    // Quadrants: red, green over blue, white; each * tint * 0.5.
    EXPECT_TRUE(Near(Pixel(30, 20), 0x800000, 3));
    EXPECT_TRUE(Near(Pixel(50, 20), 0x008000, 3));
    // Blue 0xFF times tint 0.5 times light 0.5 is about 0x40. The quad's centre is at pixel (40,
    // 32), so the four samples fall in different quadrants.
    EXPECT_TRUE(Near(Pixel(30, 44), 0x000040, 3));
    EXPECT_TRUE(Near(Pixel(50, 44), 0x808040, 3));
    // Outside the quad: the clear colour, on both sides of each edge.
    EXPECT_EQ(Pixel(23, 30), 0x000000u);
    // The left and top edges are inclusive and the right and bottom ones exclusive: columns 24..55
    // and rows 16..47 are drawn, while 56 and 48 keep the clear colour.
    EXPECT_NE(Pixel(24, 30), 0x000000u);
    EXPECT_EQ(Pixel(56, 30), 0x000000u);
    EXPECT_EQ(Pixel(40, 15), 0x000000u);
    EXPECT_NE(Pixel(40, 16), 0x000000u);
    EXPECT_EQ(Pixel(40, 48), 0x000000u);

    // The device is told to let go of the shaders and the texture before the test gives up its own
    // references to them.
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    device->SetTexture(0, nullptr);
    texture->Release();
    vs->Release();
    ps->Release();
    vsTable->Release();
    psTable->Release();
    vsCode->Release();
    psCode->Release();
}

// The same picture as the HLSL test, but without a constant table: the matrix goes into c0..c3 and
// the colour into c4 by number, matching the registers that the assembled text reads.
TEST_F(GLShaderTest, AssembledPairDrawsWithRegisterConstants) {
    // Just position and texture coordinates are declared, so the normal that the vertex format
    // also carries is not read. The colour in c4 leaves through oD0.
    constexpr char kVs[] = "vs_1_1\ndcl_position v0\ndcl_texcoord0 v1\n"
                           "m4x4 oPos, v0, c0\nmov oT0, v1\nmov oD0, c4\n";
    // The tex instruction samples stage 0 at the coordinates from oT0, and v0 in the pixel shader
    // is the interpolated oD0. The result is therefore texel times c4.
    constexpr char kPs[] = "ps_1_1\ntex t0\nmul r0, t0, v0\n";
    ID3DXBuffer *vsCode = nullptr, *psCode = nullptr, *errors = nullptr;
    // The length leaves out the string's terminating zero.
    ASSERT_EQ(D3DXAssembleShader(kVs, sizeof kVs - 1, nullptr, nullptr, 0, &vsCode, &errors),
              D3D_OK);
    ASSERT_EQ(D3DXAssembleShader(kPs, sizeof kPs - 1, nullptr, nullptr, 0, &psCode, &errors),
              D3D_OK);
    IDirect3DVertexShader9* vs = Create<IDirect3DVertexShader9>(vsCode);
    IDirect3DPixelShader9* ps = Create<IDirect3DPixelShader9>(psCode);
    IDirect3DTexture9* texture = MakeTexture();
    // Registers take the transposed matrix (m4x4 dots rows of c0..c3).
    D3DXMATRIX m, t;
    D3DXMatrixScaling(&m, 0.5f, 0.5f, 1.f);
    m._41 = 0.25f;
    // m4x4 takes the dot product of the position with each of c0..c3, so each register must hold a
    // column of m. After the transpose c0 is (0.5, 0, 0, 0.25), which gives x' = 0.5 x + 0.25 w.
    // Without it the shift would land in w instead of x.
    D3DXMatrixTranspose(&t, &m);
    // The last argument counts registers of four floats, so this writes c0..c3, and the colour
    // that follows fills c4.
    device->SetVertexShaderConstantF(0, &t.m[0][0], 4);
    const float color[4] = {0.5f, 1.f, 1.f, 1.f};
    device->SetVertexShaderConstantF(4, color, 1);

    Clear(0x00000000);
    device->SetVertexShader(vs);
    device->SetPixelShader(ps);
    device->SetTexture(0, texture);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    DrawQuad();
    EXPECT_TRUE(Near(Pixel(30, 20), 0x800000, 3));
    EXPECT_TRUE(Near(Pixel(50, 20), 0x00FF00, 3));
    EXPECT_TRUE(Near(Pixel(30, 44), 0x0000FF, 3));
    // White times (0.5, 1, 1): just red is halved. No light enters here, so green and blue stay
    // full, unlike in the HLSL test.
    EXPECT_TRUE(Near(Pixel(50, 44), 0x80FFFF, 3));
    EXPECT_EQ(Pixel(23, 30), 0x000000u);
    EXPECT_EQ(Pixel(40, 48), 0x000000u);

    // A second frame with the same shaders translates and links nothing new.
    const size_t compiles = Platform::D3D9::GL::ProgramCompiles(device);
    // The count was read after the first draw, when the program for this state was already built.
    // No state changes in between, so this draw must find that program again.
    DrawQuad();
    EXPECT_EQ(Platform::D3D9::GL::ProgramCompiles(device), compiles);

    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    device->SetTexture(0, nullptr);
    texture->Release();
    vs->Release();
    ps->Release();
    vsCode->Release();
    psCode->Release();
}

// A vertex shader that writes only its diffuse colour, beside the fixed
// pixel stages with specular on: the unwritten specular colour adds nothing.
TEST_F(GLShaderTest, AnUnwrittenSpecularColourAddsNothing) {
    // The shader writes oPos and oD0 but not oD1. The matrix below only scales, so the quad covers
    // pixels 16..48 both ways.
    constexpr char kVs[] = "vs_2_0\ndcl_position v0\nm4x4 oPos, v0, c0\nmov oD0, c4\n";
    ID3DXBuffer *code = nullptr, *errors = nullptr;
    ASSERT_EQ(D3DXAssembleShader(kVs, sizeof kVs - 1, nullptr, nullptr, 0, &code, &errors), D3D_OK);
    IDirect3DVertexShader9* vs = Create<IDirect3DVertexShader9>(code);
    D3DXMATRIX m, t;
    D3DXMatrixScaling(&m, 0.5f, 0.5f, 1.f);
    D3DXMatrixTranspose(&t, &m);
    device->SetVertexShaderConstantF(0, &t.m[0][0], 4);
    const float color[4] = {0.25f, 0.5f, 0.75f, 1.f};
    device->SetVertexShaderConstantF(4, color, 1);
    // With specular enabled the specular colour is added to the result after the stages. If the
    // unwritten oD1 counted as white, as a missing vertex colour does, the sum would saturate and
    // the samples would be white.
    device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Stage 0 passes the shader's diffuse output through, so the expected pixel is c4 itself:
    // 0.25, 0.5 and 0.75 of 255 are 0x40, 0x80 and 0xBF.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device->SetVertexShader(vs);
    Clear(0x00000000);
    DrawQuad();
    // Nine points spread over the quad, so a result that varies across it fails as well as one
    // that is wrong throughout.
    for (UINT y : {20u, 32u, 44u})
        for (UINT x : {20u, 32u, 44u})
            EXPECT_TRUE(Near(Pixel(x, y), 0x4080BF, 2))
                << x << "," << y << " " << std::hex << Pixel(x, y);
    device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    device->SetVertexShader(nullptr);
    vs->Release();
    code->Release();
}

// A pixel shader alone: the stand-in vertex stage hands it the vertex colour
// and coordinates by semantic.
constexpr char kPixelOnlyHlsl[] = R"(
sampler2D Tex : register(s0);
float4 Tint;
float4 main(float4 color : COLOR0, float2 tex : TEXCOORD0) : COLOR {
    return tex2D(Tex, tex) * color * Tint;
}
)";

// No vertex shader is set and the rectangle arrives in screen coordinates. The pixel shader's
// COLOR0 and TEXCOORD0 therefore have to come straight from the vertices.
TEST_F(GLShaderTest, PixelShaderAloneOverPretransformedQuad) {
    ID3DXBuffer *code = nullptr, *errors = nullptr;
    ID3DXConstantTable* table = nullptr;
    ASSERT_EQ(D3DXCompileShader(kPixelOnlyHlsl, sizeof kPixelOnlyHlsl, nullptr, nullptr, "main",
                                "ps_2_0", 0, &code, &errors, &table),
              D3D_OK)
        << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    IDirect3DPixelShader9* ps = Create<IDirect3DPixelShader9>(code);
    IDirect3DTexture9* texture = MakeTexture();
    const D3DXVECTOR4 tint(1.f, 0.5f, 1.f, 1.f);
    // Tint was given no register in the source, so it is set by name through the table that came
    // with the compiled code.
    ASSERT_EQ(table->SetVector(device, "Tint", &tint), D3D_OK);

    Clear(0x00000000);
    device->SetPixelShader(ps);
    device->SetTexture(0, texture);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    // The stages say "diffuse only": a pixel shader replaces them.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    // The vertex colour has blue 0x80, about 0.5, and the other channels full. The tint halves
    // green instead, so a missing factor shows up in its own channel.
    DrawRect(16, 8, 48, 40, 0xFFFFFF80);
    // Quadrants of the 2x2 texture times (1, 1, 0.5) times the tint (1, 0.5, 1).
    EXPECT_TRUE(Near(Pixel(20, 12), 0xFF0000, 3));
    EXPECT_TRUE(Near(Pixel(44, 12), 0x008000, 3));
    EXPECT_TRUE(Near(Pixel(20, 36), 0x000080, 3));
    // The white texel shows both factors at once: red stays 0xFF, green is halved by the tint and
    // blue by the vertex colour.
    EXPECT_TRUE(Near(Pixel(44, 36), 0xFF8080, 3));
    // Both sides of each edge.
    EXPECT_EQ(Pixel(15, 20), 0x000000u);
    EXPECT_NE(Pixel(16, 20), 0x000000u);
    EXPECT_NE(Pixel(47, 20), 0x000000u);
    EXPECT_EQ(Pixel(48, 20), 0x000000u);
    EXPECT_EQ(Pixel(30, 7), 0x000000u);
    EXPECT_NE(Pixel(30, 8), 0x000000u);
    EXPECT_EQ(Pixel(30, 40), 0x000000u);

    // Drawn again: nothing new is translated or linked.
    const size_t compiles = Platform::D3D9::GL::ProgramCompiles(device);
    // Same shader, states and vertex kind as the first draw, so the count read just before must
    // not move.
    DrawRect(16, 8, 48, 40, 0xFFFFFF80);
    EXPECT_EQ(Platform::D3D9::GL::ProgramCompiles(device), compiles);

    device->SetPixelShader(nullptr);
    device->SetTexture(0, nullptr);
    texture->Release();
    ps->Release();
    table->Release();
    code->Release();
}

// The counterpart with untransformed vertices: the fixed-function vertex stage transforms and
// lights them, and its lit diffuse colour and coordinates feed the assembled pixel shader.
TEST_F(GLShaderTest, PixelShaderAloneOverTransformedQuad) {
    // ps_2_0 needs its inputs and the sampler declared. Here v0 receives the lit vertex colour, so
    // the output is texel times light.
    constexpr char kPs[] = "ps_2_0\ndcl t0.xy\ndcl v0\ndcl_2d s0\n"
                           "texld r0, t0, s0\nmul r0, r0, v0\nmov oC0, r0\n";
    ID3DXBuffer *code = nullptr, *errors = nullptr;
    ASSERT_EQ(D3DXAssembleShader(kPs, sizeof kPs - 1, nullptr, nullptr, 0, &code, &errors), D3D_OK)
        << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    IDirect3DPixelShader9* ps = Create<IDirect3DPixelShader9>(code);
    IDirect3DTexture9* texture = MakeTexture();
    // The world matrix halves the quad and moves it right: x 24..56, y 16..48;
    // the fixed-function vertex stage lights it (ambient only, half grey).
    D3DXMATRIX m;
    D3DXMatrixScaling(&m, 0.5f, 0.5f, 1.f);
    m._41 = 0.25f;
    // The world matrix is the one transform set here. The pixel ranges checked below rest on view
    // and projection leaving positions as they are.
    device->SetTransform(D3DTS_WORLD, &m);
    // Diffuse is black with alpha 1 and the emissive colour is zero, so the lit colour is ambient
    // 1 times the global ambient 0x80 in each channel, whatever the normals are.
    D3DMATERIAL9 material{};
    material.Ambient = {1.f, 1.f, 1.f, 1.f};
    material.Diffuse = {0.f, 0.f, 0.f, 1.f};
    device->SetMaterial(&material);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_AMBIENT, 0xFF808080);

    Clear(0x00000000);
    device->SetPixelShader(ps);
    device->SetTexture(0, texture);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    DrawQuad();
    EXPECT_TRUE(Near(Pixel(30, 20), 0x800000, 3));
    EXPECT_TRUE(Near(Pixel(50, 20), 0x008000, 3));
    EXPECT_TRUE(Near(Pixel(30, 44), 0x000080, 3));
    // A white texel times the half grey is the lit colour itself. The other three samples show the
    // same factor on one channel.
    EXPECT_TRUE(Near(Pixel(50, 44), 0x808080, 3));
    EXPECT_EQ(Pixel(23, 30), 0x000000u);
    EXPECT_NE(Pixel(24, 30), 0x000000u);
    EXPECT_EQ(Pixel(40, 48), 0x000000u);

    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Lighting and the world matrix are put back, so neither stays on the device after the test.
    D3DXMatrixIdentity(&m);
    device->SetTransform(D3DTS_WORLD, &m);
    device->SetPixelShader(nullptr);
    device->SetTexture(0, nullptr);
    texture->Release();
    ps->Release();
    code->Release();
}

// A vertex shader alone: the texture stages run on what it writes.
struct VertexOnlyCase {
    const char* name;
    bool hlsl;
    // Either kind of source must read the transposed matrix from c0..c3 and the colour from c4,
    // because the test sets them by register number for both.
    const char* text;
};

class GLVertexShaderAloneTest : public GLShaderTest,
                                public ::testing::WithParamInterface<VertexOnlyCase> {};

// No pixel shader is set, so the shader's diffuse and texture-coordinate outputs must arrive at
// the fixed texture stages as CURRENT, DIFFUSE and stage 0's coordinates.
TEST_P(GLVertexShaderAloneTest, TextureStagesRunOnItsOutputs) {
    const VertexOnlyCase& c = GetParam();
    ID3DXBuffer *code = nullptr, *errors = nullptr;
    // Filled by the compile branch but not by the assembler, so it stays null in the assembled
    // case and is tested before its Release.
    ID3DXConstantTable* table = nullptr;
    // The source is reached through a pointer, so its length comes from strlen; sizeof would give
    // the size of the pointer.
    if (c.hlsl)
        ASSERT_EQ(D3DXCompileShader(c.text, static_cast<UINT>(std::strlen(c.text)), nullptr,
                                    nullptr, "main", "vs_2_0", 0, &code, &errors, &table),
                  D3D_OK)
            << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    else
        ASSERT_EQ(D3DXAssembleShader(c.text, static_cast<UINT>(std::strlen(c.text)), nullptr,
                                     nullptr, 0, &code, &errors),
                  D3D_OK);
    IDirect3DVertexShader9* vs = Create<IDirect3DVertexShader9>(code);
    IDirect3DTexture9* texture = MakeTexture();
    // Registers c0..c3: the transposed matrix (x 24..56, y 16..48); c4: the colour.
    D3DXMATRIX m, t;
    D3DXMatrixScaling(&m, 0.5f, 0.5f, 1.f);
    m._41 = 0.25f;
    // The same register contents fit both sources. HLSL's default packing keeps one matrix column
    // per register, so mul(pos, M) becomes the same four dot products as m4x4.
    D3DXMatrixTranspose(&t, &m);
    device->SetVertexShaderConstantF(0, &t.m[0][0], 4);
    const float color[4] = {0.5f, 1.f, 1.f, 1.f};
    device->SetVertexShaderConstantF(4, color, 1);

    Clear(0x00000000);
    device->SetVertexShader(vs);
    device->SetTexture(0, texture);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    // Stage 0 multiplies the texel by the diffuse colour, which here is c4 = (0.5, 1, 1) as
    // written by the vertex shader.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    // Stage 1 adds the texture factor: the stages after the first run too.
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    // The factor adds 0x20 to blue alone. A red texel gives 0x800000 + 0x000020 = 0x800020, while
    // blue that is already 0xFF saturates and stays.
    device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF000020);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    DrawQuad();
    EXPECT_TRUE(Near(Pixel(30, 20), 0x800020, 3));
    EXPECT_TRUE(Near(Pixel(50, 20), 0x00FF20, 3));
    EXPECT_TRUE(Near(Pixel(30, 44), 0x0000FF, 3));
    EXPECT_TRUE(Near(Pixel(50, 44), 0x80FFFF, 3));
    EXPECT_EQ(Pixel(23, 30), 0x000000u);
    EXPECT_NE(Pixel(24, 30), 0x000000u);
    EXPECT_EQ(Pixel(40, 48), 0x000000u);

    // Stage 1 is switched off again so that it does not go on adding the factor to later draws.
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetVertexShader(nullptr);
    device->SetTexture(0, nullptr);
    texture->Release();
    vs->Release();
    if (table)
        table->Release();
    code->Release();
}

// User clip planes with a vertex shader are in clip space, as Direct3D takes
// them: the boundary stays at clip x = 0 whatever the shader's matrix does.
struct ClipCase {
    const char* name;
    bool hlsl;
    // False leaves the pixel side to the texture stages. The planes have to cut in both pairings,
    // since the vertex shader is then joined to a different pixel stage.
    bool withPixelShader;
};

class GLShaderClipPlaneTest : public GLShaderTest,
                              public ::testing::WithParamInterface<ClipCase> {};

// Draws one quad four times with different plane masks and checks pixels on both sides of each
// boundary. The assembled and the HLSL shader read the same registers and write the same outputs,
// so one set of expected pixels serves the four cases.
TEST_P(GLShaderClipPlaneTest, PlanesCutInClipSpace) {
    const ClipCase& c = GetParam();
    constexpr char kAssembled[] = "vs_2_0\ndcl_position v0\ndcl_texcoord0 v1\n"
                                  "m4x4 oPos, v0, c0\nmov oT0, v1\nmov oD0, c4\n";
    constexpr char kHlsl[] = R"(
float4x4 WorldViewProj : register(c0);
float4 Color : register(c4);
struct VS_OUTPUT { float4 Pos : POSITION; float4 Color : COLOR0; float2 Tex : TEXCOORD0; };
VS_OUTPUT main(float4 pos : POSITION, float2 tex : TEXCOORD0) {
    VS_OUTPUT o;
    o.Pos = mul(pos, WorldViewProj);
    o.Color = Color;
    o.Tex = tex;
    return o;
}
)";
    constexpr char kPixel[] = "ps_2_0\ndcl v0\nmov oC0, v0\n";
    ID3DXBuffer *code = nullptr, *psCode = nullptr, *errors = nullptr;
    if (c.hlsl)
        ASSERT_EQ(D3DXCompileShader(kHlsl, sizeof kHlsl - 1, nullptr, nullptr, "main", "vs_2_0", 0,
                                    &code, &errors, nullptr),
                  D3D_OK);
    else
        ASSERT_EQ(D3DXAssembleShader(kAssembled, sizeof kAssembled - 1, nullptr, nullptr, 0, &code,
                                     &errors),
                  D3D_OK);
    IDirect3DVertexShader9* vs = Create<IDirect3DVertexShader9>(code);
    // Stays null in the cases without a pixel shader. Setting null then selects the texture
    // stages, and the cleanup tests the pointer before releasing it.
    IDirect3DPixelShader9* ps = nullptr;
    if (c.withPixelShader) {
        ASSERT_EQ(
            D3DXAssembleShader(kPixel, sizeof kPixel - 1, nullptr, nullptr, 0, &psCode, &errors),
            D3D_OK);
        ps = Create<IDirect3DPixelShader9>(psCode);
    }
    // The shader shifts the quad left by a half: it spans clip x -1.5..0.5
    // (pixels 0..48 of 64).
    D3DXMATRIX m, t;
    D3DXMatrixIdentity(&m);
    // The quad keeps its full size here, so x runs from -1 - 0.5 to 1 - 0.5. The right edge falls
    // at (0.5 + 1) * 32 = 48.
    m._41 = -0.5f;
    D3DXMatrixTranspose(&t, &m);
    device->SetVertexShaderConstantF(0, &t.m[0][0], 4);
    const float white[4] = {1.f, 1.f, 1.f, 1.f};
    device->SetVertexShaderConstantF(4, white, 1);
    // A world matrix the shader never reads: a plane taken in world space
    // would move with it.
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 0.75f, 0.f, 0.f);
    device->SetTransform(D3DTS_WORLD, &world);
    // Keep clip x <= -0.25 w (pixel 24 of 64), and with the second plane y <= 0.
    const float left[4] = {-1.f, 0.f, 0.f, -0.25f};
    const float lower[4] = {0.f, -1.f, 0.f, 0.f};
    device->SetClipPlane(0, left);
    // Index 3 leaves a gap after plane 0, so the enable mask has bits that are not adjacent and
    // each plane must be matched to its own bit.
    device->SetClipPlane(3, lower);

    Clear(0x00000000);
    device->SetVertexShader(vs);
    device->SetPixelShader(ps);
    // In the cases without a pixel shader these states show the shader's white diffuse output.
    // With one, kPixel writes the same colour itself.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Planes set but none enabled cut nothing.
    DrawQuad();
    EXPECT_EQ(Pixel(10, 10), 0xFFFFFFu);
    EXPECT_EQ(Pixel(47, 10), 0xFFFFFFu);
    EXPECT_EQ(Pixel(49, 10), 0x000000u);
    Clear(0x00000000);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_CLIPPLANEENABLE, D3DCLIPPLANE0);
    DrawQuad();
    EXPECT_EQ(Pixel(10, 10), 0xFFFFFFu);
    // Pixels 23 and 25 straddle the cut at 24, and the boundary pixel itself is left out. A plane
    // moved by the world matrix's 0.75 would cut 24 pixels away from here.
    EXPECT_EQ(Pixel(23, 10), 0xFFFFFFu);
    EXPECT_EQ(Pixel(25, 10), 0x000000u); // cut by the plane
    EXPECT_EQ(Pixel(40, 10), 0x000000u); // beyond the quad
    EXPECT_EQ(Pixel(10, 50), 0xFFFFFFu); // the disabled plane cuts nothing

    Clear(0x00000000);
    device->SetRenderState(D3DRS_CLIPPLANEENABLE, D3DCLIPPLANE0 | D3DCLIPPLANE3);
    DrawQuad();
    EXPECT_EQ(Pixel(10, 10), 0x000000u); // above the middle: y > 0 in clip space
    EXPECT_EQ(Pixel(10, 50), 0xFFFFFFu);
    // This point is in the lower half that plane 3 keeps, but right of plane 0's cut: a pixel must
    // pass both enabled planes.
    EXPECT_EQ(Pixel(25, 50), 0x000000u);

    // Clearing the mask must bring the whole quad back although both planes are still set on the
    // device.
    device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
    Clear(0x00000000);
    DrawQuad();
    EXPECT_EQ(Pixel(30, 10), 0xFFFFFFu); // without planes the quad reaches pixel 48
    EXPECT_EQ(Pixel(47, 10), 0xFFFFFFu);

    D3DXMatrixIdentity(&world);
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    if (ps)
        ps->Release();
    if (psCode)
        psCode->Release();
    vs->Release();
    code->Release();
}

// The flags after the name are hlsl, then withPixelShader, so the rows cover their four
// combinations.
INSTANTIATE_TEST_SUITE_P(Shaders, GLShaderClipPlaneTest,
                         ::testing::Values(ClipCase{"assembled_alone", false, false},
                                           ClipCase{"assembled_pair", false, true},
                                           ClipCase{"hlsl_alone", true, false},
                                           ClipCase{"hlsl_pair", true, true}),
                         CaseName{});

// The HLSL row pins its constants with register(), as the test fills c0..c4 by number and not
// through the compiled table.
INSTANTIATE_TEST_SUITE_P(
    Shaders, GLVertexShaderAloneTest,
    ::testing::Values(VertexOnlyCase{"assembled", false,
                                     "vs_1_1\ndcl_position v0\ndcl_texcoord0 v1\n"
                                     "m4x4 oPos, v0, c0\nmov oT0, v1\nmov oD0, c4\n"},
                      VertexOnlyCase{"hlsl", true, R"(
float4x4 WorldViewProj : register(c0);
float4 Color : register(c4);
struct VS_OUTPUT { float4 Pos : POSITION; float4 Color : COLOR0; float2 Tex : TEXCOORD0; };
VS_OUTPUT main(float4 pos : POSITION, float2 tex : TEXCOORD0) {
    VS_OUTPUT o;
    o.Pos = mul(pos, WorldViewProj);
    o.Color = Color;
    o.Tex = tex;
    return o;
}
)"}),
    CaseName{});

} // namespace

} // namespace GLShaderTestFile
