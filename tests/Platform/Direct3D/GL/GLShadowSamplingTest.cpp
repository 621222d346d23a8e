// What the shadow techniques ask of the OpenGL back end, in pixels: depth
// textures (D24S8 and D16) compared against projected camera-space
// coordinates, projective division by the third or the fourth component,
// 16-bit R5G6B5 render targets and the viewport's depth range.
#include "GLFixture.h"

namespace {

using namespace GLTesting;

class GLShadowSamplingTest : public GLPixelTest {
protected:
    // A quad over the whole target at clip depth z, position and normal only;
    // world, view and projection are identities, so camera space is clip space.
    void DrawClipQuad(float z, D3DCOLOR color = 0xFFFFFFFF) {
        ColorVertex quad[4] = {
            {-1, 1, z, color}, {1, 1, z, color}, {-1, -1, z, color}, {1, -1, z, color}};
        device->SetFVF(kColorFvf);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), D3D_OK);
    }
    void CameraSpaceStage(DWORD flags, const D3DMATRIX& transform) {
        device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
        device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, flags);
        device->SetTransform(D3DTS_TEXTURE0, &transform);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    }
};

struct DepthCase {
    const char* name;
    D3DFORMAT format;
};

class GLDepthCompareTest : public GLShadowSamplingTest,
                           public ::testing::WithParamInterface<DepthCase> {};

// The map holds 0.5 everywhere; the reference depth runs 0.1 to 0.9 from
// left to right, reached through a COUNT4 projected transform whose w is 2.
TEST_P(GLDepthCompareTest, ProjectedCameraSpaceDepthAgainstTheMap) {
    const DepthCase& c = GetParam();
    Clear(0xFF00FF);
    IDirect3DTexture9* map = nullptr;
    ASSERT_EQ(device->CreateTexture(kSize, kSize, 1, D3DUSAGE_DEPTHSTENCIL, c.format,
                                    D3DPOOL_DEFAULT, &map, nullptr),
              D3D_OK);
    IDirect3DSurface9 *level = nullptr, *saved = nullptr;
    ASSERT_EQ(map->GetSurfaceLevel(0, &level), D3D_OK);
    device->GetDepthStencilSurface(&saved);
    device->SetDepthStencilSurface(level);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.5f, 0), D3D_OK);
    device->SetDepthStencilSurface(saved);
    saved->Release();
    level->Release();

    device->SetTexture(0, map);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    // (x, y, z, 1) -> (2 * 0.5, 2 * 0.5, 2 * (0.5 + 0.4 x), 2).
    const D3DMATRIX t = {{{0, 0, 0.8f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 2}}};
    CameraSpaceStage(D3DTTFF_COUNT4 | D3DTTFF_PROJECTED, t);
    DrawClipQuad(0.5f);
    EXPECT_EQ(Pixel(8, 32), 0xFFFFFFu) << c.name << ": before the stored depth, lit";
    EXPECT_EQ(Pixel(24, 32), 0xFFFFFFu) << c.name;
    EXPECT_EQ(Pixel(40, 32), 0x000000u) << c.name << ": behind it, shadowed";
    EXPECT_EQ(Pixel(56, 32), 0x000000u) << c.name;
    device->SetTexture(0, nullptr);
    map->Release();
}

INSTANTIATE_TEST_SUITE_P(Formats, GLDepthCompareTest,
                         ::testing::Values(DepthCase{"D24S8", D3DFMT_D24S8},
                                           DepthCase{"D16", D3DFMT_D16}),
                         CaseName());

// COUNT3 with projection divides u and v by the third component: with a
// third component of 2 the left half reads u < 0.5 (red), the right half
// u > 0.5 (green); undivided, u would run past 1 everywhere.
TEST_F(GLShadowSamplingTest, Count3ProjectionDividesByTheThirdComponent) {
    Clear(0);
    const DWORD texels[2] = {0xFFFF0000, 0xFF00FF00};
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(
        device->CreateTexture(2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
        D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    std::memcpy(locked.pBits, texels, sizeof texels);
    texture->UnlockRect(0);
    device->SetTexture(0, texture);
    // (x, y, z, 1) -> (0.5 x + 1, 1, 2, 0): u = 0.25 x + 0.5, v = 0.5.
    const D3DMATRIX t = {{{0.5f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 0}}};
    CameraSpaceStage(D3DTTFF_COUNT3 | D3DTTFF_PROJECTED, t);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    DrawClipQuad(0.5f);
    EXPECT_EQ(Pixel(4, 32), 0xFF0000u);
    EXPECT_EQ(Pixel(28, 32), 0xFF0000u);
    EXPECT_EQ(Pixel(36, 32), 0x00FF00u);
    EXPECT_EQ(Pixel(60, 32), 0x00FF00u);
    device->SetTexture(0, nullptr);
    texture->Release();
}

// A 16-bit target keeps 5, 6 and 5 bits; read back through a texture stage.
TEST_F(GLShadowSamplingTest, R5G6B5TargetsQuantiseTheirColours) {
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device->CreateTexture(kSize, kSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R5G6B5,
                                    D3DPOOL_DEFAULT, &target, nullptr),
              D3D_OK);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &level), D3D_OK);
    device->SetRenderTarget(0, level);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x007F7F7F, 1.0f, 0), D3D_OK);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    DrawRect(32, 0, 64, 64, 0xFFFF0000);
    device->SetRenderTarget(0, backBuffer);
    level->Release();

    Clear(0);
    device->SetTexture(0, target);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    DrawRect(0, 0, 64, 64, 0xFFFFFFFF);
    // 0x7F: 15 of 31 in red and blue (123), 31 of 63 in green (125 or 126).
    EXPECT_TRUE(Near(Pixel(8, 8), 0x7B7D7B, 2)) << "cleared half";
    EXPECT_EQ(Pixel(48, 8), 0xFF0000u) << "drawn half";
    device->SetTexture(0, nullptr);
    target->Release();
}

// Clip depth 0.8 lands at 0.25 + 0.8 x 0.25 = 0.45 in a viewport whose depth
// range is 0.25 to 0.5 (0.8 without it). A pre-transformed probe at 0.6 fails
// the depth test there, one at 0.4 passes.
TEST_F(GLShadowSamplingTest, ViewportDepthRangeScalesDepth) {
    Clear(0);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    D3DVIEWPORT9 viewport{0, 0, kSize, kSize, 0.25f, 0.5f};
    device->SetViewport(&viewport);
    DrawClipQuad(0.8f, 0xFFFF0000);
    viewport.MinZ = 0, viewport.MaxZ = 1;
    device->SetViewport(&viewport);
    DrawRect(0, 0, 32, 64, 0xFF00FF00, 0.6f);
    DrawRect(32, 0, 64, 64, 0xFF0000FF, 0.4f);
    EXPECT_EQ(Pixel(16, 32), 0xFF0000u) << "behind the scaled depth";
    EXPECT_EQ(Pixel(48, 32), 0x0000FFu) << "in front of it";
}

} // namespace
