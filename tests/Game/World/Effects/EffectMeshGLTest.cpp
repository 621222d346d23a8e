// The effect meshes of the generated content drawn on the OpenGL back end: a
// lightning bolt shows while it flashes and fades over its last 0.2 s; a
// tank-shell blast fades with its progress; a stop-time sphere shows once
// open and fades while it closes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Core/Engine/ZK_Engine.h"
#include "Models/Formats/ZK_EntityX.h"
#include "Support/GoldenImage.h"
#include "Support/RecordingEngine.h"
#include "Support/RequireOpenGL.h"
#include "World/Effects/BL_Explosion.h"
#include "World/Effects/BL_Lightning.h"
#include "World/Effects/BL_ParticleGroup.h"
#include "World/Effects/BL_ParticleSystemManager.h"
#include "World/Effects/BL_StopTime.h"

namespace EffectMeshGLTestFile {

using Zelkor::ZK;

namespace {

// Draws one effect at a time into a 64 x 64 back buffer and judges it by its summed green. Fades
// are checked as a ratio to the effect's own full brightness, so no golden frame is needed.
class EffectMeshGLTest : public testing::Test {
protected:
    void SetUp() override {
        REQUIRE_OPENGL();
        g_GameSettings.RootDir = std::string(ORVANE_BINARY_DIR) + "/";
        Window = RecordingEngine::StartOpenGL(Size, Size);
        ASSERT_NE(Window, nullptr);
        const std::string folder = g_GameSettings.RootDir + "Media/ShaderFX/";
        // Copied with strdup because TearDown hands the folder names to std::free, which needs
        // memory from malloc.
        ZK.EffectFolder = strdup(folder.c_str());
        const std::string textures = g_GameSettings.RootDir + "Media/Textures/";
        ZK.TextureFolder = strdup(textures.c_str());
        D3DXMATRIX view, projection;
        const D3DXVECTOR3 eye(0, 50, -400), at(0, 50, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        // An orthographic view 128 units across on 64 pixels: two units a pixel, whatever the
        // distance from the eye.
        D3DXMatrixOrthoLH(&projection, 128.0f, 128.0f, 1.0f, 2000.0f);
        ZK.Device->SetTransform(D3DTS_VIEW, &view);
        ZK.Device->SetTransform(D3DTS_PROJECTION, &projection);
        // Effects read the engine's camera matrices.
        SavedView = ZK.ViewMatrix;
        // The engine object outlives the test, so its camera matrices are kept here and put back
        // in TearDown.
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
        std::free(ZK.TextureFolder);
        ZK.TextureFolder = nullptr;
    }
    // The summed green of the frame with the effect drawn.
    long Brightness(BLBaseObject& bolt) {
        // Clearing the colour to 0 makes an empty frame sum to exactly 0, which is what the checks
        // for a vanished effect compare with.
        EXPECT_EQ(ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0),
                  D3D_OK);
        EXPECT_EQ(ZK.Device->BeginScene(), D3D_OK);
        bolt.Render();
        EXPECT_EQ(ZK.Device->EndScene(), D3D_OK);
        long sum = 0;
        // Green sits in bits 8 to 15, and the shift binds before the mask: 0x00A1B2C3 gives 0xB2,
        // or 178.
        for (std::uint32_t pixel : GoldenImage::BackBufferPixels(Size, Size))
            sum += long(pixel >> 8 & 0xFF);
        return sum;
    }
    static constexpr int Size = 64;
    HWND Window = nullptr;
    D3DXMATRIX SavedView, SavedProjection;
    BLTimer Timer; // stands still: the frame time is 0
};

TEST_F(EffectMeshGLTest, BoltShowsAndFades) {
    BLLightning::LoadResources();
    ASSERT_NE(BLLightning::s_pModel, nullptr);
    EXPECT_EQ(BLLightning::s_Frames.size(), 8u);
    BLLightning bolt(1.0f, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1), D3DXVECTOR3(0, 0, 0), 0.0f);
    ASSERT_NE(bolt.m_pEntity, nullptr);
    const long full = Brightness(bolt);
    // At least the light of 20 fully green pixels out of 4096, so that the ratios below do not
    // rest on a nearly empty frame.
    EXPECT_GT(full, 255 * 20);
    bolt.m_iState = BLLightning::Fading;
    // 0.1 s left of a 0.2 s fade gives half the brightness, within 0.15.
    bolt.m_fTimeLeft = 0.1f; // half way through the fade
    const long half = Brightness(bolt);
    EXPECT_NEAR(double(half) / double(full), 0.5, 0.15);
    bolt.m_fTimeLeft = 0.0f;
    EXPECT_EQ(Brightness(bolt), 0);
}

TEST_F(EffectMeshGLTest, BlastFadesWithItsProgress) {
    BLParticleSystemManager particles;
    auto* group = new BLParticleGroup; // the manager's
    particles.m_Groups.push_back(group);
    BLExplosionTankShell::s_pGroupTemplate = group;
    BLExplosionTankShell::LoadResources();
    ASSERT_NE(BLExplosionTankShell::s_pModel, nullptr);
    BLExplosion::ClearHistory();
    BLExplosionTankShell blast;
    ASSERT_TRUE(BLExplosion::ExplodeAt(&blast, D3DXVECTOR3(0, 0, 0)));
    ASSERT_NE(blast.m_pEntity, nullptr);
    const long full = Brightness(blast);
    EXPECT_GT(full, 255 * 20);
    // That makes 0.4 of the full brightness.
    blast.m_fProgress = 0.5f; // alpha 1 - 1.2 x 0.5
    EXPECT_NEAR(double(Brightness(blast)) / double(full), 0.4, 0.12);
    // 1 - 1.2 x 0.9 is -0.08, below zero, so nothing at all may be drawn.
    blast.m_fProgress = 0.9f; // gone from 5/6 on
    EXPECT_EQ(Brightness(blast), 0);
    // The template is a static pointer to a group that belongs to the local manager, so it is
    // cleared before the manager goes out of scope.
    BLExplosionTankShell::s_pGroupTemplate = nullptr;
    BLExplosion::ClearHistory();
}

TEST_F(EffectMeshGLTest, SphereShowsOnceOpenAndFadesWhileClosing) {
    BLStopTime::LoadResources();
    ASSERT_NE(BLStopTime::s_pModel, nullptr);
    BLStopTime zone;
    zone.SetPosition(D3DXVECTOR3(0, 0, 0));
    zone.m_fMaxRadius = 50.0f;
    zone.m_fHeight = 50.0f;
    zone.Start(nullptr);
    ASSERT_NE(zone.m_pEntity, nullptr);
    EXPECT_EQ(Brightness(zone), 0); // opening: not drawn
    // No update runs here, so the opening is skipped by hand: the state is set directly and the
    // entity is scaled to the zone's radius of 50.
    zone.m_iState = BLStopTime::Holding;
    zone.m_pEntity->SetScale(D3DXVECTOR3(50, 50, 50));
    const long full = Brightness(zone);
    EXPECT_GT(full, 255 * 5);
    zone.Finish();
    // The closing lasts 2.5 s of game time and the timer does not run by itself, so the test moves
    // it: 1.25 s is half way, and the second 1.25 s below reaches the end.
    Timer.m_fGameTime += 1.25f; // half way through the closing
    EXPECT_NEAR(double(Brightness(zone)) / double(full), 0.5, 0.15);
    Timer.m_fGameTime += 1.25f;
    EXPECT_EQ(Brightness(zone), 0);
}

} // namespace

} // namespace EffectMeshGLTestFile
