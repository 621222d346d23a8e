/*
 * Exercises three timed effects on a stepped clock: the ground markers with their pool, the
 * lightning bolts and the napalm fire. A test creates an effect, with BLGotoPoint::Show or with
 * new, and then moves time on with the fixture's Step. What happened is read from the effect's own
 * fields, from the animator's running list or from the hits collected in g_damage. The marker pool
 * is static and so outlives a single test, which is why the marker fixture empties it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "EffectWorld.h"
#include "Units/Model/BL_Unit.h"
#include "World/Effects/BL_GotoPoint.h"
#include "World/Effects/BL_Lightning.h"
#include "World/Effects/BL_Napalm.h"

namespace MarkerLightningNapalmTestFile {

namespace {

using EffectWorld::Fixture;
using EffectWorld::g_damage;

class MarkerTest : public Fixture {
protected:
    void TearDown() override {
        Fixture::TearDown();
        // Clearing an animator hands its markers back to the pool, so the pool is emptied only
        // after the base teardown. Markers left in it would upset the exact pool sizes that the
        // next test expects.
        BLGotoPoint::DeletePool();
    }
};

TEST_F(MarkerTest, PoolGrowsPastSixteenAndReusesInOrder) {
    std::vector<BLGotoPoint*> shown;
    for (int i = 0; i < 17; ++i)
        shown.push_back(BLGotoPoint::Show(D3DXVECTOR3(255, 0, 0), D3DXVECTOR3(float(i), 0, 0)));
    for (std::size_t i = 1; i < shown.size(); ++i)
        EXPECT_NE(shown[i], shown[i - 1]);
    // Showing a marker also enters it in the animator's running list, and killing it takes it out:
    // 17 shown less 3 killed leaves 14.
    EXPECT_EQ(Animator.m_Running.size(), 17u);
    // Killed in this order, they come back in this order.
    const std::vector<BLGotoPoint*> order = {shown[5], shown[16], shown[0]};
    for (BLGotoPoint* marker : order)
        marker->Kill();
    EXPECT_EQ(BLGotoPoint::s_Pool, order);
    EXPECT_EQ(Animator.m_Running.size(), 14u);
    // A reused marker must carry nothing over from its earlier use: life, colour and position are
    // all set anew by Show.
    for (BLGotoPoint* expected : order) {
        BLGotoPoint* marker = BLGotoPoint::Show(D3DXVECTOR3(0, 255, 0), D3DXVECTOR3(7, 8, 9));
        EXPECT_EQ(marker, expected);
        EXPECT_FLOAT_EQ(marker->m_fLife, 1.0f);
        EXPECT_FLOAT_EQ(marker->m_Color[1], 255.0f);
        EXPECT_EQ(marker->m_vPosition, D3DXVECTOR3(7, 8, 9));
    }
    EXPECT_TRUE(BLGotoPoint::s_Pool.empty());
    // The next one is new again.
    BLGotoPoint* fresh = BLGotoPoint::Show(D3DXVECTOR3(0, 0, 255), D3DXVECTOR3());
    for (BLGotoPoint* marker : shown)
        EXPECT_NE(fresh, marker);
    Animator.Clear(); // auto-kill: every marker goes back to the pool
    // All 18 come back: the 14 never killed, the 3 reused and the fresh one.
    EXPECT_EQ(BLGotoPoint::s_Pool.size(), 18u);
}

// With no animator nothing would draw a marker or hand it back to the pool:
// none is made (it leaked before).
TEST_F(MarkerTest, WithoutAnAnimatorNoMarkerIsShown) {
    BLAnimator* const animator = g_pBLAnimator;
    g_pBLAnimator = nullptr;
    BLGotoPoint* const marker = BLGotoPoint::Show(D3DXVECTOR3(255, 0, 0), D3DXVECTOR3());
    // Put back before the checks, so that the global is whole again whatever they find.
    g_pBLAnimator = animator;
    EXPECT_EQ(marker, nullptr);
    EXPECT_TRUE(Animator.m_Running.empty());
}

TEST_F(MarkerTest, RingShrinksFromTwoHundredTwentyToOneHundred) {
    BLGotoPoint* marker = BLGotoPoint::Show(D3DXVECTOR3(255, 255, 255), D3DXVECTOR3());
    // The radius is 220 times the life, but not below 100. A life of 0.75 gives 165, 100/220 is
    // just where the lower limit is met, and 0.2 would give 44 but stays at 100.
    const struct {
        float Life, Radius;
    } cases[] = {{1.0f, 220.0f}, {0.75f, 165.0f}, {100.0f / 220.0f, 100.0f}, {0.2f, 100.0f}};
    for (const auto& c : cases) {
        marker->m_fLife = c.Life;
        EXPECT_NEAR(marker->GetRingRadius(), c.Radius, 1e-3f) << c.Life;
    }
    // Life runs out at 1.7 a second: the marker ends after about 0.59 s and
    // goes back to the pool.
    marker->m_fLife = 0.0f;
    Step(0.01f);
    EXPECT_FALSE(IsRunning(marker));
    EXPECT_EQ(BLGotoPoint::s_Pool.size(), 1u);
}

class LightningTest : public Fixture {};

TEST_F(LightningTest, NoDelayFlashesAtOnce) {
    // A bolt without delay is already flashing when its constructor returns, before any step. With
    // a delay of 0.1 it still waits after 0.05 s and flashes once 0.11 s have passed.
    auto* bolt = new BLLightning(0.5f, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1),
                                 D3DXVECTOR3(0, 0, 0), 0.0f);
    EXPECT_EQ(bolt->m_iState, BLLightning::Flashing);
    EXPECT_TRUE(IsRunning(bolt));
    auto* late = new BLLightning(0.5f, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1),
                                 D3DXVECTOR3(0, 0, 0), 0.1f);
    EXPECT_EQ(late->m_iState, BLLightning::Waiting);
    Step(0.05f);
    EXPECT_EQ(late->m_iState, BLLightning::Waiting);
    Step(0.06f);
    EXPECT_EQ(late->m_iState, BLLightning::Flashing);
}

TEST_F(LightningTest, NoTimeFadesForAFifthOfASecond) {
    auto* bolt = new BLLightning(0.0f, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1),
                                 D3DXVECTOR3(0, 0, 0), 0.0f);
    // With no flash time the first step already fades. The fade lasts 0.2 s, so 0.05 s leaves 1 -
    // 0.05/0.2 = 0.75 and 0.1 s leaves 0.5.
    Step(0.05f);
    EXPECT_EQ(bolt->m_iState, BLLightning::Fading);
    EXPECT_NEAR(bolt->GetAlphaFade(), 0.75f, 1e-4f);
    Step(0.05f);
    EXPECT_NEAR(bolt->GetAlphaFade(), 0.5f, 1e-4f);
    Step(0.05f);
    EXPECT_TRUE(IsRunning(bolt));
    // At 0.15 s the bolt still ran. This step takes it to 0.21 s, past the end of the fade, and
    // one more frame is allowed for its removal.
    Step(0.06f);
    Step(0.05f);
    EXPECT_FALSE(IsRunning(bolt));
}

TEST_F(LightningTest, FramesStepEverySixHundredthsWhileFlashing) {
    auto* bolt = new BLLightning(1.0f, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1),
                                 D3DXVECTOR3(0, 0, 0), 0.0f);
    Step(0.02f);
    // The frame timer starts at 0.06, so a step of 0.02 leaves 0.04. The next step, of 0.05,
    // overruns it by 0.01, and that overrun is not carried into the new count.
    EXPECT_FLOAT_EQ(bolt->m_fFrameTimer, 0.04f);
    Step(0.05f);
    Step(0.01f); // the timer ran out: it starts again at 0.06, less this frame
    EXPECT_NEAR(bolt->m_fFrameTimer, 0.05f, 1e-5f);
    EXPECT_FLOAT_EQ(bolt->GetAlphaFade(), 1.0f);
}

class NapalmTest : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        // Near lies about 141 units from the fire at the origin, inside its radius of 300, and Far
        // lies well outside. Away stands right in the fire, so only its inactive state can spare
        // it.
        Near.SetActiveState(1);
        Near.SetPosition(D3DXVECTOR3(100, 0, 100));
        Far.SetActiveState(1);
        Far.SetPosition(D3DXVECTOR3(1000, 0, 0));
        Away.SetActiveState(0); // in a transport: not in play
        Away.SetPosition(D3DXVECTOR3(0, 0, 0));
        App.m_Units = {&Near, &Far, &Away};
    }
    void TearDown() override {
        // The application's list holds pointers to this fixture's own units, so it is emptied
        // before they are destroyed.
        App.m_Units.clear();
        Fixture::TearDown();
    }
    BLUnit Near, Far, Away;
};

TEST_F(NapalmTest, ThreeSecondsBurnSixTimesThenEnd) {
    auto* napalm = new BLNapalm(D3DXVECTOR3(0, 0, 0), 300.0f, 3.0f);
    std::vector<float> times;
    // The limit of 5 s ends the loop even if the fire never does.
    while (Timer.m_fGameTime < 5.0f && IsRunning(napalm)) {
        const std::size_t before = g_damage.size();
        Step(0.125f); // exact in binary: the half-second ticks fall on frames
        if (g_damage.size() != before)
            times.push_back(Timer.m_fGameTime);
    }
    // One hit each half second for 3 s makes six, all on Near. The first comes at 0.5 s, not at
    // the start.
    ASSERT_EQ(g_damage.size(), 6u);
    for (const auto& call : g_damage) {
        EXPECT_EQ(call.Target, &Near);
        EXPECT_EQ(call.AttackerClass, 29);
        EXPECT_EQ(call.DamageKind, 5);
        EXPECT_FLOAT_EQ(call.Damage, 1.0f);
    }
    EXPECT_FLOAT_EQ(times.front(), 0.5f);
    EXPECT_FLOAT_EQ(times.back(), 3.0f);
    EXPECT_FLOAT_EQ(Timer.m_fGameTime, 3.0f); // it ended with its last tick
}

TEST_F(NapalmTest, StandsStillInsideAZone) {
    StartZone(D3DXVECTOR3(300, 0, 0), 60.0f, 500.0f); // reaches the fire with its radius
    auto* napalm = new BLNapalm(D3DXVECTOR3(0, 0, 0), 300.0f, 3.0f);
    for (int i = 0; i < 100; ++i)
        Step(0.1f);
    EXPECT_TRUE(g_damage.empty());
    // Ten seconds of frames change neither the time left nor the tick timer: the fire is halted,
    // not merely kept from doing damage.
    EXPECT_FLOAT_EQ(napalm->m_fTimeLeft, 3.0f);
    EXPECT_FLOAT_EQ(napalm->m_fTickTimer, 0.5f);
}

TEST_F(NapalmTest, UnseenFireBurnsWithoutBursts) {
    // No active camera: the fire is off screen.
    auto* napalm = new BLNapalm(D3DXVECTOR3(0, 0, 0), 300.0f, 0.0f);
    // A duration of zero turns auto-kill off, so the fire has to be deleted by whoever made it.
    EXPECT_FALSE(napalm->m_bAnimAutoKill);
    for (int i = 0; i < 24; ++i)
        Step(0.125f);
    // 24 steps of 0.125 s are 3 s, hence six ticks: damage does not depend on the fire being seen,
    // only the bursts do.
    EXPECT_EQ(g_damage.size(), 6u);
    EXPECT_EQ(napalm->m_iBursts, 0);
    EXPECT_TRUE(IsRunning(napalm)); // no duration: burns until removed
    delete napalm;
    // Deleting a running fire must also take it off the animator, or the next frame would reach a
    // dead object.
    EXPECT_FALSE(IsRunning(napalm));
}

} // namespace

} // namespace MarkerLightningNapalmTestFile
