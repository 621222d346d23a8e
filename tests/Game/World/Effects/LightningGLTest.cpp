// A lightning bolt of the generated content drawn on the OpenGL back end: it
// shows while it flashes and fades out with its alpha over its last 0.2 s.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "App/Shell/BL_GameSettings.h"
#include "App/Support/BL_Timer.h"
#include "Core/Engine/ZK_Engine.h"
#include "Support/GoldenImage.h"
#include "Support/RecordingEngine.h"
#include "Support/RequireOpenGL.h"
#include "World/Effects/BL_Lightning.h"

using Zelkor::ZK;

namespace {

class LightningGLTest : public testing::Test {
protected:
    void SetUp() override {
        REQUIRE_OPENGL();
        // The whole settings object is kept, so TearDown can undo the change of the root folder in
        // one assignment.
        Saved = g_GameSettings;
        g_GameSettings.RootDir = std::string(ORVANE_BINARY_DIR) + "/";
        Window = RecordingEngine::StartOpenGL(Size, Size);
        ASSERT_NE(Window, nullptr);
        const std::string folder = g_GameSettings.RootDir + "Media/ShaderFX/";
        ZK.EffectFolder = strdup(folder.c_str());
        D3DXMATRIX view, projection;
        const D3DXVECTOR3 eye(0, 50, -400), at(0, 50, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        // A parallel projection keeps the bolt's size independent of its distance. The view covers
        // 128 units around height 50, from -14 to 114, at 2 units a pixel.
        D3DXMatrixOrthoLH(&projection, 128.0f, 128.0f, 1.0f, 2000.0f);
        ZK.Device->SetTransform(D3DTS_VIEW, &view);
        ZK.Device->SetTransform(D3DTS_PROJECTION, &projection);
        // Effects read the engine's camera matrices.
        SavedView = ZK.ViewMatrix;
        SavedProjection = ZK.ProjectionMatrix;
        ZK.ViewMatrix = view;
        ZK.ProjectionMatrix = projection;
    }
    void TearDown() override {
        if (Window)
            RecordingEngine::Stop(Window);
        ZK.ViewMatrix = SavedView;
        ZK.ProjectionMatrix = SavedProjection;
        std::free(ZK.EffectFolder);
        ZK.EffectFolder = nullptr;
        g_GameSettings = Saved;
    }
    // The summed green of the frame with the bolt drawn.
    long Brightness(BLLightning& bolt) {
        // Cleared to black, so whatever the sum holds comes from the bolt.
        EXPECT_EQ(ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0),
                  D3D_OK);
        EXPECT_EQ(ZK.Device->BeginScene(), D3D_OK);
        // The clock stands still, so drawing does not use up the bolt's time, and the test can set
        // each moment itself.
        bolt.Render();
        EXPECT_EQ(ZK.Device->EndScene(), D3D_OK);
        long sum = 0;
        for (std::uint32_t pixel : GoldenImage::BackBufferPixels(Size, Size))
            sum += long(pixel >> 8 & 0xFF);
        return sum;
    }
    static constexpr int Size = 64;
    HWND Window = nullptr;
    BLGameSettings Saved;
    D3DXMATRIX SavedView, SavedProjection;
    BLTimer Timer; // stands still: the frame time is 0
};

TEST_F(LightningGLTest, BoltShowsAndFades) {
    BLLightning::LoadResources();
    ASSERT_NE(BLLightning::s_pModel, nullptr);
    EXPECT_EQ(BLLightning::s_Frames.size(), 8u);
    BLLightning bolt(1.0f, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1), D3DXVECTOR3(0, 0, 0), 0.0f);
    ASSERT_NE(bolt.m_pEntity, nullptr);
    const long full = Brightness(bolt);
    // As much green as 20 fully lit pixels out of 4096. This also keeps the division below away
    // from zero.
    EXPECT_GT(full, 255 * 20);
    // State and time left are set directly, since no clock moves the bolt into its fade.
    bolt.m_iState = BLLightning::Fading;
    bolt.m_fTimeLeft = 0.1f; // half way through the fade
    const long half = Brightness(bolt);
    // 0.1 s of the 0.2 s fade leaves half the alpha, so about half the light; anything from 0.35
    // to 0.65 passes.
    EXPECT_NEAR(double(half) / double(full), 0.5, 0.15);
    bolt.m_fTimeLeft = 0.0f;
    // At the end of the fade not one pixel may keep any green, so this comparison has no
    // tolerance.
    EXPECT_EQ(Brightness(bolt), 0);
}

} // namespace
