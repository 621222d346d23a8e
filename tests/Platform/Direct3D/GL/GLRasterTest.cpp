// Pixels of the OpenGL back end: clears, coverage with Direct3D's pixel centres,
// culling, depth, blending, alpha test, stencil and colour masks, read back from
// small headless targets.
#include "GLFixture.h"

#include <vector>

using namespace GLTesting;

namespace {

// The rectangle's right and bottom edges are exclusive, so {10, 20, 30, 40} fills columns 10 to 29
// and rows 20 to 39. The probes sit on both sides of those edges: (29, 39) is the last filled
// pixel, while (30, 39) and (29, 40) keep the first clear's colour.
TEST_F(GLPixelTest, ClearFillsOnlyItsRectangles) {
    Clear(0x00203060);
    D3DRECT rect{10, 20, 30, 40};
    ASSERT_EQ(device->Clear(1, &rect, D3DCLEAR_TARGET, 0x00FF0000, 1.f, 0), D3D_OK);
    EXPECT_EQ(Pixel(0, 0), 0x203060u);
    EXPECT_EQ(Pixel(10, 20), 0xFF0000u);
    EXPECT_EQ(Pixel(29, 39), 0xFF0000u);
    EXPECT_EQ(Pixel(30, 39), 0x203060u);
    EXPECT_EQ(Pixel(29, 40), 0x203060u);
    // A viewport limits a clear without rectangles.
    D3DVIEWPORT9 viewport{40, 0, 10, 10, 0.f, 1.f};
    device->SetViewport(&viewport);
    // With a count of zero and no rectangles the clear fills the current viewport, not the whole
    // target. The viewport starts at column 40 and is 10 wide, so 40 is filled, while 39 and 50
    // (40 + 10) still hold the first colour.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x0000FF00, 1.f, 0), D3D_OK);
    EXPECT_EQ(Pixel(40, 0), 0x00FF00u);
    EXPECT_EQ(Pixel(39, 0), 0x203060u);
    EXPECT_EQ(Pixel(50, 0), 0x203060u);
}

TEST_F(GLPixelTest, ScreenSpaceRectanglesCoverExactlyTheirPixels) {
    Clear(0);
    // The expected coverage is half-open: columns 4 to 11 and rows 6 to 8 are white. The four
    // black probes each lie one pixel beyond a different edge, so a shift of a whole pixel in
    // either direction fails at least one check.
    DrawRect(4, 6, 12, 9, 0x00FFFFFF);
    EXPECT_EQ(Pixel(4, 6), 0xFFFFFFu);
    EXPECT_EQ(Pixel(11, 8), 0xFFFFFFu);
    EXPECT_EQ(Pixel(3, 6), 0u);
    EXPECT_EQ(Pixel(12, 6), 0u);
    EXPECT_EQ(Pixel(4, 5), 0u);
    EXPECT_EQ(Pixel(4, 9), 0u);
    // Rows are not turned over: y grows downwards as in Direct3D.
    DrawRect(0, 60, 1, 61, 0x00FF0000);
    // On a target 64 rows high a flipped image would put row 60 at 63 - 60 = 3. Checking that row
    // 3 stayed black tells a flipped image from one where the pixel is merely missing.
    EXPECT_EQ(Pixel(0, 60), 0xFF0000u);
    EXPECT_EQ(Pixel(0, 3), 0u);
}

// The first two draws set no cull mode and so rely on Direct3D's default, which drops
// counter-clockwise triangles. The two triangles overlap along the top, so the probes use spots
// that only one of them covers: (17, 46) near the lower left for the clockwise one, (46, 36) on
// the right for the other.
TEST_F(GLPixelTest, TransformedTrianglesFollowTheViewportAndCullCounterClockwise) {
    Clear(0);
    // Clockwise on screen: top-left, top-right, bottom-left of the viewport.
    ColorVertex clockwise[3] = {
        {-1, 1, 0.5f, 0xFFFF0000}, {1, 1, 0.5f, 0xFFFF0000}, {-1, -1, 0.5f, 0xFFFF0000}};
    ColorVertex counter[3] = {
        {1, 1, 0.5f, 0xFF00FF00}, {-1, 1, 0.5f, 0xFF00FF00}, {1, -1, 0.5f, 0xFF00FF00}};
    // The viewport spans pixels 16 to 47 both ways, so normalized x = -1 lands on 16 and x = 1 on
    // 48, which is already outside. Pixel (17, 46) is 1 across and 30 down; 1 + 30 is below 32, so
    // it is just inside the clockwise triangle's diagonal.
    D3DVIEWPORT9 viewport{16, 16, 32, 32, 0.f, 1.f};
    device->SetViewport(&viewport);
    device->SetFVF(kColorFvf);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, clockwise, sizeof(ColorVertex)),
              D3D_OK);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, counter, sizeof(ColorVertex)), D3D_OK);
    EXPECT_EQ(Pixel(17, 46), 0xFF0000u); // drawn: clockwise faces the viewer
    EXPECT_EQ(Pixel(46, 36), 0u);        // culled: counter-clockwise
    EXPECT_EQ(Pixel(15, 15), 0u);        // outside the viewport
    EXPECT_EQ(Pixel(16, 16), 0xFF0000u); // the viewport's first pixel
    EXPECT_EQ(Pixel(48, 16), 0u);        // the viewport's right edge
    // Reversing the cull mode must let through the same counter-clockwise triangle that was
    // dropped above. With culling off, both triangles have to appear after one clear.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, counter, sizeof(ColorVertex));
    EXPECT_EQ(Pixel(46, 36), 0x00FF00u);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    Clear(0);
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, clockwise, sizeof(ColorVertex));
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, counter, sizeof(ColorVertex));
    EXPECT_EQ(Pixel(17, 46), 0xFF0000u);
    EXPECT_EQ(Pixel(46, 36), 0x00FF00u);
}

TEST_F(GLPixelTest, RowVectorMatricesPlaceGeometry) {
    Clear(0);
    // A translation sits in the last row of a Direct3D matrix.
    D3DMATRIX world{};
    world._11 = world._22 = world._33 = world._44 = 0.25f;
    world._41 = 0.5f; // x +0.5 of the viewport's half-width after scaling
    // The chained assignment above also set _44 to 0.25, so it has to be put back to 1. Otherwise
    // w would be 0.25 and the division by w would undo the scale: the left edge would land at
    // (-0.25 + 0.5) / 0.25 = 1, the right border of the target.
    world._44 = 1.f;
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    ColorVertex quad[4] = {{-1, 1, 0.5f, 0xFFFFFFFF},
                           {1, 1, 0.5f, 0xFFFFFFFF},
                           {-1, -1, 0.5f, 0xFFFFFFFF},
                           {1, -1, 0.5f, 0xFFFFFFFF}};
    device->SetFVF(kColorFvf);
    // The left edge is -1 * 0.25 + 0.5 = 0.25, and (0.25 + 1) * 32 gives pixel 40; the right edge
    // 0.75 gives 56, which is exclusive. With rows and columns swapped, the 0.5 would feed w
    // instead of moving the quad.
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ColorVertex));
    // x in [0.25, 0.75] NDC -> pixels 40..55; y in [-0.25, 0.25] -> rows 24..39.
    EXPECT_EQ(Pixel(40, 24), 0xFFFFFFu);
    EXPECT_EQ(Pixel(55, 39), 0xFFFFFFu);
    EXPECT_EQ(Pixel(39, 24), 0u);
    EXPECT_EQ(Pixel(56, 24), 0u);
    EXPECT_EQ(Pixel(40, 23), 0u);
    EXPECT_EQ(Pixel(40, 40), 0u);
}

TEST_F(GLPixelTest, FlatShadingTakesTheFirstVertexColour) {
    Clear(0);
    device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    // Direct3D 9 puts pixel centres at whole coordinates for pretransformed vertices, so edges at
    // -0.5 and 31.5 enclose pixels 0 to 31 without a centre falling on the left or top edge.
    ScreenVertex v[3] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFF0000, 0, 0},
                         {31.5f, -0.5f, 0.5f, 1, 0xFF00FF00, 0, 0},
                         {-0.5f, 31.5f, 0.5f, 1, 0xFF0000FF, 0, 0}};
    device->SetFVF(kScreenFvf);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(ScreenVertex)), D3D_OK);
    // Each probe is close to a different corner, so interpolation or a colour taken from the
    // second or third vertex would show as something other than red.
    EXPECT_EQ(Pixel(1, 1), 0xFF0000u);
    EXPECT_EQ(Pixel(28, 1), 0xFF0000u);
    EXPECT_EQ(Pixel(1, 28), 0xFF0000u);
    // The same vertices are drawn again with interpolation, which also shows that flat shading can
    // be switched off. The weights come from distances to the edges: green is (28 + 0.5) / 32.
    // Times 255 they give about 16, 227 and 12, hence 0x10E30C, with a tolerance of 2 per channel
    // for rounding.
    device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(ScreenVertex));
    // Barycentric weights at (28, 1): red 2/32, green 28.5/32, blue 1.5/32.
    EXPECT_TRUE(Near(Pixel(28, 1), 0x10E30C, 2));
}

// Flat shading by primitive type: each triangle takes its first vertex's colour,
// where a strip's second triangle starts at its second vertex and a fan's
// triangles at the rim vertex after the hub. The clear (magenta) is no vertex
// colour.
struct FlatCase {
    const char* name;
    D3DPRIMITIVETYPE type;
    std::vector<ScreenVertex> vertices;
    // The pixel must lie inside its own triangle and clear of the shared edge, or the other
    // triangle's colour could be read instead.
    UINT x0, y0;    // a pixel inside the first triangle
    D3DCOLOR first; // and its colour
    UINT x1, y1;    // a pixel inside the second
    D3DCOLOR second;
};

// Combines the device fixture with the table of cases, so each primitive type runs as a separate
// test.
class GLFlatTest : public GLPixelTest, public ::testing::WithParamInterface<FlatCase> {};

TEST_P(GLFlatTest, FirstVertexByPrimitiveType) {
    const FlatCase& c = GetParam();
    Clear(0xFF00FF);
    device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    // Culling has to be off because the windings differ: the second triangle of the "list" case
    // runs counter-clockwise on screen and would be dropped by the default mode, leaving the
    // magenta clear at its probe.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetFVF(kScreenFvf);
    // The primitive count is 2 for all three types, but the vertices it consumes differ: six for
    // the list and four for the strip and the fan. Each case's vector has to hold at least that
    // many.
    ASSERT_EQ(device->DrawPrimitiveUP(c.type, 2, c.vertices.data(), sizeof(ScreenVertex)), D3D_OK);
    EXPECT_EQ(Pixel(c.x0, c.y0), c.first) << c.name;
    EXPECT_EQ(Pixel(c.x1, c.y1), c.second) << c.name;
}

// The colours are all different, so a wrong result also tells which vertex supplied it. They carry
// full alpha, whereas the expected values in the cases leave the alpha byte at zero.
constexpr D3DCOLOR kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF,
                   kYellow = 0xFFFFFF00, kCyan = 0xFF00FFFF;

// The second triangles are formed from vertices 3, 4, 5 in the list (white first), 1, 2, 3 in the
// strip (green first) and 0, 2, 3 in the fan. The fan takes blue from vertex 2, not red from the
// hub; a red result there would mean that the hub was used as the first vertex.
INSTANTIATE_TEST_SUITE_P(PrimitiveTypes, GLFlatTest,
                         ::testing::Values(FlatCase{"list",
                                                    D3DPT_TRIANGLELIST,
                                                    {{-0.5f, -0.5f, 0.5f, 1, kRed, 0, 0},
                                                     {31.5f, -0.5f, 0.5f, 1, kGreen, 0, 0},
                                                     {-0.5f, 31.5f, 0.5f, 1, kBlue, 0, 0},
                                                     {31.5f, 31.5f, 0.5f, 1, kWhite, 0, 0},
                                                     {31.5f, 63.5f, 0.5f, 1, kYellow, 0, 0},
                                                     {63.5f, 31.5f, 0.5f, 1, kCyan, 0, 0}},
                                                    4,
                                                    4,
                                                    0xFF0000,
                                                    36,
                                                    36,
                                                    0xFFFFFF},
                                           FlatCase{"strip",
                                                    D3DPT_TRIANGLESTRIP,
                                                    {{-0.5f, -0.5f, 0.5f, 1, kRed, 0, 0},
                                                     {31.5f, -0.5f, 0.5f, 1, kGreen, 0, 0},
                                                     {-0.5f, 31.5f, 0.5f, 1, kBlue, 0, 0},
                                                     {31.5f, 31.5f, 0.5f, 1, kWhite, 0, 0}},
                                                    4,
                                                    4,
                                                    0xFF0000,
                                                    28,
                                                    28,
                                                    0x00FF00},
                                           FlatCase{"fan",
                                                    D3DPT_TRIANGLEFAN,
                                                    {{-0.5f, -0.5f, 0.5f, 1, kRed, 0, 0},
                                                     {31.5f, -0.5f, 0.5f, 1, kGreen, 0, 0},
                                                     {31.5f, 31.5f, 0.5f, 1, kBlue, 0, 0},
                                                     {-0.5f, 31.5f, 0.5f, 1, kWhite, 0, 0}},
                                                    28,
                                                    4,
                                                    0x00FF00,
                                                    4,
                                                    28,
                                                    0x0000FF}),
                         CaseName());

TEST_F(GLPixelTest, UserClipPlanesCutInWorldSpace) {
    Clear(0);
    // Keep x >= 0.5 in world space; the world matrix shifts the quad left by 0.25.
    const float plane[4] = {1.f, 0.f, 0.f, -0.5f};
    // The plane keeps points where x - 0.5 >= 0. If it were applied before the world matrix, the
    // cut would be at object x = 0.5, which is world x = 0.25 or pixel 40, and pixel 47 would be
    // white. So the probe at 47 tells the two spaces apart.
    device->SetClipPlane(0, plane);
    device->SetRenderState(D3DRS_CLIPPLANEENABLE, D3DCLIPPLANE0);
    D3DMATRIX world{};
    world._11 = world._22 = world._33 = world._44 = 1.f;
    world._41 = -0.25f;
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // The right side is at 1.25 so that, after the shift by -0.25, it still reaches 1.0, the right
    // border of the target.
    ColorVertex quad[4] = {{-1, 1, 0.5f, 0xFFFFFFFF},
                           {1.25f, 1, 0.5f, 0xFFFFFFFF},
                           {-1, -1, 0.5f, 0xFFFFFFFF},
                           {1.25f, -1, 0.5f, 0xFFFFFFFF}};
    device->SetFVF(kColorFvf);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ColorVertex));
    // World x = 0.5 is NDC 0.5: pixel 48.
    EXPECT_EQ(Pixel(47, 10), 0u);
    // Pixel 48 lies on the cut itself and is not checked; the probes on either side are enough to
    // place it.
    EXPECT_EQ(Pixel(49, 10), 0xFFFFFFu);
    // Clearing the enable mask must be enough to stop the cut, although the plane's coefficients
    // stay set. The same quad then reaches pixel 10.
    device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ColorVertex));
    EXPECT_EQ(Pixel(10, 10), 0xFFFFFFu);
}

TEST_F(GLPixelTest, DepthTestKeepsTheNearerSurface) {
    Clear(0);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    DrawRect(0, 0, 32, 32, 0x00FF0000, 0.25f);
    DrawRect(16, 16, 48, 48, 0x0000FF00, 0.75f); // behind the red one where they overlap
    EXPECT_EQ(Pixel(20, 20), 0xFF0000u);
    EXPECT_EQ(Pixel(40, 40), 0x00FF00u);
    // The reversed comparison reads the depths stored by the first two draws. Blue replaces red
    // and leaves 0.5 at (20, 20), the value the next steps build on.
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_GREATER);
    DrawRect(0, 0, 64, 64, 0x000000FF, 0.5f);
    EXPECT_EQ(Pixel(20, 20), 0x0000FFu); // 0.5 > 0.25
    EXPECT_EQ(Pixel(40, 40), 0x00FF00u); // 0.5 < 0.75
    // Without depth writes the buffer keeps its values.
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    // White passes, as 0.1 <= 0.5, but must leave the stored 0.5 alone. Grey at 0.2 can then pass
    // as well; had 0.1 been written, grey would fail and the pixel would stay white.
    DrawRect(0, 0, 64, 64, 0x00FFFFFF, 0.1f);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    DrawRect(0, 0, 64, 64, 0x00808080, 0.2f);
    EXPECT_EQ(Pixel(20, 20), 0x808080u);
}

// Overlays sit at depths past 1 (the camera's near clip + 1); they are drawn
// at the far depth instead of being cut away.
TEST_F(GLPixelTest, ScreenSpaceDepthsOutsideZeroToOneAreClampedNotClipped) {
    Clear(0);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    // One depth lies beyond the far end and one before the near end, so clamping is checked at
    // both. The depth test is off here, so a missing rectangle means it was clipped, not hidden.
    DrawRect(0, 0, 16, 16, 0x00FF0000, 11.0f);
    DrawRect(16, 0, 32, 16, 0x0000FF00, -3.0f);
    EXPECT_EQ(Pixel(8, 8), 0xFF0000u);
    EXPECT_EQ(Pixel(24, 8), 0x00FF00u);
    // With the depth test on, the clamped depth is 1: it passes a cleared buffer
    // and loses to anything nearer.
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    // Depth is cleared to exactly 1 so that the clamped 11.0 meets an equal value. Under the
    // default less-or-equal comparison 1 <= 1 passes at (24, 8), while at (8, 8) the stored 0.5
    // wins and blue remains.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    DrawRect(0, 0, 16, 16, 0x000000FF, 0.5f);
    DrawRect(0, 0, 32, 16, 0x00FFFFFF, 11.0f);
    EXPECT_EQ(Pixel(8, 8), 0x0000FFu);
    EXPECT_EQ(Pixel(24, 8), 0xFFFFFFu);
}

// Factors and operation go straight into the render states. The expected colour is worked out per
// channel. For "alpha", red is 255 * 128/255 + 32 * 127/255, about 144 or 0x90; for "reverse
// subtract" it is 32 - 255, which clamps to 0, while blue is 128 - 32 = 0x60.
struct BlendCase {
    const char* name;
    DWORD source, dest, op;
    D3DCOLOR expected; // source 0x80FF4020 over 0x204080
};

// Runs one test per blend mode on a freshly cleared target.
class GLBlendTest : public GLPixelTest, public ::testing::WithParamInterface<BlendCase> {};

// Some cases check rules beyond the plain formula. "Both alpha" ignores its destination factor of
// zero and must equal "alpha"; "minimum" compares the unscaled colours; and the last case needs a
// target without alpha to read as alpha 1, so that the source is multiplied by 0 and the
// destination survives.
TEST_P(GLBlendTest, BlendsLikeDirect3D) {
    const BlendCase& c = GetParam();
    Clear(0x00204080);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, c.source);
    device->SetRenderState(D3DRS_DESTBLEND, c.dest);
    device->SetRenderState(D3DRS_BLENDOP, c.op);
    DrawRect(0, 0, 8, 8, 0x80FF4020);
    // The comparison allows for rounding in the blend. The probe outside the rectangle is exact,
    // since no blending happens there.
    EXPECT_TRUE(Near(Pixel(3, 3), c.expected)) << c.name;
    EXPECT_EQ(Pixel(9, 9), 0x204080u);
}

// Source (255,64,32) alpha 128/255; destination (32,64,128).
INSTANTIATE_TEST_SUITE_P(
    Modes, GLBlendTest,
    ::testing::Values(
        BlendCase{"alpha", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, 0x904050},
        BlendCase{"additive", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD, 0xFF80A0},
        BlendCase{"additive alpha", D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_ADD, 0xA06090},
        BlendCase{"modulate", D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, D3DBLENDOP_ADD, 0x201010},
        BlendCase{"modulate dest", D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0x201010},
        BlendCase{"premultiplied", D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, 0xFF6060},
        BlendCase{"both alpha", D3DBLEND_BOTHSRCALPHA, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0x904050},
        BlendCase{"reverse subtract", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT, 0x000060},
        BlendCase{"minimum", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_MIN, 0x204020},
        BlendCase{"no destination alpha here", D3DBLEND_INVDESTALPHA, D3DBLEND_DESTALPHA,
                  D3DBLENDOP_ADD, 0x204080}),
    CaseName());

TEST_F(GLPixelTest, AlphaTestDiscardsAgainstTheReference) {
    Clear(0);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAREF, 0x80);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    DrawRect(0, 0, 8, 8, 0x7FFF0000);  // 0x7F < 0x80: discarded
    DrawRect(8, 0, 16, 8, 0x80FF0000); // equal passes
    EXPECT_EQ(Pixel(3, 3), 0u);
    EXPECT_EQ(Pixel(11, 3), 0xFF0000u);
    // With the same reference of 0x80, an alpha one step higher now fails. That would not show if
    // the reference or the alpha were rounded too coarsely.
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_EQUAL);
    DrawRect(0, 8, 8, 16, 0x80FFFF00);
    DrawRect(8, 8, 16, 16, 0x81FFFF00);
    EXPECT_EQ(Pixel(3, 11), 0xFFFF00u);
    EXPECT_EQ(Pixel(11, 11), 0u);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    // Alpha 0 would fail the equality test that is still set, so white appearing where the last
    // rectangle was discarded shows that the enable state is honoured.
    DrawRect(8, 8, 16, 16, 0x00FFFFFF);
    EXPECT_EQ(Pixel(11, 11), 0xFFFFFFu);
}

// Stencil contents cannot be read directly here, so the tests use Write, then draw shapes, then
// call Probe and read the colours. Write must come first, because Probe does not enable the
// stencil test itself. Probe paints matches but erases nothing, so a second one needs the colours
// reset before it.
class GLStencilTest : public GLPixelTest {
protected:
    // Stencil written by what follows, colour untouched.
    void Write(DWORD pass, DWORD ref = 0) {
        device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
        device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
        device->SetRenderState(D3DRS_STENCILREF, ref);
        // The pass operation applies where both the stencil and the depth test succeed. The
        // stencil function is set to always pass, so the outcome depends on depth alone.
        device->SetRenderState(D3DRS_STENCILPASS, pass);
        device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    }
    // White wherever the stencil holds `value`.
    void Probe(DWORD value) {
        // Probing undoes what the writing step changed: one set of stencil states again applies to
        // both windings and colour writes are back on. The keep operation stops the probe from
        // altering the values it looks for.
        device->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, FALSE);
        device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
        device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
        device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
        device->SetRenderState(D3DRS_STENCILREF, value);
        DrawRect(0, 0, 64, 64, 0x00FFFFFF);
    }
};

TEST_F(GLStencilTest, ReplaceAndIncrement) {
    Clear(0);
    Write(D3DSTENCILOP_REPLACE, 5);
    DrawRect(0, 0, 32, 64, 0);
    // The reference falls back to 0 here, but incrementing does not use it. The two rectangles
    // overlap in columns 16 to 31, giving four bands from left to right: 5, 6, 1 and 0.
    Write(D3DSTENCILOP_INCR);
    DrawRect(16, 0, 48, 64, 0);
    Probe(6);
    EXPECT_EQ(Pixel(20, 5), 0xFFFFFFu); // 5 + 1
    EXPECT_EQ(Pixel(5, 5), 0u);         // 5
    EXPECT_EQ(Pixel(40, 5), 0u);        // 0 + 1
    EXPECT_EQ(Pixel(60, 5), 0u);        // 0
}

TEST_F(GLStencilTest, SaturatingAndWrappingDecrements) {
    Clear(0);
    // Both halves start at 0, where the two operations differ: the saturating one stays at 0,
    // while the other wraps to 255 in an 8-bit stencil.
    Write(D3DSTENCILOP_DECRSAT);
    DrawRect(0, 0, 32, 64, 0);
    Write(D3DSTENCILOP_DECR);
    DrawRect(32, 0, 64, 64, 0);
    Probe(255);
    EXPECT_EQ(Pixel(5, 5), 0u);
    EXPECT_EQ(Pixel(40, 5), 0xFFFFFFu);
}

TEST_F(GLStencilTest, TwoSidedStencilTreatsEachWindingItsOwnWay) {
    // Clockwise faces increment, counter-clockwise ones invert.
    ScreenVertex cw[3] = {
        {0, 0, 0.5f, 1, 0, 0, 0}, {31.5f, 0, 0.5f, 1, 0, 0, 0}, {0, 63.5f, 0.5f, 1, 0, 0, 0}};
    ScreenVertex ccw[3] = {
        {63.5f, 0, 0.5f, 1, 0, 0, 0}, {32, 0, 0.5f, 1, 0, 0, 0}, {63.5f, 63.5f, 0.5f, 1, 0, 0, 0}};
    // Write sets the states used for clockwise faces; in two-sided mode counter-clockwise ones
    // take the CCW states instead. Culling must be off, or the second triangle would never reach
    // the stencil.
    auto drawBoth = [&] {
        Write(D3DSTENCILOP_INCR);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, TRUE);
        device->SetRenderState(D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS);
        device->SetRenderState(D3DRS_CCW_STENCILPASS, D3DSTENCILOP_INVERT);
        device->SetFVF(kScreenFvf);
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, cw, sizeof(ScreenVertex));
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, ccw, sizeof(ScreenVertex));
    };
    Clear(0);
    drawBoth();
    Probe(1);
    EXPECT_EQ(Pixel(2, 2), 0xFFFFFFu);
    EXPECT_EQ(Pixel(61, 2), 0u);
    // Clear must reset the stencil as well as the colours before the second round. Otherwise the
    // clockwise triangle would count up to 2 and the other would invert 255 back to 0, and the
    // probe for 255 would fail.
    Clear(0);
    drawBoth();
    Probe(255);
    EXPECT_EQ(Pixel(2, 2), 0u);
    EXPECT_EQ(Pixel(61, 2), 0xFFFFFFu); // inverted 0
}

TEST_F(GLStencilTest, DepthFailCountsHiddenFacesByWinding) {
    // A near square on the left half; then, without depth writes, clockwise
    // faces increment and counter-clockwise ones decrement (wrapping) where
    // they fail the depth test: only behind the square.
    Clear(0);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    // Colour writes are off, so this leaves only its depth of 0.3 in the left half for the later
    // faces to fail against.
    DrawRect(0, 0, 32, 64, 0, 0.3f);
    // The pass operation is keep for both windings, so faces that are visible do not count. Only
    // the depth-fail operations set below can change the stencil.
    Write(D3DSTENCILOP_KEEP);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_INCR);
    device->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, TRUE);
    device->SetRenderState(D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS);
    device->SetRenderState(D3DRS_CCW_STENCILPASS, D3DSTENCILOP_KEEP);
    device->SetRenderState(D3DRS_CCW_STENCILZFAIL, D3DSTENCILOP_DECR);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    DrawRect(0, 0, 64, 32, 0, 0.6f);  // clockwise, top half
    // Swapping left and right reverses the winding without changing the covered area. The quarters
    // then hold 1 at top left, 0 - 1 = 255 at bottom left, and 0 on the right, where 0.6 passes
    // the depth test.
    DrawRect(64, 32, 0, 64, 0, 0.6f); // mirrored: counter-clockwise, bottom half
    // The probing rectangles must reach the whole target, including the part behind the square's
    // depth of 0.3, so the depth test goes off.
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    // Direct3D compares the reference with the stored value in that order, so less-or-equal with
    // reference 1 selects stored values of 1 and above. It matches 1 and 255 but not 0.
    struct ProbeCase {
        DWORD func, ref;
        D3DCOLOR topLeft, bottomLeft, topRight, bottomRight;
    } probes[] = {
        {D3DCMP_EQUAL, 1, 0xFFFFFF, 0, 0, 0},
        {D3DCMP_EQUAL, 255, 0, 0xFFFFFF, 0, 0},
        // 1 <= count: both non-zero counts, not the open side.
        {D3DCMP_LESSEQUAL, 1, 0xFFFFFF, 0xFFFFFF, 0, 0},
    };
    for (const ProbeCase& p : probes) {
        device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
        device->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, FALSE);
        device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
        // Black is painted with the stencil test off to erase the previous probe's white. Calling
        // Clear would also reset the stencil, and the counts must last through all three probes.
        // The pass operation is still keep, so drawing does not change them either.
        DrawRect(0, 0, 64, 64, 0);
        device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
        device->SetRenderState(D3DRS_STENCILFUNC, p.func);
        device->SetRenderState(D3DRS_STENCILREF, p.ref);
        DrawRect(0, 0, 64, 64, 0x00FFFFFF);
        EXPECT_EQ(Pixel(10, 10), p.topLeft) << p.func << " " << p.ref;
        EXPECT_EQ(Pixel(10, 50), p.bottomLeft) << p.func << " " << p.ref;
        EXPECT_EQ(Pixel(50, 10), p.topRight) << p.func << " " << p.ref;
        EXPECT_EQ(Pixel(50, 50), p.bottomRight) << p.func << " " << p.ref;
    }
}

TEST_F(GLPixelTest, ColorWriteMaskAndScissor) {
    Clear(0x00102030);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED);
    DrawRect(0, 0, 8, 8, 0x00FFFFFF);
    // Red is replaced while green and blue keep the clear's 0x20 and 0x30.
    EXPECT_EQ(Pixel(2, 2), 0xFF2030u);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    // Right and bottom are exclusive here too, so only pixels 4 and 5 in each direction are drawn.
    // (3, 4) and (6, 6) keep the result of the masked draw, and (9, 9), outside both rectangles,
    // keeps the clear.
    RECT scissor{4, 4, 6, 6};
    device->SetScissorRect(&scissor);
    device->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
    DrawRect(0, 0, 64, 64, 0x000000FF);
    EXPECT_EQ(Pixel(4, 4), 0x0000FFu);
    EXPECT_EQ(Pixel(5, 5), 0x0000FFu);
    EXPECT_EQ(Pixel(6, 6), 0xFF2030u);
    EXPECT_EQ(Pixel(9, 9), 0x102030u);
    EXPECT_EQ(Pixel(3, 4), 0xFF2030u);
}

TEST_F(GLPixelTest, OcclusionQueryCountsDrawnSamples) {
    Clear(0);
    IDirect3DQuery9* query = nullptr;
    ASSERT_EQ(device->CreateQuery(D3DQUERYTYPE_OCCLUSION, &query), D3D_OK);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    // Drawn before the query begins, so its 100 pixels must not be counted; it only provides the
    // depth that hides part of the next rectangle.
    DrawRect(0, 0, 10, 10, 0x00FFFFFF, 0.2f);
    ASSERT_EQ(query->Issue(D3DISSUE_BEGIN), D3D_OK);
    // The rectangle covers 15 x 4 = 60 pixels, of which columns 5 to 9 fail the depth test. That
    // leaves 60 - 20 = 40.
    DrawRect(5, 0, 20, 4, 0x00FF0000, 0.5f); // 5x4 hidden behind the first
    ASSERT_EQ(query->Issue(D3DISSUE_END), D3D_OK);
    DWORD pixels = 0;
    // S_FALSE means the result is not ready yet, and the flush flag pushes the pending commands
    // out so that the wait can end. An error code also leaves the loop; the count would then
    // normally still be 0 and fail the check below.
    while (query->GetData(&pixels, sizeof pixels, D3DGETDATA_FLUSH) == S_FALSE) {
    }
    EXPECT_EQ(pixels, 10u * 4u);
    query->Release();
}

} // namespace
