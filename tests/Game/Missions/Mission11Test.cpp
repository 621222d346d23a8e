// The eleventh campaign level's script against the recording doubles: its
// set-up, the checks of every update (the hero, the computer player's start,
// the reinforcements, the objective markers that follow the general's plane
// and transport), every numbered handler of the level and the saved state.
#include <gtest/gtest.h>

#include <memory>

#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Game/Missions/CampaignCalls.h"
#include "Simulation/Core/BL_DeadGroup.h"
#include "Simulation/Core/BL_Group.h"
#include "Missions/Campaign/BL_Mission11.h"
#include "System/Win32.h"

namespace Mission11TestFile {

namespace {

using namespace CampaignCalls;
using MissionWorld::Append;

// The constructor copies this into g_GameSettings.LevelDir, and the expected camera calls are
// built from the same string. A mission that took its path from anywhere else would therefore fail
// the comparison.
const std::string Dir = "Media\\Levels\\level11\\";

// The constructor creates these groups before each test. "Reinforce" is left out on purpose of the
// first-wave check: with no such group yet, the first reinforcement must not begin with a reset.
// The timer table adds it by hand.
const List AllGroups = {
    "Rus_main", "First_transport", "Transport",    "Neutral_1",    "Neutral_2",    "Chi_plane_1",
    "Guard_1",  "Guard_2",         "Chi_factory",  "Chi_hold_1",   "Chi_hold_2",   "Chi_antelope",
    "Chi_CC",   "Dragons",         "Plane_def",    "Plane_vesk",   "General_vesk", "General_vesk_1",
    "Chi_base", "Rus_CC",          "Chi_fighters", "Chi_factories"};

// The two unit types whose absence from Rus_main the update reacts to: without type 4 the hero
// counts as dead, without type 0 a reinforcement is due.
constexpr int RussianInfantry = 0, RussianIvan = 4;

// Gives each objective field its own number, so a recorded call shows which field the handler
// read. Field 4 becomes 101 + 3 = 104, so Unmark(104,1) can come from m_nObj4 but not from a
// neighbour.
void NumberObjectives(BLMission11& m) {
    int* objectives[] = {&m.m_nObj1, &m.m_nObj2, &m.m_nObj3, &m.m_nObj4, &m.m_nObj5, &m.m_nObj6};
    for (int i = 0; i < 6; ++i)
        *objectives[i] = 101 + i;
}

// The helpers from here to Unmark build the exact text that the doubles record. Tests compare
// whole strings, so spacing and number format matter: areas and minimap signals separate
// coordinates with commas, objective markers with spaces.
std::string Reveal(const std::string& args) {
    return "AddVisibleArea(" + args + ")";
}
std::string Marker(const std::string& xz) {
    return "MinimapSignal(12," + xz + ",18,0.3)";
}
std::string Mark(int objective, const std::string& point) {
    return "AddObjectiveMarker(" + std::to_string(objective) + "," + point + ")";
}
// A marker is removed by objective and slot, while Mark names no slot. The slot a new marker gets
// depends on which ones are free, and the marker test below relies on this.
std::string Unmark(int objective, int slot) {
    return "RemoveObjectiveMarker(" + std::to_string(objective) + "," + std::to_string(slot) + ")";
}

// Calls of one reinforcement wave in their exact order. With existing set, a reset of the old
// group comes before the group is fetched and filled. The wave ends by starting ET_10sec, and
// sending the group to the main force is left to timer 11.
List Reinforcement(bool existing) {
    List calls = {Hint("Level01Msg21"), "MinimapSignal(4,27156,74023,18,0.3)"};
    if (existing)
        calls.push_back(Reset("Reinforce"));
    Append(calls,
           {"GetOrCreateGroup(Reinforce,0)",
            "AddUnitsToGroup(Reinforce,RussianBMP*1 RussianInfantry*8 RussianSniper*1 *0 *0)",
            "PlaceGroupToSpawnPoint(Reinforce,SP_reinforce)", Bind("Reinforce", 1),
            "GroupPutIntoTransport(Reinforce)", Timed("ET_10sec")});
    return calls;
}

// Level 11 with its groups present and a main force that gives the update nothing to report. A
// test then removes, adds or moves units to provoke one check at a time.
class Mission11Test : public MissionWorld::Fixture {
protected:
    // Player 0 is the human and player 1 the computer, which is why the expected bindings and
    // minerals carry these numbers. One Ivan and one rifleman keep the hero and reinforcement
    // checks quiet until a test strips them. The DG_bmp watcher is a plain member, registered with
    // the AI by address.
    Mission11Test() {
        Process.m_iHumansPlayerNumber = 0;
        Process.m_iDemonsPlayerNumber = 1;
        g_GameSettings.LevelDir = Dir;
        Groups(AllGroups);
        Give("Rus_main", RussianIvan);
        Give("Rus_main", RussianInfantry);
        Escort.m_sName = "DG_bmp";
        AI->m_DeadGroups = {&Escort};
    }
    // The AI and the groups hold raw pointers to Escort and to the units in Units. These members
    // are destroyed right after this body and before the base class, so the lists must be emptied
    // here or they would be left pointing at freed objects.
    ~Mission11Test() override {
        AI->m_DeadGroups.clear();
        for (auto& [name, group] : MissionDoubles::Groups())
            group->m_Units.clear();
    }
    // The group gets a raw pointer and Units keeps the ownership. The returned pointer stays valid
    // when Units grows, because only the unique_ptrs move and not the units. The group must exist
    // already, since at() throws otherwise.
    BLUnit* Give(const std::string& group, int type, float x = 0.0f, float z = 0.0f) {
        auto unit = std::make_unique<BLUnit>();
        unit->m_iUnitType = type;
        // The fixed height of 100 is the middle number of the followed markers, as in "3000 100
        // 4000".
        unit->SetPosition(D3DXVECTOR3(x, 100.0f, z));
        MissionDoubles::Groups().at(group)->m_Units.push_back(unit.get());
        Units.push_back(std::move(unit));
        return Units.back().get();
    }
    // Takes the units out of the group's list without destroying them, so pointers held by a test
    // stay usable. The group itself remains, merely without that type.
    void Strip(const std::string& group, int type) {
        std::erase_if(MissionDoubles::Groups().at(group)->m_Units,
                      [type](const BLUnit* u) { return u->m_iUnitType == type; });
    }
    BLDeadGroup Escort;
    std::vector<std::unique_ptr<BLUnit>> Units;
};

// The whole opening is compared as one ordered list, so an extra, missing or swapped call fails
// the test as surely as a wrong argument.
TEST_F(Mission11Test, InitSetsUpTheOpening) {
    BLMission11 mission;
    mission.Init();
    List expected = {Reset("Neutral_1"),         Reset("Neutral_2"),
                     Bind("First_transport", 0), Move("First_transport", "15700 640 69200"),
                     Bind("Chi_plane_1", 0),     "GroupSetSpecies(Chi_plane_1)",
                     Bind("Guard_1", 0),         Bind("Guard_2", 0),
                     Bind("Chi_base", 1),        Bind("Chi_factory", 0),
                     Bind("Chi_hold_1", 0),      Bind("Chi_hold_2", 0),
                     Bind("Transport", 0),       "GroupHold(Transport)"};
    for (const char* a :
         {"A_patrol_1", "A_patrol_2", "A_patrol_3", "A_patrol_4", "A_patrol_5", "A_tiger_1"})
        expected.push_back(Action(a, 1));
    // Objectives are numbered in the order they are given: Level11Task01 gets 0 and no marker,
    // Level11Task05 gets 1 and Level01Task07 gets 2. The markers that follow therefore name 1 and
    // 2.
    Append(expected, {Line("Level11Msg01", SecondSpecial), Objective("Level11Task01", true),
                      Objective("Level11Task05", true), Mark(1, "26250 1400 50000"),
                      Objective("Level01Task07", true), Mark(2, "24000 1400 64000"),
                      Reveal("14000,57000,11000,4"), Reveal("14000,51000,11000,4"),
                      Reveal("14000,44000,11000,4")});
    for (const char* e : {"E_antelope_1", "E_antelope_2", "E_gotcha", "E_first", "E_in"})
        expected.push_back(Event(e));
    expected.push_back(Watch("DG_barrier"));
    Append(expected, {Watch("DG_blockpost_1"), Watch("DG_plane_5"),
                      "StartCameraPath(" + Dir + "Camera_Path.xml)", Watch("DG_rus")});
    EXPECT_EQ(MissionDoubles::Take(), expected);
    // The field numbers do not follow the order of giving: the second and third objectives given
    // land in m_nObj5 and m_nObj6, with 1 and 2.
    EXPECT_EQ(mission.m_nObj1, 0);
    EXPECT_EQ(mission.m_nObj5, 1);
    EXPECT_EQ(mission.m_nObj6, 2);
    // An objective not given yet holds -1. This one is filled by timer 1, and until then the
    // update must not draw markers for it.
    EXPECT_EQ(mission.m_nObj4, -1);
    // Init also leaves upgrade 11 of the human player switched off. No recorded call shows that,
    // so the player's state is read directly.
    EXPECT_FALSE(Process.GetPlayer(0)->m_Upgrades[11].IsEnabled);
}

// Event 5 sets b_rusm, and the missing hero is reported only from then on. The rifleman stays in
// the group throughout, so a reinforcement cannot add calls to the lists compared here.
TEST_F(Mission11Test, TheHerosDeathCountsOnlyAfterTheColumnJoined) {
    BLMission11 mission;
    Strip("Rus_main", RussianIvan);
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty()) << "the column has not joined";
    mission.OnEvent(5);
    // Drops what event 5 itself recorded, so the next comparison sees the update alone.
    MissionDoubles::Take();
    mission.Update();
    EXPECT_EQ(MissionDoubles::Take(), (List{Hint("Level07Msg20"), Timed("ET_ivan_dead")}));
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty());
}

// The handler records nothing and just raises b_ai. The next update does the work and lowers the
// flag, which is why a second update stays silent.
TEST_F(Mission11Test, EventEightStartsTheComputerOnTheNextUpdateOnce) {
    BLMission11 mission;
    mission.OnEvent(8);
    EXPECT_TRUE(MissionDoubles::Take().empty());
    mission.Update();
    EXPECT_EQ(MissionDoubles::Take(),
              (List{Timed("ET_bombs"), "SetMainGroup(Chi_base,1)", Minerals(5000, 1)}));
    EXPECT_FALSE(mission.b_ai);
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty());
}

// The check starts out armed, so the very first update without riflemen sends a wave. That wave
// clears b_10sec, and timer 11 alone sets it again; otherwise each update would send another group
// for as long as the riflemen are missing.
TEST_F(Mission11Test, ReinforcementsComeOnlyAfterTimerElevenReArms) {
    BLMission11 mission;
    Strip("Rus_main", RussianInfantry);
    mission.Update();
    EXPECT_EQ(MissionDoubles::Take(), Reinforcement(false));
    EXPECT_FALSE(mission.b_10sec);
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty()) << "not before timer 11";
    // Three rounds show that the cycle of timer, re-arming and new wave repeats without limit by
    // count, each time with the reset that the first wave did not need.
    for (int wave = 0; wave < 3; ++wave) {
        // Timer 11 sends the group on into the main force and re-arms.
        mission.OnTimer(11);
        EXPECT_EQ(MissionDoubles::Take(), (List{AttackMove("Reinforce", "13156 600 56023"),
                                                Join("Rus_main", "Reinforce")}));
        EXPECT_TRUE(mission.b_10sec);
        // The group is still marked as acting: it is reset before new units.
        MissionDoubles::Groups().at("Reinforce")->m_iMode = BLOwnership::LocalCounted;
        mission.Update();
        EXPECT_EQ(MissionDoubles::Take(), Reinforcement(true)) << wave;
    }
    // Riflemen in the force: no reinforcement even when armed.
    mission.OnTimer(11);
    Give("Rus_main", RussianInfantry);
    MissionDoubles::Take();
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty());
}

// Two conditions govern the markers: objective 4 must have been given, and for the transport the
// DG_bmp watcher must be active too. The plane uses slot 0 of the objective and the transport slot
// 1.
TEST_F(Mission11Test, MarkersFollowThePlaneAndTheTransportReusingTheirSlots) {
    BLMission11 mission;
    BLUnit* plane = Give("Plane_vesk", 50, 1000.0f, 2000.0f);
    BLUnit* transport = Give("Transport", 35, 3000.0f, 4000.0f);
    // A second plane far away, listed after the first. Its position never shows up in the expected
    // markers, because the update follows the first unit of the group.
    Give("Plane_vesk", 50, 9000.0f, 9000.0f);
    MissionDoubles::Groups().at("Plane_vesk")->m_iMode = BLOwnership::OtherUncounted;
    MissionDoubles::Groups().at("Transport")->m_iMode = BLOwnership::OtherUncounted;
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty()) << "no objective 4, the escort not watched";
    // Makes 3 the next objective number, so timer 1 stores 3 in m_nObj4 and the expected markers
    // can name it.
    MissionDoubles::ObjectiveCount() = 3;
    mission.OnTimer(1);
    ASSERT_EQ(mission.m_nObj4, 3);
    // Set by hand here; in the level's flow event 3 starts this watcher.
    Escort.m_bActive = true;
    MissionDoubles::Take();
    // The plane moves one unit per update, to x = 1000, 1001 and 1002, while the transport stands
    // still. The transport's marker is replaced all the same, so the update does not test whether
    // a unit has moved.
    for (int update = 0; update < 3; ++update) {
        plane->SetPosition(D3DXVECTOR3(1000.0f + update, 100.0f, 2000.0f));
        mission.Update();
        // Removal has to come before adding, for each marker in turn. The freed slot is then taken
        // by the new marker, so the plane stays in slot 0 and the transport in slot 1. Added
        // first, a marker would land in another slot and the next removal would hit the wrong one.
        EXPECT_EQ(MissionDoubles::Take(),
                  (List{Unmark(3, 0), Mark(3, std::to_string(1000 + update) + " 100 2000"),
                        Unmark(3, 1), Mark(3, "3000 100 4000")}))
            << update;
        // Still two slots after each update: the replaced markers do not pile up.
        EXPECT_EQ(MissionDoubles::MarkerSlots()[3], (std::vector<bool>{true, true})) << update;
    }
    // A dead first unit leaves its marker where it was.
    plane->m_bAlive = false;
    mission.Update();
    EXPECT_EQ(MissionDoubles::Take(), (List{Unmark(3, 1), Mark(3, "3000 100 4000")}));
    // Timer 4 switches the escort's watcher off and takes its marker away.
    mission.OnTimer(4);
    // Timer 4 must turn the watcher off as well as remove the marker. With the watcher still
    // active, the next update would put the transport's marker back.
    EXPECT_FALSE(Escort.m_bActive);
    List four = MissionDoubles::Take();
    ASSERT_FALSE(four.empty());
    EXPECT_EQ(four.back(), Unmark(3, 1));
    // The plane's marker in slot 0 outlives timer 4; just the transport's slot is freed.
    EXPECT_EQ(MissionDoubles::MarkerSlots()[3], (std::vector<bool>{true, false}));
    // The move would show in a marker if the transport were still followed. The plane is dead at
    // this point, so the silence covers both.
    transport->SetPosition(D3DXVECTOR3(5000.0f, 100.0f, 5000.0f));
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty());
    // A plane out of play is not followed; one in play is, whatever its
    // group's binding (the story lets the group go before the plane's patrol).
    plane->m_bAlive = true;
    // Alive again but owned as Outside, the plane is out of play. Below, its own ownership changes
    // back while the group stays Outside, which shows that the unit's state decides and not the
    // group's.
    plane->SetOwnership(BLOwnership::Outside, 0);
    MissionDoubles::Groups().at("Plane_vesk")->m_iMode = BLOwnership::Outside;
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty());
    plane->SetOwnership(BLOwnership::OtherUncounted, 0);
    mission.Update();
    // The x of 1002 is left over from the last pass of the loop above, 1000 + 2.
    EXPECT_EQ(MissionDoubles::Take(), (List{Unmark(3, 0), Mark(3, "1002 100 2000")}));
}

// A lookup that finds no watcher or no group must be skipped quietly, without a fatal error and
// without a marker call.
TEST_F(Mission11Test, ALevelWithoutTheEscortsObjectsSkipsTheMarkers) {
    BLMission11 mission;
    // Set directly so that the missing objects, and not a missing objective, are what keeps the
    // update silent.
    mission.m_nObj4 = 3;
    AI->m_DeadGroups.clear();
    MissionDoubles::Groups().erase("Plane_vesk");
    MissionDoubles::Groups().erase("Transport");
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty());
    EXPECT_EQ(UnitWorld::Fatals().size(), 0u);
    // The watcher without its transport group.
    AI->m_DeadGroups = {&Escort};
    // With the watcher present and active, the transport branch gets as far as looking for its
    // group, which was erased above.
    Escort.m_bActive = true;
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty());
}

// Calls shared by the two ways to get this objective, event 4 and dead group 2. The marker names
// objective 7, so the next objective number must be 7 when the handler runs.
List CommandPost() {
    return {Objective("Level11Task02", true), Mark(7, "30045 2200 52011"),
            Reveal("30000,51000,6000,4"), Bind("Chi_CC", 0)};
}

// Event 4 has a part that runs each time and a part guarded by b_task_1_2. Dead group 2 sets the
// same guard, so whichever handler comes first gives the objective and the other does not repeat
// it.
TEST_F(Mission11Test, EventFourGivesTheCommandPostOnce) {
    const List always = {AttackMove("Chi_hold_1", "30671 1400 51738"), Event("E_retreat"),
                         Bind("Chi_antelope", 0)};
    List first = always;
    Append(first, CommandPost());
    Append(first, {Watch("DG_CC"), Timed("ET_cc_task")});
    BLMission11 mission;
    MissionDoubles::ObjectiveCount() = 7;
    mission.OnEvent(4);
    EXPECT_EQ(MissionDoubles::Take(), first);
    EXPECT_EQ(mission.m_nObj2, 7);
    EXPECT_TRUE(mission.b_task_1_2);
    mission.OnEvent(4);
    EXPECT_EQ(MissionDoubles::Take(), always);
    // Still 7: the second event 4 neither gives a new objective nor overwrites the stored number.
    EXPECT_EQ(mission.m_nObj2, 7);
    // After dead group 2 gave it, event 4 does not give it again.
    BLMission11 other;
    other.OnDeadGroup(2);
    MissionDoubles::Take();
    other.OnEvent(4);
    EXPECT_EQ(MissionDoubles::Take(), always);
}

// Each row pairs an event number with the complete list of calls it must record. Event 8 has an
// empty row because it just raises a flag, and 0 and 9 show that numbers without a handler do
// nothing.
TEST_F(Mission11Test, EventsDoWhatTheLevelsStoryNeeds) {
    List three = {Bind("General_vesk", 0),
                  Move("General_vesk", "32661 1400 53395"),
                  Timed("ET_run"),
                  "StartCameraPath(" + Dir + "Camera_Path_vesk.xml)",
                  Line("Level11Msg06", 4),
                  Watch("DG_bmp"),
                  Bind("Plane_def", 0),
                  Bind("Plane_vesk", 0),
                  Bind("Plane_def", 0),
                  Event("E_escape"),
                  Reveal("30000,51000,6000,60"),
                  Reveal("56000,4700,6000,60"),
                  Bind("Dragons", 0),
                  Timed("ET_burin_vesk"),
                  Timed("ET_ivan_vesk")};
    RunRows<BLMission11>(
        &BLMission11::OnEvent,
        {
            {1, {Bind("Neutral_1", 1), Join("Rus_main", "Neutral_1"), Line("Level11Msg10", 4)}},
            {2, {Bind("Neutral_2", 1)}},
            {3, three},
            {5,
             {Bind("Rus_main", 1), Bind("First_transport", 1),
              Join("Rus_main", "First_transport")}},
            {6,
             {Event("E_road"), Bind("General_vesk_1", 0), "GroupHold(Transport)", Watch("DG_plane"),
              Timed("ET_vesk_sit")}},
            {7, {Reset("Plane_vesk"), "GameOver(1)"}},
            {8, {}},
            {0, {}},
            {9, {}},
        },
        "event", NumberObjectives);
    // Event 5 also changes state that the recorded calls do not show: the joined flag and the two
    // group pointers, which are saved with the mission later.
    BLMission11 mission;
    mission.OnEvent(5);
    EXPECT_TRUE(mission.b_rusm);
    EXPECT_EQ(mission.m_pGroup1, MissionDoubles::Groups().at("Rus_main").get());
    EXPECT_EQ(mission.m_pGroup2, MissionDoubles::Groups().at("First_transport").get());
}

// Timer 12 is missing from the table, since its random choice needs a test of its own. Timer 11
// addresses the reinforcement group, which the constructor does not create, so it is added first.
TEST_F(Mission11Test, TimedEventsDoWhatTheLevelsStoryNeeds) {
    MissionDoubles::AddGroup("Reinforce");
    // The depots' task marks each depot; the minimap signals where they are.
    List two = {Line("Level11Msg03", SecondSpecial), Objective("Level11Task03", true)};
    // All five depot markers come first and then all five minimap signals, in the same depot
    // order. A signal drops the height: "9300 583 18600" becomes "9300,18600".
    for (const char* point :
         {"9300 583 18600", "8600 612 48000", "8000 600 36000", "8000 530 27000", "8700 768 10600"})
        two.push_back(Mark(7, point));
    for (const char* xz : {"9300,18600", "8600,48000", "8000,36000", "8000,27000", "8700,10600"})
        two.push_back(Marker(xz));
    // The third entry of a row names the field that receives the new objective's number. Elsewhere
    // the preset numbers identify the field: timer 7 completes 105, which is m_nObj5, and timer 4
    // clears slot 1 of 104, which is m_nObj4.
    RunRows<BLMission11>(
        &BLMission11::OnTimer,
        {
            {1,
             {Move("Transport", "53900 1400 5100"), Action("A_escape", 1), Reset("General_vesk"),
              Objective("Level11Task04", true), Reveal("55000,4900,11000,4")},
             &BLMission11::m_nObj4},
            {2, two, &BLMission11::m_nObj3},
            {3, {}},
            {4,
             {Move("Plane_def", "55900 1400 4700"), Move("General_vesk_1", "55900 1400 4700"),
              Timed("ET_vesk_dis"), Unmark(104, 1)}},
            {5,
             {Reset("General_vesk_1"), Reset("Plane_def"), Reveal("52000,42000,4900,10"),
              Reveal("52000,32000,4900,5"), Reset("Plane_vesk"), Action("A_plane", 1)}},
            {6, {Hint("Level11Msg09")}},
            {7, {Line("Level11Msg02", SecondSpecial), Done(105)}},
            {8, {Line("Level11Msg11", 4)}},
            {9, {Line("Level11Msg12", SecondSpecial)}},
            {10, {"GameOver(1)"}},
            {11, {AttackMove("Reinforce", "13156 600 56023"), Join("Rus_main", "Reinforce")}},
            {0, {}},
            {13, {}},
        },
        "timer", NumberObjectives);
}

// The test draws first and then seeds again with the same value, so the handler sees the same
// number. This holds as long as the place is chosen by the handler's first draw after seeding,
// taken modulo 3; a draw of 7, for example, gives 7 % 3 = 1 and SP_boom_1.
TEST_F(Mission11Test, TimerTwelveStrikesOneOfThreePlacesByTheRuntimesRandomDraw) {
    const char* points[] = {"SP_boom", "SP_boom_1", "SP_boom_2"};
    for (unsigned seed : {1u, 5u, 77u, 1234u}) {
        Platform::WinSRand(seed);
        const int r = Platform::WinRand() % 3;
        Platform::WinSRand(seed);
        BLMission11 mission;
        mission.OnTimer(12);
        const List expected = {Minerals(1000, 1),
                               "StrikeRandomVisibleEnemy(1)",
                               "GroupAllocateUnitsFromBrain(Chi_fighters,8)",
                               "GroupAttackGroup(Chi_fighters,Rus_main)",
                               Action("A_fighters", 1),
                               "DisableToBuildInBuildingsOfGroup(Chi_factories)",
                               "ApplyAirStrikeToSpawnPoint(" + std::string(points[r]) +
                                   ",1500,6,1)"};
        EXPECT_EQ(MissionDoubles::Take(), expected) << seed;
    }
    // The generator is shared state, so a fixed seed is put back and later tests do not inherit
    // the last one used here.
    Platform::WinSRand(1);
}

// Two kinds of ending can be told apart in the rows: GameOver(0) follows completed objectives,
// while GameOver(1) comes with none completed.
TEST_F(Mission11Test, DeadGroupsDoWhatTheLevelsStoryNeeds) {
    List two = {Line("Level11Msg05", 4)};
    Append(two, CommandPost());
    Append(two, {Watch("DG_CC"), Timed("ET_cc_task")});
    RunRows<BLMission11>(
        &BLMission11::OnDeadGroup,
        {
            {1, {Line("Level11Msg04", 4), Timed("ET_capture"), Timed("ET_use_tech")}},
            {2, two, &BLMission11::m_nObj2},
            {3, {Bind("Rus_CC", 0), Line("Level11Msg07", 0), Bind("Neutral_2", 1), Done(102)}},
            // The general is caught with his transport or his plane.
            {4, {Done(101), Done(104), "GameOver(0)"}},
            {5, {"GameOver(1)"}},
            {6, {Done(104), "GameOver(0)"}},
            {7, {Timed("ET_tiger_a")}},
            {0, {}},
            {8, {}},
        },
        "dead group", NumberObjectives);
}

// The handlers run first to move the variables away from their starting values, since a field
// still at its default would compare equal even if it were never saved. After Init the objectives
// continue with 3 for m_nObj2, 4 for m_nObj4 and 5 for m_nObj3.
TEST_F(Mission11Test, ASaveInTheMiddleRestoresEveryVariable) {
    BLMission11 mission;
    mission.Init();
    mission.OnEvent(5);
    mission.OnEvent(4);
    mission.OnTimer(1);
    mission.OnTimer(2);
    mission.OnEvent(8);
    Strip("Rus_main", RussianInfantry);
    // One update uses up two flags: the computer player starts and lowers b_ai, and the missing
    // riflemen bring a wave that lowers b_10sec.
    mission.Update();
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    doc->SetRoot(doc->CreateNode("Mission"));
    // Two depots that are not neighbours are set, so a shifted or shortened array shows up after
    // loading.
    mission.b_depots[1] = mission.b_depots[4] = true;
    mission.SaveState(doc->GetRoot("Mission"));
    MissionDoubles::Take();
    BLMission11 loaded;
    // SaveState adds a MissionState node below the one it is given, while LoadState expects that
    // inner node itself.
    loaded.LoadState(doc->GetRoot("Mission")->FindChild("MissionState"));
    // Without this, two null pointers would pass the comparison below and prove nothing.
    ASSERT_NE(mission.m_pGroup1, nullptr);
    EXPECT_EQ(loaded.m_pGroup1, mission.m_pGroup1);
    EXPECT_EQ(loaded.m_pGroup2, mission.m_pGroup2);
    const int BLMission11::*objectives[] = {&BLMission11::m_nObj1, &BLMission11::m_nObj2,
                                            &BLMission11::m_nObj3, &BLMission11::m_nObj4,
                                            &BLMission11::m_nObj5, &BLMission11::m_nObj6};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(loaded.*objectives[i], mission.*objectives[i]) << i;
        // Equality alone would also hold for two unset objectives at -1, so each one must have a
        // real number.
        EXPECT_GE(loaded.*objectives[i], 0) << i;
    }
    const bool BLMission11::*flags[] = {&BLMission11::b_task_1_2, &BLMission11::b_idead,
                                        &BLMission11::b_rusm, &BLMission11::b_ai,
                                        &BLMission11::b_10sec};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(loaded.*flags[i], mission.*flags[i]) << i;
    for (std::size_t i = 0; i < std::size(mission.b_depots); ++i)
        EXPECT_EQ(loaded.b_depots[i], i == 1 || i == 4) << i;
    // Fixed values rule out that both missions merely agree on a default: the first two flags must
    // have been raised, and the last one lowered from its armed start.
    EXPECT_TRUE(loaded.b_task_1_2);
    EXPECT_TRUE(loaded.b_rusm);
    EXPECT_FALSE(loaded.b_10sec);
    // The run goes on the same: no second reinforcement before timer 11, the
    // command post is not given again, the hero's death is still told.
    loaded.Update();
    // The force still lacks riflemen and b_task_1_2 was loaded as set, so neither a wave nor the
    // command post may come. Removing Ivan must still bring the hint, because b_rusm was loaded
    // too.
    loaded.OnEvent(4);
    Strip("Rus_main", RussianIvan);
    loaded.Update();
    const List calls = MissionDoubles::Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), Hint("Level01Msg21")), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), Objective("Level11Task02", true)), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), Hint("Level07Msg20")), 1);
}

// A misspelt key would pass the call tests as long as the expected list repeats it, so the keys
// are looked up in the templates themselves. Number 8 is skipped among the messages, as no handler
// tested above shows it. The Descrip keys are in none of the lists above.
TEST(Mission11Texts, EveryShownKeyIsInTheTemplatesFile) {
    std::vector<std::string> keys = {"Level07Msg20",     "Level01Msg21",     "Level01Task07",
                                     "Level01Msg40",     "Level11_Descrip1", "Level11_Descrip2",
                                     "Level11_Descrip3", "Level11_Descrip5"};
    MissionWorld::Append(keys, MissionWorld::NumberedKeys("Level11Msg%02d", 1, 12, {8}));
    MissionWorld::Append(keys, MissionWorld::NumberedKeys("Level11Task%02d", 1, 5));
    MissionWorld::ExpectKeysInTemplates(keys);
}

} // namespace

} // namespace Mission11TestFile
