// The shadow-map engine: the colour-target path, the technique selectors, the
// texture adjustment and shadow matrix, the restored engine state, and on the
// OpenGL back end a box's shadow on a ground quad.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Direct3D/D3D9Control.h"
#include "Direct3D/GL/GLContext.h"
#include "Rendering/Shaders/ZK_PixelShader.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Support/EngineReset.h"
#include "Support/ReadBack.h"
#include "Support/RecordingEngine.h"
#include "Support/RequireOpenGL.h"

namespace ShadowMapEngineTestFile {

namespace {

using namespace Zelkor;
namespace D3D9 = Platform::D3D9;

// The tests drive the shadow-map engine in two settings. On the recording back end they check
// fields, selected techniques, recorded calls and the state put back after the pass. On OpenGL
// they draw a real scene and read texels and pixels. In both, Initialize loads the effect, the
// light and a caster callback are set, and RenderShadowMap calls back to draw the casters. What
// the callbacks see is kept in globals, because the engine has put its own view and viewport away
// again by the time the pass returns.
const std::string kEffect =
    std::string(ORVANE_TEST_DATA) + "/../Media/ShaderFX/ShadowMapTechniques.fx";

std::vector<std::string> g_fatal;
// Joins text and caption with a bar and takes null as empty text, so a test can print the first
// message or require that there was none.
void RecordFatal(const char* text, const char* caption) {
    g_fatal.push_back(std::string(text ? text : "") + "|" + (caption ? caption : ""));
}

int g_calls = 0;
int g_split = -1;
D3DXMATRIX g_viewSeen;
void CountingCaster(int split) {
    ++g_calls;
    g_split = split;
    // The light's view is current only during the callback, so it is copied here for the
    // comparison after the pass.
    g_viewSeen = ZK.ViewMatrix;
}

class ShadowMapEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_fatal.clear();
        g_calls = 0;
        window = RecordingEngine::Start(320, 240);
        ASSERT_NE(window, nullptr);
        ZK.RegisterErrorHandler(RecordFatal);
        viewport.Open(0, 0, 319, 239);
        viewport.SetActive();
    }
    void TearDown() override {
        ZK.RegisterErrorHandler(nullptr);
        RecordingEngine::Stop(window);
    }
    HWND window = nullptr;
    ZKViewport viewport;
};

TEST_F(ShadowMapEngineTest, ForcedColourTargetTakesTheR32FPath) {
    ZKShadowMapEngine& engine = ZK.ShadowMapEngine;
    engine.Initialize(kEffect.c_str(), 1024, 1024, 1);
    ASSERT_TRUE(g_fatal.empty()) << g_fatal[0];
    ASSERT_TRUE(engine.IsEnabled());
    // The tests pass 1 as the last argument, and the engine then keeps its depths in a colour
    // texture, not in a hardware depth map.
    EXPECT_FALSE(engine.HardwareMap);
    ASSERT_NE(engine.GetRenderTarget(), nullptr);
    EXPECT_EQ(engine.GetRenderTarget()->Name, "shadowmap");
    D3DSURFACE_DESC desc{};
    engine.GetDepthTexture()->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_R32F);
    // On this path the depth texture is the render target's own texture, not a copy.
    EXPECT_EQ(engine.GetDepthTexture(), engine.GetRenderTarget()->D3DTexture);
    ASSERT_NE(engine.DebugShader, nullptr);
    EXPECT_EQ(engine.DebugShader->Name, "PS_SHOWSHADOWMAP");
    EXPECT_EQ(engine.DebugShader->CodeLength, 120); // with the terminating zero
    ASSERT_NE(engine.VertexBuffer, nullptr);
    EXPECT_EQ(engine.ZBias, -250.0f);
}

TEST_F(ShadowMapEngineTest, SelectorsFollowTheMapKind) {
    ZKShadowMapEngine& engine = ZK.ShadowMapEngine;
    engine.Initialize(kEffect.c_str(), 256, 256, 1);
    ASSERT_TRUE(engine.IsEnabled());
    ID3DXEffect* effect = engine.EffectInterface;
    // Holds the technique name expected from one selector for each of the three kinds of map tried
    // below.
    struct Case {
        void (ZKShadowMapEngine::*select)();
        const char *colour, *hardware, *slopeHardware;
    };
    // The shadow passes change their technique only with slope bias, while the passes that read
    // the map change it with the kind of map.
    const Case cases[] = {
        {&ZKShadowMapEngine::StartTechnique_MeshShadow, "RenderShadowMap", "RenderShadowMap",
         "RenderShadowMapSSDB"},
        {&ZKShadowMapEngine::StartTechnique_TweenShadow, "TweenRenderShadowMap",
         "TweenRenderShadowMap", "TweenRenderShadowMapSSDB"},
        {&ZKShadowMapEngine::StartTechnique_SkinShadow, "SkinRenderShadowMap",
         "SkinRenderShadowMap", "SkinRenderShadowMapSSDB"},
        {&ZKShadowMapEngine::StartTechnique_MeshRender, "Shadowed_1Tex", "ShadowedHWDS_1Tex",
         "ShadowedHWDS_1Tex"},
        {&ZKShadowMapEngine::StartTechnique_TweenRender, "TweenShadowed_1Tex",
         "TweenShadowedHWDS_1Tex", "TweenShadowedHWDS_1Tex"},
        {&ZKShadowMapEngine::StartTechnique_SkinRender, "SkinShadowed_1Tex",
         "SkinShadowedHWDS_1Tex", "SkinShadowedHWDS_1Tex"},
        {&ZKShadowMapEngine::StartTechnique_TerrainRender, "Shadowed_NoTex", "ShadowedHWDS_NoTex",
         "ShadowedHWDS_NoTex"},
    };
    for (const Case& c : cases) {
        for (int kind = 0; kind < 3; ++kind) {
            // Both flags are overwritten by hand, so one device can stand for a colour map (0), a
            // hardware map (1) and a hardware map with slope bias (2).
            engine.HardwareMap = kind > 0;
            engine.SlopeBiasSupported = kind == 2;
            (engine.*c.select)();
            D3DXTECHNIQUE_DESC desc{};
            effect->GetTechniqueDesc(effect->GetCurrentTechnique(), &desc);
            const char* expected = kind == 0 ? c.colour : kind == 1 ? c.hardware : c.slopeHardware;
            EXPECT_STREQ(desc.Name, expected);
        }
    }
}

TEST_F(ShadowMapEngineTest, AdjustmentShadowMatrixAndRestoredState) {
    ZKShadowMapEngine& engine = ZK.ShadowMapEngine;
    engine.Initialize(kEffect.c_str(), 512, 512, 1);
    ASSERT_TRUE(engine.IsEnabled());
    // The offset is half a texel under the centre: 0.5 - 0.5 / 512 = 0.4990234375.
    EXPECT_EQ(engine.TextureAdjustment._41, 0.4990234375f);
    EXPECT_EQ(engine.TextureAdjustment._42, 0.4990234375f);
    // The negative scale turns clip space, where y points up, into texture rows that count down.
    EXPECT_EQ(engine.TextureAdjustment._22, -0.5f);

    ZKCamera camera;
    ZK.CurrentCamera = &camera;
    D3DXMATRIX view, projection;
    // Neither matrix is the identity, so the checks at the end tell a restored state from a reset
    // one.
    D3DXMatrixTranslation(&view, 1, 2, 3);
    D3DXMatrixPerspectiveFovLH(&projection, 1.0f, 1.3f, 1.0f, 100.0f);
    ZK.SetViewTransform(&view);
    ZK.SetProjectionTransform(&projection);
    IDirect3DSurface9 *target = nullptr, *depth = nullptr;
    // Each of these getters adds a reference to its surface. The loop near the end releases all
    // four.
    ZK.Device->GetRenderTarget(0, &target);
    ZK.Device->GetDepthStencilSurface(&depth);

    engine.SetCasterCallback(CountingCaster);
    engine.SetFOV(45);
    engine.SetLightRange(10, 500);
    engine.SetLightPosition({100, 200, 50});
    engine.SetLightTarget({0, 0, 0});
    ZK.Device->BeginScene();
    engine.RenderShadowMap();
    ZK.Device->EndScene();
    EXPECT_EQ(g_calls, 1);
    // The map has a single split here, so the callback runs once, with index 0.
    EXPECT_EQ(g_split, 0);

    D3DXMATRIX lightView, lightProjection, expected;
    const D3DXVECTOR3 eye(100, 200, 50), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&lightView, &eye, &at, &up);
    // The value given to SetFOV serves as half the width of an orthographic box: 45 gives -45 to
    // 45, hence the scale 2 / 90.
    D3DXMatrixOrthoOffCenterLH(&lightProjection, -45, 45, -45, 45, 10, 500);
    EXPECT_EQ(0, std::memcmp(&g_viewSeen, &lightView, sizeof lightView));
    EXPECT_FLOAT_EQ(engine.LightProjection._11, 2.0f / 90.0f); // a box 90 wide
    EXPECT_FLOAT_EQ(engine.LightProjection._22, 2.0f / 90.0f);
    D3DXMatrixMultiply(&expected, &lightView, &lightProjection);
    // With row vectors the order is light view, light projection, then adjustment, which takes a
    // world point to map coordinates. The comparison is bit by bit, so another order of
    // multiplying would fail.
    D3DXMatrixMultiply(&expected, &expected, &engine.TextureAdjustment);
    EXPECT_EQ(0, std::memcmp(engine.GetShadowmapMatrixPtr(), &expected, sizeof expected));

    EXPECT_EQ(0, std::memcmp(&ZK.ViewMatrix, &view, sizeof view));
    EXPECT_EQ(0, std::memcmp(&ZK.ProjectionMatrix, &projection, sizeof projection));
    EXPECT_EQ(ZK.CurrentViewport, &viewport);
    IDirect3DSurface9 *targetAfter = nullptr, *depthAfter = nullptr;
    ZK.Device->GetRenderTarget(0, &targetAfter);
    ZK.Device->GetDepthStencilSurface(&depthAfter);
    EXPECT_EQ(targetAfter, target);
    EXPECT_EQ(depthAfter, depth);
    D3DVIEWPORT9 device{};
    ZK.Device->GetViewport(&device);
    // The width is the window's again, not the map's 512.
    EXPECT_EQ(device.Width, 320u);
    for (IDirect3DSurface9* s : {target, depth, targetAfter, depthAfter})
        if (s)
            s->Release();
    // The camera is local to this test, so the global pointer must not outlive it.
    ZK.CurrentCamera = nullptr;
    EXPECT_TRUE(g_fatal.empty());
}

D3DVIEWPORT9 g_casterViewport{};
ZKViewport g_casterEngineViewport;
void ViewportCaster(int) {
    ZK.Device->GetViewport(&g_casterViewport);
    // Copies the viewport by value, because after the pass the pointer refers to the caller's
    // viewport again.
    if (ZK.CurrentViewport)
        g_casterEngineViewport = *ZK.CurrentViewport;
}

TEST_F(ShadowMapEngineTest, CastersDrawInsideATwoPixelBorderOfTheClearedMap) {
    ZKShadowMapEngine& engine = ZK.ShadowMapEngine;
    engine.Initialize(kEffect.c_str(), 128, 64, 1); // not square: width and height apart
    ASSERT_TRUE(engine.IsEnabled());
    engine.SetCasterCallback(ViewportCaster);
    g_casterViewport = {};
    ZK.Device->BeginScene();
    // The recorder is emptied and runs only around the pass, so the calls found below all belong
    // to it.
    D3D9::ClearRecorder();
    D3D9::EnableRecorder(true);
    engine.RenderShadowMap();
    D3D9::EnableRecorder(false);
    ZK.Device->EndScene();

    // One clear, of colour and depth but not stencil, to white and 1.0, over the whole map.
    std::string viewportAtClear;
    std::vector<std::string> clears;
    // Direct3D limits a clear to the current viewport. Each clear is therefore stored together
    // with the last viewport set before it, which shows the area it covered.
    for (const D3D9::RecordedCall& call : D3D9::RecordedCalls()) {
        if (call.name == "SetViewport")
            viewportAtClear = call.arguments;
        else if (call.name == "Clear")
            clears.push_back(viewportAtClear + " | " + call.arguments);
    }
    ASSERT_EQ(clears.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // for a viewport of 128 by 64 at the origin.
    EXPECT_EQ(clears[0].substr(0, clears[0].find(" | ")).rfind("0,0,128,64,", 0), 0u) << clears[0];
    // The flags are compared as one whole number between commas, so an added stencil flag would
    // change the text and fail.
    EXPECT_NE(
        clears[0].find("," + std::to_string(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER) + ",0xFFFFFFFF,1,"),
        std::string::npos)
        << clears[0];
    // The casters see the map less two pixels on every side.
    EXPECT_EQ(g_casterViewport.X, 2u);
    EXPECT_EQ(g_casterViewport.Y, 2u);
    // Two pixels go on each side: 128 - 4 = 124 and 64 - 4 = 60.
    EXPECT_EQ(g_casterViewport.Width, 124u);
    EXPECT_EQ(g_casterViewport.Height, 60u);
    EXPECT_EQ(g_casterEngineViewport.Left, 2);
    EXPECT_EQ(g_casterEngineViewport.Top, 2);
    // The engine's viewport counts its last pixel in, so right is 2 + 124 - 1 = 125 and bottom 2 +
    // 60 - 1 = 61.
    EXPECT_EQ(g_casterEngineViewport.Right, 125);
    EXPECT_EQ(g_casterEngineViewport.Bottom, 61);
    EXPECT_EQ(ZK.CurrentViewport, &viewport);
}

TEST_F(ShadowMapEngineTest, AmbientKeepsItsFourthComponent) {
    ZKShadowMapEngine& engine = ZK.ShadowMapEngine;
    // The fourth component is set beforehand to a value that SetAmbient must leave alone while it
    // replaces the other three.
    engine.Ambient.w = 0.25f;
    ZKColor red;
    red.r = 1;
    engine.SetAmbient(red);
    EXPECT_EQ(engine.Ambient.x, 1.0f);
    EXPECT_EQ(engine.Ambient.y, 0.0f);
    EXPECT_EQ(engine.Ambient.z, 0.0f);
    EXPECT_EQ(engine.Ambient.w, 0.25f);
}

TEST_F(ShadowMapEngineTest, AMissingEffectLeavesTheEngineDisabled) {
    ZKShadowMapEngine& engine = ZK.ShadowMapEngine;
    engine.Initialize("NoSuchEffect.fx", 256, 256, 1);
    EXPECT_FALSE(engine.IsEnabled());
    // The callback is set although the engine is disabled, so a count of 0 shows that the pass
    // returned before drawing casters. The other two calls must simply come back without a loaded
    // effect.
    engine.SetCasterCallback(CountingCaster);
    engine.RenderShadowMap();
    engine.DisplayEndResult();
    engine.StartTechnique_MeshShadow();
    EXPECT_EQ(g_calls, 0);
}

// ---- On the OpenGL back end (headless llvmpipe) -----------------------------------------

struct SceneVertex {
    // The order must match the vertex format below: position, normal, then two texture coordinate
    // pairs, ten floats without gaps.
    float x, y, z, nx, ny, nz, u, v, u2, v2;
};
constexpr DWORD kSceneFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX2;

// The caster callback receives only a split index, so it finds the engine under test through this
// pointer.
ZKShadowMapEngine* g_engine = nullptr;

// Draws a triangle list with the first pass of the named technique. The matrices come from the
// engine's current view and projection, so the same helper serves both the light's pass and the
// camera's view.
void DrawWithEffect(const char* technique, const SceneVertex* vertices, UINT triangles) {
    ID3DXEffect* effect = g_engine->EffectInterface;
    D3DXMATRIX viewProjection, world;
    D3DXMatrixMultiply(&viewProjection, &ZK.ViewMatrix, &ZK.ProjectionMatrix);
    D3DXMatrixIdentity(&world);
    // The technique is set by name here and replaces whatever a StartTechnique call chose before.
    effect->SetTechnique(effect->GetTechniqueByName(technique));
    // The parameters are set before BeginPass, since a change made inside a pass would need a
    // CommitChanges to reach the device.
    effect->SetMatrix("g_mViewProj", &viewProjection);
    effect->SetMatrix("g_mWorld", &world);
    effect->SetMatrix("g_mShadowMap", g_engine->GetShadowmapMatrixPtr());
    effect->SetVector("g_vAmbient", &g_engine->Ambient);
    UINT passes = 0;
    effect->Begin(&passes, 0);
    effect->BeginPass(0);
    ZK.Device->SetFVF(kSceneFvf);
    ZK.Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, triangles, vertices, sizeof(SceneVertex));
    effect->EndPass();
    effect->End();
}

// A box floating over the ground: its six faces as triangles.
std::vector<SceneVertex> Box(float half, float bottom, float top) {
    const float c[8][3] = {{-half, bottom, -half}, {half, bottom, -half}, {half, top, -half},
                           {-half, top, -half},    {-half, bottom, half}, {half, bottom, half},
                           {half, top, half},      {-half, top, half}};
    const int faces[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7},
                             {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}};
    std::vector<SceneVertex> out;
    // Each face is split into the triangles 0, 1, 2 and 0, 2, 3, giving 36 vertices in all. The
    // normals all point up, whichever way the face looks.
    for (const auto& f : faces)
        for (int i : {0, 1, 2, 0, 2, 3})
            out.push_back({c[f[i]][0], c[f[i]][1], c[f[i]][2], 0, 1, 0, 0, 0, 0, 0});
    return out;
}

// The box, and a plate on the ground over the whole light box: without the
// border the plate would reach the map's edges.
void BoxCaster(int) {
    std::vector<SceneVertex> casters = Box(3.0f, 5.0f, 7.0f);
    // Equal bottom and top flatten the box into a plate. Its half-width of 12 goes beyond the
    // light box's 10, so it covers the whole drawable area.
    const std::vector<SceneVertex> plate = Box(12.0f, 0.0f, 0.0f);
    casters.insert(casters.end(), plate.begin(), plate.end());
    g_engine->StartTechnique_MeshShadow();
    DrawWithEffect("RenderShadowMap", casters.data(), UINT(casters.size() / 3));
}

class ShadowMapGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_OPENGL();
        window = RecordingEngine::StartOpenGL(kSize, kSize);
        ASSERT_NE(window, nullptr);
        viewport.Open(0, 0, kSize - 1, kSize - 1);
        viewport.SetActive();
        // The scene is opened here for the whole test, and TearDown closes it before the engine
        // stops.
        ASSERT_EQ(ZK.Device->BeginScene(), D3D_OK);
    }
    void TearDown() override {
        g_engine = nullptr;
        // TearDown also runs when SetUp ended early. Without a window there is no device to end a
        // scene on.
        if (!window)
            return;
        ZK.Device->EndScene();
        RecordingEngine::Stop(window);
    }
    // Reads one depth from the map. A render target in video memory cannot be locked in general,
    // so its top level is first copied to a system-memory surface, which must have the same size
    // and format.
    float MapTexel(IDirect3DTexture9* map, UINT x, UINT y) {
        IDirect3DSurface9 *copy = nullptr, *level = nullptr;
        EXPECT_EQ(ZK.Device->CreateOffscreenPlainSurface(kSize, kSize, D3DFMT_R32F,
                                                         D3DPOOL_SYSTEMMEM, &copy, nullptr),
                  D3D_OK);
        map->GetSurfaceLevel(0, &level);
        EXPECT_EQ(ZK.Device->GetRenderTargetData(level, copy), D3D_OK);
        level->Release();
        D3DLOCKED_RECT locked{};
        copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
        float value = 0;
        // Rows lie Pitch bytes apart, which may be more than the width needs, and a texel takes 4
        // bytes. Texel (32, 2) starts at 2 * Pitch + 128.
        std::memcpy(&value, static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
        copy->UnlockRect();
        copy->Release();
        return value;
    }

    // The map and the back buffer share this size, which also lets MapTexel size its copy without
    // asking the texture.
    static constexpr int kSize = 64;
    HWND window = nullptr;
    ZKViewport viewport;
};

TEST_F(ShadowMapGLTest, GroundUnderABoxIsDarkenedToTheAmbientShare) {
    ZKShadowMapEngine engine;
    // The pointer must be set before the pass, because BoxCaster uses it. TearDown clears it once
    // this local engine is gone.
    g_engine = &engine;
    engine.Initialize(kEffect.c_str(), kSize, kSize, 1);
    ASSERT_TRUE(engine.IsEnabled());
    // Straight down (a hair off the vertical, the look-at's up being +y).
    engine.SetLightPosition(D3DXVECTOR3(0.0f, 100.0f, -0.01f));
    engine.SetLightTarget(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    // Depth is (distance - 1) / 199. The plate is 100 below the light, giving 99 / 199, and the
    // box's top at height 7 is 93 below, giving 92 / 199.
    engine.SetLightRange(1.0f, 200.0f);
    // The light box runs from -10 to 10, spread over the 60 texels inside the border, so 3 texels
    // make one unit. The box covers about 9 texels either side of the middle, and texel 8 lies
    // well outside it, at about -8.
    engine.SetFOV(10.0f);
    engine.SetCasterCallback(BoxCaster);
    // Without culling, the result does not depend on the winding of the casters' and the ground's
    // triangles.
    ZK.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    engine.RenderShadowMap();

    IDirect3DTexture9* map = engine.GetDepthTexture();
    ASSERT_NE(map, nullptr);
    // The border keeps the clear value (all bits set: 1.0 read as a float
    // target cleared with white); inside, the plate's and the box's depths.
    // Both sides of each edge: the two outer rows and columns keep it, the third is drawn.
    for (auto [x, y] : {std::pair{0u, 0u},
                        {1u, 32u},
                        {32u, 1u},
                        {63u, 63u},
                        {62u, 10u},
                        {32u, 62u},
                        {0u, 32u},
                        {32u, 0u},
                        {63u, 32u},
                        {32u, 63u}})
        EXPECT_EQ(MapTexel(map, x, y), 1.0f) << x << "," << y;
    for (auto [x, y] :
         {std::pair{2u, 32u}, {32u, 2u}, {61u, 32u}, {32u, 61u}, {2u, 2u}, {61u, 61u}})
        EXPECT_NEAR(MapTexel(map, x, y), 99.0f / 199.0f, 1e-4f) << x << "," << y; // the plate
    // This texel looks straight down on the box, whose top is nearer to the light than the plate
    // and must win the depth test.
    const float boxDepth = MapTexel(map, 32, 32);
    EXPECT_GT(boxDepth, 0.0f);
    EXPECT_LT(boxDepth, 1.0f);
    EXPECT_NEAR(MapTexel(map, 8, 8), 99.0f / 199.0f, 1e-4f); // the plate, 99 below the light
    EXPECT_NEAR(boxDepth, 92.0f / 199.0f, 1e-4f);            // the box's top

    // The camera sees the ground from the light's own box.
    ZK.SetViewTransform(&engine.LightView);
    // Seen through the light's matrices, the ground from -10 to 10 fills the window. Pixel 8 falls
    // near -7.5, clear of the box, and pixel 32 falls under its middle.
    ZK.SetProjectionTransform(&engine.LightProjection);
    ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    const SceneVertex ground[6] = {
        {-10, 0, -10, 0, 1, 0, 0, 0, 0, 0}, {10, 0, -10, 0, 1, 0, 1, 0, 1, 0},
        {10, 0, 10, 0, 1, 0, 1, 1, 1, 1},   {-10, 0, -10, 0, 1, 0, 0, 0, 0, 0},
        {10, 0, 10, 0, 1, 0, 1, 1, 1, 1},   {-10, 0, 10, 0, 1, 0, 0, 1, 0, 1}};
    // The map is bound to stage 1 for this draw only. A bound texture keeps a reference in the
    // device, so it is taken off again afterwards.
    ZK.Device->SetTexture(1, map);
    engine.StartTechnique_TerrainRender();
    DrawWithEffect("Shadowed_NoTex", ground, 2);
    ZK.Device->SetTexture(1, nullptr);

    // Takes the lowest byte of the colour, which is blue in a D3DCOLOR. One channel is enough for
    // the comparison of brightness.
    auto channel = [](D3DCOLOR c) { return int(c & 0xFF); };
    const int open =
        channel(ReadBack::Pixel(ZK.Device, ZK.BackBufferRenderTarget.Surface.Surface, 8, 8));
    const int under =
        channel(ReadBack::Pixel(ZK.Device, ZK.BackBufferRenderTarget.Surface.Surface, 32, 32));
    // The ground here lies at the same depth as the plate stored in the map, and it must still
    // count as lit and not shadow itself.
    EXPECT_EQ(open, 255);
    // In shadow only the ambient share of the full 255 is left. The tolerance of 1.5 levels allows
    // for rounding to whole colour steps.
    EXPECT_NEAR(under, 255 * engine.Ambient.x, 1.5);
    EXPECT_NEAR(float(under) / float(open), engine.Ambient.x, 0.01f);
}

} // namespace

} // namespace ShadowMapEngineTestFile
