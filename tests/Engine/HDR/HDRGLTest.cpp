// The post-process drawn on the OpenGL back end (headless llvmpipe): float
// targets filled through system-memory copies, passes run, targets read back
// and compared with the effect program's formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "Core/Engine/ZK_Engine.h"
#include "Direct3D/D3D9Control.h"
#include "Direct3D/GL/GLContext.h"
#include "HDR/ZK_HDR.h"
#include "Support/EngineReset.h"
#include "Support/ReadBack.h"
#include "Support/RecordingEngine.h"

#include "Engine/HDR/HDRProbe.h"
#include "Support/RequireOpenGL.h"

namespace {

using namespace Zelkor;
namespace D3D9 = Platform::D3D9;
using Pixel4 = std::function<D3DXVECTOR4(int x, int y)>;

// Runs the HDR passes on a real OpenGL device and compares the resulting texels with values worked
// out by hand. SetUp opens the window, the viewport, ZK.HDR and a scene, which stays open for the
// whole test. A test fills float textures, runs single steps through ZKHDRProbe or a full
// BeginFrame and EndFrame, then reads a texture or the back buffer. With this size the
// quarter-size scene is 16 x 16.
constexpr int kSize = 64;

// Converts a float to a 16-bit half by moving the exponent bias from 127 to 15. For 0.5 the
// exponent is 126 - 127 + 15 = 14, giving 0x3800. Values too small for a normal half become signed
// zero, and values too large become the largest finite half, 65504.
uint16_t ToHalf(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    const uint32_t sign = (bits >> 16) & 0x8000;
    const int exponent = int((bits >> 23) & 0xFF) - 127 + 15;
    if (f == 0.0f || exponent <= 0)
        return uint16_t(sign);
    if (exponent >= 31)
        return uint16_t(sign | 0x7BFF);
    // The low 13 mantissa bits are cut off, so values round toward zero.
    return uint16_t(sign | (exponent << 10) | ((bits >> 13) & 0x3FF));
}

// Inverse of ToHalf for normal values: 0x3C00 has exponent 15 and mantissa 0, so it gives 1024 *
// 2^-10 = 1. Exponent 0 is read as a subnormal, without the hidden bit. Exponent 31 gets no
// special treatment, so infinity and NaN patterns come out as finite numbers.
float FromHalf(uint16_t h) {
    const int exponent = (h >> 10) & 0x1F, mantissa = h & 0x3FF;
    const float value = exponent == 0 ? std::ldexp(float(mantissa), -24)
                                      : std::ldexp(float(mantissa | 0x400), exponent - 25);
    return h & 0x8000 ? -value : value;
}

class HDRGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_OPENGL();
        window = RecordingEngine::StartOpenGL(Size(), Size());
        ASSERT_NE(window, nullptr);
        // The viewport takes inclusive corners, hence the size minus one.
        viewport.Open(0, 0, Size() - 1, Size() - 1);
        viewport.SetActive();
        ZK.HDR.Initialize(&viewport);
        ASSERT_TRUE(ZK.HDR.IsInitialized());
        ASSERT_EQ(ZK.Device->BeginScene(), D3D_OK);
    }
    void TearDown() override {
        // The window is still null if SetUp ended before the engine started; then there is nothing
        // to undo.
        if (!window)
            return;
        ZK.Device->EndScene();
        // The HDR targets are freed while the device still exists, so this comes before the engine
        // stops.
        ZK.HDR.Free();
        RecordingEngine::Stop(window);
    }

    // Writes every texel of a float texture's level 0 (one or four channels).
    void Fill(IDirect3DTexture9* texture, const Pixel4& pixel) {
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(0, &desc);
        IDirect3DSurface9 *copy = nullptr, *level = nullptr;
        // UpdateSurface copies from system memory and needs equal formats on both sides, so the
        // copy takes its size and format from the texture.
        ASSERT_EQ(ZK.Device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format,
                                                         D3DPOOL_SYSTEMMEM, &copy, nullptr),
                  D3D_OK);
        D3DLOCKED_RECT locked{};
        copy->LockRect(&locked, nullptr, 0);
        for (UINT y = 0; y < desc.Height; ++y)
            for (UINT x = 0; x < desc.Width; ++x) {
                const D3DXVECTOR4 v = pixel(int(x), int(y));
                // Rows are found through Pitch, which may be larger than the width times the texel
                // size.
                BYTE* row = static_cast<BYTE*>(locked.pBits) + y * locked.Pitch;
                // R32F takes only x. Any other format is written as four halves, eight bytes a
                // texel, so an 8-bit target must not be passed here even though Read accepts one.
                if (desc.Format == D3DFMT_R32F) {
                    std::memcpy(row + x * 4, &v.x, 4);
                } else {
                    const uint16_t h[4] = {ToHalf(v.x), ToHalf(v.y), ToHalf(v.z), ToHalf(v.w)};
                    std::memcpy(row + x * 8, h, 8);
                }
            }
        copy->UnlockRect();
        texture->GetSurfaceLevel(0, &level);
        ASSERT_EQ(ZK.Device->UpdateSurface(copy, nullptr, level, nullptr), D3D_OK);
        level->Release();
        copy->Release();
    }
    // Reads texel (x, y) of a float texture's level 0.
    D3DXVECTOR4 Read(IDirect3DTexture9* texture, UINT x, UINT y) {
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(0, &desc);
        IDirect3DSurface9 *copy = nullptr, *level = nullptr;
        // EXPECT is used because gtest's fatal ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_EQ(ZK.Device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format,
                                                         D3DPOOL_SYSTEMMEM, &copy, nullptr),
                  D3D_OK);
        texture->GetSurfaceLevel(0, &level);
        // GetRenderTargetData needs a system-memory surface of the same size and format, which is
        // why a new copy is made for each texel read.
        EXPECT_EQ(ZK.Device->GetRenderTargetData(level, copy), D3D_OK);
        level->Release();
        D3DLOCKED_RECT locked{};
        copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
        const BYTE* row = static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch;
        D3DXVECTOR4 v(0, 0, 0, 0);
        if (desc.Format == D3DFMT_R32F) {
            std::memcpy(&v.x, row + x * 4, 4);
        } else if (desc.Format == D3DFMT_A8R8G8B8) {
            // A8R8G8B8 lies in memory as blue, green, red, alpha, so red is byte 2. The bytes are
            // scaled to the range 0 to 1.
            v = {row[x * 4 + 2] / 255.0f, row[x * 4 + 1] / 255.0f, row[x * 4] / 255.0f,
                 row[x * 4 + 3] / 255.0f};
        } else {
            uint16_t h[4];
            std::memcpy(h, row + x * 8, 8);
            v = {FromHalf(h[0]), FromHalf(h[1]), FromHalf(h[2]), FromHalf(h[3])};
        }
        copy->UnlockRect();
        copy->Release();
        return v;
    }
    D3DCOLOR BackPixel(UINT x, UINT y) {
        return ReadBack::Pixel(ZK.Device, ZK.BackBufferRenderTarget.Surface.Surface, x, y);
    }

    // Called from SetUp, when the object is fully built, so an override in a derived fixture takes
    // effect.
    virtual int Size() const { return kSize; }

    HWND window = nullptr;
    ZKViewport viewport;
};

// A back buffer four times the luminance target, so that the first luminance
// step reads the quarter-size scene texel for texel.
class HDRLuminanceGLTest : public HDRGLTest {
protected:
    int Size() const override { return 256; }
};

TEST_F(HDRGLTest, DownScaleGivesExactBlockMeans) {
    ZKHighDynamicRange& hdr = ZK.HDR;
    // Every 4 x 4 block holds 16 different values: its mean is known exactly.
    Fill(hdr.MainTexture, [](int x, int y) {
        // The values are multiples of 1/8 up to 31.875, and 63.75 when doubled, so half floats
        // hold them exactly and the conversion adds no error to the mean.
        const float v = float((x % 4) + 4 * (y % 4)) * 0.125f + float(x / 4 + y / 4);
        return D3DXVECTOR4(v, 2 * v, 0.5f, 1);
    });
    ZKHDRProbe::Scale(hdr);
    for (auto [bx, by] : {std::pair{0, 0}, {1, 0}, {0, 1}, {15, 15}, {7, 9}}) {
        // The mean of 0 to 15 is 7.5. Block (15, 15) gives 0.9375 + 30 = 30.9375.
        const float mean = 7.5f * 0.125f + float(bx + by);
        const D3DXVECTOR4 v = Read(hdr.ScaledTexture, UINT(bx), UINT(by));
        EXPECT_NEAR(v.x, mean, mean * 0.002f) << bx << "," << by;
        EXPECT_NEAR(v.y, 2 * mean, mean * 0.004f) << bx << "," << by;
        EXPECT_NEAR(v.z, 0.5f, 0.001f);
    }
}

TEST_F(HDRLuminanceGLTest, LuminanceChainGivesTheGeometricMean) {
    ZKHighDynamicRange& hdr = ZK.HDR;
    Fill(hdr.MainTexture, [](int x, int) {
        // Equal halves of 0.5 and 2 tell the two kinds of mean apart: the geometric mean is 1, the
        // arithmetic one 1.25.
        const float v = x < 128 ? 0.5f : 2.0f;
        return D3DXVECTOR4(v, v, v, 1);
    });
    ZKHDRProbe::Scale(hdr);
    // Measuring reads the scaled scene, so Scale has to run first.
    ZKHDRProbe::Measure(hdr);
    const float measured = Read(hdr.ToneMapTextures[0], 0, 0).x;
    EXPECT_NEAR(measured, 1.0f, 0.01f); // sqrt(0.5 * 2)
}

TEST_F(HDRGLTest, AdaptationFollowsItsFormulaAndStartsFromBlack) {
    ZKHighDynamicRange& hdr = ZK.HDR;
    // The step swaps current and last: the value put in "current" is last.
    Fill(hdr.AdaptedLuminanceCurTexture, [](int, int) { return D3DXVECTOR4(0.2f, 0, 0, 0); });
    Fill(hdr.ToneMapTextures[0], [](int, int) { return D3DXVECTOR4(1.4f, 0, 0, 0); });
    ZK.Timer.TicksPerSecond = 60.0f;
    ZK.Timer.LastTicks = 6.0f; // 0.1 s
    ZKHDRProbe::Adapt(hdr, false);
    // The exponent is the elapsed 0.1 s times 30. 0.999^3 is about 0.9970, so the value moves by
    // 1.2 * 0.0030 to about 0.2036. That change is some 36 times the tolerance below.
    const float expected = 0.2f + (1.4f - 0.2f) * (1.0f - std::pow(0.999f, 3.0f));
    EXPECT_NEAR(Read(hdr.AdaptedLuminanceCurTexture, 0, 0).x, expected, 1e-4f);
    // Right after a rebuild the measured value is ignored: the last one was
    // cleared, so the result is 0.
    Fill(hdr.AdaptedLuminanceLastTexture, [](int, int) { return D3DXVECTOR4(0, 0, 0, 0); });
    ZKHDRProbe::Adapt(hdr, true);
    // The measured 1.4 is still in ToneMapTextures[0], so an exact 0 shows that it had no share in
    // the result.
    EXPECT_EQ(Read(hdr.AdaptedLuminanceCurTexture, 0, 0).x, 0.0f);
}

TEST_F(HDRGLTest, FinalImageWithoutToneMapIsTheSceneAndWithItTheFormula) {
    ZKHighDynamicRange& hdr = ZK.HDR;
    // Glare, tone mapping and blue shift are off, so the scene should reach the back buffer
    // unchanged.
    hdr.SetGlareType(ZK_GLARE_DISABLE);
    hdr.EnableToneMap = 0;
    hdr.EnableBlueShift = 0;
    hdr.BeginFrame();
    Fill(hdr.MainTexture, [](int x, int) {
        return x < 32 ? D3DXVECTOR4(0.25f, 0.5f, 0.75f, 1) : D3DXVECTOR4(0.1f, 0.2f, 0.3f, 1);
    });
    hdr.EndFrame();
    // Allows two steps of 255 per channel for rounding.
    auto near = [](D3DCOLOR c, int r, int g, int b) {
        return std::abs(int((c >> 16) & 255) - r) <= 2 && std::abs(int((c >> 8) & 255) - g) <= 2 &&
               std::abs(int(c & 255) - b) <= 2;
    };
    // 0.25, 0.5 and 0.75 times 255 round to 64, 128 and 191.
    EXPECT_TRUE(near(BackPixel(5, 5), 64, 128, 191)) << std::hex << BackPixel(5, 5);
    EXPECT_TRUE(near(BackPixel(31, 60), 64, 128, 191)) << std::hex << BackPixel(31, 60);
    // Columns 31 and 32 lie on either side of the colour edge, so a final image that was shifted
    // or blurred would fail here.
    EXPECT_TRUE(near(BackPixel(32, 60), 26, 51, 77)) << std::hex << BackPixel(32, 60);

    // Tone mapping with a manual exposure of 1 and a key of 1: c / (1.001 + c).
    hdr.EnableToneMap = 1;
    hdr.EnableManualExposure = 1;
    hdr.ManualExposure = 1.0f;
    hdr.MiddleGray = 1.0f;
    hdr.BeginFrame();
    Fill(hdr.MainTexture, [](int, int) { return D3DXVECTOR4(3.0f, 1.0f, 0.5f, 1); });
    hdr.EndFrame();
    // Dividing by 1.001 first gives the same as c / (1.001 + c). For 3.0, x is about 2.997 and the
    // result is 0.7498 * 255, rounded to 191.
    auto mapped = [](float c) {
        const float x = c / 1.001f;
        return int(std::lround(x / (1 + x) * 255));
    };
    EXPECT_TRUE(near(BackPixel(10, 10), mapped(3.0f), mapped(1.0f), mapped(0.5f)))
        << std::hex << BackPixel(10, 10);
}

TEST_F(HDRGLTest, OneBrightPixelSpreadsIntoBloomAndFourStarStreaks) {
    ZKHighDynamicRange& hdr = ZK.HDR;
    auto scene = [](int x, int y) {
        // The spot covers exactly one 4 x 4 block, so scaling down turns it into a single texel,
        // 32 / 4 = 8. The value 2000 is also within the range of a half.
        const bool bright = x >= 32 && x < 36 && y >= 32 && y < 36;
        return bright ? D3DXVECTOR4(2000, 2000, 2000, 1) : D3DXVECTOR4(0, 0, 0, 1);
    };
    hdr.EnableManualExposure = 1;
    hdr.SetGlareType(ZK_GLARE_CAMERA);
    for (int frame = 0; frame < 2; ++frame) { // the key reaches the bright pass a frame late
        hdr.BeginFrame();
        Fill(hdr.MainTexture, scene);
        hdr.EndFrame();
    }
    // Star targets are 16 x 16 here; the spot is texel (8, 8).
    const float centre = Read(hdr.StarTextures[0], 8, 8).x;
    // Samples four texels below and four texels to the right of the spot, where the streaks of an
    // upright cross pass.
    const float along = Read(hdr.StarTextures[0], 8, 12).x + Read(hdr.StarTextures[0], 12, 8).x;
    const float diagonal = Read(hdr.StarTextures[0], 12, 12).x;
    EXPECT_GT(centre, 0.0f);
    EXPECT_GT(along, 0.0f);
    // The diagonal lies between the streaks. Staying under five percent of the streak values
    // separates a star from an even round blur.
    EXPECT_LT(diagonal, along * 0.05f);
    EXPECT_GT(Read(hdr.BloomTextures[0], 4, 4).x, 0.0f); // 8 x 8 bloom, the spot at (4, 4)
    // Two texels away from the spot, so light here shows that the bloom has spread.
    EXPECT_GT(Read(hdr.BloomTextures[0], 4, 6).x, 0.0f);

    hdr.SetGlareType(ZK_GLARE_NATURAL);
    hdr.BeginFrame();
    Fill(hdr.MainTexture, scene);
    hdr.EndFrame();
    EXPECT_GT(Read(hdr.BloomTextures[0], 4, 4).x, 0.0f);
    // The camera glare left streaks in this texture. An exact zero shows that they do not survive
    // the change to a glare without a star.
    EXPECT_EQ(Read(hdr.StarTextures[0], 8, 8).x, 0.0f);
}

TEST_F(HDRGLTest, ABackBufferChangeRebuildsEveryTargetAndStartsAdaptationFromBlack) {
    ZKHighDynamicRange& hdr = ZK.HDR;
    hdr.BeginFrame();
    hdr.EndFrame();
    // Both textures get a value other than zero because the adaptation step swaps them; whichever
    // one survived a missing rebuild would show in the final check.
    Fill(hdr.AdaptedLuminanceLastTexture, [](int, int) { return D3DXVECTOR4(5, 0, 0, 0); });
    Fill(hdr.AdaptedLuminanceCurTexture, [](int, int) { return D3DXVECTOR4(5, 0, 0, 0); });
    IDirect3DTexture9* oldMain = hdr.MainTexture;
    // The extra reference keeps the old texture alive, so a new one cannot be given the same
    // address and the pointer comparison below stays meaningful.
    oldMain->AddRef();
    hdr.BackBufferSurface = nullptr; // as after a re-created device
    hdr.BeginFrame();
    hdr.EndFrame();
    EXPECT_NE(hdr.MainTexture, oldMain);
    oldMain->Release();
    // Targets added by the rebuild without removing the old ones would raise this count.
    EXPECT_EQ(ZK.Textures.GetNumResources(), 26);
    EXPECT_EQ(hdr.BackBufferSurface, ZK.BackBufferRenderTarget.Surface.Surface);
    EXPECT_EQ(Read(hdr.AdaptedLuminanceCurTexture, 0, 0).x, 0.0f);
}

} // namespace
