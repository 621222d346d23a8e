// A lens flare on the OpenGL back end, whose occlusion queries count the
// samples its small test quad really leaves: in the open the flare stays at
// full strength; behind a near wall its query counts nothing, the flare learns
// it a frame later and fades; the wall gone, it comes back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Core/Scene/ZK_LensFlare.h"
#include "Direct3D/D3D9Control.h"
#include "Direct3D/GL/GLContext.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Support/RecordingEngine.h"
#include "Support/RequireOpenGL.h"

namespace LensFlareGLTestFile {

namespace {

using namespace Zelkor;
namespace D3D9 = Platform::D3D9;

constexpr int kSize = 64;

class LensFlareGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_OPENGL();
        window = RecordingEngine::StartOpenGL(kSize, kSize);
        ASSERT_NE(window, nullptr);
        viewport.Open(0, 0, kSize, kSize);
        viewport.SetActive();
        camera.SetPosition({0, 0, -10});
        camera.SetTarget({0, 0, 0});
        camera.SetFieldOfView(D3DX_PI / 3);
        camera.SetAspectRatio(1);
        camera.NearClip = 1, camera.FarClip = 100;
        auto* texture = static_cast<ZKTexture*>(ZK.CreateResource("glow", ZK_RESOURCE_TEXTURE));
        texture->Width = texture->Height = 8;
    }
    void TearDown() override {
        ZK.CurrentViewport = nullptr;
        ZK.CurrentCamera = nullptr;
        if (window)
            RecordingEngine::Stop(window);
    }
    // One frame: optionally a wall over the whole view just behind the near
    // plane, then the flare.
    void Frame(ZKLensFlare* flare, bool wall) {
        ZK.NewFrame();
        camera.SetActive();
        ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        if (wall) {
            struct {
                float x, y, z, rhw;
                D3DCOLOR color;
            } quad[4] = {{-0.5f, -0.5f, 0.01f, 1, 0xFF404040},
                         {kSize - 0.5f, -0.5f, 0.01f, 1, 0xFF404040},
                         {-0.5f, kSize - 0.5f, 0.01f, 1, 0xFF404040},
                         {kSize - 0.5f, kSize - 0.5f, 0.01f, 1, 0xFF404040}};
            ZK.SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
            ZK.SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
            ZK.Device->SetVertexShader(nullptr);
            ZK.Device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
            ZK.Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]);
        }
        flare->Render(1.0f);
        ZK.RenderFrame();
    }

    ZKViewport viewport;
    ZKCamera camera;
    HWND window = nullptr;
};

TEST_F(LensFlareGLTest, AWallHidesTheLightOneFrameLate) {
    auto* flare = static_cast<ZKLensFlare*>(ZK.CreateResource("sun", ZK_RESOURCE_LENSFLARE));
    ZKLensFlareImage* image = flare->AddImage();
    image->TextureName = "glow";
    flare->Create("flare", 1);
    ASSERT_NE(flare->OcclusionBank, nullptr);
    flare->Position = {0, 0, 30};

    Frame(flare, false);
    Frame(flare, false);
    EXPECT_EQ(flare->Visible, 1);
    EXPECT_FLOAT_EQ(flare->Fade, 1.0f);

    Frame(flare, true); // the answer of the open frame before arrives
    EXPECT_EQ(flare->Visible, 1);
    Frame(flare, true); // now the wall's
    EXPECT_EQ(flare->Visible, 0);
    EXPECT_FLOAT_EQ(flare->Fade, 0.95f);

    Frame(flare, false);
    EXPECT_EQ(flare->Visible, 0);
    Frame(flare, false);
    EXPECT_EQ(flare->Visible, 1);
    EXPECT_NEAR(flare->Fade, 1.0f, 1e-6f);
}

} // namespace

} // namespace LensFlareGLTestFile
