/*
 * Plays one round of the effects demo in two slices of time, checks what has been started after
 * each, then steps sixteen seconds of frames until the shot and zone lists are empty. The test
 * moves the shots itself, because Step drives only the clock and the animator.
 */
#include <gtest/gtest.h>

#include "EffectWorld.h"
#include "World/Effects/BL_EffectsDemo.h"
#include "World/Effects/BL_GotoPoint.h"
#include "World/Effects/BL_TracerBullet.h"

namespace {

class EffectsDemoTest : public EffectWorld::Fixture {
protected:
    // A failed check can leave shots in the list, so they are released before clear drops the
    // pointers. The class-wide deletes wait until the base teardown has cleared the animator.
    void TearDown() override {
        for (BLTracerBullet* shot : App.m_Effects)
            shot->Release();
        App.m_Effects.clear();
        EffectWorld::Fixture::TearDown();
        BLTracerBullet::DeleteAll();
        BLTracerRocket::DeleteAll();
        BLGotoPoint::DeletePool();
    }
};

TEST_F(EffectsDemoTest, RoundStartsEachEffectOnceOnItsSchedule) {
    const D3DXVECTOR3 centre(1000, 0, 1000);
    BLEffectsDemo::Play(App, centre, 0.0f, 1.9f);
    EXPECT_EQ(App.m_Effects.size(), 5u); // the tracers
    EXPECT_TRUE(App.m_StopTimeZones.empty());
    // This slice begins where the last one ended, and the sizes are running totals: 5 + 2 = 7.
    BLEffectsDemo::Play(App, centre, 1.9f, BLEffectsDemo::Length);
    EXPECT_EQ(App.m_Effects.size(), 7u); // and the rocket and the shell
    EXPECT_EQ(App.m_StopTimeZones.size(), 1u);
    // Played to its end, the round starts nothing more.
    const std::size_t running = Animator.m_Running.size();
    BLEffectsDemo::Play(App, centre, BLEffectsDemo::Length, 2 * BLEffectsDemo::Length);
    EXPECT_EQ(Animator.m_Running.size(), running);
    // Everything runs its course, the projectiles as the frame update runs them.
    for (int frame = 0; frame < 60 * 16; ++frame) {
        Step(1.0f / 60.0f);
        for (auto it = App.m_Effects.begin(); it != App.m_Effects.end();) {
            BLTracerBullet* shot = *it;
            if (shot->m_bHit) {
                // erase already yields the next element, so only the other branch advances the
                // iterator.
                it = App.m_Effects.erase(it);
                shot->Release();
            } else {
                shot->Update();
                ++it;
            }
        }
    }
    EXPECT_TRUE(App.m_Effects.empty());
    EXPECT_TRUE(App.m_StopTimeZones.empty());
}

} // namespace
