// An instance buffer of three cubes drawn on the OpenGL back end instance by
// instance (the entity placed each time): the three cubes show in their
// places, with nothing between them. (Instanced draws through stream
// frequencies are pixel-tested on the device itself, GLInstancingTest.)
#include "Engine/Core/Meshes/MeshFixture.h"

#include <cstdlib>

#include "Core/Scene/ZK_Camera.h"
#include "Core/Scene/ZK_Entity.h"
#include "Core/Scene/ZK_InstanceBuffer.h"
#include "Direct3D/D3D9Control.h"
#include "Direct3D/GL/GLContext.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Support/ReadBack.h"
#include "Support/RecordingEngine.h"

namespace {

using namespace MeshTesting;
namespace D3D9 = Platform::D3D9;

constexpr int kSize = 64;

class InstanceBufferGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string reason;
        if (!D3D9::GL::HeadlessAvailable(&reason)) {
            const char* ci = std::getenv("CI");
            if (ci && std::string(ci) == "true")
                FAIL() << "no OpenGL under CI: " << reason;
            GTEST_SKIP() << "no OpenGL here (" << reason << ")";
        }
        D3D9::ResetConfiguration();
        D3D9::SetBackend(D3D9::BackendKind::OpenGL);
        window = RecordingEngine::MakeWindow(kSize, kSize);
        ASSERT_NE(window, nullptr);
        EngineReset::Rebuild();
        ZK.Config.Windowed = 1;
        ZK.SetWindow(window);
        ZK.Initialize();
        ASSERT_EQ(ZK.SetMode(0, 0), 1);
        viewport.Open(0, 0, kSize, kSize);
        viewport.SetActive();
        camera.SetPosition({0, 0, -10});
        camera.SetTarget({0, 0, 0});
        camera.SetFieldOfView(D3DX_PI / 3);
        camera.SetAspectRatio(1);
        camera.NearClip = 1, camera.FarClip = 100;
        material.SetColor(255, 255, 255);
        material.SetRenderMethod(5); // GOURAUD
        cube = MakeBlock("cube", &material);
        entity = ZK.CreateEntity(cube, "cube");
        buffer = static_cast<ZKInstanceBuffer*>(
            ZK.CreateResource("instances", ZK_RESOURCE_INSTANCEBUFFER));
        ZK.SetAmbientLight(200, 200, 200);
    }
    void TearDown() override {
        ZK.CurrentViewport = nullptr;
        ZK.CurrentCamera = nullptr;
        if (window)
            RecordingEngine::Stop(window);
    }
    // Three instances across the view.
    void Place() {
        for (int i = 0; i < 3; ++i)
            buffer->Instances[std::size_t(i)]->SetTranslation({3.0f * float(i - 1), 0, 0});
    }
    void Frame() {
        ZK.NewFrame();
        ZK.SetD3DPipeline(1);
        camera.SetActive();
        ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        const int before = ZK.NumTriangles;
        buffer->Render();
        triangles = ZK.NumTriangles - before;
        ZK.RenderFrame();
    }
    D3DCOLOR Pixel(UINT x, UINT y) {
        return ReadBack::Pixel(ZK.Device, ZK.BackBufferRenderTarget.Surface.Surface, x, y);
    }
    // The cubes at about x 15, 32 and 49; nothing between them.
    void ExpectThreeCubes() {
        EXPECT_NE(Pixel(15, 32), 0u);
        EXPECT_NE(Pixel(32, 32), 0u);
        EXPECT_NE(Pixel(49, 32), 0u);
        EXPECT_EQ(Pixel(23, 32), 0u);
        EXPECT_EQ(Pixel(41, 32), 0u);
        EXPECT_EQ(Pixel(32, 20), 0u);
    }

    ZKViewport viewport;
    ZKCamera camera;
    ZKMaterial material;
    ZKObject* cube = nullptr;
    ZKEntity* entity = nullptr;
    ZKInstanceBuffer* buffer = nullptr;
    HWND window = nullptr;
    int triangles = 0;
};

TEST_F(InstanceBufferGLTest, InstanceByInstanceTheEntityIsDrawnInEachPlace) {
    cube->ConvertToTnL();
    buffer->Allocate(3, entity, 1);
    ASSERT_EQ(buffer->HardwareInstancing, 0);
    Place();
    Frame();
    EXPECT_EQ(triangles, 3 * 12);
    ExpectThreeCubes();
}

} // namespace
