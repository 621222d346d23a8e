// A shot whose shooter is after a building bursts as a big air explosion at
// one of the building's explosion points, picked at random; other targets keep
// the shot's own explosion at the target point.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "EffectWorld.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Types/BL_BuildingUnit.h"
#include "World/Effects/BL_TracerBullet.h"

namespace BuildingHitTestFile {

namespace {

class Shooter : public BLUnit {
public:
    BLUnit* GetCurrentEnemy() const override { return Enemy; }
    BLUnit* Enemy = nullptr;
};

class Marked : public BLExplosion {
public:
    explicit Marked(int& deleted) : m_Deleted(deleted) {}
    ~Marked() override { ++m_Deleted; }
    // Gone off, it is the animator's, as every explosion is.
    void Explode(const D3DXVECTOR3&) override {
        m_bAnimAutoKill = true;
        if (g_pBLAnimator)
            g_pBLAnimator->AddObject(this);
    }
    int& m_Deleted;
};

class BuildingHitTest : public EffectWorld::Fixture {
protected:
    void TearDown() override {
        EffectWorld::Fixture::TearDown();
        BLTracerBullet::DeleteAll();
    }
    // Fires one tracer from the shooter at the target point and flies it
    // until it hits; returns the explosion set off, null when none was.
    BLExplosion* Shoot(Shooter& shooter, const D3DXVECTOR3& target, int& deleted) {
        BLExplosion::ClearHistory();
        BLTracerBullet* shot = BLTracerBullet::Allocate();
        shot->Launch(D3DXVECTOR3(0, 100, 0), target, 5000.0f, false);
        shot->m_pShooter = &shooter;
        shot->SetExplosion(new Marked(deleted));
        Timer.m_fScaledFrameSeconds = 0.1f;
        for (int i = 0; i < 100 && !shot->m_bHit; ++i)
            shot->Update();
        EXPECT_TRUE(shot->m_bHit);
        shot->Release();
        return BLExplosion::s_History.empty() ? nullptr : BLExplosion::s_History.back().Explosion;
    }
    static D3DXMATRIX Translation(float x, float y, float z) {
        D3DXMATRIX m;
        D3DXMatrixTranslation(&m, x, y, z);
        return m;
    }
};

TEST_F(BuildingHitTest, BuildingsBurstBigAtAnExplosionPoint) {
    D3DXMATRIX points[3] = {Translation(900, 50, 10), Translation(1100, 120, -10),
                            Translation(1000, 300, 40)};
    BLBuildingUnit building;
    for (D3DXMATRIX& m : points)
        building.m_DamagePoints.push_back(&m);
    Shooter shooter;
    shooter.Enemy = &building;
    const D3DXVECTOR3 target(1000, 0, 0);

    std::set<std::tuple<float, float, float>> seen;
    for (int i = 0; i < 30; ++i) {
        SCOPED_TRACE(i);
        int deleted = 0;
        BLExplosion* explosion = Shoot(shooter, target, deleted);
        EXPECT_EQ(deleted, 1); // the shot's own explosion went unused
        ASSERT_NE(dynamic_cast<BLExplosionAirBig*>(explosion), nullptr);
        const D3DXVECTOR3 at = BLExplosion::s_History.back().Point;
        bool isPoint = false;
        for (const D3DXMATRIX& m : points)
            isPoint = isPoint || at == D3DXVECTOR3(m._41, m._42, m._43);
        EXPECT_TRUE(isPoint) << at.x << " " << at.y << " " << at.z;
        seen.insert({at.x, at.y, at.z});
        Animator.Clear();
    }
    EXPECT_GT(seen.size(), 1u); // chosen, not always the first
}

TEST_F(BuildingHitTest, OtherTargetsKeepTheShotsExplosion) {
    BLBuildingUnit bare; // a building whose model has no explosion points
    BLUnit vehicle;
    vehicle.m_iUnitKind = BLUnitKind::Vehicle;
    BLUnit posing; // kind 3 without being a building
    posing.m_iUnitKind = BLUnitKind::Building;
    BLUnit* enemies[] = {&bare, &vehicle, &posing, nullptr};
    const D3DXVECTOR3 target(1000, 0, 0);
    for (BLUnit* enemy : enemies) {
        SCOPED_TRACE(enemy ? ToInt(enemy->m_iUnitKind) : -1);
        Shooter shooter;
        shooter.Enemy = enemy;
        int deleted = 0;
        BLExplosion* explosion = Shoot(shooter, target, deleted);
        EXPECT_NE(dynamic_cast<Marked*>(explosion), nullptr);
        EXPECT_EQ(deleted, 0);
        ASSERT_FALSE(BLExplosion::s_History.empty());
        EXPECT_EQ(BLExplosion::s_History.back().Point, target);
        Animator.Clear();
    }
}

} // namespace

} // namespace BuildingHitTestFile
