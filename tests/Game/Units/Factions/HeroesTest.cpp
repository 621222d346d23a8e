// The heroes: Angel's and Ivan's choice of enemies, the stop-time cast from
// the order to the zone, the general's copy, the time return's hero, and the
// rifleman's self-destruct with its network message.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Game/Units/Factions/FactionWorld.h"
#include "Simulation/Core/BL_Group.h"
#include "Net/BL_NetPacketPools.h"
#include "Units/Factions/BL_ChineseInfantry.h"
#include "Units/Factions/BL_RussianAngel.h"
#include "Units/Factions/BL_RussianIvan.h"
#include "Units/Factions/SE_ChineseGeneralClone.h"

namespace {

using Spy = CombatWorld::Spy;

class HeroesTest : public FactionWorld::Fixture {};

TEST_F(HeroesTest, AngelAndIvanChooseTheirEnemies) {
    struct Case {
        const char* Name;
        int Species;
        bool Hidden;
        int TargetGroup;  // -1 none
        bool GroupSet;    // the hero has an enemy group (number 5)
        bool Restriction; // its restriction flag
        bool Enemy;
    };
    const std::vector<Case> cases = {
        {"infantry", 1, false, -1, false, false, true},
        {"aircraft", 4, false, -1, false, false, false},
        {"hidden", 1, true, -1, false, false, true},
        {"outside the group, flag clear", 1, false, 6, true, false, false},
        {"outside the group, flag set", 1, false, 6, true, true, false},
        {"in the group, flag clear", 1, false, 5, true, false, true},
        {"armour the shell cannot hurt", 3, false, -1, false, false, false},
    };
    // The first index is the target's species and the second the kind of shot, so species 3
    // becomes immune to kind 1 and the armour case is refused for that reason.
    BLAI::DamageTable[3][1] = 0;
    // One local group serves every case. Its restriction flag changes from case to case, but in
    // both settings a target of group 6 is refused by a hero whose enemy group is 5.
    BLGroup group;
    group.m_nNumber = 5;
    for (int type : {2, 4}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(type) + " " + c.Name);
            BLUnit* hero = type == 2 ? static_cast<BLUnit*>(Make<BLRussianAngel>(0, 0.0f, 0.0f))
                                     : Make<BLRussianIvan>(0, 0.0f, 0.0f);
            Spy* target = Place(1, 0.0f, 500.0f, c.Species);
            target->m_bHidden = c.Hidden;
            target->m_iGroupNumber = c.TargetGroup;
            group.m_bEnemyRestriction = c.Restriction;
            hero->m_pEnemyGroup = c.GroupSet ? &group : nullptr;
            EXPECT_EQ(hero->IsEnemy(target), c.Enemy);
            // The hero stays in App.m_Units after this round, while the group dies with the test,
            // so the pointer is taken back.
            hero->m_pEnemyGroup = nullptr;
        }
    }
    // The general keeps the common rule: aircraft are fair game for him.
    auto* general = Make<SEChineseGeneralClone>(1, 0.0f, 0.0f);
    // With 100 in the table the shell can hurt species 4, so a refusal here could only come from
    // the class's own rule about aircraft.
    BLAI::DamageTable[4][1] = 100;
    Spy* plane = Place(0, 0.0f, 500.0f, 4);
    EXPECT_TRUE(general->IsEnemy(plane));
}

TEST_F(HeroesTest, TheStopTimeCast) {
    struct Case {
        const char* Name;
        float Mana, Distance;
        bool Cast;
    };
    const std::vector<Case> cases = {
        {"49 mana", 49.0f, 500.0f, false},
        {"beyond sight", 80.0f, 1500.0f, false},
        {"50 mana in sight", 50.0f, 500.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Zones outlive a case, and the count of exactly one below needs an empty list to start
        // from.
        App.m_StopTimeZones.clear();
        auto* angel = Make<BLRussianAngel>(0, 0.0f, 0.0f);
        angel->m_fSightRange = 1000.0f;
        angel->m_fCurrentMana = c.Mana;
        // The distance is measured against the sight range of 1000, so 500 passes and 1500 fails.
        // The second argument is the zone's radius, which comes back as m_fMaxRadius.
        const bool prepared = angel->PrepareCast({0.0f, 0.0f, c.Distance}, 1500.0f);
        EXPECT_EQ(prepared, c.Cast);
        EXPECT_EQ(angel->m_bCastRequest, c.Cast);
        // A refused cast ends here; the steps below need the request that PrepareCast raises.
        if (!prepared)
            continue;
        angel->CastStopTime();
        ASSERT_EQ(App.m_StopTimeZones.size(), 1u);
        EXPECT_EQ(App.m_StopTimeZones[0]->m_fMaxRadius, 1500.0f);
        EXPECT_EQ(App.m_StopTimeZones[0]->m_fHeight, 1000.0f);
        // A cast costs 50, so the one prepared case goes from 50 to 0. The second call below
        // relies on that empty store.
        EXPECT_FLOAT_EQ(angel->m_fCurrentMana, c.Mana - 50.0f);
        // Without mana no second zone.
        angel->CastStopTime();
        EXPECT_EQ(App.m_StopTimeZones.size(), 1u);
    }
}

TEST_F(HeroesTest, TheCloneIsAGeneralOfItsOwnType) {
    // NewUnit leaves the unit out of App.m_Units, so the unique_ptr is its owner.
    const std::unique_ptr<BLUnit> clone(BLAllUnits::NewUnit("", 42));
    ASSERT_NE(dynamic_cast<BLChineseGeneral*>(clone.get()), nullptr);
    EXPECT_EQ(clone->m_iUnitType, 42);
    // The clone has its own type number but runs on the general's state graph; a change to that
    // graph reaches both.
    EXPECT_EQ(clone->m_pStateMachine->m_sName, "BLChineseGeneral");
    EXPECT_FLOAT_EQ(clone->GetHitTime(), 1.4f);
    EXPECT_EQ(clone->GetSpeciesLevel(), 2);
}

TEST_F(HeroesTest, TheTimeReturnPlaysItsAction) {
    for (int type : {4, 38}) {
        SCOPED_TRACE(type);
        const std::unique_ptr<BLUnit> hero(BLAllUnits::NewUnit("", type));
        hero->m_pModel = new BLChrEntity();
        // The first update brings the graph to its starting state, so that the request is raised
        // on a unit already settled.
        IEOwner::Update(hero->m_pStateMachine);
        hero->m_bTimeReturnRequest = true;
        IEOwner::Update(hero->m_pStateMachine);
        EXPECT_EQ(hero->GetCurrentStateName(), "TimeReturn");
        // Entering the state and starting its action take separate updates: the one before changes
        // the state's name, this one plays slot 3 and sets the unit state.
        IEOwner::Update(hero->m_pStateMachine);
        EXPECT_EQ(hero->m_iCurrentSlot, 3);
        EXPECT_EQ(hero->m_iUnitState, BLUnitState::TimeReturn);
        // Putting the clock at the animation's full length ends the action without waiting. The
        // updates that follow notice the end and return to Idle.
        hero->m_pModel->m_fAnimTime = hero->m_pModel->m_fAnimLength;
        IEOwner::Update(hero->m_pStateMachine);
        IEOwner::Update(hero->m_pStateMachine);
        EXPECT_EQ(hero->GetCurrentStateName(), "Idle");
    }
}

TEST_F(HeroesTest, TheSelfDestructBlastsFriendAndFoeAndTellsThePeer) {
    Prototype(15, 100.0f, 400.0f);
    ConnectPeer(1);
    auto* lancer = Make<BLChineseInfantry>(0, 1000.0f, 1000.0f);
    // The three bystanders stand 100, 200 and 2000 from the lancer. The near two are hit whichever
    // side they are on, and the far one is spared.
    Spy* friendly = Place(0, 1100.0f, 1000.0f, 1);
    Spy* foe = Place(1, 1000.0f, 1200.0f, 1);
    Spy* far = Place(1, 3000.0f, 1000.0f, 1);
    BLNetPacketPools::Host().Clear();
    lancer->SelfDestruct();
    EXPECT_EQ(lancer->m_fHealth, 0.0f);
    EXPECT_EQ(friendly->Hits.size(), 1u);
    EXPECT_EQ(foe->Hits.size(), 1u);
    EXPECT_TRUE(far->Hits.empty());
    // The hit names no attacker, so code that handles hits must accept a null one.
    EXPECT_EQ(friendly->Hits[0].Attacker, nullptr);
    std::vector<std::string> explosions;
    // This explosion travels in the reliable queue, unlike a mine's blast, which MinesTest looks
    // for in the unreliable one. Numbers are little-endian: d6 c6 b0 44 is the float 1414.21.
    for (const auto& bytes : BLNetPacketPools::Host().Messages(BLNetPacketPools::ReliableFrame))
        if (!bytes.empty() && bytes[0] == BLChineseInfantry::MessageExplosion)
            explosions.push_back(UnitWorld::Hex(bytes));
    // Kind 1 (tank shell) at (1000, 0, 1000), packed as the mine's: length
    // 1414.21, then x and z 0.7071 and y 0 as normalised 16-bit values.
    EXPECT_EQ(explosions, std::vector<std::string>{"5b 01 00 00 00 d6 c6 b0 44 81 da ff 7f 81 da"});

    // The peer's unit is not this machine's to tell of.
    auto* theirs = Make<BLChineseInfantry>(1, 500.0f, 500.0f);
    BLNetPacketPools::Host().Clear();
    theirs->SelfDestruct();
    // An empty message counts as 0, which keeps bytes[0] from being read when there is none.
    for (const auto& bytes : BLNetPacketPools::Host().Messages(BLNetPacketPools::ReliableFrame))
        EXPECT_NE(bytes.empty() ? 0 : bytes[0], BLChineseInfantry::MessageExplosion);
}

TEST_F(HeroesTest, TheCastTellsThePeerTheManaAndTheZone) {
    ConnectPeer(1);
    auto* ivan = Make<BLRussianIvan>(0, 0.0f, 0.0f);
    ivan->m_fSightRange = 1000.0f;
    ivan->m_fCurrentMana = 80.0f;
    ASSERT_TRUE(ivan->PrepareCast({0.0f, 0.0f, 600.0f}, 1500.0f));
    BLNetPacketPools::Host().Clear();
    ivan->CastStopTime();
    std::vector<std::string> mana, zones;
    // The two messages use different queues: the mana goes unreliably, the zone reliably.
    for (const auto& bytes : BLNetPacketPools::Host().Messages(BLNetPacketPools::UnreliableFrame))
        if (!bytes.empty() && bytes[0] == BLUnit::MessageMana)
            mana.push_back(UnitWorld::Hex(bytes));
    for (const auto& bytes : BLNetPacketPools::Host().Messages(BLNetPacketPools::ReliableFrame))
        if (!bytes.empty() && bytes[0] == 179)
            zones.push_back(UnitWorld::Hex(bytes));
    // 107: the unit's net id, then the mana left (30).
    ASSERT_EQ(mana.size(), 1u);
    // The last 11 characters are four bytes in hex with three spaces between them. Little-endian
    // 00 00 f0 41 is 30.0, which is 80 less the cast's 50.
    EXPECT_EQ(mana[0].substr(mana[0].size() - 11), "00 00 f0 41");
    EXPECT_EQ(zones.size(), 1u);
}

} // namespace
