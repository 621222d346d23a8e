// The defence turrets: which base's body each unit operation runs, weapon
// choice and timing on a stepped clock, the idle sound flag and saving.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <typeinfo>

#include "Game/Units/Factions/FactionWorld.h"
#include "Units/Factions/SE_ChineseTurret.h"
#include "Units/Factions/SE_RussianTurret.h"
#include "World/Effects/BL_Explosion.h"
#include "Foundation/Data/TXMLDoc_TX.h"

namespace {

using Spy = CombatWorld::Spy;

// Runs both sides' turrets, some built alone and some placed in the fixture's world with stand-by
// targets. The firing tests share one path: Turret() makes the turret and hangs its weapon frames
// on the fixture's matrices, Aim gives it a target and an attack slot, and Frame moves it to a
// point in time. Shots then show up in App.m_Effects, which the tests count and inspect. Aim has
// to come before Frame, and a cycle is closed through EndSpecialAttack before the next one is
// aimed.
class TurretTest : public FactionWorld::Fixture {
protected:
    // The turret keeps plain pointers to matrices that belong to the fixture, so they stay valid
    // for the whole test. The result can also be kept as SERussianTurret when T is the Chinese
    // class, which derives from it.
    template <class T = SERussianTurret> T* Turret() {
        auto* turret = Make<T>(0, 0.0f, 0.0f);
        turret->m_pGunFrameL = &GunL;
        turret->m_pGunFrameR = &GunR;
        turret->m_pRocketFrame = &Weapon;
        return turret;
    }
    // The identity comes first because it would wipe the offsets. _41 and _42 are the x and y of
    // the translation, so the muzzles sit at x -30 and 30, both at height 150.
    TurretTest() {
        D3DXMatrixIdentity(&GunL);
        D3DXMatrixIdentity(&GunR);
        GunL._41 = -30.0f;
        GunR._41 = 30.0f;
        GunL._42 = GunR._42 = 150.0f;
    }
    std::size_t Shots() const { return App.m_Effects.size(); }
    D3DXMATRIX GunL, GunR;
};

TEST_F(TurretTest, IdentityOfBothSides) {
    struct Case {
        BLUnit* Unit;
        int Type;
        const char* ClassName;
    };
    std::unique_ptr<SERussianTurret> russian(new SERussianTurret("r"));
    std::unique_ptr<SEChineseTurret> chinese(new SEChineseTurret("c"));
    for (const Case& c :
         {Case{russian.get(), 24, "SERussianTurret"}, Case{chinese.get(), 49, "SEChineseTurret"}}) {
        SCOPED_TRACE(c.ClassName);
        // For the Chinese turret this cast succeeds only because its class derives from the
        // Russian one.
        auto* turret = dynamic_cast<SERussianTurret*>(c.Unit);
        ASSERT_NE(turret, nullptr);
        EXPECT_EQ(c.Unit->m_iUnitType, c.Type);
        EXPECT_EQ(c.Unit->m_sClassName, c.ClassName);
        EXPECT_EQ(c.Unit->m_iFootprintRadius, 1);
        EXPECT_EQ(c.Unit->m_iUnitKind, BLUnitKind::Building);
        EXPECT_EQ(c.Unit->m_iSpeciesState, 5);
        EXPECT_EQ(c.Unit->m_iDamageKind, 0);
        EXPECT_EQ(c.Unit->m_iSecondDamageKind, 2);
        EXPECT_FLOAT_EQ(turret->m_fRallySpread, 300.0f);
        EXPECT_TRUE(turret->HasTurret());
        EXPECT_FLOAT_EQ(turret->GetTurretSpeed(), 3.0f);
        ASSERT_NE(c.Unit->m_pStateMachine, nullptr);
        EXPECT_EQ(c.Unit->m_pStateMachine->m_sName, "SETurret");
    }
}

TEST_F(TurretTest, AnimationTable) {
    SERussianTurret turret("t");
    BLUnit* unit = &turret;
    // Pairs of slot and motion number. 7 means no motion, and slots outside the table, such as -1
    // and 99, must give it too: slot 10 gives 4 and has an animation, slot 26 gives 7 and has
    // none.
    const int expected[][2] = {{0, 1}, {1, 2},  {2, 3},  {10, 4}, {11, 5}, {14, 6}, {21, 0},
                               {3, 7}, {12, 7}, {23, 7}, {26, 7}, {34, 7}, {-1, 7}, {99, 7}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e[0]);
        EXPECT_EQ(unit->GetAnimationIndex(e[0]), e[1]);
        EXPECT_EQ(unit->HasAnimation(e[0]), e[1] != 7);
    }
}

TEST_F(TurretTest, UnitOperationsRunTheChosenBase) {
    SERussianTurret turret("t");
    BLUnit* unit = &turret;
    EXPECT_FALSE(unit->HasFreePlaces());
    // The unit's idle rule, not the building's damage-level slots.
    struct IdleCase {
        int Slot;
        bool Idle;
    };
    for (const IdleCase& c : {IdleCase{0, true}, IdleCase{3, true}, IdleCase{4, true},
                              IdleCase{26, false}, IdleCase{29, false}, IdleCase{10, false}}) {
        SCOPED_TRACE(c.Slot);
        turret.m_iCurrentSlot = c.Slot;
        EXPECT_EQ(unit->IsInIdleAnimation(), c.Idle);
    }
    // Asked many times because the choice may differ from call to call.
    for (int i = 0; i < 50; ++i) {
        const int slot = unit->ChooseIdleSlot();
        EXPECT_TRUE(slot >= 0 && slot <= 2) << slot;
    }
    // The guns raise no hit event; the rocket does, at 5/24 s.
    struct HitCase {
        int Slot;
        float Time;
    };
    for (const HitCase& c :
         {HitCase{10, 1000000.0f}, HitCase{11, 5.0f / 24.0f}, HitCase{0, 1000000.0f}}) {
        SCOPED_TRACE(c.Slot);
        turret.m_iCurrentSlot = c.Slot;
        EXPECT_FLOAT_EQ(unit->GetHitTime(), c.Time);
    }
}

TEST_F(TurretTest, SavingWritesTheBuildingsKeysNotTheTransports) {
    SERussianTurret* turret = Turret();
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    TXMLNode* root = doc->CreateNode("Units");
    doc->SetRoot(root);
    turret->m_Element.Keep(root->AddChild("Unit"));
    TXMLNode* saved = static_cast<BLUnit*>(turret)->SaveState(root);
    ASSERT_NE(saved, nullptr);
    TXMLNode* state = saved->FindChild("State");
    ASSERT_NE(state, nullptr);
    EXPECT_NE(state->FindChild("BeginTaskTimeRel"), nullptr);
    EXPECT_EQ(state->FindChild("LoadedUnits"), nullptr);
    // -7 is the default for an absent attribute, so getting it back shows that the key was not
    // written.
    EXPECT_EQ(state->GetAttributeInt("SquadPlacesCount", -7), -7);
}

TEST_F(TurretTest, WeaponFollowsTheTargetKind) {
    struct Case {
        const char* Name;
        int Kind;
        int Species;
        int Slot;
    };
    // Species 4 outweighs the kind: kind 1 with species 0 draws the guns in slot 10, but kind 1
    // with species 4 draws the rocket in slot 11.
    const Case cases[] = {
        {"infantry", 1, 0, 10},
        {"building", 3, 5, 10},
        {"vehicle", 2, 2, 11},
        {"aircraft", 2, 4, 11},
        {"aircraft of another kind", 1, 4, 11},
    };
    SERussianTurret* turret = Turret();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Spy* target = Place(1, 0.0f, 900.0f, c.Species);
        // Place takes only the species, so the kind is set afterwards, before the turret chooses
        // its slot.
        target->m_iUnitKind = static_cast<BLUnitKind>(c.Kind);
        turret->SetCurrentEnemy(target);
        EXPECT_EQ(turret->ChooseFarAttackSlot(), c.Slot);
    }
}

TEST_F(TurretTest, GunPairsFireAtATwelfthThenEveryThreeTenths) {
    SERussianTurret* turret = Turret();
    Spy* target = Place(1, 0.0f, 900.0f, 0);
    target->m_iUnitKind = BLUnitKind::Infantry;
    Aim(turret, target, 10);
    turret->m_pModel->m_fAnimLength = 1.2f;
    std::vector<int> pairFrames;
    // Frames 0 to 72 at 60 a second cover the 1.2 s animation. With gaps of 18 the pairs fall on
    // frames 5, 23, 41 and 59, and a fifth would need frame 77. With gaps of 19 they fall on 5,
    // 24, 43 and 62, so the count is four either way.
    for (int i = 0; i <= 72; ++i) {
        const std::size_t before = Shots();
        Frame(turret, float(i) / 60.0f);
        if (Shots() > before) {
            // Both guns must fire within the same frame, so the list grows by two or not at all.
            EXPECT_EQ(Shots() - before, 2u) << i;
            pairFrames.push_back(i);
        }
    }
    // 1/12 s is frame 5, then 0.3 s (18 frames, one more where the timer's
    // rounding leaves a sliver) between pairs.
    ASSERT_EQ(pairFrames.size(), 4u);
    EXPECT_EQ(pairFrames[0], 5);
    for (std::size_t i = 1; i < pairFrames.size(); ++i) {
        const int gap = pairFrames[i] - pairFrames[i - 1];
        EXPECT_TRUE(gap == 18 || gap == 19) << gap;
    }
    for (BLTracerBullet* tracer : App.m_Effects) {
        EXPECT_EQ(tracer->m_fSpeed, 10000.0f);
        EXPECT_EQ(tracer->m_iDamageKind, 0);
        EXPECT_EQ(tracer->m_iAttackerType, 24);
        // Twice the streak's length, grown from nothing; widths as drawn.
        EXPECT_FLOAT_EQ(tracer->m_fStreakTargetLength, 2.0f * tracer->m_fStreakLength);
        EXPECT_EQ(tracer->m_vScale.x, 0.0f);
        EXPECT_EQ(tracer->m_vScale.y, 1.0f);
        EXPECT_EQ(tracer->m_vScale.z, 1.0f);
    }
    // Each gun aims beside the target by its own offset.
    ASSERT_GE(Shots(), 2u);
    const BLTracerBullet* left = App.m_Effects.front();
    const BLTracerBullet* right = *std::next(App.m_Effects.begin());
    // The target stands at x 0. The left tracer starts at x -30 and aims at x -30, so the two
    // guns' shots fly side by side instead of meeting at the target's centre.
    EXPECT_FLOAT_EQ(left->m_vPosition.x, -30.0f);
    EXPECT_FLOAT_EQ(left->m_vTarget.x, -30.0f);
    EXPECT_FLOAT_EQ(right->m_vTarget.x, 30.0f);
    // The next cycle starts its guns afresh.
    turret->m_iActionMode = 2;
    // Mode 2 with the animation time at its full length is the state in which EndSpecialAttack
    // reports the cycle as over. It then sets the mode to -1 and leaves the gun timer at or below
    // zero.
    turret->m_pModel->m_fAnimTime = 1.2f;
    EXPECT_TRUE(turret->EndSpecialAttack());
    EXPECT_EQ(turret->m_iActionMode, -1);
    EXPECT_LE(turret->m_fGunTimer, 0.0f);
}

TEST_F(TurretTest, OneRocketPerCycleWithTheTargetsExplosion) {
    struct Case {
        const char* Name;
        int Type;
        int Species;
        float Speed;
        bool BigBurst;
    };
    // The burst follows the species and the speed follows the type: types 14 and 39 are both
    // species 4 and burst big, but only 39 gets 8000.
    const Case cases[] = {
        {"tank", 6, 2, 4000.0f, false},
        {"helicopter", 14, 4, 4000.0f, true},
        {"Qorr-3", 39, 4, 8000.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SERussianTurret* turret = Turret<SEChineseTurret>();
        Spy* target = Place(1, 0.0f, 900.0f, c.Species);
        target->m_iUnitKind = BLUnitKind::Vehicle;
        target->m_iUnitType = c.Type;
        Aim(turret, target, 11);
        turret->m_pModel->m_fAnimLength = 1.0f;
        // The effects of earlier cases may still be listed, so each case counts from here.
        const std::size_t before = Shots();
        // The launch falls after 0.24 s and no later than 0.26 s, which is later than the slot's
        // hit time of 5/24 s, about 0.208 s. The frame at 0.5 s shows that no second rocket
        // follows in the same cycle.
        Frame(turret, 0.24f);
        EXPECT_EQ(Shots(), before);
        Frame(turret, 0.26f);
        Frame(turret, 0.5f);
        // This must stop the test on failure, since back() below needs a list that is not empty.
        ASSERT_EQ(Shots(), before + 1);
        auto* rocket = dynamic_cast<BLTracerRocket*>(App.m_Effects.back());
        ASSERT_NE(rocket, nullptr);
        EXPECT_EQ(rocket->m_pTargetUnit, target);
        EXPECT_EQ(rocket->m_iDamageKind, 2);
        EXPECT_EQ(rocket->m_iAttackerType, 49);
        EXPECT_EQ(rocket->m_fSpeed, c.Speed);
        ASSERT_NE(rocket->m_pExplosion, nullptr);
        EXPECT_EQ(dynamic_cast<BLExplosionAirBig*>(rocket->m_pExplosion) != nullptr, c.BigBurst);
        // Checked both ways, so the big burst may not be a kind of BLExplosionAir either.
        EXPECT_EQ(dynamic_cast<BLExplosionAir*>(rocket->m_pExplosion) != nullptr, !c.BigBurst);
        // The cycle's end arms the rocket again.
        turret->m_iActionMode = 2;
        turret->m_pModel->m_fAnimTime = 1.0f;
        ASSERT_TRUE(turret->EndSpecialAttack());
        Aim(turret, target, 11);
        // 0.3 s is past the launch time, so one frame is enough for the second rocket.
        Frame(turret, 0.3f);
        EXPECT_EQ(Shots(), before + 2);
    }
}

TEST_F(TurretTest, MissingWeaponFramesFireNothing) {
    SERussianTurret* turret = Turret();
    turret->m_pGunFrameL = turret->m_pGunFrameR = turret->m_pRocketFrame = nullptr;
    Spy* target = Place(1, 0.0f, 900.0f, 2);
    for (int action : {10, 11}) {
        SCOPED_TRACE(action);
        Aim(turret, target, action);
        // 0.5 s is past the first gun pair at 1/12 s and past the rocket's launch, so only the
        // null frames can keep the turret silent.
        Frame(turret, 0.5f);
        EXPECT_EQ(Shots(), 0u);
    }
}

TEST_F(TurretTest, IdleSoundOncePerIdleRestartNeverInAttack) {
    SERussianTurret* turret = Turret();
    turret->m_iUnitState = BLUnitState::Idle;
    turret->PlayAnimation(0, false, 1.0f);
    EXPECT_FALSE(turret->m_bIdleSoundPlayed);
    // PlayAnimation clears the flag and the next idle Update in slot 0 sets it, so the flag stands
    // for one start of the animation.
    turret->Update(1.0f);
    EXPECT_TRUE(turret->m_bIdleSoundPlayed);
    // The same idle animation keeps it played; a restart arms it again.
    turret->Update(1.0f);
    EXPECT_TRUE(turret->m_bIdleSoundPlayed);
    turret->PlayAnimation(0, false, 1.0f);
    EXPECT_FALSE(turret->m_bIdleSoundPlayed);
    // Attacking clears it and plays nothing.
    turret->m_iUnitState = BLUnitState::Attack;
    // Slot 0 is the one that sets the flag when idle, so here the attack state alone must keep it
    // false.
    turret->m_iCurrentSlot = 0;
    turret->Update(1.0f);
    EXPECT_FALSE(turret->m_bIdleSoundPlayed);
    // Another idle action plays nothing either.
    turret->m_iUnitState = BLUnitState::Idle;
    // Slot 1 is also among the idle choices 0 to 2, yet it must leave the flag unset.
    turret->PlayAnimation(1, false, 1.0f);
    turret->Update(1.0f);
    EXPECT_FALSE(turret->m_bIdleSoundPlayed);
}

} // namespace
