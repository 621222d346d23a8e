// The post-process: the target sizes, the kernels and texture rectangles, and
// its passes drawn on the OpenGL back end into float targets, read back and
// compared with their formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "Core/Engine/ZK_Engine.h"
#include "Direct3D/GL/GLContext.h"
#include "HDR/ZK_HDR.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Support/EngineReset.h"
#include "Support/RecordingEngine.h"

#include "Engine/HDR/HDRProbe.h"

namespace HDRTestFile {

namespace {

using namespace Zelkor;
namespace D3D9 = Platform::D3D9;

// Checks the post-process's render targets against a table of back-buffer widths, and its sampling
// kernels and texture rectangles against values worked out by hand. The size test starts the
// recording engine, takes the shared ZK.HDR through Initialize, Free and Initialize again, and
// expects g_fatal, filled by RecordFatal, to stay empty. The kernel tests go through ZKHDRProbe
// without an engine, except the rectangle test, which needs a device to create its two textures.
std::vector<std::string> g_fatal;
// Either pointer may be null; building a std::string from null is undefined, so an empty text
// stands in.
void RecordFatal(const char* text, const char* caption) {
    g_fatal.push_back(std::string(text ? text : "") + "|" + (caption ? caption : ""));
}

// ---- Sizes and kernels (no pixels) -----------------------------------------------------

D3DSURFACE_DESC Desc(IDirect3DTexture9* texture) {
    // Zeroed first, so a missing texture reads as width 0 and fails the size check instead of
    // crashing.
    D3DSURFACE_DESC desc{};
    if (texture)
        texture->GetLevelDesc(0, &desc);
    return desc;
}

struct SizeCase {
    int backWidth;
    int crop, main, scaledW, scaledH, brightW, brightH, bloomSrcW, bloomSrcH, bloomW, bloomH;
};

class HDRSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(HDRSizeTest, TargetsFollowTheCroppedBackBuffer) {
    const SizeCase& c = GetParam();
    HWND window = RecordingEngine::Start(c.backWidth, 768);
    ASSERT_NE(window, nullptr);
    ZK.RegisterErrorHandler(RecordFatal);
    ZKHighDynamicRange& hdr = ZK.HDR;
    hdr.Initialize(nullptr);
    ASSERT_TRUE(hdr.IsInitialized());
    EXPECT_EQ(hdr.CropWidth, c.crop);
    EXPECT_EQ(hdr.CropHeight, 768);
    EXPECT_EQ(Desc(hdr.MainTexture).Width, UINT(c.main));
    EXPECT_EQ(Desc(hdr.MainTexture).Format, D3DFMT_A16B16G16R16F);
    EXPECT_EQ(Desc(hdr.ScaledTexture).Width, UINT(c.scaledW));
    EXPECT_EQ(Desc(hdr.ScaledTexture).Height, UINT(c.scaledH));
    for (IDirect3DTexture9* t : {hdr.BrightPassTexture, hdr.StarSourceTexture}) {
        EXPECT_EQ(Desc(t).Width, UINT(c.brightW));
        EXPECT_EQ(Desc(t).Height, UINT(c.brightH));
        EXPECT_EQ(Desc(t).Format, D3DFMT_A8R8G8B8);
    }
    // These carry the two extra texels each way; BloomTextures[0], checked next, does not.
    for (IDirect3DTexture9* t :
         {hdr.BloomSourceTexture, hdr.BloomTextures[1], hdr.BloomTextures[2]}) {
        EXPECT_EQ(Desc(t).Width, UINT(c.bloomSrcW));
        EXPECT_EQ(Desc(t).Height, UINT(c.bloomSrcH));
    }
    EXPECT_EQ(Desc(hdr.BloomTextures[0]).Width, UINT(c.bloomW));
    EXPECT_EQ(Desc(hdr.BloomTextures[0]).Height, UINT(c.bloomH));
    for (IDirect3DTexture9* t : hdr.StarTextures) {
        EXPECT_EQ(Desc(t).Width, UINT(c.scaledW));
        EXPECT_EQ(Desc(t).Format, D3DFMT_A16B16G16R16F);
    }
    // Level i is 4^i texels wide, so index 0 is the single-texel end of the chain.
    const UINT tone[4] = {1, 4, 16, 64};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Desc(hdr.ToneMapTextures[i]).Width, tone[i]);
        EXPECT_EQ(Desc(hdr.ToneMapTextures[i]).Format, D3DFMT_R32F);
    }
    EXPECT_EQ(Desc(hdr.AdaptedLuminanceCurTexture).Width, 1u);
    // Counts every texture registered after Initialize, so adding or dropping a target means
    // changing this number. The zero after Free shows that each of them was given back.
    EXPECT_EQ(ZK.Textures.GetNumResources(), 26);
    hdr.Free();
    EXPECT_FALSE(hdr.IsInitialized());
    EXPECT_EQ(ZK.Textures.GetNumResources(), 0);
    EXPECT_EQ(ZK.MaterialEffects.GetNumResources(), 0);
    hdr.Initialize(nullptr); // works again as on a new object
    EXPECT_TRUE(hdr.IsInitialized());
    EXPECT_TRUE(g_fatal.empty());
    ZK.RegisterErrorHandler(nullptr);
    RecordingEngine::Stop(window);
}

// Both widths crop to 1024, so only the main texture differs and keeps the full 1030. Scaled is a
// quarter, 1024/4 = 256 by 768/4 = 192, and the bright pass adds 2 each way. Bloom is an eighth,
// 128 by 96, and its source again adds 2.
INSTANTIATE_TEST_SUITE_P(
    BackBuffers, HDRSizeTest,
    ::testing::Values(SizeCase{1024, 1024, 1024, 256, 192, 258, 194, 130, 98, 128, 96},
                      SizeCase{1030, 1024, 1030, 256, 192, 258, 194, 130, 98, 128, 96}));

TEST(HDRKernelTest, GaussBlurOn100x100) {
    // The expected values fit the 13 taps with |x| + |y| <= 2, taken column by column: 1 + 3 + 5 +
    // 3 + 1. The first is x = -2, or -2/100 = -0.02, and the centre has index 1 + 3 + 2 = 6.
    D3DXVECTOR2 offsets[16] = {};
    D3DXVECTOR4 weights[16] = {};
    ZKHDRProbe::Blur(100, 100, offsets, weights, 1.5f);
    EXPECT_FLOAT_EQ(offsets[0].x, -0.02f);
    EXPECT_FLOAT_EQ(offsets[0].y, 0.0f);
    EXPECT_FLOAT_EQ(offsets[6].x, 0.0f);
    EXPECT_FLOAT_EQ(offsets[6].y, 0.0f);
    float sum = 0.0f;
    for (int i = 0; i < 13; ++i) {
        sum += weights[i].x;
        EXPECT_EQ(weights[i].x, weights[i].w);
        if (i != 6) {
            EXPECT_LT(weights[i].x, weights[6].x);
        }
    }
    // The weights are normalised before the multiplier is applied, so they add up to the
    // multiplier itself.
    EXPECT_NEAR(sum, 1.5f, 1e-5f);
    // Still zero from the initialiser: nothing is written past the thirteenth tap.
    EXPECT_EQ(weights[13].x, 0.0f);
    // The peak is 1/sqrt(2 pi), the one-dimensional factor, although the function takes x and y;
    // 1/(2 pi) would give 0.159.
    EXPECT_NEAR(ZKHDRProbe::Gauss(0, 0, 1), 0.3989423f, 1e-6f);
}

TEST(HDRKernelTest, BloomMirrorsItsTaps) {
    float offsets[15] = {};
    D3DXVECTOR4 weights[16] = {};
    ZKHDRProbe::Bloom(50, offsets, weights, 3.0f, 2.0f);
    EXPECT_EQ(offsets[0], 0.0f);
    EXPECT_FLOAT_EQ(weights[0].x, 2.0f * ZKHDRProbe::Gauss(0, 0, 3));
    // Slots 1 to 7 hold the positive side and 8 to 14 its mirror: slot 3 is 3/50 = 0.06 and slot
    // 10 is -0.06. Unlike the 5x5 blur, the weights are plain multiplier times Gaussian, not
    // normalised.
    for (int i = 1; i < 8; ++i) {
        EXPECT_FLOAT_EQ(offsets[i], i / 50.0f);
        EXPECT_EQ(offsets[i + 7], -offsets[i]);
        EXPECT_EQ(weights[i + 7].x, weights[i].x);
        EXPECT_FLOAT_EQ(weights[i].y, 2.0f * ZKHDRProbe::Gauss(float(i), 0, 3));
    }
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(weights[i].w, 1.0f);
}

TEST(HDRKernelTest, DownScaleOffsets) {
    D3DXVECTOR2 four[16], two[4];
    ZKHDRProbe::Down4(64, 32, four);
    // Taps run row by row around the centre, tap i at (i % 4 - 1.5, i / 4 - 1.5) texels. Tap 7 is
    // column 3, row 1, hence (1.5/64, -0.5/32).
    EXPECT_FLOAT_EQ(four[0].x, -1.5f / 64);
    EXPECT_FLOAT_EQ(four[0].y, -1.5f / 32);
    EXPECT_FLOAT_EQ(four[7].x, 1.5f / 64);
    EXPECT_FLOAT_EQ(four[7].y, -0.5f / 32);
    EXPECT_FLOAT_EQ(four[15].y, 1.5f / 32);
    ZKHDRProbe::Down2(10, 20, two);
    // The same order with half-texel steps: tap 1 is 0.5/10 to the right, tap 2 is 0.5/20 down.
    EXPECT_FLOAT_EQ(two[1].x, 0.05f);
    EXPECT_FLOAT_EQ(two[2].y, 0.025f);
}

TEST(HDRKernelTest, TextureCoordsFromBothRectangles) {
    HWND window = RecordingEngine::Start(64, 64);
    ASSERT_NE(window, nullptr);
    IDirect3DTexture9 *source = nullptr, *destination = nullptr;
    ASSERT_EQ(
        ZK.Device->CreateTexture(100, 50, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &source, nullptr),
        D3D_OK);
    ASSERT_EQ(ZK.Device->CreateTexture(20, 10, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &destination,
                                       nullptr),
              D3D_OK);
    ZKHighDynamicRange hdr;
    const RECT s{10, 5, 90, 45}, d{1, 1, 19, 9};
    CoordRect c{};
    ASSERT_EQ(ZKHDRProbe::Coords(hdr, source, &s, destination, &d, &c), S_OK);
    // Each source edge, as a fraction of the source, moves outwards by the destination's inset as
    // a fraction of the destination. Left is 10/100 - 1/20 = 0.05, top 5/50 - 1/10 = 0, right
    // 90/100 + (20 - 19)/20 = 0.95 and bottom 45/50 + (10 - 9)/10 = 1.
    EXPECT_FLOAT_EQ(c.fLeftU, 0.1f - 0.05f);
    EXPECT_NEAR(c.fTopV, 0.0f, 1e-7f);
    EXPECT_FLOAT_EQ(c.fRightU, 0.9f + 0.05f);
    EXPECT_FLOAT_EQ(c.fBottomV, 0.9f + 0.1f);
    EXPECT_EQ(ZKHDRProbe::Coords(hdr, nullptr, &s, destination, &d, &c), E_INVALIDARG);
    EXPECT_EQ(ZKHDRProbe::Coords(hdr, source, nullptr, destination, nullptr, nullptr),
              E_INVALIDARG);
    // Created straight from the device, so these references belong to the test and are dropped
    // before the engine stops.
    source->Release();
    destination->Release();
    RecordingEngine::Stop(window);
}

} // namespace

} // namespace HDRTestFile
