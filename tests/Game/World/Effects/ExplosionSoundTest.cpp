// Each explosion class sounds its own kind's tone on the loopback output.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Support/BL_Timer.h"
#include "Core/Scene/ZK_Camera.h"
#include "Game/Presentation/Sound/SoundWorld.h"
#include "World/Effects/BL_Animator.h"
#include "World/Effects/BL_Explosion.h"
#include "World/Effects/BL_ParticleGroup.h"
#include "World/Effects/BL_ParticleSystemManager.h"

namespace {

// Fires one explosion of each class, records the mix it produces and identifies the tone by
// counting zero crossings. The camera, the group and the templates exist so that the explosions
// can start at all.
class ExplosionSoundTest : public SoundWorld::SoundWorldTest {
protected:
    void SetUp() override {
        SoundWorld::SoundWorldTest::SetUp();
        D3DXMATRIX view, projection;
        D3DXVECTOR3 eye(0, 0, 0), at(0, 0, 1), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, 1.0f, 1.33f, 10.0f, 50000.0f);
        Camera.Position = eye;
        Camera.CalculatePlanes(1, &view, &projection);
        manager->camera = &Camera;
        // The blasts and the splash show only with a group to clone.
        Particles.m_Groups.push_back(Group);
        // The templates are static and outlive the fixture, so TearDown must null them again or a
        // later test would find pointers from this one.
        BLExplosionTankShell::s_pGroupTemplate = Group;
        BLExplosionArtilleryWithTrails::s_pGroupTemplate = Group;
        SEExplosionWater::s_pGroupTemplate = Group;
        BLExplosion::ClearHistory();
    }
    void TearDown() override {
        // The running effects go first, while the templates, the particle manager and the
        // application still stand.
        Animator.Clear();
        BLExplosionTankShell::s_pGroupTemplate = nullptr;
        BLExplosionArtilleryWithTrails::s_pGroupTemplate = nullptr;
        SEExplosionWater::s_pGroupTemplate = nullptr;
        BLExplosion::ClearHistory();
        SoundWorld::SoundWorldTest::TearDown();
    }
    // Sign changes of the left channel over the frames.
    static int Crossings(const std::vector<float>& stereo) {
        int crossings = 0;
        // Samples alternate left and right, so a step of 2 stays on the left channel. Zero counts
        // as positive: -0.1, 0, 0.2 is one crossing. A buffer with fewer than two frames gives 0.
        for (std::size_t i = 2; i < stereo.size(); i += 2)
            crossings += (stereo[i - 2] < 0) != (stereo[i] < 0);
        return crossings;
    }

    // Members are destroyed in reverse, so the animator goes before the timer, the particle
    // manager and the application.
    BLGameApplication App;
    BLParticleSystemManager Particles;
    BLTimer Timer;
    BLAnimator Animator;
    BLParticleGroup* Group = new BLParticleGroup; // the manager's
    Zelkor::ZKCamera Camera;
};

TEST_F(ExplosionSoundTest, EachClassPlaysItsKindsTone) {
    // Make defers construction until the case has its turn. Neighbouring tones lie at least a
    // seventh apart, more than the 10% tolerance below, so a swapped file fails the check.
    const struct {
        const char* File;
        double Hz;
        std::function<BLExplosion*()> Make;
    } cases[] = {
        {"air_explosion_1.wav", 300, [] { return new BLExplosionAir; }},
        {"airbig_explosion_1.wav", 450, [] { return new BLExplosionAirBig; }},
        {"airstrike_explosion_1.wav", 600, [] { return new BLExplosionAirStrike; }},
        {"artillery_explosion_1.wav", 750, [] { return new BLExplosionArtilleryWithTrails; }},
        {"tankshell_explosion_1.wav", 900, [] { return new BLExplosionTankShell; }},
        {"water_explosion_1.wav", 1050, [] { return new SEExplosionWater; }},
    };
    for (const auto& c : cases)
        AddSound(c.File, c.Hz);
    manager->SortGroups();
    Render(22050); // nothing plays yet
    // Holds one count per case in table order, so the same index serves both. Comparing ratios to
    // the first case cancels sample rate and window length: 900 Hz against 300 Hz must give 3,
    // within 0.3.
    std::vector<int> crossings;
    float x = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        // A refused explosion ends the test here, which keeps the counts and the table in step.
        ASSERT_TRUE(BLExplosion::ExplodeAt(c.Make(), D3DXVECTOR3(x, 0, 3000)));
        x += 500; // apart: no suppression
        const std::vector<float> mix = Render(4096);
        EXPECT_GT(SoundTest::LoopbackSound::Rms(mix, 0), 0.001);
        crossings.push_back(Crossings(mix));
        // Without this wait the tail of one tone would mix into the next recording and distort its
        // count.
        Render(44100); // the tone (0.3 s) runs out
    }
    // The counts follow the tones: each kind played its own file.
    for (std::size_t i = 0; i < crossings.size(); ++i)
        EXPECT_NEAR(double(crossings[i]) / crossings[0], cases[i].Hz / cases[0].Hz,
                    0.1 * cases[i].Hz / cases[0].Hz)
            << cases[i].File;
}

} // namespace
