// Texture formats and texture features of the OpenGL back end: DXT through
// S3TC, cube maps, float and bump formats, texture transforms (projected too),
// bump environment mapping, point sprites and depth bias; and the CPU
// conversions of the formats OpenGL has no layout for.
#include "GLFixture.h"

#include "Direct3D/GL/GLFormats.h"

using namespace GLTesting;

namespace {

// Fills tiny textures with exact bytes, draws them over a few pixels and checks the colours that
// come back, so that each expected value follows from the texel that was hit. OneRow makes the
// one-row textures, and DrawScreen draws a quad at the top left whose corner coordinates the test
// chooses. Device tests get a fresh device from the fixture, so states set in one do not reach the
// next. The conversion test at the end needs no device: it hands bytes straight to ConvertPixels
// and looks formats up.
class GLFormatTest : public GLPixelTest {
protected:
    // A managed texture one row high holding `bytes`.
    IDirect3DTexture9* OneRow(D3DFORMAT format, UINT width, const void* bytes, size_t size) {
        // The caller owns the returned reference and must release it.
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(width, 1, 1, 0, format, D3DPOOL_MANAGED, &texture, nullptr),
                  D3D_OK);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        // A single copy without regard to the pitch is enough because there is only one row; size
        // must not exceed that row's bytes.
        std::memcpy(locked.pBits, bytes, size);
        texture->UnlockRect(0);
        return texture;
    }
    void DrawScreen(float size, const float* coords, UINT components, DWORD fvf,
                    D3DCOLOR color = 0xFFFFFFFF) {
        // A size x size quad at the top left with per-corner coordinates.
        struct Vertex {
            // The record is 36 bytes whatever the FVF says. An FVF with fewer coordinate floats
            // reads the first ones of c, and the stride of sizeof(Vertex) skips the rest. The
            // components argument only tells how tightly the coords array is packed: 4 *
            // components floats in all.
            float x, y, z, rhw;
            D3DCOLOR color;
            float c[4];
        } v[4];
        const float corner[4][2] = {{0, 0}, {size, 0}, {0, size}, {size, size}};
        for (int i = 0; i < 4; ++i) {
            // Moving the corners back half a pixel puts pixel centres inside the quad: a size of 4
            // covers pixels 0 to 3, and pixel p reads the coordinate (p + 0.5) / size of the way
            // across.
            v[i] = {corner[i][0] - 0.5f, corner[i][1] - 0.5f, 0.5f, 1, color, {0, 0, 0, 0}};
            for (UINT c = 0; c < components; ++c)
                v[i].c[c] = coords[i * components + c];
        }
        device->SetFVF(fvf);
        // Records are as wide as the widest coordinate set used here.
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(Vertex)), D3D_OK);
    }
};

// Four floats per coordinate set, so arrays used with this code hold u, v, 0, 1 for each corner.
// The white default diffuse colour leaves the texel unchanged under the default modulate stage.
constexpr DWORD kFvf2 = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE4(0);

TEST_F(GLFormatTest, Dxt1BlocksDecodeThroughS3tc) {
    Clear(0);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &texture, nullptr),
              D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // colour0 pure red (565), colour1 pure blue; top two rows index 0, bottom two index 1.
    const BYTE block[8] = {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x00, 0x55, 0x55};
    // A 4x4 DXT1 level is a single 8-byte block: two little-endian 565 colours, 0xF800 and 0x001F,
    // then one byte of 2-bit indices per row. 0x55 is index 1 four times. With colour0 the larger
    // value, the block is in its opaque four-colour mode.
    std::memcpy(locked.pBits, block, 8);
    texture->UnlockRect(0);
    device->SetTexture(0, texture);
    const float uv[16] = {0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1};
    DrawScreen(8, uv, 4, kFvf2);
    // Row 1 of the 8-pixel quad has v = 1.5 / 8 = 0.1875, texel row 0, so red; row 6 has v = 6.5 /
    // 8 = 0.8125, texel row 3, so blue.
    EXPECT_EQ(Pixel(2, 1), 0xFF0000u);
    EXPECT_EQ(Pixel(2, 6), 0x0000FFu);
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(GLFormatTest, CubeMapsPickTheFaceOfTheDirection) {
    Clear(0);
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(device->CreateCubeTexture(2, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr),
              D3D_OK);
    const D3DCOLOR faces[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF};
    for (int face = 0; face < 6; ++face) {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(cube->LockRect(static_cast<D3DCUBEMAP_FACES>(face), 0, &locked, nullptr, 0),
                  D3D_OK);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                reinterpret_cast<D3DCOLOR*>(static_cast<BYTE*>(locked.pBits) +
                                            y * locked.Pitch)[x] = faces[face];
        cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), 0);
    }
    device->SetTexture(0, cube);
    // Listed in the order of D3DCUBEMAP_FACES (+X, -X, +Y, -Y, +Z, -Z), so directions[face] must
    // hit the face filled with faces[face].
    const float directions[6][3] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                    {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
    for (int face = 0; face < 6; ++face) {
        float coords[16];
        // All four corners get the same direction, so interpolation leaves it constant and the
        // whole quad reads the middle of one face.
        for (int corner = 0; corner < 4; ++corner) {
            for (int c = 0; c < 3; ++c)
                coords[corner * 4 + c] = directions[face][c];
            // Padding only: the FVF below declares three floats, so this one is not read as a
            // coordinate.
            coords[corner * 4 + 3] = 1;
        }
        // The six quads land on the same pixels at the same depth with no clear between them. The
        // default LESSEQUAL depth test lets each one overwrite the last.
        DrawScreen(4, coords, 4,
                   D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0));
        EXPECT_EQ(Pixel(1, 1), faces[face]) << "face " << face;
    }
    device->SetTexture(0, nullptr);
    cube->Release();
}

TEST_F(GLFormatTest, FloatAndBumpFormatsReadAsDirect3DReadsThem) {
    Clear(0);
    const float half = 0.5f;
    // 0.5 * 255 = 127.5 may round either way, hence the tolerance of 1 around 0x80.
    IDirect3DTexture9* texture = OneRow(D3DFMT_R32F, 1, &half, sizeof half);
    device->SetTexture(0, texture);
    const float uv[16] = {0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1};
    DrawScreen(4, uv, 4, kFvf2);
    // One channel: green and blue read as 1.
    EXPECT_TRUE(Near(Pixel(1, 1), 0x80FFFF, 1));
    texture->Release();
    const signed char uv8[2] = {127, -127}; // U, V
    // The first byte is U and reads as red, the second is V and reads as green. The absent third
    // channel reads as 1, and the render target clamps the negative green to 0.
    texture = OneRow(D3DFMT_V8U8, 1, uv8, sizeof uv8);
    device->SetTexture(0, texture);
    DrawScreen(4, uv, 4, kFvf2);
    EXPECT_TRUE(Near(Pixel(1, 1), 0xFF00FF, 1)); // (1, -1 clamped, 1)
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(GLFormatTest, TextureTransformsAndProjection) {
    Clear(0);
    const D3DCOLOR redGreen[2] = {0xFF0000, 0x00FF00};
    IDirect3DTexture9* texture = OneRow(D3DFMT_X8R8G8B8, 2, redGreen, sizeof redGreen);
    device->SetTexture(0, texture);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    // Transformed vertices with u = 0 everywhere; the matrix's third row moves it to 0.75.
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.f;
    // Two-component coordinates enter the matrix as (u, v, 1), so the translation sits in the
    // third row, not the fourth: u = 0 + 1 * 0.75. On a texture two texels wide that is 1.5, texel
    // 1, green.
    m._31 = 0.75f;
    device->SetTransform(D3DTS_TEXTURE0, &m);
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    struct Vertex {
        float x, y, z;
        float u, v;
    } quad[4] = {
        {-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 0, 0}, {-1, -1, 0.5f, 0, 0}, {1, -1, 0.5f, 0, 0}};
    device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
    EXPECT_EQ(Pixel(10, 10), 0x00FF00u);
    // Projected: (u, v, w) = (0.2, 0, 0.25) reads u = 0.8; without projection 0.2.
    m._31 = 0.f;
    // The matrix is the identity again, so the next two draws differ only in their transform
    // flags.
    device->SetTransform(D3DTS_TEXTURE0, &m);
    struct Vertex3 {
        float x, y, z;
        float u, v, w;
    } quad3[4] = {{-1, 1, 0.5f, 0.2f, 0, 0.25f},
                  {1, 1, 0.5f, 0.2f, 0, 0.25f},
                  {-1, -1, 0.5f, 0.2f, 0, 0.25f},
                  {1, -1, 0.5f, 0.2f, 0, 0.25f}};
    device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0));
    // The projected flag divides by the last of the counted coordinates, here the third: 0.2 /
    // 0.25 = 0.8, or 1.6 texels, green. With transforms disabled below, u stays 0.2, or 0.4
    // texels, red.
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS,
                                 D3DTTFF_COUNT3 | D3DTTFF_PROJECTED);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad3, sizeof(Vertex3));
    EXPECT_EQ(Pixel(10, 10), 0x00FF00u);
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad3, sizeof(Vertex3));
    EXPECT_EQ(Pixel(10, 10), 0xFF0000u);
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(GLFormatTest, BumpEnvironmentMapShiftsTheNextStage) {
    Clear(0);
    const signed char offset[2] = {127, 0}; // du = 1
    IDirect3DTexture9* bump = OneRow(D3DFMT_V8U8, 1, offset, sizeof offset);
    const D3DCOLOR redBlue[2] = {0xFF0000, 0x0000FF};
    IDirect3DTexture9* environment = OneRow(D3DFMT_X8R8G8B8, 2, redBlue, sizeof redBlue);
    device->SetTexture(0, bump);
    device->SetTexture(1, environment);
    device->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    // This stage yields no colour of its own: its texel (du, dv) goes through the 2x2 bump matrix
    // and is added to the coordinates of stage 1. Here u = 0.1 + 0.5 * 1 = 0.6, or 1.2 texels,
    // blue.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
    device->SetTextureStageState(0, D3DTSS_BUMPENVMAT00, Bits(0.5f));
    device->SetTextureStageState(0, D3DTSS_BUMPENVMAT11, Bits(0.5f));
    // Selecting the texture alone keeps the diffuse colour and the earlier stage out of the
    // result.
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // Stage 1 would by default read coordinate set 1, but the quad carries only set 0.
    device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    // u = 0.1 reads red unbumped; +0.5 reads blue.
    const float uv[16] = {0.1f, 0, 0, 1, 0.1f, 0, 0, 1, 0.1f, 0, 0, 1, 0.1f, 0, 0, 1};
    DrawScreen(4, uv, 4, kFvf2);
    EXPECT_EQ(Pixel(1, 1), 0x0000FFu);
    // A zero matrix entry cancels du, so u stays 0.1, or 0.2 texels, red. This shows that the
    // shift came from the matrix.
    device->SetTextureStageState(0, D3DTSS_BUMPENVMAT00, Bits(0.f));
    DrawScreen(4, uv, 4, kFvf2);
    EXPECT_EQ(Pixel(1, 1), 0xFF0000u);
    device->SetTexture(0, nullptr);
    device->SetTexture(1, nullptr);
    bump->Release();
    environment->Release();
}

TEST_F(GLFormatTest, PointSpritesHaveTheirSize) {
    Clear(0);
    device->SetRenderState(D3DRS_POINTSIZE, Bits(4.f));
    device->SetRenderState(D3DRS_POINTSIZE_MAX, Bits(64.f));
    device->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
    ScreenVertex point{10.f, 10.f, 0.5f, 1, 0xFFFFFFFF, 0, 0};
    device->SetFVF(kScreenFvf);
    // The square reaches 2 pixels each way, from 8 to 12; a pixel centre on the left or top edge
    // counts as inside and one on the right or bottom edge does not.
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &point, sizeof point), D3D_OK);
    // Centred on the pixel centre (10, 10): pixels 8..11.
    EXPECT_EQ(Pixel(8, 8), 0xFFFFFFu);
    EXPECT_EQ(Pixel(11, 11), 0xFFFFFFu);
    EXPECT_EQ(Pixel(7, 10), 0u);
    EXPECT_EQ(Pixel(12, 10), 0u);
}

TEST_F(GLFormatTest, DepthBiasPullsCoplanarSurfacesForward) {
    Clear(0);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    // The default LESSEQUAL would let the second rectangle win at equal depth and hide the effect
    // of the bias.
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    DrawRect(0, 0, 8, 8, 0x00FF0000, 0.5f);
    DrawRect(0, 0, 8, 8, 0x0000FF00, 0.5f); // same depth: LESS fails
    EXPECT_EQ(Pixel(3, 3), 0xFF0000u);
    // The bias is a float passed by its bits and added to the depth: 0.5 - 0.001 = 0.499, which
    // passes LESS against the stored 0.5.
    device->SetRenderState(D3DRS_DEPTHBIAS, Bits(-0.001f));
    DrawRect(0, 0, 8, 8, 0x0000FF00, 0.5f);
    EXPECT_EQ(Pixel(3, 3), 0x00FF00u);
}

TEST_F(GLFormatTest, LockableDepthBuffersReadBackTheirDepths) {
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(device->CreateDepthStencilSurface(kSize, kSize, D3DFMT_D16_LOCKABLE,
                                                D3DMULTISAMPLE_NONE, 0, FALSE, &depth, nullptr),
              D3D_OK);
    device->SetDepthStencilSurface(depth);
    // D16 has no stencil bits, and clearing stencil without them is an error, so the fixture's
    // Clear cannot be used while this surface is bound.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 0.5f, 0), D3D_OK);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    DrawRect(0, 0, 8, 8, 0x00FFFFFF, 0.25f);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(depth->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Reads one 16-bit depth; valid only while the surface is locked.
    auto at = [&](int x, int y) {
        return *reinterpret_cast<const WORD*>(static_cast<const BYTE*>(locked.pBits) +
                                              y * locked.Pitch + x * 2);
    };
    // Depths scale by 65535: the rectangle's 0.25 gives 16383.75, and the cleared 0.5 outside it
    // gives 32767.5.
    EXPECT_NEAR(at(2, 2), 16384, 2);
    EXPECT_NEAR(at(20, 20), 32768, 2);
    depth->UnlockRect();
    device->SetDepthStencilSurface(nullptr);
    depth->Release();
}

TEST(GLFormatConversionTest, PalettedAndPackedFormats) {
    using namespace Platform::D3D9::GL;
    PALETTEENTRY palette[256] = {};
    // The fourth byte of a palette entry comes out as alpha in the plain palette conversion.
    palette[3] = {10, 20, 30, 40};
    const BYTE p8[2] = {3, 0};
    BYTE out[8];
    // The count is in pixels, and each pixel yields four bytes: red, green, blue, alpha. Index 3
    // gives the entry set above, and index 0 an entry left at zero.
    ConvertPixels(Convert::Palette, p8, out, 2, palette);
    EXPECT_EQ(std::vector<BYTE>(out, out + 8), (std::vector<BYTE>{10, 20, 30, 40, 0, 0, 0, 0}));
    const BYTE a8p8[2] = {3, 200};
    // The index comes first and the alpha second; the pixel's own 200 replaces the 40 of the
    // palette entry.
    ConvertPixels(Convert::PaletteAlpha, a8p8, out, 1, palette);
    EXPECT_EQ(std::vector<BYTE>(out, out + 4), (std::vector<BYTE>{10, 20, 30, 200}));
    const BYTE a4l4 = 0xF8; // alpha 15, luminance 8
    // A 4-bit value widens by a factor of 17, so that 15 reaches 255: 8 * 17 = 136. The luminance
    // is repeated in red, green and blue.
    ConvertPixels(Convert::A4L4, &a4l4, out, 1, nullptr);
    EXPECT_EQ(std::vector<BYTE>(out, out + 4), (std::vector<BYTE>{136, 136, 136, 255}));
    const BYTE r3g3b2 = 0xE3; // red 7, green 0, blue 3
    ConvertPixels(Convert::R3G3B2, &r3g3b2, out, 1, nullptr);
    EXPECT_EQ(std::vector<BYTE>(out, out + 4), (std::vector<BYTE>{255, 0, 255, 255}));
    // A8R3G3B2 is two bytes a pixel and keeps its alpha.
    const BYTE a8r3g3b2[4] = {0xE3, 0x40, 0x1C, 0x80};
    // The colour byte comes before the alpha byte. 0x1C is 000 111 00 in bits, so only green is
    // full.
    ConvertPixels(Convert::A8R3G3B2, a8r3g3b2, out, 2, nullptr);
    EXPECT_EQ(std::vector<BYTE>(out, out + 8),
              (std::vector<BYTE>{255, 0, 255, 0x40, 0, 255, 0, 0x80}));
    // L6V5U5: U and V of -16 are the most negative values, 15 the most positive.
    const BYTE l6v5u5[4] = {0x10, 0xFE, 0xEF, 0x01}; // U -16, V -16, L 63; U 15, V 15, L 0
    // Read as little-endian words, 0xFE10 and 0x01EF, with U in the low five bits, V in the next
    // five and L in the top six. -16 and 15 both map to full scale, -127 and 127.
    ConvertPixels(Convert::L6V5U5, l6v5u5, out, 2, nullptr);
    EXPECT_EQ(static_cast<signed char>(out[0]), -127);
    EXPECT_EQ(static_cast<signed char>(out[1]), -127);
    // Luminance shares the signed byte range, so its full value 63 becomes 127, not 255.
    EXPECT_EQ(out[2], 127);
    EXPECT_EQ(static_cast<signed char>(out[4]), 127);
    EXPECT_EQ(static_cast<signed char>(out[5]), 127);
    EXPECT_EQ(out[6], 0);
    // Every format the adapter offers for textures has an OpenGL form.
    for (D3DFORMAT format : Platform::D3D9::DefaultAdapterConfig().textureFormats)
        EXPECT_NE(LookUpFormat(format).internal, 0u) << format;
    // Depth formats go through the same lookup, which must also mark them as depth.
    for (D3DFORMAT format : Platform::D3D9::DefaultAdapterConfig().depthStencilFormats)
        EXPECT_TRUE(LookUpFormat(format).depth) << format;
}

} // namespace
