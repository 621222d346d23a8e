/*
 * Checks which points a stop-time zone holds and how it lives from opening through growing and
 * holding to closing. A test starts a zone, steps the game time, and asks either the zone itself
 * or the application, which answers from its list of zones. A zone deletes itself when its closing
 * ends and leaves that list, so the list is what tells a test whether its pointer may still be
 * read. Some tests write the radius directly to check the geometry without waiting for growth.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "EffectWorld.h"
#include "World/Effects/BL_Lightning.h"
#include "World/Effects/BL_StopTime.h"

namespace {

using EffectWorld::Fixture;

class StopTimeTest : public Fixture {
protected:
    // Compares the pointer with the list entries and does not read through it, so it may be asked
    // about a zone that is already deleted.
    bool ZoneAlive(const BLStopTime* zone) const {
        return std::find(App.m_StopTimeZones.begin(), App.m_StopTimeZones.end(), zone) !=
               App.m_StopTimeZones.end();
    }
    // Steps until the zone is in the state (or gone); returns the game time.
    float RunUntil(const BLStopTime* zone, int state, float limit) {
        // The order of the conditions matters: a step can delete the zone, so it must be found in
        // the list before its state is read. The limit ends the loop if the state does not come.
        // Tests pass -1 as the state to run on until the zone is gone.
        while (Timer.m_fGameTime < limit && ZoneAlive(zone) && zone->m_iState != state)
            Step(0.01f);
        // This is the absolute game time, not the time spent in this call, so successive calls
        // give points on one schedule.
        return Timer.m_fGameTime;
    }
};

TEST_F(StopTimeTest, NoZoneHoldsAnyPoint) {
    // With an empty list the answer must be no, even with 1000 units of extra radius.
    for (const D3DXVECTOR3& p : {D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1e6f, -5, 3), D3DXVECTOR3()})
        for (bool ellipsoid : {false, true})
            EXPECT_FALSE(App.IsInsideStopTime(p, ellipsoid, 1000.0f));
}

// One probe: the offset is measured from the zone's centre, and Extra widens the cylinder but not
// the ellipsoid.
struct ContainsCase {
    const char* Name;
    D3DXVECTOR3 Offset;
    bool Ellipsoid;
    float Extra;
    bool Inside;
};

TEST_F(StopTimeTest, CylinderAndEllipsoidEdges) {
    const D3DXVECTOR3 centre(1000.0f, 50.0f, -2000.0f);
    BLStopTime* zone = StartZone(centre, 400.0f, 600.0f);
    zone->m_fRadius = 400.0f; // grown
    // The cylinder has no top or bottom and ends at the radius plus the extra. The ellipsoid's
    // semi-axes are 150 shorter than the zone's sizes: 400 - 150 = 250 to the side and 600 - 150 =
    // 450 upwards. So 249 is inside and 260 outside, whatever the extra radius.
    const ContainsCase cases[] = {
        {"cylinder R-1, high above", {399.0f, 5000.0f, 0.0f}, false, 0.0f, true},
        {"cylinder R-1, far below", {0.0f, -9000.0f, 399.0f}, false, 0.0f, true},
        {"cylinder R+1", {401.0f, 0.0f, 0.0f}, false, 0.0f, false},
        {"cylinder R+299 with extra 300", {0.0f, 0.0f, 699.0f}, false, 300.0f, true},
        {"cylinder R+301 with extra 300", {0.0f, 0.0f, 701.0f}, false, 300.0f, false},
        {"ellipsoid R-1 at the centre's height", {399.0f, 0.0f, 0.0f}, true, 0.0f, false},
        {"ellipsoid inner edge R-151", {249.0f, 0.0f, 0.0f}, true, 0.0f, true},
        {"ellipsoid ignores the extra radius", {260.0f, 0.0f, 0.0f}, true, 1000.0f, false},
        {"ellipsoid top H-151", {0.0f, 449.0f, 0.0f}, true, 0.0f, true},
        {"ellipsoid above H-150", {0.0f, 451.0f, 0.0f}, true, 0.0f, false},
    };
    for (const ContainsCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // With a single zone in the list, the zone and the application must agree on each point.
        EXPECT_EQ(zone->Contains(centre + c.Offset, c.Ellipsoid, c.Extra), c.Inside);
        EXPECT_EQ(App.IsInsideStopTime(centre + c.Offset, c.Ellipsoid, c.Extra), c.Inside);
    }
}

// The ellipsoid answers a far side point before looking at the height: on
// the surface, one step off it, on flat (height 150) and thin (radius 150)
// zones and for a broken point it must answer as the whole sum does, except
// that a flat zone holds only its disc: the whole sum, with no vertical
// semi-axis, would hold every point at the centre's height, however far.
TEST_F(StopTimeTest, TheEllipsoidsSideShortcutAnswersAsTheWholeSum) {
    struct Zone {
        float radius, height;
    };
    const Zone zones[] = {{400, 600}, {1000, 300}, {150, 600}, {400, 150}, {149, 151}};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Zone& z : zones) {
        BLStopTime* zone = StartZone(D3DXVECTOR3(0, 0, 0), z.radius, z.height);
        // Contains works with the current radius, which starts small, so it is set to full size
        // here instead of stepping through the growth.
        zone->m_fRadius = z.radius;
        zone->SetPosition(D3DXVECTOR3(1000.0f, 50.0f, 2000.0f));
        // The absolute value covers a radius below 150: 149 gives a semi-axis of 1, not -1.
        const float side = std::fabs(z.radius - 150.0f), up = std::fabs(z.height - 150.0f);
        // The offsets lie on the surface or one unit beyond it. The 0.6 and 0.8 pair stays on the
        // side circle, as 0.36 + 0.64 = 1. Squaring 1e20 goes beyond the range of a float, and a
        // comparison with NaN is false, so both kinds must count as outside.
        const D3DXVECTOR3 offsets[] = {
            {side, 0, 0},
            {side + 1, 0, 0},
            {0, 0, side},
            {0, 0, -side - 1},
            {0, up, 0},
            {0, up + 1, 0},
            {0, -up - 1, 0},
            {side * 0.6f, 0, side * 0.8f},
            {side * 0.6f, up * 0.1f, side * 0.8f},
            {side + 1, up, 0},
            {side / 2, up, side / 2},
            {1e20f, 0, 0},
            {nan, 0, 0},
            {0, nan, 0},
        };
        for (const D3DXVECTOR3& o : offsets) {
            // The offset is taken back from the rounded sum, because Contains sees that rounded
            // point too; using o directly could differ from it right on the surface.
            const D3DXVECTOR3 centre = zone->GetPosition(), p = centre + o;
            const float dx = p.x - centre.x, dz = p.z - centre.z;
            const float dy = p.y - centre.y;
            const float a = (z.height - 150.0f) * (z.height - 150.0f);
            const float b = (z.radius - 150.0f) * (z.radius - 150.0f);
            // This is the ellipsoid equation multiplied by both squared semi-axes, so a semi-axis
            // of zero causes no division by zero. For radius 400 and height 600, b is 62500 and a
            // is 202500; an offset of 250 to the side gives 62500 * a, equal to a * b, so the
            // surface itself is inside.
            const bool whole = (dx * dx + dz * dz) * a + dy * dy * b <= a * b &&
                               (a != 0.0f || dx * dx + dz * dz <= b);
            EXPECT_EQ(zone->Contains(p, true, 0.0f), whole)
                << z.radius << "/" << z.height << " at " << o.x << "," << o.y << "," << o.z;
        }
    }
}

TEST_F(StopTimeTest, OpeningZoneTestsWithSemiAxisOneHundred) {
    BLStopTime* zone = StartZone(D3DXVECTOR3(0, 0, 0), 1000.0f, 1000.0f);
    // The distances below hold only for the starting radius of 50, so the test stops here if the
    // zone has already moved on.
    ASSERT_EQ(zone->m_iState, BLStopTime::Opening);
    EXPECT_FLOAT_EQ(zone->m_fRadius, 50.0f);
    // 150 - 50 = 100: the signed difference turns the shrink into a semi-axis.
    EXPECT_TRUE(App.IsInsideStopTime(D3DXVECTOR3(99.0f, 0, 0), true, 0.0f));
    EXPECT_FALSE(App.IsInsideStopTime(D3DXVECTOR3(101.0f, 0, 0), true, 0.0f));
    // The cylinder uses the radius of 50 as it is, so the opening ellipsoid reaches twice as far
    // to the side as the cylinder.
    EXPECT_TRUE(App.IsInsideStopTime(D3DXVECTOR3(49.0f, 0, 0), false, 0.0f));
    EXPECT_FALSE(App.IsInsideStopTime(D3DXVECTOR3(51.0f, 0, 0), false, 0.0f));
}

TEST_F(StopTimeTest, SmallRadiusGrowsToFifty) {
    BLStopTime* zone = StartZone(D3DXVECTOR3(0, 0, 0), 20.0f, 300.0f);
    // The requested 20 is raised to 50, which is also the radius a zone opens with, so this zone
    // reaches Holding without getting any wider.
    EXPECT_FLOAT_EQ(zone->m_fMaxRadius, 50.0f);
    RunUntil(zone, BLStopTime::Holding, 3.0f);
    EXPECT_EQ(zone->m_iState, BLStopTime::Holding);
    EXPECT_FLOAT_EQ(zone->m_fRadius, 50.0f);
}

TEST_F(StopTimeTest, DefaultZoneClosesAtElevenAndGoesAtThirteenAndAHalf) {
    BLStopTime* zone = StartZone(D3DXVECTOR3(0, 0, 0), 2300.0f, 500.0f);
    EXPECT_EQ(App.m_StopTimeZones.size(), 1u);
    // The schedule is 1 s opening, 1 s growing, 9 s holding and 2.5 s closing, 13.5 s in all.
    // Steps of 0.01 s notice a change up to one step late, hence the tolerance.
    EXPECT_NEAR(RunUntil(zone, BLStopTime::Growing, 20.0f), 1.0f, 0.011f);
    // 2300 units at 2300 a second.
    EXPECT_NEAR(RunUntil(zone, BLStopTime::Holding, 20.0f), 2.0f, 0.03f);
    EXPECT_NEAR(RunUntil(zone, BLStopTime::Closing, 20.0f), 11.0f, 0.03f);
    EXPECT_FLOAT_EQ(zone->GetAlphaFade(), 1.0f);
    // Lightning crackled while it held: two bolts every 0.06 s, each half a second.
    EXPECT_GT(Animator.m_Running.size(), 2u);
    RunUntil(zone, -1, 20.0f);
    EXPECT_NEAR(Timer.m_fGameTime, 13.5f, 0.03f);
    EXPECT_TRUE(App.m_StopTimeZones.empty());
    EXPECT_FALSE(App.IsInsideStopTime(D3DXVECTOR3(0, 0, 0), false, 0.0f));
}

TEST_F(StopTimeTest, FinishWhileGrowingClosesAtOnce) {
    // The huge radius keeps the zone growing after the extra 0.1 s, so that Finish meets it
    // halfway.
    BLStopTime* zone = StartZone(D3DXVECTOR3(0, 0, 0), 100000.0f, 500.0f);
    RunUntil(zone, BLStopTime::Growing, 5.0f);
    Step(0.1f);
    ASSERT_EQ(zone->m_iState, BLStopTime::Growing);
    const float grown = zone->m_fRadius;
    EXPECT_GT(grown, 50.0f);
    zone->Finish();
    const float finished = Timer.m_fGameTime;
    // Finish takes effect without a step: the state changes and both shock wave pointers are
    // cleared inside the call.
    EXPECT_EQ(zone->m_iState, BLStopTime::Closing);
    EXPECT_EQ(zone->m_pShockWave[0], nullptr);
    EXPECT_EQ(zone->m_pShockWave[1], nullptr);
    Step(1.0f);
    EXPECT_FLOAT_EQ(zone->m_fRadius, grown); // closing does not grow
    RunUntil(zone, -1, 20.0f);
    // The whole second stepped above counts towards the 2.5 s of closing, which run from the call
    // to Finish.
    EXPECT_NEAR(Timer.m_fGameTime - finished, 2.5f, 0.02f);
    EXPECT_FALSE(ZoneAlive(zone));
}

TEST_F(StopTimeTest, ClosingAlphaRunsFromOneToZero) {
    BLStopTime* zone = StartZone(D3DXVECTOR3(0, 0, 0), 60.0f, 500.0f);
    RunUntil(zone, BLStopTime::Holding, 5.0f);
    zone->Finish();
    EXPECT_FLOAT_EQ(zone->GetAlphaFade(), 1.0f);
    // The alpha falls evenly over the 2.5 s of closing: after 1.25 s it is 0.5, after 2.25 s it is
    // 1 - 0.9 = 0.1, and at 2.75 s the zone is gone.
    Step(1.25f);
    EXPECT_NEAR(zone->GetAlphaFade(), 0.5f, 1e-4f);
    Step(1.0f);
    EXPECT_NEAR(zone->GetAlphaFade(), 0.1f, 1e-4f);
    Step(0.5f);
    EXPECT_FALSE(ZoneAlive(zone));
}

TEST_F(StopTimeTest, ZoneIsAPositionedObject) {
    BLStopTime* zone = StartZone(D3DXVECTOR3(5, 6, 7), 100.0f, 100.0f);
    SEPositionedObject* positioned = zone;
    EXPECT_EQ(positioned->GetPosition(), D3DXVECTOR3(5, 6, 7));
    EXPECT_EQ(positioned->GetActiveState(), 1);
    EXPECT_FALSE(positioned->IsSoundSuppressed());
    EXPECT_EQ(positioned->GetBoundingBox(), nullptr); // no sphere mesh loaded
    positioned->SetPosition(D3DXVECTOR3(1, 2, 3));
    // The query follows the new position at once, and the height of 900 does not matter to the
    // cylinder.
    EXPECT_TRUE(App.IsInsideStopTime(D3DXVECTOR3(1, 900, 3), false, 0.0f));
}

TEST_F(StopTimeTest, ZonesAreAskedInListOrderAndLeaveTheListWhenDeleted) {
    BLStopTime* first = StartZone(D3DXVECTOR3(0, 0, 0), 100.0f, 100.0f);
    BLStopTime* second = StartZone(D3DXVECTOR3(5000, 0, 0), 100.0f, 100.0f);
    // The first zone does not hold this point, so the search has to go on to the second one.
    EXPECT_TRUE(App.IsInsideStopTime(D3DXVECTOR3(5000, 0, 0), false, 0.0f));
    // Deleting a zone from outside must also take it off the application's list, or the next query
    // would read freed memory.
    delete second;
    EXPECT_FALSE(App.IsInsideStopTime(D3DXVECTOR3(5000, 0, 0), false, 0.0f));
    EXPECT_EQ(App.m_StopTimeZones.size(), 1u);
    EXPECT_FALSE(IsRunning(second));
    EXPECT_TRUE(IsRunning(first));
}

} // namespace
