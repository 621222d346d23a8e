// The fourth campaign level's script against the recording doubles: its
// set-up, the regrouping of every update, the position objective, the two
// countdowns, the barracks objective, the dragon waves, every numbered handler
// of the level and the saved state.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>

#include "App/Shell/BL_MissionShown.h"
#include "Foundation/Data/TXMLDoc.h"
#include "Game/Missions/CampaignCalls.h"
#include "Simulation/Core/BL_EventTime.h"
#include "Simulation/Core/BL_Group.h"
#include "Missions/Campaign/BL_Mission04.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/Frame/BL_UITemplate.h"
#include "UI/HUD/BL_HUDInterface.h"

namespace Mission04TestFile {

namespace {

using namespace CampaignCalls;
using MissionWorld::Append;

// An objective with its description (the objective table's two texts).
std::string Objective(const std::string& k, const std::string& description, bool primary) {
    // Gives, for example, "AddObjective(Level04Task02,Level04Msg04,0)" for an objective that is
    // not primary.
    return "AddObjective(" + k + "," + description + "," + (primary ? "1" : "0") + ")";
}

// BMP and RandAttack are not among them, since the mission asks for both with GetOrCreateGroup. A
// test that needs BMP without running Init has to add it itself.
const List AllGroups = {"MainRussian",
                        "MainChinese",
                        "ChineseBase",
                        "ChineseBarracks01",
                        "ChineseBarracks02",
                        "HumanBase",
                        "Ivan",
                        "TOS",
                        "Train",
                        "Civilians"};

// Distinct ids let an expected call name its objective: 101 is the one of timer 3, 102 the
// positions, 103 the civilians and 104 the barracks.
void NumberObjectives(BLMission04& m) {
    m.m_nObj1 = 101, m.m_nObj2 = 102, m.m_nObj3 = 103, m.m_nObj4 = 104;
}

// Owns the units that a test puts into the groups; the groups hold only plain pointers.
// MainRussian starts empty, so Update moves no units unless a test gives it some.
class Mission04Test : public MissionWorld::Fixture {
protected:
    Mission04Test() {
        Process.m_iHumansPlayerNumber = 0;
        Process.m_iDemonsPlayerNumber = 1;
        Groups(AllGroups);
    }
    // Runs before Units is destroyed, so no group is left with a pointer to a dead unit. The event
    // times are cleared because the countdown test puts addresses of its own locals there.
    ~Mission04Test() override {
        AI->m_EventTimes.clear();
        for (auto& [name, group] : MissionDoubles::Groups())
            group->m_Units.clear();
    }
    // The group gets its pointer before the move, since the local is null afterwards. An unknown
    // group name makes at() throw.
    void Give(const std::string& group, int type) {
        auto unit = std::make_unique<BLUnit>();
        unit->m_iUnitType = type;
        MissionDoubles::Groups().at(group)->m_Units.push_back(unit.get());
        Units.push_back(std::move(unit));
    }
    std::vector<std::unique_ptr<BLUnit>> Units;
};

// The calls are compared as one ordered list. The upgrades are read from the player instead,
// because locking them does not show among the recorded calls.
TEST_F(Mission04Test, InitGivesMoneyBindsTheGroupsAndLocksUpgrades) {
    BLMission04 mission;
    mission.Init();
    const List expected = {"SetMainGroup(MainRussian,0)",
                           Bind("MainRussian", 1, 0),
                           "SetMainGroup(MainChinese,1)",
                           Bind("MainChinese", 1, 1),
                           Bind("ChineseBase", 1, 1),
                           Watch("ChineseBase"),
                           Bind("ChineseBarracks01", 1, 1),
                           Bind("ChineseBarracks02", 1, 1),
                           Bind("HumanBase", 1, 0),
                           Bind("Ivan", 1, 0),
                           Bind("Train", 0, 0),
                           Watch("Train"),
                           Minerals(3000, 0),
                           Minerals(5400, 1),
                           Bind("TOS", 1, 0),
                           Line("Level04Msg01", FirstSpecial),
                           Timed("Message01"),
                           "GetOrCreateGroup(BMP,0)"};
    EXPECT_EQ(MissionDoubles::Take(), expected);
    // The loop walks over all upgrade types, so it checks both directions: 6, 7, 11 and 15 must be
    // off and every other one on. Locking one more type in Init fails here too.
    const std::set<int> locked = {6, 7, 11, 15};
    for (int type = 0; type < BLPlayer::NumUpgrades; ++type)
        EXPECT_EQ(Process.GetPlayer(0)->m_Upgrades[type].IsEnabled, locked.count(type) == 0)
            << type;
    // -1 stands for an objective not yet added; this one comes with timer 3.
    EXPECT_EQ(mission.m_nObj1, -1);
    EXPECT_EQ(mission.m_iBarracksLeft, 2);
    // Timer 10 gives back upgrade 6 only; 7 is checked to show that the other locks are not lifted
    // along with it.
    mission.OnTimer(10);
    EXPECT_TRUE(Process.GetPlayer(0)->m_Upgrades[6].IsEnabled);
    EXPECT_FALSE(Process.GetPlayer(0)->m_Upgrades[7].IsEnabled);
}

// Update looks at the unit types in MainRussian: type 7 is moved to BMP and type 10 to TOS, and
// the receiving group is bound again after the move. Types 9 and 0 stay and cause no call.
TEST_F(Mission04Test, CarriersAndShershensLeaveTheMainGroup) {
    const struct {
        int Type;
        List Calls;
    } cases[] = {
        {7, {"MoveUnitsClassToGroup(MainRussian,BMP,7)", Bind("BMP", 1, 0)}},
        {10, {"MoveUnitsClassToGroup(MainRussian,TOS,10)", Bind("TOS", 1, 0)}},
        {9, {}}, // the TOS rocket launcher itself stays
        {0, {}},
    };
    // Init would create this group, but it is not run here.
    MissionDoubles::AddGroup("BMP");
    for (const auto& c : cases) {
        // Leaves one unit per case, so each result comes from a single type. The units taken out
        // are still owned by Units.
        MissionDoubles::Groups().at("MainRussian")->m_Units.clear();
        Give("MainRussian", c.Type);
        BLMission04 mission;
        mission.Update();
        EXPECT_EQ(MissionDoubles::Take(), c.Calls) << c.Type;
    }
}

TEST_F(Mission04Test, ThePositionObjectiveIsDoneOnceAfterTwoPositionEvents) {
    // The pair of 1 and 1 shows that the mission counts events and does not ask which position
    // they came from: the same one twice completes the objective as well.
    for (const auto& [first, second] : {std::pair{1, 2}, std::pair{2, 1}, std::pair{1, 1}}) {
        BLMission04 mission;
        NumberObjectives(mission);
        mission.OnEvent(first);
        mission.Update();
        EXPECT_TRUE(MissionDoubles::Take().empty());
        mission.OnEvent(second);
        EXPECT_TRUE(MissionDoubles::Take().empty()) << "counted, not yet checked";
        // OnEvent only raises the counter; the hint and the completion come from the next Update.
        // Moving the check into the handler would fail the line above.
        mission.Update();
        EXPECT_EQ(MissionDoubles::Take(), (List{Hint("Level04Msg05"), Done(102)}));
        // Further position events do not complete it again.
        mission.OnEvent(1);
        mission.OnEvent(2);
        mission.Update();
        // Drawing is included to show that it records no mission call either.
        BLMissionShown::Draw(mission);
        EXPECT_TRUE(MissionDoubles::Take().empty());
    }
}

// SecondsLeft is called without a mission object and finds the event time by its name. The first
// part checks the arithmetic, the second when the results are drawn.
TEST_F(Mission04Test, BothCountdownsShowWhatIsLeftNeverBelowZero) {
    BLEventTime first, second;
    first.m_sName = "Timer";
    first.m_fTimeEvent = 300.0f;
    second.m_sName = "Timer2";
    second.m_fTimeEvent = 125.0f;
    AI->m_EventTimes = {&first, &second};
    // Second row: 50.5 - 10 = 40.5 seconds have passed, leaving 259.5 of 300 and 84.5 of 125,
    // shown as 259 and 84. Third row: 490 have passed, so both would be negative and stop at 0.
    // Last row: time would be left, 260 and 85, but a finished timer gives 0.
    const struct {
        bool Active, Finished;
        float Start, Now;
        float First, Second;
    } cases[] = {
        {false, false, 0.0f, 50.0f, 300.0f, 125.0f}, // not started: the full period
        {true, false, 10.0f, 50.5f, 259.0f, 84.0f},  // the fraction is cut off
        {true, false, 10.0f, 500.0f, 0.0f, 0.0f},    // held back by a voice line: never below 0
        {true, true, 10.0f, 50.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        for (BLEventTime* timer : {&first, &second}) {
            timer->m_bActive = c.Active;
            timer->m_bFinished = c.Finished;
            timer->m_fPeriodStart = c.Start;
        }
        Clock(1.0f, c.Now);
        EXPECT_EQ(BLMission04::SecondsLeft("Timer"), c.First) << c.Now;
        EXPECT_EQ(BLMission04::SecondsLeft("Timer2"), c.Second) << c.Now;
    }
    // Drawn only while their flags are on: the second as minutes and seconds
    // under the label "HUDTxtTime".
    for (BLEventTime* timer : {&first, &second}) {
        timer->m_bActive = true;
        timer->m_bFinished = false;
        timer->m_fPeriodStart = 0.0f;
    }
    // Both timers now start at 0, so at 100 there are 200 seconds left of the first and 25 of the
    // second.
    Clock(1.0f, 100.0f);
    BLMission04 mission;
    // The HUD's counts run on, so the checks below compare against these starting values.
    const int timers = HUD().m_iMissionTimerDraws, counters = HUD().m_iMissionCounterDraws;
    BLMissionShown::Draw(mission);
    EXPECT_EQ(HUD().m_iMissionTimerDraws, timers);
    EXPECT_EQ(HUD().m_iMissionCounterDraws, counters);
    // Timer 3 switches on the first countdown and timer 4 the second; before that, Draw shows
    // neither even though both event times are running.
    mission.OnTimer(3);
    mission.OnTimer(4);
    BLMissionShown::Draw(mission);
    EXPECT_EQ(HUD().m_iMissionTimerDraws, timers + 1);
    EXPECT_EQ(HUD().m_fMissionTimerSeconds, 200.0f);
    // Stops the test if no counter was drawn, as its fields would then say nothing about this
    // mission.
    ASSERT_EQ(HUD().m_iMissionCounterDraws, counters + 1);
    EXPECT_EQ(HUD().m_MissionCounter.Limit, 0);
    EXPECT_EQ(HUD().m_MissionCounter.Value, 25);
    EXPECT_EQ(HUD().m_MissionCounter.LabelKey, "HUDTxtTime");
    EXPECT_TRUE(HUD().m_MissionCounter.AsTime);
    // Timer 5 ends the first, timer 6 the second.
    mission.OnTimer(5);
    BLMissionShown::Draw(mission);
    EXPECT_EQ(HUD().m_iMissionTimerDraws, timers + 1);
    // Only the second countdown is still drawn: its count goes up by one more while the first
    // stays where it was.
    EXPECT_EQ(HUD().m_iMissionCounterDraws, counters + 2);
    mission.OnTimer(6);
    BLMissionShown::Draw(mission);
    EXPECT_EQ(HUD().m_iMissionCounterDraws, counters + 2);
}

// Dead groups 4 and 5 are the two watchers. The count starts at 2 without Init, drops to 1 with
// the first and to 0 with the second, and the objective is completed inside that second handler,
// with no Update in between.
TEST_F(Mission04Test, TheBarracksObjectiveNeedsBothWatchersInEitherOrder) {
    for (const auto& [first, second] : {std::pair{4, 5}, std::pair{5, 4}}) {
        BLMission04 mission;
        NumberObjectives(mission);
        // Each barracks takes its own mark (slot 0 or 1) with it.
        const auto unmark = [](int watcher) {
            // The slot is the watcher's number less 4: watcher 5 gives
            // "RemoveObjectiveMarker(104,1)". It does not depend on which barracks falls first.
            return "RemoveObjectiveMarker(104," + std::to_string(watcher - 4) + ")";
        };
        mission.OnDeadGroup(first);
        EXPECT_EQ(MissionDoubles::Take(), List{unmark(first)});
        EXPECT_EQ(mission.m_iBarracksLeft, 1);
        mission.OnDeadGroup(second);
        EXPECT_EQ(MissionDoubles::Take(),
                  (List{unmark(second), Done(104), Line("Level04Msg12", 4)}));
        EXPECT_EQ(mission.m_iBarracksLeft, 0);
    }
}

const std::string DragonUnits = "AddUnitsToGroup(RandAttack,ChineseDragon*2 *0 *0 *0 *0)";

// Timer 7 sends one wave. Timer 6 sends the same wave and then starts WaveTimer, so only the waves
// from timer 6 ask for another.
TEST_F(Mission04Test, ASecondDragonWaveReusesItsGroup) {
    BLMission04 mission;
    mission.OnTimer(7);
    const List first = {
        "GetOrCreateGroup(RandAttack,1)",          DragonUnits,
        "PlaceGroupToSpawnPoint(RandAttack,SP_1)", Bind("RandAttack", 0),
        "GroupAttackGroup(RandAttack,Train)",      Join("MainChinese", "RandAttack")};
    EXPECT_EQ(MissionDoubles::Take(), first);
    // The mission keeps the wave's group and the group it joins; both pointers are part of the
    // saved state tested further down.
    EXPECT_EQ(mission.m_pGroup1, MissionDoubles::Groups().at("RandAttack").get());
    EXPECT_EQ(mission.m_pGroup2, MissionDoubles::Groups().at("MainChinese").get());
    // The group is still marked as acting: it is reset before new units join.
    MissionDoubles::Groups().at("RandAttack")->m_iMode = BLOwnership::OtherCounted;
    mission.OnTimer(6);
    List second = {Reset("RandAttack")};
    // After the reset the second wave makes the same calls as the first, in the same order,
    // including the request for the group.
    Append(second, first);
    Append(second, {Timed("WaveTimer")});
    EXPECT_EQ(MissionDoubles::Take(), second);
}

TEST_F(Mission04Test, EventsDoWhatTheLevelsStoryNeeds) {
    // Events 1 and 2 have empty rows because they only count, as the check after the table shows.
    // Event 3 replaces the mark of the civilians' objective: slot 0 of 103 is removed before the
    // new place is added.
    RunRows<BLMission04>(
        &BLMission04::OnEvent,
        {
            {1, {}},
            {2, {}},
            {3,
             {Bind("Civilians", 1, 0), "GroupToTransport(BMP,Civilians)", Event("SaveCivilians"),
              "RemoveObjectiveMarker(103,0)", "AddObjectiveMarker(103,18000 400 58000)"}},
            {4, {Hint("Level04Msg09"), Timed("Victory"), Done(103)}},
            {0, {}},
            {5, {}},
        },
        "event", NumberObjectives);
    BLMission04 mission;
    mission.OnEvent(1);
    mission.OnEvent(2);
    // Event 7 must leave the count alone, so it stays at 2.
    mission.OnEvent(7);
    EXPECT_EQ(mission.m_iPositions, 2);
}

TEST_F(Mission04Test, DeadGroupsDoWhatTheLevelsStoryNeeds) {
    // Rows 4 and 5 expect only the mark to go. Both falling in the same mission would complete the
    // objective, so these rows hold only if each starts with both barracks standing.
    RunRows<BLMission04>(
        &BLMission04::OnDeadGroup,
        {
            {1, {"GameOver(1)"}},
            {2, {Hint("Level04Msg06"), Timed("Lose")}},
            {3, {Line("Level04Msg10", SecondSpecial), Done(101), Timed("Victory")}},
            {4, {"RemoveObjectiveMarker(104,0)"}},
            {5, {"RemoveObjectiveMarker(104,1)"}},
            {6, {Hint("Level04Msg14"), Timed("Lose")}},
            {0, {}},
            {7, {}},
        },
        "dead group", NumberObjectives);
}

TEST_F(Mission04Test, TimedEventsDoWhatTheLevelsStoryNeeds) {
    // In rows 4, 8 and 9 the marks carry 7 and not a preset id such as 102: they belong to the
    // objective added in the same row, whose new id has replaced the preset one. Done(101) in row
    // 5 refers to an objective that was there before. Timers 6 and 7 are tested with the dragon
    // waves.
    RunRows<BLMission04>(
        &BLMission04::OnTimer,
        {
            {1, {"GameOver(0)"}},
            {2, {"GameOver(1)"}},
            {3,
             {Line("Level04Msg02", SecondSpecial), Objective("Level04Task01", "Level04Msg02", true),
              Timed("Message02"), Timed("Timer")},
             &BLMission04::m_nObj1},
            {4,
             {Line("Level04Msg03", FirstSpecial), "MinimapSignal(5,19770,19580,18,0.3)",
              "MinimapSignal(5,30300,19520,18,0.3)",
              Objective("Level04Task02", "Level04Msg04", false),
              "AddObjectiveMarker(7,19770 400 19580)", "AddObjectiveMarker(7,30300 400 19520)",
              Timed("Timer2"), Timed("Task04"), Event("Position01"), Event("Position02")},
             &BLMission04::m_nObj2},
            {5,
             {Done(101), Line("Level04Msg07", 4), Timed("Message03"), "GroupMakeNeutral(Train,1)",
              "GroupForceToOneSquad(Train)"}},
            {8,
             {Event("Civilians"), Line("Level04Msg08", SecondSpecial),
              Objective("Level04Task03", "Level04Msg08", true), Bind("Civilians", 1, 0),
              Watch("Civilians"), "AddObjectiveMarker(7,29748 400 69775)"},
             &BLMission04::m_nObj3},
            {9,
             {Line("Level04Msg11", SecondSpecial),
              Objective("Level04Task04", "Level04Msg11", false), Watch("ChineseBarracks01"),
              Watch("ChineseBarracks02"), "AddObjectiveMarker(7,63175 400 56037)",
              "AddObjectiveMarker(7,14462 400 8914)", Timed("Call")},
             &BLMission04::m_nObj4},
            {10, {Line("Level04Msg13", FirstSpecial)}},
            {0, {}},
            {11, {}},
        },
        "timer", NumberObjectives);
}

// The steps leave each part half done: one position of two, one barracks of two, both countdowns
// showing and a wave under way. Timer 8 is not run, so m_nObj3 is saved as -1, the value for an
// objective not yet added.
TEST_F(Mission04Test, ASaveInTheMiddleRestoresEveryVariable) {
    BLMission04 mission;
    mission.Init();
    mission.OnTimer(3);
    mission.OnTimer(4);
    mission.OnTimer(7);
    mission.OnTimer(9);
    mission.OnEvent(1);
    mission.OnDeadGroup(5);
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    doc->SetRoot(doc->CreateNode("Mission"));
    mission.SaveState(doc->GetRoot("Mission"));
    // Drops the calls made so far, so that the last comparison covers only loading and what
    // follows it.
    MissionDoubles::Take();
    BLMission04 loaded;
    // LoadState is given the "MissionState" child, while SaveState was given its parent.
    loaded.LoadState(doc->GetRoot("Mission")->FindChild("MissionState"));
    // Keeps two null pointers from passing as a restored group.
    ASSERT_NE(mission.m_pGroup1, nullptr);
    EXPECT_EQ(loaded.m_pGroup1, mission.m_pGroup1);
    EXPECT_EQ(loaded.m_pGroup2, mission.m_pGroup2);
    // A new saved number belongs in this list, and the loop's bound of 6 has to grow with it.
    const int BLMission04::*ints[] = {&BLMission04::m_nObj1,      &BLMission04::m_nObj2,
                                      &BLMission04::m_nObj3,      &BLMission04::m_nObj4,
                                      &BLMission04::m_iPositions, &BLMission04::m_iBarracksLeft};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(loaded.*ints[i], mission.*ints[i]) << i;
    EXPECT_TRUE(loaded.m_bShowTimer);
    EXPECT_TRUE(loaded.m_bShowTimer2);
    EXPECT_FALSE(loaded.m_bPositionsDone);
    // The run goes on the same: the second position completes its objective,
    // the second barracks the barracks objective.
    loaded.OnEvent(2);
    // The restored count of 1 becomes 2 with the event above, and this Update completes the
    // objective. It has to run before the dead group, because the expected list has the positions
    // first.
    loaded.Update();
    loaded.OnDeadGroup(4);
    // The second barracks takes its mark (slot 0, the first watcher's) with it.
    const std::string unmark = "RemoveObjectiveMarker(" + std::to_string(mission.m_nObj4) + ",0)";
    // The comparison is exact, so it also shows that LoadState itself records nothing. The ids are
    // read from the saved mission because here they were given out by the timers and not preset.
    EXPECT_EQ(MissionDoubles::Take(), (List{Hint("Level04Msg05"), Done(mission.m_nObj2), unmark,
                                            Done(mission.m_nObj4), Line("Level04Msg12", 4)}));
}

// HUDTxtTime is the label of the second countdown. The ranges have no gaps here, so Level04Msg01
// to Level04Msg14 and Level04Task01 to Level04Task04 must all be present; a further message in the
// script needs the upper number raised.
TEST(Mission04Texts, EveryShownKeyIsInTheTemplatesFile) {
    std::vector<std::string> keys = {"HUDTxtTime"};
    MissionWorld::Append(keys, MissionWorld::NumberedKeys("Level04Msg%02d", 1, 14));
    MissionWorld::Append(keys, MissionWorld::NumberedKeys("Level04Task%02d", 1, 4));
    MissionWorld::ExpectKeysInTemplates(keys);
}

} // namespace

} // namespace Mission04TestFile
