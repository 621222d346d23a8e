// The shots of the tanks, launchers and artillery on a clock the test steps:
// each fires from its weapon frames at its shot times, once per attack
// cycle, with the projectile that carries its damage; the TOS holds its
// pause after a volley and never uses more shot flags than it has; the
// flame tank's fire lives only while it attacks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Data/TXMLDoc.h"
#include "Game/Units/Factions/FactionWorld.h"
#include "Units/Factions/BL_ChineseArtillery.h"
#include "Units/Factions/BL_ChineseFlametank.h"
#include "Units/Factions/BL_ChineseTurtle.h"
#include "Units/Factions/BL_ChineseType11.h"
#include "Units/Factions/BL_ChineseWhitetiger.h"
#include "Units/Factions/BL_RussianKatusha.h"
#include "Units/Factions/BL_RussianShershen.h"
#include "Units/Factions/BL_RussianT34.h"
#include "Units/Factions/BL_RussianT690.h"
#include "Units/Factions/BL_RussianTOS.h"
#include "World/Effects/BL_Explosion.h"
#include "World/Effects/BL_Napalm.h"

namespace {

using Spy = CombatWorld::Spy;

// Fixture for one shooter at a time: a test makes a unit, hands it matrices as weapon frames, aims
// it, then steps the animation time with Frame and reads the new entries of App.m_Effects. The
// volley settings of the TOS are static members and outlive a test, so the destructor puts them
// back.
class VehicleShotsTest : public FactionWorld::Fixture {
protected:
    VehicleShotsTest() {
        D3DXMatrixIdentity(&Left);
        // Row four of a D3DX matrix is the translation, so the two frames differ only in x: -40
        // for the left barrel, 40 for the right. A shot's x therefore tells which barrel fired it.
        // The rotation stays identity, which makes the forward axis (0, 0, 1), the direction the
        // rocket test expects.
        Left._41 = -40.0f;
        Left._42 = 150.0f;
        Left._43 = 30.0f;
        D3DXMatrixIdentity(&Right);
        Right._41 = 40.0f;
        Right._42 = 150.0f;
        Right._43 = 30.0f;
    }
    ~VehicleShotsTest() override {
        // Written as literals, the same values the hostile-template test sets before each case.
        // Without this a test that changed the volley would change the shot counts and pauses of
        // the TOS tests run after it in the same process.
        BLRussianTOS::s_iVolleySize = 3;
        BLRussianTOS::s_fDeviationZone = 1024.0f;
        BLRussianTOS::s_fVolleyPeriod = 4.0f;
    }

public:
    // The case tables make their units through this.
    template <class T> T* MakeUnit() { return Make<T>(0, 0.0f, 0.0f); }

protected:
    // Counts what is in the effect list now, whoever fired it. A test with several cases or
    // shooters has to clear the list first or compare against a count taken earlier.
    std::size_t Shots() const { return App.m_Effects.size(); }
    // Effects are in firing order, so index 0 is the oldest. The index must be below Shots(),
    // since the iterator is dereferenced unchecked; callers assert the count before they use it.
    BLTracerBullet* Effect(std::size_t i) const {
        return *std::next(App.m_Effects.begin(), long(i));
    }
    // The animation times of the frames that fired, stepping 1/60 s a frame
    // from 0 up to the length.
    std::vector<float> ShotTimes(BLUnit* unit, float length) {
        std::vector<float> times;
        // Rounds to whole frames, and the loop includes the last one: 1.5 s gives 90, so 91 frames
        // from 0 to 1.5 s. A length of 0.19 s gives 11.4, rounded to 11, so the last frame is at
        // about 0.183 s.
        const int frames = static_cast<int>(std::lround(length * 60.0f));
        for (int i = 0; i <= frames; ++i) {
            // One entry is stored per new effect, not per frame, so two barrels firing together
            // give the same time twice.
            const std::size_t before = Shots();
            Frame(unit, float(i) / 60.0f);
            for (std::size_t n = before; n < Shots(); ++n)
                times.push_back(float(i) / 60.0f);
        }
        return times;
    }
    // Each time fired within the frame that first passed the expected one.
    static void ExpectTimes(const std::vector<float>& times, const std::vector<float>& expected) {
        // A failed ASSERT leaves only this helper, which keeps the indexing below in range; the
        // test that called it carries on.
        ASSERT_EQ(times.size(), expected.size());
        for (std::size_t i = 0; i < times.size(); ++i) {
            // Shots fall on the 1/60 s grid, so a time between two frames shows up late: 1.52 s is
            // 91.2 frames and fires on frame 92, at 1.533 s, still below 1.52 + 1/60 = 1.537 s.
            // The small tolerance below covers float rounding when a frame lands exactly on the
            // shot time, as frame 12 does for 0.2 s.
            EXPECT_GE(times[i], expected[i] - 1e-4f) << i;
            EXPECT_LT(times[i], expected[i] + 1.0f / 60.0f) << i;
        }
    }

    D3DXMATRIX Left, Right;
};

TEST_F(VehicleShotsTest, CannonTanksFireOneUnseenShellAtTheirShotTime) {
    struct Case {
        const char* Name;
        // A plain function pointer, so the lambdas in the table cannot capture and get the fixture
        // as an argument. They reach it through the base type, where a test body may not use
        // protected members; that is why MakeUnit is public.
        BLUnit* (*Make)(VehicleShotsTest&, D3DXMATRIX&);
        float ShotTime;
    };
    const Case cases[] = {
        {"T-34",
         [](VehicleShotsTest& t, D3DXMATRIX& frame) -> BLUnit* {
             auto* tank = t.MakeUnit<BLRussianT34>();
             tank->m_pCannonFrame = &frame;
             return tank;
         },
         0.2f},
        {"T-690",
         [](VehicleShotsTest& t, D3DXMATRIX& frame) -> BLUnit* {
             auto* tank = t.MakeUnit<BLRussianT690>();
             tank->m_pCannonFrame = &frame;
             return tank;
         },
         0.2f},
        {"Turtle",
         [](VehicleShotsTest& t, D3DXMATRIX& frame) -> BLUnit* {
             auto* tank = t.MakeUnit<BLChineseTurtle>();
             tank->m_pCannonFrame = &frame;
             return tank;
         },
         0.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The list holds plain pointers, so each shot is released before the list is cleared.
        // Starting empty also makes front() below the shell of this case and not of the tank
        // before it.
        for (BLTracerBullet* shot : App.m_Effects)
            shot->Release();
        App.m_Effects.clear();
        BLUnit* tank = c.Make(*this, Weapon);
        Spy* target = Place(1, 0.0f, 2000.0f, 1);
        Aim(tank, target);
        // The run goes on to 1.5 s, well past the latest shot time of 0.8 s, so a second shell in
        // the same attack would make the list of times too long and fail.
        ExpectTimes(ShotTimes(tank, 1.5f), {c.ShotTime});
        BLTracerBullet* shell = App.m_Effects.front();
        EXPECT_EQ(shell->m_vPosition, D3DXVECTOR3(10.0f, 120.0f, 20.0f));
        EXPECT_EQ(shell->m_fSpeed, 10000.0f);
        EXPECT_EQ(shell->m_pShooter, tank);
        EXPECT_EQ(shell->m_iAttackerType, tank->m_iUnitType);
        EXPECT_NE(dynamic_cast<BLExplosionTankShell*>(shell->m_pExplosion), nullptr);
        EXPECT_EQ(shell->m_pEntity, nullptr);
        // The tracks every armoured class lays.
        auto* vehicle = dynamic_cast<BLBigUnit*>(tank);
        EXPECT_EQ(vehicle->m_strTrackTexture, "Traces_Tank_CM.dds");
        EXPECT_EQ(vehicle->m_fTrackDecalSize, 900.0f);
        EXPECT_FLOAT_EQ(vehicle->m_fTrackSpacing, 0.2f);
    }
}

// The clock stops just short of each shot: the T-34's last frame is 11/60 = 0.183 s against a shot
// time of 0.2 s, the Turtle's 47/60 = 0.783 s against 0.8 s.
TEST_F(VehicleShotsTest, AnAnimationShorterThanTheShotTimeFiresNothing) {
    auto* t34 = Make<BLRussianT34>(0, 0.0f, 0.0f);
    t34->m_pCannonFrame = &Weapon;
    Spy* target = Place(1, 0.0f, 2000.0f, 1);
    Aim(t34, target);
    EXPECT_TRUE(ShotTimes(t34, 0.19f).empty());
    auto* turtle = Make<BLChineseTurtle>(0, 0.0f, 0.0f);
    turtle->m_pCannonFrame = &Weapon;
    Aim(turtle, target);
    EXPECT_TRUE(ShotTimes(turtle, 0.79f).empty());
}

// Both tanks get a single frame at 1.0 s, later than either shot time, so the T-34's silence comes
// from action 12 and not from the clock. Its count of zero also means the one shot found at the
// end is the Turtle's.
TEST_F(VehicleShotsTest, OnlyTheTurtleFiresInEveryRangedAction) {
    Spy* target = Place(1, 0.0f, 2000.0f, 1);
    auto* t34 = Make<BLRussianT34>(0, 0.0f, 0.0f);
    t34->m_pCannonFrame = &Weapon;
    Aim(t34, target, 12);
    Frame(t34, 1.0f);
    EXPECT_EQ(Shots(), 0u);
    auto* turtle = Make<BLChineseTurtle>(0, 0.0f, 0.0f);
    turtle->m_pCannonFrame = &Weapon;
    Aim(turtle, target, 12);
    Frame(turtle, 1.0f);
    EXPECT_EQ(Shots(), 1u);
}

// The units are used as made, with no weapon frame assigned. The frame at 5.0 s is past the shot
// times the other tests use, so a missing null check would show as a crash or a shot. The second
// round covers action 11, in which the Shershen launches rockets instead of firing its guns.
TEST_F(VehicleShotsTest, NoWeaponFiresFromAMissingFrame) {
    Spy* target = Place(1, 0.0f, 2000.0f, 1);
    std::vector<BLUnit*> units = {
        Make<BLRussianT34>(0, 0.0f, 0.0f),        Make<BLChineseType11>(0, 0.0f, 0.0f),
        Make<BLChineseWhitetiger>(0, 0.0f, 0.0f), Make<BLRussianTOS>(0, 0.0f, 0.0f),
        Make<BLRussianKatusha>(0, 0.0f, 0.0f),    Make<BLChineseArtillery>(0, 0.0f, 0.0f),
        Make<BLRussianShershen>(0, 0.0f, 0.0f)};
    for (BLUnit* unit : units) {
        SCOPED_TRACE(unit->m_sClassName);
        Aim(unit, target);
        Frame(unit, 5.0f);
        Aim(unit, target, 11);
        Frame(unit, 5.0f);
        EXPECT_EQ(Shots(), 0u);
    }
}

TEST_F(VehicleShotsTest, TheWhiteTigerFiresEachBurstOnceInOrderEvenInOneSlowFrame) {
    auto* tiger = Make<BLChineseWhitetiger>(0, 0.0f, 0.0f);
    tiger->m_pGunFrameL = &Left;
    tiger->m_pGunFrameR = &Right;
    Spy* target = Place(1, 0.0f, 2000.0f, 1);
    // The same tank goes through both actions, so the second pass also needs its bursts to be
    // ready again once a new attack starts.
    for (int action : {10, 11}) {
        SCOPED_TRACE(action);
        for (BLTracerBullet* shot : App.m_Effects)
            shot->Release();
        App.m_Effects.clear();
        Aim(tiger, target, action);
        // With a length of one second, the frame at 1.0 s below is the end of the animation, which
        // EndSpecialAttack needs in order to return true.
        tiger->m_pModel->m_fAnimLength = 1.0f;
        Frame(tiger, 0.29f);
        EXPECT_EQ(Shots(), 0u);
        // One frame past two burst times fires both, and no third.
        Frame(tiger, 0.65f);
        ASSERT_EQ(Shots(), 4u);
        // Two bursts, each left gun first and then right. The expected aim point adds the frame's
        // offset to the target's place: x is 0 - 40 or 0 + 40, and z is 2000 + 30 = 2030.
        const float xs[] = {-40.0f, 40.0f, -40.0f, 40.0f};
        for (std::size_t i = 0; i < 4; ++i) {
            BLTracerBullet* tracer = Effect(i);
            EXPECT_EQ(tracer->m_vPosition.x, xs[i]) << i;
            // Side by side: the aim point moved by the gun's offset, raised.
            EXPECT_EQ(tracer->m_vTarget, D3DXVECTOR3(xs[i], 120.0f, 2030.0f)) << i;
            EXPECT_EQ(tracer->m_fSpeed, 7000.0f);
            EXPECT_EQ(tracer->m_pShooter, tiger);
            EXPECT_EQ(tracer->m_pExplosion, nullptr);
        }
        // Still before the third burst: the count must stay at four, since the two bursts already
        // fired may not repeat. The third pair comes between 0.7 and 0.9 s and brings the total to
        // six, where it stays to the end.
        Frame(tiger, 0.7f);
        EXPECT_EQ(Shots(), 4u);
        Frame(tiger, 0.9f);
        EXPECT_EQ(Shots(), 6u);
        Frame(tiger, 1.0f);
        EXPECT_EQ(Shots(), 6u);
        EXPECT_TRUE(tiger->EndSpecialAttack());
    }
}

TEST_F(VehicleShotsTest, AircraftChooseTheSecondFarAttack) {
    // Both targets stand on the same spot and differ only in the last argument, so the kind of the
    // enemy alone decides between slots 11 and 10. The enemy has to be set before each choice.
    Spy* plane = Place(1, 0.0f, 2000.0f, 4);
    Spy* tank = Place(1, 0.0f, 2000.0f, 3);
    auto* tiger = Make<BLChineseWhitetiger>(0, 0.0f, 0.0f);
    auto* shershen = Make<BLRussianShershen>(0, 0.0f, 0.0f);
    for (BLUnit* unit : std::vector<BLUnit*>{tiger, shershen}) {
        unit->SetCurrentEnemy(plane);
        EXPECT_EQ(unit->ChooseFarAttackSlot(), 11);
        unit->SetCurrentEnemy(tank);
        EXPECT_EQ(unit->ChooseFarAttackSlot(), 10);
    }
}

TEST_F(VehicleShotsTest, GuidedRocketsFlyTwiceAsFastAgainstTheirFastTarget) {
    struct Case {
        int Action;
        int TargetType;
        float Speed;
        bool Type11;
    };
    // Each class has its own fast target, unit type 14 for the Type 11 and 39 for the Shershen;
    // type 0 gives the ordinary speed. The Type 11 launches in action 10 and the Shershen in
    // action 11.
    const Case cases[] = {
        {10, 0, 4000.0f, true},
        {10, 14, 8000.0f, true},
        {11, 0, 4000.0f, false},
        {11, 39, 8000.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.TargetType);
        for (BLTracerBullet* shot : App.m_Effects)
            shot->Release();
        App.m_Effects.clear();
        Spy* target = Place(1, 0.0f, 3000.0f, 4);
        // The number is overwritten on an otherwise identical target, so a change in rocket speed
        // can come from nothing but the unit type.
        target->m_iUnitType = c.TargetType;
        BLUnit* shooter = nullptr;
        if (c.Type11) {
            auto* type11 = Make<BLChineseType11>(0, 0.0f, 0.0f);
            type11->m_pCannonFrameL = &Left;
            type11->m_pCannonFrameR = &Right;
            shooter = type11;
        } else {
            auto* shershen = Make<BLRussianShershen>(0, 0.0f, 0.0f);
            shershen->m_pRocketFrameL = &Left;
            shershen->m_pRocketFrameR = &Right;
            // The gun frames are set as well, so exactly two shots later on show that action 11
            // launches the rockets without any gun pair joining in.
            shershen->m_pGunFrameL = &Left;
            shershen->m_pGunFrameR = &Right;
            shooter = shershen;
        }
        Aim(shooter, target, c.Action);
        Frame(shooter, 0.99f);
        EXPECT_EQ(Shots(), 0u);
        // One slow frame from 0.99 to 2.5 s passes both launch times, and both rockets must leave
        // in it, left before right. The frame at 3.0 s then checks that neither is launched again.
        Frame(shooter, 2.5f);
        ASSERT_EQ(Shots(), 2u);
        EXPECT_EQ(Effect(0)->m_vPosition.x, -40.0f);
        EXPECT_EQ(Effect(1)->m_vPosition.x, 40.0f);
        for (BLTracerBullet* rocket : App.m_Effects) {
            EXPECT_NE(dynamic_cast<BLTracerRocket*>(rocket), nullptr);
            EXPECT_EQ(rocket->m_fSpeed, c.Speed);
            EXPECT_EQ(rocket->m_pTargetUnit, target);
            EXPECT_EQ(rocket->m_pShooter, shooter);
            // It leaves along the frame's forward axis.
            EXPECT_EQ(rocket->m_vDirection, D3DXVECTOR3(0.0f, 0.0f, 1.0f));
            if (c.Type11) {
                EXPECT_NE(dynamic_cast<BLExplosionAirBig*>(rocket->m_pExplosion), nullptr);
                // The Type 11's rocket carries a fixed damage kind, while the Shershen's takes the
                // unit's second one; its guns use the first, as the gun-pair test checks.
                EXPECT_EQ(rocket->m_iDamageKind, 4);
            } else {
                EXPECT_NE(dynamic_cast<BLExplosionAir*>(rocket->m_pExplosion), nullptr);
                EXPECT_EQ(rocket->m_iDamageKind, shooter->m_iSecondDamageKind);
            }
        }
        Frame(shooter, 3.0f);
        EXPECT_EQ(Shots(), 2u);
    }
}

TEST_F(VehicleShotsTest, TheShershenFiresGunPairsOnlyAgainstGroundTargets) {
    auto* shershen = Make<BLRussianShershen>(0, 0.0f, 0.0f);
    // Rocket frames are present too, so the failed cast to a rocket below shows that action 10
    // really chose the guns.
    shershen->m_pRocketFrameL = &Left;
    shershen->m_pRocketFrameR = &Right;
    shershen->m_pGunFrameL = &Left;
    shershen->m_pGunFrameR = &Right;
    Spy* target = Place(1, 0.0f, 2000.0f, 3);
    Aim(shershen, target, 10);
    // Pairs about every 0.3 s between 0.5 and 1.2 s into the animation.
    const std::vector<float> times = ShotTimes(shershen, 1.5f);
    // Three pairs of two tracers: 0.5, 0.8 and 1.1 s. A fourth would be due at 1.4 s, after the
    // firing window has closed but still inside the 1.5 s run, so it would be counted.
    ASSERT_EQ(times.size(), 6u);
    // The timer counts frame by frame, so a pair may come one frame late.
    const float expected[] = {0.5f, 0.5f, 0.8f, 0.8f, 1.1f, 1.1f};
    for (std::size_t i = 0; i < times.size(); ++i)
        EXPECT_NEAR(times[i], expected[i], 1.5f / 60.0f) << i;
    for (BLTracerBullet* tracer : App.m_Effects) {
        EXPECT_EQ(dynamic_cast<BLTracerRocket*>(tracer), nullptr);
        EXPECT_EQ(tracer->m_fSpeed, 10000.0f);
        EXPECT_EQ(tracer->m_iDamageKind, shershen->m_iDamageKind);
    }
}

TEST_F(VehicleShotsTest, EndSpecialAttackAcceptsEachClassesActionModes) {
    struct Case {
        const char* Name;
        BLUnit* (*Make)(VehicleShotsTest&);
        // The action mode is forced by hand. Ends says whether the class accepts that mode once
        // the animation is over: the T-34 ends in modes 0 and 2, the T-690 in 2 but not in 0.
        int Mode;
        bool Ends;
    };
    const Case cases[] = {
        {"T-34 mode 0", [](VehicleShotsTest& t) -> BLUnit* { return t.MakeUnit<BLRussianT34>(); },
         0, true},
        {"T-34 mode 2", [](VehicleShotsTest& t) -> BLUnit* { return t.MakeUnit<BLRussianT34>(); },
         2, true},
        {"T-690 mode 0", [](VehicleShotsTest& t) -> BLUnit* { return t.MakeUnit<BLRussianT690>(); },
         0, false},
        {"T-690 mode 2", [](VehicleShotsTest& t) -> BLUnit* { return t.MakeUnit<BLRussianT690>(); },
         2, true},
        {"Turtle mode 0",
         [](VehicleShotsTest& t) -> BLUnit* { return t.MakeUnit<BLChineseTurtle>(); }, 0, true},
        {"Type 11 mode 0",
         [](VehicleShotsTest& t) -> BLUnit* { return t.MakeUnit<BLChineseType11>(); }, 0, false},
        {"White Tiger mode 0",
         [](VehicleShotsTest& t) -> BLUnit* { return t.MakeUnit<BLChineseWhitetiger>(); }, 0,
         false},
        {"flame tank mode 0",
         [](VehicleShotsTest& t) -> BLUnit* { return t.MakeUnit<BLChineseFlametank>(); }, 0, true},
        {"artillery mode 0",
         [](VehicleShotsTest& t) -> BLUnit* { return t.MakeUnit<BLChineseArtillery>(); }, 0, false},
        {"Katyusha mode 0",
         [](VehicleShotsTest& t) -> BLUnit* { return t.MakeUnit<BLRussianKatusha>(); }, 0, true},
        {"TOS mode 0", [](VehicleShotsTest& t) -> BLUnit* { return t.MakeUnit<BLRussianTOS>(); }, 0,
         false},
        {"TOS mode 2", [](VehicleShotsTest& t) -> BLUnit* { return t.MakeUnit<BLRussianTOS>(); }, 2,
         true},
        {"Shershen mode 0",
         [](VehicleShotsTest& t) -> BLUnit* { return t.MakeUnit<BLRussianShershen>(); }, 0, false},
        {"Shershen mode 1",
         [](VehicleShotsTest& t) -> BLUnit* { return t.MakeUnit<BLRussianShershen>(); }, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        BLUnit* unit = c.Make(*this);
        unit->PlayAnimation(10, false, 1.0f);
        unit->m_pModel->m_fAnimLength = 1.0f;
        // Halfway through the animation every class must refuse, whatever its mode. Only at the
        // full length does the mode decide.
        unit->m_pModel->m_fAnimTime = 0.5f;
        unit->m_iActionMode = c.Mode;
        EXPECT_FALSE(unit->EndSpecialAttack());
        unit->m_pModel->m_fAnimTime = 1.0f;
        EXPECT_EQ(unit->EndSpecialAttack(), c.Ends);
        // A successful end also resets the mode to -1, while a refused one leaves it untouched, so
        // the call has a side effect only when it returns true.
        EXPECT_EQ(unit->m_iActionMode, c.Ends ? -1 : c.Mode);
    }
}

TEST_F(VehicleShotsTest, TheTOSFiresItsVolleyAtItsShotTimesThenPauses) {
    auto* tos = Make<BLRussianTOS>(0, 0.0f, 0.0f);
    tos->m_pCannonFrameL = &Left;
    tos->m_pCannonFrameR = &Right;
    Spy* target = Place(1, 0.0f, 5000.0f, 3);
    Aim(tos, target);
    // Three shells, 0.17 s apart, one for each unit of the default volley size. The run lasts to
    // 2.0 s, so a fourth at the same spacing, due at 1.86 s, would be caught.
    ExpectTimes(ShotTimes(tos, 2.0f), {1.35f, 1.52f, 1.69f});
    for (BLTracerBullet* shot : App.m_Effects) {
        auto* shell = dynamic_cast<BLArtilleryShell*>(shot);
        ASSERT_NE(shell, nullptr);
        EXPECT_EQ(shell->m_pShooter, tos);
        EXPECT_EQ(shell->m_vStart.y, 150.0f);
        // Within the scatter disc around the aim point.
        const float dx = shell->m_vTarget.x, dz = shell->m_vTarget.z - 5000.0f;
        EXPECT_LE(std::sqrt(dx * dx + dz * dz), 1024.0f + 200.0f);
    }
    // The pause is held at its full length while the attack plays.
    EXPECT_EQ(tos->m_fVolleyCooldown, 4.0f);
    // The pause is already set here, yet the mode stays 2 because the attack is still playing.
    // Once another animation plays, the same pause turns the answer into -1, and this is what
    // holds back the next attack.
    EXPECT_EQ(tos->GetActionMode(), 2);
    // Once the attack has left its action, no attack starts during the pause.
    tos->PlayAnimation(0, true, 1.0f);
    EXPECT_EQ(tos->GetActionMode(), -1);
    EXPECT_FALSE(tos->UpdateAutoAttack());
    // Ends the pause by hand instead of stepping four seconds; nothing else has changed, so the
    // return to mode 2 depends on the cooldown alone.
    tos->m_fVolleyCooldown = 0.0f;
    EXPECT_EQ(tos->GetActionMode(), 2);
}

// A TOS gets one fired flag per shell when it is constructed, but reads the shared volley size
// again when it fires. The shots must be the smaller of the two and never below zero: 3 flags with
// size 10 give 3 shots, 5 flags with size 2 give 2, and a size of -1 at construction gives no
// flags and no shots.
TEST_F(VehicleShotsTest, TheTOSVolleyStaysWithinItsOwnFlags) {
    struct Case {
        int SizeAtBirth;
        int SizeAtFire;
        std::size_t Shots;
    };
    const Case cases[] = {
        {3, 10, 3}, // made before the templates raised the volley
        {5, 2, 2},  // made before they lowered it
        {3, 0, 0},  {3, -4, 0}, {-1, 3, 0},
    };
    Spy* target = Place(1, 0.0f, 5000.0f, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.SizeAtFire);
        for (BLTracerBullet* shot : App.m_Effects)
            shot->Release();
        App.m_Effects.clear();
        // The order matters: the size at construction has to be in place before Make, and the size
        // at firing must be set after it, or both would be the same number.
        BLRussianTOS::s_iVolleySize = c.SizeAtBirth;
        auto* tos = Make<BLRussianTOS>(0, 0.0f, 0.0f);
        tos->m_pCannonFrameL = &Left;
        tos->m_pCannonFrameR = &Right;
        BLRussianTOS::s_iVolleySize = c.SizeAtFire;
        Aim(tos, target);
        // Late enough for the largest case: at the 0.17 s spacing a tenth shell would be due at
        // 1.35 + 9 * 0.17 = 2.88 s, so the sizes limit the count and the clock does not.
        Frame(tos, 10.0f);
        EXPECT_EQ(Shots(), c.Shots);
        // The pause applies even to an empty volley.
        EXPECT_EQ(tos->m_fVolleyCooldown, 4.0f);
    }
}

// A "RussianTOS" unit template with the given volley keys.
std::unique_ptr<TXMLDoc> TOSTemplate(const std::string& keys) {
    // The process id keeps test processes running side by side from writing over each other's
    // file. Within one process each call uses the same path again, which works because the file is
    // removed before the function returns.
    const std::string path =
        ::testing::TempDir() + "tos_template_" + std::to_string(getpid()) + ".xml";
    FILE* file = std::fopen(path.c_str(), "w");
    std::fputs(("<Unit Name=\"TOS\" Type=\"RussianTOS\"><CombatSide side=\"humans\"/>"
                "<MaxHealth x=\"1000\"/>" +
                keys + "</Unit>")
                   .c_str(),
               file);
    // Closing flushes the buffered text, so it has to come before the document is loaded from the
    // path.
    std::fclose(file);
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::CreateFromFile(path));
    std::remove(path.c_str());
    return doc;
}

TEST_F(VehicleShotsTest, TheTOSTemplateSetsTheVolleyOfEveryTOSAndRefusesHostileValues) {
    {
        auto doc = TOSTemplate("<VolleySize x=\"5\"/><DeviationZone x=\"300\"/>"
                               "<VolleyPeriod x=\"2.5\"/>");
        ASSERT_NE(doc, nullptr);
        BLRussianTOS prototype("");
        // The values go into static members, so loading through one prototype sets them for the
        // whole class. A TOS made earlier keeps its old number of flags, while one constructed
        // afterwards gets the new number, as the object named later shows.
        ASSERT_TRUE(prototype.LoadTemplateParams(doc->GetRoot("Unit")));
        EXPECT_EQ(BLRussianTOS::s_iVolleySize, 5);
        EXPECT_EQ(BLRussianTOS::s_fDeviationZone, 300.0f);
        EXPECT_EQ(BLRussianTOS::s_fVolleyPeriod, 2.5f);
        // A missing key keeps the value in force.
        auto partial = TOSTemplate("<VolleySize x=\"4\"/>");
        ASSERT_TRUE(prototype.LoadTemplateParams(partial->GetRoot("Unit")));
        // The size goes from 5 to 4 while the zone stays at the 300 loaded before, not at the
        // default of 1024: a missing key does not reset anything.
        EXPECT_EQ(BLRussianTOS::s_iVolleySize, 4);
        EXPECT_EQ(BLRussianTOS::s_fDeviationZone, 300.0f);
        BLRussianTOS later("");
        EXPECT_EQ(later.m_VolleyFired.size(), 4u);
    }
    // Each entry holds a value that must be refused: too large, negative, infinite or not a
    // number. The last pairs a good size of 7 with a bad period, and the size must still be 3
    // afterwards, so no value may be stored until all of them have passed.
    const char* hostile[] = {
        "<VolleySize x=\"100000000\"/>",
        "<DeviationZone x=\"nan\"/>",
        "<DeviationZone x=\"-5\"/>",
        "<DeviationZone x=\"1e30\"/>",
        "<VolleyPeriod x=\"inf\"/>",
        "<VolleyPeriod x=\"-1\"/>",
        "<VolleySize x=\"7\"/><VolleyPeriod x=\"nan\"/>",
    };
    for (const char* keys : hostile) {
        SCOPED_TRACE(keys);
        // Set anew for each case, because the block above leaves 4, 300 and 2.5 in force and a
        // value let through by one case would otherwise blur the next.
        BLRussianTOS::s_iVolleySize = 3;
        BLRussianTOS::s_fDeviationZone = 1024.0f;
        BLRussianTOS::s_fVolleyPeriod = 4.0f;
        auto doc = TOSTemplate(keys);
        ASSERT_NE(doc, nullptr);
        BLRussianTOS prototype("");
        EXPECT_FALSE(prototype.LoadTemplateParams(doc->GetRoot("Unit")));
        EXPECT_EQ(BLRussianTOS::s_iVolleySize, 3);
        EXPECT_EQ(BLRussianTOS::s_fDeviationZone, 1024.0f);
        EXPECT_EQ(BLRussianTOS::s_fVolleyPeriod, 4.0f);
    }
}

TEST_F(VehicleShotsTest, TheKatyushaFiresFiveRailsInOrderAndTheArtilleryOneShell) {
    auto* katusha = Make<BLRussianKatusha>(0, 0.0f, 0.0f);
    // Sized in full at once because the Katyusha keeps pointers to the elements; growing the
    // vector later would move them. It must also outlive every frame in which the Katyusha fires.
    std::vector<D3DXMATRIX> rails(BLRussianKatusha::Rails);
    for (int k = 0; k < BLRussianKatusha::Rails; ++k) {
        D3DXMatrixIdentity(&rails[std::size_t(k)]);
        // Rail k sits at x = 10 * k, so the start of a shell names its rail: the shells must start
        // at 0, 10, 20, 30 and 40 in that order.
        rails[std::size_t(k)]._41 = float(10 * k);
        rails[std::size_t(k)]._42 = 200.0f;
        katusha->m_apRailFrames[k] = &rails[std::size_t(k)];
    }
    Spy* target = Place(1, 0.0f, 5000.0f, 3);
    Aim(katusha, target);
    // A slow frame past three rocket times fires those three, in rail order.
    Frame(katusha, 2.25f);
    ASSERT_EQ(Shots(), 3u);
    // The two rockets left come by 3.0 s, making five. The frame at 4.0 s further down must add
    // none, as each rail fires once per attack.
    Frame(katusha, 3.0f);
    ASSERT_EQ(Shots(), 5u);
    for (std::size_t k = 0; k < 5; ++k) {
        auto* shell = dynamic_cast<BLArtilleryShell*>(Effect(k));
        ASSERT_NE(shell, nullptr);
        EXPECT_EQ(shell->m_vStart.x, float(10 * k)) << k;
        EXPECT_NEAR(shell->m_vTarget.x, float(10 * k), 100.5f) << k;
    }
    Frame(katusha, 4.0f);
    EXPECT_EQ(Shots(), 5u);

    auto* artillery = Make<BLChineseArtillery>(0, 0.0f, 0.0f);
    artillery->m_pCannonFrameL = &Left;
    artillery->m_pCannonFrameR = &Right;
    Aim(artillery, target);
    // The five Katyusha shells are still in the list, so the artillery's shots are counted from
    // here. The frames at 1.34 and 1.36 s close in on its shot time from both sides, and the one
    // at 2.0 s would reveal a second shell.
    const std::size_t before = Shots();
    Frame(artillery, 1.34f);
    EXPECT_EQ(Shots(), before);
    Frame(artillery, 1.36f);
    Frame(artillery, 2.0f);
    ASSERT_EQ(Shots(), before + 1);
    // Either barrel may fire, so only the distance from the middle is checked: x may be -40 or 40.
    EXPECT_EQ(std::fabs(App.m_Effects.back()->m_vPosition.x), 40.0f);
}

TEST_F(VehicleShotsTest, TheFlameTanksNapalmLivesOnlyWhileItAttacks) {
    struct Case {
        const char* Name;
        // Four different ways for the attack to stop. Each is applied while the napalm burns, and
        // the next frame must remove it.
        void (*Stop)(BLChineseFlametank&);
    };
    const Case cases[] = {
        {"attack over", [](BLChineseFlametank& tank) { tank.PlayAnimation(0, true, 1.0f); }},
        {"stasis", [](BLChineseFlametank& tank) { tank.m_iStasisState = BLUnit::StasisHeld; }},
        {"hidden", [](BLChineseFlametank& tank) { tank.m_bHidden = true; }},
        {"dead", [](BLChineseFlametank& tank) { tank.m_bAlive = false; }},
    };
    Spy* target = Place(1, 0.0f, 2000.0f, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto* tank = Make<BLChineseFlametank>(0, 0.0f, 0.0f);
        tank->m_pCannonFrame = &Weapon;
        tank->m_fSplashRadius = 250.0f;
        Aim(tank, target);
        Frame(tank, 0.1f);
        // The raw pointer is kept to show that the second frame moves the same napalm instead of
        // making another. After the stop only the tank's own pointer is checked, since the object
        // may be gone by then.
        BLNapalm* napalm = tank->m_pNapalm;
        ASSERT_NE(napalm, nullptr);
        EXPECT_EQ(napalm->m_vPosition, D3DXVECTOR3(0.0f, 0.0f, 2000.0f));
        EXPECT_EQ(napalm->m_fRadius, 250.0f);
        // The napalm has no lifetime of its own, so it burns until the tank removes it; each way
        // out of the attack has to do so.
        EXPECT_FALSE(napalm->m_bHasDuration);
        // Made once, then moved with the aim point.
        target->SetPosition({100.0f, 0.0f, 1500.0f});
        // The tank's aim point is moved by hand together with the target, and the napalm must
        // follow it on the next frame.
        tank->m_vTargetPosition = target->GetPosition();
        Frame(tank, 0.2f);
        EXPECT_EQ(tank->m_pNapalm, napalm);
        EXPECT_EQ(napalm->m_vPosition.x, 100.0f);
        // Unseen, it keeps burning.
        EXPECT_EQ(tank->m_pFlameEmitter, nullptr);
        c.Stop(*tank);
        Frame(tank, 0.3f);
        EXPECT_EQ(tank->m_pNapalm, nullptr);
        // The target is shared by all cases, and each expects the napalm to start at z = 2000, so
        // it goes back to its first place.
        target->SetPosition({0.0f, 0.0f, 2000.0f});
    }
    // Carried in a transport, and when the tank is destroyed.
    auto* carried = Make<BLChineseFlametank>(0, 0.0f, 0.0f);
    carried->m_pCannonFrame = &Weapon;
    Aim(carried, target);
    Frame(carried, 0.1f);
    ASSERT_NE(carried->m_pNapalm, nullptr);
    // No frame follows here: the change of ownership state must itself remove the napalm.
    carried->SetOwnershipState(BLOwnership::Outside);
    EXPECT_EQ(carried->m_pNapalm, nullptr);
    // The destructor deletes it: a leak would show under the sanitizer.
    auto* destroyed = new BLChineseFlametank("");
    // Built with new and not through Make, so that the test can delete it while the napalm still
    // burns. It therefore needs its model and active state set by hand before it is aimed.
    destroyed->m_pModel = new BLChrEntity();
    destroyed->m_pCannonFrame = &Weapon;
    destroyed->SetActiveState(1);
    Aim(destroyed, target);
    Frame(destroyed, 0.1f);
    ASSERT_NE(destroyed->m_pNapalm, nullptr);
    delete destroyed;
}

} // namespace
