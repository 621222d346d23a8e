// The OpenGL back end's drawing scale (ORVANE_DRAW_SCALE): targets drawn
// smaller than the device says, viewports, scissors and clears aimed at the
// smaller image, and every read-back at the full size with the same picture
// at the lower resolution.
#include "GLFixture.h"

#include <cstdlib>
#include <vector>

using namespace GLTesting;
using Platform::D3D9::GL::DrawScaleFromEnvironment;
using Platform::D3D9::GL::ImageScale;

namespace {

// A null value and an empty one are different inputs: null removes the variable, "" leaves it set
// with no text. Both must give scale 1.
struct EnvironmentCase {
    const char* name;
    const char* value; // nullptr: unset
    UINT scale;
};

class DrawScaleEnvironment : public ::testing::TestWithParam<EnvironmentCase> {
protected:
    // The environment belongs to the whole process, so a value left behind would reach tests that
    // run later in it.
    void TearDown() override { unsetenv("ORVANE_DRAW_SCALE"); }
};

TEST_P(DrawScaleEnvironment, NamesAWholeScaleOrNone) {
    const EnvironmentCase& c = GetParam();
    if (c.value)
        setenv("ORVANE_DRAW_SCALE", c.value, 1);
    else
        unsetenv("ORVANE_DRAW_SCALE");
    EXPECT_EQ(DrawScaleFromEnvironment(), c.scale);
}

// 16 is the largest value accepted here; 17 falls back to 1 instead of being held at 16. Signs,
// fractions and words also give 1, and so does "0004", although its number alone would be in
// range.
INSTANTIATE_TEST_SUITE_P(
    Values, DrawScaleEnvironment,
    ::testing::Values(EnvironmentCase{"unset", nullptr, 1}, EnvironmentCase{"empty", "", 1},
                      EnvironmentCase{"one", "1", 1}, EnvironmentCase{"two", "2", 2},
                      EnvironmentCase{"four", "4", 4}, EnvironmentCase{"sixteen", "16", 16},
                      EnvironmentCase{"seventeen", "17", 1}, EnvironmentCase{"negative", "-4", 1},
                      EnvironmentCase{"fraction", "2.5", 1}, EnvironmentCase{"word", "four", 1},
                      EnvironmentCase{"long", "0004", 1}),
    CaseName());

struct RectCase {
    const char* name;
    ImageScale scale;
    RECT from, to;
};

class DrawScaleRect : public ::testing::TestWithParam<RectCase> {};

// Each edge is checked by itself, so a failure shows which side was rounded the wrong way.
TEST_P(DrawScaleRect, MapsEdgesToTheNearestImagePixel) {
    const RectCase& c = GetParam();
    const RECT r = c.scale.Rect(c.from);
    EXPECT_EQ(r.left, c.to.left);
    EXPECT_EQ(r.top, c.to.top);
    EXPECT_EQ(r.right, c.to.right);
    EXPECT_EQ(r.bottom, c.to.bottom);
}

constexpr ImageScale kSame{800, 600, 800, 600};
constexpr ImageScale kQuarter{800, 600, 200, 150};
constexpr ImageScale kOdd{801, 601, 201, 151}; // sides rounded up

// In "rounded", 5, 6, 399 and 302 scale to 1.25, 1.5, 99.75 and 75.5, giving 1, 2, 100 and 76, so
// halves go up. A rectangle that has area keeps at least one pixel: in "thin kept" rows 20 and 21
// both land on 5, and the bottom moves to 6. At the far edge 799 and 800 both land on 200, so the
// left side moves back to 199 and stays inside the image. A rectangle with no width is not
// widened.
INSTANTIATE_TEST_SUITE_P(
    Rects, DrawScaleRect,
    ::testing::Values(RectCase{"unscaled", kSame, {3, 5, 797, 599}, {3, 5, 797, 599}},
                      RectCase{"whole", kQuarter, {0, 0, 800, 600}, {0, 0, 200, 150}},
                      RectCase{"aligned", kQuarter, {400, 300, 800, 600}, {100, 75, 200, 150}},
                      RectCase{"rounded", kQuarter, {5, 6, 399, 302}, {1, 2, 100, 76}},
                      RectCase{"thin kept", kQuarter, {9, 20, 10, 21}, {2, 5, 3, 6}},
                      RectCase{
                          "thin at the edge", kQuarter, {799, 599, 800, 600}, {199, 149, 200, 150}},
                      RectCase{"empty stays empty", kQuarter, {40, 40, 40, 80}, {10, 10, 10, 20}},
                      RectCase{"odd sides", kOdd, {0, 0, 801, 601}, {0, 0, 201, 151}}),
    CaseName());

// A 64x64 device drawn at a quarter of each side (16x16 images).
class GLDrawScaleTest : public GLPixelTest {
protected:
    void SetUp() override {
        // Set before the base set-up runs, so that everything created there already finds the
        // scale in the environment.
        setenv("ORVANE_DRAW_SCALE", "4", 1);
        GLPixelTest::SetUp();
    }
    void TearDown() override {
        // The reverse of SetUp: the variable stays in place until the base fixture has finished.
        GLPixelTest::TearDown();
        unsetenv("ORVANE_DRAW_SCALE");
    }

    // The whole back buffer read back once.
    std::vector<D3DCOLOR> Picture() {
        // EXPECT is used because googletest's ASSERT macros return without a value and cannot
        // stand in a function that returns one.
        EXPECT_EQ(device->GetRenderTargetData(backBuffer, readBack), D3D_OK);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(readBack->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        std::vector<D3DCOLOR> pixels(kSize * kSize);
        // Rows are found through Pitch, which may be larger than kSize * 4; the result is packed,
        // with pixel (x, y) at y * kSize + x.
        for (UINT y = 0; y < kSize; ++y)
            for (UINT x = 0; x < kSize; ++x)
                std::memcpy(&pixels[y * kSize + x],
                            static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
        readBack->UnlockRect();
        // The top byte is dropped so that tests can compare with plain 0xRRGGBB values.
        for (D3DCOLOR& pixel : pixels)
            pixel &= 0xFFFFFF;
        return pixels;
    }

    // A quad over the whole viewport through the transform (clockwise).
    void DrawViewport(D3DCOLOR color) {
        // Corners at -1 and 1 reach the viewport's edges only while the transforms leave positions
        // unchanged; the viewport and scissor then decide what is covered.
        ColorVertex v[4] = {
            {-1, 1, 0.5f, color}, {1, 1, 0.5f, color}, {-1, -1, 0.5f, color}, {1, -1, 0.5f, color}};
        device->SetFVF(kColorFvf);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ColorVertex)), D3D_OK);
    }
};

TEST_F(GLDrawScaleTest, TheDeviceKeepsItsSizeAndReadsBackTheSamePictureInBlocks) {
    D3DSURFACE_DESC desc{};
    backBuffer->GetDesc(&desc);
    EXPECT_EQ(desc.Width, kSize);
    EXPECT_EQ(desc.Height, kSize);
    Clear(0);
    DrawRect(0, 0, 32, 32, 0x00FF0000);
    DrawRect(32, 0, 64, 32, 0x0000FF00);
    DrawRect(0, 32, 32, 64, 0x000000FF);
    // A triangle whose slanted edge a full-size image would draw pixel by pixel.
    ScreenVertex slant[3] = {{32, 32, 0.5f, 1, 0x00FFFF00, 0, 0},
                             {64, 32, 0.5f, 1, 0x00FFFF00, 0, 0},
                             {32, 61, 0.5f, 1, 0x00FFFF00, 0, 0}};
    device->SetFVF(kScreenFvf);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, slant, sizeof(ScreenVertex)), D3D_OK);
    const std::vector<D3DCOLOR> picture = Picture();
    // One sample inside each coloured quadrant, one inside the triangle near its right angle, and
    // (62, 62) beyond the slanted edge, where the clear colour must remain.
    EXPECT_EQ(picture[16 * kSize + 16], 0xFF0000u);
    EXPECT_EQ(picture[16 * kSize + 48], 0x00FF00u);
    EXPECT_EQ(picture[48 * kSize + 16], 0x0000FFu);
    EXPECT_EQ(picture[36 * kSize + 36], 0xFFFF00u);
    EXPECT_EQ(picture[62 * kSize + 62], 0u);
    // Drawn a quarter the size: every 4x4 block is one pixel of the image.
    int blocksBroken = 0;
    // Masking with ~3u gives the block's top left pixel: (38, 45) is compared with (36, 44).
    for (UINT y = 0; y < kSize; ++y)
        for (UINT x = 0; x < kSize; ++x)
            blocksBroken += picture[y * kSize + x] != picture[(y & ~3u) * kSize + (x & ~3u)];
    EXPECT_EQ(blocksBroken, 0);
    // The front buffer's copy is the full size too.
    IDirect3DSurface9* front = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(kSize, kSize, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                  &front, nullptr),
              D3D_OK);
    EXPECT_EQ(device->GetFrontBufferData(0, front), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(front->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    D3DCOLOR value;
    // Row 48, column 16 lies in the blue lower left quadrant, so a copy that was upside down or
    // still 16x16 would not show blue there.
    std::memcpy(&value, static_cast<BYTE*>(locked.pBits) + 48 * locked.Pitch + 16 * 4, 4);
    front->UnlockRect();
    front->Release();
    EXPECT_EQ(value & 0xFFFFFF, 0x0000FFu);
}

struct ViewportCase {
    const char* name;
    D3DVIEWPORT9 viewport;
};

class GLDrawScaleViewport : public GLDrawScaleTest,
                            public ::testing::WithParamInterface<ViewportCase> {};

TEST_P(GLDrawScaleViewport, CoversExactlyTheViewportsPixels) {
    const D3DVIEWPORT9& v = GetParam().viewport;
    // Cleared before the viewport is set, because Direct3D confines Clear to the viewport and the
    // outside has to be black as well.
    Clear(0);
    ASSERT_EQ(device->SetViewport(&v), D3D_OK);
    DrawViewport(0x00FFFFFF);
    const std::vector<D3DCOLOR> picture = Picture();
    int wrong = 0;
    for (UINT y = 0; y < kSize; ++y)
        for (UINT x = 0; x < kSize; ++x) {
            const bool inside = x >= v.X && x < v.X + v.Width && y >= v.Y && y < v.Y + v.Height;
            wrong += picture[y * kSize + x] != (inside ? 0xFFFFFFu : 0u);
        }
    EXPECT_EQ(wrong, 0);
}

// Every position and size is a multiple of 4, so the edges fall between image pixels and the
// comparison can be exact. "one block" becomes the single image pixel (7, 9); the off-centre cases
// would also reveal a flipped vertical axis.
INSTANTIATE_TEST_SUITE_P(Viewports, GLDrawScaleViewport,
                         ::testing::Values(ViewportCase{"whole", {0, 0, 64, 64, 0.f, 1.f}},
                                           ViewportCase{"middle", {16, 16, 32, 32, 0.f, 1.f}},
                                           ViewportCase{"top right", {40, 0, 24, 8, 0.f, 1.f}},
                                           ViewportCase{"bottom strip", {0, 60, 64, 4, 0.f, 1.f}},
                                           ViewportCase{"one block", {28, 36, 4, 4, 0.f, 1.f}}),
                         CaseName());

TEST_F(GLDrawScaleTest, ScissorsAndClearRectanglesAimAtTheSmallerImage) {
    Clear(0);
    // In the image this is {2, 1, 6, 10}, and the clear rectangle below is {10, 11, 15, 13}; both
    // divide evenly by 4.
    const RECT scissor{8, 4, 24, 40};
    device->SetScissorRect(&scissor);
    device->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
    DrawViewport(0x00FF0000);
    device->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
    const D3DRECT rect{40, 44, 60, 52};
    ASSERT_EQ(device->Clear(1, &rect, D3DCLEAR_TARGET, 0x0000FF00, 1.f, 0), D3D_OK);
    const std::vector<D3DCOLOR> picture = Picture();
    int wrong = 0;
    // LONG counters match the signed fields of RECT and D3DRECT. Right and bottom edges are
    // exclusive in both.
    for (LONG y = 0; y < LONG(kSize); ++y)
        for (LONG x = 0; x < LONG(kSize); ++x) {
            D3DCOLOR expected = 0;
            if (x >= scissor.left && x < scissor.right && y >= scissor.top && y < scissor.bottom)
                expected = 0xFF0000;
            if (x >= rect.x1 && x < rect.x2 && y >= rect.y1 && y < rect.y2)
                expected = 0x00FF00;
            wrong += picture[y * kSize + x] != expected;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(GLDrawScaleTest, RenderTargetTexturesAndCopiesKeepTheirPictures) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                    D3DPOOL_DEFAULT, &texture, nullptr),
              D3D_OK);
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &target), D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(0, target), D3D_OK);
    // The texture's own viewport (32x32, set with the target): its right half.
    const D3DVIEWPORT9 half{16, 0, 16, 32, 0.f, 1.f};
    // Clears the whole texture while its full viewport still applies; the left half keeps this
    // blue after the draw.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000080, 1.f, 0),
              D3D_OK);
    ASSERT_EQ(device->SetViewport(&half), D3D_OK);
    DrawViewport(0x00FF8000);
    // Columns 15 and 16 are the two sides of the viewport's edge, and row 31 is the last row.
    EXPECT_EQ(PixelOf(target, 8, 8), 0x000080u);
    EXPECT_EQ(PixelOf(target, 24, 8), 0xFF8000u);
    EXPECT_EQ(PixelOf(target, 16, 31), 0xFF8000u);
    EXPECT_EQ(PixelOf(target, 15, 31), 0x000080u);
    // Copied onto the back buffer's lower half, stretched to its width.
    ASSERT_EQ(device->SetRenderTarget(0, backBuffer), D3D_OK);
    Clear(0);
    const RECT to{0, 32, 64, 64};
    // The 32x32 source fills 64x32, so x doubles and y keeps its scale: (16, 40) comes from (8, 8)
    // and (48, 60) from (24, 28). The black pixel at (16, 8) shows that the copy stays in its
    // rectangle.
    ASSERT_EQ(device->StretchRect(target, nullptr, backBuffer, &to, D3DTEXF_POINT), D3D_OK);
    EXPECT_EQ(Pixel(16, 8), 0u);
    EXPECT_EQ(Pixel(16, 40), 0x000080u);
    EXPECT_EQ(Pixel(48, 60), 0xFF8000u);
    target->Release();
    texture->Release();
}

TEST_F(GLDrawScaleTest, MemoryWrittenIntoATargetIsDrawnSmallerAndReadBackWhole) {
    Clear(0x00102030);
    // ColorFill writes the back buffer's memory, which goes to the smaller image.
    const RECT left{0, 0, 32, 64};
    ASSERT_EQ(device->ColorFill(backBuffer, &left, 0xFF00FF00), D3D_OK);
    DrawRect(48, 48, 64, 64, 0x00FF0000);
    // The three samples show the fill, the earlier clear that the fill must not disturb, and the
    // draw made after it.
    EXPECT_EQ(Pixel(4, 60), 0x00FF00u);
    EXPECT_EQ(Pixel(40, 4), 0x102030u);
    EXPECT_EQ(Pixel(56, 56), 0xFF0000u);
}

// The count must be in full-size pixels. The rectangle covers 8 x 4 = 32 image pixels, each
// standing for 16, which makes the expected 512.
TEST_F(GLDrawScaleTest, OcclusionCountsTheTargetsPixels) {
    IDirect3DQuery9* query = nullptr;
    ASSERT_EQ(device->CreateQuery(D3DQUERYTYPE_OCCLUSION, &query), D3D_OK);
    Clear(0);
    ASSERT_EQ(query->Issue(D3DISSUE_BEGIN), D3D_OK);
    DrawRect(8, 8, 40, 24, 0x00FFFFFF); // 32 x 16 pixels
    ASSERT_EQ(query->Issue(D3DISSUE_END), D3D_OK);
    DWORD pixels = 0;
    // GetData returns S_FALSE until the result is ready; the flush flag pushes queued commands out
    // so that the wait can end.
    while (query->GetData(&pixels, sizeof pixels, D3DGETDATA_FLUSH) == S_FALSE) {
    }
    EXPECT_EQ(pixels, 32u * 16u);
    query->Release();
}

} // namespace
