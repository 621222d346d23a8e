// Groups: owner checks, the health-weighted centre, squads formed out of
// close members, the hand-over to player 0, the element with its duplicate
// checks, and units made for the group.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Foundation/Data/TXMLDoc.h"
#include "Game/Simulation/Combat/CombatWorld.h"
#include "Simulation/Core/BL_Action.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/Map/BL_WalkableMap.h"

namespace {

using CombatWorld::Spy;
using UnitWorld::Fatals;

// Gives each test an empty group, helpers that fill it with infantry of player 0, and group
// elements for the loading tests.
class GroupTest : public CombatWorld::Fixture {
protected:
    GroupTest() {
        // Two cells of 100 have a diagonal of about 283, and the gathering distance is twice that.
        // The positions in the squad tests depend on these sizes.
        AI->m_pWalkableMap->m_fCellSizeX = 100.0f;
        AI->m_pWalkableMap->m_fCellSizeZ = 100.0f; // squads gather within about 566
    }
    // Runs before the base fixture takes the units down. Squads may be gone by then, one of them
    // being a local of its test, so no unit may keep a pointer to its squad.
    ~GroupTest() override {
        for (BLUnit* unit : App.m_Units)
            unit->m_pSquad = nullptr;
    }
    // The unit joins Group at once, so the order of calls is the order of members, and the squad
    // tests rely on it for the leader.
    Spy* Infantry(float x, float z, int type = 0) {
        Spy* unit = Place(0, x, z);
        unit->m_iUnitType = type;
        unit->m_iUnitKind = BLUnitKind::Infantry;
        Group.AddUnit(unit);
        return unit;
    }
    // Builds the least that a group loads from: a name attribute and a number held in a child
    // element.
    TXMLNode* Element(const std::string& name, int number) {
        // Under one root, so that the document frees every element.
        if (!Doc) {
            Doc.reset(TXMLDoc::Create());
            Doc->SetRoot(Doc->CreateNode("Groups"));
        }
        TXMLNode* node = Doc->GetRoot("Groups")->AddChild("Group");
        node->SetAttribute("Name", name);
        node->AddChild("Number")->SetAttribute("x", number);
        return node;
    }
    BLGroup Group;
    std::unique_ptr<TXMLDoc> Doc;
};

TEST_F(GroupTest, AUnitOfAnotherPlayerIsReportedAndAddedWhenIgnored) {
    Group.m_sName = "Mixed";
    Spy* own = Place(0, 0.0f, 0.0f);
    Group.AddUnit(own);
    EXPECT_EQ(Group.GetOwnerNumber(), 0);
    Spy* stranger = Place(1, 0.0f, 0.0f);
    // The report does not stop the call: once it is ignored the stranger becomes a member, as the
    // list below shows.
    Group.AddUnit(stranger);
    ASSERT_EQ(Fatals().size(), 1u);
    EXPECT_EQ(Fatals()[0].Text, "BLGroup::AddUnit, Units of different Players wanna added to one "
                                "Group!!!");
    EXPECT_EQ(Group.m_Units, (std::vector<BLUnit*>{own, stranger}));
    EXPECT_NE(MainLog().find("doesn't want to add to group Mixed"), std::string::npos);
    // A unit without a player is given the owner's.
    Spy* nobody = Place(-1, 0.0f, 0.0f);
    Group.AddUnit(nobody);
    EXPECT_EQ(nobody->m_iPlayer, 0);
    EXPECT_EQ(Fatals().size(), 1u);
}

TEST_F(GroupTest, TheCentreIsWeightedByHealth) {
    // An empty group has its centre at the origin.
    EXPECT_EQ(Group.GetCenter().x, 0.0f);
    Spy* light = Infantry(0.0f, 0.0f);
    Spy* heavy = Infantry(400.0f, 0.0f);
    light->m_fHealth = 100.0f;
    heavy->m_fHealth = 300.0f;
    // (100 * 0 + 300 * 400) / 400 = 300, nearer to the healthier unit than the plain mean of 200.
    EXPECT_FLOAT_EQ(Group.GetCenter().x, 300.0f);
    // No health at all: the plain mean, never a division by 0.
    light->m_fHealth = heavy->m_fHealth = 0.0f;
    EXPECT_FLOAT_EQ(Group.GetCenter().x, 200.0f);
}

TEST_F(GroupTest, CloseInfantryFormsSquadsOfTheSize) {
    std::vector<Spy*> close;
    // Six units 60 apart span 300, so all are close enough to each other. With a size of 4 they
    // must split into 4 and 2.
    for (int i = 0; i < 6; ++i)
        close.push_back(Infantry(60.0f * static_cast<float>(i), 0.0f));
    Spy* far = Infantry(9000.0f, 0.0f);
    // Close enough to join but of type 2, while squads are asked for type 0.
    Spy* otherType = Infantry(30.0f, 30.0f, 2);
    Group.FormSquads(0, 1); // a size below 2 forms nothing
    EXPECT_TRUE(AI->m_Squads.empty());
    Group.FormSquads(0, 4);
    ASSERT_EQ(AI->m_Squads.size(), 2u);
    EXPECT_EQ(AI->m_nSquadCount, 2);
    const BLSquad* first = AI->m_Squads[0].get();
    const BLSquad* second = AI->m_Squads[1].get();
    EXPECT_EQ(first->m_Members.size(), 4u);
    EXPECT_EQ(first->m_iSize, 4);
    EXPECT_EQ(first->GetLeader(), close[0]);
    EXPECT_EQ(second->m_Members.size(), 2u);
    // The size of a squad is the number it really got, not the 4 asked for.
    EXPECT_EQ(second->m_iSize, 2);
    EXPECT_EQ(second->m_iIndex, 1);
    for (const Spy* unit : close)
        EXPECT_NE(unit->GetSquad(), nullptr);
    EXPECT_EQ(far->GetSquad(), nullptr) << "a lone unit forms no squad";
    EXPECT_EQ(far->m_iSquad, -1);
    EXPECT_EQ(otherType->GetSquad(), nullptr);
}

TEST_F(GroupTest, OneSquadTakesEveryMember) {
    Spy* a = Infantry(0.0f, 0.0f);
    Spy* b = Infantry(5000.0f, 0.0f);
    BLSquad old(0);
    // The second unit starts in another squad and 5000 away: neither may keep it out of the new
    // one, and the old squad must let it go.
    old.AddUnit(b, true);
    // The running count gives a new squad its index, so starting from 1 makes the index 1 even
    // though the list of squads is empty.
    AI->m_nSquadCount = 1;
    Group.MakeOneSquad();
    ASSERT_EQ(AI->m_Squads.size(), 1u);
    const BLSquad* squad = AI->m_Squads[0].get();
    EXPECT_EQ(squad->m_iIndex, 1);
    EXPECT_EQ(squad->m_Members, (std::vector<BLUnit*>{a, b}));
    EXPECT_EQ(squad->m_iSize, 2);
    EXPECT_TRUE(old.m_Members.empty());
    EXPECT_EQ(b->GetSquad(), squad);
    EXPECT_EQ(AI->m_nSquadCount, 2);
}

TEST_F(GroupTest, ChangePlayerHandsTheGroupToPlayerZero) {
    struct Case {
        int Mode, Expected;
    };
    // The hand-over swaps 1 with 3 and 2 with 4, and 0 stays. By the modes test further down, 1
    // and 2 belong to the local player's groups and 3 and 4 to the others, so the side changes
    // while the flag is kept.
    const Case cases[] = {{1, 3}, {2, 4}, {3, 1}, {4, 2}, {0, 0}};
    for (const Case& c : cases) {
        BLGroup group;
        Spy* soldier = Place(1, 0.0f, 0.0f);
        Spy* building = Place(1, 0.0f, 0.0f);
        building->m_iUnitKind = BLUnitKind::Building;
        building->SetOwnership(static_cast<BLOwnership>(c.Mode), 1);
        Spy* further = Place(1, 0.0f, 0.0f);
        group.AddUnit(soldier);
        // Put in the list directly, because AddUnit would give the building the group's mode in
        // place of the one just set.
        group.m_Units.push_back(building);
        // The second list must change hands as well, not just the members.
        group.m_SecondUnits.push_back(further);
        group.m_iMode = static_cast<BLOwnership>(c.Mode);
        group.ChangePlayer();
        EXPECT_EQ(ToInt(group.m_iMode), c.Expected) << c.Mode;
        EXPECT_EQ(group.GetOwnerNumber(), 0);
        for (const Spy* unit : {soldier, building, further})
            EXPECT_EQ(unit->m_iPlayer, 0) << c.Mode;
        EXPECT_EQ(ToInt(building->GetOwnership()), c.Expected) << c.Mode;
        // A group of player 0 stays as it is.
        group.m_iMode = BLOwnership::OtherCounted;
        // The group belongs to player 0 by now, so a second call must leave the mode untouched
        // instead of swapping it back.
        group.ChangePlayer();
        EXPECT_EQ(group.m_iMode, BLOwnership::OtherCounted);
    }
}

TEST_F(GroupTest, DuplicateNumbersAndNamesAreReported) {
    auto* existing = new BLGroup();
    existing->Load(Element("Alpha", 1));
    // Listed after its own loading, so that the later groups have something to be compared with.
    // Those two are never listed, so each is checked against this one alone.
    AI->m_Groups.push_back(existing);
    EXPECT_EQ(existing->m_sName, "Alpha");
    EXPECT_EQ(existing->m_nNumber, 1);
    EXPECT_TRUE(existing->m_bLoaded);
    EXPECT_TRUE(Fatals().empty());
    BLGroup sameNumber, sameName;
    sameNumber.Load(Element("Beta", 1));
    sameName.Load(Element("Alpha", 2));
    ASSERT_EQ(Fatals().size(), 2u);
    EXPECT_EQ(Fatals()[0].Text, "BLGroup::Load, Same Numbers of Groups!!!!<Beta>, <Alpha>");
    EXPECT_EQ(Fatals()[1].Text, "BLGroup::Load, Same Names of Groups!!!!<Alpha>");
    EXPECT_EQ(Fatals()[1].Caption, "Error");
}

TEST_F(GroupTest, TheSavedFormKeepsTheModeAndLoadId) {
    Group.m_sName = "Saved";
    Group.m_nNumber = 6;
    Group.m_iMode = BLOwnership::OtherCounted;
    Doc.reset(TXMLDoc::Create());
    TXMLNode* root = Doc->CreateNode("Groups");
    Doc->SetRoot(root);
    TXMLNode* level = Group.Save(root);
    // The default of -1 would show a missing element, so 0 proves that it was written.
    EXPECT_EQ(level->GetChildInt("Active", -1), 0);
    EXPECT_EQ(level->FindChild("State"), nullptr);
    // Unlike the level form above, this one must carry the mode and the load id, which the new
    // group takes over from it.
    TXMLNode* saved = Group.SaveState(root);
    BLGroup loaded;
    loaded.LoadState(saved);
    EXPECT_EQ(loaded.m_sName, "Saved");
    EXPECT_EQ(loaded.m_nNumber, 6);
    EXPECT_EQ(loaded.m_iMode, BLOwnership::OtherCounted);
    EXPECT_EQ(loaded.m_nLoadId, Group.m_nLoadId);
}

TEST_F(GroupTest, UnitsAreMadeOnlyForRealTypes) {
    Prototype(7, 10.0f);
    Group.m_sName = "Made";
    Group.m_pOwner = Process.GetPlayer(1);
    // Of the five pairs, 54 and 60 are no real types and one asks for 0 units, which leaves 2 + 1
    // = 3.
    Group.CreateUnitBatches({{7, 2}, {54, 3}, {7, 0}, {60, 1}, {7, 1}});
    ASSERT_EQ(Group.m_Units.size(), 3u);
    for (const BLUnit* unit : Group.m_Units) {
        EXPECT_EQ(unit->m_iUnitType, 7);
        EXPECT_EQ(unit->m_iPlayer, 1);
        EXPECT_EQ(unit->m_iGroupNumber, Group.m_nNumber);
    }
    EXPECT_EQ(App.m_Units.size(), 3u);
    // A first pair of no type makes nothing and reports nothing.
    BLGroup none;
    none.CreateUnitBatches({{54, 2}});
    EXPECT_TRUE(none.m_Units.empty());
    EXPECT_TRUE(Fatals().empty());
}

TEST_F(GroupTest, ModesGiveTheirOwnershipState) {
    struct Case {
        int Owner;
        bool Flag;
        int Mode;
    };
    const Case cases[] = {{0, true, 1}, {0, false, 2}, {1, true, 3}, {1, false, 4}};
    // The mode depends on whether the owner is the local player: 1 or 2 if so, 3 or 4 if not, with
    // the flag choosing within each pair.
    Process.m_pLocalPlayer = Process.GetPlayer(0);
    for (const Case& c : cases) {
        BLGroup group;
        Spy* unit = Place(c.Owner, 0.0f, 0.0f);
        Spy* carried = Place(c.Owner, 0.0f, 0.0f);
        group.AddUnit(unit);
        group.AddUnit(carried);
        // Marked as carried after joining, so the mode set below meets a member that it must pass
        // over.
        carried->m_bInTransport = true;
        carried->SetOwnership(BLOwnership::Outside, 1);
        group.SetRelationMode(c.Flag);
        EXPECT_EQ(ToInt(group.m_iMode), c.Mode);
        EXPECT_EQ(ToInt(unit->GetOwnership()), c.Mode);
        EXPECT_EQ(carried->GetOwnership(), BLOwnership::Outside)
            << "a carried unit stays out of the frame loop";
        // A unit added later takes the mode; a reset gives every free member 0.
        Spy* late = Place(c.Owner, 0.0f, 0.0f);
        group.AddUnit(late);
        EXPECT_EQ(ToInt(late->GetOwnership()), c.Mode);
        group.ResetMode();
        EXPECT_EQ(group.m_iMode, BLOwnership::Outside);
        EXPECT_EQ(late->GetOwnership(), BLOwnership::Outside);
    }
}

TEST_F(GroupTest, ANewcomerTakesTheRouteOfTheGroupsLastAction) {
    BLGroup other;
    // Adds an action with a route of two points to the end of the list. The x value tells the
    // routes apart.
    const auto action = [this](BLGroup* group, int type, float x) {
        auto* made = new BLAction(); // the logic core deletes it
        made->m_pGroup = group;
        made->m_iType = type;
        made->m_Points = {{x, 0.0f, 0.0f}, {x, 0.0f, 500.0f}};
        AI->m_Actions.push_back(made);
        return made;
    };
    action(&Group, BLAction::Patrol, 100.0f);
    // Two actions are bound to Group, and the later one must win over the patrol before it.
    BLAction* last = action(&Group, BLAction::FollowPoints, 200.0f);
    action(&other, BLAction::Patrol, 300.0f);
    AI->m_Actions.push_back(nullptr); // a hole in the list is skipped
    struct Case {
        const char* What;
        BLGroup* Joins;
        const std::vector<D3DXVECTOR3>* Route;
    };
    const Case cases[] = {
        {"bound group", &Group, &last->m_Points},
        {"group of another action", &other, &AI->m_Actions[2]->m_Points},
    };
    for (const Case& c : cases) {
        Spy* unit = Place(0, 0.0f, 0.0f);
        unit->m_iActionPoint = 1; // left over from an earlier route
        c.Joins->AddUnit(unit);
        // Compares addresses: a unit points at the action's own list of points and holds no copy,
        // so the action has to outlive that use.
        EXPECT_EQ(unit->m_pActionPoints, c.Route) << c.What;
        EXPECT_EQ(unit->m_iActionPoint, 0) << c.What;
    }
    // A group no action is bound to leaves the unit's route alone.
    BLGroup free;
    Spy* walker = Place(0, 0.0f, 0.0f);
    walker->m_pActionPoints = &last->m_Points;
    walker->m_iActionPoint = 1;
    free.AddUnit(walker);
    EXPECT_EQ(walker->m_pActionPoints, &last->m_Points);
    EXPECT_EQ(walker->m_iActionPoint, 1);
}

TEST_F(GroupTest, OrdersReachEveryMember) {
    Spy* a = Infantry(0.0f, 0.0f);
    Spy* b = Infantry(100.0f, 0.0f);
    BLGroup enemies;
    Spy* enemy = Place(1, 5000.0f, 0.0f);
    enemies.AddUnit(enemy);
    BLGroup empty;
    // The attack pointer must still be null after this, so an empty target is not even noted.
    Group.SetAttackGroup(&empty); // a target without members changes nothing
    EXPECT_EQ(a->m_pEnemyGroup, nullptr);
    Group.AttackGroup(&enemies);
    EXPECT_EQ(a->m_pEnemyGroup, &enemies);
    EXPECT_EQ(b->m_pEnemyGroup, &enemies);
    // The enemy group loses its last member: nobody attacks it any more.
    enemies.RemoveUnits({enemy});
    EXPECT_EQ(enemy->m_iGroupNumber, -1);
    EXPECT_EQ(enemies.GetOwnerNumber(), -1);
    EXPECT_EQ(a->m_pEnemyGroup, nullptr);
    Group.SetUnitsRotation({0.0f, 45.0f, 0.0f});
    Group.KillUnits();
    EXPECT_EQ(a->m_fHealth, 0.0f);
    EXPECT_EQ(b->m_fHealth, 0.0f);
    // The orders may have left path requests for these units, so they are withdrawn while the
    // units still exist.
    for (BLUnit* unit : App.m_Units)
        AI->CancelPathRequest(unit);
}

} // namespace
