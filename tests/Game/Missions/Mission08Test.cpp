// The eighth campaign level's script against the recording doubles: its four
// mission timers, set-up, resumption with the shields, the checks of every
// update, the objective of the power installation, the laboratories' portals,
// every numbered handler of the level and the saved state.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Game/Missions/CampaignCalls.h"
#include "Simulation/Core/BL_Group.h"
#include "Missions/Campaign/BL_Mission08.h"
#include "System/Win32.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/HUD/BL_HUDInterface.h"

namespace Mission08TestFile {

namespace {

using namespace CampaignCalls;
using MissionWorld::Append;

// The trailing separator matters: the expected camera calls append a bare file name to this, as in
// Dir + "Camera_Path_Start.xml".
const std::string Dir = "Media\\Levels\\level08\\";

// Every group name that the expected calls or Give mention. The constructor registers them before
// a mission exists, and lookups by at() throw for a name that was not registered.
const List AllGroups = {"Main_Russian", "Main_Chinese",     "Blockpost_1", "Blockpost_2",
                        "Blockpost_3",  "Chi_lab_1",        "Chi_lab_2",   "Chi_lab_3",
                        "Hidden_base",  "Hidden_base_comm", "Chi_pvo",     "Chi_inf_pvo",
                        "Chi_base",     "Transport_1",      "Transport_2"};

// Gives the objective members distinct numbers, so that a recorded Done(104) shows that m_nObj4
// was the one completed. m_nObj5 is left out on purpose: it must stay at the mission's own -1
// until the power objective is given.
void NumberObjectives(BLMission08& m) {
    // The two arrays run in parallel. The last pair skips 105, so each number is still 100 plus
    // the member's own digit.
    int* objectives[] = {&m.m_nObj1, &m.m_nObj2, &m.m_nObj3, &m.m_nObj4, &m.m_nObj6};
    const int numbers[] = {101, 102, 103, 104, 106};
    for (int i = 0; i < 5; ++i)
        *objectives[i] = numbers[i];
}

// The helpers from here on build the exact text the doubles record, and the tests compare whole
// strings. Points are three numbers separated by spaces, whereas the visible areas and minimap
// signals below take commas.
std::string Ghost(int kind, const std::string& point, const std::string& direction,
                  const std::string& spread) {
    return "SpawnTimeGhost(" + std::to_string(kind) + ",1," + point + "," + direction + "," +
           spread + ",0,1)";
}
std::string Reveal(const std::string& args) {
    return "AddVisibleArea(" + args + ")";
}
std::string Marker(int kind, const std::string& xz) {
    return "MinimapSignal(" + std::to_string(kind) + "," + xz + ",18,0.3)";
}
std::string Mark(int objective, const std::string& point) {
    return "AddObjectiveMarker(" + std::to_string(objective) + "," + point + ")";
}
std::string Hold(const std::string& g) {
    return "GroupHold(" + g + ")";
}

// The order counts, because lists are compared element by element. OnStart and timed event 7 both
// have to raise the shields in this order.
const List Shields = {"SpawnProtectionShield(32000 6200 55000,4000,2000,12,1,1)",
                      "SpawnProtectionShield(64000 6200 58000,3000,2000,12,1,1)",
                      "SpawnProtectionShield(48000 5100 37000,4000,2000,12,1,1)"};

// The objective of the power installation, numbered `given`.
List ObjectiveFiveCalls(int given) {
    // The number comes from the objective counter at the moment of giving. With the counter at 7
    // the marker reads AddObjectiveMarker(7,...), and if another objective took 7 first it reads
    // 8.
    return {Line("Level07Msg09", SecondSpecial), Objective("Level07Task05", true),
            Reveal("25000,68000,6000,10"), Marker(12, "24045,68011"), Mark(given, "24045 0 68011")};
}

// Indexed by event number minus 3, so event 5 uses LabPortals[2]. That last pair opens kind 4
// before kind 3, the reverse of the other two.
const List LabPortals[3] = {
    {Ghost(3, "31171 6860 52738", "0", "0"), Ghost(4, "10000 9500 28738", "0", "3000")},
    {Ghost(3, "67171 6860 54738", "0", "0"), Ghost(4, "12271 9500 33738", "0", "3000")},
    {Ghost(4, "12271 9500 30738", "0", "3000"), Ghost(3, "51071 6860 33573", "0", "0")}};

// Prepares the world each test starts from: player numbers, level directory, registered groups, a
// living hero and the interface templates. The groups hold plain pointers to units, while the
// fixture owns the units themselves.
class Mission08Test : public MissionWorld::Fixture {
protected:
    Mission08Test() {
        Process.m_iHumansPlayerNumber = 0;
        Process.m_iDemonsPlayerNumber = 1;
        g_GameSettings.LevelDir = Dir;
        Groups(AllGroups);
        // Without this unit of type 4 in the group, each new mission's first Update would report
        // the hero's death and spoil the expected calls.
        Give("Main_Russian", 4); // the hero lives
        // Timed event 4 shows a line whose text comes from these templates, and its test looks up
        // the same template to compare.
        UI->LoadUITemplatesFrom(std::string(ORVANE_BINARY_DIR) + "/Media/GUI/UITemplates.xml",
                                1024.0f, 768.0f);
    }
    // The timers, the groups and the random seed live outside the fixture, so they are put back
    // here. The groups must drop their pointers before Units is destroyed, or they would point at
    // freed units.
    ~Mission08Test() override {
        AI->m_MissionTimers.clear();
        for (auto& [name, group] : MissionDoubles::Groups())
            group->m_Units.clear();
        Platform::WinSRand(1);
    }
    void Give(const std::string& group, int type) {
        auto unit = std::make_unique<BLUnit>();
        unit->m_iUnitType = type;
        // The plain pointer is taken before the move. Moving a unique_ptr leaves the unit at the
        // same address, so the group's pointer stays good as long as Units owns it.
        MissionDoubles::Groups().at(group)->m_Units.push_back(unit.get());
        Units.push_back(std::move(unit));
    }
    // Returns a pointer into the AI's own container, so a test can run the handler or change the
    // remaining time in place. An unknown name gives null, which the tests that use the result
    // directly do not expect.
    BLMissionTimer* MissionTimer(const std::string& name) {
        for (BLMissionTimer& timer : AI->m_MissionTimers)
            if (timer.m_sName == name)
                return &timer;
        return nullptr;
    }
    // The seconds a mission timer was started with; -1 when it is not running.
    float Started(const std::string& name) {
        // Reads the remaining time, which equals the starting time here because no time passes in
        // these tests. A timer that does not exist gives -1 too.
        const BLMissionTimer* timer = MissionTimer(name);
        return timer && timer->m_bActive ? timer->m_fRemainedTime : -1.0f;
    }

    // Owns the units that Give hands to the groups by plain pointer.
    std::vector<std::unique_ptr<BLUnit>> Units;
};

TEST_F(Mission08Test, TheFourMissionTimersAreBoundToTheirProcedures) {
    // Constructing the mission is enough to register its timers: they are listed below without
    // Init or OnStart having run.
    BLMission08 mission;
    List names;
    for (const BLMissionTimer& timer : AI->m_MissionTimers) {
        names.push_back(timer.m_sName);
        EXPECT_NE(timer.m_pHandler, nullptr) << timer.m_sName;
        EXPECT_FALSE(timer.m_bActive);
    }
    EXPECT_EQ(names, (List{"TimerProc07_1", "TimerProc07_2", "TimerProc07_3", "TimerProc07_4"}));
    // The timer procedures take no argument and reach the mission through this global pointer, so
    // it has to be set before a handler is called.
    g_pBLMission = &mission;
    NumberObjectives(mission);
    // From here each new objective takes the next number: the second timer's gets 7, the third's 8
    // and the fourth's 9.
    MissionDoubles::ObjectiveCount() = 7;
    MissionTimer("TimerProc07_1")->m_pHandler();
    EXPECT_EQ(MissionDoubles::Take(), (List{Line("Level07Msg05", 17), Timed("ET_ok")}));
    MissionTimer("TimerProc07_2")->m_pHandler();
    EXPECT_EQ(MissionDoubles::Take(),
              (List{Line("Level07Msg06", 17), Objective("Level07Task03", true),
                    Mark(7, "32000 0 56000"), Mark(7, "64000 0 58000"), Mark(7, "48000 0 38000"),
                    Timed("ET_glai"), Timed("ET_ok_1")}));
    // The member held 103 from NumberObjectives, so 7 proves that giving the objective stored its
    // new number.
    EXPECT_EQ(mission.m_nObj3, 7);
    MissionTimer("TimerProc07_3")->m_pHandler();
    EXPECT_EQ(MissionDoubles::Take(), ObjectiveFiveCalls(8));
    EXPECT_EQ(mission.m_nObj5, 8);
    // The transport column; the second column too while the information is
    // still pending.
    List four = {Bind("Transport_1", 0), Line("Level07Msg08", SecondSpecial),
                 Objective("Level07Task04", false), Watch("DG_transport_1"), Event("E_escape")};
    for (const char* xz : {"40000,38000", "37000,40000", "33000,43000", "29000,50000",
                           "30000,60000", "32000,70000", "45000,34000"})
        four.push_back(Reveal(std::string(xz) + ",6000,40"));
    Append(four, {Marker(12, "45000,34000"), Timed("ET_escape")});
    // Copied once the common calls are complete, because the second column's two calls come after
    // everything else.
    List withSecond = four;
    Append(withSecond, {Bind("Transport_2", 0), Watch("DG_transport_2")});
    MissionTimer("TimerProc07_4")->m_pHandler();
    EXPECT_EQ(MissionDoubles::Take(), withSecond);
    EXPECT_TRUE(mission.b_b_kill);
    EXPECT_EQ(mission.m_nObj4, 9);
    // With the information no longer pending, the same procedure sends the first column alone. The
    // objective's number is not part of its recorded text, so the same list fits the second run.
    mission.b_info = false;
    MissionTimer("TimerProc07_4")->m_pHandler();
    EXPECT_EQ(MissionDoubles::Take(), four);
    // Another mission running: the procedures do nothing.
    g_pBLMission = nullptr;
    for (const char* name : {"TimerProc07_1", "TimerProc07_2", "TimerProc07_3", "TimerProc07_4"})
        MissionTimer(name)->m_pHandler();
    EXPECT_TRUE(MissionDoubles::Take().empty());
}

TEST_F(Mission08Test, InitSetsUpTheLanding) {
    BLMission08 mission;
    // Take returns the recorded calls and empties the record, so anything the constructor recorded
    // is kept out of the comparison with Init.
    MissionDoubles::Take();
    mission.Init();
    List expected = {Minerals(18500, 1),
                     Reveal("49900,56300,14000,-1"),
                     "SetMainGroup(Main_Russian,0)",
                     Bind("Main_Russian", 1, 0),
                     Move("Main_Russian", "10800 1200 4455"),
                     "SetMainGroup(Main_Chinese,1)",
                     Bind("Main_Chinese", 0, 1),
                     Bind("Blockpost_1", 0),
                     Bind("Blockpost_2", 0),
                     Bind("Blockpost_3", 0)};
    // Each laboratory is bound and then watched before the next one, so the calls alternate
    // instead of forming two blocks.
    for (const char* n : {"1", "2", "3"})
        Append(expected,
               {Bind(std::string("Chi_lab_") + n, 0), Watch(std::string("DG_laboratory_") + n)});
    Append(expected,
           {Event("E_hidden"), Watch("DG_blockpost_1"), Watch("DG_loose"), Action("A_patrol_2", 1),
            Line("Level07Msg02", 4), Objective("Level07Task02", true), Mark(0, "10000 0 29900"),
            "StartCameraPath(" + Dir + "Camera_Path_Start.xml)", Timed("ET_60_re"), Event("E_60_1"),
            Objective("Level01Task07", true), Mark(1, "10000 0 29900")});
    EXPECT_EQ(MissionDoubles::Take(), expected);
    // Objectives are numbered from 0 in the order given, which is why the markers above carry 0
    // and then 1. Objective 5 is not given by Init and keeps -1.
    EXPECT_EQ(mission.m_nObj2, 0);
    EXPECT_EQ(mission.m_nObj6, 1);
    EXPECT_EQ(mission.m_nObj5, -1);
    EXPECT_FALSE(Process.GetPlayer(0)->m_Upgrades[11].IsEnabled);
}

TEST_F(Mission08Test, ALoadedGameRaisesTheShieldsWithoutPayingAgain) {
    const int minerals = Process.GetPlayer(1)->GetMinerals();
    BLMission08 mission;
    MissionDoubles::Take();
    // OnStart raises the same three shields as timed event 7 but records no payment, so loading a
    // game again does not cost the Chinese side anything.
    mission.OnStart();
    EXPECT_EQ(MissionDoubles::Take(), Shields);
    // The renewal by the timed event pays the Chinese side.
    mission.OnTimer(7);
    List renewal = Shields;
    renewal.push_back(Minerals(5000, 1));
    EXPECT_EQ(MissionDoubles::Take(), renewal);
    // The power installation destroyed: no shields either way.
    mission.OnDeadGroup(3);
    // Drops the calls made by the destruction itself, so the empty record below speaks for OnStart
    // and OnTimer alone.
    MissionDoubles::Take();
    mission.OnStart();
    mission.OnTimer(7);
    EXPECT_TRUE(MissionDoubles::Take().empty());
    // The payment is checked as a recorded call. The player's own balance must read the same at
    // the end, even though one renewal has run.
    EXPECT_EQ(Process.GetPlayer(1)->GetMinerals(), minerals);
}

TEST_F(Mission08Test, ThePowerObjectiveIsGivenOnceWhicheverCallerComesFirst) {
    // All six orders of the three callers, since each of them can give the objective and the later
    // two must notice that it has been given.
    const std::vector<List> orders = {
        {"dead group", "timer", "mission timer"}, {"dead group", "mission timer", "timer"},
        {"timer", "dead group", "mission timer"}, {"timer", "mission timer", "dead group"},
        {"mission timer", "dead group", "timer"}, {"mission timer", "timer", "dead group"}};
    for (const List& order : orders) {
        BLMission08 mission;
        NumberObjectives(mission);
        g_pBLMission = &mission;
        MissionDoubles::Take();
        // Reset for every round, so the objective gets number 7 whichever caller gives it. A
        // second giving would take a new number and fail the check on m_nObj5.
        MissionDoubles::ObjectiveCount() = 7;
        List calls;
        for (const std::string& caller : order) {
            if (caller == "dead group")
                mission.OnDeadGroup(2);
            else if (caller == "timer")
                mission.OnTimer(16);
            else
                MissionTimer("TimerProc07_3")->m_pHandler();
            Append(calls, MissionDoubles::Take());
        }
        // Cleared while the round's mission is still alive, so the global pointer does not outlast
        // it.
        g_pBLMission = nullptr;
        EXPECT_EQ(std::count(calls.begin(), calls.end(), Objective("Level07Task05", true)), 1)
            << order[0];
        EXPECT_EQ(std::count(calls.begin(), calls.end(), Line("Level07Msg09", SecondSpecial)), 1)
            << order[0];
        EXPECT_EQ(mission.m_nObj5, 7) << order[0];
        // The first caller gives it in full.
        const List first = order[0] == "dead group" ? List{Line("Level07Msg18", SecondSpecial),
                                                           Done(104), Timed("ET_pp_sys")}
                                                    : List{};
        // The dead group has calls of its own before the objective; the other two callers start
        // with the objective straight away.
        List expected = first;
        Append(expected, ObjectiveFiveCalls(7));
        // Compares just the beginning of the record, because later calls differ by caller: timer
        // 16, for instance, also sends the second transport column.
        EXPECT_EQ(List(calls.begin(), calls.begin() + expected.size()), expected) << order[0];
    }
}

TEST_F(Mission08Test, LaboratoryPortalsStopWithTheirLaboratory) {
    BLMission08 mission;
    MissionDoubles::Take();
    // The first portal step warns once and starts the information timer.
    mission.OnEvent(3);
    List first = LabPortals[0];
    Append(first, {Line("Level07Msg15", 4), Timed("ET_info")});
    EXPECT_EQ(MissionDoubles::Take(), first);
    EXPECT_FALSE(mission.b_info);
    // The remaining events come without the warning and without ET_info, and so does event 3 when
    // repeated: the warning is shared by all the laboratories.
    for (int event : {4, 5, 3}) {
        mission.OnEvent(event);
        EXPECT_EQ(MissionDoubles::Take(), LabPortals[(event - 3)]) << event;
    }
    // Each laboratory destroyed stops its own portals only.
    const struct { int Dead, Event; } labs[] = {{5, 3}, {7, 4}, {8, 5}};
    for (const auto& lab : labs) {
        mission.OnDeadGroup(lab.Dead);
        mission.OnEvent(lab.Event);
        EXPECT_TRUE(MissionDoubles::Take().empty()) << lab.Event;
        // The table destroys the laboratories in the order of their events, so those with a higher
        // event number still stand. After the first loss events 4 and 5 must still open portals;
        // after the last there is none left to try.
        for (int other : {3, 4, 5})
            if (other > lab.Event) {
                mission.OnEvent(other);
                EXPECT_EQ(MissionDoubles::Take(), LabPortals[other - 3]) << other;
            }
    }
    // After the satellite the information timer is not started.
    BLMission08 satellite;
    // Timed event 2 sets b_satellite and starts the fourth mission timer. The first portal step
    // then still warns, but neither records ET_info nor clears b_info.
    satellite.OnTimer(2);
    EXPECT_EQ(Started("TimerProc07_4"), 120.0f);
    MissionDoubles::Take();
    satellite.OnEvent(4);
    List warned = LabPortals[1];
    warned.push_back(Line("Level07Msg15", 4));
    EXPECT_EQ(MissionDoubles::Take(), warned);
    EXPECT_TRUE(satellite.b_info);
}

TEST_F(Mission08Test, EventTwoOpensOneRandomPortalBeforeTheTransportObjectiveAndThreeAfter) {
    const List road[3] = {{Ghost(3, "38071 6360 8738", "0", "0")},
                          {Ghost(3, "38071 6360 11038", "180", "0")},
                          {Ghost(3, "43071 6360 10038", "90", "0")}};
    // A seed for each of the three draws.
    bool seen[3] = {};
    for (unsigned seed = 1; seed < 64; ++seed) {
        Platform::WinSRand(seed);
        // Predicts the mission's draw: the same seed is set again below, so the handler's first
        // random number is the one read here. This holds as long as OnEvent(2) draws once, modulo
        // 3, before any other use of the generator.
        const int draw = Platform::WinRand() % 3;
        Platform::WinSRand(seed);
        BLMission08 mission;
        MissionDoubles::Take();
        mission.OnEvent(2);
        EXPECT_EQ(MissionDoubles::Take(), road[draw]) << seed;
        seen[draw] = true;
    }
    // Guards the loop itself: if the 63 seeds missed one of the three draws, that road portal
    // would have gone untested.
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
    BLMission08 mission;
    g_pBLMission = &mission;
    // Running this procedure switches event 2 from one random portal to the fixed three.
    MissionTimer("TimerProc07_4")->m_pHandler();
    g_pBLMission = nullptr;
    MissionDoubles::Take();
    const List late = {Ghost(3, "38071 6860 8738", "0", "0"), Ghost(3, "6771 7360 31738", "0", "0"),
                       Ghost(4, "10771 7360 28738", "0", "3000")};
    List warned = late;
    warned.push_back(Line("Level07Msg15", 4));
    mission.OnEvent(2);
    EXPECT_EQ(MissionDoubles::Take(), warned);
    mission.OnEvent(2);
    EXPECT_EQ(MissionDoubles::Take(), late) << "the warning is shown once";
}

TEST_F(Mission08Test, UpdateWinsWithTheThreeLaboratoriesAndSendsEachArmyOnce) {
    const List army = {Line("Level07Msg24", SecondSpecial), Marker(4, "50045,73011"),
                       Action("A_army", 1), Timed("ET_army_re")};
    List army1 = army;
    // The second army differs from the first in its action alone, which is the third entry of the
    // list.
    army1[2] = Action("A_army_1", 1);
    BLMission08 mission;
    NumberObjectives(mission);
    MissionDoubles::Take();
    // With the hero alive and all laboratories standing, an update records nothing.
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty());
    // The first laboratory lost sends A_army and the second A_army_1, whichever laboratories they
    // are. OnDeadGroup just notes the loss; the next Update acts on it, once per army.
    mission.OnDeadGroup(8);
    mission.Update();
    EXPECT_EQ(MissionDoubles::Take(), army);
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty());
    mission.OnDeadGroup(5);
    mission.Update();
    EXPECT_EQ(MissionDoubles::Take(), army1);
    mission.OnDeadGroup(7);
    mission.Update();
    mission.Update();
    // Unlike the armies, the victory is not remembered: two updates after the third loss give
    // GameOver(0) and Done(103) twice.
    EXPECT_EQ(MissionDoubles::Take(), (List{"GameOver(0)", Done(103), "GameOver(0)", Done(103)}));
    // The hero's death: once, and not after timer 1 disarmed the check.
    BLMission08 hero;
    MissionDoubles::Groups().at("Main_Russian")->m_Units.clear();
    MissionDoubles::Take();
    hero.Update();
    EXPECT_EQ(MissionDoubles::Take(), (List{Timed("ET_ivan_dead"), Hint("Level07Msg20")}));
    hero.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty());
    BLMission08 disarmed;
    // Timed event 1 clears b_command, so the update below stays silent although the hero's group
    // is still empty.
    disarmed.OnTimer(1);
    MissionDoubles::Take();
    disarmed.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty());
}

TEST_F(Mission08Test, EventsDoWhatTheLevelsStoryNeeds) {
    // Each row pairs an event number with the calls it must record. Events 2 to 5 have tests of
    // their own above; 0 and 8 lie just outside the handled range and do nothing.
    RunRows<BLMission08>(
        &BLMission08::OnEvent,
        {
            {1,
             {Bind("Hidden_base", 0), Hold("Hidden_base"), Bind("Hidden_base_comm", 0),
              Bind("Chi_pvo", 0), Hold("Chi_pvo"), Move("Main_Russian", "7671 7360 29738"),
              Timed("ETF_satellite"), Timed("ETF_control"), Bind("Chi_inf_pvo", 0),
              Hold("Chi_inf_pvo"), Done(102)}},
            {6, {Marker(12, "39045,11011"), Line("Level07Msg01", 4), Timed("ET_60_d")}},
            {7, {Reset("Transport_1"), Line("Level07Msg14", SecondSpecial)}},
            {0, {}},
            {8, {}},
        },
        "event", NumberObjectives);
    BLMission08 mission;
    mission.OnEvent(7);
    // Starting a mission timer leaves no recorded call, so the row for event 7 cannot show it and
    // it is checked here.
    EXPECT_EQ(Started("TimerProc07_3"), 5.0f);
}

TEST_F(Mission08Test, DeadGroupsDoWhatTheLevelsStoryNeeds) {
    // Row 3 expects Done(-1) because the power objective has not been given there, even though row
    // 2 gives it: rows do not share a mission. Rows 5, 7 and 8 are empty because losing a
    // laboratory sets a flag that Update reads later.
    RunRows<BLMission08>(
        &BLMission08::OnDeadGroup,
        {
            {1, {Action("A_patrol_1", 1), Action("A_patrol_3", 1), Timed("ETF_blockpost")}},
            {2,
             [] {
                 // Built in a function called on the spot, because the row needs the group's own
                 // calls followed by those of the power objective.
                 List two = {Line("Level07Msg18", SecondSpecial), Done(104), Timed("ET_pp_sys")};
                 Append(two, ObjectiveFiveCalls(7));
                 return two;
             }(),
             &BLMission08::m_nObj5},
            {3, {Done(-1), Line("Level07Msg16", 4), Timed("ET_remains")}},
            {6, {"GameOver(1)"}},
            {4, {}},
            {5, {}},
            {7, {}},
            {8, {}},
            {9, {}},
        },
        "dead group", NumberObjectives);
}

TEST_F(Mission08Test, TimedEventsDoWhatTheLevelsStoryNeeds) {
    const List one = {Done(106),
                      Bind("Hidden_base", 1),
                      Move("Main_Russian", "9571 7360 29538"),
                      Line("Level07Msg12", 17),
                      "StartCameraPath(" + Dir + "Camera_Path_Base.xml)",
                      Timed("ETF_cam_base_2"),
                      Reveal("32000,56000,6000,10"),
                      Marker(12, "32045,56011"),
                      Reveal("48000,38000,6000,10"),
                      Marker(12, "48045,38011"),
                      Reveal("64000,58000,6000,10"),
                      Marker(12, "64045,58011"),
                      Timed("ET_shields"),
                      Minerals(5000, 0)};
    List seven = Shields;
    seven.push_back(Minerals(5000, 1));
    // An empty row means no recorded call, not that nothing happens: timed event 2 sets a flag and
    // starts a mission timer, as checked further down. Event 16 is missing here and is tested at
    // the end.
    RunRows<BLMission08>(
        &BLMission08::OnTimer,
        {
            {1, one},
            {2, {}},
            {3,
             {Line("Level07Msg10", 4), Reveal("38000,12000,6000,10"), Reveal("25000,12000,6000,10"),
              Reveal("29000,12000,6000,10"), "StartCameraPath(" + Dir + "Camera_Path_Post_1.xml)",
              Marker(25, "11400,28000")}},
            {4, {Join("Main_Russian", "Hidden_base"), Bind("Chi_inf_pvo", 0)}},
            {5,
             {Event("E_60"), Event("E_60_lab_1"), Event("E_60_lab_2"), Event("E_60_lab_3"),
              Event("E_power")}},
            {7, seven},
            {8, {Action("A_escape", 1)}},
            {9, {Bind("Chi_base", 0)}},
            {10, {Line("Level07Msg17", SecondSpecial)}},
            {11, {Line("Level07Msg09", SecondSpecial)}},
            {12, {Hint("Level07Msg19"), Minerals(5000, 0), Timed("ET_pp")}},
            {13, {"GameOver(1)"}},
            {14, {Line("Level07Msg22", 17)}},
            {15, {Line("Level07Msg21", 4)}},
            {17, {Action("A_army_2", 1), Action("A_army_3", 1)}},
            {6, {}},
            {18, {}},
        },
        "timer", NumberObjectives);
    // Timer 1 hands the base over: the hero check is off, upgrade 15 too.
    BLMission08 mission;
    mission.OnTimer(1);
    EXPECT_FALSE(mission.b_command);
    EXPECT_FALSE(Process.GetPlayer(0)->m_Upgrades[15].IsEnabled);
    mission.OnTimer(2);
    EXPECT_TRUE(mission.b_satellite);
    EXPECT_EQ(Started("TimerProc07_4"), 120.0f);
    mission.OnTimer(14);
    EXPECT_EQ(Started("TimerProc07_2"), 7.0f);
    // Timer 4: the base joins the force; its line in its own colours.
    const std::size_t lines = HUD().m_MissionMessages.size();
    mission.OnTimer(4);
    EXPECT_EQ(Started("TimerProc07_1"), 4.0f);
    EXPECT_EQ(mission.m_pGroup1, MissionDoubles::Groups().at("Main_Russian").get());
    EXPECT_EQ(mission.m_pGroup2, MissionDoubles::Groups().at("Hidden_base").get());
    // Stops the test if no line was added, since back() would then read an older message or an
    // empty list.
    ASSERT_EQ(HUD().m_MissionMessages.size(), lines + 1);
    const auto& line = HUD().m_MissionMessages.back();
    EXPECT_EQ(line.Text, UI->FindUITemplate("Level07Msg13")->Text);
    EXPECT_EQ(line.TextColor, 0xffc8ffc8u);
    EXPECT_EQ(line.BackgroundColor, 0xc8000000u);
    EXPECT_EQ(line.Portrait, 4);
    EXPECT_EQ(line.Seconds, 10.0f);
    // Timers 10 and 11 only while the information is pending.
    mission.b_info = false;
    MissionDoubles::Take();
    mission.OnTimer(10);
    mission.OnTimer(11);
    EXPECT_TRUE(MissionDoubles::Take().empty());
    // Timer 16 gives the power objective and the second column.
    BLMission08 sixteen;
    MissionDoubles::ObjectiveCount() = 7;
    MissionDoubles::Take();
    sixteen.OnTimer(16);
    List expected = ObjectiveFiveCalls(7);
    Append(expected, {Bind("Transport_2", 0), Watch("DG_transport_2")});
    EXPECT_EQ(MissionDoubles::Take(), expected);
}

TEST_F(Mission08Test, ASaveInTheMiddleRestoresEveryVariableAndTheTimersGoOn) {
    BLMission08 mission;
    mission.Init();
    // Moves as many variables as possible away from their starting values, since a forgotten one
    // could otherwise pass by its default. Event 3 must come before timed event 2: once the
    // satellite flag is set, the portal step no longer clears b_info.
    mission.OnEvent(3);
    mission.OnTimer(4);
    mission.OnTimer(2);
    mission.OnDeadGroup(5);
    mission.OnDeadGroup(3);
    mission.OnDeadGroup(2);
    mission.b_chi_army_1 = false;
    // Part-way through the satellite's two minutes.
    MissionTimer("TimerProc07_4")->m_fRemainedTime = 45.0f;
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    doc->SetRoot(doc->CreateNode("Mission"));
    // SaveState adds a MissionState child to the node it is given, while LoadState expects that
    // child itself.
    mission.SaveState(doc->GetRoot("Mission"));
    // Emptied before the load, so the empty record checked after OnStart also covers the
    // constructor and LoadState.
    MissionDoubles::Take();
    BLMission08 loaded;
    loaded.LoadState(doc->GetRoot("Mission")->FindChild("MissionState"));
    // Two null pointers would compare equal and prove nothing about the saved group.
    ASSERT_NE(mission.m_pGroup1, nullptr);
    EXPECT_EQ(loaded.m_pGroup1, mission.m_pGroup1);
    EXPECT_EQ(loaded.m_pGroup2, mission.m_pGroup2);
    const int BLMission08::*ints[] = {&BLMission08::m_nObj1, &BLMission08::m_nObj2,
                                      &BLMission08::m_nObj3, &BLMission08::m_nObj4,
                                      &BLMission08::m_nObj5, &BLMission08::m_nObj6};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(loaded.*ints[i], mission.*ints[i]) << i;
    // Confirms that objective 5 had been given before the save; at -1 its comparison would match
    // the default.
    EXPECT_GE(loaded.m_nObj5, 0);
    const bool BLMission08::*flags[] = {&BLMission08::b_b_kill,    &BLMission08::b_command,
                                        &BLMission08::b_no_energy, &BLMission08::b_lab_1d,
                                        &BLMission08::b_lab_2d,    &BLMission08::b_lab_3d,
                                        &BLMission08::b_satellite, &BLMission08::b_info,
                                        &BLMission08::b_chi_army,  &BLMission08::b_chi_army_1};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(loaded.*flags[i], mission.*flags[i]) << i;
    // The loaded mission's timers keep their remainders and run its own
    // procedures; the power installation stays destroyed: no shields.
    EXPECT_EQ(Started("TimerProc07_4"), 45.0f);
    // The timers' procedures act on the mission this points to, so the loaded one has to be set
    // before the handler runs. Its b_b_kill changes below while that of the saved mission stays
    // false.
    g_pBLMission = &loaded;
    loaded.OnStart();
    EXPECT_TRUE(MissionDoubles::Take().empty());
    MissionTimer("TimerProc07_4")->m_pHandler();
    g_pBLMission = nullptr;
    EXPECT_TRUE(loaded.b_b_kill);
    EXPECT_FALSE(mission.b_b_kill);
    // Not saved: the portal warning comes once more after a load.
    loaded.OnEvent(4);
    const List calls = MissionDoubles::Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), Line("Level07Msg15", 4)), 1);
}

// Needs no fixture, because it checks names against the templates file and runs no mission.
TEST(Mission08Texts, EveryShownKeyIsInTheTemplatesFile) {
    std::vector<std::string> keys = {"Level01Task07", "Level01Msg40"};
    // Numbers 1 to 24 without the five listed, which the level does not show in these tests. The
    // pattern pads to two digits, giving Level07Msg05, while the Descrip keys below are not
    // padded: Level07_Descrip2.
    MissionWorld::Append(keys,
                         MissionWorld::NumberedKeys("Level07Msg%02d", 1, 24, {3, 4, 7, 11, 23}));
    MissionWorld::Append(keys, MissionWorld::NumberedKeys("Level07Task%02d", 2, 5));
    MissionWorld::Append(keys, MissionWorld::NumberedKeys("Level07_Descrip%d", 2, 5));
    MissionWorld::ExpectKeysInTemplates(keys);
}

} // namespace

} // namespace Mission08TestFile
