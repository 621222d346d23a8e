// Weapon flashes and laser beams: their timing on the game clock, the hold of
// a stoppable flash inside a stop-time zone, the streak's stretch and the
// flash pool.
#include <cmath>

#include "EffectWorld.h"
#include "World/Effects/SE_FireShot.h"
#include "World/Effects/SE_Laser.h"

namespace {

using EffectWorld::Fixture;

class FireShotLaserTest : public Fixture {
protected:
    void TearDown() override {
        Fixture::TearDown();
        // The pool is static and outlives the fixture. It is emptied after the base teardown has
        // dealt with the flashes still running, so none reaches the next test.
        SEFireShot::DeleteAll();
    }
    static D3DXMATRIX At(float x, float y, float z) {
        D3DXMATRIX m;
        D3DXMatrixTranslation(&m, x, y, z);
        return m;
    }
};

TEST_F(FireShotLaserTest, StoppableFlashHoldsInsideAZoneOthersFade) {
    BLStopTime* zone = StartZone(D3DXVECTOR3(0, 0, 0), 1000, 1000);
    // The radius is set by hand instead of waiting for the zone to grow; both flashes stand about
    // 14 units from its centre.
    zone->m_fRadius = 1000.0f; // grown
    SEFireShot* held = SEFireShot::Allocate();
    SEFireShot* free = SEFireShot::Allocate();
    SEFireShot::StartAtFrame(held, At(10, 0, 10), 1.0f, 1.0f, true);
    SEFireShot::StartAtFrame(free, At(10, 0, 10), 1.0f, 1.0f, false);
    for (int i = 0; i < 5; ++i)
        Step(0.1f);
    EXPECT_FLOAT_EQ(held->GetAlphaFade(), 1.0f);
    // Five steps of 0.1 s use half of the 1.0 s duration, so the fade is 1 - 0.5 = 0.5. The held
    // flash has not aged and stays at 1.
    EXPECT_NEAR(free->GetAlphaFade(), 0.5f, 1e-4f);
    EXPECT_TRUE(IsRunning(held));

    SEFireShot* outside = SEFireShot::Allocate();
    // Stoppable too, but 5000 units away from a zone of radius 1000, so it fades as usual.
    SEFireShot::StartAtFrame(outside, At(5000, 0, 0), 1.0f, 1.0f, true);
    Step(0.25f);
    EXPECT_NEAR(outside->GetAlphaFade(), 0.75f, 1e-4f);
}

TEST_F(FireShotLaserTest, FinishedFlashGoesBackToThePool) {
    SEFireShot* flash = SEFireShot::Allocate();
    SEFireShot::StartBetween(flash, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 100), 0.5f, 1.0f);
    EXPECT_TRUE(IsRunning(flash));
    Step(0.3f);
    EXPECT_TRUE(IsRunning(flash));
    Step(0.3f);
    EXPECT_FALSE(IsRunning(flash));
    ASSERT_EQ(SEFireShot::s_Pool.size(), 1u);
    EXPECT_EQ(SEFireShot::s_Pool.front(), flash);

    EXPECT_EQ(SEFireShot::Allocate(), flash);
    EXPECT_TRUE(SEFireShot::s_Pool.empty());
    // The flash had run for about 0.6 s, so the zero shows that Allocate resets a reused one.
    EXPECT_EQ(flash->m_fElapsed, 0.0f);
    EXPECT_TRUE(flash->m_bStoppable);
    SEFireShot* fresh = SEFireShot::Allocate();
    EXPECT_NE(fresh, flash);
    // Neither flash is in the pool or running now, so the test has to delete both.
    delete flash;
    delete fresh;
}

TEST_F(FireShotLaserTest, StreakSpansItsEnds) {
    const SEStreakPlacement along =
        SEPlaceStreak(D3DXVECTOR3(1, 2, 3), D3DXVECTOR3(1, 2, 103), 2.0f);
    EXPECT_EQ(along.Position, D3DXVECTOR3(1, 2, 3));
    EXPECT_FLOAT_EQ(along.Scale.x, 2.0f);
    EXPECT_FLOAT_EQ(along.Scale.y, 2.0f);
    // The width goes to x and y and the length to z at a tenth: 100 units give 10.
    EXPECT_FLOAT_EQ(along.Scale.z, 10.0f);
    const SEStreakPlacement none = SEPlaceStreak(D3DXVECTOR3(1, 2, 3), D3DXVECTOR3(1, 2, 3), 1.0f);
    EXPECT_EQ(none.Scale.z, 0.0f);
    // Equal ends give no direction, and the rotation must not become NaN from dividing by a zero
    // length.
    EXPECT_TRUE(std::isfinite(none.Rotation.x) && std::isfinite(none.Rotation.y));
}

TEST_F(FireShotLaserTest, LaserFadesOnGameTimeAndEndsAfterItsDuration) {
    Timer.m_fGameTime = 10.0f;
    auto* beam =
        SELaser::Start(new SELaser, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 100), 0.5f, 1.0f);
    StartZone(D3DXVECTOR3(0, 0, 0), 1000, 1000)->m_fRadius = 1000.0f; // does not hold it
    Step(0.25f);
    // 0.25 s of 0.5 s leaves half, although the beam lies inside the zone.
    EXPECT_NEAR(beam->GetAlphaFade(), 0.5f, 1e-4f);
    EXPECT_TRUE(IsRunning(beam));
    // The times 10.25 and 10.5 are exact in a float, so the age is exactly 0.5 s here. The beam
    // ends only when its age exceeds the duration.
    Step(0.25f); // 10.5: not more than the duration yet
    EXPECT_TRUE(IsRunning(beam));
    Step(0.01f);
    EXPECT_FALSE(IsRunning(beam));
}

TEST_F(FireShotLaserTest, DrawingWithoutMeshesTouchesNoEntity) {
    SEFireShot* flash = SEFireShot::Allocate();
    SEFireShot::StartBetween(flash, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 100), 0.5f, 1.0f);
    auto* beam =
        SELaser::Start(new SELaser, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 100), 0.5f, 1.0f);
    EXPECT_EQ(flash->m_pEntity, nullptr);
    EXPECT_EQ(beam->m_pEntity, nullptr);
    // There is nothing to compare afterwards: the test passes if both calls get by with a null
    // entity.
    flash->Render();
    beam->Render();
}

} // namespace
