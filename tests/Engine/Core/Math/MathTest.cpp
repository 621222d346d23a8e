// ZKMath: the square-root table, fast inverse square root, 16.16 division,
// random-table indexing, angle helpers, Bezier blend, outcodes and morphing.
#include "Core/Math/ZK_DrawingRandom.h"
#include "Core/Math/ZK_Math.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Zelkor {
namespace MathTestFile {
namespace {

// Checks the ZKMath helpers against values worked out by hand, mostly in tables of inputs and
// expected results. This function builds one ZKMath on first use and hands the same object to each
// test. Its random position therefore carries over from one test to the next, and the random tests
// compare draws with the table or with an earlier draw, never with a fixed starting index.
ZKMath& Math() {
    static const auto math = std::make_unique<ZKMath>();
    return *math;
}

// A tolerance of 0 demands an exact result, as for 0.25, 4, 0 and 1. The others may be off
// slightly, and 10000 gets 0.01 because that is the same relative error of 1e-4 on a root of 100.
TEST(ZKMath, FastSqrtTable) {
    const struct {
        float in, out, eps;
    } cases[] = {{0.25f, 0.5f, 0},
                 {4.0f, 2.0f, 0},
                 {0.0f, 0.0f, 0},
                 {1.0f, 1.0f, 0},
                 {0.125f, 0.35355339f, 1e-4f},
                 {2.0f, 1.41421356f, 1e-4f},
                 {10000.0f, 100.0f, 0.01f},
                 {3.0f, 1.7320508f, 1e-4f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_NEAR(Math().FastSqrt(c.in), c.out, c.eps);
    }
}

TEST(ZKMath, InvSqrtAndVectorHelpers) {
    // The inverse root is an approximation, so its tolerances are much wider than those of the
    // exact helpers below.
    EXPECT_NEAR(Math().InvSqrt(4.0f), 0.5f, 1e-3f);
    EXPECT_NEAR(Math().InvSqrt(0.01f), 10.0f, 1e-2f);
    D3DXVECTOR3 v(3, 0, 4);
    EXPECT_FLOAT_EQ(Math().Length(v), 5.0f);
    Math().Normalize(v);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(Math().Distance3D({1, 1, 1}, {1, 4, 5}), 5.0f);
    EXPECT_FLOAT_EQ(Math().Distance2D({0, 0}, {3, 4}), 5.0f);
    D3DXVECTOR3 c;
    Math().CrossProduct(c, {1, 0, 0}, {0, 1, 0});
    EXPECT_EQ(c, D3DXVECTOR3(0, 0, 1));
    EXPECT_FLOAT_EQ(Math().ClampFloat(5, 0, 1), 1.0f);
    EXPECT_FLOAT_EQ(Math().ClampFloat(-1, 0, 1), 0.0f);
    EXPECT_FLOAT_EQ(Math().LinearInterpolate(2.0f, 4.0f, 0.25f), 2.5f);
    EXPECT_FLOAT_EQ(Math().Deg2Rad(180.0f), 3.14159274f);
    EXPECT_FLOAT_EQ(Math().Rad2Deg(3.14159274f), 180.0f);
}

// Operands and result are 16.16 fixed point, so 0x10000 is 1.0. Dividing 0x7FFFFFFF by 0x1000,
// which is 1/16, would give about 2^35. That does not fit 32 bits, so the result stops at the
// limit for its sign.
TEST(ZKMath, FixedDivisionGuardsSmallDivisors) {
    const struct {
        std::int32_t a, b, expected;
    } cases[] = {
        {0x10000, 100, 0x10000 * 16},     // b forced to 4096 (1/16)
        {0x10000, -1, -0x10000 * 16},     // b forced to -4096
        {0x12345, 0x10000, 0x12345},      // divide by 1.0
        {0x30000, 0x20000, 0x18000},      // 3 / 2 = 1.5
        {-0x30000, 0x20000, -0x18000},    // truncation toward zero keeps the sign
        {0x7FFFFFFF, 0x1000, 0x7FFFFFFF}, // saturates instead of wrapping
        {-0x7FFFFFFF, 0x1000, INT32_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Math().FixedDivision(c.a, c.b), c.expected) << c.a << "/" << c.b;
}

TEST(ZKMath, RandomDrawsWalkTheTableAndWrap) {
    auto& m = Math();
    for (auto v : m.RandTable) {
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
    }
    // Earlier tests may have moved the position, so the first draw can be any entry.
    const std::int32_t first = m.GetRand();
    std::vector<std::int32_t> drawn{first};
    for (int i = 1; i < 4097; ++i)
        drawn.push_back(m.GetRand());
    EXPECT_EQ(drawn[4096], first); // the 4097th draw is the first entry again
    // Consecutive draws are consecutive entries.
    int start = -1;
    // One value may occur several times in the table, so three draws in a row are used to find the
    // starting entry. The modulo lets the match run over the end of the table.
    for (int i = 0; i < 4096 && start < 0; ++i)
        if (m.RandTable[i] == drawn[0] && m.RandTable[(i + 1) % 4096] == drawn[1] &&
            m.RandTable[(i + 2) % 4096] == drawn[2])
            start = i;
    // Without a match start stays -1 and would give a negative index below.
    ASSERT_GE(start, 0);
    for (int k = 0; k < 4096; ++k)
        ASSERT_EQ(drawn[k], m.RandTable[(start + k) % 4096]);

    const float r = m.GetRandomMinMax(10.0f, 20.0f);
    EXPECT_GE(r, 10.0f);
    EXPECT_LE(r, 20.0f);
    const D3DXVECTOR3 v = m.GetRandomVector();
    EXPECT_NEAR(D3DXVec3Length(&v), 1.0f, 1e-5f);
}

// The drawing's draws walk the same table through an index of their own.
TEST(ZKMath, DrawingDrawsKeepTheirOwnPlace) {
    auto& m = Math();
    // Taken before the drawing functions run and compared after all three kinds of draw, so that a
    // single step of the game's index would show.
    const std::int32_t game = m.GetRandPosition();
    std::vector<std::int32_t> drawn;
    for (int i = 0; i < 3; ++i)
        drawn.push_back(GetDrawingRand(m));
    EXPECT_GE(GetDrawingRandomMinMax(m, 10.0f, 20.0f), 10.0f);
    const D3DXVECTOR3 v = GetDrawingRandomVector(m);
    EXPECT_NEAR(D3DXVec3Length(&v), 1.0f, 1e-5f);
    EXPECT_EQ(m.GetRandPosition(), game);
    bool found = false;
    for (int i = 0; i < 4096 && !found; ++i)
        found = m.RandTable[i] == drawn[0] && m.RandTable[(i + 1) % 4096] == drawn[1] &&
                m.RandTable[(i + 2) % 4096] == drawn[2];
    EXPECT_TRUE(found);
}

TEST(ZKMath, BezierAndTransform) {
    D3DXVECTOR3 out;
    const D3DXVECTOR3 p(1, 2, 3);
    Math().BezierPath(out, p, p, p, p, 0.3f); // weights are normalised
    EXPECT_NEAR(out.x, 1.0f, 1e-6f);
    EXPECT_NEAR(out.z, 3.0f, 1e-6f);
    // t = 0: w(1) = 9/16, w(0) = 1, w(-1) = 9/16, w(-2) = 1 - 2 + 1 = 0.
    Math().BezierPath(out, {0, 0, 0}, {16, 0, 0}, {0, 16, 0}, {0, 0, 100}, 0.0f);
    // The weights sum to 2.125. The second point gives x = 16 / 2.125, about 7.53, and the third
    // gives y = 16 * 9/16 / 2.125, about 4.24. The first point lies at the origin and adds only to
    // the divisor.
    const float total = 9.0f / 16 + 1 + 9.0f / 16;
    EXPECT_NEAR(out.x, 16.0f / total, 1e-5f);
    EXPECT_NEAR(out.y, 9.0f / total, 1e-5f);
    EXPECT_NEAR(out.z, 0.0f, 1e-5f);

    // The fourth column is filled so that a division would show: w would be 5 + 10 + 15 + 7 = 37.
    // The result is just the point plus the translation row.
    D3DXMATRIX m(1, 0, 0, 5, 0, 1, 0, 5, 0, 0, 1, 5, 10, 20, 30, 7);
    Math().Transform(out, {1, 2, 3}, m);
    EXPECT_EQ(out, D3DXVECTOR3(11, 22, 33)); // no division by w
}

// x and y are tested against the depth cz on both sides, and cz against the far distance of 1000.
// Flags combine, as for (-3000, 2500, 2000). No near flag is expected, even for cz = -5.
TEST(ZKMath, OutcodeComparesBitPatterns) {
    const struct {
        float cx, cy, cz;
        std::uint16_t code;
    } cases[] = {
        {0, 0, 50, 0},
        {50, 0, 50, 0}, // cx = cz is inside
        {50.001f, 0, 50, ZK_CLIP_RIGHT},
        {-60, 0, 50, ZK_CLIP_LEFT},
        {0, 60, 50, ZK_CLIP_TOP},
        {0, -60, 50, ZK_CLIP_BOTTOM},
        {0, 0, 2000, ZK_CLIP_FAR},
        {-3000, 2500, 2000, ZK_CLIP_FAR | ZK_CLIP_LEFT | ZK_CLIP_TOP},
        {0, 0, -5, ZK_CLIP_RIGHT | ZK_CLIP_TOP}, // behind: +0 counts as outside right/top
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cx << "," << c.cy << "," << c.cz);
        EXPECT_EQ(ZKMath::Outcode(c.cx, c.cy, c.cz, 1000.0f), c.code);
    }
    ZK_VERTEX_DATA d{};
    d.cx = 10;
    d.cy = 0;
    // This entry point takes its depth from z, so cx = 10 lies outside 4 on the right.
    d.z = 4;
    const float farClip = 1000;
    Math().clipcheck_nodiv(d, &farClip);
    EXPECT_EQ(d.Outcode, ZK_CLIP_RIGHT);
    // Still the zero from initialisation. Only clipcheck fills in the reciprocal depth, 1 / 4 =
    // 0.25.
    EXPECT_EQ(d.rhw, 0.0f);
    Math().clipcheck(d, &farClip);
    EXPECT_EQ(d.rhw, 0.25f);
}

TEST(ZKMath, MorphBlendsPositionsAndTruncatesNormals) {
    ZK_VERTEX a{}, b{}, out{};
    a.x = 0, b.x = 10, a.y = 4, b.y = 8;
    a.nx = 100, b.nx = 0;       // 75 at t = 0.25
    a.ny = -3, b.ny = 0;        // -2.25 truncates to -2
    a.nz = 70000, b.nz = 70000; // held as 16 bits: wraps
    out.nx2 = 9;
    Math().Morph(&a, &b, &out, 1, 0.25f);
    EXPECT_FLOAT_EQ(out.x, 2.5f);
    EXPECT_FLOAT_EQ(out.y, 5.0f);
    EXPECT_EQ(out.nx, 0.0f); // Morph leaves normals alone
    Math().MorphWithNormals(&a, &b, &out, 1, 0.25f);
    EXPECT_EQ(out.nx, 75.0f);
    EXPECT_EQ(out.ny, -2.0f);
    // Both ends wrap to 70000 - 65536 = 4464, so the blend gives that value whatever the factor.
    EXPECT_EQ(out.nz, float(std::int16_t(70000 - 65536)));
    // The second set of normals is not written, so the 9 set beforehand survives.
    EXPECT_EQ(out.nx2, 9.0f);
}

} // namespace
} // namespace MathTestFile
} // namespace Zelkor
