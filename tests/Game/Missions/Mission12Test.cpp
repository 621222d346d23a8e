// The twelfth campaign level's script against the recording doubles: its
// set-up, the checks of every update (the anti-aircraft reward, the camp
// victory, the hero, the reinforcement, the civilians), the dragon launches,
// every numbered handler of the level and the saved state.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Game/Missions/LateCampaignCalls.h"
#include "Simulation/Core/BL_Group.h"
#include "Missions/Campaign/BL_Mission12.h"
#include "System/Win32.h"

namespace Mission12TestFile {

namespace {

using namespace CampaignCalls;
using namespace LateCampaignCalls;
using MissionWorld::Append;

// Used twice, as the level directory given to the game settings and as the prefix of the expected
// camera paths, so both must stay the same string.
const std::string Dir = "Media\\Levels\\level12\\";

// Unlike in level 11, "Reinforce" exists from the start here, and so even the first reinforcement
// is expected to begin with a reset.
const List AllGroups = {
    "Rus_main",      "Rus_a",         "Rus_snipers",     "Rus_prisoners", "Rus_civils",
    "Rus_mines",     "Chi_post_1",    "Chi_post_12",     "Chi_post_23",   "Chi_aa_post_1",
    "Chi_aa_post_2", "Chi_aa_post_3", "Chi_tech_hold",   "Chi_dragon_1",  "Chi_dragon_2",
    "Chi_dragon_3",  "Chi_dragon_4",  "Chi_base_tigers", "Chi_base_bmps", "Chi_base_infantry",
    "Chi_medic_1",   "Chi_medic_2",   "Chi_medic_3",     "Reinforce",     "Rus_base"};

// Unit types the script looks for: Civil among Rus_civils when the camp falls, Ivan and Shershen
// in Rus_main at the update.
constexpr int Civil = 3, Ivan = 4, Shershen = 10;

// Distinct numbers from 101 to 106 reveal which field a handler used. Done(103) in the
// anti-aircraft reward, for instance, can come from m_Obj3 alone, as 101 + 2 = 103.
void NumberObjectives(BLMission12& m) {
    int* objectives[] = {&m.m_Obj1, &m.m_Obj2, &m.m_Obj3, &m.m_Obj4, &m.m_Obj5, &m.m_Obj6};
    for (int i = 0; i < 6; ++i)
        *objectives[i] = 101 + i;
}

// Level 12 in a quiet state: with the hero and a Shershen in the main force, an update of a fresh
// mission records nothing. Tests then take units away or call handlers to trigger a single check.
class Mission12Test : public MissionWorld::Fixture {
protected:
    // Player 0 is the human and player 1 the computer, matching the player numbers in the expected
    // calls. The groups must be created before Give is used, because Give looks them up with at().
    Mission12Test() {
        Process.m_iHumansPlayerNumber = 0;
        Process.m_iDemonsPlayerNumber = 1;
        g_GameSettings.LevelDir = Dir;
        Groups(AllGroups);
        Give("Rus_main", Ivan);
        Give("Rus_main", Shershen);
    }
    // The groups keep raw pointers to units owned by Owned, which is destroyed straight after this
    // body. Clearing the lists here keeps the groups from pointing at freed units.
    ~Mission12Test() override {
        for (auto& [name, group] : MissionDoubles::Groups())
            group->m_Units.clear();
    }
    // Ownership stays with Owned while the group sees a raw pointer, which remains valid when the
    // vector grows. No position is set, since no check tested here depends on where a unit stands.
    BLUnit* Give(const std::string& group, int type) {
        auto unit = std::make_unique<BLUnit>();
        unit->m_iUnitType = type;
        MissionDoubles::Groups().at(group)->m_Units.push_back(unit.get());
        Owned.push_back(std::move(unit));
        return Owned.back().get();
    }
    // Removes units from the group's list and leaves them alive in Owned. To the script this looks
    // like a loss, as it searches the list by type.
    void Strip(const std::string& group, int type) {
        std::erase_if(MissionDoubles::Groups().at(group)->m_Units,
                      [type](const BLUnit* u) { return u->m_iUnitType == type; });
    }

    std::vector<std::unique_ptr<BLUnit>> Owned;
};

// The comparison covers the order as well as the calls: the groups are bound before they are held
// or moved, and the two tasks are given before the markers that use their numbers.
TEST_F(Mission12Test, InitSetsUpTheOpening) {
    BLMission12 mission;
    mission.Init();
    const List expected = {Bind("Rus_main", 1),
                           Bind("Rus_a", 1),
                           Bind("Chi_post_1", 0),
                           Bind("Chi_post_12", 0),
                           Bind("Chi_post_23", 0),
                           Bind("Chi_aa_post_1", 0),
                           Bind("Chi_tech_hold", 0),
                           "GroupHold(Chi_tech_hold)",
                           Watch("DG_rus_main"),
                           "StartCameraPath(" + Dir + "Camera_Path_Start.xml)",
                           Move("Rus_main", "18297 570 66602"),
                           Move("Rus_a", "19097 570 66725"),
                           Watch("DG_aa_post_1"),
                           Timed("ET_inbox"),
                           Task("Level12Task01", "Level12Descr01"),
                           Mark(0, "32061 1800 13555"),
                           Task("Level01Task07", "Level01Msg40"),
                           Mark(1, "37500 1400 74500"),
                           Bind("Rus_base", 0),
                           Timed("ET_dragons"),
                           Minerals(2000, 0),
                           Reveal("21000,62000,6000,5")};
    EXPECT_EQ(MissionDoubles::Take(), expected);
    // The two objectives of the opening get 0 and 1 in the order they are given, yet the second
    // one is kept in m_Obj6 and not in m_Obj2.
    EXPECT_EQ(mission.m_Obj1, 0);
    EXPECT_EQ(mission.m_Obj6, 1);
    // The others wait for their handlers; marking them done changes nothing.
    for (int index : {mission.m_Obj2, mission.m_Obj3, mission.m_Obj4, mission.m_Obj5})
        EXPECT_EQ(index, -1);
}

// Dead groups 2, 3 and 4 each just raise a flag, and the update gives the reward when all three
// are up. b_aa_once then blocks it, as the flags stay raised and would otherwise pay out on every
// later update.
TEST_F(Mission12Test, TheAntiAircraftRewardComesOnceAfterTheThirdPostInAnyOrder) {
    const List reward = {
        Line("Level12Msg11", 4),     "EnableUpgrade(3)", Task("Level12Task05", "Level12Descr05"),
        Mark(7, "32061 1800 13555"), Done(103),          Timed("ET_wall_elena")};
    // Three orders, each ending with a different post, so no single handler can be the one that
    // gives the reward.
    int orders[][3] = {{2, 3, 4}, {4, 2, 3}, {3, 4, 2}};
    for (auto& order : orders) {
        BLMission12 mission;
        NumberObjectives(mission);
        // Set again for each mission, because giving the reward's task uses up a number. Without
        // it the second round would no longer get 7.
        MissionDoubles::ObjectiveCount() = 7;
        // The update runs before each post falls, so silence is checked after 0, 1 and 2 posts.
        // The update after the loop is the first to see all three flags.
        for (int i = 0; i < 3; ++i) {
            mission.Update();
            EXPECT_TRUE(MissionDoubles::Take().empty()) << "after " << i << " posts";
            mission.OnDeadGroup(order[i]);
        }
        mission.Update();
        EXPECT_EQ(MissionDoubles::Take(), reward) << order[0];
        EXPECT_EQ(mission.m_Obj5, 7);
        EXPECT_TRUE(mission.b_aa_once);
        // A repeated report of a fallen post must not reopen the reward.
        mission.OnDeadGroup(order[0]);
        mission.Update();
        EXPECT_TRUE(MissionDoubles::Take().empty());
    }
}

// Dead groups 8 and 9 set one flag each and record nothing themselves; the update ends the mission
// once both are set. Both orders are tried, so neither handler may assume that it comes second.
TEST_F(Mission12Test, TheCampFallsOnceWhicheverOfItsTwoWatchersFiresFirst) {
    for (auto order : {std::pair{8, 9}, std::pair{9, 8}}) {
        BLMission12 mission;
        mission.OnDeadGroup(order.first);
        mission.Update();
        EXPECT_TRUE(MissionDoubles::Take().empty()) << order.first;
        mission.OnDeadGroup(order.second);
        mission.Update();
        // The extra update is taken together with the one before it. A single GameOver(0) in the
        // record shows that b_win stops the repeat.
        mission.Update();
        EXPECT_EQ(MissionDoubles::Take(), List{"GameOver(0)"}) << order.first;
        EXPECT_TRUE(mission.b_win);
    }
}

// Unlike in level 11, no event has to come first: the hero is looked for from the first update on.
TEST_F(Mission12Test, TheHerosDeathIsToldOnce) {
    BLMission12 mission;
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty());
    Strip("Rus_main", Ivan);
    mission.Update();
    EXPECT_EQ(MissionDoubles::Take(), (List{Hint("Level07Msg20"), Timed("ET_ivan_dead")}));
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty());
    // The flag works the other way round from what its name suggests: it stays true while the
    // death is still to be told and drops to false once it has been.
    EXPECT_FALSE(mission.b_idead);
}

// One reinforcement in full. The new Shershen joins the main force and gets its orders in the same
// update, so the timer started here has nothing left to do but re-arm the check.
List Reinforcement() {
    return {Hint("Level01Msg21"),
            Signal(4, "34156,74023"),
            Reset("Reinforce"),
            Create("Reinforce", 0),
            Units("Reinforce", "RussianShershen*1 *0 *0 *0 *0"),
            Place("Reinforce", "SP_reinforce"),
            Bind("Reinforce", 1),
            Timed("ET_10sec"),
            Join("Rus_main", "Reinforce"),
            AttackMove("Reinforce", "35156 1400 57023")};
}

// The check needs both b_10sec and a main force without a Shershen. The flag is down at the start,
// is raised by timer 3 or 21, and is lowered by each reinforcement.
TEST_F(Mission12Test, AShershenComesOnlyWhileTheCheckIsArmed) {
    BLMission12 mission;
    Strip("Rus_main", Shershen);
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty()) << "not armed at the start";
    // Timer 3 arms it (and does its own work); timer 21 re-arms it.
    mission.OnTimer(3);
    MissionDoubles::Take();
    // In each round the first update sends a Shershen and disarms, the second finds the check
    // disarmed, and timer 21 arms it for the next round. The unit type is still missing from the
    // main force, as the doubles only record the join.
    for (int wave = 0; wave < 3; ++wave) {
        mission.Update();
        EXPECT_EQ(MissionDoubles::Take(), Reinforcement()) << wave;
        EXPECT_FALSE(mission.b_10sec);
        mission.Update();
        EXPECT_TRUE(MissionDoubles::Take().empty());
        mission.OnTimer(21);
    }
    // With a Shershen in the column none comes.
    Give("Rus_main", Shershen);
    // The last timer 21 left the check armed, so the Shershen just added is the sole reason for
    // the silence.
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty());
}

// Two things must hold together, b_cup raised by timer 8 and a civilian with m_bHidden set. Each
// is tried alone first and must leave the update silent.
TEST_F(Mission12Test, TheCiviliansCheckFiresOnTheFirstFrozenCivilianAfterTimer8) {
    BLMission12 mission;
    BLUnit* civilian = Give("Rus_civils", 3);
    // Hidden before the check is armed: if the update ignored b_cup, it would fire here.
    civilian->m_bHidden = true;
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty()) << "not armed before timer 8";
    // Shown again before timer 8, so that arming the check is not enough by itself.
    civilian->m_bHidden = false;
    mission.OnTimer(8);
    MissionDoubles::Take();
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty()) << "nobody frozen yet";
    civilian->m_bHidden = true;
    mission.Update();
    EXPECT_EQ(MissionDoubles::Take(),
              (List{Timed("ET_win"), "StartCameraPath(" + Dir + "Camera_Path_camp.xml)"}));
    // The civilian is still hidden, so the check must have switched itself off after firing.
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty());
}

// The three arrays belong together by index: a draw of 2 means Chi_dragon_4, SP_dra_12 and
// A_dragon_12. One mission goes through all seeds, since b_dra has to carry over from one launch
// to the next.
TEST_F(Mission12Test, OnlyTheFirstDragonLaunchMakesADragon) {
    const char* groups[] = {"Chi_dragon_1", "Chi_dragon_2", "Chi_dragon_4"};
    const char* points[] = {"SP_dra_7", "SP_dra_8", "SP_dra_12"};
    const char* actions[] = {"A_dragon_7", "A_dragon_8", "A_dragon_12"};
    BLMission12 mission;
    for (unsigned seed : {7u, 8u, 9u, 10u, 11u}) {
        // The expected place is drawn with the same seed that the handler then starts from, so the
        // choice must be the handler's first draw after seeding, modulo 3.
        Platform::WinSRand(seed);
        const int r = Platform::WinRand() % 3;
        Platform::WinSRand(seed);
        // Must be read before the timer runs, because the launch itself raises b_dra.
        const bool first = !mission.b_dra;
        mission.OnTimer(5);
        List expected = {Reset(groups[r])};
        // Creating the group and adding the dragon depend on b_dra for the whole mission and not
        // on the group drawn. A later launch of a different group therefore gets neither call,
        // just the reset, the placing and the action.
        if (first)
            Append(expected,
                   {Create(groups[r], 1), Units(groups[r], "ChineseDragon*1 *0 *0 *0 *0")});
        Append(expected, {Place(groups[r], points[r]), Action(actions[r], 1), Timed("ET_dra_dis")});
        EXPECT_EQ(MissionDoubles::Take(), expected) << seed;
        EXPECT_TRUE(mission.b_dra);
    }
    // Puts a known seed back, as the generator is shared with the tests that run afterwards.
    Platform::WinSRand(1);
}

TEST_F(Mission12Test, EventsDoWhatTheLevelsStoryNeeds) {
    // The four returning dragons share one pattern: the group is reset, its flight action is
    // switched off, and ET_dragons, which Init also starts, runs again.
    auto home = [](const char* group, const char* action) {
        return List{Reset(group), ActionOff(action), Timed("ET_dragons")};
    };
    // In row 5 the new task goes into m_Obj3, while Done(102) closes the one in m_Obj2. Its three
    // signals sit slightly off the centres of the revealed areas: 44000,69000 is signalled at
    // 44045,69011. Row 6 starts the watchers of the camp, among them the two groups whose loss
    // wins the mission.
    RunRows<BLMission12>(
        &BLMission12::OnEvent,
        {
            {1, home("Chi_dragon_1", "A_dragon_7")},
            {2, home("Chi_dragon_2", "A_dragon_8")},
            {3, home("Chi_dragon_3", "A_dragon_9")},
            {4, home("Chi_dragon_4", "A_dragon_12")},
            {5,
             {Task("Level12Task03", "Level12Descr03"), Done(102), Line("Level12Msg06", 4),
              Reveal("44000,69000,6000,10"), Reveal("55000,40000,6000,10"),
              Reveal("69000,27000,6000,10"), Signal(10, "44045,69011"), Signal(10, "55045,40011"),
              Signal(10, "69045,27011"), Action("A_wall_1", 1), Action("A_wall_2", 1),
              Timed("ET_wall_burin")},
             &BLMission12::m_Obj3},
            {6,
             {Line("Level12Msg07", FirstSpecial), Signal(10, "33045,14011"), Bind("Rus_civils", 0),
              "GroupHold(Rus_civils)", Bind("Chi_base_tigers", 0), Bind("Chi_base_bmps", 0),
              Bind("Chi_base_infantry", 0), Watch("DG_infantry"), Watch("DG_civils"),
              Watch("DG_tigers"), Watch("DG_bmps"), "GroupEnterNearestBunkers(Chi_base_infantry)",
              Event("E_camp")}},
            {7,
             {Timed("ET_chi_attack"), Line("Level12Msg09", SecondSpecial),
              AttackMove("Chi_base_tigers", "32600 1850 12800"), Timed("ET_attack_attack")}},
            {8, {Bind("Rus_mines", 0), Line("Level12Msg12", 4), Timed("ET_y")}},
            {9, {Bind("Chi_medic_1", 1)}},
            {10, {Bind("Chi_medic_2", 1)}},
            {11, {Bind("Chi_medic_3", 1)}},
            {0, {}},
            {12, {}},
        },
        "event", NumberObjectives);
}

// A civilian is added because groups 5 and 7 complete objective 104 only if Rus_civils still holds
// one. The empty rows 2, 3, 4, 8 and 9 are not idle: they set flags, which the second part checks.
TEST_F(Mission12Test, DeadGroupsDoWhatTheLevelsStoryNeeds) {
    Give("Rus_civils", Civil);
    RunRows<BLMission12>(&BLMission12::OnDeadGroup,
                         {
                             {1,
                              {Action("A_run", 1), Bind("Rus_snipers", 1), "GroupHold(Rus_snipers)",
                               Reveal("22000,57000,6000,10"), Join("Rus_main", "Rus_snipers"),
                               "StartCameraPath(" + Dir + "Camera_Path_Snipers.xml)",
                               Line("Level12Msg02", 4), Timed("ET_snipers_t")}},
                             {2, {}},
                             {3, {}},
                             {4, {}},
                             // The camp is taken with its people alive.
                             {5, {Done(104), "GameOver(0)"}},
                             {6, {"ShowMissionMessage(Level12Msg08,ffc8ffc8,c8000000,-1)"}},
                             {7, {Done(104), "GameOver(0)"}},
                             {8, {}},
                             {9, {}},
                             {10, {}},
                         },
                         "dead group", NumberObjectives);
    // The flags the update reads.
    const struct {
        // The number passed to OnDeadGroup, paired with the one flag it has to raise.
        int Function;
        bool BLMission12::*Flag;
    } flags[] = {{2, &BLMission12::b_aa_1},
                 {3, &BLMission12::b_aa_2},
                 {4, &BLMission12::b_aa_3},
                 {8, &BLMission12::b_bmps_dead},
                 {9, &BLMission12::b_tigers_dead}};
    // A new mission for each handler, so a flag raised by an earlier one cannot hide a handler
    // that sets nothing.
    for (const auto& f : flags) {
        BLMission12 mission;
        mission.OnDeadGroup(f.Function);
        EXPECT_TRUE(mission.*f.Flag) << f.Function;
    }
    // With none of the camp's people left there is nobody to free: the camp
    // falls, but its task stays open.
    Strip("Rus_civils", Civil);
    for (int function : {5, 7}) {
        BLMission12 mission;
        // The objectives are numbered so that a wrongly completed task would be recorded with a
        // recognisable number.
        NumberObjectives(mission);
        mission.OnDeadGroup(function);
        EXPECT_EQ(MissionDoubles::Take(), List{"GameOver(0)"}) << function;
    }
}

// Timer 5 is left to the dragon test because its target is random. Rows 9, 21 and 22 expect an
// empty record; 21 still changes a flag, which is checked after the table. In rows 4 and 7 the
// last entry is the field that receives the new objective's number, 7, also named by the marker.
TEST_F(Mission12Test, TimedEventsDoWhatTheLevelsStoryNeeds) {
    RunRows<BLMission12>(
        &BLMission12::OnTimer,
        {
            {1,
             {"GroupEnterNearestBunkers(Chi_post_12)", Join("Chi_post_1", "Chi_post_12"),
              Watch("DG_post_1"), Line("Level12Msg01", 4), Join("Rus_main", "Rus_a")}},
            {2, {Line("Level12Msg03", 1), Timed("ET_snipers_t_1")}},
            {3,
             {Bind("Rus_prisoners", 1), Move("Rus_prisoners", "22000 570 61000"),
              Signal(2, "22045,62011"), Line("Level12Msg05", 4), Bind("Chi_aa_post_2", 0),
              Bind("Chi_aa_post_3", 0), Watch("DG_aa_post_3"), Watch("DG_aa_post_2"),
              Event("E_mines"), Join("Rus_main", "Rus_prisoners"), Timed("ET_prof_1")}},
            {4,
             {Line("Level12Msg04", 1), Timed("ET_prisoners"),
              Task("Level12Task02", "Level12Descr02"), Mark(7, "47700 2200 57000"), Event("E_wall"),
              Event("E_base"), Event("E_medic_1"), Event("E_medic_2"), Event("E_medic_3")},
             &BLMission12::m_Obj2},
            {6,
             {Event("E_dra_up_7"), Event("E_dra_up_8"), Event("E_dra_down_9"),
              Event("E_dra_down_12")}},
            {7,
             {Line("Level12Msg10", 4), Timed("ET_cupol"), Move("Chi_base_bmps", "32661 1850 12055"),
              Task("Level12Task04", "Level12Descr04"), Mark(7, "32061 1800 13555"),
              Strike("SP_boom_2", 12, 0), Strike("SP_boom_3", 12, 0)},
             &BLMission12::m_Obj4},
            {8,
             {Strike("SP_boom", 12, 0), Strike("SP_boom_1", 12, 0), Strike("SP_boom_5", 12, 0),
              Strike("SP_boom_6", 12, 0), Timed("ET_cup_2")}},
            {9, {}},
            {10,
             {AttackMove("Chi_base_tigers", "32600 1850 12800"),
              AttackMove("Chi_base_bmps", "32600 1850 12800")}},
            {11, {Line("Level12Msg13", SecondSpecial)}},
            {12, {Line("Level12Msg14", SecondSpecial)}},
            {13, {Line("Level12Msg15", 17), Timed("ET_ivan_1")}},
            {14, {Line("Level12Msg16", 4), Timed("ET_prof_2")}},
            {15, {Line("Level12Msg17", 17), "EnableUpgrade(11)"}},
            {16, {Line("Level12Msg18", 4)}},
            {17, {Colored("Level12Msg19", 4)}},
            {18, {Strike("SP_boom_4", 12, 0), Strike("SP_boom_7", 12, 0)}},
            {19, {"GameOver(0)"}},
            {20, {"GameOver(1)"}},
            {21, {}},
            {22, {}},
        },
        "timer", NumberObjectives);
    // Timer 15 gives the upgrade back to the player; 3, 8 and 21 arm checks.
    BLMission12 mission;
    // Switched off by hand first, so that the value found after timer 15 must come from the
    // handler. The setup of level 11 leaves the same upgrade off.
    Process.GetPlayer(0)->m_Upgrades[11].IsEnabled = false;
    mission.OnTimer(15);
    EXPECT_TRUE(Process.GetPlayer(0)->m_Upgrades[11].IsEnabled);
    // The calls recorded by these timers do not show that the reinforcement check is armed, so the
    // flag is read directly, on a mission that starts with it down.
    for (int timer : {3, 21}) {
        BLMission12 armed;
        armed.OnTimer(timer);
        EXPECT_TRUE(armed.b_10sec) << timer;
    }
    mission.OnTimer(8);
    EXPECT_TRUE(mission.b_cup);
}

// The handlers are picked to leave a mixed state: posts 2 and 4 have fallen but not 3, and the
// tigers are dead but not the bmps. A loader that swapped two neighbouring flags would be noticed.
TEST_F(Mission12Test, ASaveInTheMiddleRestoresEveryVariable) {
    BLMission12 mission;
    mission.Init();
    mission.OnTimer(1);
    mission.OnTimer(3);
    mission.OnTimer(4);
    mission.OnTimer(5);
    mission.OnDeadGroup(2);
    mission.OnDeadGroup(4);
    mission.OnDeadGroup(9);
    mission.OnEvent(5);
    mission.OnTimer(8);
    // The hero is alive in this test, so the flag is lowered by hand to differ from its starting
    // value of true.
    mission.b_idead = false;
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    doc->SetRoot(doc->CreateNode("Mission"));
    mission.SaveState(doc->GetRoot("Mission"));
    MissionDoubles::Take();
    BLMission12 loaded;
    // The mission reads from the MissionState child, which SaveState created under the node passed
    // to it.
    loaded.LoadState(doc->GetRoot("Mission")->FindChild("MissionState"));
    // Guards the comparison below, which two null pointers would also satisfy.
    ASSERT_NE(mission.b_pGroup1, nullptr);
    EXPECT_EQ(loaded.b_pGroup1, mission.b_pGroup1);
    EXPECT_EQ(loaded.b_pGroup2, mission.b_pGroup2);
    const bool BLMission12::*flags[] = {
        &BLMission12::b_dra,       &BLMission12::b_aa_1,        &BLMission12::b_aa_2,
        &BLMission12::b_aa_3,      &BLMission12::b_aa_once,     &BLMission12::b_win,
        &BLMission12::b_bmps_dead, &BLMission12::b_tigers_dead, &BLMission12::b_idead,
        &BLMission12::b_10sec,     &BLMission12::b_cup};
    for (std::size_t i = 0; i < std::size(flags); ++i)
        EXPECT_EQ(loaded.*flags[i], mission.*flags[i]) << i;
    const int BLMission12::*ints[] = {&BLMission12::m_Obj1, &BLMission12::m_Obj2,
                                      &BLMission12::m_Obj3, &BLMission12::m_Obj4,
                                      &BLMission12::m_Obj5, &BLMission12::m_Obj6};
    // m_Obj4 and m_Obj5 have not been given at this point and hold -1, so the unset state has to
    // survive the save as well.
    for (std::size_t i = 0; i < std::size(ints); ++i)
        EXPECT_EQ(loaded.*ints[i], mission.*ints[i]) << i;
    // The run goes on the same: the third post gives the reward, the tigers'
    // watcher has fired, so the bmps' one wins; a later dragon launch makes none.
    loaded.OnDeadGroup(3);
    loaded.OnDeadGroup(8);
    // One update now finds both conditions complete, each made of flags from before and after the
    // save: posts 2 and 4 with 3, and the tigers with the bmps.
    loaded.Update();
    const List calls = MissionDoubles::Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "EnableUpgrade(3)"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "GameOver(0)"), 1);
    loaded.OnTimer(5);
    // rfind with start position 0 can match at the beginning alone, so this is a test for the
    // prefix. No call may add units, as b_dra was saved as raised.
    for (const std::string& call : MissionDoubles::Take())
        EXPECT_EQ(call.rfind("AddUnitsToGroup", 0), std::string::npos) << call;
}

// The call tests compare keys with copies typed into the lists above, so a key missing from the
// templates would go unnoticed there. The numbered ranges run without gaps, 1 to 19 for the
// messages and 1 to 5 for the tasks and their descriptions.
TEST(Mission12Texts, EveryShownKeyIsInTheTemplatesFile) {
    std::vector<std::string> keys = {"Level07Msg20", "Level01Msg21", "Level01Task07",
                                     "Level01Msg40"};
    MissionWorld::Append(keys, MissionWorld::NumberedKeys("Level12Msg%02d", 1, 19));
    MissionWorld::Append(keys, MissionWorld::NumberedKeys("Level12Task%02d", 1, 5));
    MissionWorld::Append(keys, MissionWorld::NumberedKeys("Level12Descr%02d", 1, 5));
    MissionWorld::ExpectKeysInTemplates(keys);
}

} // namespace

} // namespace Mission12TestFile
