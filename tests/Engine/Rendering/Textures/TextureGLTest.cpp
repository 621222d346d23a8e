// Textures on the OpenGL back end: a loaded image's texels reach the screen, and
// render textures (plain and cube) can be drawn into and sampled, before and
// after a simulated device loss. Colours are compared within 2 steps per
// channel (8 for 16-bit textures), at pixels on both sides of texel edges.
#include "Engine/Rendering/Textures/TextureFixture.h"

#include "Direct3D/GL/GLContext.h"
#include "Support/EngineReset.h"
#include "Support/ReadBack.h"

#include <cstdlib>
#include "Support/RequireOpenGL.h"

namespace TextureGLTestFile {

namespace {

using namespace TextureTesting;
namespace D3D9 = Platform::D3D9;

// Side of the back buffer. An 8 x 8 image drawn over it gives each texel 64 / 8 = 8 pixels, which
// the pixel positions in the tests rely on.
constexpr int kSize = 64;

// Laid out as D3DFVF_XYZRHW | D3DFVF_TEX1 expects: four position floats, then two texture
// coordinates. Its size is the stride given to DrawPrimitiveUP, so a new or moved field needs a
// matching vertex format.
struct Vertex {
    float x, y, z, rhw, u, v;
};

bool Near(D3DCOLOR actual, D3DCOLOR expected, int tolerance) {
    // Shifts 0, 8 and 16 cover blue, green and red; alpha is left out, so callers can write
    // 0xFF0000 for red. The casts to int keep a difference such as 3 - 5 from wrapping as
    // unsigned.
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((actual >> shift) & 255) - int((expected >> shift) & 255)) > tolerance)
            return false;
    return true;
}

class TextureGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_OPENGL();
        g_fatal.clear();
        window = RecordingEngine::StartOpenGL(kSize, kSize);
        ASSERT_NE(window, nullptr);
        ZK.RegisterErrorHandler(RecordFatal);
    }
    void TearDown() override {
        ZK.RegisterErrorHandler(nullptr);
        // TearDown runs even when SetUp ended early, and then there is no window to stop.
        if (window)
            RecordingEngine::Stop(window);
    }

    // Draws `texture` over the whole back buffer with point sampling.
    void DrawTextured(ZKTexture* texture) {
        IDirect3DDevice9* device = ZK.Device;
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetRenderState(D3DRS_ZENABLE, FALSE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        for (auto state : {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER, D3DSAMP_MIPFILTER})
            device->SetSamplerState(0, state, D3DTEXF_POINT);
        ZK.SelectTexture(0, texture);
        // Direct3D 9 puts pixel centres at whole coordinates, so the quad runs from -0.5 to 63.5
        // to cover pixels 0 to 63. Pixel 31 then samples at 31.5 / 64 * 8 = 3.94, texel 3, and
        // pixel 32 at 4.06, texel 4. Without the shift, samples would fall on texel edges.
        const float e = kSize - 0.5f;
        const Vertex quad[4] = {{-0.5f, -0.5f, 0.5f, 1, 0, 0},
                                {e, -0.5f, 0.5f, 1, 1, 0},
                                {-0.5f, e, 0.5f, 1, 0, 1},
                                {e, e, 0.5f, 1, 1, 1}};
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        // Cyan is none of the colours the tests expect, so a pixel the quad missed can't pass.
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FFFF, 1.0f, 0);
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
        device->EndScene();
        // Unbound again, because the device loss test later draws into the same render texture,
        // which must not be bound for sampling while it is the target.
        ZK.SelectTexture(0, nullptr);
    }

    // A pixel of a render-target surface (alpha dropped).
    D3DCOLOR PixelOf(IDirect3DSurface9* target, UINT x, UINT y) {
        return ReadBack::Pixel(ZK.Device, target, x, y);
    }
    D3DCOLOR Pixel(UINT x, UINT y) {
        return PixelOf(ZK.BackBufferRenderTarget.Surface.Surface, x, y);
    }

    // Clears a render texture's level 0 to a colour through the device.
    void FillTarget(IDirect3DSurface9* surface, D3DCOLOR color) {
        IDirect3DSurface9* back = nullptr;
        // GetRenderTarget adds a reference, which the Release at the end gives back once the old
        // target is in place again.
        ZK.Device->GetRenderTarget(0, &back);
        ASSERT_EQ(ZK.Device->SetRenderTarget(0, surface), D3D_OK);
        ZK.Device->BeginScene();
        ASSERT_EQ(ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET, color, 1.0f, 0), D3D_OK);
        ZK.Device->EndScene();
        ZK.Device->SetRenderTarget(0, back);
        back->Release();
    }

    // Puts the device in the state where it can be reset, sets the engine's own flag to match, and
    // lets the engine's check do the recovery. Callers must have released their surfaces first:
    // Direct3D 9 refuses a reset while default-pool surfaces are still held.
    void LoseAndReset() {
        D3D9::SetDeviceState(D3D9::DeviceState::NotReset);
        ZK.DeviceLost = 1;
        ASSERT_EQ(ZK.TestDeviceCooperativeLevel(), 1);
    }

    HWND window = nullptr;
};

// 8 x 8 in four 4 x 4 quadrants: red, green / blue, white.
void WriteQuadrants(const char* name) {
    std::vector<std::uint8_t> file(18, 0);
    // Uncompressed true colour, 8 x 8, 32 bits a pixel; 0x28 means 8 alpha bits and the first row
    // at the top. Without the top-down bit the upper and lower quadrants would trade places.
    file[2] = 2, file[12] = 8, file[14] = 8, file[16] = 32, file[17] = 0x28;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool right = x >= 4, bottom = y >= 4;
            // Red is set where both or neither of right and bottom hold, green on the right, blue
            // at the bottom: pixel (4, 0) becomes (0, 255, 0), and (4, 4) has all three, white.
            const std::uint8_t r = !bottom && !right ? 255 : bottom && right ? 255 : 0;
            const std::uint8_t g = !bottom && right ? 255 : bottom && right ? 255 : 0;
            const std::uint8_t b = bottom ? 255 : 0;
            file.insert(file.end(), {b, g, r, 255});
        }
    TempFolder::Write(name, file);
}

struct ModeCase {
    const char* name;
    int mode;
    // About one step of the coarsest channel: 255 / 15 = 17 for four bits, 255 / 31 = 8.2 for
    // five.
    int tolerance;
};

class LoadedTextureGLTest : public TextureGLTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(LoadedTextureGLTest, ALoadedImageShowsItsTexels) {
    TempFolder folder;
    WriteQuadrants("quad.tga");
    ZK.SetTextureFormat(GetParam().mode);
    ZKTexture* texture = ZK.LoadTexture("quad.tga");
    ASSERT_NE(texture, nullptr);
    DrawTextured(texture);
    const int t = GetParam().tolerance;
    // Each texel covers 8 x 8 pixels: both sides of the quadrant edges.
    EXPECT_TRUE(Near(Pixel(16, 16), 0xFF0000, t)) << std::hex << Pixel(16, 16);
    EXPECT_TRUE(Near(Pixel(31, 16), 0xFF0000, t)) << std::hex << Pixel(31, 16);
    EXPECT_TRUE(Near(Pixel(32, 16), 0x00FF00, t)) << std::hex << Pixel(32, 16);
    EXPECT_TRUE(Near(Pixel(16, 31), 0xFF0000, t)) << std::hex << Pixel(16, 31);
    EXPECT_TRUE(Near(Pixel(16, 32), 0x0000FF, t)) << std::hex << Pixel(16, 32);
    EXPECT_TRUE(Near(Pixel(63, 63), 0xFFFFFF, t)) << std::hex << Pixel(63, 63);
    EXPECT_TRUE(Near(Pixel(0, 0), 0xFF0000, t)) << std::hex << Pixel(0, 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, LoadedTextureGLTest,
                         ::testing::Values(ModeCase{"rgba8888", 16, 2}, ModeCase{"rgb565", 0, 8},
                                           ModeCase{"rgba4444", 1, 17}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextureGLTest, RenderTexturesAreDrawnIntoAndSampledAcrossADeviceLoss) {
    ZKTexture* render = ZK.CreateRenderTexture(32, 32, "rt");
    ZKTexture* cube = ZK.CreateCubeMapTexture(16, 16, "cube");
    ASSERT_NE(render, nullptr);
    ASSERT_NE(cube, nullptr);
    // The second pass shows that the textures made anew after the first loss can still be drawn
    // into, with a colour that leftover content can't match.
    for (D3DCOLOR color : {0xFF204080u, 0xFFC06010u}) {
        IDirect3DSurface9* level = nullptr;
        ASSERT_EQ(render->D3DTexture->GetSurfaceLevel(0, &level), D3D_OK);
        FillTarget(level, color);
        level->Release();
        DrawTextured(render);
        EXPECT_TRUE(Near(Pixel(5, 5), color & 0xFFFFFF, 2)) << std::hex << Pixel(5, 5);
        EXPECT_TRUE(Near(Pixel(60, 60), color & 0xFFFFFF, 2)) << std::hex << Pixel(60, 60);

        IDirect3DSurface9* face = nullptr;
        ASSERT_EQ(cube->CubeTexture->GetCubeMapSurface(D3DCUBEMAP_FACE_NEGATIVE_Z, 0, &face),
                  D3D_OK);
        FillTarget(face, color);
        // The face is read back directly, since DrawTextured samples with two coordinates and a
        // cube needs a direction.
        EXPECT_TRUE(Near(PixelOf(face, 8, 8), color & 0xFFFFFF, 2));
        face->Release();

        LoseAndReset(); // the second colour is drawn into the re-created textures
        ASSERT_NE(render->D3DTexture, nullptr);
        ASSERT_NE(cube->CubeTexture, nullptr);
    }
    EXPECT_TRUE(g_fatal.empty());
    EXPECT_EQ(ZK.Textures.GetNumResources(), 2);
}

} // namespace

} // namespace TextureGLTestFile
