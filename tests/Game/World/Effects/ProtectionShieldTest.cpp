// The protection shield: its fade-in, stand and fade-out on the game clock,
// which projectiles it stops, and whose units it covers.
#include <memory>

#include "EffectWorld.h"
#include "Logic/Match/BL_GameProcess.h"
#include "Logic/Match/BL_Player.h"
#include "Units/Model/BL_Unit.h"
#include "World/Effects/BL_ProtectionShield.h"
#include "World/Effects/BL_TracerBullet.h"

namespace {

using EffectWorld::Fixture;

class ProtectionShieldTest : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        Process.m_Players[0] = std::make_unique<BLPlayer>("owner", 0);
        Process.m_Players[1] = std::make_unique<BLPlayer>("other", 1);
        Enemy.m_iPlayer = 1;
    }
    void TearDown() override {
        for (BLTracerBullet* projectile : App.m_Effects)
            projectile->Release();
        App.m_Effects.clear();
        Fixture::TearDown();
        BLTracerBullet::DeleteAll();
    }
    // A 1000-wide dome of player 0 at the origin.
    BLProtectionShield* Raise(float seconds) {
        auto* shield = new BLProtectionShield;
        shield->m_iPlayer = 0;
        shield->Start(seconds);
        return shield;
    }
    BLTracerBullet* ShotAt(const D3DXVECTOR3& at, BLUnit* shooter) {
        BLTracerBullet* shot = BLTracerBullet::Allocate();
        shot->m_vPosition = at;
        shot->m_pShooter = shooter;
        App.m_Effects.push_back(shot);
        return shot;
    }
    bool Flying(const BLTracerBullet* shot) const {
        for (const BLTracerBullet* projectile : App.m_Effects)
            if (projectile == shot)
                return true;
        return false;
    }

    BLGameProcess Process;
    BLUnit Enemy;
};

TEST_F(ProtectionShieldTest, TenSecondShieldLastsFifteenSecondsAndFades) {
    BLProtectionShield* shield = Raise(10.0f);
    EXPECT_FLOAT_EQ(shield->GetAlphaFade(), 0.0f);
    Step(1.0f);
    EXPECT_NEAR(shield->GetAlphaFade(), 0.5f, 1e-4f);
    Step(1.0f);
    EXPECT_EQ(shield->m_iState, BLProtectionShield::Standing);
    EXPECT_FLOAT_EQ(shield->GetAlphaFade(), 1.0f);
    for (int i = 0; i < 10; ++i)
        Step(1.0f);
    EXPECT_FLOAT_EQ(shield->GetAlphaFade(), 1.0f);
    Step(0.5f); // 12.5: past its standing time
    EXPECT_EQ(shield->m_iState, BLProtectionShield::FadingOut);
    Step(1.5f);
    EXPECT_NEAR(shield->GetAlphaFade(), 0.5f, 1e-4f);
    Step(1.4f);
    EXPECT_TRUE(IsRunning(shield));
    Step(0.2f);
    EXPECT_FALSE(IsRunning(shield));
}

TEST_F(ProtectionShieldTest, EnemyShotsPassWhileFadingInThenAreStopped) {
    BLProtectionShield* shield = Raise(10.0f);
    BLTracerBullet* early = ShotAt(D3DXVECTOR3(100, 50, 0), &Enemy);
    Step(0.5f);
    Step(0.5f);
    EXPECT_TRUE(Flying(early));
    App.m_Effects.remove(early);
    early->Release();

    Step(1.0f); // standing
    BLTracerBullet* late = ShotAt(D3DXVECTOR3(100, 50, 0), &Enemy);
    BLTracerBullet* outside = ShotAt(D3DXVECTOR3(1100, 50, 0), &Enemy);
    BLTracerBullet* above = ShotAt(D3DXVECTOR3(0, 1000, 0), &Enemy);
    Step(0.1f);
    Step(0.1f);
    EXPECT_FALSE(Flying(late));
    EXPECT_TRUE(Flying(outside));
    EXPECT_TRUE(Flying(above));
    EXPECT_FLOAT_EQ(shield->m_fHitFlash, 1.0f);
    shield->Render();
    EXPECT_NEAR(shield->m_fHitFlash, 0.6f, 1e-4f); // fades at 4 a second
}

TEST_F(ProtectionShieldTest, OwnAndAlliedShotsPass) {
    Raise(10.0f);
    Step(2.0f);
    BLUnit own;
    own.m_iPlayer = 0;
    Process.m_Players[1]->m_Allies.push_back(0);
    BLTracerBullet* mine = ShotAt(D3DXVECTOR3(0, 10, 0), &own);
    BLTracerBullet* allied = ShotAt(D3DXVECTOR3(0, 10, 0), &Enemy);
    for (int i = 0; i < 4; ++i)
        Step(0.1f);
    EXPECT_TRUE(Flying(mine));
    EXPECT_TRUE(Flying(allied));
}

TEST_F(ProtectionShieldTest, CoversOwnUnitsUpToItsRadiusPlusTheirs) {
    BLProtectionShield* shield = Raise(10.0f);
    shield->m_vScale = D3DXVECTOR3(0.5f, 1.0f, 0.5f);
    BLUnit unit;
    unit.m_iPlayer = 0;
    unit.m_fCollisionRadius = 20.0f;
    unit.SetPosition(D3DXVECTOR3(520.0f, 0.0f, 0.0f));
    EXPECT_EQ(BLProtectionShield::ProtectionFor(unit, 7.0f), 100.0f);
    unit.SetPosition(D3DXVECTOR3(521.0f, 0.0f, 0.0f));
    EXPECT_EQ(BLProtectionShield::ProtectionFor(unit, 7.0f), 7.0f);
    unit.SetPosition(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    unit.m_iPlayer = 1;
    EXPECT_EQ(BLProtectionShield::ProtectionFor(unit, 7.0f), 7.0f);
}

} // namespace
