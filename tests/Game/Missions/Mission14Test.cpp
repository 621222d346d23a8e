// The last campaign level's script against the recording doubles: its set-up,
// the base counter, the final phase, victory, the shields and clone waves on
// their timers, the general's return, every numbered handler of the level and
// the saved state.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Game/Missions/LateCampaignCalls.h"
#include "Simulation/Core/BL_EventTime.h"
#include "Simulation/Core/BL_Group.h"
#include "Missions/Campaign/BL_Mission14.h"

namespace Mission14TestFile {

namespace {

using namespace CampaignCalls;
using namespace LateCampaignCalls;
using MissionWorld::Append;

// Used for LevelDir in the fixture and for the expected camera path in the Init test, so the two
// cannot drift apart.
const std::string Dir = "Media\\Levels\\level14\\";

const List AllGroups = {"MainRussian", "RussianBase", "MainChinese",  "ChBase01",
                        "ChBase02",    "ChBase03",    "BMP01",        "Shershen",
                        "Kolona01",    "Infantry",    "Vesk_factory", "Vesk_b_1",
                        "Vesk_b_2",    "Vesk_b_3",    "Vesk_b_4",     "Vesk_cc",
                        "Vesk_PS",     "Vesk",        "Vesk_clones",  "Vesk_clones1"};

// Replaces the unset -1 with distinct numbers, so Done(101) and RemoveObjectiveMarker(101, ...)
// can be traced to m_nObj1 and Done(102) to m_nObj2.
void NumberObjectives(BLMission14& m) {
    m.m_nObj1 = 101;
    m.m_nObj2 = 102;
}

// Builds the calls for one clone wave. With a count of 5 the unit text becomes
// "ChineseGeneralClone*5 *0 *0 *0 *0": one filled entry and four empty ones. The leading Reset
// lets the same group be filled again by a later wave.
List Clones(const std::string& group, int count) {
    return {Reset(group),
            Create(group, 1),
            Units(group, "ChineseGeneralClone*" + std::to_string(count) + " *0 *0 *0 *0"),
            Place(group, "SP_clones"),
            Bind(group, 0),
            AttackMove(group, "61000 300 36000")};
}

// Lists what Update does when the final phase opens: seven groups are bound, six watchers and two
// timed events are started, and a first wave of five clones is sent. Vesk_PS is bound without a
// watcher, and Vesk_factory is absent because Init binds it.
List FinalPhase() {
    List calls;
    for (const char* g :
         {"Vesk_b_1", "Vesk_b_2", "Vesk_b_3", "Vesk_b_4", "Vesk_cc", "Vesk_PS", "Vesk"})
        calls.push_back(Bind(g, 0));
    for (const char* d : {"DG_b_1", "DG_b_2", "DG_b_3", "DG_b_4", "DG_cc_vesk", "DG_vesk"})
        calls.push_back(Watch(d));
    Append(calls, {Timed("ET_message_vesk"), Timed("ET_clones")});
    Append(calls, Clones("Vesk_clones", 5));
    return calls;
}

// The two calls differ in their position and share the remaining arguments. Timer 6 repeats the
// pair until watcher 11 has fired.
const List Shields = {"SpawnProtectionShield(28400 270 29400,3000,1650,12,1,1)",
                      "SpawnProtectionShield(26150 215 25830,3000,1650,12,1,1)"};

// Besides the players and groups, this fixture supplies two active timed events, because the
// mission is expected to switch them off by itself.
class Mission14Test : public MissionWorld::Fixture {
protected:
    Mission14Test() {
        Process.m_iHumansPlayerNumber = 0;
        Process.m_iDemonsPlayerNumber = 1;
        g_GameSettings.LevelDir = Dir;
        Groups(AllGroups);
        for (const char* name : {"ET_shields", "ET_clones"}) {
            auto timed = std::make_unique<BLEventTime>();
            timed->m_sName = name;
            timed->m_bActive = true;
            // The AI's list gets a plain pointer while TimedEvents keeps the ownership. Moving the
            // unique_ptr afterwards does not move the event, so the stored address stays valid.
            AI->m_EventTimes.push_back(timed.get());
            TimedEvents.push_back(std::move(timed));
        }
    }
    ~Mission14Test() override {
        // The destructor body runs before the members are destroyed, so the AI's list is emptied
        // while the events still exist and is not left with dangling pointers.
        AI->m_EventTimes.clear();
        BLPlayer& chinese = *Process.GetPlayer(1);
        // The final phase switches off unit type 26 and Init sets m_bUnitsMoveTogether, so both
        // are put back for the tests that follow.
        chinese.m_UnitClasses[26] = {};
        Process.GetPlayer(0)->m_bUnitsMoveTogether = false;
    }
    // The index follows the order of the names in the constructor: 0 is ET_shields and 1 is
    // ET_clones.
    bool Running(int i) const { return TimedEvents[i]->m_bActive; }

    std::vector<std::unique_ptr<BLEventTime>> TimedEvents;
};

TEST_F(Mission14Test, InitSetsUpTheOpening) {
    BLMission14 mission;
    mission.Init();
    // The order counts here too. BMP01 is bound, then loaded and then set on its way; the row for
    // timer 1 below stops that action before it unloads the group.
    const List expected = {Bind("Vesk_factory", 0),
                           "GroupHold(Vesk_factory)",
                           Timed("ET_shields"),
                           Event("E_factory"),
                           "SetMainGroup(MainRussian,0)",
                           "SetMainGroup(MainChinese,1)",
                           Bind("MainRussian", 1, 0),
                           Bind("MainChinese", 1, 1),
                           Bind("RussianBase", 1, 0),
                           Bind("ChBase01", 1, 1),
                           Bind("ChBase02", 1, 1),
                           Bind("ChBase03", 1, 1),
                           Watch("ChBase01"),
                           Watch("ChBase02"),
                           Watch("ChBase03"),
                           Watch("RussianBase"),
                           Bind("BMP01", 1, 0),
                           "DisableComputerBrain()",
                           "GroupPutIntoTransport(BMP01)",
                           Action("BMP01", 1),
                           Timed("Unloading"),
                           Action("Shershen", 1),
                           Action("Kolona01", 1),
                           Action("Infantry", 1),
                           "StartCameraPath(" + Dir + "Camera_Path01.xml)",
                           Minerals(10000, 1),
                           Minerals(2000, 0)};
    EXPECT_EQ(MissionDoubles::Take(), expected);
    // This switch is set on the player and leaves no recorded call, so it is read directly.
    EXPECT_TRUE(Process.GetPlayer(0)->m_bUnitsMoveTogether);
    EXPECT_EQ(mission.m_nObj1, -1);
    EXPECT_EQ(mission.m_nObj2, -1);
}

// Watchers 2, 3 and 4 share one counter, and the message depends on the count and not on which
// base fell. The order 3, 2, 4 gives messages 04, 05 and 06 while the removed marks are 1, 0 and
// 2.
TEST_F(Mission14Test, TheBaseCounterSpeaksThreeTimesThenRepeatsTheThird) {
    BLMission14 mission;
    NumberObjectives(mission);
    // Each fallen base also takes its own mark off the task (slot = watcher - 2).
    const auto unmark = [](int slot) {
        return "RemoveObjectiveMarker(101," + std::to_string(slot) + ")";
    };
    const List expected[] = {{unmark(1), Line("Level14Msg04", SecondSpecial)},
                             {unmark(0), Line("Level14Msg05", SecondSpecial)},
                             {unmark(2), Line("Level14Msg06", 4), Done(101)},
                             {unmark(0), Line("Level14Msg06", 4), Done(101)}};
    // The last entry repeats watcher 2. The counter does not look for duplicates, so it rises to 4
    // and the third step's message and Done(101) are recorded again.
    const int watchers[] = {3, 2, 4, 2};
    for (int i = 0; i < 4; ++i) {
        mission.OnDeadGroup(watchers[i]);
        EXPECT_EQ(MissionDoubles::Take(), expected[i]) << i;
        // The flag turns true with the third fall, at i = 2, and stays set. The next Update uses
        // it to open the final phase.
        EXPECT_EQ(mission.b_vesk, i >= 2) << i;
    }
    EXPECT_EQ(mission.m_iBaseCount, 4);
}

// Event 1 and the third fallen base are two ways into the same phase. Update opens it on whichever
// comes first and clears b_1, which keeps the other trigger from opening it a second time.
TEST_F(Mission14Test, TheFinalPhaseRunsOnceByEventOrByTheThirdBase) {
    for (bool byEvent : {true, false}) {
        BLMission14 mission;
        mission.Update();
        EXPECT_TRUE(MissionDoubles::Take().empty()) << byEvent;
        if (byEvent) {
            mission.OnEvent(1);
        } else {
            for (int base : {2, 3, 4})
                mission.OnDeadGroup(base);
        }
        // The fallen bases record their own messages and marks; they are dropped so that the list
        // below holds just what Update adds.
        MissionDoubles::Take();
        mission.Update();
        EXPECT_EQ(MissionDoubles::Take(), FinalPhase()) << byEvent;
        EXPECT_FALSE(mission.b_1);
        const BLPlayer& chinese = *Process.GetPlayer(1);
        EXPECT_FALSE(chinese.IsUnitClassEnabled(26));
        EXPECT_TRUE(chinese.m_UnitClasses[26].IsScriptOverlay);
        // The other trigger later changes nothing more.
        if (byEvent) {
            for (int base : {2, 3, 4})
                mission.OnDeadGroup(base);
            // The third base still sets its flag after the event has opened the phase, so the
            // silence of the next Update comes from b_1 and not from a missing trigger.
            EXPECT_TRUE(mission.b_vesk);
        } else {
            mission.OnEvent(1);
        }
        MissionDoubles::Take();
        mission.Update();
        EXPECT_TRUE(MissionDoubles::Take().empty()) << byEvent;
        // Without this reset the second round would start with type 26 already off, and the checks
        // on it would pass even if the mission did nothing.
        Process.GetPlayer(1)->m_UnitClasses[26] = {};
    }
}

// Watchers 5 to 8 each record one position as lost. Update runs before every loss, with 0, 1, 2
// and 3 positions down, and must stay silent until the fourth.
TEST_F(Mission14Test, VictoryNeedsAllFourPositionsInAnyOrder) {
    const int orders[][4] = {{5, 6, 7, 8}, {8, 7, 6, 5}, {6, 5, 8, 7}};
    for (const auto& order : orders) {
        BLMission14 mission;
        // Clearing b_1 by hand puts the mission in the state that the final phase leaves behind,
        // without running the phase itself.
        mission.b_1 = false;
        mission.m_nObj2 = 102;
        for (int i = 0; i < 4; ++i) {
            mission.Update();
            EXPECT_TRUE(MissionDoubles::Take().empty()) << order[0] << " after " << i;
            mission.OnDeadGroup(order[i]);
        }
        // The last position down, the general's task is done, then the victory.
        mission.Update();
        EXPECT_EQ(MissionDoubles::Take(), (List{Done(102), "GameOver(0)"})) << order[0];
    }
}

TEST_F(Mission14Test, TheGeneralComesBackUntilHisCommandPostFalls) {
    // The sequence ends by setting DG_vesk again, so his next death is watched as well. He returns
    // at SP_clones, the same place as the clone waves.
    const List general = {Reset("Vesk"),
                          Create("Vesk", 1),
                          Units("Vesk", "ChineseGeneral*1 *0 *0 *0 *0"),
                          Place("Vesk", "SP_clones"),
                          Bind("Vesk", 0),
                          AttackMove("Vesk", "61000 300 36000"),
                          Watch("DG_vesk")};
    BLMission14 mission;
    for (int time = 0; time < 3; ++time) {
        mission.OnDeadGroup(10);
        EXPECT_EQ(MissionDoubles::Take(), general) << time;
        EXPECT_TRUE(mission.b_vesk_d);
    }
    // Watcher 9 ends the cycle: a later watcher 10 then records nothing at all.
    mission.OnDeadGroup(9);
    mission.OnDeadGroup(10);
    EXPECT_TRUE(MissionDoubles::Take().empty());
}

// The two timers stop independently. Watcher 11 ends the shields, while watcher 9, which also ends
// the general's returns, ends the clone waves.
TEST_F(Mission14Test, ShieldsAndClonesRunOnTheirTimersUntilTheirWatchersFire) {
    BLMission14 mission;
    for (int round = 0; round < 2; ++round) {
        mission.OnTimer(6);
        EXPECT_EQ(MissionDoubles::Take(), Shields) << round;
        mission.OnTimer(7);
        // A timed wave first pays the computer, then fills Vesk_clones1 with four clones and
        // merges them into Vesk_clones. The final order goes to the general's own group, Vesk.
        List wave = {Minerals(5000, 1)};
        Append(wave, Clones("Vesk_clones1", 4));
        Append(wave, {Join("Vesk_clones", "Vesk_clones1"), AttackMove("Vesk", "61000 300 36000")});
        EXPECT_EQ(MissionDoubles::Take(), wave) << round;
    }
    EXPECT_EQ(mission.m_pGroup1, MissionDoubles::Groups().at("Vesk_clones").get());
    EXPECT_TRUE(Running(0) && Running(1));
    // The watcher alone does not stop the timed event. The next run of timer 6 finds the shields
    // ended, spawns nothing and makes its own event inactive.
    mission.OnDeadGroup(11);
    mission.OnTimer(6);
    EXPECT_TRUE(MissionDoubles::Take().empty());
    EXPECT_FALSE(Running(0));
    EXPECT_TRUE(Running(1));
    mission.OnDeadGroup(9);
    mission.OnTimer(7);
    EXPECT_TRUE(MissionDoubles::Take().empty());
    EXPECT_FALSE(Running(1));
}

TEST_F(Mission14Test, HandlersDoWhatTheLevelsStoryNeeds) {
    // The first task marks the three bases it asks for, in their watchers' order.
    List three = {Line("Level14Msg02", 4), Task("Level14Task01", "Level14Msg03"),
                  Mark(7, "30000 600 50000"), Mark(7, "27000 600 27000"),
                  Mark(7, "30000 600 14000")};
    // The four opening groups are merged into MainRussian after the task and its marks, so their
    // joins come at the end of the list.
    for (const char* g : {"BMP01", "Shershen", "Kolona01", "Infantry"})
        three.push_back(Join("MainRussian", g));
    // Timers 6 and 7 are missing because the test above covers them with their stop conditions.
    // Both tasks use Level14Msg03 as their description key.
    RunRows<BLMission14>(
        &BLMission14::OnTimer,
        {
            {1, {ActionOff("BMP01"), "GroupUnloadTransports(BMP01)", Timed("Message01")}},
            {2, {Line("Level14Msg01", SecondSpecial), Timed("Message02")}},
            {3, three, &BLMission14::m_nObj1},
            {4, {Line("Level14Msg07", SecondSpecial), Timed("FinalMessage02")}},
            {5, {Line("Level14Msg08", 17)}},
            {8,
             {Timed("FinalMessage01"), Line("Level14Msg11", 38),
              Task("Level14Task02", "Level14Msg03"), Mark(7, "12767 320 31219")},
             &BLMission14::m_nObj2},
            {9, {"GameOver(1)"}},
            {10, {}},
        },
        "timer", NumberObjectives);
    // Watchers 5 to 8 and 11 just set flags, so their rows are empty. Watcher 12 does not end the
    // game directly: it shows a hint and starts the timed event Lose, while GameOver(1) is
    // recorded by timer 9.
    RunRows<BLMission14>(&BLMission14::OnDeadGroup,
                         {
                             {1, {"GameOver(1)"}},
                             {5, {}},
                             {6, {}},
                             {7, {}},
                             {8, {}},
                             {11, {}},
                             {12, {Hint("Level14Msg11"), Timed("Lose")}},
                             {13, {}},
                         },
                         "dead group", NumberObjectives);
    // Event 1 records nothing itself; it sets b_factory, checked at the end of this test, and
    // leaves the work to Update.
    RunRows<BLMission14>(&BLMission14::OnEvent, {{1, {}}, {2, {}}}, "event", NumberObjectives);
    // The flags of the watchers.
    const struct {
        int Function;
        bool BLMission14::*Flag;
    } flags[] = {{5, &BLMission14::b_b5_d}, {6, &BLMission14::b_b2_d}, {7, &BLMission14::b_b3_d},
                 {8, &BLMission14::b_b4_d}, {9, &BLMission14::b_cc_d}, {11, &BLMission14::b_b1_d}};
    // The flag names do not follow the watcher numbers: 5 sets b_b5_d, 6 sets b_b2_d and 11 sets
    // b_b1_d. A new mission for each pair keeps an earlier watcher from satisfying a later check.
    for (const auto& f : flags) {
        BLMission14 mission;
        mission.OnDeadGroup(f.Function);
        EXPECT_TRUE(mission.*f.Flag) << f.Function;
    }
    BLMission14 mission;
    mission.OnEvent(1);
    EXPECT_TRUE(mission.b_factory);
}

// The save is taken with two of three bases fallen, the shields ended, one position lost and the
// general already back once. Timer 7 runs last so that both group pointers are set.
TEST_F(Mission14Test, ASaveInTheMiddleRestoresEveryVariable) {
    BLMission14 mission;
    mission.Init();
    mission.OnTimer(3);
    mission.OnDeadGroup(2);
    mission.OnDeadGroup(3);
    mission.OnDeadGroup(11);
    mission.OnDeadGroup(6);
    mission.OnDeadGroup(10);
    mission.OnTimer(7);
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    doc->SetRoot(doc->CreateNode("Mission"));
    mission.SaveState(doc->GetRoot("Mission"));
    MissionDoubles::Take();
    BLMission14 loaded;
    loaded.LoadState(doc->GetRoot("Mission")->FindChild("MissionState"));
    // Guards the two comparisons below, which would prove nothing if the pointers were null on
    // both sides.
    ASSERT_NE(mission.m_pGroup1, nullptr);
    EXPECT_EQ(loaded.m_pGroup1, mission.m_pGroup1);
    EXPECT_EQ(loaded.m_pGroup2, mission.m_pGroup2);
    const bool BLMission14::*flags[] = {
        &BLMission14::b_factory, &BLMission14::b_1,    &BLMission14::b_vesk, &BLMission14::b_vesk_d,
        &BLMission14::b_b1_d,    &BLMission14::b_b2_d, &BLMission14::b_b3_d, &BLMission14::b_b4_d,
        &BLMission14::b_b5_d,    &BLMission14::b_cc_d};
    for (std::size_t i = 0; i < std::size(flags); ++i)
        EXPECT_EQ(loaded.*flags[i], mission.*flags[i]) << i;
    // The restored count has to be exact: only from 2 does one more fallen base reach the third
    // step that sets b_vesk. A counter starting again at 0 would leave the final phase closed.
    EXPECT_EQ(loaded.m_iBaseCount, 2);
    EXPECT_EQ(loaded.m_nObj1, mission.m_nObj1);
    EXPECT_EQ(loaded.m_nObj2, -1);
    // The run goes on: the third base opens the final phase once, the shields
    // stay stopped.
    loaded.OnDeadGroup(4);
    EXPECT_TRUE(loaded.b_vesk);
    MissionDoubles::Take();
    loaded.Update();
    EXPECT_EQ(MissionDoubles::Take(), FinalPhase());
    // Watcher 11 fired before the save and not on the loaded mission, so this silence depends on
    // its flag having been restored.
    loaded.OnTimer(6);
    EXPECT_TRUE(MissionDoubles::Take().empty());
}

TEST(Mission14Texts, EveryShownKeyIsInTheTemplatesFile) {
    // Numbers 9 and 10 are left out because no expected list above uses them, which leaves nine
    // message keys. There are no separate description keys, since the tasks take their description
    // from Level14Msg03.
    std::vector<std::string> keys = MissionWorld::NumberedKeys("Level14Msg%02d", 1, 11, {9, 10});
    MissionWorld::Append(keys, MissionWorld::NumberedKeys("Level14Task%02d", 1, 2));
    MissionWorld::ExpectKeysInTemplates(keys);
}

} // namespace

} // namespace Mission14TestFile
