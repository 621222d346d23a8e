// Projected shadows (on the recording device): colours, fading, the projection
// helpers, the texture matrix and the caster and receiver frames, which give
// the caller its 2D colour back.
#include <gtest/gtest.h>

#include <cstring>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Support/RecordingEngine.h"

namespace {

using namespace Zelkor;

// These tests run the projected-shadow engine on the recording device and read back its fields,
// the recorded render states and two callback counters. A frame goes through BeginCasters,
// GenerateShadow and EndCasters, then GetViewMatrix, BeginReceivers, DrawReceivers and
// EndReceivers, with the callbacks standing where a scene would draw. The callbacks share globals
// with the tests, so the fixture resets these before each test. When a material is set, the
// callbacks also call its render method, which lets a test look at the states that method leaves.
int g_casters = 0, g_receivers = 0;
ZKMaterial* g_material = nullptr; // drawn by the callbacks when set
void CountCaster(ZKProjectedShadow*) {
    ++g_casters;
    if (g_material)
        ZK.CallRenderMethod(g_material);
}
void CountReceiver(ZKProjectedShadow*) {
    ++g_receivers;
    if (g_material)
        ZK.CallRenderMethod(g_material);
}

class ProjectedShadowTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_casters = g_receivers = 0;
        g_material = nullptr;
        window = RecordingEngine::Start(320, 240);
        ASSERT_NE(window, nullptr);
        viewport.Open(0, 0, 319, 239);
        viewport.SetActive();
        camera.SetPosition({0, 0, 0});
        camera.SetActive();
        // Initialize comes after the viewport and camera are active, and the callbacks follow it,
        // so each test starts with the engine's default colours and these two callbacks.
        ZK.ProjectedShadows.Initialize();
        ZK.ProjectedShadows.SetCasterCallback(CountCaster);
        ZK.ProjectedShadows.SetReceiverCallback(CountReceiver);
    }
    void TearDown() override {
        g_material = nullptr;
        // The camera is a member of the fixture and dies with it, so the engine's global pointer
        // to it must be cleared here.
        ZK.CurrentCamera = nullptr;
        RecordingEngine::Stop(window);
    }
    HWND window = nullptr;
    ZKViewport viewport;
    ZKCamera camera;
};

TEST_F(ProjectedShadowTest, InitializeRegistersTheReceiverAndTheTextureMatrix) {
    const ZKProjectedShadowEngine& engine = ZK.ProjectedShadows;
    EXPECT_EQ(ZK.RenderMethods[202], &ZKProjectedShadowEngine::ZK_LightFunc_PROJECTED_SHADOW);
    EXPECT_EQ(engine.ShadowColor, 0x7F7F7Fu);
    EXPECT_EQ(engine.BackgroundColor, ZKGraphics::MakeColor(0, 0, 0));
    // With row vectors, (x, y, z, w) becomes (0.5x + 0.5w, -0.5y + 0.5w, w, w). After the division
    // by the third component, x from -1 to 1 runs from 0 to 1, and y is flipped because texture
    // rows count downwards.
    const float expected[16] = {0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0, 0, 0, 0, 0.5f, 0.5f, 1, 1};
    EXPECT_EQ(0, std::memcmp(&engine.TextureMatrix, expected, sizeof expected));
}

TEST_F(ProjectedShadowTest, ColoursAreStoredInverted) {
    ZKProjectedShadowEngine& engine = ZK.ProjectedShadows;
    engine.SetShadowColor(255, 255, 255);
    EXPECT_EQ(engine.ShadowColor, 0u);
    engine.SetShadowColor(0, 0, 0);
    EXPECT_EQ(engine.ShadowColor, 0xFFFFFFu);
    engine.SetShadowColor(255, 128, 0);
    // Each channel is stored as 255 minus its value: 255, 128, 0 gives 0x00, 0x7F, 0xFF.
    EXPECT_EQ(engine.ShadowColor, 0x007FFFu);
    engine.SetBackgroundColor(255, 255, 255);
    EXPECT_EQ(engine.BackgroundColor, ZKGraphics::MakeColor(0, 0, 0));
}

TEST_F(ProjectedShadowTest, FadingByDistanceFromTheCamera) {
    ZKProjectedShadow shadow;
    shadow.Initialize(64, 64);
    D3DXVECTOR3 position(0, 0, 0);
    // The shadow reads the position through this pointer, so assigning to the variable below moves
    // the shadow without another SetEntity. The variable must outlive its use by the shadow.
    shadow.SetEntity(nullptr, &position);
    shadow.SetLightVector({0, -10, 0});
    shadow.SetFadeDistances(100, 200);
    // The scale is one over the fading span: 1 / (200 - 100).
    EXPECT_FLOAT_EQ(shadow.FadeScale, 0.01f);
    struct Case {
        float distance;
        std::uint32_t alpha;
        bool drawn;
    };
    // Strength falls from full at 100 to nothing at 200. At 150 it is (200 - 150) * 0.01 = 0.5,
    // and 255 * 0.5 is cut to 0x7F, repeated in all four bytes. At 250 neither callback may run,
    // and the alpha is not checked.
    for (const Case& c : {Case{50, 0xFFFFFFFF, true}, Case{100, 0xFFFFFFFF, true},
                          Case{150, 0x7F7F7F7F, true}, Case{250, 0, false}}) {
        position = D3DXVECTOR3(c.distance, 0, 0);
        g_casters = g_receivers = 0;
        ZK.ProjectedShadows.BeginCasters();
        shadow.GenerateShadow();
        ZK.ProjectedShadows.EndCasters();
        ZK.ProjectedShadows.GetViewMatrix();
        ZK.ProjectedShadows.BeginReceivers();
        shadow.DrawReceivers();
        ZK.ProjectedShadows.EndReceivers();
        if (c.drawn) {
            EXPECT_EQ(shadow.Alpha, c.alpha) << c.distance;
        }
        EXPECT_EQ(g_casters, c.drawn ? 1 : 0) << c.distance;
        EXPECT_EQ(g_receivers, c.drawn ? 1 : 0) << c.distance;
        EXPECT_FLOAT_EQ(shadow.GetDistanceFromCamera(), c.distance);
    }
    // Equal distances: full strength up to them, gone beyond.
    shadow.SetFadeDistances(100, 100);
    // Equal distances leave a span of zero, for which the scale is 0 instead of the result of a
    // division.
    EXPECT_EQ(shadow.FadeScale, 0.0f);
    position = D3DXVECTOR3(100, 0, 0);
    shadow.AdjustFading();
    EXPECT_EQ(shadow.Alpha, 0xFFFFFFFFu);
    position = D3DXVECTOR3(101, 0, 0);
    shadow.AdjustFading();
    EXPECT_TRUE(shadow.FadedOut());
}

TEST_F(ProjectedShadowTest, ShadowCameraFollowsThePositionOrStays) {
    ZKProjectedShadow shadow;
    shadow.Initialize(64, 64);
    EXPECT_EQ(shadow.Alpha, 0xFFFFFFFFu);
    EXPECT_EQ(shadow.FadeFar, 65535.0f);
    ASSERT_NE(shadow.Camera, nullptr);
    EXPECT_EQ(shadow.Camera->Name, "ProjectedShadowCamera");
    shadow.SetCamera({1, 2, 3}, {4, 5, 6});
    ZK.ProjectedShadows.BeginCasters();
    shadow.GenerateShadow(); // no position: the camera stays
    EXPECT_EQ(shadow.Camera->Position, D3DXVECTOR3(1, 2, 3));
    D3DXVECTOR3 position(10, 0, 10);
    shadow.SetEntity(nullptr, &position);
    shadow.SetLightVector({0, -20, 5});
    shadow.GenerateShadow();
    ZK.ProjectedShadows.EndCasters();
    // The camera stands at the position minus the light vector: (10 - 0, 0 + 20, 10 - 5).
    EXPECT_EQ(shadow.CameraPosition, D3DXVECTOR3(10, 20, 5));
    EXPECT_EQ(shadow.CameraTarget, position);
    // The caster pass switches camera, viewport, render method and target, so after EndCasters all
    // four must be the caller's again.
    EXPECT_EQ(ZK.CurrentCamera, &camera);
    EXPECT_EQ(ZK.CurrentViewport, &viewport);
    EXPECT_EQ(ZK.RenderMethods[30], &ZKEngine::LightFunc_GOURAUDTEXT);
    IDirect3DSurface9* target = nullptr;
    ZK.Device->GetRenderTarget(0, &target);
    // GetRenderTarget adds a reference to the surface it returns, hence the Release below.
    EXPECT_EQ(target, ZK.BackBufferRenderTarget.Surface.Surface);
    if (target)
        target->Release();
}

TEST_F(ProjectedShadowTest, AdjustedProjectionRejectsADegenerateLens) {
    D3DXMATRIX m;
    // A recognisable byte pattern shows that a rejected call leaves the caller's matrix unwritten.
    std::memset(&m, 0x11, sizeof m);
    const D3DXMATRIX before = m;
    EXPECT_EQ(ZKProjectedShadow::SetAdjustedProjectionMatrix(&m, 1.0f, 1, 10, 10, 0, 0, 64, 64),
              E_INVALIDARG);
    EXPECT_EQ(ZKProjectedShadow::SetAdjustedProjectionMatrix(&m, 0.0f, 1, 1, 10, 0, 0, 64, 64),
              E_INVALIDARG);
    EXPECT_EQ(0, std::memcmp(&m, &before, sizeof m));
    ZKProjectedShadow shadow;
    shadow.Initialize(32, 32);
    // The scale is the cotangent of half the angle, and cot 45 degrees is 1.
    EXPECT_NEAR(shadow.ProjectionMatrix._11, 1.0f, 1e-4f); // 90 degrees
    EXPECT_EQ(shadow.ProjectionMatrix._34, 1.0f);
}

// Casters are flat in the shadow colour even right after the Gouraud method,
// which records the same id 5 the caster method looks for; receivers read the
// shadow through camera-space coordinates divided by their third component
// and multiply what is drawn by one minus the texel.
TEST_F(ProjectedShadowTest, MethodsSetTheirStatesWhateverDrewBefore) {
    g_material = static_cast<ZKMaterial*>(ZK.CreateResource("body", ZK_RESOURCE_MATERIAL));
    g_material->SetRenderMethod(30);
    ZKProjectedShadow shadow;
    shadow.Initialize(32, 32);
    shadow.SetAlpha(0x40);
    // Starting from the diffuse argument means the texture factor found after the casters can only
    // have been set during their pass.
    ZK.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    ZK.LastRenderMethod = 5;
    ZKProjectedShadowEngine& engine = ZK.ProjectedShadows;
    engine.BeginCasters();
    shadow.GenerateShadow();
    EXPECT_EQ(ZK.TextureStageStates[0][D3DTSS_COLORARG1], DWORD(D3DTA_TFACTOR));
    EXPECT_EQ(ZK.RenderStates[D3DRS_TEXTUREFACTOR], engine.ShadowColor);
    engine.EndCasters();
    engine.GetViewMatrix();
    engine.BeginReceivers();
    shadow.DrawReceivers();
    engine.EndReceivers();
    EXPECT_EQ(ZK.TextureStageStates[0][D3DTSS_TEXCOORDINDEX],
              DWORD(D3DTSS_TCI_CAMERASPACEPOSITION));
    EXPECT_EQ(ZK.TextureStageStates[0][D3DTSS_TEXTURETRANSFORMFLAGS],
              DWORD(D3DTTFF_COUNT3 | D3DTTFF_PROJECTED));
    // The alpha of 0x40 is repeated in all four bytes of the texture factor.
    EXPECT_EQ(ZK.RenderStates[D3DRS_TEXTUREFACTOR], 0x40404040u);
    EXPECT_EQ(ZK.RenderStates[D3DRS_SRCBLEND], DWORD(D3DBLEND_ZERO));
    EXPECT_EQ(ZK.RenderStates[D3DRS_DESTBLEND], DWORD(D3DBLEND_INVSRCCOLOR));
    EXPECT_EQ(ZK.BoundTextures[0], shadow.Texture->D3DTexture);
}

// The shadow targets are cleared with the background colour through the 2D
// colour, which is also what the caller's viewports are cleared with: the
// caller's colour comes back with the casters' end.
TEST_F(ProjectedShadowTest, CastersGiveTheCallersDrawingColourBack) {
    ZKProjectedShadow shadow;
    shadow.Initialize(32, 32);
    ZKProjectedShadowEngine& engine = ZK.ProjectedShadows;
    engine.SetBackgroundColor(0, 0, 0);
    // The colour must differ from the background, or the last check would also pass if nothing
    // were put back.
    const std::uint32_t callers = ZKGraphics::MakeColor(32, 48, 96);
    ZK.Graphics.SetColor(callers);
    engine.BeginCasters();
    EXPECT_EQ(ZK.Graphics.Color, engine.BackgroundColor);
    shadow.GenerateShadow();
    engine.EndCasters();
    EXPECT_EQ(ZK.Graphics.Color, callers);
}

} // namespace
