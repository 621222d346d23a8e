// X fonts: the engine's D3DX font resource. On the recording back end, how
// the engine makes them and what DrawTextWithShadow draws; on the OpenGL back
// end, where the text's pixels land inside the rectangle for the alignment,
// word-break and clipping flags, and a shadowed text's pixels in one call.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Core/Fonts/ZK_XFont.h"
#include "Direct3D/D3D9Control.h"
#include "Direct3D/GL/GLContext.h"
#include "Engine/Core/Pipeline/PipelineFixture.h"
#include "Support/GoldenImage.h"
#include "Support/ReadBack.h"
#include "Support/RequireOpenGL.h"

namespace XFontTestFile {

namespace {

using namespace Zelkor;
namespace D3D9 = Platform::D3D9;
using PipelineTesting::g_draws;

// Tests fonts made by ZK.CreateXFont at two levels. XFontTest looks at the font's description and
// at the draws captured in g_draws, whose raw vertex bytes Drawn turns into a position and a
// colour. XFontGLTest renders into a 64 x 64 window, where Draw bounds the lit pixels of one text
// and Pixels returns a whole picture; both clear the frame, draw, call RenderFrame and only then
// read back. The placement tests compare such boxes with the rectangle and with each other, with a
// few pixels of slack, so they do not depend on exact glyph shapes.
ZKXFont* MakeFont(int height, const char* face = "DejaVu Sans") {
    return ZK.CreateXFont(height, 0, FW_BOLD, 1, FALSE, DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS,
                          DEFAULT_QUALITY, DEFAULT_PITCH, face);
}

// The screen box and colour of the text vertices [first, end) of one
// captured draw.
struct DrawnText {
    // Starts far outside any screen so that the first vertex replaces it.
    float Left = 1e9f, Top = 1e9f;
    D3DCOLOR Color = 0;
};
// Left and Top are minima over the range, but Color is simply that of the last vertex, so the
// range should cover text of one colour.
DrawnText Drawn(const PipelineTesting::CapturedDraw& draw, int first, int end) {
    DrawnText out;
    for (int i = first; i < end; ++i) {
        // Vertices are Stride bytes apart. The position takes four floats, of which only x and y
        // are read.
        const std::uint8_t* p = draw.Bytes.data() + std::size_t(i) * draw.Stride;
        float x, y;
        std::memcpy(&x, p, 4);
        std::memcpy(&y, p + 4, 4);
        std::memcpy(&out.Color, p + 16, 4); // after the transformed position
        out.Left = std::min(out.Left, x);
        out.Top = std::min(out.Top, y);
    }
    return out;
}

class XFontTest : public PipelineTesting::PipelineFixture {};

TEST_F(XFontTest, EveryCallMakesANewResourceNamedByItsFace) {
    // The values are mostly distinct, so two arguments passed on in the wrong order would show in
    // the description below.
    ZKXFont* a = ZK.CreateXFont(17, 3, FW_EXTRABOLD, 1, TRUE, RUSSIAN_CHARSET, OUT_TT_ONLY_PRECIS,
                                ANTIALIASED_QUALITY, VARIABLE_PITCH, "DejaVu Sans");
    ZKXFont* b = MakeFont(12);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->Type, ZK_RESOURCE_XFONT);
    EXPECT_EQ(a->Name, "DejaVu Sans");
    EXPECT_EQ(ZK.XFonts.GetNumResources(), 2);
    // Both fonts share the face name, and the lookup returns the one made first.
    EXPECT_EQ(ZK.FindResource("dejavu sans", ZK_RESOURCE_XFONT), a); // without case, first

    // The ten arguments reach the D3DX font in order.
    ASSERT_NE(a->D3DFont, nullptr);
    D3DXFONT_DESCA desc{};
    ASSERT_EQ(a->D3DFont->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Height, 17);
    EXPECT_EQ(desc.Width, 3u);
    EXPECT_EQ(desc.Weight, UINT(FW_EXTRABOLD));
    EXPECT_EQ(desc.MipLevels, 1u);
    EXPECT_EQ(desc.Italic, TRUE);
    EXPECT_EQ(desc.CharSet, RUSSIAN_CHARSET);
    EXPECT_EQ(desc.OutputPrecision, OUT_TT_ONLY_PRECIS);
    EXPECT_EQ(desc.Quality, ANTIALIASED_QUALITY);
    EXPECT_EQ(desc.PitchAndFamily, VARIABLE_PITCH);
    EXPECT_STREQ(desc.FaceName, "DejaVu Sans");

    TEXTMETRICA tm{};
    EXPECT_TRUE(b->GetTextMetricsA(&tm));
    // A positive height asks for the height of the whole character cell, which is what tmHeight
    // reports.
    EXPECT_EQ(tm.tmHeight, 12);
    EXPECT_EQ(b->PreloadCharacters('a', 'z'), D3D_OK);
    EXPECT_EQ(b->PreloadGlyphs(1, 10), D3D_OK);
    // A count of -1 means that the text runs to its terminating zero.
    EXPECT_EQ(b->PreloadText("text", -1), D3D_OK);
    b->OnLostDevice();
    b->OnResetDevice();

    ZK.DeleteResource(a);
    ZK.DeleteResource(b);
    EXPECT_EQ(ZK.XFonts.GetNumResources(), 0);
}

TEST_F(XFontTest, AFontWhoseCreationFailedDrawsNothingAndReportsFailure) {
    ZKXFont* font = MakeFont(-100000); // an em height no glyph page takes
    // Failure does not show as a null resource: the object exists and only its D3DFont is null.
    // Callers may go on using it, so each method has to cope with that.
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->D3DFont, nullptr);
    RECT rect{0, 0, 64, 64};
    font->DrawTextA(nullptr, "text", -1, &rect, DT_LEFT, 0xFFFFFFFF);
    font->DrawTextWithShadow(nullptr, "text", -1, &rect, DT_LEFT, 0xFFFFFFFF, 0xFF000000, 2);
    EXPECT_TRUE(g_draws.empty());
    TEXTMETRICA tm{};
    EXPECT_FALSE(font->GetTextMetricsA(&tm));
    EXPECT_TRUE(FAILED(font->PreloadCharacters(32, 127)));
    EXPECT_TRUE(FAILED(font->PreloadGlyphs(0, 10)));
    EXPECT_TRUE(FAILED(font->PreloadText("text", -1)));
    // These two return nothing to check; the test passes if they get by without a D3DX font.
    font->OnLostDevice();
    font->OnResetDevice();
    ZK.DeleteResource(font);
}

TEST_F(XFontTest, TheShadowIsDrawnFirstAtTheOffsetInTheSameCallAndTheRectangleIsPutBack) {
    ZKXFont* font = MakeFont(14);
    ASSERT_NE(font, nullptr);
    // Offset 0 is included because the shadow must still be drawn then, directly under the text.
    for (int offset : {3, 0}) {
        g_draws.clear();
        RECT rect{5, 6, 60, 40};
        font->DrawTextWithShadow(nullptr, "Hi", -1, &rect, DT_LEFT | DT_TOP, 0xFFFFFF00, 0xFF202020,
                                 offset);
        // The caller's rectangle is passed by pointer, so any shift made for the shadow has to be
        // undone before the call returns.
        EXPECT_EQ(rect.left, 5);
        EXPECT_EQ(rect.top, 6);
        EXPECT_EQ(rect.right, 60);
        EXPECT_EQ(rect.bottom, 40);
        // One call: the shadow's quads, then the text's.
        ASSERT_EQ(g_draws.size(), 1u) << offset;
        // Shadow and text have the same glyphs, so the vertices split in the middle: 2 glyphs * 6
        // vertices * 2 passes = 24, half of them 12.
        const int half = g_draws[0].VertexCount() / 2;
        ASSERT_EQ(half, 2 * 6) << offset; // two glyphs of two triangles each
        const DrawnText shadow = Drawn(g_draws[0], 0, half);
        const DrawnText text = Drawn(g_draws[0], half, 2 * half);
        EXPECT_EQ(shadow.Color, 0xFF202020u);
        EXPECT_EQ(text.Color, 0xFFFFFF00u);
        EXPECT_FLOAT_EQ(shadow.Left - text.Left, float(offset));
        EXPECT_FLOAT_EQ(shadow.Top - text.Top, float(offset));
        EXPECT_GE(text.Left, 5.0f - 1.0f); // the glyph's own bearing may reach back a pixel
    }
    ZK.DeleteResource(font);
}

// The drawn pixels, on the OpenGL back end.
struct Box {
    // Starts inside out, beyond the 64-pixel target, so the first lit pixel sets all four edges
    // and an untouched box reads as empty.
    int left = 1000, top = 1000, right = -1, bottom = -1; // inclusive
    bool Empty() const { return right < left; }
};

class XFontGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_OPENGL();
        window = RecordingEngine::StartOpenGL(64, 64);
        ASSERT_NE(window, nullptr);
        scene.Enter();
        font = MakeFont(12);
        ASSERT_NE(font, nullptr);
        ASSERT_NE(font->D3DFont, nullptr);
    }
    void TearDown() override {
        // SetUp may have stopped before the font or the window existed. The font goes first, while
        // the engine that owns it is still running.
        if (font)
            ZK.DeleteResource(font);
        scene.Leave();
        if (window)
            RecordingEngine::Stop(window);
    }
    // The back buffer's pixels after `paint` drew into a cleared frame.
    template <class Paint> std::vector<std::uint32_t> Pixels(Paint paint) {
        ZK.NewFrame();
        ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        // The caller's drawing has to fall between the clear and RenderFrame, so it is passed in
        // as a function.
        paint();
        ZK.RenderFrame();
        return GoldenImage::BackBufferPixels(64, 64);
    }
    // Draws the text alone in a cleared frame and bounds its lit pixels.
    Box Draw(const char* text, RECT rect, DWORD format) {
        ZK.NewFrame();
        ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        // `rect` is this function's own copy, so nothing DrawTextA does to it reaches the caller.
        font->DrawTextA(nullptr, text, -1, &rect, format, 0xFFFFFFFF);
        ZK.RenderFrame();
        Box box;
        // The render target is copied to a system-memory surface of the same size and format, as
        // GetRenderTargetData requires, and the copy is what gets locked.
        IDirect3DSurface9* target = ZK.BackBufferRenderTarget.Surface.Surface;
        D3DSURFACE_DESC desc{};
        target->GetDesc(&desc);
        IDirect3DSurface9* copy = nullptr;
        // EXPECT is used because ASSERT cannot return from a function with a result; the null
        // check below takes over that part.
        EXPECT_EQ(ZK.Device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format,
                                                         D3DPOOL_SYSTEMMEM, &copy, nullptr),
                  D3D_OK);
        if (!copy)
            return box;
        EXPECT_EQ(ZK.Device->GetRenderTargetData(target, copy), D3D_OK);
        D3DLOCKED_RECT locked{};
        copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
        for (int y = 0; y < int(desc.Height); ++y)
            for (int x = 0; x < int(desc.Width); ++x) {
                D3DCOLOR c;
                // Rows are stepped by Pitch, which may be larger than four bytes times the width.
                std::memcpy(&c, static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
                // The text is white on black, so one channel is enough. Green above 64 counts as
                // lit, which leaves out the faintest edge pixels.
                if (((c >> 8) & 255) > 64) {
                    box.left = std::min(box.left, x), box.right = std::max(box.right, x);
                    box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
                }
            }
        copy->UnlockRect();
        copy->Release();
        return box;
    }
    PipelineTesting::SceneSetup scene;
    HWND window = nullptr;
    ZKXFont* font = nullptr;
};

// The shadow and the text in one call paint what the two drawn one after
// the other paint: half-transparent, the text over its own shadow.
TEST_F(XFontGLTest, AShadowedTextInOneCallPaintsWhatShadowThenTextPaint) {
    const RECT area{3, 5, 60, 60};
    const DWORD format = DT_LEFT | DT_WORDBREAK;
    const char* text = "Wg 42 %";
    for (const int offset : {1, 2}) {
        std::uint64_t calls = 0;
        const std::vector<std::uint32_t> joined = Pixels([&] {
            RECT rect = area;
            // The device's counter keeps running, so the draws of this call are the difference
            // between two readings.
            const std::uint64_t before = D3D9::DrawCount(ZK.Device).draws;
            font->DrawTextWithShadow(nullptr, text, -1, &rect, format, 0xC0FFE020, 0x90102030,
                                     offset);
            calls = D3D9::DrawCount(ZK.Device).draws - before;
        });
        const std::vector<std::uint32_t> apart = Pixels([&] {
            // The shadow by hand: all four edges move by the offset, which keeps the width and so
            // the same word breaks. It has to be drawn first, because the text's alpha of 0xC0
            // lets it show through.
            RECT shadow{area.left + offset, area.top + offset, area.right + offset,
                        area.bottom + offset};
            RECT rect = area;
            font->DrawTextA(nullptr, text, -1, &shadow, format, 0x90102030);
            font->DrawTextA(nullptr, text, -1, &rect, format, 0xC0FFE020);
        });
        EXPECT_EQ(calls, 1u) << offset;
        GoldenImage::ExpectSamePicture(joined, apart, 0x000000u, 40);
    }
}

TEST_F(XFontGLTest, AlignmentPlacesTheTextInsideItsRectangle) {
    // Right and bottom are exclusive, so a lit pixel may reach column 59 and row 23 at most.
    const RECT row{4, 8, 60, 24};
    const Box left = Draw("ab", row, DT_LEFT | DT_SINGLELINE);
    const Box centre = Draw("ab", row, DT_CENTER | DT_SINGLELINE);
    const Box right = Draw("ab", row, DT_RIGHT | DT_SINGLELINE);
    for (const Box& b : {left, centre, right}) {
        ASSERT_FALSE(b.Empty());
        EXPECT_GE(b.left, row.left);
        EXPECT_LT(b.right, row.right);
        EXPECT_GE(b.top, row.top);
        EXPECT_LT(b.bottom, row.bottom);
    }
    // The few pixels of slack allow for the blank margin that a glyph carries at its sides.
    EXPECT_LE(left.left, row.left + 2);
    EXPECT_GE(right.right, row.right - 3);
    const int width = left.right - left.left;
    EXPECT_NEAR(right.right - right.left, width, 1); // the same text, moved
    // Centred: about as far from either edge.
    EXPECT_NEAR(centre.left - row.left, (row.right - 1) - centre.right, 3);
    // The strict order shows that each flag moved the text; without it, three equal boxes could go
    // unnoticed.
    EXPECT_LT(left.left, centre.left);
    EXPECT_LT(centre.left, right.left);
}

TEST_F(XFontGLTest, WordBreakMakesLinesWithinTheWidth) {
    const RECT narrow{2, 2, 34, 62};
    // The same text on one line gives the reference for both width and line height.
    const Box one = Draw("ab cd ef gh", RECT{2, 2, 62, 62}, DT_LEFT | DT_SINGLELINE);
    const Box broken = Draw("ab cd ef gh", narrow, DT_LEFT | DT_WORDBREAK);
    ASSERT_FALSE(one.Empty());
    ASSERT_FALSE(broken.Empty());
    // Guards the test itself: if the text fitted into the narrow box, no break would be needed and
    // the next checks would prove nothing.
    EXPECT_GT(one.right, narrow.right); // on one line the text is wider than the box
    EXPECT_LT(broken.right, narrow.right);
    EXPECT_GE(broken.bottom - broken.top, 2 * (one.bottom - one.top)); // at least two lines
}

TEST_F(XFontGLTest, ClippingCutsAtTheRectangleAndNoClipDoesNot) {
    // Twenty pixels wide, too narrow for six of the letter W at this size.
    const RECT box{10, 10, 30, 30};
    const Box clipped = Draw("WWWWWW", box, DT_LEFT | DT_SINGLELINE);
    const Box free = Draw("WWWWWW", box, DT_LEFT | DT_SINGLELINE | DT_NOCLIP);
    ASSERT_FALSE(clipped.Empty());
    EXPECT_GE(clipped.left, box.left);
    EXPECT_LT(clipped.right, box.right);
    // The same text without clipping runs past column 30, which proves that the clipped one was
    // really cut and not just short.
    EXPECT_GT(free.right, box.right);
}

} // namespace

} // namespace XFontTestFile
