// The shots of the foot soldiers, heroes and armed civilians on a clock the
// test steps: each fires from its weapon frame at the aimed point at its
// shot times, once per attack cycle or on its shot timer, carries its
// damage in the projectile or the hit, and shows flash and light only when
// drawn; a unit in stasis fires nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Game/Units/Factions/FactionWorld.h"
#include "Units/Factions/BL_ChineseGeneral.h"
#include "Units/Factions/BL_ChineseGrenade.h"
#include "Units/Factions/BL_ChineseInfantry.h"
#include "Units/Factions/BL_ChineseOld.h"
#include "Units/Factions/BL_ChinesePeasant.h"
#include "Units/Factions/BL_FactionShot.h"
#include "Units/Factions/BL_RussianAngel.h"
#include "Units/Factions/BL_RussianInfantry.h"
#include "Units/Factions/BL_RussianSniper.h"
#include "World/Effects/BL_Explosion.h"
#include "World/Objects/BL_StaticTerrainDecal.h"

namespace {

using Spy = CombatWorld::Spy;

// Drives units through their attack motions frame by frame and counts what each frame sets off. A
// test makes a unit, gives it the fixture's Weapon as its frame, aims it at a Spy and calls Frame
// with rising animation times. Projectiles gather in App.m_Effects, flashes, lines and lasers are
// found through Running, and direct hits are recorded by the Spy. Aim has to come before the
// frames, and EndSpecialAttack between two cycles, because it resets what keeps a shot from being
// fired twice.
class FactionShotsTest : public FactionWorld::Fixture {
protected:
    // The count covers projectiles only, not flashes or lines, and it keeps growing within a test.
    // Later checks therefore expect running totals or compare with a count taken before.
    std::size_t Shots() const { return App.m_Effects.size(); }
    // The animation times of the frames that fired, stepping 1/60 s a frame
    // from 0 up to the length.
    template <class T> std::vector<float> ShotTimes(T* unit, float length) {
        // A frame is entered once however many shots it fires, so the list shows when fire
        // happened and not how much.
        std::vector<float> times;
        // Rounding keeps a product just under a whole number from losing its last frame. A length
        // of 0.45 s gives 27, and the loop then runs 28 frames because it includes both ends.
        const int frames = static_cast<int>(std::lround(length * 60.0f));
        for (int i = 0; i <= frames; ++i) {
            const std::size_t before = Shots();
            Frame(unit, float(i) / 60.0f);
            if (Shots() > before)
                times.push_back(float(i) / 60.0f);
        }
        return times;
    }
};

TEST_F(FactionShotsTest, TheRiflemansVolleyFiresFourTracersOncePerCycle) {
    auto* rifleman = Make<BLRussianInfantry>(0, 0.0f, 0.0f);
    Spy* target = Place(1, 0.0f, 800.0f, 1);
    // The frame is assigned by hand because these bodies have no model to find it on. Shots start
    // at its position, which is the (10, 120, 20) expected below.
    rifleman->m_pWeaponFrame = &Weapon;
    Aim(rifleman, target);
    rifleman->m_pModel->m_fAnimLength = 2.5f;
    // 0.9 s lies before the first shot. The second cycle below narrows it down: one shot has come
    // by 1.0 s and all four by 2.2 s.
    Frame(rifleman, 0.9f);
    EXPECT_EQ(Shots(), 0u);
    // A slow frame just past the last shot time fires all four at once.
    Frame(rifleman, 2.25f);
    ASSERT_EQ(Shots(), 4u);
    for (BLTracerBullet* tracer : App.m_Effects) {
        EXPECT_EQ(tracer->m_vPosition, D3DXVECTOR3(10.0f, 120.0f, 20.0f));
        // The aimed point lies 100 above the ground position the target was placed at.
        EXPECT_EQ(tracer->m_vTarget, D3DXVECTOR3(0.0f, 100.0f, 800.0f));
        EXPECT_EQ(tracer->m_fSpeed, 8000.0f);
        EXPECT_EQ(tracer->m_pShooter, rifleman);
        EXPECT_EQ(tracer->m_iAttackerType, 0);
        EXPECT_EQ(tracer->m_iDamageKind, 0);
        EXPECT_FLOAT_EQ(tracer->m_fStreakTargetLength, 0.5f * tracer->m_fStreakLength);
    }
    // Still the same cycle, with its four shots spent, so a later frame adds none.
    Frame(rifleman, 2.4f);
    EXPECT_EQ(Shots(), 4u);
    // Not drawn: no flash, no light.
    EXPECT_TRUE(Running<SEFireShot>().empty());
    // The cycle ends with its animation; the next one fires again.
    EXPECT_FALSE(rifleman->EndSpecialAttack());
    // A cycle ends only when the animation time reaches the length: 2.4 of 2.5 s was refused
    // above, 2.5 of 2.5 s is accepted.
    rifleman->m_pModel->m_fAnimTime = 2.5f;
    EXPECT_TRUE(rifleman->EndSpecialAttack());
    EXPECT_EQ(rifleman->m_iActionMode, -1);
    // The second cycle plays action 12 and keeps the same shot times. The running total goes from
    // 4 to 5 at 1.0 s and to 8 at 2.2 s.
    Aim(rifleman, target, 12);
    Frame(rifleman, 1.0f);
    EXPECT_EQ(Shots(), 5u);
    Frame(rifleman, 2.2f);
    EXPECT_EQ(Shots(), 8u);
}

// Each part removes one condition for firing and keeps the others. The frames are set at 2.3 s,
// past all four shot times, so a missing check would show at once as new projectiles.
TEST_F(FactionShotsTest, NothingFiresInStasisOutsideAnAttackOrWithoutAFrame) {
    auto* rifleman = Make<BLRussianInfantry>(0, 0.0f, 0.0f);
    Spy* target = Place(1, 0.0f, 800.0f, 1);
    rifleman->m_pWeaponFrame = &Weapon;
    Aim(rifleman, target);
    rifleman->m_iStasisState = BLUnit::StasisHeld;
    Frame(rifleman, 2.3f);
    EXPECT_EQ(Shots(), 0u);
    rifleman->m_iStasisState = BLUnit::StasisNone;
    rifleman->Render(1, 1.0f); // not the ordinary pass
    EXPECT_EQ(Shots(), 0u);
    // Motion 5 is not an attack motion, so the animation time alone must not set off a shot.
    rifleman->PlayAnimation(5, true, 1.0f);
    Frame(rifleman, 2.3f);
    EXPECT_EQ(Shots(), 0u);
    // A frame the model lacks was reported; the rifleman never fires from it.
    Aim(rifleman, target);
    rifleman->m_pWeaponFrame = nullptr;
    Frame(rifleman, 2.3f);
    EXPECT_EQ(Shots(), 0u);
}

TEST_F(FactionShotsTest, ADrawnShotShowsFlashAndLightButNotFromABunker) {
    auto* rifleman = Make<BLRussianInfantry>(0, 0.0f, 0.0f);
    // The model needs a lighting decal here, since the light of a shot is shown by switching this
    // one on.
    rifleman->m_pModel->m_pLightingDecal = new BLStaticTerrainDecal();
    rifleman->m_bDrawn = true;
    BLFactionShot::ShowMuzzle(*rifleman, Weapon, 1.7f);
    const auto flashes = Running<SEFireShot>();
    ASSERT_EQ(flashes.size(), 1u);
    EXPECT_FLOAT_EQ(flashes[0]->m_fDuration, 0.2f);
    EXPECT_EQ(flashes[0]->m_vPosition, D3DXVECTOR3(10.0f, 120.0f, 20.0f));
    EXPECT_TRUE(rifleman->m_pModel->m_pLightingDecal->m_bAlive);
    EXPECT_FLOAT_EQ(rifleman->m_pModel->m_pLightingDecal->m_fFadeSpeed, -11.0f);

    // The light is put out by hand, so that a second lighting could be noticed.
    rifleman->m_pModel->m_pLightingDecal->m_bAlive = false;
    Spy* bunker = Place(0, 0.0f, 0.0f);
    rifleman->m_pBunker = bunker;
    BLFactionShot::ShowMuzzle(*rifleman, Weapon, 1.7f);
    // The total rises from 1 to 2: a shot from inside a bunker still shows its flash and leaves
    // out only the light.
    EXPECT_EQ(Running<SEFireShot>().size(), 2u);
    EXPECT_FALSE(rifleman->m_pModel->m_pLightingDecal->m_bAlive);
    rifleman->m_pBunker = nullptr;

    rifleman->m_bDrawn = false;
    BLFactionShot::ShowMuzzle(*rifleman, Weapon, 1.7f);
    // The total stays at 2, because a unit that is not drawn adds neither flash nor light.
    EXPECT_EQ(Running<SEFireShot>().size(), 2u);
    EXPECT_FALSE(rifleman->m_pModel->m_pLightingDecal->m_bAlive);
}

TEST_F(FactionShotsTest, AutomaticFireKeepsItsPeriod) {
    struct Case {
        const char* Name;
        float Length;
        std::vector<float> Expected; // seconds, within a frame
    };
    auto* lancer = Make<BLChineseInfantry>(0, 0.0f, 0.0f);
    auto* elder = Make<BLChineseOld>(0, 100.0f, 0.0f);
    auto* farmer = Make<BLChinesePeasant>(0, 200.0f, 0.0f);
    Spy* target = Place(1, 0.0f, 800.0f, 1);
    lancer->m_pWeaponFrame = elder->m_pWeaponFrame = farmer->m_pWeaponFrame = &Weapon;
    // Each call runs one whole cycle and ends it, which puts the shot timer back to 0. The calls
    // can therefore follow one another on the same unit without carrying over part of a period.
    // The lambda is generic because the three units are of different classes.
    const auto check = [&](auto* unit, const Case& c) {
        SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(c.Length));
        Aim(unit, target);
        const std::vector<float> times = ShotTimes(unit, c.Length);
        ASSERT_EQ(times.size(), c.Expected.size());
        // A shot shows up in the first frame at or after its due time, so it may be seen up to
        // 1/60 s late. The extra hundredth of a frame absorbs rounding.
        for (std::size_t i = 0; i < times.size(); ++i)
            EXPECT_NEAR(times[i], c.Expected[i], 1.01f / 60.0f);
        // The next cycle starts again at its first shot time.
        unit->m_pModel->m_fAnimLength = c.Length;
        unit->m_pModel->m_fAnimTime = c.Length;
        ASSERT_TRUE(unit->EndSpecialAttack());
        EXPECT_EQ(unit->m_fShotTimer, 0.0f);
    };
    // The lancer fires first at 0.5 s and then every 0.6 s. A motion of 0.45 s ends before the
    // first shot and must stay silent.
    check(lancer, {"lancer", 0.45f, {}});
    check(lancer, {"lancer", 1.5f, {0.5f, 1.1f}});
    check(lancer, {"lancer", 2.5f, {0.5f, 1.1f, 1.7f, 2.3f}});
    // The old man and the peasant: 1 + floor((L - 0.2) / 0.5) shots.
    for (float length : {0.15f, 0.45f, 1.0f, 1.5f, 2.6f}) {
        // For a length of 1.5 s, 1.3 / 0.5 rounds down to 2, which makes three shots, at 0.2, 0.7
        // and 1.2 s. For 2.6 s, 2.4 / 0.5 rounds down to 4, which makes five, the last at 2.2 s.
        const int count = length < 0.2f ? 0 : 1 + int(std::floor((length - 0.2f) / 0.5f));
        std::vector<float> expected;
        for (int i = 0; i < count; ++i)
            expected.push_back(0.2f + 0.5f * float(i));
        check(elder, {"elder", length, expected});
        check(farmer, {"farmer", length, expected});
    }
}

TEST_F(FactionShotsTest, TheSniperHitsAtOnceWithItsLine) {
    Prototype(1, 40.0f);
    auto* sniper = Make<BLRussianSniper>(0, 0.0f, 0.0f);
    Spy* target = Place(1, 0.0f, 2000.0f, 1);
    sniper->m_pWeaponFrame = &Weapon;
    Aim(sniper, target);
    // The two frames at 4.8 and 4.95 s enclose the single shot: nothing may happen at the first,
    // and the hit must be there at the second.
    Frame(sniper, 4.8f);
    EXPECT_TRUE(target->Hits.empty());
    EXPECT_TRUE(Running<SEFireShot>().empty());
    Frame(sniper, 4.95f);
    ASSERT_EQ(target->Hits.size(), 1u);
    EXPECT_EQ(target->Hits[0].Attacker, sniper);
    EXPECT_GT(target->Hits[0].Amount, 0.0f);
    // The line shows even when the sniper is not drawn; no projectile flies.
    EXPECT_EQ(Running<SEFireShot>().size(), 1u);
    EXPECT_EQ(Shots(), 0u);
    // A further frame of the same cycle must not hit again.
    Frame(sniper, 5.0f);
    EXPECT_EQ(target->Hits.size(), 1u);
}

TEST_F(FactionShotsTest, TheGeneralsLaserHitsTheBunkerItsEnemySitsIn) {
    Prototype(38, 25.0f);
    auto* general = Make<BLChineseGeneral>(1, 0.0f, 0.0f);
    Spy* target = Place(0, 0.0f, 900.0f, 1);
    general->m_pWeaponFrame = &Weapon;
    Aim(general, target, 11);
    // With action 11 the laser strikes between 1.3 and 1.45 s, and the frame at 1.6 s shows that
    // it does so once.
    Frame(general, 1.3f);
    EXPECT_TRUE(target->Hits.empty());
    Frame(general, 1.45f);
    EXPECT_EQ(target->Hits.size(), 1u);
    EXPECT_EQ(Running<SELaser>().size(), 1u);
    Frame(general, 1.6f);
    EXPECT_EQ(target->Hits.size(), 1u);

    auto* bunker = Place<CombatWorld::SpyBunker>(0, 0.0f, 900.0f, 5);
    // From here on the hit must go to the bunker. The target's count stays at the 1 from the first
    // cycle while the bunker's rises to 1.
    target->m_pBunker = bunker;
    // The last frame left the animation at 1.6 s, so a length of 1.0 s is already passed and the
    // cycle can end.
    general->m_pModel->m_fAnimLength = 1.0f;
    ASSERT_TRUE(general->EndSpecialAttack());
    Aim(general, target);
    Frame(general, 1.5f);
    EXPECT_EQ(target->Hits.size(), 1u);
    EXPECT_EQ(bunker->Hits.size(), 1u);
    target->m_pBunker = nullptr;
}

TEST_F(FactionShotsTest, TheGrenadiersRocketIsFasterAgainstTheBomber) {
    auto* grenadier = Make<BLChineseGrenade>(1, 0.0f, 0.0f);
    grenadier->m_pWeaponFrame = &Weapon;
    struct Case {
        int TargetType;
        float Speed;
    };
    for (const Case& c : {Case{6, 2500.0f}, Case{14, 5000.0f}}) {
        SCOPED_TRACE(c.TargetType);
        Spy* target = Place(0, 0.0f, 1500.0f, 3);
        target->m_iUnitType = c.TargetType;
        // The rocket of the first case is still in the list, so the second case counts from here.
        const std::size_t before = Shots();
        Aim(grenadier, target);
        Frame(grenadier, 0.05f);
        EXPECT_EQ(Shots(), before);
        // The rocket leaves at 0.12 s. The frame at 0.5 s must add none, since m_bShotFired holds
        // until EndSpecialAttack clears it.
        Frame(grenadier, 0.12f);
        Frame(grenadier, 0.5f);
        ASSERT_EQ(Shots(), before + 1);
        auto* rocket = dynamic_cast<BLTracerRocket*>(App.m_Effects.back());
        ASSERT_NE(rocket, nullptr);
        EXPECT_EQ(rocket->m_fSpeed, c.Speed);
        EXPECT_EQ(rocket->m_pTargetUnit, target);
        EXPECT_EQ(rocket->m_iAttackerType, 27);
        EXPECT_EQ(rocket->m_iDamageKind, 2);
        EXPECT_NE(dynamic_cast<BLExplosionAir*>(rocket->m_pExplosion), nullptr);
        // Scattered 200 around the aimed point.
        const D3DXVECTOR3 off = rocket->m_vTarget - target->GetPosition();
        // The scatter has a fixed length and a free direction. An offset of (0, 120, 160) would
        // pass, as the root of 14400 + 25600 is 200.
        EXPECT_NEAR(std::sqrt(off.x * off.x + off.y * off.y + off.z * off.z), 200.0f, 0.5f);
        // Mode 0 ends the grenadier's cycle too.
        grenadier->m_pModel->m_fAnimLength = 0.5f;
        grenadier->m_iActionMode = 0;
        ASSERT_TRUE(grenadier->EndSpecialAttack());
        EXPECT_FALSE(grenadier->m_bShotFired);
    }
}

TEST_F(FactionShotsTest, AngelsRocketTimesItsActions) {
    auto* angel = Make<BLRussianAngel>(0, 0.0f, 0.0f);
    Spy* target = Place(1, 0.0f, 1200.0f, 1);
    angel->m_pWeaponFrame = &Weapon;
    struct Case {
        int Action;
        float Before, After;
    };
    // Each action has its own shot time, enclosed by the pair of frames: for action 10 it lies
    // between 1.0 and 1.06 s. The extra frame half a second later shows that no second rocket
    // follows. Unlike the grenadier's, this rocket flies at the aimed point without scatter.
    for (const Case& c : {Case{10, 1.0f, 1.06f}, Case{11, 0.85f, 0.95f}, Case{13, 1.0f, 1.1f}}) {
        SCOPED_TRACE(c.Action);
        const std::size_t before = Shots();
        Aim(angel, target, c.Action);
        Frame(angel, c.Before);
        EXPECT_EQ(Shots(), before);
        Frame(angel, c.After);
        Frame(angel, c.After + 0.5f);
        ASSERT_EQ(Shots(), before + 1);
        BLTracerBullet* rocket = App.m_Effects.back();
        EXPECT_EQ(rocket->m_fSpeed, 3000.0f);
        EXPECT_EQ(rocket->m_vTarget, D3DXVECTOR3(0.0f, 100.0f, 1200.0f));
        EXPECT_EQ(rocket->m_vScale.y, 3.0f);
        EXPECT_EQ(rocket->m_iAttackerType, 2);
        EXPECT_EQ(rocket->m_iDamageKind, 1);
        EXPECT_NE(dynamic_cast<BLExplosionAir*>(rocket->m_pExplosion), nullptr);
        angel->m_pModel->m_fAnimLength = 1.5f;
        angel->m_pModel->m_fAnimTime = 1.5f;
        ASSERT_TRUE(angel->EndSpecialAttack());
    }
}

TEST_F(FactionShotsTest, ATracerDealsItsShootersDamageWhereItStrikes) {
    Prototype(0, 10.0f);
    auto* rifleman = Make<BLRussianInfantry>(0, 0.0f, 0.0f);
    Spy* target = Place(1, 0.0f, 600.0f, 1);
    // The radius gives the tracer a body to strike on its way.
    target->m_fCollisionRadius = 50.0f;
    rifleman->m_pWeaponFrame = &Weapon;
    Aim(rifleman, target);
    // Only the first of the four shots is due at 1.05 s, so the front of the list is the one
    // tracer to follow.
    Frame(rifleman, 1.05f);
    ASSERT_EQ(Shots(), 1u);
    BLTracerBullet* tracer = App.m_Effects.front();
    Clock(6.0f, 1.0f);
    // The limit of 100 updates makes a tracer that misses fail the assertion below instead of
    // looping forever.
    for (int i = 0; i < 100 && !tracer->m_bHit; ++i)
        tracer->Update();
    ASSERT_TRUE(tracer->m_bHit);
    ASSERT_EQ(target->Hits.size(), 1u);
    EXPECT_EQ(target->Hits[0].Attacker, rifleman);
    EXPECT_GT(target->Hits[0].Amount, 0.0f);
    Clock(0.0f, 0.0f);
}

TEST_F(FactionShotsTest, WithoutItsWeaponFrameAUnitNeverFires) {
    Prototype(1, 40.0f);
    auto* sniper = Make<BLRussianSniper>(0, 0.0f, 0.0f);
    Spy* target = Place(1, 0.0f, 2000.0f, 1);
    // Reports from making the unit are dropped first, so the empty list below speaks for
    // SetupVisuals alone: it fails without reporting again.
    UnitWorld::Fatals().clear();
    // The body has no model to find the frame on (its failure was reported
    // when it was made): the sniper cannot shoot.
    EXPECT_FALSE(sniper->SetupVisuals());
    EXPECT_TRUE(UnitWorld::Fatals().empty());
    EXPECT_EQ(sniper->m_pWeaponFrame, nullptr);
    Aim(sniper, target);
    // 5.0 s is past the shot time at which a sniper with its frame hits, so only the missing frame
    // can explain the silence.
    Frame(sniper, 5.0f);
    EXPECT_TRUE(target->Hits.empty());
    EXPECT_TRUE(Running<SEFireShot>().empty());
}

} // namespace
