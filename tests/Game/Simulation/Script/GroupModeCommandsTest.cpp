// The mission commands that bind a group to a player and a relation, switch
// it off again, and find or make it for a player: what they do to the owner,
// the mode and the members' ownership states.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Simulation/Script/ScriptWorld.h"
#include "Simulation/Core/BL_Group.h"
#include "Units/Model/BL_AllUnits.h"

namespace {

using UnitWorld::Fatals;

class GroupModeCommandsTest : public ScriptWorld::Fixture {
protected:
    GroupModeCommandsTest() {
        Process.m_pLocalPlayer = Process.GetPlayer(0);
        g_GameSettings.g_UseSquads = 0;
    }
    // A prototype of the type and combat side, for the units the commands make.
    void Prototype(int type, int side) {
        if (!g_pBLAllUnits)
            new BLAllUnits();
        BLUnit*& prototype = g_pBLAllUnits->m_Prototypes[type];
        delete prototype;
        prototype = new BLUnit();
        prototype->m_iUnitType = type;
        prototype->enCombatSide = side;
    }
};

TEST_F(GroupModeCommandsTest, BindingAGroupGivesItsFreeMembersTheRelationOfTheFlag) {
    struct Case {
        int MembersPlayer; // the members' player, and so the group's first owner
        int Player;        // the command's player number
        int Flag;
        int Owner; // the owner afterwards
        int Mode;
    };
    const Case cases[] = {
        {0, -1, 1, 0, 1},                  // the local player's group, counted
        {0, -1, 0, 0, 2},                  // shown, not counted
        {1, -1, 1, 1, 3},                  // another player's group
        {1, -1, 0, 1, 4}, {1, 1, 7, 1, 3}, // any flag but 0 is set
        {0, 1, 0, 1, 4},                   // handed to player 1 first, then its relation
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "Bound" + std::to_string(n++);
        BLGroup* group = BLScript::GetOrCreateGroup(name, -1);
        ASSERT_NE(group, nullptr);
        BLUnit* free = Place(c.MembersPlayer, 1);
        BLUnit* carried = Place(c.MembersPlayer, 1);
        group->AddUnits({free, carried});
        carried->m_bInTransport = true;
        carried->SetActiveState(0);

        EXPECT_EQ(BLPlayer::GetGroup(name, c.Player, c.Flag), group);
        EXPECT_EQ(group->GetOwnerNumber(), c.Owner) << name;
        EXPECT_EQ(ToInt(group->m_iMode), c.Mode) << name;
        EXPECT_EQ(ToInt(free->GetOwnership()), c.Mode) << name;
        EXPECT_EQ(carried->GetOwnership(), BLOwnership::Outside)
            << name << ": a carried unit stays aboard";
    }
    EXPECT_TRUE(Fatals().empty());
}

TEST_F(GroupModeCommandsTest, ResettingAGroupTakesItsFreeMembersOutOfPlay) {
    BLGroup* group = BLScript::GetOrCreateGroup("Wall", 0);
    BLUnit* free = Place(0, 1);
    BLUnit* carried = Place(0, 1);
    group->AddUnits({free, carried});
    BLPlayer::GetGroup("Wall", -1, 1);
    carried->m_bInTransport = true;
    BLUnit* attacker = Place(1, 1);
    attacker->m_pEnemyGroup = group;
    NewMainLog();

    BLScript::ResetGroupMode("Wall");
    EXPECT_EQ(group->m_iMode, BLOwnership::Outside);
    EXPECT_EQ(free->GetOwnership(), BLOwnership::Outside);
    EXPECT_EQ(carried->GetOwnership(), BLOwnership::LocalCounted)
        << "a carried unit keeps its state";
    EXPECT_EQ(attacker->m_pEnemyGroup, nullptr) << "nobody attacks a group switched off";
    EXPECT_EQ(group->GetOwnerNumber(), 0);
    EXPECT_EQ(group->m_Units.size(), 2u);

    // A name no group has: nothing happens and nothing is reported.
    BLScript::ResetGroupMode("Nobody");
    EXPECT_TRUE(Fatals().empty());
    EXPECT_EQ(NewMainLog(), "");
}

// Mode 0 is the group that no mission has bound yet (every group of a level
// file starts so): a unit joining it keeps its own state, so that the units
// of groups a mission never binds stay in play.
TEST_F(GroupModeCommandsTest, AnUnboundGroupLeavesItsNewMembersInPlay) {
    BLGroup* group = BLScript::GetOrCreateGroup("Unbound", 1);
    BLUnit* unit = Place(1, 1);
    unit->SetActiveState(3);
    group->AddUnit(unit);
    EXPECT_EQ(group->m_iMode, BLOwnership::Outside);
    EXPECT_EQ(unit->GetOwnership(), BLOwnership::OtherCounted);
    // Once bound, joining members take the group's relation.
    BLPlayer::GetGroup("Unbound", -1, 0);
    BLUnit* late = Place(1, 1);
    group->AddUnit(late);
    EXPECT_EQ(late->GetOwnership(), BLOwnership::OtherUncounted);
}

TEST_F(GroupModeCommandsTest, AGroupWithoutOwnerAndMembersGoesToThePlayerAskingForIt) {
    struct Case {
        const char* Name;
        int FirstOwner;  // -1: made without owner
        bool HasMember;  // a member of no player, so the group has no owner
        bool Emptied;    // its members were merged into another group
        int AskedPlayer; // the second request's player number
        int Owner;       // the owner afterwards
    };
    const Case cases[] = {
        {"EmptiedAskedBy0", 0, false, true, 0, 0},
        {"EmptiedAskedBy1", 0, false, true, 1, 1},
        {"EmptiedAskedByNone", 0, false, true, -1, -1},
        {"NeverOwned", -1, false, false, 1, 1},
        {"OwnedBy1", 1, false, false, 0, 1},
        {"OwnerlessWithMember", -1, true, false, 0, -1},
    };
    BLGroup* sink = BLScript::GetOrCreateGroup("Sink", 0);
    for (const Case& c : cases) {
        BLGroup* group = BLScript::GetOrCreateGroup(c.Name, c.FirstOwner);
        if (c.HasMember)
            group->AddUnit(Place(-1, 1));
        if (c.Emptied) {
            group->AddUnit(Place(0, 1));
            ASSERT_TRUE(BLScript::AddGroupToGroup(sink, group, true));
            ASSERT_EQ(group->m_pOwner, nullptr) << c.Name;
        }
        const int number = group->m_nNumber;
        EXPECT_EQ(BLScript::GetOrCreateGroup(c.Name, c.AskedPlayer), group) << c.Name;
        EXPECT_EQ(group->GetOwnerNumber(), c.Owner) << c.Name;
        EXPECT_EQ(group->m_nNumber, number) << c.Name;
    }
    EXPECT_TRUE(Fatals().empty());
}

// A mission whose local player fights on the demons' side makes reinforcements
// of that side into a group it emptied before: they are the player's, not
// the computer's that their side would give them.
TEST_F(GroupModeCommandsTest, UnitsMadeIntoARefilledGroupBelongToTheAskingPlayer) {
    constexpr int DemonsType = 30;
    Prototype(DemonsType, 0);
    BLGroup* attack = BLScript::GetOrCreateGroup("Attack", 0);
    BLScript::GetOrCreateGroup("Staging", 0);
    for (int wave = 0; wave < 2; ++wave) {
        BLScript::ResetGroupMode("Staging");
        BLGroup* staging = BLScript::GetOrCreateGroup("Staging", 0);
        BLScript::AddUnitsToGroup(staging, {{DemonsType, 2}});
        BLPlayer::GetGroup("Staging", -1, 0);
        ASSERT_EQ(staging->m_Units.size(), 2u) << "wave " << wave;
        for (const BLUnit* unit : staging->m_Units) {
            EXPECT_EQ(unit->m_iPlayer, 0) << "wave " << wave;
            EXPECT_EQ(unit->GetOwnership(), BLOwnership::LocalUncounted) << "wave " << wave;
        }
        EXPECT_EQ(staging->GetOwnerNumber(), 0);
        EXPECT_TRUE(BLScript::AddGroupToGroup("Attack", "Staging"));
    }
    EXPECT_EQ(attack->m_Units.size(), 4u);
    EXPECT_TRUE(Fatals().empty());
}

} // namespace
