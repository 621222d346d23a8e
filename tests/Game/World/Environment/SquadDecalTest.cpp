// Squad rings: cutting arcs, clipping overlapping rings and the point counts.
#include <gtest/gtest.h>

#include <vector>

#include "World/Environment/BL_SquadDecal.h"

namespace {

using Arcs = std::vector<BLSquadDecal::Arc>;

// Adds up the degrees of outline a ring still shows: 360 for a ring fresh from Reset, 0 for one
// with no arcs left. Arcs are stored with start below end, so no wrap past 360 has to be handled.
float Kept(const BLSquadDecal& ring) {
    float sum = 0;
    for (const auto& [s, e] : ring.m_Arcs)
        sum += e - s;
    return sum;
}

TEST(SquadDecalTest, CutArcTable) {
    struct Case {
        Arcs before;
        float a, b;
        Arcs after;
    };
    // Arcs are compared exactly and in order. In the second row the cut 60..200 touches two arcs
    // at once: it pulls the first one's end back to 60 and pushes the second one's start on to
    // 200.
    const Case cases[] = {
        {{{0, 360}}, 90, 180, {{0, 90}, {180, 360}}},
        {{{0, 90}, {180, 360}}, 60, 200, {{0, 60}, {200, 360}}},
        {{{0, 90}, {180, 360}}, 0, 100, {{180, 360}}},
        {{{0, 360}}, 0, 360, {}},
        {{{10, 20}}, 30, 40, {{10, 20}}},
        {{{0, 360}}, 350, 360, {{0, 350}}},
    };
    for (const Case& c : cases) {
        BLSquadDecal ring;
        ring.m_Arcs = c.before;
        ring.CutArc(c.a, c.b);
        EXPECT_EQ(ring.m_Arcs, c.after) << c.a << ".." << c.b;
    }
}

TEST(SquadDecalTest, OverlappingRingsEachKeepTheirOutside) {
    BLSquadDecal a, b;
    a.m_fRadius = b.m_fRadius = 100;
    b.m_vCenter = D3DXVECTOR3(100, 0, 0);
    a.Reset();
    b.Reset();
    // Two radii of 100 with centres 100 apart cross at acos(50/100) = 60 degrees either side of
    // the line between them, so each ring loses 120 and keeps 240. The second call must give the
    // same figure although a has already lost arcs.
    a.ClipAgainst(b);
    b.ClipAgainst(a);
    EXPECT_NEAR(Kept(a), 240.0f, 1e-3f);
    EXPECT_NEAR(Kept(b), 240.0f, 1e-3f);
    // a's cut faces +x (heading 90): [30, 150] is gone.
    ASSERT_EQ(a.m_Arcs.size(), 2u);
    EXPECT_NEAR(a.m_Arcs[0].second, 30.0f, 1e-3f);
    EXPECT_NEAR(a.m_Arcs[1].first, 150.0f, 1e-3f);

    // Heading 0 (+z): the cut crosses 0 degrees.
    BLSquadDecal c, d;
    c.m_fRadius = d.m_fRadius = 100;
    d.m_vCenter = D3DXVECTOR3(0, 0, 100);
    c.Reset();
    c.ClipAgainst(d);
    ASSERT_EQ(c.m_Arcs.size(), 1u);
    EXPECT_NEAR(c.m_Arcs[0].first, 60.0f, 1e-3f);
    EXPECT_NEAR(c.m_Arcs[0].second, 300.0f, 1e-3f);
    c.Reset();
    c.CutArc(350, 360);
    c.CutArc(0, 10);
    EXPECT_EQ(c.m_Arcs, Arcs({{10, 350}}));

    // Far apart: nothing.
    d.m_vCenter = D3DXVECTOR3(0, 0, 500);
    // Brings back the full circle; otherwise the 10..350 arc left by the cuts above would fail the
    // check for 360.
    c.Reset();
    c.ClipAgainst(d);
    EXPECT_EQ(Kept(c), 360.0f);
}

TEST(SquadDecalTest, ContainedAndConcentricRings) {
    BLSquadDecal small, big;
    small.m_fRadius = 50;
    big.m_fRadius = 300;
    small.m_vCenter = D3DXVECTOR3(20, 0, 0);
    small.Reset();
    big.Reset();
    small.ClipAgainst(big);
    big.ClipAgainst(small);
    EXPECT_TRUE(small.m_Arcs.empty()); // wholly inside the big ring
    EXPECT_EQ(Kept(big), 360.0f);
    for (const auto& [s, e] : small.m_Arcs)
        EXPECT_TRUE(s == s && e == e); // no NaN arcs

    // Equal rings at one place keep their outline; a smaller one inside goes.
    BLSquadDecal one, two;
    one.m_fRadius = two.m_fRadius = 100;
    one.Reset();
    two.Reset();
    one.ClipAgainst(two);
    EXPECT_EQ(Kept(one), 360.0f);
    two.m_fRadius = 200;
    one.ClipAgainst(two);
    EXPECT_TRUE(one.m_Arcs.empty());
}

// The last two rows pin the steps: 1000 still gives 64 and 400 still gives 40, so the larger count
// starts only above those radii.
TEST(SquadDecalTest, PointsPerArcByRadius) {
    EXPECT_EQ(BLSquadDecal::SegmentsFor(1500), 112);
    EXPECT_EQ(BLSquadDecal::SegmentsFor(500), 64);
    EXPECT_EQ(BLSquadDecal::SegmentsFor(300), 40);
    EXPECT_EQ(BLSquadDecal::SegmentsFor(1000), 64);
    EXPECT_EQ(BLSquadDecal::SegmentsFor(400), 40);
}

} // namespace
