// The post-processing passes: motion-blur strength, anisotropy and specular
// lookup tables, then on the recording device with "PostProcess.fx" loaded:
// bloom's pass order, the depth switch that turns four passes off, blur
// targets made again after a device loss and texel sizes after a resize.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Core/Engine/ZK_Engine.h"
#include "Game/Foundation/Data/GameLevel.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Support/RecordingEngine.h"

using Zelkor::ZK;

namespace {

// The rows fit 0.3 - 1.5 * x with a floor at zero: 0.1 gives 0.15 and 0.05 gives 0.225. At 0.2 the
// line reaches zero, and 0.25 would give -0.075, so that row shows the floor.
TEST(PostRules, MotionBlurStrength) {
    const float cases[][2] = {
        {0.1f, 0.15f}, {0.0f, 0.3f}, {0.25f, 0.0f}, {0.2f, 0.0f}, {0.05f, 0.225f}};
    for (const auto& c : cases)
        EXPECT_NEAR(BLGameApplication::MotionBlurStrength(c[0]), c[1], 1e-6f) << c[0];
}

// Settings 0 to 3 double at each step, from 1 to 8. A value outside that range, on either side,
// falls back to 1 and not to the nearest end, so 4 gives 1 and not 8 or 16.
TEST(PostRules, Anisotropy) {
    const int cases[][2] = {{0, 1}, {1, 2}, {2, 4}, {3, 8}, {4, 1}, {-1, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(BLGameApplication::MaxAnisotropyFor(c[0]), c[1]) << c[0];
}

// A texel is 255 * (i / 255) raised to the second argument, cut down to a whole number. A zero or
// negative exponent gives 0 for the whole row, even where the plain power would give 255.
TEST(PostRules, SpecularLookup) {
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(BLGameApplication::SpecularTexel(i, 1.0f), i);
        EXPECT_EQ(BLGameApplication::SpecularTexel(i, 0.0f), 0);
        EXPECT_EQ(BLGameApplication::SpecularTexel(i, -2.0f), 0);
        // The expected value uses doubles and truncates, so a rounding version of the table would
        // fail here.
        EXPECT_EQ(BLGameApplication::SpecularTexel(i, 2.0f),
                  static_cast<int>(255.0 * (i / 255.0) * (i / 255.0)))
            << i;
    }
    // 128 * 128 / 255 is about 64.25, which is cut to 64.
    EXPECT_EQ(BLGameApplication::SpecularTexel(128, 2.0f), 64);
}

// Each test gets a 320 x 240 recording device and a list of the passes drawn on it. The
// application appends to that list through a static pointer, so a test reads Trace to see what was
// drawn.
class PostTest : public GameLevel::Fixture {
protected:
    PostTest() {
        Window = RecordingEngine::Start(320, 240);
        ZK.RegisterErrorHandler(
            [](const char* text, const char*) { GameLevel::FatalTexts().push_back(text); });
        // The corners are inclusive: 0 to 319 makes a width of 320, which the texel-size and
        // blur-target tests count on.
        App.m_Viewport.Open(0, 0, 319, 239);
        BLGameApplication::s_pPassTrace = &Trace;
        // The resources need a device. Without a window they stay unloaded, and each test stops at
        // its own check of Window.
        if (Window)
            App.PreloadCommonResources();
    }
    ~PostTest() override {
        // The static pointer leads into this object, so it is cleared before Trace is destroyed.
        // The textures are then released while the device still exists; Stop comes last.
        BLGameApplication::s_pPassTrace = nullptr;
        ZK.FreeCustomD3DResource();
        App.ReleaseCommonResources();
        ReleaseBodies();
        RecordingEngine::Stop(Window);
    }
    std::vector<std::string> Passes(const std::string& technique) const {
        std::vector<std::string> passes;
        // The colon is part of the prefix, so a technique whose name merely begins with the same
        // letters is left out. Steps keep the order in which they were drawn.
        for (const std::string& step : Trace)
            if (step.rfind(technique + ":", 0) == 0)
                passes.push_back(step);
        return passes;
    }
    HWND Window = nullptr;
    std::vector<std::string> Trace;
};

TEST_F(PostTest, BloomPassesInTheirOrder) {
    ASSERT_NE(Window, nullptr);
    ASSERT_NE(App.m_pPostProcessEffect, nullptr);
    App.BloomPass();
    // One opening pass, four rounds of passes 1 and 2, and one closing pass: 1 + 4 * 2 + 1 = 10
    // steps, the count that the other tests expect.
    std::vector<std::string> expected = {"Bloom:0"};
    for (int i = 0; i < 4; ++i) {
        expected.push_back("Bloom:1");
        expected.push_back("Bloom:2");
    }
    expected.push_back("Bloom:3");
    EXPECT_EQ(Passes("Bloom"), expected);
}

TEST_F(PostTest, BlurTargetsAreMadeAgainAfterADeviceLoss) {
    ASSERT_NE(Window, nullptr);
    App.BloomPass();
    ASSERT_NE(App.m_BlurTextures[0], nullptr);
    ASSERT_NE(App.m_BlurTextures[1], nullptr);
    D3DSURFACE_DESC desc{};
    App.m_BlurTextures[0]->GetLevelDesc(0, &desc);
    // The blur targets are half the 320 x 240 screen in each direction.
    EXPECT_EQ(desc.Width, 160u);
    EXPECT_EQ(desc.Height, 120u);
    ZK.FreeCustomD3DResource(); // what a device loss does
    EXPECT_EQ(App.m_BlurTextures[0], nullptr);
    // Without this the ten steps of the first bloom would be counted as well, giving 20.
    Trace.clear();
    App.BloomPass();
    EXPECT_NE(App.m_BlurTextures[0], nullptr);
    EXPECT_EQ(Passes("Bloom").size(), 10u);
}

TEST_F(PostTest, BorderFogDrawsItsSecondPassOnlyWithTheFogOn) {
    ASSERT_NE(Window, nullptr);
    // The fog state decides on the second pass alone; pass 0 is drawn in both cases.
    App.m_pFog->m_iState = 0;
    App.BorderFogPass();
    EXPECT_EQ(Passes("BorderFog"), (std::vector<std::string>{"BorderFog:0"}));
    Trace.clear();
    App.m_pFog->m_iState = 1;
    App.BorderFogPass();
    EXPECT_EQ(Passes("BorderFog"), (std::vector<std::string>{"BorderFog:0", "BorderFog:1"}));
}

TEST_F(PostTest, AStillCameraOrASlowFrameDrawsNoMotionBlur) {
    ASSERT_NE(Window, nullptr);
    BLTimer timer;
    timer.m_fScaledFrameSeconds = 0.1f;
    // The elements are given row by row, so the 5 is _41, the x translation.
    ZK.ViewProjectionMatrix = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1);
    App.m_PrevViewProj = ZK.ViewProjectionMatrix;
    App.MotionBlurPass();
    EXPECT_TRUE(Passes("MotionBlur").empty());
    ZK.ViewProjectionMatrix._41 = 6.0f; // the camera moved
    timer.m_fScaledFrameSeconds = 0.25f;
    App.MotionBlurPass();
    EXPECT_TRUE(Passes("MotionBlur").empty());
    // A frame too slow for blur leaves the remembered matrix alone. The next call therefore still
    // compares 5 with 6, sees movement and draws.
    EXPECT_EQ(App.m_PrevViewProj._41, 5.0f); // kept
    timer.m_fScaledFrameSeconds = 0.1f;
    App.MotionBlurPass();
    EXPECT_EQ(Passes("MotionBlur").size(), 1u);
    // Only the call that drew the blur took over the current matrix for the next comparison.
    EXPECT_EQ(App.m_PrevViewProj._41, 6.0f);
    ZK.ViewProjectionMatrix = D3DXMATRIX();
}

TEST_F(PostTest, TheDepthSwitchTurnsFourPassesOff) {
    ASSERT_NE(Window, nullptr);
    BLTimer timer;
    timer.m_fScaledFrameSeconds = 0.05f;
    g_GameSettings.r_EdgeDetection = 1;
    g_GameSettings.r_DOFEnable = 1;
    g_GameSettings.r_MotionBlurEnable = 1;
    g_GameSettings.r_BloomEnable = 1;
    // No level is loaded here, so the flags that let Render draw the world are set by hand.
    App.m_bInitialized = true;
    App.m_bRenderWorld = true;
    for (int depth : {0, 1}) {
        SCOPED_TRACE(depth);
        Trace.clear();
        g_GameSettings.r_DepthRendering = depth;
        // With equal matrices the motion blur would be skipped even at depth 1, and the check
        // below would fail for the wrong reason. It is set in each round because a drawn blur
        // overwrites it.
        App.m_PrevViewProj._11 = 7.0f; // differs from the frame's matrix
        App.Render();
        // At depth 0 the four lists must be empty, at depth 1 none of them may be. Bloom does not
        // depend on the switch and draws its ten passes both times.
        for (const char* technique : {"EdgeDetection", "BorderFog", "DepthOfField", "MotionBlur"})
            EXPECT_EQ(Passes(technique).empty(), depth == 0) << technique;
        EXPECT_EQ(Passes("Bloom").size(), 10u);
    }
}

TEST_F(PostTest, TexelSizesFollowTheScreenAfterAReset) {
    ASSERT_NE(Window, nullptr);
    EXPECT_FLOAT_EQ(App.m_vFullTexelSize.x, 2.0f / 320.0f);
    // A texel size is 2 divided by the target's size. The half-size target is 120 high, hence 2 /
    // 120.
    EXPECT_FLOAT_EQ(App.m_vHalfTexelSize.y, 2.0f / 120.0f);
    App.m_Viewport.Open(0, 0, 639, 479);
    // The sizes are worked out again on the reset, from the viewport opened just before it: 640
    // wide gives 2 / 640, and half of 480 gives 2 / 240.
    BLGameApplication::OnDeviceReset();
    EXPECT_FLOAT_EQ(App.m_vFullTexelSize.x, 2.0f / 640.0f);
    EXPECT_FLOAT_EQ(App.m_vHalfTexelSize.y, 2.0f / 240.0f);
    // A reset makes the depth texture again; a loss releases it.
    EXPECT_NE(App.m_pDepthTexture, nullptr);
    BLGameApplication::OnDeviceLost();
    EXPECT_EQ(App.m_pDepthTexture, nullptr);
}

} // namespace
