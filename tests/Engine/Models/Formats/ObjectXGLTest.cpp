// Mesh hierarchies drawn on the OpenGL back end through their effects: the
// static model's front shows the texture its effect instance names, and the
// skinned model drawn by its palette is in the bind pose before animating and
// at time 0, and moved where its bones move half a second into its motion.
#include "Engine/Models/Formats/XModelFixture.h"

#include <cstdlib>
#include <cstring>

#include "Core/Scene/ZK_Camera.h"
#include "Direct3D/D3D9Control.h"
#include "Direct3D/GL/GLContext.h"
#include "Support/RequireOpenGL.h"

namespace ObjectXGLTestFile {

namespace {

using namespace XModel;
namespace D3D9 = Platform::D3D9;

constexpr int kSize = 64;

class ObjectXGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_OPENGL();
        window = RecordingEngine::StartOpenGL(kSize, kSize);
        ASSERT_NE(window, nullptr);
        folder = std::make_unique<TempFolder>();
        TempFolder::Write("fx/static.fx", kStaticEffect);
        TempFolder::Write("fx/skin.fx", kSkinEffect);
        TempFolder::Write("textures/wall.bmp", Bitmap(0xE04020));
        TempFolder::Write("textures/roof.bmp", Bitmap(0x2040E0));
        camera.SetPosition({0.5f, 1.5f, -6});
        camera.SetTarget({0.5f, 1.5f, 0.5f});
        camera.SetFieldOfView(D3DX_PI / 3);
        camera.SetAspectRatio(1);
        camera.NearClip = 1, camera.FarClip = 100;
    }
    void TearDown() override {
        ZK.CurrentCamera = nullptr;
        if (window)
            RecordingEngine::Stop(window);
        folder.reset();
    }
    std::vector<D3DCOLOR> Draw(ZKEntityX* entity) {
        ZK.NewFrame();
        camera.SetActive();
        ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        entity->Render();
        ZK.RenderFrame();
        EXPECT_EQ(D3D9::ProgramFailures(), 0u);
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
    // The pixel a world point lands on in the last drawn frame.
    static D3DCOLOR At(const std::vector<D3DCOLOR>& image, const D3DXVECTOR3& world) {
        D3DXVECTOR3 clip;
        D3DXVec3TransformCoord(&clip, &world, &ZK.ViewProjectionMatrix);
        const int x = int((clip.x * 0.5f + 0.5f) * kSize);
        const int y = int((0.5f - clip.y * 0.5f) * kSize);
        if (x < 0 || y < 0 || x >= kSize || y >= kSize)
            return 0xDEAD;
        return image[std::size_t(y * kSize + x)];
    }

    ZKCamera camera;
    HWND window = nullptr;
    std::unique_ptr<TempFolder> folder;
};

TEST_F(ObjectXGLTest, TheFrontShowsTheTextureItsEffectInstanceNames) {
    TempFolder::Write("static.x", XWriter::Write(StaticModel(), Form::Text));
    ZKObjectX* object = ZK.LoadX("static.x", 0);
    ASSERT_NE(object, nullptr);
    ZKEntityX* entity = ZK.CreateEntityX(object, "box");
    entity->SetPosition({0, -2, 0}); // the body (y 2..3) at 0..1 in front of the camera
    entity->Animate(0);
    const std::vector<D3DCOLOR> image = Draw(entity);
    // The front (z = 0) is one of the "wall" sides; above the lid nothing is drawn.
    EXPECT_EQ(At(image, {0.5f, 0.5f, 0}), 0xE04020u);
    EXPECT_EQ(At(image, {0.5f, 2.5f, 0}), 0xE04020u); // the lid, same merged material
    EXPECT_EQ(At(image, {0.5f, 3.5f, 0}), 0u);
    EXPECT_EQ(At(image, {0.5f, 1.5f, 0}), 0u); // between body and lid
}

TEST_F(ObjectXGLTest, ASkinnedPoseIsTheBindPoseAtTimeZeroAndMovesWithItsBones) {
    TempFolder::Write("skin.x", XWriter::Write(SkinnedModel(), Form::Text));
    ZKObjectX* object = ZK.LoadX("skin.x", 0);
    ASSERT_NE(object, nullptr);
    ZKEntityX* entity = ZK.CreateEntityX(object, "strip");
    entity->Transform(); // the frames as the file has them: the bind pose
    const std::vector<D3DCOLOR> bind = Draw(entity);
    entity->Animate(0);
    const std::vector<D3DCOLOR> start = Draw(entity);
    EXPECT_EQ(start, bind);
    // The strip spans y 0..2 in front of the camera.
    EXPECT_EQ(At(bind, {0.5f, 0.25f, 0}), 0xFFFFFFu);
    EXPECT_EQ(At(bind, {0.5f, 1.75f, 0}), 0xFFFFFFu);
    EXPECT_EQ(At(bind, {0.5f, 2.5f, 0}), 0u);
    EXPECT_EQ(At(bind, {0.5f, -0.5f, 0}), 0u);

    // Half a second in, Bone0 (and every bone below it) has risen by 1.
    entity->Animate(0.5f);
    const std::vector<D3DCOLOR> moved = Draw(entity);
    EXPECT_NE(moved, bind);
    EXPECT_EQ(At(moved, {0.5f, 0.25f, 0}), 0u);
    EXPECT_EQ(At(moved, {0.5f, 1.25f, 0}), 0xFFFFFFu);
    EXPECT_EQ(At(moved, {0.5f, 2.5f, 0}), 0xFFFFFFu);
    EXPECT_EQ(At(moved, {0.5f, 3.5f, 0}), 0u);
}

} // namespace

} // namespace ObjectXGLTestFile
