// The second campaign level's script against the recording doubles: its
// set-up, the checks of every update (captures, build tasks, the Chinese
// production loop), every numbered handler of the level and the saved state.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>

#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Game/Missions/CampaignCalls.h"
#include "Simulation/Core/BL_DeadGroup.h"
#include "Simulation/Core/BL_Event.h"
#include "Simulation/Core/BL_Group.h"
#include "Missions/Campaign/BL_Mission02.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/Frame/BL_UITemplate.h"
#include "Units/Types/BL_BunkerUnit.h"

namespace Mission02TestFile {

namespace {

using namespace CampaignCalls;
using MissionWorld::Append;

// An objective with its description (the objective table's two texts).
std::string Objective(const std::string& k, const std::string& description, bool primary) {
    // The flag is spelled as 1 or 0 because the tests compare whole recorded strings, so one
    // differing character, even a missing comma, fails the comparison.
    return "AddObjective(" + k + "," + description + "," + (primary ? "1" : "0") + ")";
}

// Keeps its trailing separator because file names are appended to it directly, as in the camera
// path that the set-up test expects.
const std::string Dir = "Media\\Levels\\level02\\";
using Rows = std::vector<Row<BLMission02>>;

const List AllGroups = {"Main_Russian", "Main_Chinese", "Cycled",    "BTR1",
                        "BTR2",         "Base",         "ChOnBase",  "InBunker_01",
                        "InBunker_02",  "InBunker_03",  "Turtles_1", "AttackAfterEP",
                        "Rand_Attack",  "LastAttack01"};
const List AllBuildings = {"Zavod",     "BunkerV01", "BunkerV02", "BunkerV03",
                           "BunkerV04", "Barrack",   "Factory"};

// Distinct objective indices (m_nObjN is 100 + N), so a test sees which one
// is marked.
void NumberObjectives(BLMission02& m) {
    // The position in this array decides the number: m_nObj1 gets 101 and m_nObj9 gets 109. An
    // expected Done(103) therefore means that the handler closed m_nObj3. A handler that gives an
    // objective overwrites its number with a new index.
    int* objectives[] = {&m.m_nObj1, &m.m_nObj2, &m.m_nObj3, &m.m_nObj4, &m.m_nObj5,
                         &m.m_nObj6, &m.m_nObj7, &m.m_nObj8, &m.m_nObj9};
    for (int i = 0; i < 9; ++i)
        *objectives[i] = 101 + i;
}

// Lists are compared in order, so the script has to place these orders in exactly this sequence.
// The whole batch costs 500 minerals, which the production test checks through the player's
// remaining money.
const List Orders = {
    "OrderUnit(3,Barrack,ChineseInfantry,Cycled)", "OrderUnit(1,Factory,ChineseWhitetiger,Cycled)",
    "OrderUnit(4,Barrack,ChineseInfantry,Cycled)", "OrderUnit(2,Barrack,ChineseGrenade,Cycled)"};
const std::string CycledAttack = AttackMove("Cycled", "10971 1816 34866");

// Registers groups and buildings by name with the doubles and owns the objects behind them. The
// doubles and the AI lists hold raw pointers only, so whatever a test registers has to outlive its
// use there or be taken out first.
class Mission02Test : public MissionWorld::Fixture {
protected:
    // Starts every test in a quiet state: player 1 has no money and the groups hold no units, so
    // production neither orders nor attacks, and all buildings are on side 0, so nothing counts as
    // captured. A test then changes only what it is about.
    Mission02Test() {
        Process.m_iHumansPlayerNumber = 0;
        Process.m_iDemonsPlayerNumber = 1;
        Process.GetPlayer(1)->SetMinerals(0);
        g_GameSettings.LevelDir = Dir;
        Groups(AllGroups);
        for (const std::string& name : AllBuildings)
            AddBuilding(name, 0);
    }
    // This body runs before the members are destroyed, so the raw pointers leave the shared
    // registries while the units and bunkers still exist. The events and dead groups were locals
    // of a test body that has already ended, so here their pointers may only be dropped, not
    // followed.
    ~Mission02Test() override {
        AI->m_Events.clear();
        AI->m_DeadGroups.clear();
        MissionDoubles::Buildings().clear();
        for (auto& [name, group] : MissionDoubles::Groups())
            group->m_Units.clear();
    }
    // Bunkers stand in for every building: the script reads only the side.
    void AddBuilding(const std::string& name, int side) {
        auto building = std::make_unique<BLBunkerUnit>();
        building->m_sBuildingName = name;
        building->enCombatSide = side;
        // The raw pointer is taken before the move below, which leaves the local empty. If the
        // name is already in use, the registry is switched to the new building before the old one
        // is destroyed.
        MissionDoubles::Buildings()[name] = building.get();
        Buildings[name] = std::move(building);
    }
    // The name must belong to a building that is still present: at() throws for one that was never
    // added or has been removed.
    void Side(const std::string& name, int side) { Buildings.at(name)->enCombatSide = side; }
    void RemoveBuilding(const std::string& name) {
        // The registry entry goes first, so it never points at a destroyed building. Erasing an
        // absent name does nothing, which the village test relies on when it removes a bunker that
        // the previous row already left out.
        MissionDoubles::Buildings().erase(name);
        Buildings.erase(name);
    }
    // The group holds n more units of the type.
    void Give(const std::string& group, int type, int n) {
        // Units are added to those already there, so a test that needs an exact count must clear
        // the group first. Clearing a group drops only its pointers; the units themselves live
        // until the fixture ends.
        for (int i = 0; i < n; ++i) {
            auto unit = std::make_unique<BLUnit>();
            unit->m_iUnitType = type;
            MissionDoubles::Groups().at(group)->m_Units.push_back(unit.get());
            Units.push_back(std::move(unit));
        }
    }

    std::map<std::string, std::unique_ptr<BLBunkerUnit>> Buildings;
    // Growing this vector moves the owning pointers but not the units, so the raw pointers held by
    // the groups stay valid.
    std::vector<std::unique_ptr<BLUnit>> Units;
};

TEST_F(Mission02Test, InitLandsTheCarriersAndLocksTheClasses) {
    BLMission02 mission;
    mission.Init();
    const List expected = {"SetMainGroup(Main_Russian,0)",
                           "SetMainGroup(Main_Chinese,1)",
                           Bind("Main_Chinese", 1, 1),
                           Bind("Cycled", 1, 1),
                           Minerals(1800, 0),
                           Minerals(1200, 1),
                           Bind("BTR1", 0, 0),
                           "GroupPutIntoTransport(BTR1)",
                           Bind("BTR2", 0, 0),
                           "GroupPutIntoTransport(BTR2)",
                           Timed("Loading"),
                           "StartCameraPath(" + Dir + "Camera_Path_0.xml)"};
    // Take returns the calls recorded since the previous Take and empties the record. Tests
    // therefore also call it just to discard the output of their preparation.
    EXPECT_EQ(MissionDoubles::Take(), expected);
    const BLPlayer* player = Process.GetPlayer(0);
    // Each class is checked both ways: a listed one must be disabled and marked as overlaid by the
    // script, and every other one must be enabled and unmarked. Locking one class too many fails
    // just like forgetting one.
    const std::set<int> lockedClasses = {1, 2, 8, 10, 11, 14, 15, 23};
    for (int type = 0; type < BLPlayer::NumUnitClasses; ++type) {
        const bool locked = lockedClasses.count(type) != 0;
        EXPECT_EQ(player->m_UnitClasses[type].IsEnabled, !locked) << type;
        EXPECT_EQ(player->m_UnitClasses[type].IsScriptOverlay, locked) << type;
    }
    const std::set<int> lockedUpgrades = {5, 6, 7, 11, 12, 13, 15};
    for (int type = 0; type < BLPlayer::NumUpgrades; ++type)
        EXPECT_EQ(player->m_Upgrades[type].IsEnabled, lockedUpgrades.count(type) == 0) << type;
    // Objectives not yet given are -1, which marking done ignores.
    EXPECT_EQ(mission.m_nObj1, -1);
    EXPECT_EQ(mission.m_nObj9, -1);
}

TEST_F(Mission02Test, TheChineseProductionSpendsAndAttacksWhenLargeEnough) {
    // The rows sit on both limits. Orders need more than 2500 minerals: 2501 buys the batch and
    // leaves 2001, while 2500 buys nothing. The attack needs at least 8 units in Cycled: 7 stay at
    // home and 8 march. The two conditions are independent, so either, both or neither may apply.
    const struct {
        int Minerals, Cycled;
        bool Orders, Attacks;
        int Left;
    } cases[] = {
        {3000, 0, true, false, 2500},  {2600, 0, true, false, 2100}, {2501, 7, true, false, 2001},
        {2500, 7, false, false, 2500}, {2400, 8, false, true, 2400}, {3000, 7, true, false, 2500},
        {3000, 8, true, true, 2500},   {3000, 12, true, true, 2500},
    };
    for (const auto& c : cases) {
        // Without this the counts would add up over the rows: the two rows with 7 units would make
        // 14 by the second one, and the group would attack where no attack is expected.
        MissionDoubles::Groups().at("Cycled")->m_Units.clear();
        Give("Cycled", 26, c.Cycled);
        Process.GetPlayer(1)->SetMinerals(c.Minerals);
        BLMission02 mission;
        mission.Update();
        List expected;
        // When both apply, the orders are recorded before the attack, so the expected list is
        // built in that order.
        if (c.Orders)
            expected = Orders;
        if (c.Attacks)
            expected.push_back(CycledAttack);
        EXPECT_EQ(MissionDoubles::Take(), expected) << c.Minerals << " " << c.Cycled;
        EXPECT_EQ(Process.GetPlayer(1)->GetMinerals(), c.Left) << c.Minerals;
        // Never disarmed: the next update orders again while the money lasts,
        // and sends the group again.
        mission.Update();
        // Every Left in the table is 2500 or less, so the second update expects no orders here. A
        // row starting with 3001 would leave 2501 and expect a second batch.
        List again = c.Left > 2500 ? Orders : List{};
        if (c.Attacks)
            again.push_back(CycledAttack);
        EXPECT_EQ(MissionDoubles::Take(), again) << c.Minerals;
    }
    Process.GetPlayer(1)->SetMinerals(0);
}

TEST_F(Mission02Test, TheFactoryPaysOnceWhenItIsRussian) {
    BLMission02 mission;
    NumberObjectives(mission);
    mission.Update();
    // The factory changes sides before its check is armed. The update has to ignore that, because
    // the reward depends on the flag as well as on the side.
    Side("Zavod", 1);
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty()) << "not armed yet";
    // The next objective given gets this count as its index. Timer 12 therefore stores 7 in
    // m_nObj5 in place of 105, and the reward below must close objective 7. This shows that the
    // script uses the index it was handed.
    MissionDoubles::ObjectiveCount() = 7;
    mission.OnTimer(12);
    MissionDoubles::Take();
    // Back on side 0, the armed check has to wait without paying. Only the later change to side 1
    // may trigger the reward.
    Side("Zavod", 0);
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty());
    Side("Zavod", 1);
    mission.Update();
    EXPECT_EQ(MissionDoubles::Take(), (List{Hint("Level02Msg15"), Minerals(3000, 0), Done(7)}));
    EXPECT_FALSE(mission.m_pConq_zavod);
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty());
    // A missing factory is not captured, and not fatal.
    RemoveBuilding("Zavod");
    BLMission02 other;
    other.m_pConq_zavod = true;
    other.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty());
    // The flag stays set, so the check keeps waiting when the building cannot be found, rather
    // than being used up without a reward.
    EXPECT_TRUE(other.m_pConq_zavod);
}

TEST_F(Mission02Test, TheVillageNeedsAllFourBunkers) {
    // Done(108) is the number that NumberObjectives puts into m_nObj8, the objective for the
    // village.
    const List reward = {Line("Level02Msg23", SecondSpecial), Done(108), Timed("Kolona_msg")};
    const struct {
        int Sides[4]; // -1: the bunker is gone
        // The rows miss the goal in different ways: one bunker still on side 0, one gone, or one
        // on side 2. The last kind shows that a bunker must be on side 1 exactly; being lost by
        // side 0 is not enough.
        bool Rewarded;
    } cases[] = {{{1, 1, 1, 1}, true},   {{1, 1, 1, 0}, false}, {{0, 1, 1, 1}, false},
                 {{1, 1, 1, -1}, false}, {{1, 2, 1, 1}, false}, {{-1, 1, 1, 1}, false}};
    for (const auto& c : cases) {
        for (int i = 0; i < 4; ++i) {
            const std::string name = "BunkerV0" + std::to_string(i + 1);
            // Removed in every row, even when it is added again below, so that a row with -1
            // really runs without the bunker and no side carries over from the row before.
            RemoveBuilding(name);
            if (c.Sides[i] >= 0)
                AddBuilding(name, c.Sides[i]);
        }
        BLMission02 mission;
        NumberObjectives(mission);
        mission.m_pConqVillage = true;
        mission.Update();
        EXPECT_EQ(MissionDoubles::Take(), c.Rewarded ? reward : List{}) << c.Sides[3];
        // A reward clears the flag, while an incomplete capture leaves it armed. The second update
        // is silent in both cases: either the reward is spent or the condition still fails.
        EXPECT_EQ(mission.m_pConqVillage, !c.Rewarded);
        mission.Update();
        EXPECT_TRUE(MissionDoubles::Take().empty());
    }
}

// Shared by two tests, because the same reward can come from the build check in Update or from
// timer 10. Done(103) holds only while m_nObj3 has the number set by NumberObjectives.
const List InfantryReward = {Hint("Level02Msg10"), Done(103), Timed("TaskBMP"),
                             Event("ActivateBridge")};
// The counterpart for timer 11, with Done(104) from m_nObj4. BTR1 joins Main_Russian before that
// group is bound again, and the list comparison fixes this order.
const List CarrierReward = {Hint("Level02Msg12"), Done(104), Timed("Laboratory"),
                            Join("Main_Russian", "BTR1"), Bind("Main_Russian", 1, 0)};
const List PowerReward = {Hint("Level02Msg21"), Done(102), Timed("TaskInfantries"),
                          AttackMove("AttackAfterEP", "6722 600 32667")};

TEST_F(Mission02Test, BuildTasksAreRewardedOnceWhenTheUnitIsThere) {
    const struct {
        // A pointer to member lets one loop arm, read and check a different flag in each row.
        bool BLMission02::*Flag;
        const char* Group;
        int Type, Other;
        const List* Reward;
    } tasks[] = {{&BLMission02::m_pTaskBuildInfantry, "Main_Russian", 0, 7, &InfantryReward},
                 {&BLMission02::m_pTaskBuildBMP, "Main_Russian", 7, 0, &CarrierReward},
                 {&BLMission02::m_pTaskBuildPS, "Base", 22, 0, &PowerReward}};
    for (const auto& t : tasks) {
        // The first two rows share Main_Russian. The first leaves three units of type 7 in it,
        // which is just what the second waits for, so without clearing the second would be
        // rewarded too early.
        for (auto& [name, group] : MissionDoubles::Groups())
            group->m_Units.clear();
        BLMission02 mission;
        NumberObjectives(mission);
        mission.*t.Flag = true;
        Give(t.Group, t.Other, 3); // other types do not count
        // In the first row the group now holds type 7, which would satisfy the carrier check.
        // Nothing may be recorded, because only the row's own flag is armed.
        mission.Update();
        EXPECT_TRUE(MissionDoubles::Take().empty()) << t.Type;
        Give(t.Group, t.Type, 1);
        mission.Update();
        EXPECT_EQ(MissionDoubles::Take(), *t.Reward) << t.Type;
        EXPECT_FALSE(mission.*t.Flag);
        // The unit is still in the group, so only the cleared flag keeps the reward from being
        // paid again.
        mission.Update();
        EXPECT_TRUE(MissionDoubles::Take().empty()) << t.Type;
    }
}

TEST_F(Mission02Test, TimerRewardsDisarmTheirBuildChecks) {
    for (const auto& [timer, reward] :
         {std::pair{10, &InfantryReward}, std::pair{11, &CarrierReward}}) {
        BLMission02 mission;
        NumberObjectives(mission);
        mission.OnTimer(timer - 2); // 8 and 9 arm the checks and give the objectives
        // Timers 8 and 9 store a fresh index in the objective they give. The known numbers are put
        // back so that the shared reward lists, with Done(103) and Done(104), still match.
        mission.m_nObj3 = 103;
        mission.m_nObj4 = 104;
        MissionDoubles::Take();
        mission.OnTimer(timer);
        EXPECT_EQ(MissionDoubles::Take(), *reward) << timer;
        // Both wanted types are present, so a check left armed by the timer would pay a second
        // time in the update below.
        Give("Main_Russian", 0, 1);
        Give("Main_Russian", 7, 1);
        mission.Update();
        EXPECT_TRUE(MissionDoubles::Take().empty()) << "the reward comes once, timer " << timer;
        MissionDoubles::Groups().at("Main_Russian")->m_Units.clear();
    }
}

// Events 2 and 4 expect the same calls. They differ in which bridge event they switch off, which
// leaves no trace in the recorded calls and is tested separately below.
const List Garrisons = {Bind("InBunker_01", 1, 1), Send("InBunker_01", "BunkerV01"),
                        Bind("InBunker_02", 1, 1), Send("InBunker_02", "BunkerV02"),
                        Bind("InBunker_03", 1, 1), Send("InBunker_03", "BunkerV03"),
                        Timed("RandomAttacks")};

TEST_F(Mission02Test, EventsDoWhatTheLevelsStoryNeeds) {
    // Each row pairs a number with the exact calls its handler must record. The rows 0, 6 and -1,
    // on either side of the handled range, have to record nothing.
    RunRows<BLMission02>(
        &BLMission02::OnEvent,
        {
            {1, {Bind("Base", 1), Watch("Base")}},
            {2, Garrisons},
            {3,
             {ActionOff("KolonaMove"), Reset("Turtles_1"), Line("Level02Msg25", SecondSpecial),
              Timed("LastTask")}},
            {4, Garrisons},
            {5, {Line("Level02Msg27", SecondSpecial), Done(109), Timed("Victory")}},
            {0, {}},
            {6, {}},
            {-1, {}},
        },
        "event", NumberObjectives);
}

TEST_F(Mission02Test, EventsSwitchTheirBridgeAndWatcherOff) {
    BLEvent early, late;
    // The two names differ only in the trailing underscore. Event 2 must stop this one and leave
    // the other running, so a lookup that matched only the beginning of a name would fail here.
    early.m_sName = "ActivateBridge_";
    late.m_sName = "ActivateBridge";
    BLDeadGroup turtles;
    turtles.m_sName = "Turtles_1";
    AI->m_Events = {&early, &late};
    AI->m_DeadGroups = {&turtles};
    for (BLEvent* e : {&early, &late}) {
        // Both flags start set, so that the checks below see them being cleared and not merely
        // their initial state.
        e->m_bActive = true;
        e->m_bPending = true;
    }
    turtles.m_bActive = true;
    BLMission02 mission;
    mission.OnEvent(2);
    EXPECT_FALSE(early.m_bActive);
    EXPECT_FALSE(early.m_bPending);
    EXPECT_TRUE(late.m_bActive);
    mission.OnEvent(4);
    EXPECT_FALSE(late.m_bActive);
    EXPECT_FALSE(late.m_bPending);
    mission.OnEvent(3);
    EXPECT_FALSE(turtles.m_bActive);
    // A missing bunker gets no garrison and stops nothing.
    RemoveBuilding("BunkerV02");
    MissionDoubles::Take();
    mission.OnEvent(2);
    const List calls = MissionDoubles::Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), Send("InBunker_02", "BunkerV02")), 0);
    // The last call of the list is still made, which shows that the handler carried on past the
    // missing bunker to the end.
    EXPECT_EQ(calls.back(), Timed("RandomAttacks"));
}

TEST_F(Mission02Test, DeadGroupsDoWhatTheLevelsStoryNeeds) {
    // Row 4 closes one objective and opens another: Done(107) uses the number in m_nObj7, while
    // the index of the newly given objective goes into m_nObj9, the field named at the end of the
    // row.
    RunRows<BLMission02>(
        &BLMission02::OnDeadGroup,
        {
            {1, {Hint("Level02Msg07"), Bind("Base", 1), Watch("Base"), Done(101), Timed("Task_2")}},
            {2, {Hint("Level02Msg08"), Timed("Lose")}},
            {3, {Done(106), Timed("LastTask")}},
            {4,
             {Done(107), Line("Level02Msg20", 4), Objective("Level02Task09", "Level02Msg28", true),
              Event("gg"), "MinimapSignal(12,10817,1920,18,0.3)",
              "AddObjectiveMarker(7,10917 800 1920)"},
             &BLMission02::m_nObj9},
            {0, {}},
            {5, {}},
        },
        "dead group", NumberObjectives);
}

TEST_F(Mission02Test, TimedEventsDoWhatTheLevelsStoryNeeds) {
    // The reset has to come before units are added, because the same group serves every wave. The
    // last two type slots are empty with a count of 0, and they still appear in the recorded text.
    // Joining Main_Chinese comes last, after the attack order.
    List wave = {Reset("Rand_Attack"),
                 "GetOrCreateGroup(Rand_Attack,1)",
                 "AddUnitsToGroup(Rand_Attack,ChineseInfantry*8 ChineseGrenade*4 ChineseTurtle*1 "
                 "*0 *0)",
                 "PlaceGroupToSpawnPoint(Rand_Attack,ChSp01)",
                 Bind("Rand_Attack", 1, 1),
                 AttackMove("Rand_Attack", "6722 600 32667"),
                 Join("Main_Chinese", "Rand_Attack")};
    // A handler that starts another timer only leaves a Timed call in the record; the next handler
    // does not run, so each step of the story is tested alone. Rows that give an objective also
    // name the field that must receive its index. The rows 0, 25 and -3 have to do nothing.
    RunRows<BLMission02>(
        &BLMission02::OnTimer,
        {
            {1, {Action("BTR1move"), Action("BTR2move"), Timed("Unloading")}},
            {2,
             {ActionOff("BTR1move"), ActionOff("BTR2move"), "GroupUnloadTransports(BTR1)",
              "GroupUnloadTransports(BTR2)", Line("Level02Msg01", SecondSpecial),
              Timed("Speaking_1_1")}},
            {3,
             {Line("Level02Msg02", 4), Bind("Base", 0, 0), Watch("Base"), Bind("ChOnBase", 1, 1),
              Timed("Speaking_1_2")}},
            {4,
             {Line("Level02Msg03", SecondSpecial), Bind("BTR1", 1), Bind("BTR2", 1),
              Timed("Task_1")}},
            {5,
             {Line("Level02Msg04", 4), Objective("Level02Task01", "Level02Msg29", true),
              Bind("Main_Russian", 1, 0), Join("BTR1", "BTR2"), Watch("ChOnBase"),
              Event("ActivateBridge_"), Timed("Speaking_1_3")},
             &BLMission02::m_nObj1},
            {6,
             {Hint("Level02Msg06"), Objective("Level02Task02", "Level02Msg06", true)},
             &BLMission02::m_nObj2},
            {7, {"GameOver(1)"}},
            {8,
             {Hint("Level02Msg09"), Objective("Level02Task03", "Level02Msg09", true)},
             &BLMission02::m_nObj3},
            {9,
             {Hint("Level02Msg11"), Objective("Level02Task04", "Level02Msg11", true),
              Timed("Speaking_2_1")},
             &BLMission02::m_nObj4},
            {10, InfantryReward},
            {11, CarrierReward},
            {12,
             {Line("Level02Msg13", FirstSpecial), Objective("Level02Task05", "Level02Msg14", false),
              "AddObjectiveMarker(7,58076 0 51100)", Timed("ConquestVillage")},
             &BLMission02::m_nObj5},
            {13,
             {Line("Level02Msg16", SecondSpecial),
              Objective("Level02Task06", "Level02Msg34", false), Action("KolonaMove", 1),
              Watch("Turtles_1"), Event("Escape"), Timed("Research")},
             &BLMission02::m_nObj6},
            {14, wave},
            {15,
             {Line("Level02Msg18", 4), Action("LastAttack01"), Watch("LastAttack01"),
              Timed("AirStrike", true)}},
            {16, {"GameOver(0)"}},
            {17,
             {Line("Level02Msg22", 4), Objective("Level02Task08", "Level02Msg22", true)},
             &BLMission02::m_nObj8},
            {18, {Hint("Level02Msg24")}},
            {19,
             {Line("Level02Msg17", SecondSpecial), Objective("Level02Task07", "Level02Msg19", true),
              Timed("Call")},
             &BLMission02::m_nObj7},
            {20, {"ApplyAirStrikeToSpawnPoint(SP_Booms,3000,10,1)"}},
            {21, {Line("Level02Msg30", SecondSpecial)}},
            {22, {Line("Level02Msg31", 17), Timed("Speaking_2_2")}},
            {23, {Line("Level02Msg32", 4), Timed("Speaking_2_3")}},
            {24, {Line("Level02Msg33", 17)}},
            {0, {}},
            {25, {}},
            {-3, {}},
        },
        "timer", NumberObjectives);
}

TEST_F(Mission02Test, TimersArmTheChecksAndTimer18GivesTheUpgradeBack) {
    // Each of these timers also gives the objective that its check later closes: timer 12, for
    // example, fills m_nObj5 and arms the factory check. Arming leaves no recorded call, so the
    // table of timed events cannot show it.
    const struct {
        int Timer;
        bool BLMission02::*Flag;
    } arming[] = {{6, &BLMission02::m_pTaskBuildPS},
                  {8, &BLMission02::m_pTaskBuildInfantry},
                  {9, &BLMission02::m_pTaskBuildBMP},
                  {12, &BLMission02::m_pConq_zavod},
                  {17, &BLMission02::m_pConqVillage}};
    for (const auto& a : arming) {
        BLMission02 mission;
        mission.OnTimer(a.Timer);
        EXPECT_TRUE(mission.*a.Flag) << a.Timer;
    }
    BLMission02 mission;
    // Init is what locks upgrade 5, so it has to run before timer 18 can be seen to release it.
    // Upgrade 6 must stay locked afterwards, which shows that only the one upgrade is given back.
    mission.Init();
    EXPECT_FALSE(Process.GetPlayer(0)->m_Upgrades[5].IsEnabled);
    mission.OnTimer(18);
    EXPECT_TRUE(Process.GetPlayer(0)->m_Upgrades[5].IsEnabled);
    EXPECT_FALSE(Process.GetPlayer(0)->m_Upgrades[6].IsEnabled);
}

TEST_F(Mission02Test, TheSecondWaveReusesItsGroupAfterAReset) {
    BLMission02 mission;
    mission.OnTimer(14);
    MissionDoubles::Take();
    // Puts the group into the state of a wave already in play. Adding units to it without a reset
    // would then record the fatal call that the last check looks for.
    MissionDoubles::Groups()["Rand_Attack"]->m_iMode = BLOwnership::OtherCounted;
    mission.OnTimer(14);
    const List calls = MissionDoubles::Take();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), Reset("Rand_Attack"));
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Fatal(AddUnits to active group)"), 0);
}

TEST_F(Mission02Test, ASaveInTheMiddleRestoresEveryVariable) {
    BLMission02 mission;
    mission.Init();
    // These timers fill objectives 1 to 5 and 8 and arm all the checks; dead group 4 adds
    // objective 9. Objectives 6 and 7 stay at -1, so the save holds both given and open ones.
    for (int timer : {5, 6, 8, 9, 12, 17})
        mission.OnTimer(timer);
    mission.OnDeadGroup(4);
    // One flag is cleared while the other four stay set, so a load that gave all flags the same
    // value would be noticed.
    mission.m_pTaskBuildBMP = false;
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    doc->SetRoot(doc->CreateNode("Mission"));
    mission.SaveState(doc->GetRoot("Mission"));
    MissionDoubles::Take();
    BLMission02 loaded;
    // SaveState receives the Mission node and puts its own MissionState child under it, while
    // LoadState expects that child directly. Init is not called on the loaded mission, so its
    // values have to come from the document.
    loaded.LoadState(doc->GetRoot("Mission")->FindChild("MissionState"));
    // Without this check two null pointers would compare equal, and a group lost in saving would
    // go unnoticed.
    ASSERT_NE(mission.m_pGroup1, nullptr);
    EXPECT_EQ(loaded.m_pGroup1, mission.m_pGroup1);
    EXPECT_EQ(loaded.m_pGroup2, mission.m_pGroup2);
    const int BLMission02::*objectives[] = {
        &BLMission02::m_nObj1, &BLMission02::m_nObj2, &BLMission02::m_nObj3,
        &BLMission02::m_nObj4, &BLMission02::m_nObj5, &BLMission02::m_nObj6,
        &BLMission02::m_nObj7, &BLMission02::m_nObj8, &BLMission02::m_nObj9};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(loaded.*objectives[i], mission.*objectives[i]) << i;
    const bool BLMission02::*flags[] = {
        &BLMission02::m_pConq_zavod, &BLMission02::m_pTaskBuildInfantry,
        &BLMission02::m_pTaskBuildBMP, &BLMission02::m_pTaskBuildPS, &BLMission02::m_pConqVillage};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(loaded.*flags[i], mission.*flags[i]) << i;
    // The run goes on the same: the armed factory check fires with the
    // objective given before the save.
    Side("Zavod", 1);
    // Several checks are armed after loading, but the groups are empty and the bunkers are still
    // on side 0, so only the factory reward may appear.
    loaded.Update();
    EXPECT_EQ(MissionDoubles::Take(),
              (List{Hint("Level02Msg15"), Minerals(3000, 0), Done(mission.m_nObj5)}));
}

// Every key the level shows is in the game's templates file: a missing one
// would stop the game when the story reaches it.
TEST(Mission02Texts, EveryShownKeyIsInTheTemplatesFile) {
    // Builds Level02Msg01 to Level02Msg34 without 05 and 26, the two numbers that no expected call
    // above uses. With the nine task keys that makes 41 keys. A new text in the level has to be
    // covered by these ranges to be checked.
    std::vector<std::string> keys = MissionWorld::NumberedKeys("Level02Msg%02d", 1, 34, {5, 26});
    MissionWorld::Append(keys, MissionWorld::NumberedKeys("Level02Task%02d", 1, 9));
    MissionWorld::ExpectKeysInTemplates(keys);
}

} // namespace

} // namespace Mission02TestFile
