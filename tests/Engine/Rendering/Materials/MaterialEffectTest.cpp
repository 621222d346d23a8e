// Material effects: loading an effect file written by the test (parameters
// with semantics and defaults, a sampler, two techniques, two passes with
// states, an include, a textured and lit HLSL pair) through
// ZKEngine::LoadMaterialEffect, the per-draw values of the semantics, the
// shared pool, the refusals, and on the OpenGL back end the pixels it draws
// (within 3 steps per channel).
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Core/Scene/ZK_Light.h"
#include "Core/State/ZK_Viewport.h"
#include "D3DX/Math/D3DX9Math.h"
#include "Direct3D/D3D9Control.h"
#include "Direct3D/GL/GLContext.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Materials/ZK_MaterialEffect.h"
#include "Support/ReadBack.h"
#include "Support/RecordingEngine.h"
#include "Support/TempFolder.h"
#include "Support/RequireOpenGL.h"

using namespace Zelkor;
namespace D3D9 = Platform::D3D9;

namespace MaterialEffectTestFile {

namespace {

struct Box {
    std::string text, caption;
    UINT flags;
};
std::vector<Box> g_boxes;
int RecordBox(HWND, const char* text, const char* caption, UINT flags) {
    g_boxes.push_back({text ? text : "", caption ? caption : "", flags});
    return IDOK;
}

constexpr char kInclude[] = R"(// the second pass's addition
float4 Extra = {0.0, 0.0, 0.25, 0.0};
)";

// Lit: texel x material diffuse x light colour x N.L, then pass 1 adds Extra.
// Flat: the material diffuse alone. TINT_GREEN (an engine define) makes Lit green.
constexpr char kEffect[] = R"(#include "common.fxh"
float4x4 WorldViewProj : WorldViewProjection;
float4 LightDir : LIGHTDIR0 = {0.0, 0.0, 1.0, 1.0};
float4 LightColor : LIGHTCOL0 = {1.0, 1.0, 1.0, 1.0};
float4 Diffuse : MATERIALDIFFUSE = {1.0, 1.0, 1.0, 1.0};
float Shine : MATERIALPOWER = 4.0;
texture DiffuseMap : TEXUNIT0;
sampler2D DiffuseSampler = sampler_state {
    Texture = <DiffuseMap>;
    MinFilter = Point;
    MagFilter = Point;
    AddressU = Clamp;
    AddressV = Clamp;
};

struct VS_OUT { float4 Pos : POSITION; float2 Tex : TEXCOORD0; float Light : TEXCOORD1; };
VS_OUT LitVS(float4 pos : POSITION, float3 normal : NORMAL, float2 tex : TEXCOORD0) {
    VS_OUT o;
    o.Pos = mul(pos, WorldViewProj);
    o.Tex = tex;
    o.Light = saturate(dot(normal, -LightDir.xyz));
    return o;
}
float4 LitPS(float2 tex : TEXCOORD0, float light : TEXCOORD1) : COLOR {
#ifdef TINT_GREEN
    return float4(0.0, 1.0, 0.0, 1.0);
#else
    return tex2D(DiffuseSampler, tex) * Diffuse * LightColor * light;
#endif
}
float4 ExtraPS() : COLOR { return Extra; }
float4 FlatPS(float2 tex : TEXCOORD0) : COLOR { return Diffuse; }

technique Lit {
    pass Base {
        VertexShader = compile vs_2_0 LitVS();
        PixelShader = compile ps_2_0 LitPS();
        CullMode = None;
        ZEnable = false;
        AlphaBlendEnable = false;
    }
    pass Add {
        VertexShader = compile vs_2_0 LitVS();
        PixelShader = compile ps_2_0 ExtraPS();
        AlphaBlendEnable = true;
        SrcBlend = One;
        DestBlend = One;
    }
}
technique Flat {
    pass P0 {
        VertexShader = compile vs_2_0 LitVS();
        PixelShader = compile ps_2_0 FlatPS();
        CullMode = None;
        ZEnable = false;
        AlphaBlendEnable = false;
    }
}
)";

// Every semantic the engine fills, as plain parameters (no shader reads them).
constexpr char kSemantics[] = R"(
float4x4 W : World; float4x4 WI : WorldInverse; float4 WS : WorldScale; float4x4 WR : WorldRotate;
float4x4 V : View; float4x4 VI : ViewInverse; float4x4 P : Projection;
float4x4 PI : ProjectionInverse; float4x4 VP : ViewProjection;
float4x4 VPI : ViewProjectionInverse; float4x4 WV : WorldView; float4x4 WVI : WorldViewInverse;
float4x4 WVP : WorldViewProjection; float4x4 WVPI : WorldViewProjectionInverse;
float4 Eye : ViewPosition; float4 Ambient : AMBIENTLIGHTCOLOR; float4 Shadow : SHADOWCOLOR;
float4 SpecularColour : SPECULARCOLOR; float4 L0 : LIGHTPOS0; float4 L1 : LIGHTCOL1;
float4 L5 : LIGHTPOS5 = {5.0, 5.0, 5.0, 5.0};
float4 F : FOG; float4 FC : FOGCOLOR; float T : TIME; float TE : TimeElapsed;
float4 MD : MATERIALDIFFUSE; float4 MS : MATERIALSPECULAR; float MP : MATERIALPOWER;
float Fov : FOV; float Near : NearClipPlane; float Far : FarClipPlane;
float VW : ViewportWidth; float VH : ViewportHeight;
float R1 : RandomFraction1PerEffect = 7.0; float R2 : RandomFraction2PerPass = 7.0;
int Pass : PassIndex; float4 MB : MouseButtonsPacked; float4 MC : MouseCoordsPacked;
float4 Custom = {0.0, 0.0, 0.0, 0.0};
)";

class MaterialEffectTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_boxes.clear();
        previousBox = Platform::SetMessageBoxHook(RecordBox);
        TempFolder::Write("fx/common.fxh", kInclude);
        TempFolder::Write("fx/test.fx", kEffect);
        TempFolder::Write("fx/semantics.fx", kSemantics);
    }
    void TearDown() override {
        if (window)
            RecordingEngine::Stop(window);
        Platform::SetMessageBoxHook(previousBox);
    }
    void StartRecording() {
        window = RecordingEngine::Start(64, 64);
        ASSERT_NE(window, nullptr);
        SetFolder("fx/");
    }
    static void SetFolder(const char* folder) {
        std::free(ZK.EffectFolder);
        ZK.EffectFolder = strdup(folder);
    }
    static D3DXMATRIX MatrixOf(ZKMaterialEffect* effect, const char* name) {
        D3DXMATRIX m;
        EXPECT_EQ(effect->D3DEffect->GetMatrix(name, &m), D3D_OK) << name;
        return m;
    }
    static D3DXVECTOR4 VectorOf(ZKMaterialEffect* effect, const char* name) {
        D3DXVECTOR4 v(0, 0, 0, 0);
        EXPECT_EQ(effect->D3DEffect->GetVector(name, &v), D3D_OK) << name;
        return v;
    }
    static float FloatOf(ZKMaterialEffect* effect, const char* name) {
        float f = 0;
        EXPECT_EQ(effect->D3DEffect->GetFloat(name, &f), D3D_OK) << name;
        return f;
    }
    static void ExpectMatrixNear(const D3DXMATRIX& a, const D3DXMATRIX& b, const char* what) {
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR((&a._11)[i], (&b._11)[i], 1e-4f) << what << " element " << i;
    }

    TempFolder folder;
    HWND window = nullptr;
    Platform::MessageBoxHook previousBox = nullptr;
};

TEST_F(MaterialEffectTest, LoadsSharesAndCountsThePool) {
    StartRecording();
    ZKMaterialEffect* effect = ZK.LoadMaterialEffect("test.fx", 1);
    ASSERT_NE(effect, nullptr) << (g_boxes.empty() ? "" : g_boxes[0].text);
    EXPECT_TRUE(g_boxes.empty());
    EXPECT_EQ(effect->Type, ZK_RESOURCE_MATERIALEFFECT);
    EXPECT_EQ(ZK.MaterialEffects.GetNumResources(), 1);
    EXPECT_STREQ(effect->FileName, "fx/test.fx");
    // The first valid technique, and the handles of the semantics it declares.
    D3DXTECHNIQUE_DESC technique{};
    ASSERT_EQ(effect->D3DEffect->GetTechniqueDesc(effect->Technique, &technique), D3D_OK);
    EXPECT_STREQ(technique.Name, "Lit");
    EXPECT_EQ(technique.Passes, 2u);
    EXPECT_NE(effect->WorldViewProjection, nullptr);
    EXPECT_NE(effect->LightDirection[0], nullptr);
    EXPECT_NE(effect->LightColor[0], nullptr);
    EXPECT_NE(effect->MaterialDiffuse, nullptr);
    EXPECT_NE(effect->TextureUnit[0], nullptr);
    EXPECT_EQ(effect->World, nullptr);
    EXPECT_EQ(effect->LightPosition[0], nullptr);
    // Defaults as declared.
    EXPECT_EQ(VectorOf(effect, "Extra"), D3DXVECTOR4(0, 0, 0.25f, 0));
    EXPECT_EQ(FloatOf(effect, "Shine"), 4.0f);

    // The same name again: the same effect, one more holder.
    EXPECT_EQ(ZK.LoadMaterialEffect("TEST.FX", 1), effect);
    EXPECT_EQ(effect->RefCount, 2);
    EXPECT_EQ(ZK.MaterialEffects.GetNumResources(), 1);
    ASSERT_NE(ZKMaterialEffect::Pool, nullptr);
    EXPECT_EQ(ZKMaterialEffect::PoolReferences, 1);

    ZKMaterialEffect* second = ZK.LoadMaterialEffect("semantics.fx", 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(ZKMaterialEffect::PoolReferences, 2);
    // Two holders: the first release leaves the effect to the second.
    ZK.DeleteResource(effect);
    EXPECT_EQ(ZK.MaterialEffects.GetNumResources(), 2);
    EXPECT_EQ(ZKMaterialEffect::PoolReferences, 2);
    ZK.DeleteResource(effect);
    EXPECT_EQ(ZKMaterialEffect::PoolReferences, 1);
    EXPECT_NE(ZKMaterialEffect::Pool, nullptr);
    ZK.DeleteResource(second);
    EXPECT_EQ(ZKMaterialEffect::PoolReferences, 0);
    EXPECT_EQ(ZKMaterialEffect::Pool, nullptr);
}

TEST_F(MaterialEffectTest, SetParamsFillsEverySemanticFromTheEngine) {
    StartRecording();
    ZKMaterialEffect* effect = ZK.LoadMaterialEffect("semantics.fx", 1);
    ASSERT_NE(effect, nullptr) << (g_boxes.empty() ? "" : g_boxes[0].text);
    EXPECT_EQ(effect->Technique, nullptr);   // the file has none
    EXPECT_NE(effect->EyePosition, nullptr); // "ViewPosition" without "EYEPOS"

    D3DXMATRIX world, view, projection, rotation;
    D3DXMatrixRotationY(&rotation, 0.5f);
    D3DXMatrixScaling(&world, 2.0f, 3.0f, 4.0f);
    D3DXMatrixMultiply(&world, &world, &rotation);
    world._41 = 7.0f;
    D3DXVECTOR3 eye(1, 2, -10), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, 1.0f, 1.0f, 1.0f, 100.0f);
    ZK.WorldMatrix = world;
    ZK.ViewMatrix = view;
    ZK.ProjectionMatrix = projection;
    D3DXMatrixMultiply(&ZK.ViewProjectionMatrix, &view, &projection);
    // Stale caches are recomputed before use.
    ZK.InverseViewMatrix._11 = FLT_MAX;
    ZK.InverseProjectionMatrix._11 = FLT_MAX;
    ZK.InverseViewProjectionMatrix._11 = FLT_MAX;

    ZKCamera* camera = static_cast<ZKCamera*>(ZK.CreateResource("camera", ZK_RESOURCE_CAMERA));
    camera->Position = D3DXVECTOR3(1, 2, -10);
    camera->FieldOfView = 1.25f;
    camera->NearClip = 3.0f;
    camera->FarClip = 900.0f;
    ZK.CurrentCamera = camera;
    ZKLightList lights;
    ZKLight* l0 = lights.AddLight();
    l0->Position = D3DXVECTOR3(10, 20, 30);
    ZKLight* l1 = lights.AddLight();
    l1->Color = {0.5f, 0.25f, 1.0f};
    l1->Strength = 2.0f;
    ZK.SceneLights.Clear();
    ZK.SceneLights.Lights = {l0, l1};
    ZK.SetAmbientLight(64, 128, 192);
    ZK.FogRed = 128, ZK.FogGreen = 64, ZK.FogBlue = 32;
    ZK.Fog.Start = 5, ZK.Fog.End = 50, ZK.Fog.Scale = 2, ZK.Fog.State = 1;
    ZK.Timer.TotalTicks = 12.5f;
    ZK.Timer.LastTicks = 0.25f;
    ZKMaterial* material =
        static_cast<ZKMaterial*>(ZK.CreateResource("material", ZK_RESOURCE_MATERIAL));
    material->SetColor(128, 64, 32);
    material->SetAlpha(256);
    material->SetSpecular(16, 32, 64, 20);
    ZK.CurrentMaterial = material;
    ZKViewport viewport;
    viewport.Width = 320;
    viewport.Height = 240;
    ZK.CurrentViewport = &viewport;
    ZK.Input.Mouse.Left = 1;
    ZK.Input.Mouse.Position = D3DXVECTOR3(16, 48, 0);

    // The random numbers an effect is given are the drawing's own: however
    // often a frame is drawn, the game's draws stay where they were.
    const std::int32_t gameDraws = ZK.Math.GetRandPosition();
    effect->SetParams(false);
    D3DXMATRIX m, inverse;
    ExpectMatrixNear(MatrixOf(effect, "W"), world, "World");
    D3DXMatrixInverse(&inverse, nullptr, &world);
    ExpectMatrixNear(MatrixOf(effect, "WI"), inverse, "WorldInverse");
    const D3DXVECTOR4 scale = VectorOf(effect, "WS");
    EXPECT_NEAR(scale.x, 2.0f, 1e-4f);
    EXPECT_NEAR(scale.y, 3.0f, 1e-4f);
    EXPECT_NEAR(scale.z, 4.0f, 1e-4f);
    EXPECT_EQ(scale.w, 1.0f);
    ExpectMatrixNear(MatrixOf(effect, "WR"), rotation, "WorldRotate");
    ExpectMatrixNear(MatrixOf(effect, "V"), view, "View");
    D3DXMatrixInverse(&inverse, nullptr, &view);
    ExpectMatrixNear(MatrixOf(effect, "VI"), inverse, "ViewInverse");
    D3DXMatrixInverse(&inverse, nullptr, &projection);
    ExpectMatrixNear(MatrixOf(effect, "PI"), inverse, "ProjectionInverse");
    D3DXMatrixMultiply(&m, &view, &projection);
    ExpectMatrixNear(MatrixOf(effect, "VP"), m, "ViewProjection");
    D3DXMatrixInverse(&inverse, nullptr, &m);
    ExpectMatrixNear(MatrixOf(effect, "VPI"), inverse, "ViewProjectionInverse");
    D3DXMatrixMultiply(&m, &world, &view);
    ExpectMatrixNear(MatrixOf(effect, "WV"), m, "WorldView");
    D3DXMatrixMultiply(&m, &m, &projection);
    ExpectMatrixNear(MatrixOf(effect, "WVP"), m, "WorldViewProjection");
    D3DXMatrixInverse(&inverse, nullptr, &m);
    ExpectMatrixNear(MatrixOf(effect, "WVPI"), inverse, "WorldViewProjectionInverse");

    EXPECT_EQ(VectorOf(effect, "Eye"), D3DXVECTOR4(1, 2, -10, 0));
    EXPECT_EQ(VectorOf(effect, "Ambient"), D3DXVECTOR4(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(VectorOf(effect, "L0"), D3DXVECTOR4(10, 20, 30, 1));
    EXPECT_EQ(VectorOf(effect, "L1"), D3DXVECTOR4(1.0f, 0.5f, 2.0f, 1.0f));
    EXPECT_EQ(VectorOf(effect, "L5"), D3DXVECTOR4(5, 5, 5, 5)); // two lights: untouched
    EXPECT_EQ(VectorOf(effect, "F"), D3DXVECTOR4(5, 50, 2, 1));
    EXPECT_EQ(VectorOf(effect, "FC"), D3DXVECTOR4(0.5f, 0.25f, 0.125f, 0.0f));
    EXPECT_EQ(FloatOf(effect, "T"), 12.5f);
    EXPECT_EQ(FloatOf(effect, "TE"), 0.25f);
    EXPECT_EQ(VectorOf(effect, "MD"), D3DXVECTOR4(0.5f, 0.25f, 0.125f, 1.0f));
    EXPECT_EQ(VectorOf(effect, "MS"), D3DXVECTOR4(0.0625f, 0.125f, 0.25f, 1.0f));
    EXPECT_EQ(FloatOf(effect, "MP"), 20.0f);
    EXPECT_EQ(FloatOf(effect, "Fov"), 1.25f);
    EXPECT_EQ(FloatOf(effect, "Near"), 3.0f);
    EXPECT_EQ(FloatOf(effect, "Far"), 900.0f);
    ASSERT_NE(ZK.CurrentViewport, nullptr);
    EXPECT_EQ(FloatOf(effect, "VW"), 320.0f);
    EXPECT_EQ(FloatOf(effect, "VH"), 240.0f);
    EXPECT_EQ(VectorOf(effect, "MB"), D3DXVECTOR4(1, 0, 0, 0));
    const D3DXVECTOR4 mouse = VectorOf(effect, "MC");
    EXPECT_EQ(mouse.x, 16.0f);
    EXPECT_EQ(mouse.y, 48.0f);
    EXPECT_FLOAT_EQ(mouse.z, 16.0f / 320.0f);
    EXPECT_FLOAT_EQ(mouse.w, 48.0f / 240.0f);
    const float random = FloatOf(effect, "R1");
    EXPECT_GE(random, 0.0f);
    EXPECT_LE(random, 1.0f);
    EXPECT_EQ(FloatOf(effect, "R2"), 7.0f); // per pass only

    effect->SetParamsPass(3);
    INT pass = 0;
    EXPECT_EQ(effect->D3DEffect->GetInt("Pass", &pass), D3D_OK);
    EXPECT_EQ(pass, 3);
    EXPECT_LE(FloatOf(effect, "R2"), 1.0f);
    EXPECT_EQ(ZK.Math.GetRandPosition(), gameDraws);

    // World only: the world matrices change, the view, lights and randoms stay.
    D3DXMatrixTranslation(&ZK.WorldMatrix, 1, 2, 3);
    D3DXMatrixIdentity(&ZK.ViewMatrix);
    l0->Position = D3DXVECTOR3(0, 0, 0);
    effect->SetParams(true);
    ExpectMatrixNear(MatrixOf(effect, "W"), ZK.WorldMatrix, "World after world-only");
    ExpectMatrixNear(MatrixOf(effect, "V"), view, "View after world-only");
    EXPECT_EQ(VectorOf(effect, "L0"), D3DXVECTOR4(10, 20, 30, 1));
    EXPECT_EQ(FloatOf(effect, "R1"), random);

    // A material's own values by parameter name reach the effect.
    material->SetEffect(effect);
    const float custom[4] = {1, 2, 3, 4};
    material->AddCustomEffectParam("Custom", sizeof custom, custom, 0);
    material->AddCustomEffectParam("NoSuchParameter", sizeof custom, custom, 0);
    ASSERT_EQ(material->CustomEffectParams.size(), 1u);
    material->SetCustomEffectParams();
    EXPECT_EQ(VectorOf(effect, "Custom"), D3DXVECTOR4(1, 2, 3, 4));
    const float one = 0.5f;
    effect->SetValue("T", &one);
    EXPECT_EQ(FloatOf(effect, "T"), 0.5f);

    ZK.Input.Mouse.Left = 0;
    ZK.Input.Mouse.Position = D3DXVECTOR3(0, 0, 0);
    ZK.SceneLights.Clear();
    ZK.CurrentMaterial = nullptr;
    ZK.CurrentCamera = nullptr;
    ZK.CurrentViewport = nullptr;
}

// Refusals: one message box with the caption, the file's message, null, and
// nothing left in the resource list or the pool.
struct RefusalCase {
    const char* name;
    const char* file; // written as fx/bad.fx unless null
    const char* expected;
};

class MaterialEffectRefusalTest : public MaterialEffectTest,
                                  public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(MaterialEffectRefusalTest, IsRefusedWithItsMessage) {
    const RefusalCase& c = GetParam();
    StartRecording();
    if (c.file)
        TempFolder::Write("fx/bad.fx", c.file);
    EXPECT_EQ(ZK.LoadMaterialEffect("bad.fx", 1), nullptr);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].caption, "Effect Compiler Error");
    EXPECT_NE(g_boxes[0].text.find(c.expected), std::string::npos) << g_boxes[0].text;
    EXPECT_EQ(ZK.MaterialEffects.GetNumResources(), 0);
    EXPECT_EQ(ZKMaterialEffect::Pool, nullptr);
    EXPECT_EQ(ZKMaterialEffect::PoolReferences, 0);
}

std::string Cut(const char* text, std::size_t length) {
    return std::string(text, length);
}
const std::string kCutEffect = Cut(kEffect, sizeof kEffect / 2);

INSTANTIATE_TEST_SUITE_P(
    Effects, MaterialEffectRefusalTest,
    ::testing::Values(
        // The box names the requested file, not the folder it was looked for in.
        RefusalCase{"missing file", nullptr, "File 'bad.fx' not found in current path"},
        RefusalCase{"syntax error", "float4 Colour = {1, 2;\ntechnique T { pass P { } }\n",
                    "bad.fx(2): error"},
        RefusalCase{"unknown semantic",
                    "float4 VS(float4 p : NOSUCHSEMANTIC) : POSITION { return p; }\n"
                    "technique T { pass P { VertexShader = compile vs_2_0 VS(); } }\n",
                    "bad.fx: error: invalid semantic 'NOSUCHSEMANTIC'"},
        RefusalCase{"missing include", "#include \"nowhere.fxh\"\nfloat4 X;\n", "nowhere.fxh"},
        RefusalCase{"cut file", kCutEffect.c_str(), "bad.fx"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

TEST_F(MaterialEffectTest, EngineDefinesReachTheCompiler) {
    StartRecording();
    TempFolder::Write("fx/defined.fx", "#ifndef QUALITY\n#error QUALITY is not defined\n#endif\n"
                                       "float Level = QUALITY;\n");
    EXPECT_EQ(ZK.LoadMaterialEffect("defined.fx", 1), nullptr);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_NE(g_boxes[0].text.find("QUALITY is not defined"), std::string::npos) << g_boxes[0].text;
    ZK.AddEffectDefine({"QUALITY", "3"});
    ZKMaterialEffect* effect = ZK.LoadMaterialEffect("defined.fx", 1);
    ASSERT_NE(effect, nullptr) << g_boxes.back().text;
    EXPECT_EQ(FloatOf(effect, "Level"), 3.0f);
    ZK.ClearEffectDefines();
}

// ---- On the OpenGL back end
// -------------------------------------------------------------------------

struct Vertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

class MaterialEffectGLTest : public MaterialEffectTest {
protected:
    void SetUp() override {
        REQUIRE_OPENGL();
        MaterialEffectTest::SetUp();
        window = RecordingEngine::StartOpenGL(64, 64);
        ASSERT_NE(window, nullptr);
        SetFolder("fx/");
        // 2 x 2: red, green / blue, white.
        ASSERT_EQ(ZK.Device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture,
                                           nullptr),
                  D3D_OK);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        const D3DCOLOR texels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
        for (int y = 0; y < 2; ++y)
            std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, texels + y * 2, 8);
        texture->UnlockRect(0);
        ZK.Device->SetTexture(0, texture);
        ZK.BoundTextures[0] = texture;
        // The quad covers x 24..56, y 16..48 of 64.
        D3DXMatrixScaling(&ZK.WorldMatrix, 0.5f, 0.5f, 1.0f);
        ZK.WorldMatrix._41 = 0.25f;
        D3DXMatrixIdentity(&ZK.ViewMatrix);
        D3DXMatrixIdentity(&ZK.ProjectionMatrix);
        // One light at 60 degrees to the quad's normal (N.L = 0.5), white.
        light = lights.AddLight();
        light->Direction = D3DXVECTOR3(0.0f, -0.8660254f, 0.5f);
        light->Color = {1, 1, 1};
        light->Strength = 1;
        ZK.SceneLights.Clear();
        ZK.SceneLights.Lights = {light};
        material = static_cast<ZKMaterial*>(ZK.CreateResource("m", ZK_RESOURCE_MATERIAL));
        material->SetColor(256, 256, 128); // 1, 1, 0.5 after /256
        material->SetAlpha(256);
        ZK.CurrentMaterial = material;
    }
    void TearDown() override {
        ZK.SceneLights.Clear();
        ZK.CurrentMaterial = nullptr;
        ZK.SetTechniqueOverride(0);
        ZK.SetTechniqueOverrideName("");
        ZK.ClearEffectDefines();
        if (ZK.Device)
            ZK.Device->SetTexture(0, nullptr);
        ZK.BoundTextures[0] = nullptr;
        if (texture)
            texture->Release();
        MaterialEffectTest::TearDown();
    }
    // Runs the effect's passes over the quad as the drawing paths do.
    void Draw(ZKMaterialEffect* effect) {
        IDirect3DDevice9* device = ZK.Device;
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        ASSERT_TRUE(effect->SelectTechnique());
        effect->SetParams(false);
        UINT passes = 0;
        ASSERT_EQ(effect->D3DEffect->Begin(&passes, 0), D3D_OK);
        const Vertex quad[4] = {{-1, 1, 0.5f, 0, 0, -1, 0, 0},
                                {1, 1, 0.5f, 0, 0, -1, 1, 0},
                                {-1, -1, 0.5f, 0, 0, -1, 0, 1},
                                {1, -1, 0.5f, 0, 0, -1, 1, 1}};
        device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
        for (UINT pass = 0; pass < passes; ++pass) {
            ASSERT_EQ(effect->D3DEffect->BeginPass(pass), D3D_OK);
            effect->SetParamsPass(static_cast<int>(pass));
            effect->D3DEffect->CommitChanges();
            ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)),
                      D3D_OK);
            effect->D3DEffect->EndPass();
        }
        effect->D3DEffect->End();
        device->EndScene();
    }
    D3DCOLOR Pixel(UINT x, UINT y) {
        return ReadBack::Pixel(ZK.Device, ZK.BackBufferRenderTarget.Surface.Surface, x, y);
    }
    static bool Near(D3DCOLOR actual, D3DCOLOR expected) {
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(int((actual >> shift) & 255) - int((expected >> shift) & 255)) > 3)
                return false;
        return true;
    }
    void ExpectQuadEdges() {
        EXPECT_EQ(Pixel(23, 30), 0x000000u);
        EXPECT_NE(Pixel(24, 30), 0x000000u);
        EXPECT_EQ(Pixel(56, 30), 0x000000u);
        EXPECT_EQ(Pixel(40, 15), 0x000000u);
        EXPECT_NE(Pixel(40, 16), 0x000000u);
        EXPECT_EQ(Pixel(40, 48), 0x000000u);
    }

    IDirect3DTexture9* texture = nullptr;
    ZKLightList lights;
    ZKLight* light = nullptr;
    ZKMaterial* material = nullptr;
};

TEST_F(MaterialEffectGLTest, DrawsTheShadersResult) {
    ZKMaterialEffect* effect = ZK.LoadMaterialEffect("test.fx", 1);
    ASSERT_NE(effect, nullptr) << (g_boxes.empty() ? "" : g_boxes[0].text);
    Draw(effect);
    // Texel x (1, 1, 0.5) x N.L 0.5, plus 0.25 blue from the additive pass.
    EXPECT_TRUE(Near(Pixel(30, 20), 0x800040)) << std::hex << Pixel(30, 20);
    EXPECT_TRUE(Near(Pixel(50, 20), 0x008040)) << std::hex << Pixel(50, 20);
    EXPECT_TRUE(Near(Pixel(30, 44), 0x000080)) << std::hex << Pixel(30, 44);
    EXPECT_TRUE(Near(Pixel(50, 44), 0x808080)) << std::hex << Pixel(50, 44);
    ExpectQuadEdges();

    // The light's colour arrives through its semantic.
    light->Color = {0, 1, 1};
    Draw(effect);
    EXPECT_TRUE(Near(Pixel(50, 44), 0x008080)) << std::hex << Pixel(50, 44);
}

TEST_F(MaterialEffectGLTest, TechniqueOverrideByNameTakesEffect) {
    ZKMaterialEffect* effect = ZK.LoadMaterialEffect("test.fx", 1);
    ASSERT_NE(effect, nullptr) << (g_boxes.empty() ? "" : g_boxes[0].text);
    ZK.SetTechniqueOverrideName("Flat");
    Draw(effect);
    // The material colour everywhere, one pass.
    EXPECT_TRUE(Near(Pixel(30, 20), 0xFFFF80)) << std::hex << Pixel(30, 20);
    EXPECT_TRUE(Near(Pixel(50, 44), 0xFFFF80)) << std::hex << Pixel(50, 44);
    ExpectQuadEdges();
    // An unknown name cannot be set.
    ZK.SetTechniqueOverrideName("Nowhere");
    EXPECT_FALSE(effect->SelectTechnique());
    // An override index without a name leaves the technique as it was set.
    ZK.SetTechniqueOverrideName("");
    ZK.SetTechniqueOverride(1);
    ASSERT_EQ(effect->D3DEffect->SetTechnique("Flat"), D3D_OK);
    EXPECT_TRUE(effect->SelectTechnique());
    D3DXTECHNIQUE_DESC desc{};
    effect->D3DEffect->GetTechniqueDesc(effect->D3DEffect->GetCurrentTechnique(), &desc);
    EXPECT_STREQ(desc.Name, "Flat");
}

TEST_F(MaterialEffectGLTest, EngineDefineChangesTheDrawnResult) {
    ZK.AddEffectDefine({"TINT_GREEN", "1"});
    ZKMaterialEffect* effect = ZK.LoadMaterialEffect("test.fx", 1);
    ASSERT_NE(effect, nullptr) << (g_boxes.empty() ? "" : g_boxes[0].text);
    Draw(effect);
    EXPECT_TRUE(Near(Pixel(30, 20), 0x00FF40)) << std::hex << Pixel(30, 20);
    EXPECT_TRUE(Near(Pixel(50, 44), 0x00FF40)) << std::hex << Pixel(50, 44);
}

} // namespace

} // namespace MaterialEffectTestFile
