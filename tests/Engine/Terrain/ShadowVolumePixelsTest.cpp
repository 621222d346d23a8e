// Stencil shadow volumes in pixels on the OpenGL back end (headless llvmpipe):
// the box over the ground casts its volume into a depth buffer with stencil;
// the overlay darkens the ground behind the box by the overlay's alpha and
// leaves the open ground as it was, on the two-sided and the two-pass path.
#include <gtest/gtest.h>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Direct3D/D3D9Control.h"
#include "Support/EngineReset.h"
#include "Support/ReadBack.h"
#include "Support/RecordingEngine.h"
#include "Terrain/Shadows/ZK_Shadow.h"

#include "ShadowScene.h"
#include "Support/RequireOpenGL.h"

namespace ShadowVolumePixelsTestFile {

namespace {

using namespace Zelkor;
namespace D3D9 = Platform::D3D9;

constexpr int kSize = 128;

ZKShadowVolume* g_volume = nullptr;

void DrawVolumes() {
    if (g_volume)
        g_volume->Render();
}

class ShadowVolumePixelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_OPENGL();
        // As RecordingEngine::StartOpenGL, with a stencil in the depth buffer.
        D3D9::ResetConfiguration();
        D3D9::SetBackend(D3D9::BackendKind::OpenGL);
        window = RecordingEngine::MakeWindow(kSize, kSize);
        ASSERT_NE(window, nullptr);
        EngineReset::Rebuild();
        ZK.Config.Windowed = 1;
        ZK.Config.Stencil = 1;
        ZK.SetWindow(window);
        ZK.Initialize();
        ASSERT_EQ(ZK.SetMode(0, 0), 1);
        ASSERT_NE(ZK.Device, nullptr);
        viewport.Open(0, 0, kSize - 1, kSize - 1);
        viewport.SetActive();
        ZK.SetD3DPipeline(1);
        ground = ShadowScene::MakeGround(ShadowScene::WhiteMaterial("ground", 30), 10);
        box = ShadowScene::MakeBox(ShadowScene::WhiteMaterial("box", 30));
        camera.SetPosition({0, 30, -10});
        camera.SetTarget({0, 0, 0});
        camera.SetFieldOfView(D3DX_PI / 3);
        camera.SetAspectRatio(1);
        camera.NearClip = 1;
        camera.FarClip = 100;
        ZK.Shadows.Initialize();
    }
    void TearDown() override {
        g_volume = nullptr;
        if (!window)
            return;
        ZK.Shadows.Close();
        ZK.CurrentCamera = nullptr;
        RecordingEngine::Stop(window);
    }
    int Red(const D3DXVECTOR3& p) {
        camera.SetActive();
        D3DXMATRIX m;
        D3DXMatrixMultiply(&m, &ZK.ViewMatrix, &ZK.ProjectionMatrix);
        D3DXVECTOR3 clip;
        D3DXVec3TransformCoord(&clip, &p, &m);
        const UINT x = UINT((clip.x + 1) * 0.5f * kSize), y = UINT((1 - clip.y) * 0.5f * kSize);
        return int(ReadBack::Pixel(ZK.Device, ZK.BackBufferRenderTarget.Surface.Surface, x, y) >>
                   16) &
               0xFF;
    }
    // One frame: the scene with depth, then (with a volume) the stencil
    // count and the overlay.
    void Frame(ZKShadowVolume* volume) {
        ZK.NewFrame();
        viewport.SetActive();
        camera.SetActive();
        ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL,
                         0xFF000000, 1.0f, 0);
        // Unlit scene at full ambient: the ground's white is what the overlay darkens.
        ZK.SetAmbientLight(255, 255, 255);
        ShadowScene::Draw(ground);
        ShadowScene::Draw(box);
        if (volume) {
            volume->BuildVolume(ShadowScene::kLight);
            g_volume = volume;
            ZK.Shadows.RenderVolumes(DrawVolumes);
            ZK.Shadows.DrawShadow();
        }
        ZK.RenderFrame();
    }

    HWND window = nullptr;
    ZKViewport viewport;
    ZKCamera camera;
    ZKEntity* ground = nullptr;
    ZKEntity* box = nullptr;
};

TEST_F(ShadowVolumePixelsTest, VolumeDarkensTheGroundBehindTheBoxByTheOverlayAlpha) {
    ASSERT_TRUE(ZK.Shadows.ValidateStencilBuffer());
    Frame(nullptr);
    const int lit = Red(ShadowScene::kShadowed), open = Red(ShadowScene::kOpen);
    ASSERT_GT(lit, 200);
    ASSERT_GT(open, 100);
    ZK.Shadows.SetLightMode(0);
    struct PathCase {
        const char* name;
        int twoSided;
        int flags;
    } paths[] = {
        {"two-sided, system memory", 1, ZKShadowVolume::BACK_CAP},
        {"two passes, system memory", 0, ZKShadowVolume::BACK_CAP},
        {"two-sided, vertex buffer", 1, ZKShadowVolume::BACK_CAP | ZKShadowVolume::VERTEXBUFFER},
        {"two passes, vertex buffer, every edge", 0,
         ZKShadowVolume::BACK_CAP | ZKShadowVolume::VERTEXBUFFER | ZKShadowVolume::ALL_EDGES},
    };
    const int savedTwoSided = ZK.Caps.TwoSidedStencil;
    for (const PathCase& path : paths) {
        ZK.Caps.TwoSidedStencil = path.twoSided;
        ZKShadowVolume volume;
        volume.InitializeEntityVolume(box, path.flags, 0.5f);
        for (int alpha : {128, 192}) {
            ZK.Shadows.SetShadowColor(0, 0, 0, std::uint8_t(alpha));
            Frame(&volume);
            // Black over the lit ground at alpha a leaves (255 - a) / 255 of it.
            EXPECT_NEAR(Red(ShadowScene::kShadowed), lit * (255 - alpha) / 255, 4)
                << path.name << ", alpha " << alpha;
            EXPECT_EQ(Red(ShadowScene::kOpen), open) << path.name << ", alpha " << alpha;
        }
    }
    ZK.Caps.TwoSidedStencil = savedTwoSided;
}

} // namespace

} // namespace ShadowVolumePixelsTestFile
