// The single shadow map (on the recording device): colour, field of view, the
// texture transforms and their scale terms, the projection helpers, the
// method table during each pass, and its lifetime as an engine resource.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Support/RecordingEngine.h"

namespace ShadowMapTestFile {

namespace {

using namespace Zelkor;

// Drives a ZKShadowMap resource on the recording device and checks the numbers it leaves behind:
// its own fields, its light camera, and the transforms and states the engine has cached. The
// fixture starts an engine and creates a fresh map for every test, but leaves Initialize to the
// test, so size and spotlight name vary. Pass behaviour is observed from inside: the two callbacks
// copy a slot of the engine's method table into g_seen while a pass runs, and the test compares it
// afterwards with the restored table.
ZKEngine::RenderMethod g_seen = nullptr;
int g_casterCalls = 0;
void SeeCaster() {
    ++g_casterCalls;
    g_seen = ZK.RenderMethods[5];
}
ZKMaterial* g_material = nullptr; // drawn by the receiver callback when set
void SeeReceiver() {
    // Read before the material is drawn, so g_seen holds the method that was in the slot when the
    // pass called back.
    g_seen = ZK.RenderMethods[30];
    if (g_material)
        ZK.CallRenderMethod(g_material);
}

class ShadowMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_seen = nullptr;
        g_casterCalls = 0;
        g_material = nullptr;
        window = RecordingEngine::Start(320, 240);
        ASSERT_NE(window, nullptr);
        viewport.Open(0, 0, 319, 239);
        viewport.SetActive();
        map = static_cast<ZKShadowMap*>(ZK.CreateResource("map", ZK_RESOURCE_SHADOWMAP));
        ASSERT_NE(map, nullptr);
    }
    void TearDown() override {
        g_material = nullptr;
        ZK.CurrentCamera = nullptr;
        RecordingEngine::Stop(window);
    }
    HWND window = nullptr;
    ZKViewport viewport;
    ZKShadowMap* map = nullptr;
};

TEST_F(ShadowMapTest, ColourIsPackedAndKeptBlueGreenRed) {
    // The packed form is alpha, red, green, blue, with alpha forced to FF: 255, 128, 0 gives FF FF
    // 80 00. The float fields keep the 0 to 255 scale and are not divided down to 0 to 1.
    map->SetColor(255, 128, 0);
    EXPECT_EQ(map->PackedColor, 0xFFFF8000u);
    EXPECT_EQ(map->Color.b, 0.0f);
    EXPECT_EQ(map->Color.g, 128.0f);
    EXPECT_EQ(map->Color.r, 255.0f);
}

TEST_F(ShadowMapTest, InitializeSetsSixtyDegreesAndTheMap) {
    // A different angle goes in first, so the 60 degrees seen below can only come from Initialize
    // overwriting it.
    map->SetFOV(30);
    map->Initialize(256, 128, "");
    EXPECT_FLOAT_EQ(map->FOV, ZK.Math.Deg2Rad(60));
    ASSERT_NE(map->LightCamera, nullptr);
    EXPECT_FLOAT_EQ(map->LightCamera->FieldOfView, map->FOV);
    EXPECT_EQ(map->ZBias, -250.0f);
    EXPECT_EQ(map->PackedColor, 0xFF000000u);
    ASSERT_NE(map->RenderTarget, nullptr);
    EXPECT_NE(map->RenderTarget->DepthTexture, nullptr);
    EXPECT_EQ(map->SpotlightEntity, nullptr) << "no spotlight without a name";
    // Once the light camera exists, SetFOV has to update it too, converting degrees to radians on
    // the way.
    map->SetFOV(45);
    EXPECT_FLOAT_EQ(map->LightCamera->FieldOfView, ZK.Math.Deg2Rad(45));
}

TEST_F(ShadowMapTest, ScaleOffsetsAndDepthBiasInTheTextureTransform) {
    map->Initialize(1024, 512, "");
    map->LightCamera->SetActive(); // the light's view: identity here
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // With both the light's view and the saved camera view at identity, only the projection and
    // the scale matrix shape the result, so single elements can be predicted.
    ZK.SetViewTransform(&identity);
    map->SavedCameraView = identity;
    ASSERT_EQ(map->SetProjectionMatrix(), D3D_OK);
    // The frustum's row 3 is (0, 0, Q, 1): its products with the scale's
    // columns leave the offsets alone.
    const float q =
        map->LightCamera->FarClip / (map->LightCamera->FarClip - map->LightCamera->NearClip);
    // Half the range plus half a texel: 0.5 + 0.5 / 1024 is 0.50048828 across, and 0.5 + 0.5 / 512
    // is 0.50097656 down. Unequal sides reveal a swap of width and height.
    EXPECT_FLOAT_EQ(map->ShadowTextureMatrix._31, 0.5f + 0.5f / 1024);
    EXPECT_FLOAT_EQ(map->ShadowTextureMatrix._32, 0.5f + 0.5f / 512);
    EXPECT_FLOAT_EQ(map->ShadowTextureMatrix._33, q + -250.0f / 16777215.0f);
    D3DMATRIX sent{};
    ZK.Device->GetTransform(D3DTS_TEXTURE0, &sent);
    EXPECT_EQ(0, std::memcmp(&sent, &map->ShadowTextureMatrix, sizeof sent));
}

TEST_F(ShadowMapTest, RejectedProjectionFailsAndKeepsTheTransforms) {
    map->Initialize(64, 64, "");
    const D3DXMATRIX before = map->ShadowTextureMatrix;
    // Equal planes make far minus near zero, the divisor of the depth term, so no projection
    // exists. The call must fail before it writes anything.
    map->LightCamera->NearClip = map->LightCamera->FarClip = 50;
    EXPECT_EQ(map->SetProjectionMatrix(), E_FAIL);
    EXPECT_EQ(0, std::memcmp(&before, &map->ShadowTextureMatrix, sizeof before));
}

TEST_F(ShadowMapTest, AdjustedProjectionAndFrustumMatrix) {
    D3DXMATRIX m;
    // A recognisable fill: a rejected call that wrote even one element would show up in the byte
    // comparison.
    std::memset(&m, 0x7F, sizeof m);
    const D3DXMATRIX untouched = m;
    struct Bad {
        float fov, nearPlane, farPlane;
    };
    // One depth range only 0.005 deep, one zero angle and one angle too small; each is refused on
    // its own with the other arguments valid.
    for (const Bad& b : {Bad{1.0f, 5, 5.005f}, Bad{0.0f, 1, 100}, Bad{0.01f, 1, 100}}) {
        EXPECT_EQ(ZKShadowMap::SetAdjustedProjectionMatrix(&m, b.fov, 1, b.nearPlane, b.farPlane, 0,
                                                           0, 64, 64),
                  E_INVALIDARG);
        EXPECT_EQ(0, std::memcmp(&m, &untouched, sizeof m));
    }
    // Width is 3 - (-1) = 4 and near is 1, so the first element is 2 x 1 / 4. The off-centre term
    // is (-1 + 3) / 4 = 0.5, and the vertical one vanishes because 2 and -2 cancel.
    ZKShadowMap::SetFrustumMatrix(&m, -1, 3, 2, -2, 1, 11);
    const float q = 11.0f / 10.0f;
    const float expected[16] = {2.0f / 4, 0, 0, 0, 0, 2.0f / 4, 0,  0,
                                2.0f / 4, 0, q, 1, 0, 0,        -q, 0};
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(m.m[i / 4][i % 4], expected[i]) << i;
    // Shifted by one pixel of a 100-pixel viewport: left and right move by a hundredth.
    ASSERT_EQ(ZKShadowMap::SetAdjustedProjectionMatrix(&m, D3DX_PI / 2, 1, 1, 11, 1, 0, 100, 100),
              D3D_OK);
    // At 90 degrees and near 1 the window spans -1 to 1. One pixel in 100 is 0.02, giving -1.02
    // and 0.98, whose sum over the width is -0.04 / 2 = -0.02. The width stays 2, so the scale
    // below stays 1.
    EXPECT_NEAR(m._31, -0.02f, 1e-6f);
    EXPECT_FLOAT_EQ(m._11, 1.0f);
}

TEST_F(ShadowMapTest, PassesRedirectEveryMethodAndRestoreThem) {
    map->Initialize(64, 64, "");
    map->SetCasterCallback(SeeCaster);
    map->SetReceiverCallback(SeeReceiver);
    ZKCamera camera;
    camera.SetPosition({0, 5, -10});
    camera.SetActive();
    map->Render();
    EXPECT_EQ(g_casterCalls, 1);
    // Still the caster's value, so Render did not go on to the receiver callback; that one runs
    // from DrawShadowPass.
    EXPECT_EQ(g_seen, &ZKShadowMap::LightFunc_GREYSCALE);
    EXPECT_EQ(ZK.RenderMethods[5], &ZKEngine::LightFunc_GOURAUD);
    // 15 is red, green, blue and alpha together: colour writes are fully on again after the pass.
    EXPECT_EQ(ZK.RenderStates[D3DRS_COLORWRITEENABLE], 15u);
    IDirect3DSurface9* target = nullptr;
    // GetRenderTarget adds a reference to the surface, hence the Release below.
    ZK.Device->GetRenderTarget(0, &target);
    EXPECT_EQ(target, ZK.BackBufferRenderTarget.Surface.Surface);
    if (target)
        target->Release();
    // The receiver method sets stage 0's projected camera-space coordinates itself.
    g_material = static_cast<ZKMaterial*>(ZK.CreateResource("ground", ZK_RESOURCE_MATERIAL));
    // Slot 30 is the one the receiver callback samples, so drawing this material runs the
    // redirected method and leaves its stage states to inspect.
    g_material->SetRenderMethod(30);
    map->SetColor(10, 20, 30);
    map->DrawShadowPass();
    EXPECT_EQ(g_seen, &ZKShadowMap::LightFunc_SHADOWMAP) << "no spotlight";
    EXPECT_EQ(ZK.TextureStageStates[0][D3DTSS_TEXCOORDINDEX],
              DWORD(D3DTSS_TCI_CAMERASPACEPOSITION));
    EXPECT_EQ(ZK.TextureStageStates[0][D3DTSS_TEXTURETRANSFORMFLAGS],
              DWORD(D3DTTFF_COUNT4 | D3DTTFF_PROJECTED));
    EXPECT_EQ(ZK.BoundTextures[0], map->RenderTarget->DepthTexture);
    EXPECT_EQ(ZK.RenderStates[D3DRS_AMBIENT], 0xFF0A141Eu);
    EXPECT_EQ(ZK.LastRenderMethod, 203);
    EXPECT_EQ(ZK.RenderMethods[30], &ZKEngine::LightFunc_GOURAUDTEXT);
    // The camera is a local and is gone before TearDown runs, so the engine must let go of it
    // here.
    ZK.CurrentCamera = nullptr;
}

TEST_F(ShadowMapTest, AMissingSpotlightTextureLeavesTheMaterialOnly) {
    map->Initialize(64, 64, "NoSuchSpot.tga");
    // The material is registered under the texture's file name even though the load failed; the
    // entity and sprite are what stay null.
    EXPECT_NE(ZK.FindResource("NoSuchSpot.tga", ZK_RESOURCE_MATERIAL), nullptr);
    EXPECT_EQ(map->SpotlightEntity, nullptr);
    EXPECT_EQ(map->SpotlightSprite, nullptr);
}

} // namespace

} // namespace ShadowMapTestFile
