// One textured, lit cube entity drawn on the OpenGL back end twice: through
// the software pipeline (AddElement) and from its segment buffers with the
// device's own lighting. The two images must agree: every pixel within 8
// steps per channel, and the cube's outline exactly (coverage differing on
// at most 2% of the cube's pixels, at its edges).
#include "Engine/Core/Meshes/MeshFixture.h"

#include <cstdlib>

#include "Core/Scene/ZK_Entity.h"
#include "Direct3D/GL/GLContext.h"
#include "Engine/Core/Pipeline/PipelineFixture.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Support/RequireOpenGL.h"

namespace {

using namespace MeshTesting;
namespace D3D9 = Platform::D3D9;

constexpr int kSize = 64;

class EntityGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_OPENGL();
        window = RecordingEngine::StartOpenGL(kSize, kSize);
        ASSERT_NE(window, nullptr);
        scene.Enter();
        camera.SetPosition({0, 0, -6});
        camera.SetTarget({0, 0, 0});
        camera.SetFieldOfView(D3DX_PI / 3);
        camera.SetAspectRatio(1);
        camera.NearClip = 1, camera.FarClip = 100;
    }
    void TearDown() override {
        scene.Leave();
        if (window)
            RecordingEngine::Stop(window);
    }
    std::vector<D3DCOLOR> Image() {
        IDirect3DSurface9* target = ZK.BackBufferRenderTarget.Surface.Surface;
        IDirect3DSurface9* copy = nullptr;
        EXPECT_EQ(ZK.Device->CreateOffscreenPlainSurface(kSize, kSize, D3DFMT_X8R8G8B8,
                                                         D3DPOOL_SYSTEMMEM, &copy, nullptr),
                  D3D_OK);
        EXPECT_EQ(ZK.Device->GetRenderTargetData(target, copy), D3D_OK);
        D3DLOCKED_RECT locked{};
        copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
        std::vector<D3DCOLOR> pixels(kSize * kSize);
        for (int y = 0; y < kSize; ++y)
            std::memcpy(&pixels[std::size_t(y * kSize)],
                        static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, kSize * 4);
        copy->UnlockRect();
        copy->Release();
        for (D3DCOLOR& p : pixels)
            p &= 0xFFFFFF;
        return pixels;
    }
    // A frame with the entity drawn on the chosen path.
    std::vector<D3DCOLOR> Draw(ZKEntity* entity, int hardware) {
        ZK.NewFrame();
        ZK.SetD3DPipeline(hardware);
        ZK.SceneLights.Lights.push_back(&light);
        camera.SetActive();
        ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        entity->Transform();
        entity->Render();
        ZK.RenderFrame();
        ZK.SceneLights.Clear();
        return Image();
    }

    PipelineTesting::SceneSetup scene;
    ZKCamera camera;
    ZKLight light;
    HWND window = nullptr;
};

TEST_F(EntityGLTest, SoftwareAndBufferPathsDrawTheSameCube) {
    // A 2 x 2 texture: two red texels over two blue ones, so that texture
    // coordinates show in the image too.
    auto* texture = static_cast<ZKTexture*>(ZK.CreateResource("checker", ZK_RESOURCE_TEXTURE));
    ASSERT_EQ(ZK.Device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                       &texture->D3DTexture, nullptr),
              D3D_OK);
    texture->Width = texture->Height = 2;
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->D3DTexture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    const std::uint32_t rows[2] = {0xFFE04020u, 0xFF2040E0u};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + x * 4, &rows[y], 4);
    texture->D3DTexture->UnlockRect(0);

    ZKMaterial material;
    material.SetColor(255, 255, 255);
    material.Power = 0;
    material.SetTexture(0, texture);
    material.SetRenderMethod(32); // GOURAUDTEXT
    ZKObject* cube = MakeBlock("cube", &material);
    ZKEntity* entity = ZK.CreateEntity(cube, "cube");
    entity->SetRotation({30, 40, 0});
    light.Type = 3;
    light.Direction = {0.3f, -0.5f, 0.8f};
    D3DXVec3Normalize(&light.Direction, &light.Direction);
    ZK.SetAmbientLight(40, 40, 40);

    const std::vector<D3DCOLOR> software = Draw(entity, 0);
    cube->ConvertToTnL();
    const std::vector<D3DCOLOR> buffers = Draw(entity, 1);

    int covered = 0, outline = 0, worst = 0;
    for (std::size_t i = 0; i < software.size(); ++i) {
        const bool a = software[i] != 0, b = buffers[i] != 0;
        covered += a;
        if (a != b) {
            ++outline;
            continue;
        }
        for (int shift : {0, 8, 16}) {
            const int d =
                std::abs(int((software[i] >> shift) & 255) - int((buffers[i] >> shift) & 255));
            worst = std::max(worst, d);
        }
    }
    EXPECT_GT(covered, 400); // the cube fills a good part of the view
    EXPECT_LE(outline, covered / 50);
    EXPECT_LE(worst, 8);
    // Lit sides differ from each other: the light reached both paths.
    EXPECT_NE(software[std::size_t(32 * kSize + 24)], software[std::size_t(32 * kSize + 40)]);
    material.SetTexture(0, nullptr);
}

} // namespace
