// The effects round drawn on the OpenGL back end headless (the harness of
// GoldenRound.h): the mesh of a tank-shell blast shortly after it went off.
// Its particles and ground decals are left out: this world runs neither the
// engine's particles nor a terrain.
#include "GoldenRound.h"
#include "World/Effects/BL_EffectsDemo.h"
#include "World/Effects/BL_Explosion.h"

namespace {

class EffectGoldenGLTest : public GoldenRound::Fixture {
protected:
    void SetUp() override {
        GoldenRound::Fixture::SetUp();
        if (!Window)
            return;
        BLExplosionTankShell::LoadResources();
    }
    void TearDown() override {
        GoldenRound::Fixture::TearDown();
        BLExplosion::ClearHistory();
    }
    void PlayRound(float from, float to) override {
        BLEffectsDemo::Play(App, D3DXVECTOR3(0, 0, 0), from, to);
    }
};

TEST_F(EffectGoldenGLTest, TankShellBlast) {
    PlayUntil(4.2f); // set off at 4.0
    BLExplosionTankShell* blast = Running<BLExplosionTankShell>();
    ASSERT_NE(blast, nullptr);
    ASSERT_NE(BLExplosionTankShell::s_pModel, nullptr);
    Look(D3DXVECTOR3(-700, 150, 50), D3DXVECTOR3(-700, 50, 300));
    ExpectGolden(Frame([&] { blast->Render(); }), "EffectTankShellBlast");
}

} // namespace
