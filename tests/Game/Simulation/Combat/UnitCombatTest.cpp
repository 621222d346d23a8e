// A unit's fighting: the attack choice, the enemy test, squad ranges, the
// target choice and its ties, damage taken with its reactions and alarms,
// death's statistics and removal, and the messages as bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <tuple>

#include "Foundation/Data/TXMLDoc.h"
#include "Game/Simulation/Combat/CombatWorld.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_Squad.h"
#include "Net/BL_NetPacketPools.h"
#include "System/Win32.h"
#include "Units/Model/BL_UnitGrid.h"
#include "Units/Types/BL_SquareAttackTarget.h"
#include "World/Objects/BL_ChrEntity.h"

namespace {

using CombatWorld::Spy;

// The base for the tests below and for the AutoAttackTest and DeadZoneTest fixtures, which build
// their unit with Fighter in their constructors. Googletest makes a new fixture object for each
// test, so units do not carry over from one test to the next, though they do pile up within a test
// that places new ones in a loop.
class UnitCombatTest : public CombatWorld::Fixture {
protected:
    // A fighter of player 0 at the origin: range 1000, sight 2000, seeing
    // every unit (the line-of-sight switch off, no obstacles).
    Spy* Fighter() {
        Spy* unit = Place(0, 0.0f, 0.0f);
        unit->m_fAttackRadiusFar = 1000.0f;
        unit->m_fSightRange = 2000.0f;
        unit->m_fDamage = 10.0f;
        unit->m_iDamageKind = 0;
        // This writes a global setting, so a test that needs the line-of-sight check must switch
        // it on after its last call of Fighter. ChooseAttack does so in every round of its loop,
        // because each round makes a new fighter and thereby switches the check off again.
        g_GameSettings.e_LineOfSightEnable = 0;
        return unit;
    }
};

TEST_F(UnitCombatTest, ChooseAttack) {
    struct Case {
        // A dead zone of 0 or below refuses nothing. With 600 a target at 500 is refused although
        // it lies well inside the range of 1000, and the reported mode is then 4 rather than the
        // -1 of the other refusals.
        float Distance, DeadZone;
        // Handed to SetActiveState of the target: 1 is a unit standing in the world, 0 one that is
        // carried and cannot be attacked.
        int Ownership;
        bool LineOfSightSwitch, VisibleBit;
        bool Accepted;
        int Mode;
    };
    const Case cases[] = {
        {500.0f, -1.0f, 1, false, false, true, 2},
        {500.0f, 600.0f, 1, false, false, false, 4}, // dead zone beats the range
        {500.0f, 0.0f, 1, false, false, true, 2},    // 0: no dead zone
        {1100.0f, -1.0f, 1, false, false, false, -1},
        {500.0f, -1.0f, 0, false, false, false, -1}, // carried
        {500.0f, -1.0f, 1, true, false, false, -1},  // not seen by the player
        {500.0f, -1.0f, 1, true, true, true, 2},
    };
    for (const Case& c : cases) {
        Spy* unit = Fighter();
        unit->m_fDeadZoneRadius = c.DeadZone;
        g_GameSettings.e_LineOfSightEnable = c.LineOfSightSwitch;
        Spy* target = Place(1, c.Distance, 0.0f);
        target->SetActiveState(c.Ownership);
        // The fighter belongs to player 0, and the lowest bit is the one that makes the target
        // visible to that player. It matters only in the cases that turn the switch on; the first
        // case is accepted with the bit clear.
        target->m_iVisibleBits = c.VisibleBit ? 1 : 0;
        // 99 is no mode the method reports here, so the check on mode also proves that a refusal
        // writes its result instead of leaving the caller's variable alone.
        int mode = 99;
        EXPECT_EQ(unit->ChooseAttack(target, &mode), c.Accepted) << c.Distance << " " << c.DeadZone;
        EXPECT_EQ(mode, c.Mode) << c.Distance << " " << c.DeadZone;
    }
    int mode = 99;
    EXPECT_FALSE(Fighter()->ChooseAttack(nullptr, &mode));
    EXPECT_EQ(mode, -1);
}

TEST_F(UnitCombatTest, APlayerOfNumber2SeesNothingWithTheSwitchOn) {
    Spy* unit = Fighter();
    g_GameSettings.e_LineOfSightEnable = 1;
    Spy* target = Place(1, 10.0f, 0.0f);
    // The value 3 sets the two lowest bits, which is enough for player 0 to see the target.
    // Players 2 and -1 are refused with the same bits, so a player number outside the two sides
    // must not count as seeing.
    target->m_iVisibleBits = 3;
    EXPECT_TRUE(unit->CanSeeTarget(target));
    unit->m_iPlayer = 2;
    EXPECT_FALSE(unit->CanSeeTarget(target));
    unit->m_iPlayer = -1;
    EXPECT_FALSE(unit->CanSeeTarget(target));
    unit->m_iPlayer = 0;
    // Distance 10 and the visible bit were enough a moment ago; a sight range of 0 alone takes the
    // target out of view.
    unit->m_fSightRange = 0.0f;
    EXPECT_FALSE(unit->CanSeeTarget(target));
}

TEST_F(UnitCombatTest, IsEnemy) {
    // One group serves all the cases, so each case that uses it sets m_bEnemyRestriction itself
    // and does not rely on what an earlier one left. The units are made anew for each case.
    BLGroup group;
    group.m_nNumber = 5;
    struct Case {
        const char* What;
        // A plain function pointer: only lambdas without captures convert to it, which is why the
        // group comes in as a parameter instead of being captured.
        void (*Set)(BLUnit* self, BLUnit* target, BLGroup* group);
        bool Enemy;
    };
    const Case cases[] = {
        {"plain enemy", [](BLUnit*, BLUnit*, BLGroup*) {}, true},
        {"carried", [](BLUnit*, BLUnit* t, BLGroup*) { t->SetActiveState(0); }, false},
        {"dead", [](BLUnit*, BLUnit* t, BLGroup*) { t->SetDead(1); }, false},
        {"not enemy", [](BLUnit*, BLUnit* t, BLGroup*) { t->m_bNotEnemy = true; }, false},
        {"hidden", [](BLUnit*, BLUnit* t, BLGroup*) { t->m_bHidden = true; }, false},
        {"hidden, type 2 sees it",
         [](BLUnit* s, BLUnit* t, BLGroup*) {
             t->m_bHidden = true;
             s->m_iUnitType = 2;
         },
         true},
        {"hidden, type 4 sees it",
         [](BLUnit* s, BLUnit* t, BLGroup*) {
             t->m_bHidden = true;
             s->m_iUnitType = 4;
         },
         true},
        {"Shell and none vs row 4",
         [](BLUnit* s, BLUnit* t, BLGroup*) {
             s->m_iDamageKind = 1;
             t->m_iSpeciesState = 4;
         },
         false},
        {"Shell and Bullet vs row 4",
         [](BLUnit* s, BLUnit* t, BLGroup*) {
             // One usable damage kind is enough. Kind 1 alone leaves a target in species state 4
             // no enemy, as in the case before; adding kind 0 as the second makes it one.
             s->m_iDamageKind = 1;
             s->m_iSecondDamageKind = 0;
             t->m_iSpeciesState = 4;
         },
         true},
        {"outside the enemy group",
         [](BLUnit* s, BLUnit* t, BLGroup* g) {
             g->m_bEnemyRestriction = true;
             s->m_pEnemyGroup = g;
             t->m_iGroupNumber = 4;
         },
         false},
        {"inside the enemy group",
         [](BLUnit* s, BLUnit* t, BLGroup* g) {
             g->m_bEnemyRestriction = true;
             s->m_pEnemyGroup = g;
             t->m_iGroupNumber = 5;
         },
         true},
        {"group without restriction",
         [](BLUnit* s, BLUnit* t, BLGroup* g) {
             g->m_bEnemyRestriction = false;
             s->m_pEnemyGroup = g;
             t->m_iGroupNumber = 4;
         },
         true},
        {"same player", [](BLUnit* s, BLUnit* t, BLGroup*) { t->m_pPlayer = s->m_pPlayer; }, false},
        {"no players, other side",
         [](BLUnit* s, BLUnit* t, BLGroup*) { s->m_pPlayer = t->m_pPlayer = nullptr; }, true},
        {"no players, same side",
         [](BLUnit* s, BLUnit* t, BLGroup*) {
             s->m_pPlayer = t->m_pPlayer = nullptr;
             // With no player on either unit, the combat side decides. The case before leaves the
             // sides as Place set them for players 0 and 1, and there the two are enemies.
             t->enCombatSide = s->enCombatSide;
         },
         false},
    };
    for (const Case& c : cases) {
        Spy* self = Fighter();
        Spy* target = Place(1, 100.0f, 0.0f);
        c.Set(self, target, &group);
        EXPECT_EQ(self->IsEnemy(target), c.Enemy) << c.What;
    }
    // Allies are no enemies.
    Spy* self = Fighter();
    Spy* target = Place(1, 100.0f, 0.0f);
    // The lists hold player numbers, so player 0 lists 1 and player 1 lists 0. Both are emptied
    // again before the last two checks, which must fail for their own reasons and not because of
    // an alliance.
    self->m_pPlayer->m_Allies.push_back(1);
    target->m_pPlayer->m_Allies.push_back(0);
    EXPECT_FALSE(self->IsEnemy(target));
    self->m_pPlayer->m_Allies.clear();
    target->m_pPlayer->m_Allies.clear();
    EXPECT_FALSE(self->IsEnemy(self));
    EXPECT_FALSE(self->IsEnemy(nullptr));
}

TEST_F(UnitCombatTest, ASquadMateInRangeBringsTheMemberWithinTwiceIt) {
    BLSquad squad(0);
    Spy* leader = Fighter();
    Spy* member = Fighter();
    // The links are set by hand in both directions: the squad lists its members, and each member
    // points back to the squad. The range test starts from the member, so without the back pointer
    // it would not find its mates.
    squad.m_Members = {leader, member};
    leader->m_pSquad = member->m_pSquad = &squad;
    Spy* target = Place(1, 0.0f, 0.0f);
    leader->SetPosition({500.0f, 0.0f, 0.0f}); // in range
    for (float times : {1.9f, 2.1f}) {
        // The member stands at 1900 and then at 2100 from the target, both beyond its own range of
        // 1000. The leader at 500 is in range, which extends the member's limit to 2000, so the
        // first is accepted and the second refused.
        member->SetPosition({1000.0f * times, 0.0f, 0.0f});
        EXPECT_EQ(member->IsTargetInRange(target, 1000.0f), times < 2.0f) << times;
    }
    // Without the squad only its own distance counts.
    member->m_pSquad = nullptr;
    member->SetPosition({1900.0f, 0.0f, 0.0f});
    EXPECT_FALSE(member->IsTargetInRange(target, 1000.0f));
    // The squad is a local variable and is gone when the test body ends, while the units live on
    // until the fixture is torn down. Neither may still point to it by then.
    leader->m_pSquad = nullptr;
}

TEST_F(UnitCombatTest, TheRangeIsMeasuredFromTheBunker) {
    Spy* unit = Fighter();
    Spy* bunker = Place(0, 900.0f, 0.0f);
    unit->m_pBunker = bunker;
    Spy* target = Place(1, 1800.0f, 0.0f);
    // The unit itself is 1800 away from the target, but the bunker at 900 is only 900 away, inside
    // the 1000 asked for. Once the bunker pointer is cleared, the same question is answered with
    // no.
    EXPECT_TRUE(unit->IsTargetInRange(target, 1000.0f));
    // The fighter's own range is 1000; being in a bunker adds 100 to what GetAttackRange returns.
    EXPECT_FLOAT_EQ(unit->GetAttackRange(), 1100.0f);
    unit->m_pBunker = nullptr;
    EXPECT_FALSE(unit->IsTargetInRange(target, 1000.0f));
}

TEST_F(UnitCombatTest, TheBestTargetNeedsTheFewestHitsTiesDrawnAtRandom) {
    Prototype(7, 10.0f);
    Spy* unit = Fighter();
    unit->m_iUnitType = 7;
    // Hits: 0.4 (counts as 1), 1, 3; the armoured one takes nothing.
    Spy* weak = Place(1, 10.0f, 0.0f);
    // Health 4 against damage 10 is 0.4 of a hit. Since it counts as a whole one, this unit ties
    // with the one of health 10 instead of beating it, and the tie is what the test is about.
    weak->m_fHealth = 4.0f;
    Spy* one = Place(1, 20.0f, 0.0f);
    one->m_fHealth = 10.0f;
    Spy* three = Place(1, 30.0f, 0.0f);
    three->m_fHealth = 30.0f;
    Spy* armoured = Place(1, 40.0f, 0.0f);
    armoured->m_iArmor = 100;
    const std::vector<BLUnit*> list = {three, armoured, weak, one};
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        Platform::WinSRand(seed);
        // The test draws the number first and then seeds again with the same value, so the
        // method's own first draw gives the same number. The tied units are numbered in list
        // order: weak comes before one, so an even number picks weak and an odd one picks one.
        const int r = Platform::WinRand();
        BLUnit* expected = (r % 2 == 0) ? weak : one;
        Platform::WinSRand(seed);
        EXPECT_EQ(unit->ChooseBestTarget(list), expected) << seed;
    }
    // A target that takes no damage is not a last resort either: even as the sole entry it is not
    // chosen.
    EXPECT_EQ(unit->ChooseBestTarget({armoured}), nullptr);
    Platform::WinSRand(1);
}

TEST_F(UnitCombatTest, FindAttackTargetSearchesTheOtherPlayer) {
    Prototype(7, 10.0f);
    Spy* unit = Fighter();
    unit->m_iUnitType = 7;
    Place(0, 50.0f, 0.0f); // a comrade
    Spy* enemy = Place(1, 500.0f, 0.0f);
    Place(1, 5000.0f, 0.0f); // out of range
    int mode = -1;
    EXPECT_EQ(unit->FindAttackTarget(mode), enemy);
    EXPECT_EQ(mode, 2);
    // Inside the dead zone it is refused.
    unit->m_fDeadZoneRadius = 600.0f;
    EXPECT_EQ(unit->FindAttackTarget(mode), nullptr);
    // ChooseAttack reports 4 for a target inside the dead zone, but the search found no target to
    // attack and reports -1.
    EXPECT_EQ(mode, -1);
    // The dead zone is switched off again so that the next refusal can come only from the missing
    // damage.
    unit->m_fDeadZoneRadius = 0.0f;
    unit->m_fDamage = 0.0f;
    EXPECT_EQ(unit->FindAttackTarget(mode), nullptr);
    EXPECT_EQ(mode, -1);
}

// The player's clicked enemy is the only candidate, for a lone unit and for a
// squad whose leader searches (the squad holds the click); a computer
// player's units choose for themselves.
TEST_F(UnitCombatTest, TheClickedEnemyComesFirstForALoneUnitAndForASquad) {
    struct Case {
        const char* What;
        bool InSquad;
        int Controller;
        bool Clicked;
    };
    const Case cases[] = {
        {"lone unit, a person", false, 0, true},
        {"squad leader, a person", true, 0, true},
        {"squad leader, the computer", true, 1, false},
    };
    Prototype(7, 10.0f);
    BLPlayer* player = Process.GetPlayer(0);
    const int savedController = player->m_iController;
    for (const Case& c : cases) {
        Spy* leader = Fighter();
        leader->m_iUnitType = 7;
        Spy* member = Fighter();
        Spy* easy = Place(1, 300.0f, 0.0f); // one hit: the free choice
        // Health 10 falls to one hit of 10, while 500 needs fifty. Left to itself the search takes
        // the easy one, so tough can be the answer only because it was clicked.
        easy->m_fHealth = 10.0f;
        Spy* tough = Place(1, 600.0f, 0.0f);
        tough->m_fHealth = 500.0f;
        BLSquad squad(0);
        if (c.InSquad) {
            squad.AddUnit(leader, true);
            squad.AddUnit(member, true);
        }
        player->m_iController = c.Controller;
        // For the squad cases the order given to the leader is kept by the squad. A computer
        // player's search passes over it and ends at the easy target.
        leader->OrderAttack(tough);
        int mode = -1;
        EXPECT_EQ(leader->FindAttackTarget(mode), c.Clicked ? tough : easy) << c.What;
        EXPECT_EQ(mode, 2) << c.What;
        // The order is withdrawn and the squad emptied while all four units still exist, so
        // neither the leader nor the squad is left pointing to a deleted unit.
        leader->OrderAttack(nullptr);
        squad.RemoveUnit(member);
        squad.RemoveUnit(leader);
        for (BLUnit* unit : {static_cast<BLUnit*>(leader), static_cast<BLUnit*>(member),
                             static_cast<BLUnit*>(easy), static_cast<BLUnit*>(tough)}) {
            // Units of this case must be gone before the next one, whose free choice could
            // otherwise fall on an old easy target. Each leaves the list and is detached before it
            // is deleted.
            App.m_Units.remove(unit);
            AI->DetachUnit(unit);
            delete unit;
        }
        // The unit list has lost members of both sides, so it is put in order by side again before
        // the next case searches it.
        App.SortUnitsBySide();
    }
    player->m_iController = savedController;
}

TEST_F(UnitCombatTest, AnIdleUnitHitByAnEnemyAttacksItAndAlarmsItsNeighbours) {
    struct Case {
        const char* What;
        // Applied after the unit was made an idle infantryman, so a case can override the kind or
        // the state. That is why the heavy-hit check below reads the kind from the unit.
        void (*Set)(BLUnit* self);
        // Loses and Reacts are separate results. An immortal unit loses nothing and yet turns on
        // its attacker and raises the alarm, while one that holds, moves, or is a building or
        // bunker is hurt without doing either.
        bool Loses, Reacts;
    };
    const Case cases[] = {
        {"plain", [](BLUnit*) {}, true, true},
        {"immortal", [](BLUnit* s) { s->m_bImmortal = true; }, false, true},
        {"holding", [](BLUnit* s) { s->m_bHold = true; }, true, false},
        {"building", [](BLUnit* s) { s->m_iUnitKind = BLUnitKind::Building; }, true, false},
        {"bunker", [](BLUnit* s) { s->m_iUnitKind = BLUnitKind::Bunker; }, true, false},
        {"moving", [](BLUnit* s) { s->m_iUnitState = BLUnitState::Move; }, true, false},
    };
    for (const Case& c : cases) {
        Spy* self = Fighter();
        self->m_iUnitKind = BLUnitKind::Infantry;
        self->m_iUnitState = BLUnitState::Idle;
        c.Set(self);
        Spy* attacker = Place(1, 800.0f, 0.0f);
        Spy* ally = Place(0, 0.0f, 3071.0f);
        ally->m_iUnitKind = BLUnitKind::Vehicle;
        ally->m_iUnitState = BLUnitState::Idle;
        ally->m_fHealth = 500.0f;
        ally->m_fIdleTime = 1.0f;
        ally->m_iDamageKind = 0;
        Spy* farAlly = Place(0, 0.0f, 3072.0f); // exactly 3072: not alarmed
        farAlly->m_iUnitKind = BLUnitKind::Infantry;
        farAlly->m_fIdleTime = 1.0f;
        // Of 1000 health 300 go, leaving 700. The neighbours are alarmed through TakeDamage as
        // well, with an amount of 0 and flags 1 in place of 3, so their health stays at 500 while
        // their timer and target are set.
        self->TakeDamage(attacker, 300.0f, 3);
        EXPECT_EQ(self->m_fHealth, c.Loses ? 700.0f : 1000.0f) << c.What;
        EXPECT_EQ(self->m_fUnderFireTimer, c.Loses ? 3.0f : 0.0f) << c.What;
        EXPECT_EQ(self->m_bHeavyHit, c.Loses && self->m_iUnitKind == BLUnitKind::Infantry)
            << c.What;
        EXPECT_EQ(self->GetMousePointUnit() == attacker, c.Reacts) << c.What;
        if (c.Reacts) {
            EXPECT_EQ(self->m_iMoveType, 2) << c.What;
        }
        ASSERT_EQ(ally->Hits.size(), c.Reacts ? 1u : 0u) << c.What;
        if (c.Reacts) {
            EXPECT_EQ(ally->Hits[0].Amount, 0.0f);
            EXPECT_EQ(ally->Hits[0].Flags, 1); // the effect bit dropped
            EXPECT_EQ(ally->m_fHealth, 500.0f);
            EXPECT_EQ(ally->GetMousePointUnit(), attacker);
            EXPECT_EQ(ally->m_fUnderFireTimer, 3.0f);
        }
        // This ally stands one unit from the alarmed one and still gets no hit: the alarm goes out
        // from the unit that was hit and is not passed on by those who receive it.
        EXPECT_TRUE(farAlly->Hits.empty()) << c.What;
    }
}

TEST_F(UnitCombatTest, AUnitWithAnEnemyKeepsIt) {
    Spy* self = Fighter();
    self->m_iUnitKind = BLUnitKind::Infantry;
    self->m_iUnitState = BLUnitState::Idle;
    Spy* first = Place(1, 800.0f, 0.0f);
    Spy* second = Place(1, 900.0f, 0.0f);
    self->SetCurrentEnemy(first);
    // Being hit by a second enemy gives no attack order while a current enemy is set, so fire from
    // several sides does not make a unit switch back and forth.
    self->TakeDamage(second, 1.0f, 3);
    EXPECT_EQ(self->GetMousePointUnit(), nullptr);
    EXPECT_EQ(self->GetCurrentEnemy(), first);
}

TEST_F(UnitCombatTest, DeathCountsOnceInTheStatistics) {
    Spy* vehicle = Place(0, 0.0f, 0.0f);
    vehicle->m_iUnitKind = BLUnitKind::Vehicle;
    Spy* building = Place(1, 0.0f, 0.0f);
    building->m_iUnitKind = BLUnitKind::Building;
    // There is no attacker here, and the kill is still counted for the other side: the loss goes
    // to the victim's player and the kill to the opponent.
    vehicle->TakeDamage(nullptr, 2000.0f, 0);
    vehicle->SetHealth(-5.0f); // already dead: not counted again
    building->TakeDamage(nullptr, 2000.0f, 0);
    EXPECT_FALSE(vehicle->IsTargetable());
    EXPECT_EQ(vehicle->m_iDeadState, 1);
    const auto& zero = Process.GetPlayer(0)->m_Statistics;
    const auto& one = Process.GetPlayer(1)->m_Statistics;
    EXPECT_EQ(zero.nUnitsLost, 1);
    EXPECT_EQ(one.nEnemiesKilled, 1);
    EXPECT_EQ(one.nBuildingsLost, 1);
    EXPECT_EQ(zero.nEnemiesBuildingsKilled, 1);
    // A dead unit takes no more damage.
    const std::size_t hits = vehicle->Hits.size();
    const float health = vehicle->m_fHealth;
    vehicle->TakeDamage(nullptr, 10.0f, 0);
    EXPECT_EQ(vehicle->m_fHealth, health);
    // The spy records the call even though a dead unit's health no longer changes, so the count of
    // hits tells of calls and not of damage done.
    EXPECT_EQ(vehicle->Hits.size(), hits + 1);
}

TEST_F(UnitCombatTest, KillOutsideANetworkGameOnlyMarksForDeletion) {
    Spy* unit = Place(0, 0.0f, 0.0f);
    for (bool announce : {false, true}) {
        // Reset for each round, so the mark must be set by the call with and without the
        // announcement. Health stays at 1000: outside a network game Kill does not go through
        // damage or death.
        unit->m_bMarkedForDeletion = false;
        unit->Kill(announce);
        EXPECT_TRUE(unit->m_bMarkedForDeletion);
        EXPECT_EQ(unit->m_fHealth, 1000.0f);
        EXPECT_TRUE(unit->IsTargetable());
    }
}

TEST_F(UnitCombatTest, MessagesAsBytes) {
    ConnectPeer(1);
    Spy* unit = Place(0, 0.0f, 0.0f);
    unit->AssignNetId();
    const std::string id = UnitWorld::Hex({0, 0, 0, 0}); // filled below
    (void)id;
    // Empties the queue after the setup, so that the three messages counted below come from the
    // calls that follow. The second BroadcastEvent passes false and adds none.
    BLNetPacketPools::Host().Clear();
    unit->m_fMaxHealth = 2.0f;
    unit->SetHealth(1.0f);
    unit->TriggerAnimationEvent(11);
    unit->BroadcastEvent(7, true);
    unit->BroadcastEvent(8, false);
    const std::vector<std::string> messages = HostMessages();
    ASSERT_EQ(messages.size(), 3u);
    const std::uint32_t net = unit->GetNetId();
    // The id travels lowest byte first: 0x01020304 would appear as 04 03 02 01. The floats and
    // numbers in the messages follow the same order, as in 00 00 80 3f for 1.0.
    const std::string netBytes = UnitWorld::Hex(
        {static_cast<std::uint8_t>(net & 0xFF), static_cast<std::uint8_t>((net >> 8) & 0xFF),
         static_cast<std::uint8_t>((net >> 16) & 0xFF), static_cast<std::uint8_t>(net >> 24)});
    EXPECT_EQ(messages[0], "6a " + netBytes + " 00 00 80 3f 00 00 00 40"); // 106: 1.0, 2.0
    EXPECT_EQ(messages[1], "82 " + netBytes + " 0b 00 00 00");             // 130: slot 11
    EXPECT_EQ(messages[2], "83 " + netBytes + " 07 00 00 00");             // 131: 7
    BLNetPacketPools::Host().Clear();
    // Killed with the announcement: 89, then silent.
    unit->Kill(true);
    // The health drops to 0 here too, but the announcement is the single message: no separate
    // health message goes out beside it.
    ASSERT_EQ(HostMessages(), std::vector<std::string>{"59 " + netBytes});
    EXPECT_TRUE(unit->m_bMarkedForDeletion);
    EXPECT_EQ(unit->m_fHealth, 0.0f);
    EXPECT_EQ(unit->m_iNetSilent, 1);
    BLNetPacketPools::Host().Clear();
    Spy* other = Place(0, 0.0f, 0.0f);
    other->AssignNetId();
    BLNetPacketPools::Host().Clear();
    other->Kill(false);
    const std::vector<std::string> killed = HostMessages();
    ASSERT_EQ(killed.size(), 2u); // its health, then 88
    EXPECT_EQ(killed[1].substr(0, 2), "58");
    // Without the announcement the unit is not marked by this call, unlike in the branch above and
    // in a game without a network.
    EXPECT_FALSE(other->m_bMarkedForDeletion);
    App.BLNetMode = 0;
}

} // namespace

namespace {

class AutoAttackTest : public UnitCombatTest {
protected:
    // Runs before each test body, after the base fixture is ready. Frame 5 is one on which
    // UpdateAutoAttack looks for a new enemy; the tests set 6 when they want it to work with the
    // enemy it already has.
    AutoAttackTest() {
        Prototype(7, 10.0f);
        Self = Fighter();
        Self->m_iUnitType = 7;
        Self->m_pModel = new BLChrEntity();
        Self->m_pModel->m_bMovable = true;
        AI->m_iFrameCounter = 5; // a searching frame
    }
    Spy* Self = nullptr;
};

TEST_F(AutoAttackTest, SearchesKeepsAndDropsItsEnemy) {
    Spy* enemy = Place(1, 500.0f, 0.0f);
    EXPECT_TRUE(Self->UpdateAutoAttack());
    EXPECT_EQ(Self->GetCurrentEnemy(), enemy);
    EXPECT_EQ(Self->GetActionMode(), 2);
    // Kept on frames that do not search.
    AI->m_iFrameCounter = 6;
    Self->m_vTargetPosition = enemy->GetPosition();
    EXPECT_TRUE(Self->UpdateAutoAttack());
    EXPECT_EQ(Self->GetCurrentEnemy(), enemy);
    // A dead enemy is dropped and nothing else is found.
    enemy->SetDead(1);
    EXPECT_FALSE(Self->UpdateAutoAttack());
    EXPECT_EQ(Self->GetCurrentEnemy(), nullptr);
    EXPECT_EQ(Self->GetActionMode(), -1);
}

TEST_F(AutoAttackTest, ChasesAnEnemyOutOfRangeUnlessHolding) {
    Spy* enemy = Place(1, 1500.0f, 0.0f);
    for (bool hold : {true, false}) {
        Self->m_bHold = hold;
        // The enemy is set by hand at 1500, beyond the range of 1000 but within the sight of 2000,
        // and frame 6 keeps the search out of it. Holding, the unit lets the enemy go; free to
        // move, it keeps it and takes it as its order too.
        Self->SetCurrentEnemy(enemy);
        Self->OrderAttack(nullptr);
        Self->m_iMoveType = 0;
        AI->m_iFrameCounter = 6;
        EXPECT_EQ(Self->UpdateAutoAttack(), !hold) << hold;
        EXPECT_EQ(Self->GetMousePointUnit(), hold ? nullptr : enemy) << hold;
        EXPECT_EQ(Self->m_iMoveType, hold ? 0 : 3) << hold;
        EXPECT_EQ(Self->GetCurrentEnemy(), hold ? nullptr : enemy) << hold;
    }
    AI->CancelPathRequest(Self);
}

TEST_F(AutoAttackTest, NothingWhileBlocked) {
    Place(1, 500.0f, 0.0f);
    struct Case {
        const char* What;
        void (*Set)(BLUnit* self);
    };
    const Case cases[] = {
        {"paused", [](BLUnit* s) { s->m_fAttackPause = 1.0f; }},
        {"path requested", [](BLUnit* s) { s->m_bPathRequested = true; }},
        {"no damage", [](BLUnit* s) { s->m_fDamage = 0.0f; }},
        {"search off", [](BLUnit*) { g_GameSettings.e_FindEnemyEnable = 0; }},
    };
    for (const Case& c : cases) {
        // Each round first undoes what the earlier cases set, so exactly one obstacle is in force.
        // The enemy at 500 on a searching frame would otherwise be taken, as in the first test of
        // this fixture.
        Self->m_fAttackPause = 0.0f;
        Self->m_bPathRequested = false;
        Self->m_fDamage = 10.0f;
        g_GameSettings.e_FindEnemyEnable = 1;
        c.Set(Self);
        EXPECT_FALSE(Self->UpdateAutoAttack()) << c.What;
        EXPECT_EQ(Self->GetCurrentEnemy(), nullptr) << c.What;
    }
}

} // namespace

namespace {

TEST_F(UnitCombatTest, AnAreaTargetKeepsItsAttackersUntilAbandoned) {
    BLSquareAttackTarget target;
    EXPECT_TRUE(target.IsTargetable());
    EXPECT_EQ(target.m_iSpeciesState, 6);
    EXPECT_TRUE(target.IsInUse()); // waiting for its first attacker
    Spy* unit = Fighter();
    Spy* stranger = Fighter();
    // Ordered and then taken as enemy: listed twice.
    unit->OrderAttack(&target);
    unit->SetCurrentEnemy(&target);
    // The list works like a count of references: the order and the current enemy each add an entry
    // and each take one away. After the enemy is cleared one entry is left, and the target stays
    // in use until the order goes too.
    EXPECT_EQ(target.Attackers, (std::vector<BLUnit*>{unit, unit}));
    target.RemoveAttacker(stranger); // not listed: nothing
    EXPECT_EQ(target.Attackers.size(), 2u);
    unit->SetCurrentEnemy(nullptr);
    EXPECT_TRUE(target.IsInUse());
    unit->OrderAttack(nullptr);
    EXPECT_FALSE(target.IsInUse());
    // A dying infantryman leaves the target it attacked.
    unit->m_iUnitKind = BLUnitKind::Infantry;
    unit->OrderAttack(&target);
    EXPECT_TRUE(target.IsInUse());
    unit->OnKilled();
    EXPECT_FALSE(target.IsInUse());
    // OnKilled took the unit off the target's list but the order pointer is cleared here by hand,
    // because the target is a local variable and ends before the unit does.
    unit->m_pMousePointUnit = nullptr;
}

} // namespace

namespace {

TEST_F(UnitCombatTest, AnAreaTargetNobodyTookInItsFrameIsDropped) {
    // The wait for a first attacker lasts only for the frame in which the target was created. At
    // frame 40 both count as in use; at 41 the one without an attacker no longer does, and the
    // next update drops it.
    AI->m_iFrameCounter = 40;
    BLSquareAttackTarget* untaken = App.CreateSquareAttackTarget({100.0f, 0.0f, 100.0f});
    BLSquareAttackTarget* taken = App.CreateSquareAttackTarget({200.0f, 0.0f, 100.0f});
    Spy* unit = Fighter();
    unit->SetCurrentEnemy(taken);
    EXPECT_TRUE(untaken->IsInUse()) << "still its first frame";
    AI->m_iFrameCounter = 41;
    EXPECT_FALSE(untaken->IsInUse());
    EXPECT_TRUE(taken->IsInUse());
    App.UpdateSquareTargets();
    ASSERT_EQ(App.m_SquareTargets.size(), 1u);
    EXPECT_EQ(App.m_SquareTargets.front(), taken);
    unit->SetCurrentEnemy(nullptr);
    App.UpdateSquareTargets();
    EXPECT_TRUE(App.m_SquareTargets.empty());
}

TEST_F(UnitCombatTest, ASavedAreaTargetComesBackWithItsAttackersInOrder) {
    Spy* first = Fighter();
    Spy* second = Fighter();
    auto* target = new BLSquareAttackTarget();
    target->SetActiveState(3);
    target->SetPosition({300.0f, 5.0f, 700.0f});
    // The first unit is listed twice on purpose: saving must keep repeated entries and their
    // order, since each stands for one reference to the target.
    for (Spy* unit : {first, second, first})
        target->AddAttacker(unit);
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    TXMLNode* root = doc->CreateNode("SquareTargets");
    doc->SetRoot(root);
    TXMLNode* saved = target->SaveState(root);
    // An attacker that is gone by the time the game is loaded.
    saved->FindChild("State")
        ->FindChild("Attackers")
        ->AddChild("Attacker")
        ->SetAttribute("id", "999999");
    // Read before the target is deleted. The saved node belongs to the document and stays usable
    // afterwards, so the loading below has nothing but the stored data to work from.
    const std::int32_t id = target->m_nLoadId;
    delete target;
    BLSquareAttackTarget loaded;
    loaded.LoadState(saved);
    // Loading takes two steps: the attackers are stored as ids and can be turned into units only
    // when the units exist. The id 999999 matches none and is left out, without an empty entry in
    // the list.
    loaded.ResolveReferences(saved);
    EXPECT_EQ(loaded.Attackers, (std::vector<BLUnit*>{first, second, first}));
    EXPECT_FALSE(loaded.m_bWaitForFirstAttacker);
    EXPECT_EQ(loaded.GetActiveState(), 3);
    EXPECT_EQ(loaded.GetTargetPos().x, 300.0f);
    EXPECT_EQ(loaded.GetTargetPos().z, 700.0f);
    EXPECT_EQ(loaded.m_nLoadId, id);
}

std::string Bytes(std::uint32_t value) {
    return UnitWorld::Hex(
        {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>((value >> 8) & 0xFF),
         static_cast<std::uint8_t>((value >> 16) & 0xFF), static_cast<std::uint8_t>(value >> 24)});
}

TEST_F(UnitCombatTest, TakingAndLeavingAnAreaTargetIsSentToThePeer) {
    ConnectPeer(1);
    Spy* unit = Fighter();
    unit->AssignNetId();
    BLSquareAttackTarget* target = App.CreateSquareAttackTarget({1.0f, 2.0f, 3.0f});
    target->AssignNetId();
    BLNetPacketPools::Host().Clear();
    unit->SetCurrentEnemy(target);
    unit->SetCurrentEnemy(nullptr);
    const std::string head = "ae " + Bytes(unit->GetNetId()) + " " + Bytes(target->GetNetId());
    // Lowest byte first this is 0xff7fffff, the lowest finite float. It stands in x, y and z when
    // the unit leaves its target, where taking it sends the target's position 1, 2, 3.
    const std::string none = "ff ff 7f ff";
    EXPECT_EQ(HostMessages(),
              (std::vector<std::string>{head + " 00 00 80 3f 00 00 00 40 00 00 40 40",
                                        head + " " + none + " " + none + " " + none}));
    App.BLNetMode = 0;
}

TEST_F(UnitCombatTest, ASquadKeepsItsMembersEnemyAndActionMode) {
    Spy* leader = Fighter();
    Spy* member = Fighter();
    Spy* enemy = Place(1, 500.0f, 0.0f);
    BLSquad squad(0);
    squad.AddUnit(leader, true);
    squad.AddUnit(member, true);
    member->SetCurrentEnemy(enemy); // only the leader acts
    EXPECT_EQ(leader->GetCurrentEnemy(), nullptr);
    leader->SetCurrentEnemy(enemy);
    EXPECT_EQ(squad.m_pEnemy, enemy);
    // The leader's own field stays empty: the enemy is kept once, in the squad, and
    // GetCurrentEnemy of any member reads it there. The action mode works the same way.
    EXPECT_EQ(leader->m_pEnemy, nullptr);
    EXPECT_EQ(member->GetCurrentEnemy(), enemy);
    member->SetActionMode(4); // only the leader acts
    leader->SetActionMode(2);
    EXPECT_EQ(member->GetActionMode(), 2);
    EXPECT_EQ(squad.m_iActionMode, 2);
    // The enemy goes: the squad keeps no reference to it.
    AI->m_Squads.push_back(nullptr); // a hole in the table is skipped
    App.m_Units.remove(enemy);
    // Must come before the delete below. It makes the squad forget the enemy, which otherwise
    // would be left pointing to freed memory.
    AI->DetachUnit(enemy);
    EXPECT_EQ(squad.m_pEnemy, nullptr);
    delete enemy;
    leader->m_pSquad = member->m_pSquad = nullptr;
}

class DeadZoneTest : public UnitCombatTest {
protected:
    // The distances for the tests below: dead zone up to 300, near radius 800, and from Fighter a
    // range of 1000 and a sight of 2000.
    DeadZoneTest() {
        Prototype(7, 10.0f);
        Self = Fighter();
        Self->m_iUnitType = 7;
        Self->m_pModel = new BLChrEntity();
        Self->m_pModel->m_bMovable = true;
        Self->m_fDeadZoneRadius = 300.0f;
        Self->m_fAttackRadiusNear = 800.0f;
    }
    // A derived destructor runs before that of its base, so Self still exists when its path
    // request is withdrawn.
    ~DeadZoneTest() override { AI->CancelPathRequest(Self); }
    Spy* Self = nullptr;
};

TEST_F(DeadZoneTest, EveryThirteenthFrameTheFirstEnemyInSightMovesTheUnit) {
    struct Case {
        const char* Name;
        // The scan acts on multiples of 13. Frames 39 and 52 are such frames, so the holding unit
        // and the one with nobody in sight do nothing for the reason they name; frame 12 tests the
        // count itself.
        int Frame;
        float Distance;
        bool Hold;
        bool Acts;
        int MoveType;
    };
    const Case cases[] = {
        {"inside the dead zone", 13, 200.0f, false, true, 3},
        {"outside it, out of range", 26, 1500.0f, false, true, 1},
        {"not a scanning frame", 12, 200.0f, false, false, 0},
        {"holding", 39, 200.0f, true, false, 0},
        {"nobody in sight", 52, 2500.0f, false, false, 0},
    };
    for (const Case& c : cases) {
        Spy* enemy = Place(1, c.Distance, 0.0f);
        Self->OrderAttack(nullptr);
        Self->m_iMoveType = 0;
        Self->m_bHold = c.Hold;
        AI->m_iFrameCounter = c.Frame;
        EXPECT_EQ(Self->ScanDeadZone(), c.Acts) << c.Name;
        EXPECT_EQ(Self->GetMousePointUnit(), c.Acts ? enemy : nullptr) << c.Name;
        EXPECT_EQ(Self->m_iMoveType, c.MoveType) << c.Name;
        App.m_Units.remove(enemy);
        // The order is cleared before the enemy is deleted, so Self does not point to a unit that
        // is gone. Taking the enemy off the list keeps it from being the first in sight in the
        // next case.
        Self->OrderAttack(nullptr);
        delete enemy;
    }
}

// During the unit pass the scan asks only the units within its sight reach:
// on random layouts it acts on the same enemy in the same way as the walk of
// the whole list, for a unit in the open and one shooting from a bunker.
TEST_F(DeadZoneTest, TheBucketsFindTheSameFirstEnemyAsTheListWalk) {
    std::mt19937 random(13);
    std::uniform_real_distribution<float> anywhere(0.0f, 8000.0f);
    std::uniform_int_distribution<int> pick(0, 99);
    for (int i = 0; i < 120; ++i) {
        Spy* unit = Place(pick(random) % 2, anywhere(random), anywhere(random));
        unit->m_bNotEnemy = pick(random) < 10; // passed over by the scan
    }
    Spy* bunker = Place(0, 7000.0f, 500.0f);
    AI->m_iFrameCounter = 13;
    // Runs one scan and returns all it decided: whether it acted, on whom and with which move
    // type. Order and move type are reset first, so the second scan of a round does not start from
    // the result of the first. The units are filed inside the call, after Self was moved.
    auto scan = [this](bool filed) {
        if (filed)
            BLUnitGrid::Instance().Begin(App.m_Units, App.m_SideBegins);
        Self->OrderAttack(nullptr);
        Self->m_iMoveType = 0;
        const bool acts = Self->ScanDeadZone();
        BLUnitGrid::Instance().End();
        AI->CancelPathRequest(Self);
        return std::make_tuple(acts, Self->GetMousePointUnit(), Self->m_iMoveType);
    };
    int acted = 0;
    for (int round = 0; round < 60; ++round) {
        Self->SetPosition({anywhere(random), 0.0f, anywhere(random)});
        // The sight runs from 0 to 2475 in steps of 25, so the rounds cover units that see nobody
        // as well as ones with many candidates. In every fourth round, from round 3 on, Self
        // shoots from the bunker.
        Self->m_fSightRange = float(pick(random) * 25);
        Self->m_pBunker = round % 4 == 3 ? bunker : nullptr;
        const auto walked = scan(false);
        EXPECT_EQ(scan(true), walked) << round;
        acted += std::get<0>(walked) ? 1 : 0;
    }
    Self->m_pBunker = nullptr;
    Self->OrderAttack(nullptr);
    // Two scans that both find nothing are equal too, so the comparison would prove little if the
    // units were rarely in sight. More than 20 of the 60 rounds must lead to an action.
    EXPECT_GT(acted, 20); // the layout tests something
}

TEST_F(DeadZoneTest, TheRingApproachLiesBetweenTheDeadZoneAndTheNearRadius) {
    const D3DXVECTOR3 target(1000.0f, 0.0f, 1000.0f);
    for (int i = 0; i < 20; ++i) {
        const D3DXVECTOR3 p = Self->FindRingApproachPoint(target);
        const float d = std::hypot(p.x - target.x, p.z - target.z);
        // The 0.01 on both bounds allows for float rounding. A point at (1500, 1400), for example,
        // is about 640 from the target and lies inside the ring.
        EXPECT_GE(d, 300.0f - 0.01f);
        EXPECT_LE(d, 800.0f + 0.01f);
    }
}

} // namespace

namespace {

TEST_F(UnitCombatTest, AKilledSquadLeaderLeavesNoReference) {
    auto squad = std::make_unique<BLSquad>(0);
    // Moving the unique_ptr into the table does not move the squad itself, so this plain pointer
    // stays valid for the rest of the test.
    BLSquad* table = squad.get();
    AI->m_Squads.push_back(std::move(squad));
    AI->m_nSquadCount = 1;
    auto* group = new BLGroup();
    group->m_nNumber = 4;
    AI->m_Groups.push_back(group);
    std::vector<Spy*> members;
    for (int i = 0; i < 3; ++i) {
        Spy* unit = Fighter();
        unit->m_iUnitKind = BLUnitKind::Infantry;
        table->AddUnit(unit, true);
        group->AddUnit(unit);
        members.push_back(unit);
    }
    BLSquareAttackTarget* area = App.CreateSquareAttackTarget({0.0f, 0.0f, 900.0f});
    Spy* leader = members[0];
    // The leader acts for the squad, so the area target becomes the enemy of all three, but it is
    // the leader that is listed as attacker: after its death the list is empty.
    leader->SetCurrentEnemy(area);
    EXPECT_EQ(members[2]->GetCurrentEnemy(), area);
    // The leader is killed step by step and not deleted, so the test can still look at it
    // afterwards and see that it no longer points to the squad.
    leader->SetHealth(0.0f);
    leader->OnKilled();
    AI->DetachUnit(leader);
    EXPECT_EQ(table->m_Members, (std::vector<BLUnit*>{members[1], members[2]}));
    EXPECT_EQ(leader->GetSquad(), nullptr);
    EXPECT_EQ(group->m_Units, (std::vector<BLUnit*>{members[1], members[2]}));
    EXPECT_TRUE(area->Attackers.empty());
    // The next member leads and keeps the squad's enemy.
    EXPECT_TRUE(members[1]->IsSquadLeader());
    EXPECT_EQ(members[1]->GetCurrentEnemy(), area);
    // Now that members[1] leads, its call acts for the squad, and the enemy is gone for members[2]
    // as well.
    members[1]->SetCurrentEnemy(nullptr);
    EXPECT_EQ(members[2]->GetCurrentEnemy(), nullptr);
    for (Spy* unit : members)
        unit->m_pSquad = nullptr;
}

} // namespace
