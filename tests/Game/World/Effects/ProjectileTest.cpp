/*
 * Steps bullets, rockets and artillery shells through Update on a hand-driven clock and checks
 * where they end, what explodes there and what splash damage is recorded. A shot is launched,
 * given its explosion, flown until m_bHit is set and then released. The shot owns that explosion
 * until it bursts, when the animator takes it over; one that never bursts is deleted by the shot.
 * A SpyExplosion writes into a Spy kept by the fixture, so the counts can be read after the
 * explosion is gone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>

#include "AllocationCounter.h"
#include "EffectWorld.h"
#include "Models/Particles/ZK_Particle.h"
#include "Units/Model/BL_Unit.h"
#include "World/Effects/BL_TracerBullet.h"
#include "World/Environment/BL_Water.h"

namespace ProjectileTestFile {

namespace {

using EffectWorld::Fixture;
using EffectWorld::g_splash;

// An explosion that records being set off and going.
struct Spy {
    int Exploded = 0, Deleted = 0;
    D3DXVECTOR3 At{0, 0, 0};
};
class SpyExplosion : public BLExplosion {
public:
    explicit SpyExplosion(Spy& spy) : m_Spy(spy) {}
    ~SpyExplosion() override { ++m_Spy.Deleted; }
    void Explode(const D3DXVECTOR3& point) override {
        ++m_Spy.Exploded;
        m_Spy.At = point;
        // The mark goes on before the spy joins the animator, which owns it from then on, as the
        // shot drops its own pointer. With no animator the spy only counts.
        m_bAnimAutoKill = true;
        if (g_pBLAnimator)
            g_pBLAnimator->AddObject(this);
    }
    Spy& m_Spy;
};

class Shooter : public BLUnit {
public:
    bool IsNetworkControllable() const override { return Controlled; }
    bool Controlled = true;
};

class ProjectileTest : public Fixture {
protected:
    // The base teardown comes first, while the spies still exist for the destructors that write to
    // them. Emptying both static pools keeps one test's shots out of the next, which matters where
    // exactly 1000 pooled bullets are expected.
    void TearDown() override {
        Fixture::TearDown();
        BLTracerBullet::DeleteAll();
        BLTracerRocket::DeleteAll();
    }
    // Spies live as long as the test's explosions (the animator kills them in TearDown).
    Spy& NewSpy() { return Spies.emplace_back(); }
    // A deque, because emplace_back leaves references to earlier elements valid; a vector could
    // move them when it grows and leave SpyExplosion::m_Spy dangling.
    std::deque<Spy> Spies;
    // Steps the projectile like the frame update: until it has hit.
    int Fly(BLTracerBullet& shot, float seconds, int limit) {
        // Counts the calls of Update, the one that hits included. A result equal to limit may mean
        // that the shot never hit.
        int frames = 0;
        Timer.m_fScaledFrameSeconds = seconds;
        while (!shot.m_bHit && frames < limit) {
            Timer.m_fGameTime += seconds;
            shot.Update();
            ++frames;
        }
        return frames;
    }
};

TEST_F(ProjectileTest, TargetBehindIsHitAtOnce) {
    Spy& spy = NewSpy();
    BLTracerBullet* shot = BLTracerBullet::Allocate();
    shot->Launch(D3DXVECTOR3(0, 100, 0), D3DXVECTOR3(1000, 100, 0), 500.0f, false);
    // Turned round after Launch so that the target 1000 units away lies behind. A frame covers
    // only 500 * 0.01 = 5 units, so ending in one frame shows that the shot need not come near;
    // the burst is still placed at the target.
    shot->m_vDirection = D3DXVECTOR3(-1, 0, 0); // the target lies behind it
    shot->SetExplosion(new SpyExplosion(spy));
    EXPECT_EQ(Fly(*shot, 0.01f, 100), 1);
    EXPECT_EQ(spy.Exploded, 1);
    EXPECT_EQ(spy.At, D3DXVECTOR3(1000, 100, 0));
    EXPECT_EQ(shot->m_pExplosion, nullptr); // the animator owns it now
    shot->Release();
}

TEST_F(ProjectileTest, AShotThatLandsUnderWaterBurstsAsWater) {
    BLWater water;
    // Water from x 0 to 2000 and z -500 to 500 with its surface at height 50. The targets lie at
    // height 20 below it, at 80 above it, and at x = 2500 beyond its edge.
    water.AddPlane(0, -500, 2000, 500, D3DXVECTOR4(1, 1, 1, 1), 50, 0.5f);
    App.m_pWater = &water;
    auto* group = new BLParticleGroup; // the water burst's look
    Particles.m_Groups.push_back(group);
    SEExplosionWater::s_pGroupTemplate = group;
    const struct {
        const char* what;
        D3DXVECTOR3 target;
        bool underWater;
    } cases[] = {
        {"under the surface", {1000, 20, 0}, true},
        {"above the surface", {1000, 80, 0}, false},
        {"beside the water", {2500, 20, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Animator.Clear();
        BLExplosion::ClearHistory();
        Spy& spy = NewSpy();
        BLTracerBullet* shot = BLTracerBullet::Allocate();
        shot->Launch(D3DXVECTOR3(0, 100, 0), c.target, 5000.0f, false);
        shot->SetExplosion(new SpyExplosion(spy));
        Fly(*shot, 0.01f, 100);
        EXPECT_TRUE(shot->m_bHit);
        // Under water the shot's own explosion gives way to a water burst.
        EXPECT_EQ(spy.Exploded, c.underWater ? 0 : 1);
        EXPECT_EQ(spy.Deleted, c.underWater ? 1 : 0);
        ASSERT_EQ(Animator.m_Running.size(), 1u);
        auto* burst = dynamic_cast<SEExplosionWater*>(Animator.m_Running.front());
        EXPECT_EQ(burst != nullptr, c.underWater);
        if (burst)
            EXPECT_EQ(burst->m_vSurfacePoint, D3DXVECTOR3(1000, 50, 0));
        EXPECT_EQ(g_splash.size(), 0u) << "no attacker type: no damage";
        shot->Release();
    }
    Animator.Clear();
    // App and the static template pointer outlive this test body, the water does not, so both are
    // reset before it goes out of scope.
    App.m_pWater = nullptr;
    SEExplosionWater::s_pGroupTemplate = nullptr;
}

TEST_F(ProjectileTest, TracerFliesToItsTargetAndGrowsItsStreak) {
    Spy& spy = NewSpy();
    BLTracerBullet* shot = BLTracerBullet::Allocate();
    shot->m_fStreakLength = 200.0f;
    shot->Launch(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1000, 0, 0), 1000.0f, false);
    shot->Reset();
    EXPECT_FLOAT_EQ(shot->m_fStreakTargetLength, 200.0f);
    EXPECT_FLOAT_EQ(shot->m_vScale.x, 0.0f);
    shot->SetExplosion(new SpyExplosion(spy));
    // A frame covers 1000 * 0.1 = 100 units, half the 200-unit streak, so the scale along the
    // flight goes 0, 0.5, 1 in two updates.
    Timer.m_fScaledFrameSeconds = 0.1f;
    shot->Update();
    EXPECT_NEAR(shot->m_vScale.x, 0.5f, 1e-5f);
    EXPECT_NEAR(shot->m_vPosition.x, 100.0f, 1e-3f);
    shot->Update();
    EXPECT_NEAR(shot->m_vScale.x, 1.0f, 1e-5f);
    const int frames = Fly(*shot, 0.1f, 100); // 800 units left at 100 a frame
    EXPECT_GE(frames, 8);
    EXPECT_LE(frames, 9);
    EXPECT_EQ(spy.Exploded, 1);
    shot->Release();
}

TEST_F(ProjectileTest, FrozenTracerFallsAfterTheZoneAndGoesWithoutExplosion) {
    Spy& spy = NewSpy();
    BLStopTime* zone = StartZone(D3DXVECTOR3(0, 0, 0), 3000.0f, 3000.0f);
    zone->m_fRadius = 3000.0f;
    BLTracerBullet* shot = BLTracerBullet::Allocate();
    shot->Launch(D3DXVECTOR3(0, 500, 0), D3DXVECTOR3(20000, 500, 0), 1000.0f, false);
    shot->SetExplosion(new SpyExplosion(spy));
    shot->m_iAttackerType = 7;
    Zelkor::ZKEmitter trail;
    shot->AddEmitter(&trail);
    Timer.m_fScaledFrameSeconds = 0.1f;
    shot->Update();
    EXPECT_TRUE(shot->m_bFrozen);
    EXPECT_TRUE(shot->m_TrailEmitters.empty()); // the trail goes at once
    for (int i = 0; i < 10; ++i)
        shot->Update();
    EXPECT_EQ(shot->m_vPosition, D3DXVECTOR3(0, 500, 0));
    // Losing the zone takes one update of its own: the shot turns from frozen to falling without
    // moving. From the next one it drops 1000 * 0.1 = 100 units a frame, 500 to 400, and four more
    // frames bring it to the ground at 0.
    delete zone; // the zone is gone
    shot->Update();
    EXPECT_FALSE(shot->m_bFrozen);
    EXPECT_TRUE(shot->m_bFalling);
    EXPECT_EQ(shot->m_vPosition, D3DXVECTOR3(0, 500, 0));
    shot->Update();
    EXPECT_NEAR(shot->m_vPosition.y, 400.0f, 1e-3f); // 1000 a second, straight down
    EXPECT_EQ(shot->m_vPosition.x, 0.0f);
    EXPECT_EQ(Fly(*shot, 0.1f, 100), 4);
    EXPECT_EQ(spy.Exploded, 0);
    EXPECT_TRUE(g_splash.empty());
    // Release deletes the explosion that never went off and restores the flags, so the next user
    // of the pooled shot does not inherit its fall.
    shot->Release();
    EXPECT_EQ(spy.Deleted, 1);
    EXPECT_FALSE(shot->m_bFalling);
    EXPECT_TRUE(shot->m_bStoppable);
}

TEST_F(ProjectileTest, ShotsAtArmourClassFourAreNeverHeld) {
    StartZone(D3DXVECTOR3(0, 0, 0), 3000.0f, 3000.0f)->m_fRadius = 3000.0f;
    Shooter shooter;
    BLUnit target;
    target.m_iArmor = 4;
    BLTracerBullet* shot = BLTracerBullet::Allocate();
    shot->Launch(D3DXVECTOR3(0, 500, 0), D3DXVECTOR3(20000, 500, 0), 1000.0f, false);
    shot->m_pTargetUnit = &target;
    shot->SetOwner(&shooter);
    EXPECT_FALSE(shot->m_bStoppable);
    Timer.m_fScaledFrameSeconds = 0.1f;
    shot->Update();
    EXPECT_FALSE(shot->m_bFrozen);
    EXPECT_GT(shot->m_vPosition.x, 0.0f);
    // The target is a local, so the pointer is cleared before the shot goes back to the pool and
    // outlives it.
    shot->m_pTargetUnit = nullptr;
    shot->Release();
}

TEST_F(ProjectileTest, HeroShotsPassZones) {
    Shooter hero;
    hero.m_bShotsStoppable = false;
    hero.m_iUnitType = 12;
    hero.m_iDamageKind = 3;
    BLTracerBullet* shot = BLTracerBullet::Allocate();
    // SetOwner copies the shooter's values into the shot: m_iUnitType becomes m_iAttackerType, the
    // damage kind is taken over, and a shooter whose shots cannot be stopped makes the shot
    // unstoppable.
    shot->SetOwner(&hero);
    EXPECT_FALSE(shot->m_bStoppable);
    EXPECT_EQ(shot->m_iAttackerType, 12);
    EXPECT_EQ(shot->m_iDamageKind, 3);
    shot->Release();
}

TEST_F(ProjectileTest, RocketBurstsInTheAirAfterTenThousand) {
    Spy& spy = NewSpy();
    BLTracerRocket* rocket = BLTracerRocket::Allocate();
    rocket->Launch(D3DXVECTOR3(0, 300, 0), D3DXVECTOR3(100000, 300, 0), 1000.0f, false);
    rocket->SetExplosion(new SpyExplosion(spy));
    // A frame covers 1000 units. After ten the rocket is at 10000, which is not yet past the
    // limit; the eleventh takes it to 11000 and it bursts there.
    EXPECT_EQ(Fly(*rocket, 1.0f, 100), 11);
    EXPECT_EQ(spy.Exploded, 1);
    EXPECT_NEAR(spy.At.x, 11000.0f, 1.0f); // where it was, not the target
    rocket->Release();
    EXPECT_EQ(BLTracerRocket::Allocate(), rocket); // pooled
    rocket->Release();
}

// A rocket that counts its own end.
class CountedRocket : public BLTracerRocket {
public:
    explicit CountedRocket(int& deleted) : m_Deleted(deleted) {}
    ~CountedRocket() override { ++m_Deleted; }
    int& m_Deleted;
};

// An application that ends with no level unloaded (a test's, or one whose
// network messages fired shots) frees the shots still flying and their
// explosions, unexploded.
TEST_F(ProjectileTest, ShotsInFlightGoWithTheApplicationThatEnds) {
    Spy& spy = NewSpy();
    int rockets = 0;
    {
        BLGameApplication app;
        auto* rocket = new CountedRocket(rockets);
        rocket->Launch(D3DXVECTOR3(0, 300, 0), D3DXVECTOR3(5000, 300, 0), 1000.0f, false);
        rocket->SetExplosion(new SpyExplosion(spy));
        app.m_Effects.push_back(rocket);
    }
    BLGameApplication::SetCurrent(&App);
    EXPECT_EQ(rockets, 1);
    EXPECT_EQ(spy.Deleted, 1);
    EXPECT_EQ(spy.Exploded, 0);
    EXPECT_TRUE(BLTracerRocket::s_Pool.empty());
}

TEST_F(ProjectileTest, ShellExplodesAtTargetOnceBelowGroundPlusTwenty) {
    Spy& spy = NewSpy();
    auto* shell = new BLArtilleryShell;
    // A target given at height 0 is stored at 99, and the burst is placed there although the shell
    // itself flies on until it is below 20.
    shell->Launch(D3DXVECTOR3(0, 100, 0), D3DXVECTOR3(2000, 0, 0), 1000.0f, 1.0f, false);
    EXPECT_EQ(shell->m_vTarget, D3DXVECTOR3(2000, 99, 0));
    EXPECT_FALSE(shell->m_bUnreachable);
    shell->SetExplosion(new SpyExplosion(spy));
    Timer.m_fScaledFrameSeconds = 0.01f;
    float previousY = 0.0f, highest = 0.0f;
    int frames = 0;
    while (!shell->m_bHit && frames < 1000) {
        previousY = shell->m_vPosition.y;
        shell->Update();
        highest = std::max(highest, shell->m_vPosition.y);
        ++frames;
    }
    ASSERT_TRUE(shell->m_bHit);
    EXPECT_GT(highest, 500.0f); // it flew an arc
    EXPECT_LT(shell->m_vPosition.y, 20.0f);
    EXPECT_GE(previousY, 20.0f);
    EXPECT_EQ(spy.Exploded, 1);
    EXPECT_EQ(spy.At, D3DXVECTOR3(2000, 99, 0));
    // It flew on past the target (99 above the ground) to 20 above it.
    EXPECT_GT(shell->m_vPosition.x, 2000.0f);
    EXPECT_LT(shell->m_vPosition.x, 2200.0f);
    shell->Release(); // deleted, not pooled
}

TEST_F(ProjectileTest, ShellWithoutExplosionGetsATankShell) {
    auto* shell = new BLArtilleryShell;
    shell->Launch(D3DXVECTOR3(0, 100, 0), D3DXVECTOR3(500, 0, 0), 1000.0f, 1.0f, false);
    Fly(*shell, 0.01f, 1000);
    ASSERT_EQ(Animator.m_Running.size(), 1u);
    EXPECT_NE(dynamic_cast<BLExplosionTankShell*>(Animator.m_Running.front()), nullptr);
    shell->Release();
}

TEST_F(ProjectileTest, UnflyableArcExplodesAtItsTarget) {
    const struct {
        const char* Name;
        D3DXVECTOR3 To;
        float Rise;
    } cases[] = {{"no horizontal distance", {0, 0, 0}, 1.0f},
                 {"target above the slope", {100, 0, 0}, 0.5f},
                 {"flat start below the target", {1000, 0, 0}, 0.0f}};
    // The aim point lies 99 up, and the rise is the slope of the start. Over 100 units a rise of
    // 0.5 reaches only 50, and a rise of 0 stays at 0, so neither arc can come down on it; with no
    // horizontal distance there is no arc at all.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Spy& spy = NewSpy();
        auto* shell = new BLArtilleryShell;
        shell->Launch(D3DXVECTOR3(0, 0, 0), c.To, 1000.0f, c.Rise, false);
        EXPECT_TRUE(shell->m_bUnreachable);
        shell->SetExplosion(new SpyExplosion(spy));
        Timer.m_fScaledFrameSeconds = 0.01f;
        shell->Update();
        EXPECT_TRUE(shell->m_bHit);
        EXPECT_EQ(spy.Exploded, 1);
        EXPECT_EQ(spy.At, D3DXVECTOR3(c.To.x, 99, 0));
        // Dividing by a zero distance or taking the root of a negative number would leave infinity
        // or NaN here.
        EXPECT_TRUE(std::isfinite(shell->m_vPosition.y));
        shell->Release();
        Animator.Clear();
    }
}

TEST_F(ProjectileTest, SplashDamageOnlyFromShootersControlledHere) {
    Shooter shooter;
    const struct {
        const char* Name;
        bool HasShooter, Controlled;
        int AttackerType;
        bool Damages;
    } cases[] = {{"no shooter", false, false, 7, true},
                 {"shooter controlled here", true, true, 7, true},
                 {"shooter of the peer", true, false, 7, false},
                 {"no attacker type", false, false, 54, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        g_splash.clear();
        shooter.Controlled = c.Controlled;
        BLTracerBullet* shot = BLTracerBullet::Allocate();
        shot->Launch(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(100, 0, 0), 1000.0f, false);
        // The shooter is set directly, not through SetOwner, which would also bring in the unit's
        // own attacker type and damage kind.
        shot->m_pShooter = c.HasShooter ? &shooter : nullptr;
        shot->m_iAttackerType = c.AttackerType;
        shot->m_iDamageKind = 2;
        Fly(*shot, 0.1f, 10);
        ASSERT_EQ(g_splash.size(), c.Damages ? 1u : 0u);
        if (c.Damages) {
            EXPECT_EQ(g_splash[0].AttackerType, 7);
            EXPECT_EQ(g_splash[0].DamageKind, 2);
            EXPECT_EQ(g_splash[0].Point, D3DXVECTOR3(100, 0, 0));
        }
        shot->Release();
    }
}

TEST_F(ProjectileTest, SustainedFireAllocatesNothingAfterWarmUp) {
    std::vector<BLTracerBullet*> flying;
    auto volley = [&] {
        for (int i = 0; i < 1000; ++i) {
            BLTracerBullet* shot = BLTracerBullet::Allocate();
            shot->m_fStreakLength = 200.0f;
            shot->Launch(D3DXVECTOR3(0, 50, float(i)), D3DXVECTOR3(400, 50, float(i)), 2000.0f,
                         true);
            shot->Reset();
            flying.push_back(shot);
        }
        Timer.m_fScaledFrameSeconds = 1.0f / 60.0f;
        while (!flying.empty()) {
            for (BLTracerBullet* shot : flying)
                shot->Update();
            // The predicate also releases the shot, which works because erase_if calls it exactly
            // once for each element.
            std::erase_if(flying, [](BLTracerBullet* shot) {
                if (!shot->m_bHit)
                    return false;
                shot->Release();
                return true;
            });
        }
    };
    // Reserved outside the measured stretch, so the vector's own growth is not counted as an
    // allocation.
    flying.reserve(1000);
    volley(); // warm-up: the pool fills
    AllocationCounter::Start();
    volley();
    const long allocations = AllocationCounter::Stop();
    if (AllocationCounter::IsAvailable()) {
        EXPECT_EQ(allocations, 0);
    }
    // Still 1000 after two volleys: the second reused the pooled bullets and gave each of them
    // back.
    EXPECT_EQ(BLTracerBullet::s_Pool.size(), 1000u);
}

} // namespace

} // namespace ProjectileTestFile
