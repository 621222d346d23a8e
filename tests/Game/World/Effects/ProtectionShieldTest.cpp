// The protection shield: its fade-in, stand and fade-out on the game clock,
// which projectiles it stops, and whose units it covers.
#include <cstdint>
#include <memory>
#include <vector>

#include "EffectWorld.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Units/Model/BL_Unit.h"
#include "World/Effects/BL_ProtectionShield.h"
#include "World/Effects/BL_TracerBullet.h"

namespace ProtectionShieldTestFile {

namespace {

using EffectWorld::Fixture;

// A shooter that notes the projectiles a shield destroyed.
class TrackingShooter : public BLUnit {
public:
    void OnProjectileDestroyed(BLTracerBullet* projectile) override {
        Destroyed.push_back(projectile);
    }
    std::vector<BLTracerBullet*> Destroyed;
};

// Player 0 owns the raised shields and player 1 the enemy unit, so a test changes sides by setting
// m_iPlayer or an alliance. Shots stand in App.m_Effects, where the shield looks for them, and
// Step drives the shield's clock.
class ProtectionShieldTest : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        Process.m_Players[0] = std::make_unique<BLPlayer>("owner", 0);
        Process.m_Players[1] = std::make_unique<BLPlayer>("other", 1);
        Enemy.m_iPlayer = 1;
    }
    // Shots that survived are still in App.m_Effects, so they are released to the pool first and
    // DeleteAll then frees them with the rest.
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
    // The shot is placed, not launched, so it has a position and a shooter but no flight; it
    // stands where the test wants it.
    BLTracerBullet* ShotAt(const D3DXVECTOR3& at, BLUnit* shooter) {
        BLTracerBullet* shot = BLTracerBullet::Allocate();
        shot->m_vPosition = at;
        shot->m_pShooter = shooter;
        App.m_Effects.push_back(shot);
        return shot;
    }
    // Only pointers are compared, so this may be asked about a shot that has already been
    // released.
    bool Flying(const BLTracerBullet* shot) const {
        for (const BLTracerBullet* projectile : App.m_Effects)
            if (projectile == shot)
                return true;
        return false;
    }

    BLGameProcess Process;
    BLUnit Enemy;
};

// The 2 seconds of fade-in come on top of the 10 it stands, so the shield is still full at 12. The
// step to 12.5 switches it to fading out, and 3 seconds count from there: at 14 it is half gone,
// at 15.4 still running, at 15.6 over.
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
    // At this scale the radius is 1000: the first shot is well inside, the second 100 beyond the
    // edge and the third at the full height over the centre, where the dome no longer reaches.
    BLTracerBullet* late = ShotAt(D3DXVECTOR3(100, 50, 0), &Enemy);
    BLTracerBullet* outside = ShotAt(D3DXVECTOR3(1100, 50, 0), &Enemy);
    BLTracerBullet* above = ShotAt(D3DXVECTOR3(0, 1000, 0), &Enemy);
    Step(0.1f);
    Step(0.1f);
    EXPECT_FALSE(Flying(late));
    EXPECT_TRUE(Flying(outside));
    EXPECT_TRUE(Flying(above));
    EXPECT_FLOAT_EQ(shield->m_fHitFlash, 1.0f);
    // The flash fades in Render, not in Step, by the time of the last frame: 1 - 4 * 0.1 = 0.6.
    shield->Render();
    EXPECT_NEAR(shield->m_fHitFlash, 0.6f, 1e-4f); // fades at 4 a second
}

TEST_F(ProtectionShieldTest, OwnAndAlliedShotsPass) {
    Raise(10.0f);
    Step(2.0f);
    BLUnit own;
    own.m_iPlayer = 0;
    // The alliance is entered only in the list of the shooter's player, naming the shield's owner,
    // and that alone lets the shot pass.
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
    // Half scale gives a radius of 500; with the unit's own 20 the reach is 520, that distance
    // included. Inside, the result is full protection of 100; otherwise the second argument comes
    // back unchanged.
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

TEST_F(ProtectionShieldTest, ShooterIsToldOfItsDestroyedProjectileOnly) {
    Raise(10.0f);
    Step(2.0f); // standing
    TrackingShooter enemy, ally;
    enemy.m_iPlayer = 1;
    ally.m_iPlayer = 0;
    BLTracerBullet* stopped = ShotAt(D3DXVECTOR3(10, 10, 0), &enemy);
    BLTracerBullet* outside = ShotAt(D3DXVECTOR3(5000, 10, 0), &enemy);
    ShotAt(D3DXVECTOR3(10, 10, 0), &ally);
    Step(0.1f);
    Step(0.1f);
    EXPECT_EQ(enemy.Destroyed, std::vector<BLTracerBullet*>{stopped});
    EXPECT_TRUE(ally.Destroyed.empty());
    EXPECT_TRUE(Flying(outside));
    // A projectile without a shooter is still destroyed.
    BLTracerBullet* orphan = ShotAt(D3DXVECTOR3(10, 10, 0), nullptr);
    Step(0.1f);
    Step(0.1f);
    EXPECT_FALSE(Flying(orphan));
}

TEST_F(ProtectionShieldTest, UnitProtectionIsFullInsideOwnShieldElseNormal) {
    BLProtectionShield* shield = Raise(10.0f);
    shield->m_vScale = D3DXVECTOR3(0.5f, 1.0f, 0.5f);
    BLUnit bunker;
    bunker.m_fBunkerProtectionBonus = 15.0f;
    // The type's 5 is the normal protection and a bunker adds its 15, giving 20, also for the
    // enemy at the centre, who gets nothing from the shield.
    const struct {
        const char* Case;
        int Player;
        float X;
        bool InBunker;
        float Expected;
    } cases[] = {
        {"own unit on the boundary", 0, 520.0f, false, 100.0f},
        {"own unit just outside", 0, 521.0f, false, 5.0f},
        {"own unit in a bunker outside", 0, 900.0f, true, 20.0f},
        {"other player's unit at the centre", 1, 0.0f, false, 5.0f},
        {"other player's unit in a bunker at the centre", 1, 0.0f, true, 20.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        BLUnit unit;
        unit.m_iPlayer = c.Player;
        unit.m_fCollisionRadius = 20.0f;
        unit.m_fTypeProtection = 5.0f;
        // A value that no case expects, so a call that wrote nothing would fail.
        unit.m_fProtection = -1.0f;
        unit.m_pBunker = c.InBunker ? &bunker : nullptr;
        unit.SetPosition(D3DXVECTOR3(c.X, 0.0f, 0.0f));
        BLProtectionShield::UpdateUnitProtection(unit);
        EXPECT_EQ(unit.m_fProtection, c.Expected);
        unit.m_pBunker = nullptr;
    }
}

TEST_F(ProtectionShieldTest, UnitsKeepTheirProtectionUntilAShieldIsMade) {
    // The flag is static and other tests may have raised shields already, so its value is saved,
    // forced to false and restored at the end.
    const bool made = BLProtectionShield::s_bAnyMade;
    BLProtectionShield::s_bAnyMade = false;
    BLUnit unit;
    unit.m_fProtection = 42.0f;
    unit.m_fTypeProtection = 5.0f;
    // While the flag is false the call leaves the unit untouched: 42 stays, though the type's
    // protection is 5.
    BLProtectionShield::UpdateUnitProtection(unit);
    EXPECT_EQ(unit.m_fProtection, 42.0f);
    // The constructor sets the flag and the destructor leaves it set, so the next call does its
    // work, finds no shield and writes 5.
    delete new BLProtectionShield; // made once, even if gone again
    BLProtectionShield::UpdateUnitProtection(unit);
    EXPECT_EQ(unit.m_fProtection, 5.0f);
    BLProtectionShield::s_bAnyMade = made;
}

// The dome that hides units and stops shells is an ellipsoid 150 inside the
// shield's radius and height: a point inside on each axis alone may still be
// outside the dome.
TEST_F(ProtectionShieldTest, PointsInsideTheDomeOfAnyShield) {
    EXPECT_FALSE(BLProtectionShield::AnyContains({0, 0, 0})); // no shield
    BLProtectionShield shield;
    shield.m_iPlayer = 1;
    shield.m_vPosition = D3DXVECTOR3(1000, 200, 2000);
    shield.m_vScale = D3DXVECTOR3(1.0f, 0.5f, 1.0f); // semi-axes 850 across, 350 up
    struct Case {
        D3DXVECTOR3 Offset;
        bool Inside;
    };
    // Inside means that the squares of offset over semi-axis add up to less than 1. For (600, 200,
    // 0) that is 0.50 + 0.33 = 0.83, inside; for (700, 250, 0) it is 0.68 + 0.51 = 1.19, outside,
    // though 700 is under 850 and 250 under 350.
    const Case cases[] = {
        {{0, 0, 0}, true},      {{849, 0, 0}, true},   {{851, 0, 0}, false},
        {{0, 0, -849}, true},   {{0, 0, -851}, false}, {{0, 349, 0}, true},
        {{0, 351, 0}, false},   {{0, -349, 0}, true},  {{600, 200, 0}, true},
        {{700, 250, 0}, false}, {{500, 0, 500}, true}, {{620, 0, 620}, false},
    };
    for (const Case& c : cases) {
        const D3DXVECTOR3 p = shield.m_vPosition + c.Offset;
        EXPECT_EQ(BLProtectionShield::AnyContains(p), c.Inside)
            << c.Offset.x << "," << c.Offset.y << "," << c.Offset.z;
    }
}

TEST_F(ProtectionShieldTest, SceneCopyIsBorrowedWhileDrawingAndSharedByShields) {
    BLEffects::SceneTextureShare share;
    EXPECT_EQ(share.Attach(), nullptr); // nothing to share yet
    // Two users, as two shields would be; the shared texture object lives until both have released
    // it.
    share.Acquire();
    share.Acquire();
    Zelkor::ZKTexture* object = share.Texture();
    ASSERT_NE(object, nullptr);
    Zelkor::ZKTexture scene;
    // Never drawn from here: only the pointer is handed on.
    scene.D3DTexture = reinterpret_cast<IDirect3DTexture9*>(std::uintptr_t(0x1000));
    App.m_pSceneTarget = &scene;
    EXPECT_EQ(share.Attach(), object);
    EXPECT_EQ(object->D3DTexture, scene.D3DTexture);
    // Detach takes the borrowed pointer out again, so the shared object does not keep a scene copy
    // beyond the drawing.
    share.Detach();
    EXPECT_EQ(object->D3DTexture, nullptr);
    App.m_pSceneTarget = nullptr;
    EXPECT_EQ(share.Attach(), object);
    EXPECT_EQ(object->D3DTexture, nullptr); // no scene copy: none borrowed

    Zelkor::ZKMaterial material;
    material.StageTextures[3] = object;
    share.Release(&material, 3);
    EXPECT_EQ(share.Texture(), object); // one shield still holds it
    EXPECT_EQ(material.StageTextures[3], object);
    App.m_pSceneTarget = &scene;
    share.Attach();
    share.Release(&material, 3); // the last lets go of the copy and the stage
    EXPECT_EQ(share.Texture(), nullptr);
    EXPECT_EQ(material.StageTextures[3], nullptr);
    share.Release(&material, 3); // one release too many is harmless
    App.m_pSceneTarget = nullptr;
    // The made-up address is removed before scene is destroyed, so its destructor has nothing to
    // release.
    scene.D3DTexture = nullptr;
}

} // namespace

} // namespace ProtectionShieldTestFile
