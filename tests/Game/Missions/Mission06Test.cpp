// The sixth campaign level's script against the recording doubles: its saved
// counters, the set-up, the counter of civilian groups still to be reached,
// the pick-ups, the win through both objectives, every numbered handler of
// the level and a save in the middle.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "App/Shell/BL_MissionShown.h"
#include "Foundation/Data/TXMLDoc.h"
#include "Game/Missions/CampaignCalls.h"
#include "Simulation/Core/BL_Group.h"
#include "Missions/Campaign/BL_Mission06.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/HUD/BL_HUDInterface.h"

namespace Mission06TestFile {

namespace {

using namespace CampaignCalls;
using MissionWorld::Append;

// The fixture registers these names with the doubles before each test, so a handler that looks one
// up finds it; a test that wants a lookup to fail erases the name first.
const List AllGroups = {"Main_Russian", "Main_Chinese",   "ChInvaders",     "Arhangels",
                        "Civilian01",   "Civilian02",     "Civilian03",     "SavingBMP01",
                        "SavingBMP02",  "SavingBMP03",    "SavingGroup",    "Base",
                        "ChOnBase",     "HelipadChinese", "HelipadSecurity"};

// Title key and description key are passed separately because their numbers differ in this level:
// Level06Task02 goes with Level06Msg04.
std::string Objective6(const std::string& name, const std::string& description, bool primary) {
    return "AddObjective(" + name + "," + description + "," + (primary ? "1" : "0") + ")";
}
// Expected after the civilians' binds in events 1 and 2 once timer 1 has run; event 3 sends no
// signal.
const std::string Signal = "MinimapSignal(12,17483,63534,18,0.3)";

// Gives each objective its own number, so a recorded Done(101) or Done(102) tells which one was
// completed. Objectives that were not added keep -1.
void NumberObjectives(BLMission06& m) {
    m.m_nObj1 = 101, m.m_nObj2 = 102, m.m_nObj3 = 103;
}

class Mission06Test : public MissionWorld::Fixture {
protected:
    // Player 0 is the human and player 1 the enemy. The last argument of the expected Bind calls
    // is 0 or 1 on the same footing, so changing these numbers would break the lists.
    Mission06Test() {
        Process.m_iHumansPlayerNumber = 0;
        Process.m_iDemonsPlayerNumber = 1;
        Groups(AllGroups);
    }
    // Draws once; the counter's value, or -1 when none was drawn.
    int Counter(BLMission06& mission) {
        // The HUD double keeps the last counter it was given, so its value alone can't show
        // whether this draw touched it. Comparing the number of draws before and after does.
        const int before = HUD().m_iMissionCounterDraws;
        BLMissionShown::Draw(mission);
        if (HUD().m_iMissionCounterDraws == before)
            return -1;
        // A limit of -1 marks a plain count with no total beside it. These checks run on each
        // visible draw, so the tests need to compare only the value.
        EXPECT_EQ(HUD().m_MissionCounter.Limit, -1);
        EXPECT_EQ(HUD().m_MissionCounter.LabelKey, "HUDTxtGroups");
        EXPECT_FALSE(HUD().m_MissionCounter.AsTime);
        return HUD().m_MissionCounter.Value;
    }
};

// The whole list is compared, so this test fixes the order of the set-up calls as well as their
// presence.
TEST_F(Mission06Test, InitSetsUpTheRescue) {
    BLMission06 mission;
    mission.Init();
    List expected = {"SetMainGroup(Main_Russian,0)", Bind("Main_Russian", 1, 0),
                     "SetMainGroup(Main_Chinese,1)", Bind("Main_Chinese", 1, 1),
                     Watch("Main_Chinese"),          Bind("ChInvaders", 0, 1),
                     Bind("Arhangels", 1, 0)};
    // Three loops, not one, because Init finishes a step for all three groups before the next
    // step: bind 01, 02, 03, then make squads of 01, 02, 03, then watch 01, 02, 03.
    for (const char* c : {"Civilian01", "Civilian02", "Civilian03"})
        expected.push_back(Bind(c, 0, 0));
    for (const char* c : {"Civilian01", "Civilian02", "Civilian03"})
        expected.push_back("MakeOneSquad(" + std::string(c) + ")");
    for (const char* c : {"Civilian01", "Civilian02", "Civilian03"})
        expected.push_back(Watch(c));
    Append(expected, {Bind("Base", 1, 0), Bind("ChOnBase", 0, 1), Bind("HelipadChinese", 0, 1),
                      "GroupMakeNeutral(HelipadChinese,1)", Bind("HelipadSecurity", 0, 1),
                      Timed("StartMessage"), Action("PatrolTurtle01"), Action("PatrolTurtle02"),
                      Action("PatrolInf01"), Event("SaveCivilian01"), Event("SaveCivilian02"),
                      Event("SaveCivilian03"), Minerals(1000, 0), Minerals(3000, 1)});
    EXPECT_EQ(MissionDoubles::Take(), expected);
    EXPECT_TRUE(Process.GetPlayer(1)->m_bUnitsMoveTogether);
    BLPlayer* russian = Process.GetPlayer(0);
    // Locking a class takes two marks, disabled and overlaid by the script; for the upgrades only
    // the disabled mark is checked.
    EXPECT_FALSE(russian->m_UnitClasses[23].IsEnabled);
    EXPECT_TRUE(russian->m_UnitClasses[23].IsScriptOverlay);
    EXPECT_FALSE(russian->m_Upgrades[11].IsEnabled);
    EXPECT_FALSE(russian->m_Upgrades[15].IsEnabled);
    // Init leaves the count at 0, which keeps the counter hidden until timer 1 raises it to 3.
    EXPECT_EQ(mission.m_nPeoples, 0);
}

TEST_F(Mission06Test, AMissingCivilianGroupIsOnlyLoggedWhenMadeOneSquad) {
    BLMission06 mission;
    // Erased before Init runs, so the lookup of the middle group fails while its neighbours are
    // still found.
    MissionDoubles::Groups().erase("Civilian02");
    mission.Init();
    const List calls = MissionDoubles::Take();
    // The counts for 01 and 03 prove that the failed lookup neither stops the loop nor disturbs
    // the groups around it.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "MakeOneSquad(Civilian01)"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "MakeOneSquad(Civilian02)"), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "MakeOneSquad(Civilian03)"), 1);
    EXPECT_NE(MainLog().find("BLScript::GroupForceToOneSquad - group Civilian02 wasn't found"),
              std::string::npos);
}

TEST_F(Mission06Test, TheCounterShowsTheGroupsStillToBeReached) {
    BLMission06 mission;
    EXPECT_EQ(Counter(mission), -1) << "hidden before timer 1";
    mission.OnTimer(1);
    EXPECT_EQ(MissionDoubles::Take(),
              (List{Line("Level06Msg04", FirstSpecial), Timed("Dialog_1_1")}));
    EXPECT_EQ(Counter(mission), 3);
    // The groups are reached in the order 2, 3, 1 on purpose: each event lowers the count by one
    // whatever its number, so the counter reads 3, 2, 1 and then disappears at 0.
    mission.OnEvent(2);
    EXPECT_EQ(MissionDoubles::Take(),
              (List{Bind("Civilian02", 1, 0), Hint("Level06Msg03"), Signal,
                    Bind("SavingGroup", 0, 0), Bind("SavingBMP01", 0, 0), Bind("SavingBMP02", 0, 0),
                    Bind("SavingBMP03", 0, 0), Event("Save02")}));
    EXPECT_EQ(Counter(mission), 2);
    mission.OnEvent(3);
    EXPECT_EQ(MissionDoubles::Take(), (List{Bind("Civilian03", 1, 0), Event("Save03")}));
    EXPECT_EQ(Counter(mission), 1);
    mission.OnEvent(1);
    EXPECT_EQ(MissionDoubles::Take(),
              (List{Bind("Civilian01", 1, 0), Hint("Level06Msg16"), Signal, Event("Save01")}));
    EXPECT_EQ(Counter(mission), -1) << "gone after the third";
    EXPECT_EQ(mission.m_nPeoples, 0);
}

TEST_F(Mission06Test, ReachingBeforeTimerOneGoesNegativeAndStaysHidden) {
    BLMission06 mission;
    // Before timer 1 the count starts at 0 and each event still lowers it: 0, -1, -2, -3. A value
    // below zero must be treated like zero when drawing, or the HUD would show a negative number.
    for (int event : {1, 2, 3}) {
        mission.OnEvent(event);
        const List calls = MissionDoubles::Take();
        // The two calls left are the ones event 3 also makes after timer 1: binding the civilians
        // and starting the matching Save event. Events 1 and 2 add the rest only while the count
        // is running.
        EXPECT_EQ(calls.size(), 2u) << "no hint, signal or binds for event " << event;
        EXPECT_EQ(Counter(mission), -1);
    }
    EXPECT_EQ(mission.m_nPeoples, -3);
}

List Win() {
    return {Timed("Win")};
}

// Objective 1 can be completed by event 4 or by the third of the pick-ups 5, 6 and 7, and
// objective 2 by dead group 2. The win must start exactly when the second distinct objective is
// completed, whichever route was taken.
TEST_F(Mission06Test, BothObjectivesInEitherOrderStartTheWinOnce) {
    const List objectiveOne = {Done(101), Line("Level06Msg05", 4)};
    const List objectiveTwo = {Done(102), Line("Level06Msg06", 4)};
    const struct {
        const char* Name;
        std::vector<std::pair<bool, int>> Steps; // (event or dead group, number)
        // Counted from 0: with pick-ups 5, 6, 7 and then dead group 2, the win falls on step 3.
        // The -1 rows complete one objective repeatedly, which must not pass for two.
        int WinAfter;                            // the step that starts the win; -1: none
    } cases[] = {
        {"event 4, then dead group 2", {{true, 4}, {false, 2}}, 1},
        {"dead group 2, then event 4", {{false, 2}, {true, 4}}, 1},
        {"pick-ups, then dead group 2", {{true, 5}, {true, 6}, {true, 7}, {false, 2}}, 3},
        {"dead group 2, then pick-ups", {{false, 2}, {true, 7}, {true, 5}, {true, 6}}, 3},
        {"objective 1 twice", {{true, 4}, {true, 5}, {true, 6}, {true, 7}, {true, 4}}, -1},
        {"dead group 2 twice", {{false, 2}, {false, 2}}, -1},
        {"all of it twice",
         {{true, 4}, {false, 2}, {false, 2}, {true, 4}, {true, 5}, {true, 6}, {true, 7}},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new mission for each case, because the pick-up count and the counted flags would
        // otherwise carry over into the next one.
        BLMission06 mission;
        NumberObjectives(mission);
        int wins = 0, winStep = -1;
        for (std::size_t i = 0; i < c.Steps.size(); ++i) {
            // Empties the record so that the calls taken after the step belong to that step alone
            // and winStep points at the right one.
            MissionDoubles::Take();
            if (c.Steps[i].first)
                mission.OnEvent(c.Steps[i].second);
            else
                mission.OnDeadGroup(c.Steps[i].second);
            const List calls = MissionDoubles::Take();
            const int here = int(std::count(calls.begin(), calls.end(), Timed("Win")));
            wins += here;
            if (here)
                winStep = int(i);
        }
        // Counting over all steps catches a second win as well as an absent one: in the last case
        // the win comes at step 1 and the five steps after it must add none.
        EXPECT_EQ(wins, c.WinAfter < 0 ? 0 : 1);
        EXPECT_EQ(winStep, c.WinAfter);
    }
    // Each completion is still told.
    BLMission06 mission;
    NumberObjectives(mission);
    MissionDoubles::Take();
    mission.OnEvent(4);
    // A repeated event 4 records the same completion and voice line again; only the tally of
    // objectives ignores the repeat, as the final value of 2 shows.
    EXPECT_EQ(MissionDoubles::Take(), objectiveOne);
    mission.OnEvent(4);
    EXPECT_EQ(MissionDoubles::Take(), objectiveOne);
    mission.OnDeadGroup(2);
    List last = objectiveTwo;
    Append(last, Win());
    EXPECT_EQ(MissionDoubles::Take(), last);
    EXPECT_EQ(mission.m_nHowObjectives, 2);
}

TEST_F(Mission06Test, EventsDoWhatTheLevelsStoryNeeds) {
    // In a Join the first name is the group that receives and the second the group that is
    // absorbed, so here the civilians go into the vehicles' group before it is told to pick up.
    auto pickUp = [](const std::string& n) {
        return List{Join("SavingBMP0" + n, "Civilian0" + n),
                    "TransportsPickUpGroup(SavingBMP0" + n + ")"};
    };
    // Row 7 expects no completion, so the pick-ups of rows 5 and 6 must not count towards it. The
    // completion on the third pick-up therefore needs the separate run below.
    RunRows<BLMission06>(&BLMission06::OnEvent,
                         {
                             {4, {Done(101), Line("Level06Msg05", 4)}},
                             {5, pickUp("1")},
                             {6, pickUp("2")},
                             {7, pickUp("3")},
                             {8, {}},
                             {0, {}},
                         },
                         "event", NumberObjectives);
    // The third pick-up completes objective 1.
    BLMission06 mission;
    NumberObjectives(mission);
    // Two pick-ups bring the count to 2 and their calls are thrown away, leaving the third alone
    // in the record: its own two calls first, then the completion.
    mission.OnEvent(5);
    mission.OnEvent(6);
    MissionDoubles::Take();
    mission.OnEvent(7);
    List third = pickUp("3");
    Append(third, {Done(101), Line("Level06Msg05", 4)});
    EXPECT_EQ(MissionDoubles::Take(), third);
    EXPECT_EQ(mission.m_nSavedGroups, 3);
    // Stops the test before the null pointer would be followed. After a join the first pointer
    // holds the absorbed group and the second the receiving one, here those of the last pick-up.
    ASSERT_NE(mission.m_pGroup1, nullptr);
    EXPECT_EQ(mission.m_pGroup1->m_sName, "Civilian03");
    EXPECT_EQ(mission.m_pGroup2->m_sName, "SavingBMP03");
}

TEST_F(Mission06Test, TimedEventsDoWhatTheLevelsStoryNeeds) {
    // Rows that add an objective also name the field that takes its number; the 7 in their markers
    // is that number, so the objective has to be added before its markers. Timers 8 and 12 must do
    // nothing.
    RunRows<BLMission06>(
        &BLMission06::OnTimer,
        {
            {1, {Line("Level06Msg04", FirstSpecial), Timed("Dialog_1_1")}},
            {2,
             {Line("Level06Msg12", 4), Objective6("Level06Task02", "Level06Msg04", true),
              "AddObjectiveMarker(7,66350 600 62500)", Timed("Task03"), Timed("Dialog_1_3")},
             &BLMission06::m_nObj2},
            {3, {"GameOver(0)"}},
            {4, {"GameOver(1)"}},
            {5,
             {Line("Level06Msg08", FirstSpecial),
              Objective6("Level06Task05", "Level06Msg08", false), Watch("HelipadSecurity"),
              "AddObjectiveMarker(7,34264 400 28301)", Timed("Dialog_2_1")},
             &BLMission06::m_nObj3},
            {6, {Line("Level06Msg10", 4), Timed("Dialog_1_2")}},
            {7, {Line("Level06Msg11", SecondSpecial), Timed("TaskMessage")}},
            {8, {}},
            {9, {Line("Level06Msg14", FirstSpecial)}},
            {10,
             {Line("Level06Msg01", FirstSpecial), Objective6("Level06Task01", "Level06Msg01", true),
              "AddObjectiveMarker(7,30300 600 58000)", "AddObjectiveMarker(7,44300 600 70000)",
              "AddObjectiveMarker(7,26300 600 44000)", "AddObjectiveMarker(7,17483 600 63534)",
              Timed("Dialog_1_4")},
             &BLMission06::m_nObj1},
            {11, {Line("Level06Msg15", SecondSpecial)}},
            {12, {}},
        },
        "timer", NumberObjectives);
}

TEST_F(Mission06Test, DeadGroupsDoWhatTheLevelsStoryNeeds) {
    // In row 4 the neutral mark is lifted before the group is bound to its new owner, and
    // objective 3 is completed after that. Number 5 must do nothing.
    RunRows<BLMission06>(&BLMission06::OnDeadGroup,
                         {
                             {1, {"GameOver(1)"}},
                             {2, {Done(102), Line("Level06Msg06", 4)}},
                             {3, {Hint("Level06Msg07"), Timed("Lose")}},
                             {4,
                              {"GroupMakeNeutral(HelipadChinese,0)", Bind("HelipadChinese", 1, 0),
                               Done(103), Line("Level06Msg09", 4), Timed("Dialog_3_1")}},
                             {5, {}},
                         },
                         "dead group", NumberObjectives);
    // The helipad becomes the local player's.
    BLMission06 mission;
    // The recorded strings show only what was asked for; this run looks at the group itself to see
    // that its owner and mode really changed.
    mission.OnDeadGroup(4);
    const BLGroup* helipad = MissionDoubles::Groups().at("HelipadChinese").get();
    EXPECT_EQ(helipad->m_pOwner, Process.GetPlayer(0));
    EXPECT_EQ(helipad->m_iMode, BLOwnership::LocalCounted);
}

TEST_F(Mission06Test, ASaveInTheMiddleRestoresEveryVariable) {
    BLMission06 mission;
    // The steps leave a distinct mix to save: timer 1 sets the count to 3 and event 1 lowers it to
    // 2, event 5 makes one pick-up, and event 4 completes objective 1.
    mission.Init();
    mission.OnTimer(10);
    mission.OnTimer(1);
    mission.OnTimer(2);
    mission.OnEvent(1);
    mission.OnEvent(5);
    mission.OnEvent(4);
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    doc->SetRoot(doc->CreateNode("Mission"));
    // SaveState adds a MissionState child under the node it is given, and LoadState expects that
    // child, not its parent.
    mission.SaveState(doc->GetRoot("Mission"));
    MissionDoubles::Take();
    BLMission06 loaded;
    loaded.LoadState(doc->GetRoot("Mission")->FindChild("MissionState"));
    // Without this check two null pointers would compare equal and the restore of the groups would
    // seem proved.
    ASSERT_NE(mission.m_pGroup1, nullptr);
    EXPECT_EQ(loaded.m_pGroup1, mission.m_pGroup1);
    EXPECT_EQ(loaded.m_pGroup2, mission.m_pGroup2);
    EXPECT_EQ(loaded.m_nPeoples, 2);
    EXPECT_EQ(loaded.m_nSavedGroups, 1);
    EXPECT_EQ(loaded.m_nHowObjectives, 1);
    EXPECT_EQ(loaded.m_nObj1, mission.m_nObj1);
    EXPECT_EQ(loaded.m_nObj2, mission.m_nObj2);
    // Timer 5 never ran, so the third objective has no number; its -1 must survive the save as
    // well.
    EXPECT_EQ(loaded.m_nObj3, -1);
    EXPECT_TRUE(loaded.m_bObj1Counted);
    EXPECT_FALSE(loaded.m_bObj2Counted);
    // The counter shows again, and objective 1 does not count twice.
    EXPECT_EQ(Counter(loaded), 2);
    // If the counted flag were lost, this repeat would raise the restored tally from 1 to 2 and
    // start the win without objective 2.
    loaded.OnEvent(4);
    const List again = MissionDoubles::Take();
    EXPECT_EQ(std::count(again.begin(), again.end(), Timed("Win")), 0);
    loaded.OnDeadGroup(2);
    const List won = MissionDoubles::Take();
    EXPECT_EQ(std::count(won.begin(), won.end(), Timed("Win")), 1);
}

TEST(Mission06Texts, EveryShownKeyIsInTheTemplatesFile) {
    std::vector<std::string> keys = {"HUDTxtGroups", "Level06Task01", "Level06Task02",
                                     "Level06Task05"};
    // The range 1 to 16 without 2 and 13 gives fourteen message keys. A handler that shows a new
    // key needs it added here too.
    MissionWorld::Append(keys, MissionWorld::NumberedKeys("Level06Msg%02d", 1, 16, {2, 13}));
    MissionWorld::ExpectKeysInTemplates(keys);
}

} // namespace

} // namespace Mission06TestFile
