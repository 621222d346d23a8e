// ID3DXFont's pixels on the OpenGL back end (headless): the text lands inside
// its rectangle where the alignment flags put it, word breaks make lines,
// clipping cuts at the rectangle and DT_NOCLIP does not, DT_CALCRECT draws
// nothing and bounds what a draw covers, the colour and its alpha reach the
// pixels.
#include "D3DX/Font/D3DX9Font.h"
#include "Platform/Direct3D/GL/GLFixture.h"

#include <algorithm>
#include <vector>

namespace {

using GLTesting::kSize;

// Starts inverted, so the first lit pixel replaces the four edges through min and max, and an
// untouched box stays empty with right at -1. As right and bottom are inclusive, a test compares
// them with a RECT's exclusive edges by "less than", or adds 1 first.
struct Box {
    int left = kSize, top = kSize, right = -1, bottom = -1; // inclusive; empty when right < left
    bool Empty() const { return right < left; }
};

// Fonts come from MakeFont and stay owned by the fixture, so the tests here never release one. A
// test draws, then reads the back buffer through Pixels or Lit.
class FontPixelTest : public GLTesting::GLPixelTest {
protected:
    // A skip or fatal failure in the base SetUp only leaves that function, so it is checked here
    // before Clear uses the device. The black clear makes an untouched pixel read as 0.
    void SetUp() override {
        GLPixelTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Clear(0xFF000000);
    }
    // The fonts go before the base tear-down because they were created on its device.
    void TearDown() override {
        for (ID3DXFont* f : fonts)
            f->Release();
        GLPixelTest::TearDown();
    }
    // A failed creation is recorded but does not stop the test: null comes back, which is why
    // callers assert on the result.
    ID3DXFont* MakeFont(INT height, UINT weight = FW_BOLD) {
        ID3DXFont* made = nullptr;
        EXPECT_EQ(D3DXCreateFontA(device, height, 0, weight, 1, FALSE, DEFAULT_CHARSET,
                                  OUT_TT_ONLY_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "DejaVu Sans",
                                  &made),
                  D3D_OK);
        if (made)
            fonts.push_back(made);
        return made;
    }
    // The back buffer once, as 0xRRGGBB values.
    std::vector<D3DCOLOR> Pixels() {
        std::vector<D3DCOLOR> out(kSize * kSize);
        // The render target is copied to the readBack surface first, and that copy is what gets
        // locked and read.
        EXPECT_EQ(device->GetRenderTargetData(backBuffer, readBack), D3D_OK);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(readBack->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (UINT y = 0; y < kSize; ++y)
            for (UINT x = 0; x < kSize; ++x) {
                D3DCOLOR value;
                // Rows are found through Pitch, which may be larger than the row's pixels, and
                // each pixel takes four bytes.
                std::memcpy(&value, static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
                // The top byte is dropped, so image comparisons look at colour alone and the
                // 0xFF000000 clear becomes 0.
                out[y * kSize + x] = value & 0xFFFFFF;
            }
        readBack->UnlockRect();
        return out;
    }
    // Pixels with any channel above the threshold.
    Box Lit(int threshold = 64) {
        // One copy serves the whole scan; calling Pixels for each pixel would read the surface
        // back again every time.
        const std::vector<D3DCOLOR> pixels = Pixels();
        Box box;
        for (int y = 0; y < static_cast<int>(kSize); ++y)
            for (int x = 0; x < static_cast<int>(kSize); ++x) {
                const D3DCOLOR c = pixels[y * kSize + x];
                // The brightest channel decides, so pure red counts as much as white. c >> 16
                // needs no mask since Pixels removed the top byte. The comparison is strict: the
                // default ignores faint edge pixels up to 64, while Lit(0) finds any pixel that is
                // not black.
                if (static_cast<int>(std::max({c & 255, (c >> 8) & 255, c >> 16})) > threshold) {
                    box.left = std::min(box.left, x);
                    box.right = std::max(box.right, x);
                    box.top = std::min(box.top, y);
                    box.bottom = std::max(box.bottom, y);
                }
            }
        return box;
    }
    // No threshold here: the faintest edge pixel makes a row lit, so a false result means the row
    // is wholly black.
    bool RowLit(const std::vector<D3DCOLOR>& pixels, int y) {
        for (UINT x = 0; x < kSize; ++x)
            if (pixels[y * kSize + x] != 0)
                return true;
        return false;
    }
    // Clears first, so the box belongs to this text alone. The rectangle is taken by value because
    // DrawTextA wants a pointer it may write through, and callers go on comparing with their own
    // copy.
    Box DrawAndFind(ID3DXFont* f, const char* text, RECT rect, DWORD format,
                    D3DCOLOR color = 0xFFFFFFFF) {
        Clear(0xFF000000);
        EXPECT_GT(f->DrawTextA(nullptr, text, -1, &rect, format, color), 0);
        return Lit();
    }

    // Holds one reference for each font made, given up in TearDown.
    std::vector<ID3DXFont*> fonts;
};

// format leaves out DT_SINGLELINE; the test adds it to both the measure and the draw.
struct AlignCase {
    const char* name;
    DWORD format;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one the fixture already has.
class FontAlignment : public FontPixelTest, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(FontAlignment, TextSitsInsideItsRectangleOnTheFlaggedSide) {
    ID3DXFont* f = MakeFont(16);
    ASSERT_NE(f, nullptr);
    const RECT rect{6, 6, 58, 58}; // 52 x 52
    const DWORD format = GetParam().format;
    // DT_CALCRECT writes its result into the rectangle, so a copy is measured and rect keeps the
    // limits for the draw.
    RECT measure = rect;
    f->DrawTextA(nullptr, "HI", -1, &measure, DT_CALCRECT | DT_SINGLELINE, 0);
    // The sum of the advances, not of the ink: it gives the cell that the checks below place in
    // the rectangle.
    const int width = measure.right - measure.left;
    const Box box = DrawAndFind(f, "HI", rect, format | DT_SINGLELINE);
    ASSERT_FALSE(box.Empty());
    EXPECT_GE(box.left, rect.left);
    EXPECT_LT(box.right, rect.right);
    EXPECT_GE(box.top, rect.top);
    EXPECT_LT(box.bottom, rect.bottom);
    // "HI" has upright stems: its ink starts and ends within two pixels of its cell.
    int cellLeft = rect.left;
    // With a width of 20, a centred cell starts at 6 + (52 - 20) / 2 = 22 and a right-aligned one
    // at 58 - 20 = 38. DT_LEFT and DT_TOP are zero and cannot be tested as bits, so they are what
    // remains when no other flag is set.
    if (format & DT_CENTER)
        cellLeft = rect.left + (52 - width) / 2;
    else if (format & DT_RIGHT)
        cellLeft = rect.right - width;
    EXPECT_NEAR(box.left, cellLeft, 2);
    // box.right is the last lit column, so 1 is added to compare it with the cell's exclusive end.
    EXPECT_NEAR(box.right + 1, cellLeft + width, 3);
    // The capitals stand on the baseline: their bottom is the ascent below the cell's top.
    TEXTMETRICA tm{};
    f->GetTextMetricsA(&tm);
    int cellTop = rect.top;
    if (format & DT_VCENTER)
        cellTop = rect.top + (52 - tm.tmHeight) / 2;
    else if (format & DT_BOTTOM)
        cellTop = rect.bottom - tm.tmHeight;
    // Exact, unlike the horizontal checks: "H" and "I" have no descender, so their last lit row is
    // the one just above the baseline.
    EXPECT_EQ(box.bottom + 1, cellTop + tm.tmAscent);
}

// Each case moves the text along one axis or both. A case that names only one axis also checks
// that the other stays at the left or the top.
INSTANTIATE_TEST_SUITE_P(Flags, FontAlignment,
                         ::testing::Values(AlignCase{"left_top", DT_LEFT | DT_TOP},
                                           AlignCase{"centre", DT_CENTER},
                                           AlignCase{"right", DT_RIGHT},
                                           AlignCase{"vcentre", DT_VCENTER},
                                           AlignCase{"bottom_right", DT_BOTTOM | DT_RIGHT},
                                           AlignCase{"centre_vcentre", DT_CENTER | DT_VCENTER}),
                         GLTesting::CaseName());

TEST_F(FontPixelTest, WordBreakMakesASecondLine) {
    ID3DXFont* f = MakeFont(14);
    ASSERT_NE(f, nullptr);
    TEXTMETRICA tm{};
    f->GetTextMetricsA(&tm);
    // Measured from an empty rectangle, so right is simply the text's width.
    RECT one{0, 0, 0, 0};
    f->DrawTextA(nullptr, "HH", -1, &one, DT_CALCRECT, 0);
    RECT both{0, 0, 0, 0};
    f->DrawTextA(nullptr, "HH HH", -1, &both, DT_CALCRECT, 0);
    // Guards the set-up: the rectangle below holds one word with 4 pixels to spare, and must be
    // too narrow for both or no break would be needed.
    ASSERT_LT(one.right + 4, both.right);
    const RECT rect{2, 2, 2 + one.right + 4, 62};

    // The cast relies on a draw without DT_CALCRECT leaving the rectangle as it was, since rect is
    // const and is read again below. The returned height covers both lines.
    EXPECT_EQ(
        f->DrawTextA(nullptr, "HH HH", -1, const_cast<RECT*>(&rect), DT_WORDBREAK, 0xFFFFFFFF),
        2 * tm.tmHeight);
    const std::vector<D3DCOLOR> broken = Pixels();
    // Ink in both lines' capital bands, nothing between them.
    const int base1 = rect.top + tm.tmAscent, base2 = base1 + tm.tmHeight;
    EXPECT_TRUE(RowLit(broken, base1 - 2));
    EXPECT_TRUE(RowLit(broken, base2 - 2));
    EXPECT_FALSE(RowLit(broken, base1 + 1));

    Clear(0xFF000000);
    RECT unbroken = rect;
    // The same text and rectangle without DT_WORDBREAK. DT_NOCLIP is needed for the overflow to
    // reach the buffer, where Lit can find it.
    EXPECT_EQ(f->DrawTextA(nullptr, "HH HH", -1, &unbroken, DT_LEFT | DT_NOCLIP, 0xFFFFFFFF),
              tm.tmHeight);
    const Box box = Lit();
    // Ink ending at the first baseline shows that no second line was drawn.
    EXPECT_LT(box.bottom, base1 + 1);
    EXPECT_GE(box.right, rect.right); // one line, past the rectangle
}

TEST_F(FontPixelTest, ClippingCutsAtTheRectangleUnlessNoClip) {
    ID3DXFont* f = MakeFont(40);
    ASSERT_NE(f, nullptr);
    // Twenty pixels each way for letters of a 40 pixel line: centred, they overflow on both sides,
    // so both the left and right cuts are tested.
    const RECT rect{20, 20, 40, 40};
    const Box clipped = DrawAndFind(f, "WWW", rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ASSERT_FALSE(clipped.Empty());
    EXPECT_GE(clipped.left, 20);
    // The rectangle's right and bottom edges are exclusive, so 39 is the last column or row that
    // may be lit.
    EXPECT_LE(clipped.right, 39);
    EXPECT_GE(clipped.top, 20);
    EXPECT_LE(clipped.bottom, 39);
    // The big letters fill the small rectangle to its edges.
    EXPECT_EQ(clipped.left, 20);
    EXPECT_EQ(clipped.right, 39);

    // The same draw with only DT_NOCLIP added, so ink outside the rectangle comes from that flag.
    const Box free =
        DrawAndFind(f, "WWW", rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
    EXPECT_LT(free.left, 20);
    EXPECT_GT(free.right, 39);
}

TEST_F(FontPixelTest, CalcRectDrawsNothingAndBoundsTheDrawnText) {
    ID3DXFont* f = MakeFont(16);
    ASSERT_NE(f, nullptr);
    RECT rect{4, 4, 60, 60};
    const INT height = f->DrawTextA(nullptr, "Wg\nAy", -1, &rect, DT_CALCRECT, 0xFFFFFFFF);
    // Threshold 0 on the buffer SetUp cleared: even one faint pixel would show that the measure
    // drew.
    EXPECT_TRUE(Lit(0).Empty());
    TEXTMETRICA tm{};
    f->GetTextMetricsA(&tm);
    EXPECT_EQ(height, 2 * tm.tmHeight);
    // The measure keeps the top and moves the bottom to the end of the text: two lines of 16 give
    // 4 + 32 = 36.
    EXPECT_EQ(rect.bottom, 4 + height);
    // A fresh rectangle is drawn into because rect now holds the measured bounds, which the checks
    // below compare with the ink.
    const Box box = DrawAndFind(f, "Wg\nAy", RECT{4, 4, 60, 60}, DT_LEFT);
    ASSERT_FALSE(box.Empty());
    EXPECT_GE(box.left, rect.left);
    // box.right is inclusive, so this lets the ink reach one column past the measured edge.
    EXPECT_LT(box.right, rect.right + 1); // W's diagonal may touch the advance's end
    EXPECT_GE(box.top, rect.top);
    EXPECT_LT(box.bottom, rect.bottom);
}

TEST_F(FontPixelTest, ColourAndAlphaReachThePixels) {
    ID3DXFont* f = MakeFont(30, FW_HEAVY);
    ASSERT_NE(f, nullptr);
    RECT rect{0, 0, 64, 64};
    ASSERT_GT(
        f->DrawTextA(nullptr, "I", -1, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE, 0xFFFF0000),
        0);
    std::vector<D3DCOLOR> pixels = Pixels();
    D3DCOLOR brightest = 0;
    for (D3DCOLOR c : pixels) {
        // Soft edges of red text over black may be darker red, but green and blue must stay at
        // zero in each pixel. That also makes the largest value the strongest red.
        EXPECT_EQ(c & 0x00FFFF, 0u);
        brightest = std::max(brightest, c);
    }
    // Only a fully covered pixel reaches the whole colour, which the heavy stem of a large "I"
    // provides.
    EXPECT_TRUE(GLTesting::Near(brightest, 0xFF0000));

    Clear(0xFF000000);
    ASSERT_GT(
        f->DrawTextA(nullptr, "I", -1, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE, 0x80FFFFFF),
        0);
    pixels = Pixels();
    brightest = *std::max_element(pixels.begin(), pixels.end());
    // Alpha 0x80 is 128 / 255, so white over black gives about 128, or 0x80, in each channel; 3 is
    // the rounding allowance.
    EXPECT_TRUE(GLTesting::Near(brightest, 0x808080, 3)); // half covered over black
}

// A sprite's batch draws nothing before its end, then the same pixels as the
// texts one by one, later texts over earlier ones.
TEST_F(FontPixelTest, TextThroughASpriteGivesThePixelsOfItsOrder) {
    ID3DXFont* f = MakeFont(30, FW_HEAVY);
    ASSERT_NE(f, nullptr);
    struct Text {
        const char* text;
        RECT rect;
        D3DCOLOR color;
    };
    // The rectangles overlap with small offsets, and the last colour is partly transparent, so its
    // pixels depend on what lies beneath. A changed drawing order would change the image.
    const Text texts[] = {{"W", {0, 0, 64, 64}, 0xFFFF0000},
                          {"I", {6, 4, 64, 64}, 0xFF00FF00},
                          {"M", {2, 8, 64, 64}, 0xC00000FF}};
    // Each entry is copied because DrawTextA takes a writable rectangle, and the second pass must
    // start from the same values.
    for (Text t : texts)
        ASSERT_GT(f->DrawTextA(nullptr, t.text, -1, &t.rect, DT_LEFT, t.color), 0);
    const std::vector<D3DCOLOR> oneByOne = Pixels();

    Clear(0xFF000000);
    ID3DXSprite* sprite = nullptr;
    ASSERT_EQ(D3DXCreateSprite(device, &sprite), D3D_OK);
    ASSERT_EQ(sprite->Begin(0), D3D_OK);
    for (Text t : texts)
        ASSERT_GT(f->DrawTextA(sprite, t.text, -1, &t.rect, DT_LEFT, t.color), 0);
    // Checked between the last DrawTextA and End: the texts are accepted with a positive height,
    // yet the buffer is still black.
    EXPECT_TRUE(Lit(0).Empty());
    EXPECT_EQ(sprite->End(), D3D_OK);
    // Compares the whole image exactly, without a tolerance.
    EXPECT_EQ(Pixels(), oneByOne);
    sprite->Release();
}

TEST_F(FontPixelTest, CyrillicTextDrawsItsOwnGlyphs) {
    ID3DXFont* f = MakeFont(20);
    ASSERT_NE(f, nullptr);
    RECT rect{0, 0, 64, 64};
    f->DrawTextA(nullptr, "\xC6", -1, &rect, DT_LEFT, 0xFFFFFFFF); // "Ж"
    const std::vector<D3DCOLOR> cyrillic = Pixels();
    Clear(0xFF000000);
    f->DrawTextA(nullptr, "\x01", -1, &rect, DT_LEFT, 0xFFFFFFFF); // no glyph: the missing box
    const std::vector<D3DCOLOR> missing = Pixels();
    // A byte that found no glyph would draw the missing box as well and give two equal images.
    EXPECT_NE(cyrillic, missing);
    // A blank image would also differ from the box, so this checks that some pixel was lit.
    EXPECT_NE(std::count(cyrillic.begin(), cyrillic.end(), 0u), kSize * kSize);
}

} // namespace
