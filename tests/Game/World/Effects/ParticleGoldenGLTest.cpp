// The explosions, the rocket and the napalm fire with their particles, drawn
// on the OpenGL back end headless (the harness of GoldenRound.h) through the
// engine's particle system as the frame draws it: each effect starts alone at
// the centre, plays on the stepped clock and is compared with its golden
// frame. The frames hold in any test order: every test starts from the
// engine's first random table and number with a fresh particle manager, and
// the effects forget what an earlier manager numbered.
#include <functional>
#include <memory>
#include <string>

#include "GoldenRound.h"
#include "Models/Particles/ZK_Particle.h"
#include "Presentation/Camera/BL_Camera.h"
#include "World/Effects/BL_Explosion.h"
#include "World/Effects/BL_Napalm.h"

namespace ParticleGoldenGLTestFile {

using Zelkor::ZK;

namespace {

struct Case {
    const char* Golden;
    std::function<void(BLGameApplication&)> Start;
    float Seconds; // played before the frame
    D3DXVECTOR3 Eye, At;
};

void Explode(BLExplosion* explosion, const D3DXVECTOR3& at) {
    if (!BLExplosion::ExplodeAt(explosion, at))
        delete explosion;
}

const Case Cases[] = {
    {"ParticleAirBurst",
     [](BLGameApplication&) { Explode(new BLExplosionAir, D3DXVECTOR3(0, 300, 0)); }, 0.3f,
     D3DXVECTOR3(0, 500, -2000), D3DXVECTOR3(0, 300, 0)},
    {"ParticleBigAirBurst",
     [](BLGameApplication&) { Explode(new BLExplosionAirBig, D3DXVECTOR3(0, 300, 0)); }, 0.4f,
     D3DXVECTOR3(0, 600, -2800), D3DXVECTOR3(0, 250, 0)},
    {"ParticleAirStrike",
     [](BLGameApplication&) { Explode(new BLExplosionAirStrike, D3DXVECTOR3(0, 0, 0)); }, 0.5f,
     D3DXVECTOR3(0, 700, -3200), D3DXVECTOR3(0, 250, 0)},
    {"ParticleWaterExplosion",
     [](BLGameApplication&) { Explode(new SEExplosionWater, D3DXVECTOR3(0, 0, 0)); }, 0.4f,
     D3DXVECTOR3(0, 400, -1200), D3DXVECTOR3(0, 150, 0)},
    {"ParticleRocket",
     [](BLGameApplication& app) {
         app.FireTankShell(D3DXVECTOR3(-600, 150, 0), D3DXVECTOR3(2000, 150, 0), 1500, false);
     },
     0.5f, D3DXVECTOR3(0, 300, -900), D3DXVECTOR3(0, 150, 0)},
    {"ParticleNapalm", [](BLGameApplication&) { new BLNapalm(D3DXVECTOR3(0, 0, 0), 300, 4); }, 1.0f,
     D3DXVECTOR3(0, 500, -1400), D3DXVECTOR3(0, 50, 0)},
};

class ParticleGoldenGLTest : public GoldenRound::Fixture, public testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        GoldenRound::Fixture::SetUp();
        if (!Window)
            return;
        ZK.FileSystem.ChangeDir(g_GameSettings.MakeRootPath("Media/ShaderFX"));
        Particles.CreateMaterials(ZK.LoadMaterialEffect("Particles.fx", 1));
        ASSERT_NE(Particles.m_pParticleSystem, nullptr);
        BLExplosionTankShell::LoadResources();
        SEExplosionWater::LoadResources();
        BLExplosionAirStrike::LoadResources();
    }
    void TearDown() override {
        App.m_pCamera = nullptr;
        View.reset(); // its engine camera goes before the engine
        GoldenRound::Fixture::TearDown();
        BLExplosion::ClearHistory();
    }
    // The game's camera, which the effects ask whether they are seen.
    void LookAsTheGame(const D3DXVECTOR3& eye, const D3DXVECTOR3& at) {
        View = std::make_unique<BLCamera>("GoldenView");
        App.m_pCamera = View.get();
        Zelkor::ZKCamera* camera = View->GetEngineCamera();
        ASSERT_NE(camera, nullptr);
        camera->SetPosition(eye);
        camera->SetTarget(at);
        camera->SetFieldOfView(0.9f);
        camera->SetAspectRatio(float(GoldenRound::Width) / float(GoldenRound::Height));
        camera->NearClip = 10, camera->FarClip = 20000;
        camera->SetActive();
    }
    std::unique_ptr<BLCamera> View;

    // The projectiles advance as in the frame update, the particles as the
    // frame draws them.
    void PlayRound(float from, float to) override {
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
        Particles.Update(to - from);
        ZK.ParticleEngine.Update((to - from) * 60.0f);
    }
};

TEST_P(ParticleGoldenGLTest, MatchesItsGolden) {
    const Case& c = GetParam();
    // The camera looks on from the start (a frame sets its view): effects
    // leave out what is not seen.
    LookAsTheGame(c.Eye, c.At);
    const std::vector<std::uint32_t> plain = GoldenRound::Fixture::Frame([] {});
    c.Start(App);
    PlayUntil(c.Seconds);
    const std::vector<std::uint32_t> frame = Frame([&] {
        for (BLBaseObject* object : Animator.m_Running)
            object->Render();
        for (BLTracerBullet* projectile : App.m_Effects)
            projectile->UpdateVisibility();
        ZK.ParticleEngine.Render();
    });
    EXPECT_NE(frame, plain);
    ExpectGolden(frame, c.Golden);
}

INSTANTIATE_TEST_SUITE_P(Effects, ParticleGoldenGLTest, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.Golden);
                         });

} // namespace

} // namespace ParticleGoldenGLTestFile
