// The brain's free units: shares of infantry, ground vehicles and aircraft
// near a point, squads taken whole, and the upkeep of the idle groups with the
// produced units and squads that join them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "AI/BL_Brain.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Game/Simulation/Script/ScriptWorld.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/Match/BL_Player.h"

namespace {

// Puts a fresh brain on computer player 1, fills groups with placed units, runs single steps of
// the brain by hand and checks which group each unit ends in. The main idle group, the first in
// the brain's list, is where produced, waiting and given units are gathered, and the allocation
// calls draw from the idle groups. The constructor sets the player's own brain aside and the
// destructor puts it back, so the swap lasts for one test.
class BrainGroupsTest : public ScriptWorld::Fixture {
protected:
    BrainGroupsTest() {
        Computer = Process.GetPlayer(1);
        SavedBrain = std::move(Computer->m_pBrain);
        SavedSide = Computer->m_iCombatSide;
        SavedUnlocked = Computer->m_bAllClassesUnlocked;
        Computer->m_pBrain = std::make_unique<BLBrain>();
        // The brain needs its player and then Create() before the list of idle groups can be read:
        // front() below relies on Create() having put a group there.
        Computer->m_pBrain->SetPlayer(Computer);
        Computer->m_pBrain->Create();
        Computer->m_pBrain->SetEnable(false);
        Brain = Computer->m_pBrain.get();
        Main = Brain->m_IdleGroups.front().pGroup;
    }
    ~BrainGroupsTest() override {
        // The squads are locals of the test bodies and are already destroyed when this runs, so
        // the units must drop their pointers to them before the base fixture is torn down.
        for (BLUnit* unit : App.m_Units)
            unit->m_pSquad = nullptr;
        // This assignment destroys the test's brain, so the pointer Brain must not be used from
        // here on.
        Computer->m_pBrain = std::move(SavedBrain);
        Computer->m_iCombatSide = SavedSide;
        Computer->m_bAllClassesUnlocked = SavedUnlocked;
    }
    // Units of the computer player in the group, further from the origin
    // one by one.
    std::vector<BLUnit*> Add(BLGroup* group, int kind, int count, bool air = false,
                             float from = 0.0f) {
        std::vector<BLUnit*> units;
        for (int i = 0; i < count; ++i) {
            // With from at 0 and a count of 2 the units stand at x 100 and x 200, so the order of
            // adding is also the order of distance.
            BLUnit* unit = Place(1, kind, from + 100.0f * (i + 1), 0.0f);
            unit->m_bWalkAnywhere = air;
            units.push_back(unit);
        }
        group->AddUnits(units);
        return units;
    }
    static int CountKind(const std::vector<BLUnit*>& units, int kind, bool air = false) {
        return static_cast<int>(std::count_if(units.begin(), units.end(), [&](const BLUnit* u) {
            // Both the kind and the flag must match: aircraft here are units of kind 2 with the
            // flag set, so a count of ground vehicles leaves them out.
            return ToInt(u->m_iUnitKind) == kind && u->m_bWalkAnywhere == air;
        }));
    }

    BLPlayer* Computer = nullptr;
    // Not an owner: it points at the brain held by the player.
    BLBrain* Brain = nullptr;
    BLGroup* Main = nullptr;
    std::unique_ptr<BLBrain> SavedBrain;
    int SavedSide = -1;
    bool SavedUnlocked = false;
};

// The first pass gives each kind its share of the number asked, rounded down, and the second fills
// what is left from the kinds that still have units. For 7 asked at 3:1:0, infantry gets 5.25, cut
// to 5, and vehicles 1.75, cut to 1; the seventh unit is then infantry.
TEST_F(BrainGroupsTest, SharesAreTakenInTwoPasses) {
    const struct {
        int infantry, vehicles, aircraft, asked;
        float shares[3];
        int answer, takenInfantry, takenVehicles, takenAircraft;
    } cases[] = {
        {10, 10, 0, 7, {3, 1, 0}, 7, 6, 1, 0}, // 5 + 1, then 1 more infantry
        {1, 10, 0, 4, {1, 1, 1}, 4, 1, 3, 0},  // 1 + 1 + 0, then 2 more vehicles
        {2, 1, 1, 10, {1, 1, 1}, 4, 2, 1, 1},  // fewer than asked: all there is
        {3, 3, 3, 3, {0, 0, 1}, 3, 0, 0, 3},
    };
    for (const auto& c : cases) {
        BLGroup* pool = BLScript::GetOrCreateGroup(Brain->GenerateGroupName("Pool"), 1);
        // The main group is empty in this test, so this pool is the only source of units. It is
        // taken off the list again after each case, or its leftovers would feed the next one.
        Brain->m_IdleGroups.push_back({pool, 0.0f});
        Add(pool, 1, c.infantry);
        Add(pool, 2, c.vehicles);
        Add(pool, 2, c.aircraft, true);
        BLBrain::BLAllocateFreeUnitsProps props;
        props.asked_number = c.asked;
        std::copy(std::begin(c.shares), std::end(c.shares), props.proportions);
        std::vector<BLUnit*> taken;
        EXPECT_EQ(Brain->AllocateFreeUnits_FindFreeUnits(taken, props), c.answer) << c.asked;
        EXPECT_EQ(CountKind(taken, 1), c.takenInfantry) << c.asked;
        EXPECT_EQ(CountKind(taken, 2), c.takenVehicles) << c.asked;
        EXPECT_EQ(CountKind(taken, 2, true), c.takenAircraft) << c.asked;
        Brain->m_IdleGroups.pop_back();
        pool->m_Units.clear();
    }
}

TEST_F(BrainGroupsTest, TheNearestAreTakenAndALeaderBringsItsSquadUncounted) {
    // The far units join the group first, so taking units simply in list order would pick the
    // wrong ones.
    std::vector<BLUnit*> far = Add(Main, 1, 2, false, 5000.0f);
    std::vector<BLUnit*> near = Add(Main, 1, 2, false, 0.0f);
    BLSquad squad;
    BLUnit* follower = Place(1, 1, 120.0f, 0.0f);
    Main->AddUnits({follower});
    // The leader is the squad's first member.
    squad.m_Members = {near[0], follower};
    near[0]->m_pSquad = follower->m_pSquad = &squad;
    BLBrain::BLAllocateFreeUnitsProps props;
    props.asked_number = 2;
    std::vector<BLUnit*> taken;
    EXPECT_EQ(Brain->AllocateFreeUnits_FindFreeUnits(taken, props), 2);
    // Three units come back for an answer of 2: the follower arrives with its leader and does not
    // use up a place, so near[1] is still taken although the follower stands nearer.
    EXPECT_EQ(taken, (std::vector<BLUnit*>{follower, near[0], near[1]}));

    // Shares that sum to nothing take nothing.
    NewMainLog();
    props.proportions[0] = props.proportions[1] = props.proportions[2] = 0.0f;
    // The list still holds the three units of the call before, so it is emptied to show that this
    // call adds none.
    taken.clear();
    EXPECT_EQ(Brain->AllocateFreeUnits_FindFreeUnits(taken, props), 0);
    EXPECT_TRUE(taken.empty());
    EXPECT_NE(NewMainLog().find("BLBrain::AllocateFreeUnits_FindFreeUnits This must not be "
                                "happened, proportions sum is zero"),
              std::string::npos);
}

TEST_F(BrainGroupsTest, AMissionsShareMovesUnitsAndRestartsTheWait) {
    BLGroup* waiting = BLScript::GetOrCreateGroup("Back_1", 1);
    Brain->m_IdleGroups.push_back({waiting, 20.0f});
    Add(waiting, 2, 3);
    BLGroup* target = BLScript::GetOrCreateGroup("Reinforcements", 1);
    // With equal shares of 2 each kind is due less than one unit, and only vehicles are there, so
    // both units come from them.
    EXPECT_EQ(Brain->AllocateUnitsForGroup(target, 2, 1.0f, 1.0f, 1.0f), 2);
    EXPECT_EQ(target->m_Units.size(), 2u);
    EXPECT_EQ(waiting->m_Units.size(), 1u);
    // Giving up units sets the group's wait from 20 s back to 0, which puts off its merging into
    // the main group.
    EXPECT_EQ(Brain->m_IdleGroups.back().fStayTime, 0.0f);
}

TEST_F(BrainGroupsTest, ProducedUnitsJoinOnceOutOfTheirBuilding) {
    BLGroup* order = Brain->m_pUnitOrderGroup;
    ASSERT_NE(order, nullptr);
    std::vector<BLUnit*> born = Add(order, 1, 2);
    BLUnit factory;
    // A unit with a mother building counts as still inside it. The factory is a local, so the
    // pointer is cleared before the test ends.
    born[0]->m_pMotherBuildingUnit = &factory;
    Brain->Update_Groups();
    EXPECT_EQ(order->m_Units, (std::vector<BLUnit*>{born[0]}));
    EXPECT_EQ(Main->m_Units, (std::vector<BLUnit*>{born[1]}));
    born[0]->m_pMotherBuildingUnit = nullptr;
    Brain->Update_Groups();
    EXPECT_TRUE(order->m_Units.empty());
    EXPECT_EQ(Main->m_Units.size(), 2u);
}

// With squads on, a produced squad joins whole once none of its members is
// still in its building, even when its members lie apart in the group.
TEST_F(BrainGroupsTest, ProducedSquadsJoinWholeAndOnce) {
    const int savedSquads = g_GameSettings.g_UseSquads;
    g_GameSettings.g_UseSquads = 1;
    BLGroup* order = Brain->m_pUnitOrderGroup;
    ASSERT_NE(order, nullptr);
    BLSquad first, second;
    std::vector<BLUnit*> born;
    for (int i = 0; i < 4; ++i)
        born.push_back(Place(1, 1, 100.0f * i, 0.0f));
    // Members in the group's list: first, second, first, second.
    auto join = [](BLSquad& squad, int number, std::vector<BLUnit*> members) {
        // Membership is kept in three places that must agree: the squad's member list, each unit's
        // pointer to the squad and its squad number.
        squad.m_Members = members;
        for (BLUnit* member : members) {
            member->m_pSquad = &squad;
            member->m_iSquad = number;
        }
    };
    join(first, 0, {born[0], born[2]});
    join(second, 1, {born[1], born[3]});
    BLUnit* single = Place(1, 1, 500.0f, 0.0f);
    order->AddUnits(born);
    order->AddUnits({single});
    BLUnit factory;
    born[2]->m_pMotherBuildingUnit = &factory; // the first squad's second member
    single->m_pMotherBuildingUnit = &factory;
    Brain->Update_Groups();
    // born[0] is already out but waits for born[2], its squad mate. The second squad leaves from
    // between them, and those who stay keep their order.
    EXPECT_EQ(order->m_Units, (std::vector<BLUnit*>{born[0], born[2], single}));
    EXPECT_EQ(Main->m_Units, (std::vector<BLUnit*>{born[1], born[3]}));

    born[2]->m_pMotherBuildingUnit = nullptr;
    single->m_pMotherBuildingUnit = nullptr;
    Brain->Update_Groups();
    EXPECT_TRUE(order->m_Units.empty());
    EXPECT_EQ(Main->m_Units, (std::vector<BLUnit*>{born[1], born[3], born[0], born[2], single}));
    // The fixture's destructor clears only the squad pointers, so the squad numbers are reset
    // here.
    for (BLUnit* unit : born)
        unit->m_iSquad = -1;
    g_GameSettings.g_UseSquads = savedSquads;
}

TEST_F(BrainGroupsTest, WaitingGroupsDieOrMergeAfterThirtySeconds) {
    BLGroup* fallen = BLScript::GetOrCreateGroup("Fallen_1", 1);
    std::vector<BLUnit*> dead = Add(fallen, 1, 2);
    // The units stay in the group's list; their state alone makes the group count as dead.
    for (BLUnit* unit : dead)
        unit->m_iUnitState = BLUnitState::Die;
    BLGroup* back = BLScript::GetOrCreateGroup("Back_2", 1);
    std::vector<BLUnit*> alive = Add(back, 2, 2);
    Brain->m_IdleGroups.push_back({fallen, 0.0f});
    // One run adds 1.17 s, so 29 becomes 30.17. The group is still listed after that run, and only
    // the next one finds the wait above 30 s.
    Brain->m_IdleGroups.push_back({back, 29.0f});
    Brain->Update_Groups(); // the dead group goes at once; the other waits on
    ASSERT_EQ(Brain->m_IdleGroups.size(), 2u);
    EXPECT_EQ(Brain->m_IdleGroups.back().pGroup, back);
    EXPECT_NEAR(Brain->m_IdleGroups.back().fStayTime, 30.17f, 1e-4f);
    // Looked up by name, since the group is to be gone from the AI as well as from the brain's
    // list.
    EXPECT_EQ(g_pBLAI->FindGroup("Fallen_1"), nullptr);
    AI->Moves.clear();
    Brain->Update_Groups(); // above 30 s: sent to the main group and merged
    ASSERT_EQ(Brain->m_IdleGroups.size(), 1u);
    EXPECT_EQ(g_pBLAI->FindGroup("Back_2"), nullptr);
    // The units outlive their group: the main group, empty until now, holds them in the same
    // order.
    EXPECT_EQ(Main->m_Units, alive);
    ASSERT_EQ(AI->Moves.size(), 1u);
    EXPECT_EQ(AI->Moves[0].Type, 1);
    EXPECT_EQ(AI->Moves[0].Units, alive);
}

TEST_F(BrainGroupsTest, AGivenGroupJoinsTheMainIdleGroup) {
    BLGroup* ghosts = BLScript::GetOrCreateGroup("TimeGhostGenericGroup", 1);
    std::vector<BLUnit*> born = Add(ghosts, 1, 2);
    Brain->GiveGroupMe(ghosts);
    EXPECT_EQ(Main->m_Units, born);

    // This brain has a player but never had Create() called, so it refuses the group: the unit
    // stays where it was and the refusal is logged.
    BLBrain idle;
    idle.SetPlayer(Computer);
    BLGroup* other = BLScript::GetOrCreateGroup("Elsewhere", 1);
    Add(other, 1, 1);
    NewMainLog();
    idle.GiveGroupMe(other);
    EXPECT_EQ(other->m_Units.size(), 1u);
    EXPECT_NE(NewMainLog().find("BLBrain::GiveGroupMe Impossible to transfer group <<Elsewhere>> "
                                "under brain conrtol because brain isn't initialized"),
              std::string::npos);
}

} // namespace
