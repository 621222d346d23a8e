// The thirteenth campaign level's script against the recording doubles: its
// set-up with the unit-type switches, the factory's outcome in every order of
// its two watchers, victory, the rebel waves, the Chinese groups sent for the
// factory, every numbered handler of the level and the saved state.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Game/Missions/LateCampaignCalls.h"
#include "Simulation/Core/BL_Group.h"
#include "Missions/Campaign/BL_Mission13.h"

namespace Mission13TestFile {

namespace {

using namespace CampaignCalls;
using namespace LateCampaignCalls;
using MissionWorld::Append;

// Both sides of the camera path comparison use this text: the fixture stores it as LevelDir, and
// the expected StartCameraPath strings are built from it. The trailing separator is needed because
// file names are appended directly.
const std::string Dir = "Media\\Levels\\level13\\";

// The fixture registers these names through Groups before a test body runs. The rebel wave test
// later fetches Rebel_3 and Rebel_4 with at(), which throws if a name is absent.
const List AllGroups = {"Rus_main",          "Rus_base",         "Factory_def",
                        "Factory_tanks",     "Factory_medics",   "Factory_tech",
                        "Chi_factories",     "Chi_first_bridge", "Chi_first_bridge_bmps",
                        "Chi_second_bridge", "Chi_base",         "Chi_base_def_1",
                        "Chi_base_def_2",    "Rebel_1",          "Rebel_2",
                        "Rebel_home",        "Rebel_factory",    "Rebel_3",
                        "Rebel_4",           "Chi_killers",      "Chi_killers_1",
                        "Chi_recapture",     "Transport_1",      "Transport_2"};

// Gives the three objectives distinct numbers, so that a recorded Done(102) must come from i_Obj2.
// Left at -1, as Init leaves them, they could not be told apart. The values also differ from 7,
// the index that newly added tasks receive in these tests.
void NumberObjectives(BLMission13& m) {
    m.i_Obj1 = 101;
    m.i_Obj2 = 102;
    m.i_Obj3 = 103;
}

class Mission13Test : public MissionWorld::Fixture {
protected:
    Mission13Test() {
        // With the human as player 0 and the computer as player 1, GameOver(0) in the recorded
        // calls is a victory and GameOver(1) a defeat.
        Process.m_iHumansPlayerNumber = 0;
        Process.m_iDemonsPlayerNumber = 1;
        g_GameSettings.LevelDir = Dir;
        Groups(AllGroups);
    }
};

// The calls Update makes when the defenders are dead but the factories still stand: the buildings
// change owner and the first objective is done. The lists are compared with ==, so the order of
// the entries is part of the expectation.
const List Captured = {"GroupChangePlayer(Chi_factories)",
                       Minerals(5000, 0),
                       Line("Level13Msg09", 4),
                       Timed("ET_factory_b"),
                       Task("Level13Task03", "Level13Descr03"),
                       Done(101),
                       Timed("ET_factory_recapture")};
// The calls Update makes when the factories were already destroyed as the defenders died. The
// money, the finished objective and the new task are the same as in Captured, but no group changes
// its player, the computer's brain is switched off and the new task is marked at once. The 7 in
// Mark is the index given to that new task.
const List Destroyed = {Minerals(5000, 0),
                        Done(101),
                        "DisableComputerBrain()",
                        Timed("ET_factory_recapture"),
                        Task("Level13Task03", "Level13Descr03"),
                        Line("Level13Msg14", SecondSpecial),
                        Mark(7, "65000 1200 61530"),
                        Timed("ET_factory_b")};

// Init must make exactly these calls in this order. The test then reads the unit-type switches
// directly from the player, because they leave no entry among the recorded calls.
TEST_F(Mission13Test, InitSetsUpTheOpeningAndTheUnitTypes) {
    BLPlayer& player = *Process.GetPlayer(0);
    player.m_UnitClasses[2].IsEnabledHier = false; // the tech tree would not allow angels
    BLMission13 mission;
    mission.Init();
    const List expected = {Timed("ET_first_cam_e"),
                           Timed("ET_ai"),
                           Bind("Factory_def", 1),
                           Watch("DG_factory_def"),
                           Bind("Rus_main", 1),
                           Bind("Rus_base", 1),
                           Minerals(2550, 0),
                           Bind("Chi_factories", 1),
                           Watch("DG_factories"),
                           Line("Level13Msg01", 4),
                           "StartCameraPath(" + Dir + "Camera_Path_Start.xml)",
                           Reveal("27000,49000,11000,10"),
                           Reveal("17000,59000,11000,10"),
                           Bind("Factory_tanks", 0),
                           Bind("Factory_medics", 0),
                           Move("Factory_medics", "3661 1250 64055"),
                           Move("Factory_tanks", "49061 1250 49255"),
                           "SetMainGroup(Rus_main,0)",
                           Event("E_village"),
                           Event("E_medics")};
    EXPECT_EQ(MissionDoubles::Take(), expected);
    // Type 2 was switched off in the hierarchy above, so it can be enabled here only if Init's own
    // switch overrides the tech tree.
    EXPECT_TRUE(player.IsUnitClassEnabled(2));
    // Checking IsScriptOverlay as well shows that the types are off because of the script's switch
    // and not merely because the tech tree lacks them.
    for (int type : {20, 21, 23}) {
        EXPECT_FALSE(player.IsUnitClassEnabled(type)) << type;
        EXPECT_TRUE(player.m_UnitClasses[type].IsScriptOverlay) << type;
    }
    // Type 22 lies between the disabled numbers and must stay available; switching off the whole
    // range from 20 to 23 would fail here.
    EXPECT_TRUE(player.IsUnitClassEnabled(22));
    // The value -1 means that no task has been given yet. Timer 2 fills i_Obj1, event 1 fills
    // i_Obj2 and the factory's outcome in Update fills i_Obj3.
    for (int index : {mission.i_Obj1, mission.i_Obj2, mission.i_Obj3})
        EXPECT_EQ(index, -1);
    // Puts the changed entries back to their defaults so that the switches do not outlast the
    // test. A failed EXPECT does not leave the function, so this clean-up is still reached.
    player.m_UnitClasses[2] = {};
    for (int type : {20, 21, 23})
        player.m_UnitClasses[type] = {};
}

// Watcher 2 reports the dead defenders and watcher 7 the destroyed factories. Neither acts at
// once: the next Update picks the branch, and it does so only after watcher 2 has fired. With 7
// then 2 it takes Destroyed; with 2 alone it takes Captured, and a 7 arriving after that Update
// changes nothing.
TEST_F(Mission13Test, TheFactorysOutcomeFollowsTheOrderOfItsWatchers) {
    const struct {
        const char* Name;
        std::vector<int> Before; // watchers that fire before the update
        std::vector<int> After;  // and after it
        List Outcome;
    } cases[] = {
        {"destroyed, then its defenders", {7, 2}, {}, Destroyed},
        {"defenders alone", {2}, {}, Captured},
        {"defenders, then destroyed", {2}, {7}, Captured},
        {"destroyed alone", {7}, {}, {}},
    };
    for (const auto& c : cases) {
        BLMission13 mission;
        NumberObjectives(mission);
        // Set again for each case so that the task added by the outcome gets index 7. That is the
        // number expected in Mark and, further down, in i_Obj3.
        MissionDoubles::ObjectiveCount() = 7;
        for (int f : c.Before)
            mission.OnDeadGroup(f);
        // Drops whatever the watchers recorded, so the comparison below sees the calls of Update
        // alone.
        MissionDoubles::Take();
        mission.Update();
        EXPECT_EQ(MissionDoubles::Take(), c.Outcome) << c.Name;
        for (int f : c.After)
            mission.OnDeadGroup(f);
        mission.Update();
        EXPECT_TRUE(MissionDoubles::Take().empty()) << c.Name << ": handled once";
        // Update clears this flag when it handles the outcome, which is why the second Update
        // stays silent. Where the factories were destroyed alone, the flag was never set.
        EXPECT_FALSE(mission.b_f_def_d) << c.Name;
        // Without an outcome no third task is added, so there is no index to check.
        if (!c.Outcome.empty()) {
            EXPECT_EQ(mission.i_Obj3, 7) << c.Name;
        }
    }
}

// Watcher 3 completes the third objective immediately, but victory also needs the factory settled,
// by watcher 2 or by watcher 7. The 0 in the list stands for no second watcher, and that round
// ends after the silent Update.
TEST_F(Mission13Test, TheBaseAloneDoesNotWin) {
    for (int with : {0, 2, 7}) {
        BLMission13 mission;
        NumberObjectives(mission);
        mission.OnDeadGroup(3);
        EXPECT_EQ(MissionDoubles::Take(), List{Done(103)});
        mission.Update();
        EXPECT_TRUE(MissionDoubles::Take().empty()) << with;
        if (with == 0)
            continue;
        mission.OnDeadGroup(with);
        mission.Update();
        const List calls = MissionDoubles::Take();
        // An ASSERT is needed here because back() on an empty list is undefined behaviour; it
        // leaves the test before that call.
        ASSERT_FALSE(calls.empty()) << with;
        // The factory's own outcome may be recorded in the same Update, so the check is that the
        // victory comes last, and below that it comes once.
        EXPECT_EQ(calls.back(), "GameOver(0)") << with;
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "GameOver(0)"), 1) << with;
    }
}

TEST_F(Mission13Test, TheRecaptureGroupCanBeSentTwice) {
    // The part of the sequence that follows the Reset. The five unit entries add up to 2 + 1 + 3 +
    // 8 + 4 = 18 units.
    const List recapture = {Create("Chi_recapture", 0),
                            Units("Chi_recapture",
                                  "ChineseBMP*2 ChineseFlametank*1 ChineseTurtle*3 "
                                  "ChineseInfantry*8 ChineseGrenade*4"),
                            Place("Chi_recapture", "SP_recapture"),
                            Bind("Chi_recapture", 1),
                            AttackMove("Chi_recapture", "19156 1200 61823"),
                            Line("Level13Msg10", SecondSpecial)};
    BLMission13 mission;
    mission.OnTimer(12);
    List first = {Reset("Chi_recapture")};
    Append(first, recapture);
    EXPECT_EQ(MissionDoubles::Take(), first);
    // The group is in play now; the second call resets it before adding.
    mission.OnTimer(12);
    const List second = MissionDoubles::Take();
    EXPECT_EQ(second, first);
    // The equality above already excludes this entry; the separate check names the exact failure
    // that the leading Reset prevents.
    EXPECT_EQ(std::count(second.begin(), second.end(), "Fatal(AddUnits to active group)"), 0);
}

// Timer 10 has two behaviours. While the defenders live it only sends the existing rebels forward;
// once watcher 2 has fired, it refills Rebel_4 with five peasants and joins them to Rebel_3.
TEST_F(Mission13Test, RebelWavesFollowTheFactorysDefenders) {
    BLMission13 mission;
    mission.OnTimer(10);
    EXPECT_EQ(MissionDoubles::Take(), (List{AttackMove("Rebel_factory", "55977 1200 58467"),
                                            AttackMove("Rebel_3", "55977 1200 58467")}));
    // No Update runs between this and the next timer, so the watcher itself must switch the
    // timer's behaviour.
    mission.OnDeadGroup(2);
    for (int wave = 0; wave < 2; ++wave) {
        mission.OnTimer(10);
        // Rebel_4 is reset before it is filled, so the same group can serve both waves. It is
        // emptied into Rebel_3 by the Join at the end, after Rebel_3 has received its order.
        List expected = {Reset("Rebel_4")};
        Append(expected, {Create("Rebel_4", 0), Units("Rebel_4", "ChinesePeasant*5 *0 *0 *0 *0"),
                          Place("Rebel_4", "SP_rebel"), Bind("Rebel_4", 0),
                          AttackMove("Rebel_3", "16977 800 60467"), Join("Rebel_3", "Rebel_4")});
        EXPECT_EQ(MissionDoubles::Take(), expected) << wave;
    }
    // After a wave the mission's two group pointers still refer to the pair it last joined. They
    // are part of the saved state, so their targets matter beyond the handler.
    EXPECT_EQ(mission.m_pGroup1, MissionDoubles::Groups().at("Rebel_3").get());
    EXPECT_EQ(mission.m_pGroup2, MissionDoubles::Groups().at("Rebel_4").get());
}

// The village saved: by event 2 as by the beaten Chinese at its bridge.
List VillageSaved() {
    // Done(102) assumes that NumberObjectives has run. Both transports are bound before they are
    // loaded, and the rows for timers 6 and 7 further down move and then unload them.
    return {Done(102),
            Hint("Level13Msg13"),
            Minerals(2000, 0),
            Create("Rebel_3", 0),
            Units("Rebel_3", "ChinesePeasant*2 *0 *0 *0 *0"),
            Place("Rebel_3", "SP_rebel"),
            Bind("Rebel_3", 0),
            AttackMove("Rebel_3", "16977 800 60467"),
            Bind("Rebel_2", 0),
            Bind("Chi_second_bridge", 0),
            Bind("Transport_1", 0),
            "GroupPutIntoTransport(Transport_1)",
            Bind("Transport_2", 0),
            "GroupPutIntoTransport(Transport_2)",
            Timed("ET_transport"),
            Watch("DG_factory_def"),
            Event("E_sec_bridge"),
            Timed("ET_respawn_rebels"),
            Bind("Chi_base_def_1", 0),
            Bind("Chi_base_def_2", 0),
            "GroupHold(Chi_base_def_1)",
            "GroupHold(Chi_base_def_2)",
            Action("A_a", 1),
            Action("A_b", 1),
            Action("A_c", 1)};
}

TEST_F(Mission13Test, EventsDoWhatTheLevelsStoryNeeds) {
    const List two = VillageSaved();
    // A row holds the handler's number, the calls expected from it and, where the handler adds a
    // task, the member that receives the task's index. Row 6 is a number without any effect.
    RunRows<BLMission13>(
        &BLMission13::OnEvent,
        {
            {1,
             {Line("Level13Msg07", FirstSpecial), Bind("Chi_first_bridge", 0), Bind("Rebel_1", 0),
              "StartCameraPath(" + Dir + "Camera_Path_Village.xml)",
              Bind("Chi_first_bridge_bmps", 0),
              AttackMove("Chi_first_bridge_bmps", "41061 1250 12255"), Timed("ET_village_cam_b"),
              Reveal("51000,18000,11000,10"), Reveal("47000,15000,11000,7"), Event("E_temple"),
              Bind("Rebel_home", 0), Task("Level13Task02", "Level13Descr02", false),
              Mark(7, "55000 1200 21000"), Timed("ET_respawn_killers"), Watch("DG_village")},
             &BLMission13::i_Obj2},
            {2, two},
            {3, {Reset("Factory_medics")}},
            {4,
             {"EnableUpgrade(3)", Timed("ET_near_factory_e"), Line("Level13Msg11", 4),
              Bind("Rebel_factory", 0), Event("E_factory_tech")}},
            {5, {Bind("Factory_tech", 1), AttackMove("Rebel_factory", "67061 1250 68055")}},
            {6, {}},
        },
        "event", NumberObjectives);
}

// Watchers 2 and 7 record nothing here because their consequences wait for Update; the flags they
// leave behind are checked below. Watcher 8 must give the same calls as event 2.
TEST_F(Mission13Test, DeadGroupsDoWhatTheLevelsStoryNeeds) {
    RunRows<BLMission13>(&BLMission13::OnDeadGroup,
                         {
                             {1, {}},
                             {2, {}},
                             {3, {Done(103)}},
                             {4, {"GameOver(1)"}},
                             {5, {}},
                             {6, {}},
                             {7, {}},
                             {8, VillageSaved()},
                         },
                         "dead group", NumberObjectives);
    BLMission13 mission;
    mission.OnDeadGroup(2);
    EXPECT_TRUE(mission.b_f_def_d && mission.b_factory && mission.bConqNoakDone);
    // Watcher 2 must leave the two destruction flags alone, as a true value there could turn a
    // capture into the other outcome or count towards victory.
    EXPECT_FALSE(mission.b_fdestroyed || mission.b_bdestroyed);
    mission.OnDeadGroup(7);
    mission.OnDeadGroup(3);
    EXPECT_TRUE(mission.b_fdestroyed && mission.b_bdestroyed);
}

// Timers 10 and 12 have tests of their own because their result depends on earlier calls. Timer 9
// marks 103, the index already held in i_Obj3, whereas timer 2 marks 7, the index of the task it
// has just added.
TEST_F(Mission13Test, TimedEventsDoWhatTheLevelsStoryNeeds) {
    RunRows<BLMission13>(
        &BLMission13::OnTimer,
        {
            {1, {Line("Level13Msg02", FirstSpecial), Timed("ET_first_cam_b")}},
            {2,
             {Line("Level13Msg03", SecondSpecial), Task("Level13Task01", "Level13Descr01"),
              Mark(7, "19000 1200 57530")},
             &BLMission13::i_Obj1},
            {3, {Line("Level13Msg08", SecondSpecial), Timed("ET_village_cam_i")}},
            {4, {Line("Level13Msg04", 4)}},
            {5,
             {Minerals(3500, 1), "DisableComputerBrain()",
              "DisableToBuildInBuildingsOfGroup(Chi_factories)"}},
            {6,
             {Move("Transport_1", "56061 1250 22055"), Move("Transport_2", "58061 1250 28055"),
              Timed("ET_unload")}},
            {7, {"GroupUnloadTransports(Transport_1)", "GroupUnloadTransports(Transport_2)"}},
            {8, {Line("Level13Msg12", SecondSpecial)}},
            {9,
             {Line("Level13Msg10", SecondSpecial), Mark(103, "65000 1200 61530"),
              Bind("Chi_base", 0), Watch("DG_chi_base")}},
            {11,
             {"ResetGroupMode(Chi_killers_1)", Create("Chi_killers_1", 0),
              Units("Chi_killers_1", "ChineseWhitetiger*1 *0 *0 *0 *0"),
              Place("Chi_killers_1", "SP_killers"), Action("A_killers", 1),
              Join("Chi_killers", "Chi_killers_1")}},
            {13, {}},
        },
        "timer", NumberObjectives);
}

// The calls before the save fill as much state as possible: timer 2 and event 1 assign two
// objectives, watcher 2 sets three flags and timer 11 leaves the group pointers set. Update is
// deliberately not called, so the factory's outcome is still pending when the state is written.
TEST_F(Mission13Test, ASaveInTheMiddleRestoresEveryVariable) {
    BLMission13 mission;
    mission.Init();
    mission.OnTimer(2);
    mission.OnEvent(1);
    mission.OnDeadGroup(2);
    mission.OnTimer(11);
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    // SaveState writes below an existing node, so the root is created first. LoadState then
    // receives the MissionState child and not the root itself.
    doc->SetRoot(doc->CreateNode("Mission"));
    mission.SaveState(doc->GetRoot("Mission"));
    MissionDoubles::Take();
    BLMission13 loaded;
    loaded.LoadState(doc->GetRoot("Mission")->FindChild("MissionState"));
    // If both pointers were null, the comparisons below would pass without showing that anything
    // was restored.
    ASSERT_NE(mission.m_pGroup1, nullptr);
    EXPECT_EQ(loaded.m_pGroup1, mission.m_pGroup1);
    EXPECT_EQ(loaded.m_pGroup2, mission.m_pGroup2);
    const bool BLMission13::*flags[] = {&BLMission13::b_f_def_d, &BLMission13::b_factory,
                                        &BLMission13::b_fdestroyed, &BLMission13::b_bdestroyed,
                                        &BLMission13::bConqNoakDone};
    for (std::size_t i = 0; i < std::size(flags); ++i)
        EXPECT_EQ(loaded.*flags[i], mission.*flags[i]) << i;
    EXPECT_EQ(loaded.i_Obj1, mission.i_Obj1);
    EXPECT_EQ(loaded.i_Obj2, mission.i_Obj2);
    // The third task comes with the factory's outcome, which has not run yet, so the unset value
    // must survive the round trip too.
    EXPECT_EQ(loaded.i_Obj3, -1);
    // The pending outcome survives: the captured branch runs after the load,
    // marking the saved first objective done.
    loaded.Update();
    const List calls = MissionDoubles::Take();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "GroupChangePlayer(Chi_factories)");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), Done(mission.i_Obj1)), 1);
}

TEST(Mission13Texts, EveryShownKeyIsInTheTemplatesFile) {
    // The final argument leaves out 5 and 6, which no expected list above uses. That gives twelve
    // message keys, Level13Msg01 to 04 and 07 to 14; with three tasks and three descriptions,
    // eighteen keys are looked up.
    std::vector<std::string> keys = MissionWorld::NumberedKeys("Level13Msg%02d", 1, 14, {5, 6});
    MissionWorld::Append(keys, MissionWorld::NumberedKeys("Level13Task%02d", 1, 3));
    MissionWorld::Append(keys, MissionWorld::NumberedKeys("Level13Descr%02d", 1, 3));
    MissionWorld::ExpectKeysInTemplates(keys);
}

} // namespace

} // namespace Mission13TestFile
