// The shadow-map engine's parallel splits: split distances, slice corners, the
// light's box fitted to a slice, and the passes Render makes per split (on
// the recording device).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Support/RecordingEngine.h"

namespace ShadowSplitsTestFile {

namespace {

using namespace Zelkor;

const std::string kEffect =
    std::string(ORVANE_TEST_DATA) + "/../Media/ShaderFX/ShadowMapTechniques.fx";

struct Pass {
    bool caster;
    int split;
    float minZ, maxZ;
    ZKEngine::RenderMethod method;
};
// The engine's callbacks are plain functions without a user argument, so their records go to a
// global, which SetUp empties for each test.
std::vector<Pass> g_passes;

void RecordPass(bool caster, int split) {
    D3DVIEWPORT9 viewport{};
    ZK.Device->GetViewport(&viewport);
    // Viewport and method slot 30 are read inside the callback, while the engine's settings for
    // that pass are in force. After Render they are put back and could no longer be seen.
    g_passes.push_back({caster, split, viewport.MinZ, viewport.MaxZ, ZK.RenderMethods[30]});
}
void Caster(int split) {
    RecordPass(true, split);
}
void Receiver(int split) {
    RecordPass(false, split);
}

class ShadowSplitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_passes.clear();
        window = RecordingEngine::Start(320, 240);
        ASSERT_NE(window, nullptr);
        viewport.Open(0, 0, 319, 239);
        viewport.SetActive();
        camera.NearClip = 1;
        camera.FarClip = 1000;
        camera.SetPosition({0, 10, -20});
        camera.SetTarget({0, 0, 0});
        camera.SetActive();
    }
    void TearDown() override {
        // The camera is a member of the fixture and dies with it, so the global engine must let go
        // of the pointer first.
        ZK.CurrentCamera = nullptr;
        RecordingEngine::Stop(window);
    }
    // Recalculates from the engine's current settings and copies SplitCount + 1 values: four
    // splits give five distances, the near plane first and the far plane last. The calculation
    // also writes clamped settings back into the engine.
    std::vector<float> Distances() {
        ZKShadowMapEngine& e = ZK.ShadowMapEngine;
        e.CalculateSplitDistances();
        return std::vector<float>(e.SplitDistances, e.SplitDistances + e.SplitCount + 1);
    }
    HWND window = nullptr;
    ZKViewport viewport;
    ZKCamera camera;
};

TEST_F(ShadowSplitsTest, DistancesOfBothSchemesAndTheirClamps) {
    ZKShadowMapEngine& e = ZK.ShadowMapEngine;
    struct Case {
        int scheme;
        float blend, exponent;
        std::vector<float> expected;
    };
    // With near 1, far 1000 and four splits, the first uniform distance is 1 + 999 / 4 = 250.75
    // and the logarithmic one 1000^(1/4) = 5.6234. Blend 0.64 mixes them: 0.64 * 5.6234 + 0.36 *
    // 250.75 = 93.869. Scheme 1 uses t^(exponent + 1): 1 + 999 * 0.25^2.5 = 32.219.
    const Case cases[] = {
        {1, 0.64f, 1.5f, {1, 32.219f, 177.6f, 487.652f, 1000}},
        {0, 0.64f, 1.5f, {1, 93.869f, 200.419f, 383.9f, 1000}},
        {0, 0.0f, 1.5f, {1, 250.75f, 500.5f, 750.25f, 1000}},   // uniform
        {0, 1.0f, 1.5f, {1, 5.6234f, 31.623f, 177.83f, 1000}},  // logarithmic
        {1, 0.64f, 5.0f, {1, 4.9023f, 63.438f, 317.08f, 1000}}, // clamped to 3: t^4
        {7, 0.64f, 1.5f, {1, 250.75f, 500.5f, 750.25f, 1000}},  // other schemes: uniform
    };
    for (const Case& c : cases) {
        // All four settings are assigned for each case, because a calculation may have clamped the
        // previous ones in place.
        e.SplitScheme = c.scheme;
        e.SplitBlend = c.blend;
        e.SplitExponent = c.exponent;
        e.SplitCount = 4;
        const std::vector<float> d = Distances();
        ASSERT_EQ(d.size(), c.expected.size());
        for (std::size_t i = 0; i < d.size(); ++i)
            EXPECT_NEAR(d[i], c.expected[i], 2e-3f * c.expected[i]) << c.scheme << " " << i;
    }
    // The clamps show in the fields themselves: a blend of 1.7 comes back as 1, an exponent of 5
    // as 3.
    e.SplitScheme = 0;
    e.SplitBlend = 1.7f;
    Distances();
    EXPECT_EQ(e.SplitBlend, 1.0f);
    e.SplitScheme = 1;
    e.SplitExponent = 5;
    Distances();
    EXPECT_EQ(e.SplitExponent, 3.0f);
    // A single split has no inner distance to compute, so near and far must come back exactly.
    for (int scheme : {0, 1}) {
        e.SplitScheme = scheme;
        e.SplitCount = 1;
        EXPECT_EQ(Distances(), (std::vector<float>{1, 1000}));
    }
}

TEST_F(ShadowSplitsTest, CornersOfASliceExactAndScaled) {
    ZKShadowMapEngine& e = ZK.ShadowMapEngine;
    D3DXVECTOR3 exact[8], grown[8];
    // 90 degrees: half height = distance; aspect 2.
    e.CalculateFrustumCorners(exact, {0, 0, 0}, {0, 0, 5}, {0, 1, 0}, 1, 10, D3DX_PI / 2, 2, 1);
    // Near corners first, then far ones, each set from bottom left over top left and top right to
    // bottom right. At distance 10 the half height is 10 * tan(45 degrees) = 10, and aspect 2
    // makes the half width 20.
    const D3DXVECTOR3 expected[8] = {{-2, -1, 1},    {-2, 1, 1},    {2, 1, 1},    {2, -1, 1},
                                     {-20, -10, 10}, {-20, 10, 10}, {20, 10, 10}, {20, -10, 10}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(exact[i].x, expected[i].x, 1e-5f) << i;
        EXPECT_NEAR(exact[i].y, expected[i].y, 1e-5f) << i;
        EXPECT_NEAR(exact[i].z, expected[i].z, 1e-5f) << i;
    }
    e.CalculateFrustumCorners(grown, {0, 0, 0}, {0, 0, 5}, {0, 1, 0}, 1, 10, D3DX_PI / 2, 2, 1.1f);
    // Scaling works about the middle of the slice, (1 + 10) / 2 = 5.5 along the view. With 1.1 the
    // far plane moves from 10 to 10.45, the near plane from 1 to 0.55, and a far corner's x from
    // 20 to 22.
    const D3DXVECTOR3 centre(0, 0, 5.5f);
    for (int i = 0; i < 8; ++i) {
        const D3DXVECTOR3 want = centre + (exact[i] - centre) * 1.1f;
        EXPECT_NEAR(grown[i].x, want.x, 1e-4f) << i;
        EXPECT_NEAR(grown[i].z, want.z, 1e-4f) << i;
    }
}

TEST_F(ShadowSplitsTest, LightBoxFitsTheSliceAndClampingNeverWidensIt) {
    ZKShadowMapEngine& e = ZK.ShadowMapEngine;
    // The small z offset keeps the light's direction from being exactly parallel to the y axis,
    // where a look-at matrix with y as its up vector breaks down.
    e.SetLightPosition({0, 100, 0.01f});
    e.SetLightTarget({0, 0, 0});
    e.SetLightRange(10, 300);
    e.SetFOV(50);
    // A small slice well inside the box: the crop magnifies it.
    D3DXVECTOR3 corners[8];
    e.CalculateFrustumCorners(corners, {0, 10, 0}, {0, 0, 1}, {0, 1, 0}, 1, 5, 0.5f, 1, 1);
    e.CalculateLightForFrustum(corners);
    D3DXMATRIX fitted;
    // Row vectors are multiplied from the left, so the view matrix comes first.
    D3DXMatrixMultiply(&fitted, &e.LightView, &e.LightProjection);
    for (const D3DXVECTOR3& c : corners) {
        D3DXVECTOR3 p;
        D3DXVec3TransformCoord(&p, &c, &fitted);
        EXPECT_LE(std::fabs(p.x), 1.0f + 1e-4f);
        EXPECT_LE(std::fabs(p.y), 1.0f + 1e-4f);
    }
    // 2 / 100 is the x scale of an orthographic box 100 units wide, the uncropped one here. A
    // larger scale means that the slice fills more of the shadow map.
    EXPECT_GT(std::fabs(e.LightProjection._11), 2.0f / 100.0f);
    // A slice far wider than the box: clamped to its edges, the crop is 1.
    for (D3DXVECTOR3& c : corners)
        c *= 1000.0f;
    e.CalculateLightForFrustum(corners);
    EXPECT_FLOAT_EQ(e.LightProjection._11, 2.0f / 100.0f);
    EXPECT_FLOAT_EQ(e.LightProjection._22, 2.0f / 100.0f);
    // No offset either: the clamped crop is centred on the light's box.
    EXPECT_FLOAT_EQ(e.LightProjection._41, 0.0f);
    EXPECT_FLOAT_EQ(e.LightProjection._42, 0.0f);
    // The depth scale is the usual 1 / (far - near), with near 10 from SetLightRange, divided once
    // more by FittedFar. A FittedFar of 110 would give 1 / (100 * 110).
    EXPECT_FLOAT_EQ(e.LightProjection._33 * e.FittedFar, 1.0f / (e.FittedFar - 10.0f));
}

TEST_F(ShadowSplitsTest, EachSplitCastsThenReceivesInItsDepthRange) {
    ZKShadowMapEngine& e = ZK.ShadowMapEngine;
    e.Initialize(kEffect.c_str(), 64, 64, 1);
    ASSERT_TRUE(e.IsEnabled());
    e.SetCasterCallback(Caster);
    e.SetReceiverCallback(Receiver);
    for (int count : {1, 4}) {
        g_passes.clear();
        e.SplitCount = count;
        e.Render();
        // Two passes per split, caster before receiver, so split i has its records at 2 * i and 2
        // * i + 1.
        ASSERT_EQ(g_passes.size(), std::size_t(2 * count));
        for (int i = 0; i < count; ++i) {
            const Pass& cast = g_passes[2 * i];
            const Pass& receive = g_passes[2 * i + 1];
            EXPECT_TRUE(cast.caster);
            EXPECT_EQ(cast.split, i);
            EXPECT_EQ(cast.method, &ZKShadowMapEngine::LightFunc_GREYSCALE);
            EXPECT_FALSE(receive.caster);
            EXPECT_EQ(receive.split, i);
            EXPECT_EQ(receive.method, &ZKShadowMapEngine::LightFunc_SHADOWMAP);
            // The receivers share out the depth range in equal parts: split 1 of 4 draws into 0.25
            // to 0.5, so a nearer split lies in front of a farther one.
            EXPECT_FLOAT_EQ(receive.minZ, float(i) / float(count));
            EXPECT_FLOAT_EQ(receive.maxZ, float(i + 1) / float(count));
        }
    }
    // The camera and the method table are as they were.
    EXPECT_EQ(camera.NearClip, 1.0f);
    EXPECT_EQ(camera.FarClip, 1000.0f);
    EXPECT_EQ(ZK.RenderMethods[30], &ZKEngine::LightFunc_GOURAUDTEXT);
    EXPECT_EQ(ZK.GetEffectOverride(), nullptr);
    // A missing receiver callback skips that pass only.
    g_passes.clear();
    e.SetReceiverCallback(nullptr);
    e.SplitCount = 2;
    e.Render();
    ASSERT_EQ(g_passes.size(), 2u);
    EXPECT_TRUE(g_passes[0].caster && g_passes[1].caster);
}

} // namespace

} // namespace ShadowSplitsTestFile
