// The ninth campaign level's script against the recording doubles: its
// set-up, the hero check, the defence countdown, the repeated air attack,
// every numbered handler of the level and the saved state.
#include <gtest/gtest.h>

#include <memory>

#include "App/Shell/BL_MissionShown.h"
#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Game/Missions/CampaignCalls.h"
#include "Simulation/Core/BL_EventTime.h"
#include "Simulation/Core/BL_Group.h"
#include "Missions/Campaign/BL_Mission09.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/HUD/BL_HUDInterface.h"

namespace Mission09TestFile {

namespace {

using namespace CampaignCalls;
using MissionWorld::Append;

// Calls the level's handlers by hand, with no running game, and compares the strings the doubles
// record with lists written out here, so both the calls and their order are fixed.
// MissionDoubles::Take returns what was recorded and empties the record, so a bare Take between
// steps drops the calls a test does not judge. The fixture sets up the players, groups, texts and
// hero that the handlers look up. Table tests pass rows of handler number and expected calls to
// RunRows. State that records no call, such as flags, group pointers and HUD output, is read
// directly, and the save tests carry it through an XML document into a second mission.
const std::string Dir = "Media\\Levels\\level09\\";

// The fixture registers these before each test. Give and KillHero look groups up with at(), which
// throws for an unregistered name. Rus_re is not in the list, so the timer table adds it itself.
const List AllGroups = {"Rus_main",         "Transport_1",  "Transport_2", "Transport_3",
                        "Chi_main",         "Chi_def_t",    "Chi_def_a_1", "Chi_def_a_2",
                        "Chi_def_a_a",      "Chi_inf_1",    "Chi_base",    "Chi_mines",
                        "Road_mines",       "Chi_air",      "Rus_base",    "Rus_a",
                        "Chi_inf_border_2", "Chi_road_t_f", "Chi_def_zhd", "Chi_fighters"};

// Gives the eight objectives recognisable numbers, so an expected Done(106) can only mean the one
// kept in m_nObj6, and none of them collides with the small numbers that newly added objectives
// get.
void NumberObjectives(BLMission09& m) {
    int* objectives[] = {&m.m_nObj1, &m.m_nObj2, &m.m_nObj3, &m.m_nObj4,
                         &m.m_nObj5, &m.m_nObj6, &m.m_nObj7, &m.m_nObj8};
    // m_nObj1 becomes 101 and m_nObj8 becomes 108.
    for (int i = 0; i < 8; ++i)
        *objectives[i] = 101 + i;
}

// The arguments go in as one string and must match the recorded text exactly:
// Reveal("27000,68000,3800,3") gives "AddVisibleArea(27000,68000,3800,3)".
std::string Reveal(const std::string& args) {
    return "AddVisibleArea(" + args + ")";
}
// Only the position varies here, the other arguments being fixed. Timer 21 signals with 6 instead
// of 12, so its row spells the call out in full.
std::string Marker(const std::string& xz) {
    return "MinimapSignal(12," + xz + ",18,0.3)";
}
// The first argument is the objective's own number. Init's come out as 0 and 1, while the table
// rows expect the newly added one to be 7.
std::string Mark(int objective, const std::string& point) {
    return "AddObjectiveMarker(" + std::to_string(objective) + "," + point + ")";
}

// Owns the units that the doubles' groups only point to, so groups must be emptied before the
// units go.
class Mission09Test : public MissionWorld::Fixture {
protected:
    // The human is player 0 and the computer player 1, which the owner checks and the 0 or 1 in
    // the expected calls rely on. LevelDir has to be set because the camera path that Init starts
    // is expected below this directory.
    Mission09Test() {
        Process.m_iHumansPlayerNumber = 0;
        Process.m_iDemonsPlayerNumber = 1;
        g_GameSettings.LevelDir = Dir;
        Groups(AllGroups);
        // The reports read their texts from the game's templates.
        UI->LoadUITemplatesFrom(std::string(ORVANE_BINARY_DIR) + "/Media/GUI/UITemplates.xml",
                                1024.0f, 768.0f);
        // Has to follow Groups(AllGroups), since Give finds Rus_main by name. Tests that need the
        // hero dead call KillHero themselves.
        Give("Rus_main", 4); // the hero lives
    }
    // Drops pointers that would otherwise dangle. The countdown test puts the address of a local
    // timer into m_EventTimes, and the groups hold raw pointers into Units. This body runs before
    // the member Units is destroyed, so the groups are empty by the time the units are freed.
    ~Mission09Test() override {
        AI->m_EventTimes.clear();
        for (auto& [name, group] : MissionDoubles::Groups())
            group->m_Units.clear();
    }
    // The group gets the raw pointer first and Units takes ownership second. The order matters,
    // because after the move the local unit is null and get() would put a null pointer into the
    // group.
    void Give(const std::string& group, int type) {
        auto unit = std::make_unique<BLUnit>();
        unit->m_iUnitType = type;
        MissionDoubles::Groups().at(group)->m_Units.push_back(unit.get());
        Units.push_back(std::move(unit));
    }
    // Empties the group without freeing the unit, which stays in Units until the fixture ends.
    // Give can then put a new hero into the same group.
    void KillHero() { MissionDoubles::Groups().at("Rus_main")->m_Units.clear(); }
    // Keeps each unit alive for the whole test, even after KillHero has taken it out of its group.
    std::vector<std::unique_ptr<BLUnit>> Units;
};

// Pins the whole start-up sequence. Each transport is bound before the first one is loaded, while
// Chi_def_t is bound and held on its own before the other defences.
TEST_F(Mission09Test, InitLoadsTheColumnsAndHoldsTheDefences) {
    BLMission09 mission;
    mission.Init();
    List expected = {Bind("Transport_1", 1),
                     Bind("Transport_2", 1),
                     Bind("Transport_3", 1),
                     "GroupPutIntoTransport(Transport_1)",
                     "GroupPutIntoTransport(Transport_2)",
                     "GroupPutIntoTransport(Transport_3)",
                     Bind("Chi_def_t", 0),
                     "GroupHold(Chi_def_t)"};
    // Two separate loops, because the level binds all three groups before it holds the first. A
    // single loop of bind and hold would expect a different order.
    for (const char* g : {"Chi_def_a_1", "Chi_def_a_2", "Chi_def_a_a"})
        expected.push_back(Bind(g, 0));
    // The holds come in the same group order as the binds.
    for (const char* g : {"Chi_def_a_1", "Chi_def_a_2", "Chi_def_a_a"})
        expected.push_back("GroupHold(" + std::string(g) + ")");
    // These four are bound but get no hold order.
    for (const char* g : {"Chi_inf_1", "Chi_base", "Chi_mines", "Road_mines"})
        expected.push_back(Bind(g, 0));
    // Two objectives are opened here. Each marker carries the number its objective has just
    // received, 0 for the first and 1 for the second.
    Append(expected,
           {Action("A_patrol_1", 1), Action("A_patrol_2", 1),
            "StartCameraPath(" + Dir + "Camera_Path.xml)", Line("Level09Msg07", FirstSpecial),
            Objective("Level09Task01", true), Mark(0, "10061 2200 54255"),
            Objective("Level01Task07", true), Mark(1, "41500 2200 5000"), Timed("ET_first_cam"),
            Timed("ET_sec_cam"), Watch("DG_kpp"), Reveal("26000,53000,11000,6"),
            Reveal("14000,53000,11000,6"), Reveal("35000,53000,11000,6"),
            Reveal("14000,58000,11000,6"), Reveal("45000,58000,11000,6")});
    EXPECT_EQ(MissionDoubles::Take(), expected);
    // m_nObj1 and m_nObj8 keep the numbers 0 and 1 from the two objectives above. m_nObj2 still
    // holds -1, the value of an objective not yet given; event 1 fills it later.
    EXPECT_EQ(mission.m_nObj1, 0);
    EXPECT_EQ(mission.m_nObj8, 1);
    EXPECT_EQ(mission.m_nObj2, -1);
    // Init switches upgrade 11 off for the human player. Its neighbour 10 is checked too, so
    // disabling the wrong entry or a whole range would fail.
    EXPECT_FALSE(Process.GetPlayer(0)->m_Upgrades[11].IsEnabled);
    EXPECT_TRUE(Process.GetPlayer(0)->m_Upgrades[10].IsEnabled);
}

// Event 1 switches the countdown on and timer 2 switches it off. In between, each draw looks at
// the timed event named Defense_Timer and at the clock.
TEST_F(Mission09Test, TheCountdownIsDrawnOnlyBetweenEventOneAndTimerTwo) {
    BLEventTime timer;
    timer.m_sName = "Defense_Timer";
    timer.m_fTimeEvent = 120.0f;
    // The list holds the address of a local, so it must be emptied before the timer is used again
    // through it. The test does so near its end, and the fixture's destructor covers an early exit
    // by the ASSERT.
    AI->m_EventTimes = {&timer};
    Clock(1.0f, 45.7f);
    BLMission09 mission;
    // Draws are counted relative to this value, so the test does not depend on the counter
    // starting at zero.
    const int before = HUD().m_iMissionTimerDraws;
    BLMissionShown::Draw(mission);
    EXPECT_EQ(HUD().m_iMissionTimerDraws, before);
    mission.OnEvent(1);
    BLMissionShown::Draw(mission);
    ASSERT_EQ(HUD().m_iMissionTimerDraws, before + 1);
    EXPECT_EQ(HUD().m_fMissionTimerSeconds, 120.0f) << "not started: the full period";
    timer.m_bActive = true;
    timer.m_fPeriodStart = 10.0f;
    BLMissionShown::Draw(mission);
    // The period began at 10.0 and the clock stands at 45.7, so 35.7 seconds have passed. 120 -
    // 35.7 leaves 84.3, shown as 84 whole seconds.
    EXPECT_EQ(HUD().m_fMissionTimerSeconds, 84.0f);
    Clock(1.0f, 400.0f); // held past its period by a voice line
    BLMissionShown::Draw(mission);
    // 390 seconds have passed of 120. The difference would be -270, and the display stops at zero
    // instead of going negative.
    EXPECT_EQ(HUD().m_fMissionTimerSeconds, 0.0f);
    timer.m_bFinished = true;
    BLMissionShown::Draw(mission);
    // A finished timer still draws, at zero. Only timer 2 takes the countdown off the screen.
    EXPECT_EQ(HUD().m_fMissionTimerSeconds, 0.0f);
    // Four draws since event 1: not started, running, overdue and finished. The draw before event
    // 1 added none.
    EXPECT_EQ(HUD().m_iMissionTimerDraws, before + 4);
    mission.OnTimer(2);
    BLMissionShown::Draw(mission);
    EXPECT_EQ(HUD().m_iMissionTimerDraws, before + 4);
    // A level without the timed event draws no countdown at all.
    AI->m_EventTimes.clear();
    BLMission09 other;
    other.OnEvent(1);
    other.Draw();
    EXPECT_EQ(HUD().m_iMissionTimerDraws, before + 4);
}

// Three identical runs show that the handler has no one-time latch; what stops it is the flag
// b_b_air, set when dead group 7 is reported.
TEST_F(Mission09Test, TimerNineRepeatsTheAirAttackUntilTheAircraftAreGone) {
    BLMission09 mission;
    for (int repeat = 0; repeat < 3; ++repeat) {
        mission.OnTimer(9);
        EXPECT_EQ(MissionDoubles::Take(), List{"GroupAttackGroup(Chi_air,Rus_main)"}) << repeat;
    }
    mission.OnDeadGroup(7);
    EXPECT_TRUE(mission.b_b_air);
    mission.OnTimer(9);
    mission.OnTimer(9);
    // This also covers OnDeadGroup(7) itself, as nothing was taken after it: it sets the flag and
    // records no call.
    EXPECT_TRUE(MissionDoubles::Take().empty());
}

// Update reports the hero's death only after timer 1 has armed the check and as long as timer 4
// has not cleared b_ihero. Reporting disarms it, so the message and the timed event come once.
TEST_F(Mission09Test, TheHeroCheckNeedsTheJoinedColumnsAndTheUnhandedBase) {
    const List told = {Hint("Level07Msg20"), Timed("ET_ivan_dead")};
    {
        BLMission09 mission;
        KillHero();
        mission.Update();
        EXPECT_TRUE(MissionDoubles::Take().empty()) << "not armed before timer 1";
        mission.OnTimer(1);
        // Drops timer 1's own long list, so that the next Take holds only what Update did.
        MissionDoubles::Take();
        mission.Update();
        EXPECT_EQ(MissionDoubles::Take(), told);
        mission.Update();
        EXPECT_TRUE(MissionDoubles::Take().empty()) << "once per arming";
    }
    // The block above emptied Rus_main. The second mission has to start with a living hero, or its
    // first Update would already report the death.
    Give("Rus_main", 4);
    {
        // Timer 4 hands over the base and disarms the check for good.
        BLMission09 mission;
        mission.OnTimer(1);
        mission.Update();
        mission.OnTimer(4);
        MissionDoubles::Take();
        EXPECT_FALSE(mission.b_ihero);
        KillHero();
        mission.Update();
        EXPECT_TRUE(MissionDoubles::Take().empty());
    }
}

// Each row gives the handler's number, the expected calls and, where an objective is added, the
// member that should hold its number. Rows 0 and 2 lie on either side of the one handled event and
// must record nothing.
TEST_F(Mission09Test, EventsDoWhatTheLevelsStoryNeeds) {
    RunRows<BLMission09>(
        &BLMission09::OnEvent,
        {
            {1,
             {Done(101), Line("Level09Msg14", FirstSpecial), Objective("Level09Task02", true),
              Mark(7, "28061 2200 55255"), Timed("Defense_Timer"), Action("A_tigers", 1)},
             &BLMission09::m_nObj2},
            {0, {}},
            {2, {}},
        },
        "event", NumberObjectives);
}

// Expected calls of timer 1, kept apart because of their length. Rus_main is bound twice, before
// the three columns join it and again once it has been made the main group, so the repeated entry
// is intended.
List TimerOne() {
    return {Line("Level09Msg02", SecondSpecial),
            Timed("ET_mines_border"),
            Bind("Rus_main", 1, 0),
            Join("Rus_main", "Transport_1"),
            Join("Rus_main", "Transport_2"),
            Join("Rus_main", "Transport_3"),
            Move("Rus_main", "8061 2200 72255"),
            "SetMainGroup(Rus_main,0)",
            Bind("Rus_main", 1, 0),
            "SetMainGroup(Chi_main,1)",
            Bind("Chi_main", 0, 1),
            Event("E_border"),
            Watch("DG_rus_main"),
            Watch("DG_tr_1"),
            Watch("DG_tr_2"),
            Watch("DG_tr_3")};
}

// Expected calls of timer 4. First the reinforcements are created, filled, placed, bound, sent off
// and joined to Rus_main; then the new objective is opened and Rus_base is handed over. The unit
// string has five name*count places, and an unused place shows as an empty name with 0.
List FirstWave() {
    return {"GetOrCreateGroup(Rus_re,0)",
            "AddUnitsToGroup(Rus_re,RussianT690*1 RussianShershen*3 RussianTOS*1 *0 *0)",
            "PlaceGroupToSpawnPoint(Rus_re,SP_rus)",
            Bind("Rus_re", 1),
            AttackMove("Rus_re", "28000 600 57000"),
            Reveal("27000,68000,3800,3"),
            Marker("27000,68000"),
            Join("Rus_main", "Rus_re"),
            Minerals(50500, 1),
            Timed("ET_re_ivan"),
            Timed("ET_re_2"),
            Line("Level09Msg09", SecondSpecial),
            Objective("Level09Task03", true),
            Mark(7, "41061 2200 16255"),
            Reveal("40000,1500,12000,-1"),
            Marker("39200,16041"),
            Bind("Rus_base", 0),
            "SetMainGroup(Rus_main,0)",
            Join("Rus_main", "Rus_base")};
}

TEST_F(Mission09Test, TimedEventsDoWhatTheLevelsStoryNeeds) {
    // Timers 4 and 5 bind, send and join Rus_re by name, and the fixture does not register that
    // group.
    MissionDoubles::AddGroup("Rus_re");
    // Timer 9 appears here only in its attacking state; its silent state after dead group 7 has a
    // test of its own. Rows 0 and 22 check the numbers just outside the handled range.
    RunRows<BLMission09>(
        &BLMission09::OnTimer,
        {
            {1, TimerOne()},
            {2,
             {Bind("Chi_air", 0), "GroupAttackGroup(Chi_air,Rus_main)", Timed("ET_a_a_g"),
              Timed("ET_ivan_a"), Watch("DG_chi_air"), Line("Level09Msg15", FirstSpecial)}},
            {3, {Line("Level09Msg01", FirstSpecial)}},
            {4, FirstWave(), &BLMission09::m_nObj3},
            {5,
             {"GetOrCreateGroup(Rus_re,0)",
              "AddUnitsToGroup(Rus_re,RussianT690*2 RussianShershen*2 RussianTOS*1 *0 *0)",
              "PlaceGroupToSpawnPoint(Rus_re,SP_rus)", Bind("Rus_re", 1),
              AttackMove("Rus_re", "28000 600 57000"), Reveal("27000,68000,3800,3"),
              Marker("28000,68000"), Join("Rus_main", "Rus_re"), Minerals(15500, 1)}},
            {6,
             {"GetOrCreateGroup(Chi_road_t,1)",
              "AddUnitsToGroup(Chi_road_t,ChineseTurtle*3 *0 *0 *0 *0)",
              "PlaceGroupToSpawnPoint(Chi_road_t,SP_chi)", Bind("Chi_road_t", 0),
              "GetOrCreateGroup(Chi_road_t_bmp,1)",
              "AddUnitsToGroup(Chi_road_t_bmp,ChineseBMP*2 *0 *0 *0 *0)",
              "PlaceGroupToSpawnPoint(Chi_road_t_bmp,SP_chi_1)", Bind("Chi_road_t_bmp", 0),
              Join("Chi_road_t", "Chi_road_t_bmp"), Join("Chi_road_t_f", "Chi_road_t"),
              Bind("Chi_road_t_f", 0), AttackMove("Chi_road_t_f", "42061 2200 16255"),
              Reveal("16000,41000,4100,3"), Marker("16000,4000")}},
            {7, {Watch("DG_road")}},
            {8,
             {Objective("Level09Task04", true), Mark(7, "41061 2200 16255"),
              Timed("ET_zhd_general")},
             &BLMission09::m_nObj4},
            {9, {"GroupAttackGroup(Chi_air,Rus_main)"}},
            {10, {Hint("Level09Msg17")}},
            {11, {Line("Level09Msg18", SecondSpecial)}},
            {12, {Line("Level09Msg10", SecondSpecial)}},
            {13, {Line("Level09Msg19", FirstSpecial), Timed("ET_border_ivan")}},
            {14, {Line("Level09Msg20", 4)}},
            {15, {Line("Level09Msg21", 4), Timed("ET_cc")}},
            {16, {Line("Level09Msg22", SecondSpecial), Timed("ET_ivan_tanks")}},
            {17, {Line("Level09Msg23", 4)}},
            {18, {"GameOver(1)"}},
            {19, {Line("Level09Msg24", 4)}},
            {20,
             {"GroupAllocateUnitsFromBrain(Chi_fighters,10)",
              "GroupAttackGroup(Chi_fighters,Rus_main)"}},
            {21, {"MinimapSignal(6,24000,53000,18,0.3)", Line("Level05Msg17", FirstSpecial)}},
            {0, {}},
            {22, {}},
        },
        "timer", NumberObjectives);
}

// Checks what the recorded calls do not show: the armed hero check, the group pointers the mission
// keeps and the owners. b_pGroup2 ends on Transport_3, the last column joined, so changing the
// order of the joins could change it.
TEST_F(Mission09Test, TimerOneMakesTheColumnsThePlayersMainForce) {
    BLMission09 mission;
    mission.OnTimer(1);
    MissionDoubles::Take();
    EXPECT_TRUE(mission.b_idead);
    EXPECT_EQ(mission.b_pGroup1, MissionDoubles::Groups().at("Rus_main").get());
    EXPECT_EQ(mission.b_pGroup2, MissionDoubles::Groups().at("Transport_3").get());
    EXPECT_EQ(MissionDoubles::Groups().at("Rus_main")->m_pOwner, Process.GetPlayer(0));
    EXPECT_EQ(MissionDoubles::Groups().at("Chi_main")->m_pOwner, Process.GetPlayer(1));
}

// Group 1 is the long case: it completes objective 102, opens a new one, and joins the three
// transport groups to Rus_main again although timer 1 has already done so. Rows with an empty list
// may still change state, as the flags checked after the table show.
TEST_F(Mission09Test, DeadGroupsDoWhatTheLevelsStoryNeeds) {
    List one = {Line("Level09Msg04", SecondSpecial),
                Watch("DG_mines"),
                Objective("Level09Task06", false),
                Mark(7, "28061 2200 66255"),
                Bind("Rus_a", 1, 0),
                Join("Rus_main", "Rus_a"),
                Bind("Chi_inf_border_2", 0),
                AttackMove("Chi_inf_border_2", "29000 2300 51171"),
                Done(102),
                Marker("27000,71041"),
                Timed("ET_re_1"),
                Timed("ET_z"),
                Minerals(4000, 1),
                Timed("ET_fighters"),
                Bind("Chi_base", 0),
                Bind("Chi_def_zhd", 0),
                "GroupHold(Chi_def_zhd)",
                Watch("DG_zhd"),
                Join("Rus_main", "Transport_1"),
                Join("Rus_main", "Transport_2"),
                Join("Rus_main", "Transport_3")};
    RunRows<BLMission09>(
        &BLMission09::OnDeadGroup,
        {
            {1, one, &BLMission09::m_nObj6},
            {2, {}},
            {3,
             {Done(106), Line("Level09Msg05", 4), Objective("Level09Task07", true),
              Mark(7, "41500 2200 5000"), Marker("28000,50800"), Timed("ET_burin_tanks")},
             &BLMission09::m_nObj7},
            {4,
             {Done(103), Timed("ET_chi_road"), Timed("ET_chi_road_f"), Watch("DG_chi_base"),
              Timed("ET_zhd_f")}},
            {5, {"GameOver(0)", Done(105)}},
            {6,
             {Objective("Level09Task05", true), Done(104), Mark(7, "65000 2200 41000"),
              Reveal("65000,41000,3800,3"), Marker("65000,41000"), Timed("ET_base")},
             &BLMission09::m_nObj5},
            {7, {}},
            {8, {"GameOver(1)"}},
            {9, {}},
            {10, {}},
            {11, {}},
            {0, {}},
            {12, {}},
        },
        "dead group", NumberObjectives);
    // Groups 9, 10 and 11 record no calls, so the table cannot tell them from unhandled numbers.
    // Their effect is one flag each. b_g2g stays false even when all three are set.
    BLMission09 mission;
    for (int function : {9, 10, 11})
        mission.OnDeadGroup(function);
    EXPECT_TRUE(mission.b_tr_1 && mission.b_tr_2 && mission.b_tr_3);
    EXPECT_FALSE(mission.b_g2g);
}

// These two messages go to the HUD's message list and not into the recorded calls, which is why
// rows 4 and 6 of the dead group table do not mention them.
TEST_F(Mission09Test, ReportsAreLightGreenOnBlackWithoutPortrait) {
    BLMission09 mission;
    NumberObjectives(mission);
    for (const auto& [function, key] :
         {std::pair{4, "Level09Msg16"}, std::pair{6, "Level09Msg12"}}) {
        mission.OnDeadGroup(function);
        // An ASSERT, because back() on an empty list is undefined.
        ASSERT_FALSE(HUD().m_MissionMessages.empty());
        const auto& shown = HUD().m_MissionMessages.back();
        // Compared with the template's text and not with a literal, so rewording the template does
        // not break the test.
        EXPECT_EQ(shown.Text, UI->FindUITemplate(key, false)->Text) << key;
        // Read as alpha, red, green, blue: opaque, with green at 255 and red and blue at 200. The
        // background is black with alpha 200.
        EXPECT_EQ(shown.TextColor, 0xFFC8FFC8u);
        EXPECT_EQ(shown.BackgroundColor, 0xC8000000u);
        EXPECT_EQ(shown.Portrait, -1);
        EXPECT_EQ(shown.Seconds, 10.0f);
    }
}

// The handlers are chosen to leave a mixture behind. b_tr_2 is set while b_tr_1 and b_tr_3 are
// not, and b_idead is set while b_ihero is cleared, so mixed-up fields would show. Objectives
// count on from Init's 0 and 1: event 1 stores 2 in m_nObj2, group 1 stores 3 in m_nObj6, timer 4
// stores 4 in m_nObj3 and timer 8 stores 5 in m_nObj4.
TEST_F(Mission09Test, ASaveInTheMiddleRestoresEveryVariable) {
    BLMission09 mission;
    mission.Init();
    mission.OnEvent(1);
    mission.OnTimer(1);
    mission.OnDeadGroup(1);
    mission.OnTimer(4);
    mission.OnTimer(8);
    mission.OnDeadGroup(7);
    mission.OnDeadGroup(10);
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    doc->SetRoot(doc->CreateNode("Mission"));
    mission.SaveState(doc->GetRoot("Mission"));
    // Clears everything the first mission recorded, so that later checks see only the loaded one.
    MissionDoubles::Take();
    BLMission09 loaded;
    // SaveState is given the root and writes a MissionState child below it. LoadState expects that
    // child, not the root.
    loaded.LoadState(doc->GetRoot("Mission")->FindChild("MissionState"));
    // Without this, two null pointers would compare equal and the next check would prove nothing.
    ASSERT_NE(mission.b_pGroup1, nullptr);
    EXPECT_EQ(loaded.b_pGroup1, mission.b_pGroup1);
    EXPECT_EQ(loaded.b_pGroup2, mission.b_pGroup2);
    // Pointers to members let one loop compare all flags; the index printed on failure is the
    // position in this array.
    const bool BLMission09::*flags[] = {&BLMission09::m_pShowTimer, &BLMission09::b_b_air,
                                        &BLMission09::b_tr_1,       &BLMission09::b_tr_2,
                                        &BLMission09::b_tr_3,       &BLMission09::b_g2g,
                                        &BLMission09::b_idead,      &BLMission09::b_ihero};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(loaded.*flags[i], mission.*flags[i]) << i;
    const int BLMission09::*objectives[] = {
        &BLMission09::m_nObj1, &BLMission09::m_nObj2, &BLMission09::m_nObj3, &BLMission09::m_nObj4,
        &BLMission09::m_nObj5, &BLMission09::m_nObj6, &BLMission09::m_nObj7, &BLMission09::m_nObj8};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(loaded.*objectives[i], mission.*objectives[i]) << i;
    // Fixed values on top of the comparison, which would also pass if the handlers had never
    // changed either mission.
    EXPECT_TRUE(loaded.b_b_air);
    EXPECT_TRUE(loaded.b_tr_2);
    EXPECT_FALSE(loaded.b_ihero);
    EXPECT_TRUE(loaded.b_idead);
    // The base was handed over before the save: the hero check stays off
    // after the load, and the air attack does not come back.
    KillHero();
    loaded.Update();
    loaded.OnTimer(9);
    EXPECT_TRUE(MissionDoubles::Take().empty());
    // The railway position's fall completes the objective given before.
    loaded.OnDeadGroup(4);
    // Group 4 completes the objective in m_nObj3. The loaded mission must use the number timer 4
    // stored before the save, and the ASSERT guards front() against an empty list.
    const List calls = MissionDoubles::Take();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), Done(mission.m_nObj3));
}

// The counterpart of the test above: only timer 1 has run, so both conditions of the hero check
// must survive the save and the first Update after loading has to report the death.
TEST_F(Mission09Test, AGameSavedBeforeTheBaseKeepsTheHeroCheckArmed) {
    BLMission09 mission;
    mission.OnTimer(1);
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    doc->SetRoot(doc->CreateNode("Mission"));
    mission.SaveState(doc->GetRoot("Mission"));
    MissionDoubles::Take();
    BLMission09 loaded;
    loaded.LoadState(doc->GetRoot("Mission")->FindChild("MissionState"));
    KillHero();
    loaded.Update();
    EXPECT_EQ(MissionDoubles::Take(), (List{Hint("Level07Msg20"), Timed("ET_ivan_dead")}));
}

// Needs no fixture, since it only looks keys up in the templates file. Keys used by the level but
// named after other levels are listed by hand.
TEST(Mission09Texts, EveryShownKeyIsInTheTemplatesFile) {
    std::vector<std::string> keys = {"Level07Msg20", "Level05Msg17", "Level01Task07",
                                     "Level01Msg40"};
    // Numbers 1 to 24 without the four listed ones, which makes twenty keys. A new message number
    // in the level has to be added to this range, or taken out of the exceptions.
    MissionWorld::Append(keys, MissionWorld::NumberedKeys("Level09Msg%02d", 1, 24, {3, 6, 11, 13}));
    MissionWorld::Append(keys, MissionWorld::NumberedKeys("Level09Task%02d", 1, 7));
    MissionWorld::Append(keys, MissionWorld::NumberedKeys("Level09Descr%02d", 1, 7));
    MissionWorld::ExpectKeysInTemplates(keys);
}

} // namespace

} // namespace Mission09TestFile
