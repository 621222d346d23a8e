// Pixels of the OpenGL back end's fixed-function programs: textures written
// through locks, addressing and filtering, texture-stage operations, lighting,
// fog, render targets read back, and the program cache after warm-up.
#include "GLFixture.h"

#include <cmath>

namespace GLShadingTestFile {

using namespace GLTesting;
namespace D3D9 = Platform::D3D9;

namespace {

// Adds texture and screen-rectangle helpers to the pixel fixture, and is the base of the
// parameterised fixtures further down. A test typically makes a texture, binds it, sets the states
// under test, draws a rectangle and reads single pixels back.
class GLShadingTest : public GLPixelTest {
protected:
    // A managed A8R8G8B8 texture with the given texels (row-major).
    IDirect3DTexture9* MakeTexture(UINT width, UINT height, const std::vector<D3DCOLOR>& texels,
                                   UINT levels = 1) {
        IDirect3DTexture9* texture = nullptr;
        // Fills level 0 alone. When levels is above 1, the caller must write the smaller levels
        // with Fill before a draw can sample them.
        EXPECT_EQ(device->CreateTexture(width, height, levels, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                        &texture, nullptr),
                  D3D_OK);
        Fill(texture, 0, width, height, texels);
        return texture;
    }
    void Fill(IDirect3DTexture9* texture, UINT level, UINT width, UINT height,
              const std::vector<D3DCOLOR>& texels) {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
        // The vector must hold at least width * height texels. Rows are copied separately because
        // the locked pitch may be wider than width * 4 bytes.
        for (UINT y = 0; y < height; ++y)
            std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, &texels[y * width],
                        width * 4);
        ASSERT_EQ(texture->UnlockRect(level), D3D_OK);
    }
    // A screen rectangle with texture coordinates running u0..u1, v0..v1.
    void DrawTextured(float x1, float y1, float x2, float y2, float u0, float v0, float u1,
                      float v1, D3DCOLOR color = 0xFFFFFFFF) {
        // Direct3D 9 puts pixel centres at whole coordinates, so the edges move back by half a
        // pixel. A rectangle from 0 to 64 then covers pixels 0..63, and pixel x samples at (x +
        // 0.5) / 64 of the way across. The pixel numbers worked out in the tests below depend on
        // this.
        const float l = x1 - 0.5f, t = y1 - 0.5f, r = x2 - 0.5f, b = y2 - 0.5f;
        // The vertices are already in screen space with rhw 1, so no transform or perspective
        // affects them. The order is that of a strip: top left, top right, bottom left, bottom
        // right.
        ScreenVertex v[4] = {{l, t, 0.5f, 1, color, u0, v0},
                             {r, t, 0.5f, 1, color, u1, v0},
                             {l, b, 0.5f, 1, color, u0, v1},
                             {r, b, 0.5f, 1, color, u1, v1}};
        device->SetFVF(kScreenFvf);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ScreenVertex)), D3D_OK);
    }
};

// Row-major 2x2 texels: red and green above blue and white. Neighbours differ in both directions,
// so a swapped or flipped axis changes the samples.
const std::vector<D3DCOLOR> kChecker = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};

TEST_F(GLShadingTest, LockedTexelsReachTheScreenAndLaterLocksToo) {
    Clear(0);
    IDirect3DTexture9* texture = MakeTexture(2, 2, kChecker);
    device->SetTexture(0, texture);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    // Two texels over 16 pixels are 8 pixels each. Pixel 3 samples at 3.5 / 16 = 0.22, in the
    // first texel, and pixel 12 at 12.5 / 16 = 0.78, in the second.
    DrawTextured(0, 0, 16, 16, 0, 0, 1, 1);
    EXPECT_EQ(Pixel(3, 3), 0xFF0000u);  // texel (0,0) at the top left
    EXPECT_EQ(Pixel(12, 3), 0x00FF00u); // texel (1,0)
    EXPECT_EQ(Pixel(3, 12), 0x0000FFu); // texel (0,1)
    EXPECT_EQ(Pixel(12, 12), 0xFFFFFFu);
    // A second lock of part of the texture replaces one texel.
    D3DLOCKED_RECT locked{};
    // The right and bottom of a RECT are exclusive, so this is the single texel (1, 1). pBits then
    // points at that texel and not at the start of the level, which is why the write needs no
    // offset.
    RECT one{1, 1, 2, 2};
    ASSERT_EQ(texture->LockRect(0, &locked, &one, 0), D3D_OK);
    *static_cast<D3DCOLOR*>(locked.pBits) = 0xFF808000;
    texture->UnlockRect(0);
    // The texture was not bound again after the second lock. The draw must still pick up the new
    // texel, and the check at (3, 3) shows that the partial lock left the others alone.
    DrawTextured(0, 0, 16, 16, 0, 0, 1, 1);
    EXPECT_EQ(Pixel(12, 12), 0x808000u);
    EXPECT_EQ(Pixel(3, 3), 0xFF0000u);
    device->SetTexture(0, nullptr);
    texture->Release();
}

struct AddressCase {
    const char* name;
    DWORD mode;
    float u0;                 // u runs u0..u0 + 2 across a 32-pixel strip
    // Expected colours without alpha, in the order the pixels are read. Together they tell the
    // addressing modes apart, which one sample could not do.
    D3DCOLOR at4, at20, at28; // pixels 4, 20 and 28
};

class GLAddressTest : public GLShadingTest, public ::testing::WithParamInterface<AddressCase> {};

// The clear (black) is no texel and not the border colour.
TEST_P(GLAddressTest, AddressModes) {
    const AddressCase& c = GetParam();
    Clear(0);
    IDirect3DTexture9* texture = MakeTexture(2, 2, kChecker);
    device->SetTexture(0, texture);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, c.mode);
    device->SetSamplerState(0, D3DSAMP_BORDERCOLOR, 0xFF123456);
    // v stays within 0..0.5, so only red and green take part and the V addressing mode has no
    // effect.
    DrawTextured(0, 0, 32, 8, c.u0, 0, c.u0 + 2, 0.5f); // top row of texels
    // Pixel 4 lies at (4 + 0.5) / 32 * 2 = 0.28 past u0. The other two samples are 1 and 1.5
    // further on, where the modes start to differ.
    EXPECT_EQ(Pixel(4, 2), c.at4) << c.name;            // u = u0 + 0.28
    EXPECT_EQ(Pixel(20, 2), c.at20) << c.name;          // u = u0 + 1.28
    EXPECT_EQ(Pixel(28, 2), c.at28) << c.name;          // u = u0 + 1.78
    device->SetTexture(0, nullptr);
    texture->Release();
}

// With u0 = 0 the last two samples are at 1.28 and 1.78. Wrap reads them as 0.28 and 0.78, red and
// green; mirror folds them to 0.72 and 0.22, green and red; clamp stays on the last texel, green.
// In the last row u starts at -1, so the first sample, -0.72, clamps to red.
INSTANTIATE_TEST_SUITE_P(
    Modes, GLAddressTest,
    ::testing::Values(AddressCase{"wrap", D3DTADDRESS_WRAP, 0, 0xFF0000, 0xFF0000, 0x00FF00},
                      AddressCase{"mirror", D3DTADDRESS_MIRROR, 0, 0xFF0000, 0x00FF00, 0xFF0000},
                      AddressCase{"clamp", D3DTADDRESS_CLAMP, 0, 0xFF0000, 0x00FF00, 0x00FF00},
                      AddressCase{"border", D3DTADDRESS_BORDER, 0, 0xFF0000, 0x123456, 0x123456},
                      // Mirrored once about 0, then clamped: -0.72 reads as 0.72,
                      // and beyond 1 the edge texel stays (mirror would turn back).
                      AddressCase{"mirror once below zero", D3DTADDRESS_MIRRORONCE, -1, 0x00FF00,
                                  0xFF0000, 0x00FF00},
                      AddressCase{"mirror once beyond one", D3DTADDRESS_MIRRORONCE, 0, 0xFF0000,
                                  0x00FF00, 0x00FF00},
                      AddressCase{"clamp below zero", D3DTADDRESS_CLAMP, -1, 0xFF0000, 0xFF0000,
                                  0x00FF00}),
    CaseName());

// The border colour is the colour itself whatever the format makes of its
// texels: luminance, alpha-only and alpha-less formats included. Each texture
// is one texel; a 33-pixel square maps u and v -1..2, so pixels 2 and 30 lie
// on the border and pixel 16 samples the texel's centre. The clear (magenta)
// is neither.
struct BorderCase {
    const char* name;
    D3DFORMAT format;
    // The bytes as they lie in memory, exactly one texel long: the test copies the whole vector
    // into the 1x1 level.
    std::vector<BYTE> texel;
    // border is a full ARGB value, from which the test takes either the colour or the alpha.
    // inside is the final screen colour expected at the texel's centre.
    D3DCOLOR border, inside;
    DWORD filter;
    // Used by the test just as a flag: zero marks a colour row, anything else turns on the alpha
    // display.
    DWORD alphaOp; // D3DTOP_SELECTARG1 shows the alpha as grey through stage 1
};

class GLBorderTest : public GLShadingTest, public ::testing::WithParamInterface<BorderCase> {};

// Makes a one-texel texture, draws it with coordinates that run a whole unit past it on each side,
// and compares two border pixels and the centre.
TEST_P(GLBorderTest, BorderColourIsNotMappedThroughTheFormat) {
    const BorderCase& c = GetParam();
    Clear(0xFF00FF);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(1, 1, 1, 0, c.format, D3DPOOL_MANAGED, &texture, nullptr),
              D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    std::memcpy(locked.pBits, c.texel.data(), c.texel.size());
    texture->UnlockRect(0);
    device->SetTexture(0, texture);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_BORDER);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_BORDER);
    device->SetSamplerState(0, D3DSAMP_BORDERCOLOR, c.border);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, c.filter);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, c.filter);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    if (c.alphaOp) { // alpha rows: stage 1 shows the alpha of stage 0 as grey
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT | D3DTA_ALPHAREPLICATE);
    }
    // Three units over 33 pixels are 11 pixels per unit. Pixel 2 has u = -1 + 2.5 / 11 = -0.77,
    // more than half a texel outside, so even linear filtering mixes in none of the texel. Pixel
    // 16 has u = 0.5, the exact centre, where linear filtering returns the texel alone.
    DrawTextured(0, 0, 33, 33, -1, -1, 2, 2);
    // Alpha rows expect the border's alpha spread over three channels: 0x40FF8000 gives 0x40 *
    // 0x010101 = 0x404040. Colour rows just drop the alpha byte.
    const D3DCOLOR expectBorder = c.alphaOp ? (c.border >> 24) * 0x010101u : c.border & 0xFFFFFF;
    EXPECT_TRUE(Near(Pixel(2, 16), expectBorder, 3)) << c.name << " left of the texel";
    EXPECT_TRUE(Near(Pixel(16, 30), expectBorder, 3)) << c.name << " below the texel";
    EXPECT_TRUE(Near(Pixel(16, 16), c.inside, 3)) << c.name << " on the texel";
    // Done for colour rows too, where stage 1 was not touched by this test and the call changes
    // nothing that matters.
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetTexture(0, nullptr);
    texture->Release();
}

// Inside the texel the format's own rules hold: luminance 0x40 reads as grey 0x404040, A8 has
// black for its colour, and X8R8G8B8 has alpha 1, hence white in the alpha row. Bytes are
// little-endian, so A8R8G8B8 {0x10, 0x20, 0x30, 0xFF} is 0x302010. The border must come out
// unchanged in each case.
INSTANTIATE_TEST_SUITE_P(
    Formats, GLBorderTest,
    ::testing::Values(
        BorderCase{"L8 point", D3DFMT_L8, {0x40}, 0xFF00FF00, 0x404040, D3DTEXF_POINT, 0},
        BorderCase{"L8 linear", D3DFMT_L8, {0x40}, 0xFF00FF00, 0x404040, D3DTEXF_LINEAR, 0},
        BorderCase{"A8L8", D3DFMT_A8L8, {0x80, 0xFF}, 0xFF0000FF, 0x808080, D3DTEXF_POINT, 0},
        BorderCase{"A8 colour", D3DFMT_A8, {0x80}, 0xFFFF8000, 0x000000, D3DTEXF_POINT, 0},
        BorderCase{
            "A8 alpha", D3DFMT_A8, {0x80}, 0x40FF8000, 0x808080, D3DTEXF_POINT, D3DTOP_SELECTARG1},
        BorderCase{"X8R8G8B8 alpha",
                   D3DFMT_X8R8G8B8,
                   {0, 0, 0, 0},
                   0x20FFFFFF,
                   0xFFFFFF,
                   D3DTEXF_POINT,
                   D3DTOP_SELECTARG1},
        BorderCase{"A8R8G8B8",
                   D3DFMT_A8R8G8B8,
                   {0x10, 0x20, 0x30, 0xFF},
                   0xFF123456,
                   0x302010,
                   D3DTEXF_POINT,
                   0}),
    CaseName());

TEST_F(GLShadingTest, LinearFilteringAveragesPointFilteringPicks) {
    Clear(0);
    IDirect3DTexture9* texture = MakeTexture(2, 1, {0xFF000000, 0xFFFFFFFF});
    device->SetTexture(0, texture);
    // Under wrapping, the outermost pixels would blend black with white from the opposite edge.
    // Clamping is what makes pixel 0 pure black and pixel 63 pure white.
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    // 64 pixels across two texels: pixel 31 samples u = 31.5/64, just left of the middle.
    DrawTextured(0, 0, 64, 4, 0, 0, 1, 1);
    const D3DCOLOR middle = Pixel(31, 1);
    // u = 31.5 / 64 is 0.984 in texels, which is 0.484 past the first texel's centre. The white
    // share is therefore 0.484 * 255 = 123, or 0x7B.
    EXPECT_TRUE(Near(middle, 0x7B7B7B, 3)) << std::hex << middle;
    EXPECT_EQ(Pixel(0, 1), 0u);
    EXPECT_EQ(Pixel(63, 1), 0xFFFFFFu);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    DrawTextured(0, 0, 64, 4, 0, 0, 1, 1);
    // With point filtering the same coordinate lies just inside the first texel, so the change
    // from black to white falls exactly between pixels 31 and 32.
    EXPECT_EQ(Pixel(31, 1), 0u);
    EXPECT_EQ(Pixel(32, 1), 0xFFFFFFu);
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(GLShadingTest, MipLevelsAreChosenByMinification) {
    Clear(0);
    // Three levels of 4x4, 2x2 and 1x1 texels, filled red, green and blue, so the colour of a
    // pixel names the level it was read from.
    IDirect3DTexture9* texture = MakeTexture(4, 4, std::vector<D3DCOLOR>(16, 0xFFFF0000), 3);
    Fill(texture, 1, 2, 2, std::vector<D3DCOLOR>(4, 0xFF00FF00));
    Fill(texture, 2, 1, 1, {0xFF0000FF});
    device->SetTexture(0, texture);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    DrawTextured(0, 0, 2, 2, 0, 0, 1, 1); // 4 texels over 2 pixels: level 1
    EXPECT_EQ(Pixel(0, 0), 0x00FF00u);
    // Four texels under one pixel give level log2(4) = 2, the smallest one. The first square has
    // two texels per pixel, and log2(2) = 1.
    DrawTextured(8, 8, 9, 9, 0, 0, 1, 1); // over one pixel: level 2
    EXPECT_EQ(Pixel(8, 8), 0x0000FFu);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    DrawTextured(0, 0, 2, 2, 0, 0, 1, 1); // no mipmapping: the top level
    EXPECT_EQ(Pixel(0, 0), 0xFF0000u);
    device->SetTexture(0, nullptr);
    texture->Release();
}

// Which level a 4x4 texture (red, green, blue levels) shows under the sampler
// states of a row. The square is drawn at `pixels` pixels wide for its 4
// texels (2: level 1 by minification) and `high` pixels high. The clear
// (black) is no level.
struct MipCase {
    const char* name;
    // The first two are D3DTEXF filter values, while maxLevel is a level number: the most detailed
    // level that may be used, where 0 puts no limit.
    DWORD mipFilter, minFilter, maxLevel;
    float bias;
    DWORD anisotropy;
    // The width and height on screen. Unequal values squash the texture in one direction, which is
    // what separates isotropic from anisotropic filtering.
    float pixels, high;
    D3DCOLOR expected;
};

class GLMipTest : public GLShadingTest, public ::testing::WithParamInterface<MipCase> {};

// Each sampler state comes from the row, so a row stands for one complete setting. One pixel at
// the corner is enough, since a level has a single colour.
TEST_P(GLMipTest, LevelChoice) {
    const MipCase& c = GetParam();
    Clear(0);
    IDirect3DTexture9* texture = MakeTexture(4, 4, std::vector<D3DCOLOR>(16, 0xFFFF0000), 3);
    Fill(texture, 1, 2, 2, std::vector<D3DCOLOR>(4, 0xFF00FF00));
    Fill(texture, 2, 1, 1, {0xFF0000FF});
    device->SetTexture(0, texture);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, c.mipFilter);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, c.minFilter);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, c.maxLevel);
    // Direct3D takes this state as a DWORD holding the float's bit pattern. A numeric conversion
    // of 1.0 would pass the integer 1, which is a tiny number when read as a float.
    device->SetSamplerState(0, D3DSAMP_MIPMAPLODBIAS, Bits(c.bias));
    device->SetSamplerState(0, D3DSAMP_MAXANISOTROPY, c.anisotropy);
    DrawTextured(0, 0, c.pixels, c.high, 0, 0, 1, 1);
    EXPECT_EQ(Pixel(0, 0), c.expected) << c.name;
    device->SetTexture(0, nullptr);
    texture->Release();
}

// At 2 pixels for 4 texels the computed level is 1. The bias is added to it and MAXMIPLEVEL then
// raises it if it is lower, so a limit of 2 gives blue. Without a mip filter the level starts at
// 0, but the limit still applies, even at one texel per pixel.
INSTANTIATE_TEST_SUITE_P(
    SamplerStates, GLMipTest,
    ::testing::Values(
        MipCase{"minified to level 1", D3DTEXF_POINT, D3DTEXF_POINT, 0, 0, 1, 2, 2, 0x00FF00},
        MipCase{"no mip filter shows the top", D3DTEXF_NONE, D3DTEXF_POINT, 0, 0, 1, 2, 2,
                0xFF0000},
        // MAXMIPLEVEL is the largest level used, with or without a mip filter.
        MipCase{"maximum level without mip filter", D3DTEXF_NONE, D3DTEXF_POINT, 1, 0, 1, 2, 2,
                0x00FF00},
        MipCase{"maximum level without mip filter at 1 to 1", D3DTEXF_NONE, D3DTEXF_POINT, 2, 0, 1,
                4, 4, 0x0000FF},
        MipCase{"maximum level with mip filter", D3DTEXF_POINT, D3DTEXF_POINT, 2, 0, 1, 2, 2,
                0x0000FF},
        // The bias moves the level: +1 from level 1 to 2, -1 from 1 to 0.
        MipCase{"lod bias up", D3DTEXF_POINT, D3DTEXF_POINT, 0, 1.f, 1, 2, 2, 0x0000FF},
        MipCase{"lod bias down", D3DTEXF_POINT, D3DTEXF_POINT, 0, -1.f, 1, 2, 2, 0xFF0000},
        // 4 texels across 4 pixels but down 1: isotropic filtering takes level 2 from
        // the longer side; anisotropic filtering of 4 samples keeps level 0.
        MipCase{"isotropic on a squashed square", D3DTEXF_POINT, D3DTEXF_LINEAR, 0, 0, 4, 4, 1,
                0x0000FF},
        MipCase{"anisotropic on a squashed square", D3DTEXF_POINT, D3DTEXF_ANISOTROPIC, 0, 0, 4, 4,
                1, 0xFF0000}),
    CaseName());

// One stage's operation on texel 0x40804020, diffuse 0xC04080C0 (a vertex with
// no specular colour) and factor 0x80FFFFFF. Colour rows read the colour; alpha
// rows run the operation as the alpha operation and show its alpha as grey
// through a second stage. The clear (magenta) is no row's result, so a stage
// that draws nothing fails.
struct StageCase {
    const char* name;
    // Mind the order: arg0 comes last although LERP uses it as the weight and MULTIPLYADD as the
    // addend. The rows with two arguments pass 0 there.
    DWORD op, arg1, arg2, arg0;
    D3DCOLOR expected;
    // The default lets the colour rows leave the flag out.
    bool alpha = false;
};

// Also compared with each row's expected value in the test, so a new row whose result equals the
// clear colour stops there instead of passing without a draw.
constexpr D3DCOLOR kStageClear = 0xFF00FF;

class GLStageTest : public GLShadingTest, public ::testing::WithParamInterface<StageCase> {};

TEST_P(GLStageTest, Operations) {
    const StageCase& c = GetParam();
    ASSERT_NE(c.expected, kStageClear);
    Clear(kStageClear);
    IDirect3DTexture9* texture = MakeTexture(1, 1, {0x40804020});
    device->SetTexture(0, texture);
    device->SetRenderState(D3DRS_TEXTUREFACTOR, 0x80FFFFFF);
    const bool alpha = c.alpha;
    // The same row fields go to either the colour states or the alpha states, so both suites share
    // this body. What an alpha row leaves in the colour has no effect, because stage 1 replaces it
    // with the replicated alpha.
    device->SetTextureStageState(0, alpha ? D3DTSS_ALPHAOP : D3DTSS_COLOROP, c.op);
    device->SetTextureStageState(0, alpha ? D3DTSS_ALPHAARG0 : D3DTSS_COLORARG0, c.arg0);
    device->SetTextureStageState(0, alpha ? D3DTSS_ALPHAARG1 : D3DTSS_COLORARG1, c.arg1);
    device->SetTextureStageState(0, alpha ? D3DTSS_ALPHAARG2 : D3DTSS_COLORARG2, c.arg2);
    if (alpha) {
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT | D3DTA_ALPHAREPLICATE);
    }
    DrawTextured(0, 0, 4, 4, 0, 0, 1, 1, 0xC04080C0);
    EXPECT_TRUE(Near(Pixel(1, 1), c.expected)) << c.name;
    // Tells a program that did not build from one that computes the wrong value, as both would
    // fail the pixel check.
    EXPECT_EQ(D3D9::ProgramFailures(device), 0u);
    device->SetTexture(0, nullptr);
    texture->Release();
}

constexpr DWORD kTex = D3DTA_TEXTURE, kDif = D3DTA_DIFFUSE, kFac = D3DTA_TFACTOR;
// Modifier bits that are combined with an argument source. kTex | kRep | kInv, for instance, is
// one minus the texture's alpha: 0xFF - 0x40 = 0xBF.
constexpr DWORD kRep = D3DTA_ALPHAREPLICATE, kInv = D3DTA_COMPLEMENT;

// Some rows worked for red, texel 0x80 and diffuse 0x40. Modulate: 128 * 64 / 255 = 32, 0x20.
// Addsigned: 128 + 64 - 127.5 = 64.5, 0x41. Subtract is diffuse minus texel, below zero and
// clamped to 0. Blend by the diffuse alpha 0.753: 128 * 0.753 + 64 * 0.247 = 112, 0x70. Lerp
// weights the texel by that alpha and the white factor by the rest: 96 + 63 = 159, 0x9F.
INSTANTIATE_TEST_SUITE_P(
    Colour, GLStageTest,
    ::testing::Values(
        StageCase{"modulate", D3DTOP_MODULATE, kTex, kDif, 0, 0x202018},
        StageCase{"modulate2x", D3DTOP_MODULATE2X, kTex, kDif, 0, 0x404030},
        StageCase{"modulate4x", D3DTOP_MODULATE4X, kTex, kDif, 0, 0x818160},
        StageCase{"add", D3DTOP_ADD, kTex, kDif, 0, 0xC0C0E0},
        StageCase{"addsigned", D3DTOP_ADDSIGNED, kTex, kDif, 0, 0x414161},
        StageCase{"addsigned2x", D3DTOP_ADDSIGNED2X, kTex, kDif, 0, 0x8181C1},
        StageCase{"subtract", D3DTOP_SUBTRACT, kDif, kTex, 0, 0x0040A0},
        StageCase{"addsmooth", D3DTOP_ADDSMOOTH, kTex, kDif, 0, 0xA0A0C8},
        StageCase{"select texture", D3DTOP_SELECTARG1, kTex, kDif, 0, 0x804020},
        StageCase{"select diffuse", D3DTOP_SELECTARG2, kTex, kDif, 0, 0x4080C0},
        StageCase{"blend diffuse alpha", D3DTOP_BLENDDIFFUSEALPHA, kTex, kDif, 0, 0x705048},
        StageCase{"blend texture alpha", D3DTOP_BLENDTEXTUREALPHA, kTex, kDif, 0, 0x507098},
        StageCase{"blend factor alpha", D3DTOP_BLENDFACTORALPHA, kTex, kDif, 0, 0x606070},
        StageCase{"blend texture alpha pm", D3DTOP_BLENDTEXTUREALPHAPM, kTex, kDif, 0, 0xB0A0B0},
        // At stage 0 the current colour is the diffuse one.
        StageCase{"blend current alpha", D3DTOP_BLENDCURRENTALPHA, kTex, kDif, 0, 0x705048},
        StageCase{"modulate alpha add colour", D3DTOP_MODULATEALPHA_ADDCOLOR, kTex, kDif, 0,
                  0x906050},
        StageCase{"modulate colour add alpha", D3DTOP_MODULATECOLOR_ADDALPHA, kTex, kDif, 0,
                  0x606058},
        StageCase{"modulate inverse alpha add colour", D3DTOP_MODULATEINVALPHA_ADDCOLOR, kTex, kDif,
                  0, 0xB0A0B0},
        StageCase{"modulate inverse colour add alpha", D3DTOP_MODULATEINVCOLOR_ADDALPHA, kTex, kDif,
                  0, 0x60A0E8},
        // (0.5,0.25,0.125) and (0.25,0.5,0.75) as signed vectors: a negative dot, clamped.
        StageCase{"dot product", D3DTOP_DOTPRODUCT3, kTex, kDif, 0, 0x000000},
        StageCase{"multiply add", D3DTOP_MULTIPLYADD, kTex, kDif, kFac, 0xFFFFFF},
        StageCase{"multiply add by diffuse", D3DTOP_MULTIPLYADD, kTex, kFac | kRep, kDif, 0x80A0D0},
        StageCase{"lerp", D3DTOP_LERP, kTex, kFac, kDif | kRep, 0x9F6F57},
        // Argument sources and modifiers.
        StageCase{"complement", D3DTOP_SELECTARG1, kTex | kInv, kDif, 0, 0x7FBFDF},
        StageCase{"factor alpha", D3DTOP_SELECTARG1, kFac | kRep, kDif, 0, 0x808080},
        StageCase{"diffuse alpha", D3DTOP_SELECTARG1, kDif | kRep, kTex, 0, 0xC0C0C0},
        StageCase{"texture alpha complement", D3DTOP_SELECTARG1, kTex | kRep | kInv, kDif, 0,
                  0xBFBFBF},
        StageCase{"current", D3DTOP_SELECTARG1, D3DTA_CURRENT, kTex, 0, 0x4080C0},
        StageCase{"temp starts black", D3DTOP_SELECTARG1, D3DTA_TEMP, kTex, 0, 0x000000},
        // A vertex without a specular colour reads as white.
        StageCase{"missing specular", D3DTOP_SELECTARG1, D3DTA_SPECULAR, kTex, 0, 0xFFFFFF},
        StageCase{"factor", D3DTOP_SELECTARG1, kFac, kTex, 0, 0xFFFFFF}),
    CaseName());

// The alphas are 0x40 for the texel, 0xC0 for the diffuse colour and 0x80 for the factor. Modulate
// gives 64 * 192 / 255 = 48, 0x30. Add and addsigned2x take the factor instead of the diffuse
// colour, with which both would saturate and show 0xFF. Multiply add is 0x80 + 0x30 = 0xB0.
INSTANTIATE_TEST_SUITE_P(
    Alpha, GLStageTest,
    ::testing::Values(
        StageCase{"modulate", D3DTOP_MODULATE, kTex, kDif, 0, 0x303030, true},
        StageCase{"modulate2x", D3DTOP_MODULATE2X, kTex, kDif, 0, 0x606060, true},
        StageCase{"modulate4x", D3DTOP_MODULATE4X, kTex, kDif, 0, 0xC1C1C1, true},
        StageCase{"add", D3DTOP_ADD, kTex, kFac, 0, 0xC0C0C0, true},
        StageCase{"addsigned", D3DTOP_ADDSIGNED, kTex, kDif, 0, 0x818181, true},
        StageCase{"addsigned2x", D3DTOP_ADDSIGNED2X, kTex, kFac, 0, 0x818181, true},
        StageCase{"subtract", D3DTOP_SUBTRACT, kDif, kTex, 0, 0x808080, true},
        StageCase{"addsmooth", D3DTOP_ADDSMOOTH, kTex, kDif, 0, 0xD0D0D0, true},
        StageCase{"select diffuse", D3DTOP_SELECTARG2, kTex, kDif, 0, 0xC0C0C0, true},
        StageCase{"blend diffuse alpha", D3DTOP_BLENDDIFFUSEALPHA, kTex, kDif, 0, 0x606060, true},
        StageCase{"blend texture alpha", D3DTOP_BLENDTEXTUREALPHA, kTex, kDif, 0, 0xA0A0A0, true},
        StageCase{"blend factor alpha", D3DTOP_BLENDFACTORALPHA, kTex, kDif, 0, 0x808080, true},
        StageCase{"blend texture alpha pm", D3DTOP_BLENDTEXTUREALPHAPM, kTex, kDif, 0, 0xD0D0D0,
                  true},
        StageCase{"lerp", D3DTOP_LERP, kTex, kDif, kFac, 0x808080, true},
        StageCase{"multiply add", D3DTOP_MULTIPLYADD, kTex, kDif, kFac, 0xB0B0B0, true},
        StageCase{"complement", D3DTOP_SELECTARG1, kTex | kInv, kDif, 0, 0xBFBFBF, true},
        StageCase{"missing specular", D3DTOP_SELECTARG1, D3DTA_SPECULAR, kDif, 0, 0xFFFFFF, true}),
    CaseName());

TEST_F(GLShadingTest, DotProductOfBiasedNormalsLightsFully) {
    Clear(0);
    IDirect3DTexture9* texture = MakeTexture(1, 1, {0xFF8080FF}); // (0,0,1) biased
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DOTPRODUCT3);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    // The vertex colour holds the same biased vector as the texel. The operation computes 4 times
    // the sum of (a - 0.5)(b - 0.5): blue gives 4 * 0.5 * 0.5 = 1 and the near-zero red and green
    // add almost nothing. The result goes to the three channels alike, hence white.
    DrawTextured(0, 0, 4, 4, 0, 0, 1, 1, 0xFF8080FF);
    EXPECT_TRUE(Near(Pixel(1, 1), 0xFFFFFF, 4));
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(GLShadingTest, ThreeArgumentAndAlphaOperations) {
    IDirect3DTexture9* texture = MakeTexture(1, 1, {0xFF804020});
    device->SetTexture(0, texture);
    device->SetRenderState(D3DRS_TEXTUREFACTOR, 0x80FFFFFF);
    // Lerp by the factor's alpha between texture and diffuse.
    Clear(0);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_LERP);
    // The weight is the factor's alpha, about 0.5, not its white colour. Red becomes the mean of
    // 0x80 and 0x40, which is 0x60, and blue the mean of 0x20 and 0xC0, which is 0x70.
    device->SetTextureStageState(0, D3DTSS_COLORARG0, D3DTA_TFACTOR | D3DTA_ALPHAREPLICATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    DrawTextured(0, 0, 4, 4, 0, 0, 1, 1, 0xFF4080C0);
    EXPECT_TRUE(Near(Pixel(1, 1), 0x606070));
    // Diffuse + texture x factor.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MULTIPLYADD);
    // Argument 0 is the addend. Argument 1 is still the texture from the lerp, so red is 0x40 +
    // 0x80 * 1 = 0xC0.
    device->SetTextureStageState(0, D3DTSS_COLORARG0, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    DrawTextured(0, 0, 4, 4, 0, 0, 1, 1, 0xFF4080C0);
    EXPECT_TRUE(Near(Pixel(1, 1), 0xC0C0E0));
    // The alpha operation feeds blending: half of the texture over black.
    Clear(0);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    // The alpha operation takes the factor's 0x80 while the colour comes from the texture. If the
    // stage kept the texture's alpha of 0xFF, blending would leave the texel at full strength.
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    DrawTextured(0, 0, 4, 4, 0, 0, 1, 1);
    // Source alpha 0.5 times (0x80, 0x40, 0x20), plus half of the black target.
    EXPECT_TRUE(Near(Pixel(1, 1), 0x402010));
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(GLShadingTest, DestinationAlphaOfAnAlphaTargetAndSeparateAlphaBlending) {
    IDirect3DSurface9* target = nullptr;
    // The target has real alpha bits, which the destination-alpha factor reads. It is created as
    // not lockable, so its pixels are fetched through a copy further down.
    ASSERT_EQ(device->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE,
                                         &target, nullptr),
              D3D_OK);
    device->SetRenderTarget(0, target);
    device->SetDepthStencilSurface(nullptr);
    // Stores alpha 0x40 in the target. The white colour must vanish, since the destination factor
    // is zero.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x40FFFFFF, 1.f, 0), D3D_OK);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // Colour weighted by the target's alpha (0x40); alpha kept by its own factors.
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_DESTALPHA);
    // Colour is source times destination alpha plus nothing: red 0xFF * 0x40 / 255 = 0x40.
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    device->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLENDALPHA, D3DBLEND_ZERO);
    // Alpha has its own equation, source * 0 + destination * 1, so the stored 0x40 remains after
    // the draw.
    device->SetRenderState(D3DRS_DESTBLENDALPHA, D3DBLEND_ONE);
    DrawRect(0, 0, 8, 8, 0xFFFF0000);
    IDirect3DSurface9* copy = nullptr;
    // GetRenderTargetData copies into a system-memory surface, which must match the target in size
    // and format. That copy can then be locked for reading.
    ASSERT_EQ(device->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy,
                                                  nullptr),
              D3D_OK);
    ASSERT_EQ(device->GetRenderTargetData(target, copy), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const D3DCOLOR pixel = *static_cast<const D3DCOLOR*>(locked.pBits);
    copy->UnlockRect();
    EXPECT_TRUE(Near(pixel, 0x400000, 1));
    EXPECT_EQ(pixel >> 24, 0x40u);
    copy->Release();
    // The back buffer is made the target again before the test drops its reference to the
    // off-screen surface.
    device->SetRenderTarget(0, backBuffer);
    target->Release();
}

// A shader set alone runs (beside a fixed-function stand-in), so one that
// cannot be translated drops its draws instead of drawing as fixed function.
TEST_F(GLShadingTest, UntranslatableShaderAloneDrawsNothing) {
    const DWORD tokens[] = {0xFFFE0101, 0x00000050, 0x0000FFFF}; // vs_1_1, unknown opcode
    IDirect3DVertexShader9* shader = nullptr;
    // Creation is expected to succeed despite the unknown opcode. The failure shows at the draw,
    // which must leave the clear colour.
    ASSERT_EQ(device->CreateVertexShader(tokens, &shader), D3D_OK);
    device->SetVertexShader(shader);
    Clear(0);
    DrawRect(0, 0, 4, 4, 0x00FF8000);
    EXPECT_EQ(Pixel(1, 1), 0u);
    device->SetVertexShader(nullptr);
    // The same rectangle without the shader does appear, so the black pixel before came from the
    // dropped draw and not from the rectangle or its colour.
    DrawRect(0, 0, 4, 4, 0x00FF8000);
    EXPECT_EQ(Pixel(1, 1), 0xFF8000u);
    shader->Release();
}

TEST_F(GLShadingTest, TwoStagesAndTheTemporaryRegister) {
    Clear(0);
    IDirect3DTexture9* texture = MakeTexture(1, 1, {0xFF808080});
    device->SetTexture(0, texture);
    device->SetTexture(1, texture);
    // Stage 0 puts texture x diffuse into temp; stage 1 adds temp to the factor.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    // The product goes to the temporary register and the current colour stays the diffuse blue. If
    // stage 0 wrote to the current colour instead, stage 1 would read an empty temporary register
    // and show just the factor.
    device->SetTextureStageState(0, D3DTSS_RESULTARG, D3DTA_TEMP);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEMP);
    device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF100000);
    DrawTextured(0, 0, 4, 4, 0, 0, 1, 1, 0xFF0000FF);
    // Temp holds 0x80 * 0xFF / 255 = 0x80 in blue, and the factor adds 0x10 in red. Reading the
    // current colour in place of temp would give blue 0xFF.
    EXPECT_TRUE(Near(Pixel(1, 1), 0x100080));
    device->SetTexture(0, nullptr);
    device->SetTexture(1, nullptr);
    texture->Release();
}

TEST_F(GLShadingTest, LitTriangleColours) {
    Clear(0);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_AMBIENT, 0xFF202020);
    D3DMATERIAL9 material{};
    material.Diffuse = {1.f, 0.5f, 0.f, 1.f};
    material.Ambient = {1.f, 1.f, 1.f, 1.f};
    device->SetMaterial(&material);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.f, 1.f, 1.f, 1.f};
    light.Direction = {0.f, 0.f, 1.f}; // into the screen, towards the surface
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    device->SetFVF(kLitFvf);
    // Facing the viewer (normal -z), then at 60 degrees to the light.
    const float c = 0.5f, s = std::sqrt(3.f) / 2.f;
    LitVertex facing[3] = {
        {-1, 1, 0.5f, 0, 0, -1}, {0, 1, 0.5f, 0, 0, -1}, {-1, -1, 0.5f, 0, 0, -1}};
    // Lies in the right half of the screen, so both triangles can be read from one frame: pixel
    // (2, 2) for the facing one and (34, 2) for this one.
    LitVertex turned[3] = {{0, 1, 0.5f, s, 0, -c}, {1, 1, 0.5f, s, 0, -c}, {0, -1, 0.5f, s, 0, -c}};
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, facing, sizeof(LitVertex));
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, turned, sizeof(LitVertex));
    // ambient 0x20 + diffuse: (1, 0.5, 0) and half of it.
    EXPECT_TRUE(Near(Pixel(2, 2), 0xFFA020, 2));
    // Half of the diffuse (1, 0.5, 0) is 0x80, 0x40, 0, and adding the ambient 0x20 gives 0xA0,
    // 0x60, 0x20. For the facing triangle red saturates at 0xFF.
    EXPECT_TRUE(Near(Pixel(34, 2), 0xA06020, 2));
    // Unlit vertices of the same kind take the material off: white.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // The vertices carry no colour either, and a missing diffuse colour counts as white.
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, facing, sizeof(LitVertex));
    EXPECT_EQ(Pixel(2, 2), 0xFFFFFFu);
}

TEST_F(GLShadingTest, PointLightAttenuatesAndRangeCuts) {
    Clear(0);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    D3DMATERIAL9 material{};
    material.Diffuse = {1.f, 1.f, 1.f, 1.f};
    device->SetMaterial(&material);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_POINT;
    light.Diffuse = {1.f, 1.f, 1.f, 1.f};
    light.Position = {0.f, 0.f, -1.5f}; // 2 units in front of the surface at z = 0.5
    light.Range = 10.f;
    light.Attenuation0 = 0.f;
    // The attenuation is 1 / (a0 + a1 * d + a2 * d * d). With just a1 set, it falls with the plain
    // distance.
    light.Attenuation1 = 0.5f; // 1 / (0.5 * 2) = 1 straight ahead
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    device->SetFVF(kLitFvf);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // The corners are the only vertices, so the lighting is worked out there and interpolated. The
    // centre shows 2/3 of 255 = 0xAA, where lighting each pixel by itself would give full white.
    LitVertex quad[4] = {{-1, 1, 0.5f, 0, 0, -1},
                         {1, 1, 0.5f, 0, 0, -1},
                         {-1, -1, 0.5f, 0, 0, -1},
                         {1, -1, 0.5f, 0, 0, -1}};
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(LitVertex));
    // Lighting is per vertex: the corners are sqrt(6) away at an angle of
    // acos(2/sqrt(6)): 1/(0.5 sqrt 6) * 2/sqrt 6 = 2/3, the same at every corner.
    EXPECT_TRUE(Near(Pixel(32, 32), 0xAAAAAA, 3));
    // The corners are sqrt(6) = 2.45 away and so out of range. The quad's centre, at distance 2,
    // has no vertex and cannot be lit by itself.
    light.Range = 2.f; // every vertex is beyond it
    // SetLight copies the structure, so the new range takes effect only through another call. The
    // light stays enabled.
    device->SetLight(0, &light);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(LitVertex));
    EXPECT_EQ(Pixel(32, 32), 0u);
}

TEST_F(GLShadingTest, ColourVertexSourcesSpotLightsAndSpecular) {
    Clear(0);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    D3DMATERIAL9 material{};
    material.Diffuse = {0.f, 0.f, 1.f, 1.f};
    material.Specular = {1.f, 1.f, 1.f, 1.f};
    material.Power = 1.f;
    device->SetMaterial(&material);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_SPOT;
    light.Diffuse = light.Specular = {1.f, 1.f, 1.f, 1.f};
    light.Position = {0.f, 0.f, -1.5f};
    light.Direction = {0.f, 0.f, 1.f};
    light.Range = 100.f;
    light.Attenuation0 = 1.f;
    // Theta and Phi are full cone angles in radians, so the light is full within 0.25 of the axis
    // and gone beyond 0.5.
    light.Theta = 0.5f;
    light.Phi = 1.0f;
    light.Falloff = 1.f;
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    struct Vertex {
        float x, y, z, nx, ny, nz;
        D3DCOLOR color;
    };
    // A small triangle straight ahead of the spot (inside its cone), with a red
    // vertex colour that COLORVERTEX takes as the diffuse material.
    Vertex inside[3] = {{-0.05f, 0.05f, 0.5f, 0, 0, -1, 0xFFFF0000},
                        {0.05f, 0.05f, 0.5f, 0, 0, -1, 0xFFFF0000},
                        {-0.05f, -0.05f, 0.5f, 0, 0, -1, 0xFFFF0000}};
    device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE);
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, inside, sizeof(Vertex));
    EXPECT_TRUE(Near(Pixel(31, 31), 0xFF0000, 2));
    // Takes the diffuse colour from the material again, so the same red vertices now come out
    // blue.
    device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, inside, sizeof(Vertex));
    EXPECT_TRUE(Near(Pixel(31, 31), 0x0000FF, 2));
    // Specular on: the half vector lies along the normal, adding full white.
    device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, inside, sizeof(Vertex));
    EXPECT_TRUE(Near(Pixel(31, 31), 0xFFFFFF, 2));
    device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    // Outside the outer cone: dark.
    Vertex outside[3] = {{0.8f, 0.9f, 0.5f, 0, 0, -1, 0xFFFF0000},
                         {0.9f, 0.9f, 0.5f, 0, 0, -1, 0xFFFF0000},
                         {0.8f, 0.8f, 0.5f, 0, 0, -1, 0xFFFF0000}};
    // The corners are between 1.13 and 1.27 off the axis at a depth of 2. Even the nearest is
    // atan(1.13 / 2) = 0.51 radians out, just past the half angle of 0.5, so no vertex gets light.
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, outside, sizeof(Vertex));
    EXPECT_EQ(Pixel(58, 4), 0u);
}

// A spot light's falloff exponent between its cones: every corner of the quad
// sees the light at rho = 0.8 (the light on the axis, 1.8856 in front), with
// cos(theta / 2) = 0.9 and cos(phi / 2) = 0.7, so the spot factor is
// 0.5^falloff and the lit grey 0.8 (n.l) times that. The clear (green) is no
// grey.
struct SpotCase {
    const char* name;
    // The exponent on the spot factor. The factor is 0.5 at each vertex, so the rows read off
    // powers of one half.
    float falloff;
    D3DCOLOR expected;
};

class GLSpotTest : public GLShadingTest, public ::testing::WithParamInterface<SpotCase> {};

// Draws one full-screen quad that is lit at its corners by a spot light on the axis. The corners
// see the light alike, so the interpolated colour is constant and the centre pixel stands for the
// vertex result.
TEST_P(GLSpotTest, FalloffExponent) {
    const SpotCase& c = GetParam();
    Clear(0x00FF00);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_AMBIENT, 0);
    D3DMATERIAL9 material{};
    material.Diffuse = {1.f, 1.f, 1.f, 1.f};
    device->SetMaterial(&material);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_SPOT;
    light.Diffuse = {1.f, 1.f, 1.f, 1.f};
    // The height is 1.8856 and the corners are sqrt(2) off the axis, so the distance is sqrt(32/9
    // + 2) = 2.357 and rho = 1.8856 / 2.357 = 0.8. The normals point along the axis, which makes
    // n.l the same 0.8.
    light.Position = {0.f, 0.f, -std::sqrt(32.f / 9.f)};
    light.Direction = {0.f, 0.f, 1.f};
    light.Range = 100.f;
    light.Attenuation0 = 1.f;
    // acos gives the half angle, while the light takes the full one. The spot factor is then (0.8
    // - 0.7) / (0.9 - 0.7) = 0.5 before the exponent.
    light.Theta = 2.f * std::acos(0.9f);
    light.Phi = 2.f * std::acos(0.7f);
    light.Falloff = c.falloff;
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    LitVertex quad[4] = {
        {-1, 1, 0, 0, 0, -1}, {1, 1, 0, 0, 0, -1}, {-1, -1, 0, 0, 0, -1}, {1, -1, 0, 0, 0, -1}};
    device->SetFVF(kLitFvf);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), D3D_OK);
    EXPECT_TRUE(Near(Pixel(32, 32), c.expected, 3)) << c.name;
}

// The grey is 0.8 * 0.5^falloff * 255: 102 = 0x66 for exponent 1, 51 = 0x33 for 2, 144 = 0x90 for
// one half. Exponent 0 switches the fade off between the cones and leaves 0.8, which is 0xCC.
INSTANTIATE_TEST_SUITE_P(Falloffs, GLSpotTest,
                         ::testing::Values(SpotCase{"falloff 1", 1.f, 0x666666},     // 0.4
                                           SpotCase{"falloff 2", 2.f, 0x333333},     // 0.2
                                           SpotCase{"falloff half", 0.5f, 0x909090}, // 0.566
                                           SpotCase{"falloff 0", 0.f, 0xCCCCCC}),    // 0.8
                         CaseName());

// A D24S8 texture drawn as a depth buffer is sampled as a comparison: 1 where
// the coordinate's z lies at or before the stored depth, else 0.
TEST_F(GLShadingTest, DepthTexturesCompareAgainstTheCoordinatesZ) {
    Clear(0xFF00FF);
    IDirect3DTexture9* shadow = nullptr;
    // Made as large as the screen target, because a depth surface must not be smaller than the
    // render target it is used with.
    ASSERT_EQ(device->CreateTexture(kSize, kSize, 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_D24S8,
                                    D3DPOOL_DEFAULT, &shadow, nullptr),
              D3D_OK);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(shadow->GetSurfaceLevel(0, &level), D3D_OK);
    IDirect3DSurface9* saved = nullptr;
    // Returns a new reference to the current depth surface. It is put back after the clear and
    // then released.
    device->GetDepthStencilSurface(&saved);
    device->SetDepthStencilSurface(level);
    // Clearing with the texture's level bound as the depth buffer stores 0.5 everywhere without a
    // draw. The level must be unbound again before the texture is sampled.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.5f, 0), D3D_OK);
    device->SetDepthStencilSurface(saved);
    saved->Release();
    level->Release();

    device->SetTexture(0, shadow);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // Both halves must reach the screen whatever the depth buffer holds, so that a black pixel can
    // come only from the comparison.
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    struct Vertex {
        float x, y, z, rhw;
        D3DCOLOR color;
        // The third coordinate r is the depth to compare. The stored depth is the same everywhere,
        // so u and v do not affect the result.
        float u, v, r;
    };
    // Left: r = 0.3 (before the stored 0.5); right: r = 0.7 (behind it).
    for (float r : {0.3f, 0.7f}) {
        // Pixels 0..31 for the first value and 32..63 for the second, with the half-pixel shift
        // already in the edge positions.
        const float l = r < 0.5f ? -0.5f : 31.5f, right = l + 32.f;
        Vertex quad[4] = {{l, -0.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0, r},
                          {right, -0.5f, 0.5f, 1, 0xFFFFFFFF, 1, 0, r},
                          {l, 63.5f, 0.5f, 1, 0xFFFFFFFF, 0, 1, r},
                          {right, 63.5f, 0.5f, 1, 0xFFFFFFFF, 1, 1, r}};
        // D3DFVF_TEXCOORDSIZE3(0) widens the first coordinate set to three floats. Without it the
        // format would describe two, and r would not reach the sampler.
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0));
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), D3D_OK);
    }
    EXPECT_EQ(Pixel(10, 10), 0xFFFFFFu) << "in front of the stored depth: lit";
    EXPECT_EQ(Pixel(50, 10), 0x000000u) << "behind the stored depth: shadowed";
    device->SetTexture(0, nullptr);
    shadow->Release();
}

// Flat shading keeps the first vertex's colours but still interpolates the
// specular alpha, which a stage can read and which is the fog factor.
TEST_F(GLShadingTest, FlatShadingInterpolatesSpecularAlpha) {
    Clear(0xFF00FF);
    device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    struct Vertex {
        float x, y, z, rhw;
        D3DCOLOR diffuse, specular;
    };
    // Specular alpha 0 on the left edge, 255 on the right; rgb differs per vertex.
    Vertex quad[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFF0000, 0x00102030},
                      {63.5f, -0.5f, 0.5f, 1, 0xFF00FF00, 0xFF405060},
                      {-0.5f, 63.5f, 0.5f, 1, 0xFF0000FF, 0x00708090},
                      {63.5f, 63.5f, 0.5f, 1, 0xFFFFFFFF, 0xFFA0B0C0}};
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // Shows the specular alpha as grey. If flat shading froze it like the colours, the first
    // triangle would be black throughout, as its first vertex has alpha 0.
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_SPECULAR | D3DTA_ALPHAREPLICATE);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), D3D_OK);
    // Pixel x lies at (x + 0.5) / 64 of the way across.
    EXPECT_TRUE(Near(Pixel(16, 8), 0x424242, 3)) << "a quarter across";
    // 48.5 / 64 * 255 = 193, or 0xC2; a quarter across, 16.5 / 64 gives 0x42. Both samples lie in
    // the strip's first triangle, above the diagonal.
    EXPECT_TRUE(Near(Pixel(48, 8), 0xC2C2C2, 3)) << "three quarters across";
    // The same alpha as the fog factor: red fades into blue fog left to right.
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    // With no fog mode chosen, vertices in screen space take the specular alpha as their fog
    // factor, where 1 means no fog. Pixel 16 keeps 0.258 of its colour and gets 0.742 of blue,
    // which is 0x42 and 0xBD.
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device->SetRenderState(D3DRS_FOGCOLOR, 0x000000FF);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), D3D_OK);
    EXPECT_TRUE(Near(Pixel(16, 8), 0x4200BD, 3)) << "flat red, mostly fogged";
    // Still red and not green: both samples belong to the first triangle, whose first vertex is
    // the red one at the top left.
    EXPECT_TRUE(Near(Pixel(48, 8), 0xC2003D, 3)) << "flat red, little fog";
}

TEST_F(GLShadingTest, CameraSpaceNormalsGenerateCoordinates) {
    Clear(0);
    IDirect3DTexture9* texture = MakeTexture(2, 1, {0xFFFF0000, 0xFF00FF00});
    device->SetTexture(0, texture);
    // Clamping makes u = 1 read the last texel and u = -1 the first. Under wrapping both would
    // land on the start of the texture and read red.
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    // The coordinates come from the normal in camera space instead of the vertices, whose format
    // has no texture coordinates.
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Normals pointing +x read u = 1 (green); -x read u = -1 clamped (red).
    LitVertex right[3] = {{-1, 1, 0.5f, 1, 0, 0}, {0, 1, 0.5f, 1, 0, 0}, {-1, -1, 0.5f, 1, 0, 0}};
    // The second triangle fills a corner of the right half, so pixel (34, 2) reads it while (2, 2)
    // reads the first.
    LitVertex left[3] = {{0, 1, 0.5f, -1, 0, 0}, {1, 1, 0.5f, -1, 0, 0}, {0, -1, 0.5f, -1, 0, 0}};
    device->SetFVF(kLitFvf);
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, right, sizeof(LitVertex));
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, left, sizeof(LitVertex));
    EXPECT_EQ(Pixel(2, 2), 0x00FF00u);
    EXPECT_EQ(Pixel(34, 2), 0xFF0000u);
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(GLShadingTest, VertexAndTableFog) {
    Clear(0);
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device->SetRenderState(D3DRS_FOGCOLOR, 0x000000FF);
    device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    // Fog distances are floats passed as their bit patterns in a DWORD, like the mip bias.
    device->SetRenderState(D3DRS_FOGSTART, Bits(0.f));
    device->SetRenderState(D3DRS_FOGEND, Bits(1.f));
    device->SetFVF(kColorFvf);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    ColorVertex quad[4] = {{-1, 1, 0.25f, 0xFFFF0000},
                           {1, 1, 0.25f, 0xFFFF0000},
                           {-1, -1, 0.25f, 0xFFFF0000},
                           {1, -1, 0.25f, 0xFFFF0000}};
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ColorVertex));
    // Eye depth 0.25: 75% of the red stays.
    EXPECT_TRUE(Near(Pixel(10, 10), 0xBF0040, 2));
    device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
    // Vertex fog was switched off just before, so this draw shows the table's own result. The end
    // is moved to 0.5, and (0.5 - 0.25) / 0.5 = 0.5 sets it apart from the first draw.
    device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    device->SetRenderState(D3DRS_FOGEND, Bits(0.5f));
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ColorVertex));
    EXPECT_TRUE(Near(Pixel(10, 10), 0x800080, 2));
    // Screen-space vertices without table fog take the specular alpha as fog.
    device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
    // Specular alpha 0x40 is about 0.25, so a quarter of the red remains and the fog gives 0xBF of
    // blue. The depth of 0.1 is in front of the 0.25 quads already drawn there, so a depth test
    // does not reject it.
    struct FogVertex {
        float x, y, z, rhw;
        D3DCOLOR diffuse, specular;
    } v[4] = {{-0.5f, -0.5f, 0.1f, 1, 0xFFFF0000, 0x40000000},
              {7.5f, -0.5f, 0.1f, 1, 0xFFFF0000, 0x40000000},
              {-0.5f, 7.5f, 0.1f, 1, 0xFFFF0000, 0x40000000},
              {7.5f, 7.5f, 0.1f, 1, 0xFFFF0000, 0x40000000}};
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(FogVertex)), D3D_OK);
    EXPECT_TRUE(Near(Pixel(3, 3), 0x4000BF, 2));
}

TEST_F(GLShadingTest, RenderTargetsReadBackAndTextureTargetsSample) {
    Clear(0); // the depth buffer too
    IDirect3DSurface9* depth = nullptr;
    // The reference is held over the passes that follow, because the depth surface is detached for
    // one of them and must be set again afterwards.
    ASSERT_EQ(device->GetDepthStencilSurface(&depth), D3D_OK);
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(16, 16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE,
                                         &target, nullptr),
              D3D_OK);
    device->SetRenderTarget(0, target);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.f, 0), D3D_OK);
    DrawRect(0, 0, 4, 4, 0xFFFF0000);
    // Read from the off-screen surface itself, which is still the render target, and not from the
    // back buffer.
    EXPECT_EQ(PixelOf(target, 1, 1), 0xFF0000u);
    EXPECT_EQ(PixelOf(target, 8, 8), 0x00FF00u);

    // Drawn into a texture level, then sampled onto the back buffer.
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                    D3DPOOL_DEFAULT, &texture, nullptr),
              D3D_OK);
    IDirect3DSurface9* level = nullptr;
    texture->GetSurfaceLevel(0, &level);
    device->SetRenderTarget(0, level);
    // The texture pass needs colour alone, so it runs without a depth surface.
    device->SetDepthStencilSurface(nullptr);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.f, 0);
    DrawRect(0, 0, 8, 4, 0xFFFFFF00); // top half yellow
    device->SetRenderTarget(0, backBuffer);
    // The saved surface is bound again before its reference is released, and the following Clear
    // then covers colour and depth together.
    device->SetDepthStencilSurface(depth);
    depth->Release();
    Clear(0);
    device->SetTexture(0, texture);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    // The 8x8 texture is stretched over 16 pixels, so its upper four rows cover screen rows 0..7.
    // The sample at row 2 is in the yellow half and the one at row 12 in the blue half.
    ScreenVertex v[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                         {15.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                         {-0.5f, 15.5f, 0.5f, 1, 0xFFFFFFFF, 0, 1},
                         {15.5f, 15.5f, 0.5f, 1, 0xFFFFFFFF, 1, 1}};
    device->SetFVF(kScreenFvf);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ScreenVertex));
    EXPECT_EQ(Pixel(4, 2), 0xFFFF00u); // upright: the top half stays on top
    // OpenGL counts rows from the bottom, so a texture stored the wrong way up would swap the
    // colours of these two checks.
    EXPECT_EQ(Pixel(4, 12), 0x0000FFu);
    device->SetTexture(0, nullptr);
    level->Release();
    texture->Release();
    target->Release();
}

// Mixes drawing, ColorFill and a read lock on one surface. The lock must see both earlier writes,
// and a later draw must keep what the fill left.
TEST_F(GLShadingTest, LockableBackBufferAndColorFillMeetTheDrawing) {
    Clear(0x00FF0000);
    DrawRect(0, 0, 4, 4, 0x0000FF00);
    // Right and bottom are exclusive: the fill covers pixels 8..11, and (20, 20) keeps the clear
    // colour.
    RECT fill{8, 8, 12, 12};
    ASSERT_EQ(device->ColorFill(backBuffer, &fill, 0xFF0000FF), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(backBuffer->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Valid only between LockRect and UnlockRect, since it reads through locked.pBits. Rows are
    // stepped by Pitch, and the mask drops the alpha or unused byte before the comparison.
    auto at = [&](int x, int y) {
        return *reinterpret_cast<const D3DCOLOR*>(static_cast<const BYTE*>(locked.pBits) +
                                                  y * locked.Pitch + x * 4) &
               0xFFFFFF;
    };
    EXPECT_EQ(at(1, 1), 0x00FF00u);
    EXPECT_EQ(at(9, 9), 0x0000FFu);
    EXPECT_EQ(at(20, 20), 0xFF0000u);
    backBuffer->UnlockRect();
    // Drawing continues over what the fill left.
    DrawRect(10, 10, 11, 11, 0x00FFFFFF);
    // Next to the new pixel the filled blue remains, and the earlier green rectangle is still
    // there, so drawing after the lock did not restore older contents.
    EXPECT_EQ(Pixel(9, 9), 0x0000FFu);
    EXPECT_EQ(Pixel(10, 10), 0xFFFFFFu);
    EXPECT_EQ(Pixel(1, 1), 0x00FF00u);
}

TEST_F(GLShadingTest, AWarmedUpFrameCompilesNothing) {
    IDirect3DTexture9* texture = MakeTexture(2, 2, kChecker);
    // One frame with a textured, blended rectangle and a plain one, which need different programs.
    // It ends the scene, presents and begins the next scene, so the device is inside a scene again
    // when it returns.
    auto frame = [&] {
        Clear(0);
        device->SetTexture(0, texture);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        DrawTextured(0, 0, 8, 8, 0, 0, 1, 1);
        device->SetTexture(0, nullptr);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        DrawRect(8, 8, 16, 16, 0xFFFFFFFF);
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        device->BeginScene();
    };
    frame();
    const size_t compiled = Platform::D3D9::GL::ProgramCompiles(device);
    // The two kinds of draw need at least two programs. The exact number is left open, since
    // something else may have been built before.
    EXPECT_GE(compiled, 2u);
    frame();
    frame();
    // Two more identical frames, each across a Present, must find their programs in the cache.
    EXPECT_EQ(Platform::D3D9::GL::ProgramCompiles(device), compiled);
    texture->Release();
}

TEST_F(GLShadingTest, ManagedTexturesSurviveAReset) {
    IDirect3DTexture9* texture = MakeTexture(1, 1, {0xFF336699});
    // Reset fails while the application still holds the back buffer, so the fixture's reference
    // has to go first. The pointer is nulled so that it does not dangle if the test stops before
    // the new buffer is fetched.
    backBuffer->Release();
    backBuffer = nullptr;
    device->EndScene();
    ASSERT_EQ(device->Reset(&params), D3D_OK);
    // Reset replaces the swap chain's buffers, so the pointer must be fetched again before Pixel
    // or the fixture uses it.
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    device->BeginScene();
    // Reset puts render states back to their Direct3D defaults, where lighting is on.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    Clear(0);
    device->SetTexture(0, texture);
    DrawTextured(0, 0, 4, 4, 0, 0, 1, 1);
    // The texels were written before the Reset and not since. A managed texture must bring its
    // contents back without help from the application.
    EXPECT_EQ(Pixel(1, 1), 0x336699u);
    device->SetTexture(0, nullptr);
    texture->Release();
}

} // namespace

namespace {

// A program that does not build is reported on standard error and counted,
// once per key, and the draws that need it are dropped.
TEST_F(GLShadingTest, ProgramsThatFailToBuildAreReportedAndCounted) {
    // The test goes past the Direct3D interface to the program cache, because texts that fail to
    // build cannot be produced by ordinary draws. The casts are asserted, so a device with another
    // back end stops here.
    auto* core = dynamic_cast<D3D9::Device*>(device);
    ASSERT_NE(core, nullptr);
    auto* backend = dynamic_cast<D3D9::GL::Backend*>(&core->GetBackendImpl());
    ASSERT_NE(backend, nullptr);
    D3D9::GL::ProgramCache& cache = backend->Programs();
    EXPECT_EQ(D3D9::ProgramFailures(device), 0u);

    D3D9::GL::PipelineKey broken{};
    broken.alphaFunc = 0xEE; // a key no draw makes
    ::testing::internal::CaptureStderr();
    // The vertex text has a syntax error, while the fragment text is the one generated for this
    // key. The log must therefore name the vertex program.
    EXPECT_EQ(cache.Build(broken, "#version 450 core\nvoid main() { no such thing; }\n",
                          D3D9::GL::FragmentShaderText(broken)),
              nullptr);
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("vertex program failed to compile"), std::string::npos) << log;
    EXPECT_EQ(D3D9::ProgramFailures(device), 1u);
    // Get on the same key must return null without building again, so the failure count stays at 1
    // although two requests were made.
    EXPECT_EQ(cache.Get(broken), nullptr) << "the failed key stays failed";
    EXPECT_EQ(D3D9::ProgramFailures(device), 1u) << "and is reported once";

    D3D9::GL::PipelineKey unlinked{};
    // A value different from the first key's, so that this is a new entry and its failure is
    // counted separately.
    unlinked.alphaFunc = 0xEF;
    ::testing::internal::CaptureStderr();
    // Each text compiles by itself, but vX is a vec4 on one side and a vec3 on the other. The
    // mismatch appears only when the two are joined, which exercises the link report instead of
    // the compile report.
    EXPECT_EQ(cache.Build(unlinked,
                          "#version 450 core\nout vec4 vX;\n"
                          "void main() { gl_Position = vec4(0.0); vX = vec4(1.0); }\n",
                          "#version 450 core\nin vec3 vX;\nout vec4 o;\n"
                          "void main() { o = vec4(vX, 1.0); }\n"),
              nullptr);
    log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("failed to link"), std::string::npos) << log;
    EXPECT_EQ(D3D9::ProgramFailures(device), 2u);
}

// The generated texts of every stage operation compile on this driver.
TEST_F(GLShadingTest, EveryGeneratedStageOperationCompiles) {
    auto* core = dynamic_cast<D3D9::Device*>(device);
    auto* backend = dynamic_cast<D3D9::GL::Backend*>(&core->GetBackendImpl());
    ASSERT_NE(backend, nullptr);
    // Runs through the whole range of D3DTEXTUREOP values, from DISABLE to LERP. No draw is made:
    // asking the cache for a key generates its texts and builds them.
    for (uint8_t op = D3DTOP_DISABLE; op <= D3DTOP_LERP; ++op) {
        D3D9::GL::PipelineKey key{};
        key.diffuse = true;
        key.stages = 2;
        // The same settings go into each entry of the array, although the key uses just two
        // stages.
        for (D3D9::GL::StageKey& st : key.stage) {
            st.colorOp = st.alphaOp = op;
            // The three arguments cover the temporary register, both modifiers, a texture and the
            // specular colour, which the key does not mark as present. Operations that take three
            // arguments find all of them filled in.
            st.colorArg[0] = st.alphaArg[0] = D3DTA_TEMP | D3DTA_COMPLEMENT;
            st.colorArg[1] = st.alphaArg[1] = D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE;
            st.colorArg[2] = st.alphaArg[2] = D3DTA_SPECULAR;
            st.texture = D3D9::GL::TextureKind::Flat;
        }
        // op is a uint8_t, which a stream would print as a character, so it is converted to int to
        // make the message readable.
        EXPECT_NE(backend->Programs().Get(key), nullptr) << "operation " << int(op);
    }
    EXPECT_EQ(D3D9::ProgramFailures(device), 0u);
}

} // namespace

} // namespace GLShadingTestFile
