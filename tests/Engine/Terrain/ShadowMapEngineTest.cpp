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

namespace {

using namespace Zelkor;
namespace D3D9 = Platform::D3D9;

const std::string kEffect =
    std::string(ORVANE_TEST_DATA) + "/../Media/ShaderFX/ShadowMapTechniques.fx";

std::vector<std::string> g_fatal;
void RecordFatal(const char* text, const char* caption) {
    g_fatal.push_back(std::string(text ? text : "") + "|" + (caption ? caption : ""));
}

int g_calls = 0;
int g_split = -1;
D3DXMATRIX g_viewSeen;
void CountingCaster(int split) {
    ++g_calls;
    g_split = split;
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
    EXPECT_FALSE(engine.HardwareMap);
    ASSERT_NE(engine.GetRenderTarget(), nullptr);
    EXPECT_EQ(engine.GetRenderTarget()->Name, "shadowmap");
    D3DSURFACE_DESC desc{};
    engine.GetDepthTexture()->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_R32F);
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
    struct Case {
        void (ZKShadowMapEngine::*select)();
        const char *colour, *hardware, *slopeHardware;
    };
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
    EXPECT_EQ(engine.TextureAdjustment._41, 0.4990234375f);
    EXPECT_EQ(engine.TextureAdjustment._42, 0.4990234375f);
    EXPECT_EQ(engine.TextureAdjustment._22, -0.5f);

    ZKCamera camera;
    ZK.CurrentCamera = &camera;
    D3DXMATRIX view, projection;
    D3DXMatrixTranslation(&view, 1, 2, 3);
    D3DXMatrixPerspectiveFovLH(&projection, 1.0f, 1.3f, 1.0f, 100.0f);
    ZK.SetViewTransform(&view);
    ZK.SetProjectionTransform(&projection);
    IDirect3DSurface9 *target = nullptr, *depth = nullptr;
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
    EXPECT_EQ(g_split, 0);

    D3DXMATRIX lightView, lightProjection, expected;
    const D3DXVECTOR3 eye(100, 200, 50), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&lightView, &eye, &at, &up);
    D3DXMatrixOrthoOffCenterLH(&lightProjection, -45, 45, -45, 45, 10, 500);
    EXPECT_EQ(0, std::memcmp(&g_viewSeen, &lightView, sizeof lightView));
    EXPECT_FLOAT_EQ(engine.LightProjection._11, 2.0f / 90.0f); // a box 90 wide
    EXPECT_FLOAT_EQ(engine.LightProjection._22, 2.0f / 90.0f);
    D3DXMatrixMultiply(&expected, &lightView, &lightProjection);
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
    EXPECT_EQ(device.Width, 320u);
    for (IDirect3DSurface9* s : {target, depth, targetAfter, depthAfter})
        if (s)
            s->Release();
    ZK.CurrentCamera = nullptr;
    EXPECT_TRUE(g_fatal.empty());
}

TEST_F(ShadowMapEngineTest, AmbientKeepsItsFourthComponent) {
    ZKShadowMapEngine& engine = ZK.ShadowMapEngine;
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
    engine.SetCasterCallback(CountingCaster);
    engine.RenderShadowMap();
    engine.DisplayEndResult();
    engine.StartTechnique_MeshShadow();
    EXPECT_EQ(g_calls, 0);
}

} // namespace
