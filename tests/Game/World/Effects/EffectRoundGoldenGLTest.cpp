// More of the effects round drawn on the OpenGL back end headless (the
// harness of GoldenRound.h): the artillery shell's blast where the shell came
// down, and the stop-time sphere holding over the striped backdrop it bends,
// then fading while it closes. The projectiles fly as in the frame update.
// Particles and ground decals are left out, as
// in the tank-shell frame.
#include <vector>

#include "GoldenRound.h"
#include "World/Effects/BL_EffectsDemo.h"
#include "World/Effects/BL_Explosion.h"
#include "World/Effects/BL_StopTime.h"

namespace {

class EffectRoundGoldenGLTest : public GoldenRound::Fixture {
protected:
    void SetUp() override {
        GoldenRound::Fixture::SetUp();
        if (!Window)
            return;
        // Shared resources of an earlier test's engine are forgotten, not
        // trusted: a new resource may take a freed one's address.
        BLExplosionArtilleryWithTrails::s_pModel = nullptr;
        BLExplosionArtilleryWithTrails::s_pGroupTemplate = nullptr;
        BLStopTime::s_pModel = nullptr;
        BLStopTime::s_iFlashTemplate = -1;
        BLExplosionArtilleryWithTrails::LoadResources();
        BLStopTime::LoadResources();
    }
    void TearDown() override {
        GoldenRound::Fixture::TearDown();
        BLExplosion::ClearHistory();
    }
    // The round, and the projectiles advanced as the frame update does.
    void PlayRound(float from, float to) override {
        BLEffectsDemo::Play(App, D3DXVECTOR3(0, 0, 0), from, to);
        for (auto it = App.m_Effects.begin(); it != App.m_Effects.end();) {
            BLTracerBullet* projectile = *it;
            if (projectile->m_bHit) {
                it = App.m_Effects.erase(it);
                projectile->Release();
            } else {
                projectile->Update();
                ++it;
            }
        }
    }
};

TEST_F(EffectRoundGoldenGLTest, ArtilleryBlastWhereTheShellLands) {
    // The shell leaves at 2.6 on its arc; play on until it has come down.
    BLExplosionArtilleryWithTrails* blast = nullptr;
    while (!blast && Clock < 6.0f) {
        PlayUntil(Clock + 1.0f / 30.0f);
        blast = Running<BLExplosionArtilleryWithTrails>();
    }
    ASSERT_NE(blast, nullptr);
    ASSERT_NE(BLExplosionArtilleryWithTrails::s_pModel, nullptr);
    PlayUntil(Clock + 0.2f);
    ASSERT_EQ(Running<BLExplosionArtilleryWithTrails>(), blast);
    Look(D3DXVECTOR3(0, 250, -300), D3DXVECTOR3(0, 50, 0));
    ExpectGolden(Frame([&] { blast->Render(); }), "EffectArtilleryBlast");
}

TEST_F(EffectRoundGoldenGLTest, StopTimeSphereHoldsThenFades) {
    PlayUntil(9.6f); // started at 8.0: opens for 1 s, grows to 700 in 0.3 s
    BLStopTime* zone = Running<BLStopTime>();
    ASSERT_NE(zone, nullptr);
    ASSERT_NE(zone->m_pEntity, nullptr);
    EXPECT_EQ(zone->m_iState, BLStopTime::Holding);
    Look(D3DXVECTOR3(0, 600, -2400), D3DXVECTOR3(0, 200, 0));
    const std::vector<std::uint32_t> plain = GoldenRound::Fixture::Frame([] {});
    const std::vector<std::uint32_t> holding = Frame([&] { zone->Render(); });
    EXPECT_NE(holding, plain);
    ExpectGolden(holding, "EffectStopTimeSphere");

    // Closing: over 2.5 s the sphere fades back to the bare backdrop.
    zone->Finish();
    PlayUntil(Clock + 1.25f);
    ASSERT_EQ(zone->m_iState, BLStopTime::Closing);
    const std::vector<std::uint32_t> half = Frame([&] { zone->Render(); });
    auto distance = [&](const std::vector<std::uint32_t>& frame) {
        long sum = 0;
        for (std::size_t i = 0; i < frame.size(); ++i)
            for (int shift = 0; shift < 24; shift += 8)
                sum += std::abs(int(frame[i] >> shift & 255) - int(plain[i] >> shift & 255));
        return sum;
    };
    EXPECT_LT(distance(half), distance(holding));
    EXPECT_GT(distance(half), 0);
}

} // namespace
