// Projected shadows (on the recording device): colours, fading, the projection
// helpers, the texture matrix and the caster and receiver frames.
#include <gtest/gtest.h>

#include <cstring>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Support/RecordingEngine.h"

namespace {

using namespace Zelkor;

int g_casters = 0, g_receivers = 0;
void CountCaster(ZKProjectedShadow*) {
    ++g_casters;
}
void CountReceiver(ZKProjectedShadow*) {
    ++g_receivers;
}

class ProjectedShadowTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_casters = g_receivers = 0;
        window = RecordingEngine::Start(320, 240);
        ASSERT_NE(window, nullptr);
        viewport.Open(0, 0, 319, 239);
        viewport.SetActive();
        camera.SetPosition({0, 0, 0});
        camera.SetActive();
        ZK.ProjectedShadows.Initialize();
        ZK.ProjectedShadows.SetCasterCallback(CountCaster);
        ZK.ProjectedShadows.SetReceiverCallback(CountReceiver);
    }
    void TearDown() override {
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
    EXPECT_EQ(engine.ShadowColor, 0x007FFFu);
    engine.SetBackgroundColor(255, 255, 255);
    EXPECT_EQ(engine.BackgroundColor, ZKGraphics::MakeColor(0, 0, 0));
}

TEST_F(ProjectedShadowTest, FadingByDistanceFromTheCamera) {
    ZKProjectedShadow shadow;
    shadow.Initialize(64, 64);
    D3DXVECTOR3 position(0, 0, 0);
    shadow.SetEntity(nullptr, &position);
    shadow.SetLightVector({0, -10, 0});
    shadow.SetFadeDistances(100, 200);
    EXPECT_FLOAT_EQ(shadow.FadeScale, 0.01f);
    struct Case {
        float distance;
        std::uint32_t alpha;
        bool drawn;
    };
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
    EXPECT_EQ(shadow.CameraPosition, D3DXVECTOR3(10, 20, 5));
    EXPECT_EQ(shadow.CameraTarget, position);
    EXPECT_EQ(ZK.CurrentCamera, &camera);
    EXPECT_EQ(ZK.CurrentViewport, &viewport);
    EXPECT_EQ(ZK.RenderMethods[30], &ZKEngine::LightFunc_GOURAUDTEXT);
    IDirect3DSurface9* target = nullptr;
    ZK.Device->GetRenderTarget(0, &target);
    EXPECT_EQ(target, ZK.BackBufferRenderTarget.Surface.Surface);
    if (target)
        target->Release();
}

TEST_F(ProjectedShadowTest, AdjustedProjectionRejectsADegenerateLens) {
    D3DXMATRIX m;
    std::memset(&m, 0x11, sizeof m);
    const D3DXMATRIX before = m;
    EXPECT_EQ(ZKProjectedShadow::SetAdjustedProjectionMatrix(&m, 1.0f, 1, 10, 10, 0, 0, 64, 64),
              E_INVALIDARG);
    EXPECT_EQ(ZKProjectedShadow::SetAdjustedProjectionMatrix(&m, 0.0f, 1, 1, 10, 0, 0, 64, 64),
              E_INVALIDARG);
    EXPECT_EQ(0, std::memcmp(&m, &before, sizeof m));
    ZKProjectedShadow shadow;
    shadow.Initialize(32, 32);
    EXPECT_NEAR(shadow.ProjectionMatrix._11, 1.0f, 1e-4f); // 90 degrees
    EXPECT_EQ(shadow.ProjectionMatrix._34, 1.0f);
}

} // namespace
