// The multi-texture render methods drawing on the OpenGL back end: a quad
// through the bump-mapped method with a flat and with a sloped du/dv map (the
// two differ exactly where the map slopes), and the same quad through the
// specular-add, modulate and blend methods (sum, product and mix of the two
// textures). Colours are compared within 3 steps per channel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Direct3D/D3D9Control.h"
#include "Direct3D/GL/GLContext.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Support/ReadBack.h"
#include "Support/RecordingEngine.h"
#include "Support/RequireOpenGL.h"

namespace MethodsGLTestFile {

namespace {

using namespace Zelkor;
namespace D3D9 = Platform::D3D9;

constexpr int kSize = 64;

// Screen position, colour and three coordinate sets (one per stage).
struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float uv[3][2];
};
constexpr DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX3;

bool Near(D3DCOLOR actual, int r, int g, int b, int tolerance = 3) {
    return std::abs(int((actual >> 16) & 255) - r) <= tolerance &&
           std::abs(int((actual >> 8) & 255) - g) <= tolerance &&
           std::abs(int(actual & 255) - b) <= tolerance;
}

class MethodsGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_OPENGL();
        window = RecordingEngine::StartOpenGL(kSize, kSize);
        ASSERT_NE(window, nullptr);
        ZK.SetD3DPipeline(0);
    }
    void TearDown() override {
        ZK.CurrentMaterial = ZK.LastMaterial = nullptr;
        if (window)
            RecordingEngine::Stop(window);
    }
    // A texture of `width` x 1 texels of that format from 32-bit or 16-bit values.
    ZKTexture* Texture(const char* name, D3DFORMAT format, const std::vector<DWORD>& texels) {
        auto* texture = static_cast<ZKTexture*>(ZK.CreateResource(name, ZK_RESOURCE_TEXTURE));
        const UINT width = UINT(texels.size());
        EXPECT_EQ(ZK.Device->CreateTexture(width, 1, 1, 0, format, D3DPOOL_MANAGED,
                                           &texture->D3DTexture, nullptr),
                  D3D_OK);
        texture->Width = int(width), texture->Height = 1;
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(texture->D3DTexture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        const UINT size = format == D3DFMT_V8U8 ? 2 : 4;
        for (UINT x = 0; x < width; ++x)
            std::memcpy(static_cast<BYTE*>(locked.pBits) + x * size, &texels[x], size);
        texture->D3DTexture->UnlockRect(0);
        return texture;
    }
    // The material's method with white vertices over the whole target, every
    // stage sampling its texture once per texel (no filtering).
    void DrawQuad(ZKMaterial& material) {
        ZK.NewFrame();
        ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        ZK.CallRenderMethod(&material);
        for (DWORD stage = 0; stage < 3; ++stage) {
            ZK.SetSamplerState(stage, D3DSAMP_MINFILTER, D3DTEXF_POINT);
            ZK.SetSamplerState(stage, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
            ZK.SetSamplerState(stage, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
        }
        ZK.SetRenderState(D3DRS_ZENABLE, FALSE);
        const float e = kSize - 0.5f;
        Vertex quad[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, {{0, 0}, {0, 0}, {0, 0}}},
                          {e, -0.5f, 0.5f, 1, 0xFFFFFFFF, {{1, 0}, {1, 0}, {1, 0}}},
                          {-0.5f, e, 0.5f, 1, 0xFFFFFFFF, {{0, 1}, {0, 1}, {0, 1}}},
                          {e, e, 0.5f, 1, 0xFFFFFFFF, {{1, 1}, {1, 1}, {1, 1}}}};
        ZK.Device->SetVertexShader(nullptr);
        ZK.Device->SetFVF(kFvf);
        ASSERT_EQ(ZK.Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
        ZK.RenderFrame();
    }
    D3DCOLOR Pixel(UINT x, UINT y) {
        return ReadBack::Pixel(ZK.Device, ZK.BackBufferRenderTarget.Surface.Surface, x, y);
    }

    HWND window = nullptr;
};

TEST_F(MethodsGLTest, ABumpedQuadDiffersFromTheFlatOneWhereTheMapSlopes) {
    // Stage 2: red, green, blue, white across the quad (16 pixels each).
    ZKTexture* colours =
        Texture("colours", D3DFMT_A8R8G8B8, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
    ZKTexture* black = Texture("black", D3DFMT_A8R8G8B8, {0xFF000000});
    ZKTexture* flat = Texture("flat", D3DFMT_V8U8, {0, 0});
    // Left half level; the right half slopes by a quarter texture in u
    // (du 32/128, the high byte of a V8U8 texel is v).
    ZKTexture* sloped = Texture("sloped", D3DFMT_V8U8, {0, 32});
    ZKMaterial material;
    material.SetRenderMethod(100); // RGBTEX_BUMP_ADD: base + third texture through the bump
    material.BumpEnvMat00 = 1, material.BumpEnvMat01 = 0;
    material.BumpEnvMat10 = 0, material.BumpEnvMat11 = 1;
    material.SetTexture(0, black);
    material.SetTexture(2, colours);

    material.SetTexture(1, flat);
    DrawQuad(material);
    EXPECT_TRUE(Near(Pixel(8, 32), 255, 0, 0)) << std::hex << Pixel(8, 32);
    EXPECT_TRUE(Near(Pixel(24, 32), 0, 255, 0)) << std::hex << Pixel(24, 32);
    EXPECT_TRUE(Near(Pixel(40, 32), 0, 0, 255)) << std::hex << Pixel(40, 32);
    EXPECT_TRUE(Near(Pixel(56, 32), 255, 255, 255)) << std::hex << Pixel(56, 32);

    material.SetTexture(1, sloped);
    DrawQuad(material);
    // Where the map is level nothing moves; where it slopes, the third
    // texture is read a quarter further on (white wraps round to red).
    EXPECT_TRUE(Near(Pixel(8, 32), 255, 0, 0)) << std::hex << Pixel(8, 32);
    EXPECT_TRUE(Near(Pixel(24, 32), 0, 255, 0)) << std::hex << Pixel(24, 32);
    EXPECT_TRUE(Near(Pixel(40, 32), 255, 255, 255)) << std::hex << Pixel(40, 32);
    EXPECT_TRUE(Near(Pixel(56, 32), 255, 0, 0)) << std::hex << Pixel(56, 32);
    material.SetTexture(0, nullptr);
    material.SetTexture(1, nullptr);
    material.SetTexture(2, nullptr);
}

TEST_F(MethodsGLTest, TheSecondTextureIsAddedMultipliedOrBlendedOver) {
    ZKTexture* first = Texture("first", D3DFMT_A8R8G8B8, {0xFFC86432});
    ZKTexture* second = Texture("second", D3DFMT_A8R8G8B8, {0xFF285078});
    ZKMaterial material;
    material.SetTexture(0, first);
    material.SetTexture(1, second);
    material.SetAlpha(128);
    const struct {
        int Method;
        int R, G, B;
    } cases[] = {
        {108, 240, 180, 170},                                  // RGBTEX_SpecularADD
        {111, 200 * 40 / 255, 100 * 80 / 255, 50 * 120 / 255}, // RGBTEX_MODULATE
        {133, 120, 90, 85},                                    // TEX_BLEND at 128
        {112, 200 * 40 / 255, 100 * 80 / 255, 50 * 120 / 255}, // TEX_MODULATE
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Method);
        material.SetRenderMethod(c.Method);
        DrawQuad(material);
        EXPECT_TRUE(Near(Pixel(32, 32), c.R, c.G, c.B)) << std::hex << Pixel(32, 32);
    }
    material.SetTexture(0, nullptr);
    material.SetTexture(1, nullptr);
}

} // namespace

} // namespace MethodsGLTestFile
