// The fifth campaign level's script against the recording doubles: its twelve
// mission timers and their chains on a driven clock, its saved variables, the
// set-up, the checks of every update (bunkers, artillery, anti-air, supply,
// the hero), every numbered handler of the level and a save in the middle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>

#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Game/Missions/CampaignCalls.h"
#include "Simulation/Core/BL_Group.h"
#include "Missions/Campaign/BL_Mission05.h"
#include "UI/Frame/BL_GameUI.h"
#include "Units/Types/BL_BunkerUnit.h"

namespace Mission05TestFile {

namespace {

using namespace CampaignCalls;
using MissionWorld::Append;

// Expected camera path calls are built from this prefix, and the fixture gives the same string to
// g_GameSettings, so the mission's calls and the expected lines agree as long as both use this
// constant.
const std::string Dir = "Media\\Levels\\level05\\";

// These groups exist before each mission is made. The ones the waves create themselves (chi_t_top,
// chi_t_middle, chi_t_bottom, Inf_bottom, Tiger_top, chi_a_top) are left out on purpose: with them
// here, a first wave would no longer start from a missing group.
const List AllGroups = {"reinforce_start",
                        "Rus_camp_b",
                        "Rus_camp",
                        "bmp_1",
                        "bmp_2",
                        "bmp_3",
                        "a_top",
                        "t_top",
                        "i_top",
                        "a_middle",
                        "t_middle",
                        "i_middle",
                        "a_bottom",
                        "t_bottom",
                        "i_bottom",
                        "sni_top",
                        "sni_middle",
                        "sni_bottom",
                        "chi_spy",
                        "reinforce_top",
                        "reinforce_middle",
                        "reinforce_bottom",
                        "Rus_base",
                        "Chi_ar_top",
                        "Chi_ar_middle",
                        "Chi_ar_bottom",
                        "T_a_top",
                        "T_a_middle",
                        "T_a_bottom",
                        "chi_bombers",
                        "chi_bombers2",
                        "heli_top",
                        "heli_middle",
                        "heli_bottom",
                        "chi_aa_top",
                        "chi_aa_middle",
                        "chi_aa_bottom",
                        "chi_sup_top",
                        "chi_sup_middle",
                        "chi_sup_bottom",
                        "Rus_civils_hutor",
                        "Chi_hutor"};

// Builds the line the double records for a new objective, with the flag written as a digit: a
// primary Level05Task01 gives "AddObjective(Level05Task01,Level05_Descrip1,1)".
std::string Objective5(const std::string& name, const std::string& description, bool primary) {
    return "AddObjective(" + name + "," + description + "," + (primary ? "1" : "0") + ")";
}
// The point as "x,y,z"; the double writes it blank-separated.
std::string Mark(int objective, std::string xyz) {
    // xyz is taken by value, so the commas are swapped in a local copy: "43700,2100,59255" becomes
    // "43700 2100 59255".
    std::replace(xyz.begin(), xyz.end(), ',', ' ');
    return "AddObjectiveMarker(" + std::to_string(objective) + "," + xyz + ")";
}
// Takes the arguments as one string, joined by commas without blanks, because the recorded line is
// compared character by character.
std::string Reveal(const std::string& args) {
    return "AddVisibleArea(" + args + ")";
}
// Covers the signals that start with 12. The one made by TimerProc05_2 starts with 5 and is
// therefore written out in full where it is expected.
std::string Marker(const std::string& xz) {
    return "MinimapSignal(12," + xz + ",18,0.3)";
}
std::string Strike(const std::string& point) {
    return "ApplyAirStrikeToSpawnPoint(" + point + ",800,8,1)";
}
// The order against another group, named by its name. Orders to go to a point are built by
// AttackMove instead, so the two must not be exchanged in an expected list.
std::string Attacks(const std::string& attacker, const std::string& target) {
    return "GroupAttackGroup(" + attacker + "," + target + ")";
}
// Filling a wave's group is three calls in a fixed order: fetch or make the group, add the units,
// place it at the spawn point. The units string has five "type*count" slots in each use here, and
// an empty slot is written "*0".
List Create(const std::string& group, const std::string& point, const std::string& units) {
    return {"GetOrCreateGroup(" + group + ",1)", "AddUnitsToGroup(" + group + "," + units + ")",
            "PlaceGroupToSpawnPoint(" + group + "," + point + ")"};
}

// Gives each objective field its own number, so a recorded Done(n) shows which field the handler
// read. Call it after the mission is made and before the handler under test.
void NumberObjectives(BLMission05& m) {
    int* objectives[] = {&m.i_Obj1, &m.i_Obj2, &m.i_Obj3, &m.i_Obj4,  &m.i_Obj5, &m.i_Obj6,
                         &m.i_Obj7, &m.i_Obj8, &m.i_Obj9, &m.i_Obj10, &m.i_Obj11};
    // Field n gets 100 + n: i_Obj1 is 101 and i_Obj8 is 108. The numbers stay clear of the small
    // ones the double hands out for new objectives, such as 7.
    for (int i = 0; i < 11; ++i)
        *objectives[i] = 101 + i;
}

// The line each mission-timer procedure is known by in the recorded calls.
const std::map<std::string, std::string> ProcedureMarks = {
    {Line("Level05Msg28", 4), "TimerTest"},
    {Event("e_start"), "TimerTest_1"},
    {Line("Level05Msg21", 4), "Timerroad_1"},
    {Line("Level05Msg22", SecondSpecial), "Timerroad_2"},
    {Line("Level05Msg23", 4), "TimerProc05_1"},
    {Line("Level05Msg24", SecondSpecial), "TimerProc05_2"},
    {Line("Level05Msg25", SecondSpecial), "TimerProc05_3"},
    {Line("Level05Msg17", FirstSpecial), "TimerProc05_4"},
    {Line("Level05Msg29", 4), "TimerProc05_5"},
    {"PlaceGroupToSpawnPoint(chi_t_bottom,SP_bottom)", "Timerbottom"},
    {"PlaceGroupToSpawnPoint(chi_t_middle,SP_middle)", "Timerc"},
    {Line("Level05Msg18", SecondSpecial), "Timerhutor"}};

// One procedure seen by RunClock. Time is in seconds since that run began and is a multiple of the
// half-second frame.
struct Ran {
    float Time;
    std::string Procedure;
};

// Holds the world a mission needs before it is constructed: players, level folder, groups, bunkers
// and a hero. The doubles keep raw pointers to the units and bunkers, while this class owns them,
// so they must be taken out of the doubles before the members go.
class Mission05Test : public MissionWorld::Fixture {
protected:
    Mission05Test() {
        Process.m_iHumansPlayerNumber = 0;
        Process.m_iDemonsPlayerNumber = 1;
        // Set here, ahead of any mission, because Init builds the path of the opening camera from
        // it.
        g_GameSettings.LevelDir = Dir;
        // Must come before Give below, which looks the group up with at() and throws for a name
        // that is not registered.
        Groups(AllGroups);
        // Side 2 is neither of the two player numbers above, so the bunker check is unmet at the
        // start; it needs all three on side 1.
        for (int i = 1; i <= 3; ++i)
            AddBunker("bunker_0" + std::to_string(i), 2);
        // A unit of type 4 in this group is what the hero check of Update looks for. Without it,
        // an update with b_command and b_ivan both set would report his death in tests that are
        // about something else.
        Give("reinforce_start", 4); // the hero lives
    }
    // The body runs before Bunkers and Units are destroyed, so the doubles let go of their raw
    // pointers while the objects still exist.
    ~Mission05Test() override {
        AI->m_MissionTimers.clear();
        MissionDoubles::Buildings().clear();
        for (auto& [name, group] : MissionDoubles::Groups())
            group->m_Units.clear();
    }
    // The double gets a plain pointer and Bunkers keeps the ownership. A test can thus erase a
    // bunker from the double, as if it were gone, and later put the same object back.
    void AddBunker(const std::string& name, int side) {
        auto bunker = std::make_unique<BLBunkerUnit>();
        bunker->m_sBuildingName = name;
        bunker->enCombatSide = side;
        MissionDoubles::Buildings()[name] = bunker.get();
        Bunkers[name] = std::move(bunker);
    }
    // Changes the owned object, which the double sees through its pointer. It works as well while
    // the bunker is erased from the double; an unknown name throws.
    void Side(const std::string& name, int side) { Bunkers.at(name)->enCombatSide = side; }
    // The unit is owned by Units and only lent to the group. The group must already be registered,
    // since at() throws otherwise.
    void Give(const std::string& group, int type) {
        auto unit = std::make_unique<BLUnit>();
        unit->m_iUnitType = type;
        MissionDoubles::Groups().at(group)->m_Units.push_back(unit.get());
        Units.push_back(std::move(unit));
    }
    // Removes each unit of the type from the group but leaves the objects in Units, so pointers to
    // them stay valid until the fixture ends.
    void Strip(const std::string& group, int type) {
        std::erase_if(MissionDoubles::Groups().at(group)->m_Units,
                      [type](const BLUnit* u) { return u->m_iUnitType == type; });
    }
    // Returns a pointer into the AI's own list, so a test can stop a timer or set its remaining
    // time directly. It is null for an unbound name and must not be kept across a clear of the
    // list.
    BLMissionTimer* MissionTimer(const std::string& name) {
        for (BLMissionTimer& timer : AI->m_MissionTimers)
            if (timer.m_sName == name)
                return &timer;
        return nullptr;
    }
    // The seconds a mission timer was started with; -1 when it is not running.
    float Started(const std::string& name) {
        // The remaining time equals the starting delay only while no frame has run since the
        // start, so read it before RunClock. A timer that is not bound gives -1 too, not just a
        // stopped one.
        const BLMissionTimer* timer = MissionTimer(name);
        return timer && timer->m_bActive ? timer->m_fRemainedTime : -1.0f;
    }
    // Runs the logic core's frames of half a second for the given time; the
    // procedures that ran, when.
    std::vector<Ran> RunClock(float seconds) {
        // Each frame's calls are taken right after its update, which dates them to that frame.
        // Calls without an entry in ProcedureMarks are dropped, so a procedure that lost its
        // marking line would seem not to have run.
        std::vector<Ran> ran;
        Clock(30.0f, 0.0f);
        // Steps of 0.5 add up exactly in a float, and the small margin keeps the last frame in.
        // RunClock(20) makes 40 frames, the last one at 20.0.
        for (float t = 0.5f; t <= seconds + 0.01f; t += 0.5f) {
            AI->Update();
            for (const std::string& call : MissionDoubles::Take()) {
                auto found = ProcedureMarks.find(call);
                if (found != ProcedureMarks.end())
                    ran.push_back({t, found->second});
            }
        }
        return ran;
    }
    // The procedures in order, each after about the delay it was started with
    // (a timer started by an earlier one in the same frame counts that frame).
    static void ExpectChain(const std::vector<Ran>& ran,
                            const std::vector<std::pair<std::string, float>>& chain) {
        // An ASSERT leaves this helper at once, which keeps the loop from indexing past the
        // shorter list. The calling test itself carries on afterwards.
        ASSERT_EQ(ran.size(), chain.size());
        float last = 0.0f;
        for (std::size_t i = 0; i < chain.size(); ++i) {
            EXPECT_EQ(ran[i].Procedure, chain[i].first) << i;
            // The gap is measured from the time the previous procedure really ran, so rounding to
            // frames does not add up along a chain. The margin is one half-second frame and a
            // little for float error: delays 1, 4, 6 and 3 should be seen near 1, 5, 11 and 14 s.
            EXPECT_NEAR(ran[i].Time - last, chain[i].second, 0.51f) << chain[i].first;
            last = ran[i].Time;
        }
    }

    // Owns the bunkers under the names the mission looks for; the double holds plain pointers to
    // the same objects.
    std::map<std::string, std::unique_ptr<BLBunkerUnit>> Bunkers;
    // Owns each unit handed out by Give, including those Strip has since taken out of their group.
    std::vector<std::unique_ptr<BLUnit>> Units;
};

// Constructing the mission is enough to bind the timers; Init is not called. All of them have to
// start out inactive.
TEST_F(Mission05Test, TheTwelveMissionTimersAreBoundInOrder) {
    BLMission05 mission;
    List names;
    for (const BLMissionTimer& timer : AI->m_MissionTimers) {
        names.push_back(timer.m_sName);
        EXPECT_NE(timer.m_pHandler, nullptr) << timer.m_sName;
        EXPECT_FALSE(timer.m_bActive);
    }
    // This is byte order, in which capitals come before small letters, so TimerTest_1 stands ahead
    // of Timerbottom. A renamed or added timer has to be put in its sorted place.
    EXPECT_EQ(names, (List{"TimerProc05_1", "TimerProc05_2", "TimerProc05_3", "TimerProc05_4",
                           "TimerProc05_5", "TimerTest", "TimerTest_1", "Timerbottom", "Timerc",
                           "Timerhutor", "Timerroad_1", "Timerroad_2"}));
}

// Compares the names in the saved document with the full list, so a new mission variable fails
// here until it is added. There are 28 names in the list and 11 objective numbers, 39 in all.
TEST_F(Mission05Test, EveryVariableIsSavedUnderItsNameInNameOrder) {
    BLMission05 mission;
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    doc->SetRoot(doc->CreateNode("Mission"));
    mission.SaveState(doc->GetRoot("Mission"));
    TXMLNode* vars = doc->GetRoot("Mission")
                         ->FindChild("MissionState")
                         ->FindChild("State")
                         ->FindChild("StateVars");
    // Stops the test before a null node is walked below.
    ASSERT_NE(vars, nullptr);
    List saved;
    for (TXMLNode* child : TXMLGetChildren(vars))
        saved.push_back(child->GetName());
    List expected = {"b_pGroup1",       "b_pGroup2",      "b_bunk_all",   "b_ch_ar_top",
                     "b_ch_ar_middle",  "b_ch_ar_bottom", "b_ch_ar_all",  "b_ch_aa_bottom",
                     "b_ch_aa_middle",  "b_ch_aa_top",    "b_ch_aa_all",  "b_second0",
                     "b_second1",       "b_second2",      "b_ch_sup_top", "b_ch_sup_middle",
                     "b_ch_sup_bottom", "b_bomb1",        "b_chi_a",      "b_hutor",
                     "b_atop",          "b_amiddle",      "b_abottom",    "b_pvo",
                     "b_command",       "b_first",        "b_ivan",       "m_sName"};
    for (int i = 1; i <= 11; ++i)
        expected.push_back("i_Obj" + std::to_string(i));
    // The order is that of strings, not numbers: i_Obj10 and i_Obj11 come between i_Obj1 and
    // i_Obj2. Only the expected list is sorted, so the saved one has to arrive in this order by
    // itself.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(saved, expected);
    EXPECT_EQ(vars->FindChild("m_sName")->GetAttribute("str", "?"), "");
}

// Checks the complete record of Init in order, then the state that leaves no recorded call:
// objective numbers, the started mission timer and the player's switched-off upgrades and unit
// classes.
TEST_F(Mission05Test, InitSetsUpTheOpening) {
    BLMission05 mission;
    mission.Init();
    // The base's task has no marker yet: the talk sends the column to the camp.
    List expected = {Objective5("Level01Task07", "Level01Msg40", true),
                     Reveal("12700,55000,3800,3"),
                     "EnableUpgrade(4)",
                     "SetMainGroup(reinforce_start,0)",
                     Bind("reinforce_start", 1),
                     Bind("Rus_camp_b", 0),
                     Bind("Rus_camp", 0),
                     Bind("bmp_1", 1),
                     Bind("bmp_2", 1),
                     Bind("bmp_3", 1),
                     "GroupPutIntoTransport(bmp_1)",
                     "GroupPutIntoTransport(bmp_2)",
                     "GroupPutIntoTransport(bmp_3)"};
    // The bottom and middle lanes are set up by the same five calls each. The top lane has its own
    // place further down, after the snipers and the spy, and so cannot join this loop. The "i"
    // groups are bound but get no hold order.
    for (const char* lane : {"_bottom", "_middle"})
        Append(expected, {Bind(std::string("a") + lane, 0), "GroupHold(a" + std::string(lane) + ")",
                          Bind(std::string("t") + lane, 0), "GroupHold(t" + std::string(lane) + ")",
                          Bind(std::string("i") + lane, 0)});
    Append(expected,
           {Bind("sni_middle", 1), Bind("sni_top", 1), Bind("sni_bottom", 1), Bind("chi_spy", 0),
            "GroupHold(chi_spy)", Bind("a_top", 0), "GroupHold(a_top)", Bind("t_top", 0),
            "GroupHold(t_top)", Bind("i_top", 0), Minerals(10000, 0), Minerals(10000, 1),
            "StartCameraPath(" + Dir + "Camera_Path_Start.xml)", Timed("chi_attack"),
            Timed("Chi_bombers"), Timed("Chi_bombers2"), Timed("Chi_artillery"),
            Line("Level05Msg27", FirstSpecial)});
    EXPECT_EQ(MissionDoubles::Take(), expected);
    // The opening task is the first objective added, so it gets number 0. i_Obj1 stays at -1,
    // meaning not given yet, until TimerTest_1 adds its task.
    EXPECT_EQ(mission.i_Obj11, 0);
    EXPECT_EQ(mission.i_Obj1, -1);
    EXPECT_EQ(Started("TimerTest"), 1.0f);
    BLPlayer* russian = Process.GetPlayer(0);
    // Switching these off is done on the player's data directly and not through a recorded call,
    // so it has to be read back here.
    for (int upgrade : {7, 11, 15})
        EXPECT_FALSE(russian->m_Upgrades[upgrade].IsEnabled) << upgrade;
    // The unit classes must be disabled and also marked as decided by the script, hence two checks
    // for each.
    for (int unitClass : {23, 24}) {
        EXPECT_FALSE(russian->m_UnitClasses[unitClass].IsEnabled) << unitClass;
        EXPECT_TRUE(russian->m_UnitClasses[unitClass].IsScriptOverlay) << unitClass;
    }
}

// Init starts TimerTest, and each procedure then starts the next one. The chain is over after 1 +
// 4 + 6 + 3 = 14 s; the rest of the 20 s shows that nothing else follows.
TEST_F(Mission05Test, TheOpeningChainRunsOnTheClock) {
    BLMission05 mission;
    mission.Init();
    MissionDoubles::Take();
    ExpectChain(RunClock(20.0f),
                {{"TimerTest", 1}, {"TimerTest_1", 4}, {"Timerroad_1", 6}, {"Timerroad_2", 3}});
    EXPECT_TRUE(mission.b_ivan);
    // Init's task has taken number 0, so the one added by TimerTest_1 is 1.
    EXPECT_EQ(mission.i_Obj1, 1);
}

// Each row names the handler that sets a chain going and the delays expected after it. The longest
// chain ends at 90 + 90 = 180 s, so a run of 200 s also shows that no chain goes on or starts
// over.
TEST_F(Mission05Test, TheOtherChainsRunOnTheClock) {
    const struct {
        const char* Name;
        std::function<void(BLMission05&)> Begin;
        std::vector<std::pair<std::string, float>> Chain;
    } cases[] = {
        {"timer 1", [](BLMission05& m) { m.OnTimer(1); }, {{"Timerbottom", 90}, {"Timerc", 90}}},
        {"lane reinforcement",
         [](BLMission05& m) { m.OnEvent(3); },
         {{"TimerProc05_5", 5}, {"TimerProc05_3", 6}}},
        {"timer 6",
         [](BLMission05& m) { m.OnTimer(6); },
         {{"TimerProc05_2", 4}, {"TimerProc05_4", 10}}},
        {"timer 4", [](BLMission05& m) { m.OnTimer(4); }, {{"TimerProc05_1", 7}}},
        {"timer 7", [](BLMission05& m) { m.OnTimer(7); }, {{"Timerhutor", 45}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The list has to be emptied before the next mission is constructed, because the
        // constructor is what binds the timers. The other order would leave this case without any.
        AI->m_MissionTimers.clear();
        BLMission05 mission;
        c.Begin(mission);
        MissionDoubles::Take();
        ExpectChain(RunClock(200.0f), c.Chain);
    }
}

// Calls ten of the twelve procedures directly, without a clock, and compares their full record.
// Timerbottom and Timerc are checked with the second waves below, where their calls depend on
// whether the groups exist.
TEST_F(Mission05Test, MissionTimerProceduresMakeTheirCalls) {
    BLMission05 mission;
    NumberObjectives(mission);
    // The next objectives added get 7, 8 and 9, in the order of the rows that add one:
    // TimerTest_1, TimerProc05_3, Timerhutor. Moving those rows changes the numbers expected in
    // their markers.
    MissionDoubles::ObjectiveCount() = 7;
    // Next is the mission timer the procedure must leave running and Seconds its delay. A null
    // Next means that no following timer is checked, not that none may start.
    const struct {
        void (*Procedure)();
        List Calls;
        const char* Next;
        float Seconds;
    } procedures[] = {
        {BLMission05::TimerTest,
         {Move("bmp_3", "14290 1720 62467"), Move("bmp_2", "12996 1720 62467"),
          Move("bmp_1", "11438 1720 62467"), Line("Level05Msg28", 4)},
         "TimerTest_1",
         4},
        {BLMission05::TimerTest_1,
         {Join("reinforce_start", "bmp_1"), Join("reinforce_start", "bmp_2"),
          Join("reinforce_start", "bmp_3"), Objective5("Level05Task01", "Level05_Descrip1", true),
          Mark(7, "43700,2100,59255"), Event("e_start")},
         "Timerroad_1",
         6},
        {BLMission05::Timerroad_1, {Line("Level05Msg21", 4)}, "Timerroad_2", 3},
        {BLMission05::Timerroad_2, {Line("Level05Msg22", SecondSpecial)}, nullptr, 0},
        {BLMission05::TimerProc05_1, {Line("Level05Msg23", 4)}, nullptr, 0},
        {BLMission05::TimerProc05_2,
         {Line("Level05Msg24", SecondSpecial), Bind("Rus_base", 1),
          "MinimapSignal(5,13000,13000,18,0.3)"},
         "TimerProc05_4",
         10},
        {BLMission05::TimerProc05_3,
         {Line("Level05Msg25", SecondSpecial), Bind("chi_aa_top", 0), Bind("chi_aa_bottom", 0),
          Bind("chi_aa_middle", 0), AttackMove("chi_aa_top", "44900 1800 57467"),
          AttackMove("chi_aa_middle", "55200 1000 33667"),
          AttackMove("chi_aa_bottom", "36500 1900 20467"), Watch("DG_chi_aa_bottom"),
          Watch("DG_chi_aa_top"), Watch("DG_chi_aa_middle"),
          Objective5("Level05Task06", "Level05_Descrip6", true), Mark(8, "44900,2100,57255"),
          Mark(8, "55200,2100,33655"), Mark(8, "36700,2100,20255")},
         nullptr,
         0},
        {BLMission05::TimerProc05_4,
         {Bind("chi_sup_top", 0), Bind("chi_sup_middle", 0), Bind("chi_sup_bottom", 0),
          Watch("DG_chi_sup_top"), Watch("DG_chi_sup_middle"), Watch("DG_chi_sup_bottom"),
          Strike("SP_boom_4"), Strike("SP_boom_5"), Strike("SP_boom_6"), Strike("SP_boom_7"),
          Line("Level05Msg17", FirstSpecial)},
         nullptr,
         0},
        {BLMission05::TimerProc05_5, {Line("Level05Msg29", 4)}, "TimerProc05_3", 6},
        {BLMission05::Timerhutor,
         {Reveal("68000,46000,3800,30"), Line("Level05Msg18", SecondSpecial),
          Objective5("Level05Task09", "Level05_Descrip9", false), Bind("Rus_civils_hutor", 0),
          Bind("Chi_hutor", 0), Watch("DG_civ_hutor"), Watch("DG_chi_hutor"),
          Mark(9, "67700,2100,45255"), Move("Rus_civils_hutor", "15900 1300 48967"),
          AttackMove("Chi_hutor", "65900 600 47067"), Event("E_civ_esc")},
         nullptr,
         0},
    };
    for (const auto& p : procedures) {
        // Drops what was recorded before this row, so the comparison covers this procedure alone.
        MissionDoubles::Take();
        p.Procedure();
        EXPECT_EQ(MissionDoubles::Take(), p.Calls) << p.Calls.back();
        if (p.Next) {
            EXPECT_EQ(Started(p.Next), p.Seconds) << p.Next;
        }
    }
    EXPECT_TRUE(mission.b_ivan);
    EXPECT_FALSE(mission.b_command) << "cleared by TimerProc05_2";
    // The numbers must also reach the fields, since later handlers complete the tasks by them. The
    // fields held 101, 106 and 109 before.
    EXPECT_EQ(mission.i_Obj1, 7);
    EXPECT_EQ(mission.i_Obj6, 8);
    EXPECT_EQ(mission.i_Obj9, 9);
}

// The calls of Timerbottom: two groups from the same spawn point, the second without a reveal or
// signal of its own. With again set, each group is reset immediately before it is filled, not both
// at the start.
List ChineseBottom(bool again) {
    List calls;
    if (again)
        calls.push_back(Reset("chi_t_bottom"));
    Append(calls, Create("chi_t_bottom", "SP_bottom",
                         "ChineseWhitetiger*2 ChineseGrenade*4 ChineseBMP*1 ChineseTurtle*2 *0"));
    Append(calls, {Bind("chi_t_bottom", 0), AttackMove("chi_t_bottom", "37777 600 26467"),
                   Reveal("60000,3800,3800,3"), Marker("60000,3800"), Timed("chi_attack_m")});
    if (again)
        calls.push_back(Reset("Inf_bottom"));
    Append(calls, Create("Inf_bottom", "SP_bottom", "ChineseGrenade*4 ChineseInfantry*2 *0 *0 *0"));
    Append(calls, {Bind("Inf_bottom", 0), AttackMove("Inf_bottom", "35777 2200 13467")});
    return calls;
}

// The calls of Timerc: a single group, with the watcher DG_roads asked for on the second run as
// well as on the first.
List ChineseMiddle(bool again) {
    List calls;
    if (again)
        calls.push_back(Reset("chi_t_middle"));
    Append(calls, Create("chi_t_middle", "SP_middle",
                         "ChineseBMP*1 ChineseWhitetiger*2 ChineseGrenade*2 ChineseTurtle*2 *0"));
    Append(calls, {Bind("chi_t_middle", 0), AttackMove("chi_t_middle", "45777 600 38467"),
                   Reveal("73700,12000,3800,3"), Marker("73700,12000"), Timed("chi_attack_m"),
                   Watch("DG_roads")});
    return calls;
}

// The calls of timer 1, which opens with its message. Only chi_t_top is reset on a second run;
// Tiger_top is filled again without a reset, and it gets no attack order among these calls.
List ChineseTop(bool again) {
    List calls = {Line("Level05Msg16", 4)};
    if (again)
        calls.push_back(Reset("chi_t_top"));
    Append(calls, Create("chi_t_top", "SP_top",
                         "ChineseBMP*1 ChineseWhitetiger*2 ChineseInfantry*4 ChineseGrenade*2 "
                         "ChineseTurtle*2"));
    Append(calls, {Bind("chi_t_top", 0), AttackMove("chi_t_top", "44777 800 50467"),
                   Reveal("73700,33000,3800,3"), Marker("73700,33000")});
    Append(calls, Create("Tiger_top", "SP_middle", "ChineseTurtle*1 ChineseWhitetiger*3 *0 *0 *0"));
    Append(calls, {Action("A_tech_top", 1), Timed("chi_attack_m")});
    return calls;
}

// A second run of a wave finds its group acting: the group is reset before
// it is filled again, so no "AddUnits to active group" stop.
TEST_F(Mission05Test, SecondWavesResetTheirGroupsBeforeFillingThem) {
    // One mission serves both passes, because the second pass depends on the groups made by the
    // first. The procedures are called directly, so the 90 s timers are merely read and never run
    // out.
    BLMission05 mission;
    for (bool again : {false, true}) {
        SCOPED_TRACE(again ? "again" : "first");
        mission.OnTimer(1);
        EXPECT_EQ(MissionDoubles::Take(), ChineseTop(again));
        EXPECT_EQ(Started("Timerbottom"), 90.0f);
        BLMission05::Timerbottom();
        EXPECT_EQ(MissionDoubles::Take(), ChineseBottom(again));
        EXPECT_EQ(Started("Timerc"), 90.0f);
        BLMission05::Timerc();
        EXPECT_EQ(MissionDoubles::Take(), ChineseMiddle(again));
    }
    EXPECT_TRUE(mission.b_atop);
    EXPECT_TRUE(mission.b_abottom);
    EXPECT_TRUE(mission.b_amiddle);
}

// Timer 2 acts only if b_chi_a, b_abottom and b_amiddle are all clear. The table sets each flag
// alone and then all together, so a dropped condition shows up in one of the rows.
TEST_F(Mission05Test, TimerTwoSendsTheTopAttackOnlyWhileNoOtherLaneWaveHasCome) {
    List attack =
        Create("chi_a_top", "SP_top", "ChineseInfantry*4 ChineseGrenade*4 ChineseTurtle*1 *0 *0");
    Append(attack, {AttackMove("chi_a_top", "44777 600 52467"), Join("chi_t_top", "chi_a_top"),
                    AttackMove("chi_t_top", "44777 800 50467")});
    MissionDoubles::AddGroup("chi_t_top"); // made by timer 1, which comes first
    const struct {
        bool ChiA, Bottom, Middle, Acts;
    } cases[] = {
        {false, false, false, true}, {true, false, false, false}, {false, true, false, false},
        {false, false, true, false}, {true, true, true, false},
    };
    for (const auto& c : cases) {
        BLMission05 mission;
        mission.b_chi_a = c.ChiA;
        mission.b_abottom = c.Bottom;
        mission.b_amiddle = c.Middle;
        MissionDoubles::Take();
        mission.OnTimer(2);
        EXPECT_EQ(MissionDoubles::Take(), c.Acts ? attack : List{})
            << c.ChiA << c.Bottom << c.Middle;
    }
    // The group merged away is filled again by a second attack.
    BLMission05 mission;
    // The second call must give exactly the same list, without a Reset line, and it shows that
    // timer 2 does not block itself by setting one of the three flags.
    mission.OnTimer(2);
    MissionDoubles::Take();
    mission.OnTimer(2);
    EXPECT_EQ(MissionDoubles::Take(), attack);
    // Timer 6 leaves b_chi_a clear; the waves of Timerbottom and Timerc stop it.
    mission.OnTimer(6);
    EXPECT_FALSE(mission.b_chi_a);
    BLMission05::Timerbottom();
    MissionDoubles::Take();
    mission.OnTimer(2);
    EXPECT_TRUE(MissionDoubles::Take().empty());
}

// Shared by events 2, 3 and 4. The objective numbers must have been set by NumberObjectives: 108
// is i_Obj8, the task timer 6 adds, and it is completed before the next one is added.
List LaneReinforcement() {
    return {Bind("reinforce_top", 1),
            Bind("reinforce_middle", 1),
            Bind("reinforce_bottom", 1),
            AttackMove("reinforce_top", "9500 1800 62567"),
            AttackMove("reinforce_middle", "13000 1800 26567"),
            AttackMove("reinforce_bottom", "7300 2300 11367"),
            Done(108),
            Objective5("Level05Task05", "Level05_Descrip5", true),
            Line("Level05Msg10", SecondSpecial)};
}

TEST_F(Mission05Test, OnlyTheFirstOfEventsTwoThreeAndFourActsInEveryOrder) {
    // Sorted to begin with, which next_permutation needs to go through all six orders before it
    // returns false.
    std::vector<int> order = {2, 3, 4};
    do {
        BLMission05 mission;
        NumberObjectives(mission);
        MissionDoubles::Take();
        for (std::size_t i = 0; i < order.size(); ++i) {
            mission.OnEvent(order[i]);
            List expected;
            // The lane reached completes no task of getting to the base.
            if (i == 0)
                Append(expected, LaneReinforcement());
            EXPECT_EQ(MissionDoubles::Take(), expected)
                << order[0] << order[1] << order[2] << " event " << order[i];
            // After the first event the timer is stopped by hand. Otherwise it would still be
            // active, and a later event that wrongly started it again could not be told from the
            // first start.
            if (i == 0) {
                EXPECT_EQ(Started("TimerProc05_5"), 5.0f);
                MissionTimer("TimerProc05_5")->m_bActive = false;
            } else {
                EXPECT_EQ(Started("TimerProc05_5"), -1.0f);
            }
        }
        // Just the flag of the event that came first is set; the two that came too late leave no
        // trace in the saved variables either.
        EXPECT_EQ(mission.b_second0, order[0] == 2);
        EXPECT_EQ(mission.b_second1, order[0] == 3);
        EXPECT_EQ(mission.b_second2, order[0] == 4);
        AI->m_MissionTimers.clear();
    } while (std::next_permutation(order.begin(), order.end()));
    // The same event once more does nothing either: the step is one-time.
    for (int event : {2, 3, 4}) {
        BLMission05 mission;
        mission.OnEvent(event);
        MissionDoubles::Take();
        mission.OnEvent(event);
        EXPECT_TRUE(MissionDoubles::Take().empty()) << event;
    }
}

// Each check is led through states that are almost enough before the one that fires it. Update
// both looks at the world and sets the flags that keep a check from firing again.
TEST_F(Mission05Test, UpdateChecksFireOnceEach) {
    BLMission05 mission;
    NumberObjectives(mission);
    MissionDoubles::ObjectiveCount() = 7;
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty());
    // Bunkers: all three at once; one after the other while losing one is not enough.
    Side("bunker_01", 1);
    Side("bunker_02", 1);
    mission.Update();
    // bunker_01 is lost as bunker_03 is won, so all three have been held at some time but only two
    // at once. The check goes by the present sides and must stay silent.
    Side("bunker_01", 0);
    Side("bunker_03", 1);
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty());
    // The other two bunkers are on side 1 now. A missing one must not count as taken, nor be read
    // through a null pointer.
    MissionDoubles::Buildings().erase("bunker_01");
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty()) << "a bunker that is gone";
    // The same object comes back, still on side 0 from above, so its side has to be changed before
    // the check can succeed.
    MissionDoubles::Buildings()["bunker_01"] = Bunkers.at("bunker_01").get();
    Side("bunker_01", 1);
    mission.Update();
    EXPECT_EQ(MissionDoubles::Take(), List{Done(102)});
    EXPECT_TRUE(mission.b_bunk_all);
    // Artillery.
    mission.OnDeadGroup(4);
    mission.OnDeadGroup(6);
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty());
    mission.OnDeadGroup(5);
    mission.Update();
    EXPECT_EQ(MissionDoubles::Take(), (List{Done(105), Line("Level05Msg11", 4)}));
    // Anti-air: the helicopters and the last task.
    mission.OnDeadGroup(9);
    mission.OnDeadGroup(7);
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty());
    mission.OnDeadGroup(8);
    mission.Update();
    // One update does the whole step: it completes 106, sends the helicopters, starts two timed
    // events and adds the last task. That task gets number 7 from the count set at the top, which
    // its three markers use.
    EXPECT_EQ(MissionDoubles::Take(),
              (List{Done(106), Line("Level05Msg12", 0), Bind("heli_top", 0),
                    AttackMove("heli_top", "72000 600 66467"), Bind("heli_middle", 0),
                    AttackMove("heli_middle", "68000 600 30467"), Bind("heli_bottom", 0),
                    AttackMove("heli_bottom", "66000 600 10467"), Timed("ET_heli_attack"),
                    Timed("ET_last_task"), Objective5("Level05Task07", "Level05_Descrip7", true),
                    Mark(7, "67700,1000,67255"), Mark(7, "68700,1200,29255"),
                    Mark(7, "64700,2100,10255"), Watch("DG_heli")}));
    EXPECT_EQ(mission.i_Obj7, 7);
    // All three conditions still hold here, so silence means that the checks have been switched
    // off by their own flags.
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty());
}

// The watchers make no call themselves; the win comes from the next Update. Unlike the bunker,
// artillery and anti-air checks this one has no flag to stop it.
TEST_F(Mission05Test, SupplyWinsAfterTheThirdWatcherInAnyOrderOnEveryUpdate) {
    std::vector<int> order = {11, 12, 13};
    do {
        BLMission05 mission;
        NumberObjectives(mission);
        for (int i = 0; i < 3; ++i) {
            mission.Update();
            EXPECT_TRUE(MissionDoubles::Take().empty());
            mission.OnDeadGroup(order[i]);
            EXPECT_TRUE(MissionDoubles::Take().empty());
        }
        mission.Update();
        mission.Update();
        // Two updates give the pair of calls twice. Done(110) refers to i_Obj10, the task that
        // event 1 adds.
        EXPECT_EQ(MissionDoubles::Take(),
                  (List{Done(110), "GameOver(0)", Done(110), "GameOver(0)"}));
    } while (std::next_permutation(order.begin(), order.end()));
}

// Runs all four settings of the two flags with the hero gone, and two updates each, so that a
// death told twice would be seen.
TEST_F(Mission05Test, TheHerosDeathNeedsBothTheCommandAndIvanFlags) {
    const List told = {Timed("ET_ivan_dead"), Hint("Level07Msg20")};
    Strip("reinforce_start", 4);
    for (bool command : {false, true})
        for (bool ivan : {false, true}) {
            BLMission05 mission;
            mission.b_command = command;
            mission.b_ivan = ivan;
            mission.Update();
            mission.Update();
            EXPECT_EQ(MissionDoubles::Take(), command && ivan ? told : List{}) << command << ivan;
            // Telling the death clears b_command, and that is what keeps the second update silent.
            // With b_ivan clear nothing is told, and b_command stays as it was set.
            EXPECT_EQ(mission.b_command, command && !ivan);
        }
    // A living hero: nothing. Event 1 re-arms after TimerProc05_2 disarmed.
    Give("reinforce_start", 4);
    BLMission05 mission;
    mission.b_ivan = true;
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty());
    // Clears b_command, so removing the hero right after it goes unnoticed until event 1 sets the
    // flag again.
    BLMission05::TimerProc05_2();
    Strip("reinforce_start", 4);
    MissionDoubles::Take();
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty());
    mission.OnEvent(1);
    MissionDoubles::Take();
    mission.Update();
    EXPECT_EQ(MissionDoubles::Take(), told);
}

TEST_F(Mission05Test, EventsDoWhatTheLevelsStoryNeeds) {
    // Event 1 completes 101, the task of TimerTest_1, and puts its marker on 111, the opening task
    // that Init added without one. Its new objective goes into i_Obj10.
    List one = {Objective5("Level05Task10", "Level05_Descrip10", true),
                "EnableUpgrade(3)",
                "StartCameraPath(" + Dir + "Camera_Path.xml)",
                Line("Level05Msg01", SecondSpecial),
                Done(101),
                Mark(111, "12000,2100,14000"),
                Timed("C2T1"),
                Watch("DG_rus_main")};
    for (const char* g : {"t_middle", "i_middle", "Rus_camp"})
        one.push_back(Join("reinforce_start", g));
    one.push_back(Bind("a_middle", 1));
    for (const char* g : {"bmp_1", "bmp_2", "bmp_3"})
        one.push_back(Join("reinforce_start", g));
    one.push_back(Timed("ET_c1t2"));
    // A row is the number passed, the calls expected and, where an objective is added, the field
    // that must take its number. Empty lists stand for numbers that do nothing; 0 and 6 are the
    // ones just outside the handled range.
    RunRows<BLMission05>(&BLMission05::OnEvent,
                         {
                             {1, one, &BLMission05::i_Obj10},
                             {2, LaneReinforcement(), &BLMission05::i_Obj5},
                             {3, LaneReinforcement(), &BLMission05::i_Obj5},
                             {4, LaneReinforcement(), &BLMission05::i_Obj5},
                             {5, {Reset("Rus_civils_hutor")}},
                             {6, {}},
                             {0, {}},
                         },
                         "event", [](BLMission05& m) {
                             NumberObjectives(m);
                             // Cleared first, so that event 1 has to set it for itself; the same
                             // is done for the separate mission below.
                             m.b_command = false;
                         });
    BLMission05 mission;
    mission.b_command = false;
    mission.OnEvent(1);
    EXPECT_TRUE(mission.b_first);
    EXPECT_TRUE(mission.b_command);
    // Event 5 without the farmstead's group does nothing.
    MissionDoubles::Groups().erase("Rus_civils_hutor");
    MissionDoubles::Take();
    mission.OnEvent(5);
    EXPECT_TRUE(MissionDoubles::Take().empty());
}

TEST_F(Mission05Test, TimedEventsDoWhatTheLevelsStoryNeeds) {
    // Kept apart from the rows because timer 6 makes by far the longest list: it hands over the
    // lane groups, opens the artillery attack and adds i_Obj8, which events 2 to 4 later complete
    // as 108.
    List six = {Bind("a_top", 1), Bind("a_middle", 1), Bind("a_bottom", 1), Bind("a_bottom", 1)};
    for (const char* g :
         {"a_top", "i_top", "t_top", "a_bottom", "t_bottom", "i_bottom", "a_middle"})
        six.push_back(Join("reinforce_start", g));
    Append(six, {Marker("21700,10000"),
                 Marker("32700,28000"),
                 Marker("30000,68000"),
                 Event("e_second"),
                 Event("e_second1"),
                 Event("e_second2"),
                 Action("A_top", 1),
                 Action("A_middle", 1),
                 Action("A_bottom", 1),
                 Bind("Chi_ar_top", 0),
                 AttackMove("Chi_ar_top", "44777 1900 61467"),
                 Bind("Chi_ar_middle", 0),
                 AttackMove("Chi_ar_middle", "45777 941 38467"),
                 Bind("Chi_ar_bottom", 0),
                 AttackMove("Chi_ar_bottom", "37777 1800 16467"),
                 Bind("T_a_top", 0),
                 Bind("T_a_middle", 0),
                 Bind("T_a_bottom", 0),
                 AttackMove("T_a_top", "44777 1900 61467"),
                 AttackMove("T_a_middle", "45777 941 38467"),
                 AttackMove("T_a_bottom", "36777 1800 16467"),
                 Line("Level05Msg09", FirstSpecial),
                 Objective5("Level05Task08", "Level05_Descrip8", true),
                 Mark(7, "30700,2100,68255"),
                 Mark(7, "32700,2100,25255"),
                 Mark(7, "20700,2100,10255"),
                 Watch("DG_chi_ar_top"),
                 Watch("DG_chi_ar_bottom"),
                 Watch("DG_chi_ar_middle"),
                 Strike("SP_boom_1"),
                 Strike("SP_boom_2"),
                 Strike("SP_boom_3"),
                 Timed("ET_attack_city")});
    // New objectives are marked as 7 in each row that adds one, so the rows do not depend on one
    // another and can be reordered, unlike the procedure table above.
    RunRows<BLMission05>(
        &BLMission05::OnTimer,
        {
            {1, ChineseTop(false)},
            {3,
             {Line("Level05Msg02", SecondSpecial),
              Objective5("Level05Task04", "Level05_Descrip4", true), Mark(7, "44777,800,50467"),
              Mark(7, "45777,600,38467"), Mark(7, "37777,600,26467"), Mark(7, "35777,2200,13467")},
             &BLMission05::i_Obj4},
            {4,
             {Line("Level05Msg03", FirstSpecial),
              Objective5("Level05Task02", "Level05_Descrip2", false), Mark(7, "57200,2200,59620"),
              Mark(7, "56700,2200,32300"), Mark(7, "44500,2200,15761"), Marker("57700,62000"),
              Marker("56700,32000"), Marker("43700,15000"), Watch("DG_chi_spy")},
             &BLMission05::i_Obj2},
            {5, {Hint("Level05Msg30"), Timed("ET_ivan_dead")}},
            {6, six, &BLMission05::i_Obj8},
            {7,
             {Watch("DG_chi_bombers2"), Watch("DG_a_top"), Bind("chi_bombers2", 0),
              Attacks("chi_bombers2", "a_top"), Marker("69700,6800"), Reveal("69700,6800,3800,3"),
              Line("Level05Msg13", 0)}},
            {8, {Line("Level05Msg02", SecondSpecial)}},
            {9,
             {AttackMove("heli_top", "72000 600 66467"),
              AttackMove("heli_middle", "68000 600 30467"),
              AttackMove("heli_bottom", "66000 600 10467")}},
            {10,
             {AttackMove("Chi_ar_top", "29604 1667 65597"),
              AttackMove("Chi_ar_middle", "23604 2967 34897"), Attacks("Chi_ar_bottom", "Rus_base"),
              AttackMove("T_a_top", "29604 1667 65597"),
              AttackMove("T_a_middle", "23604 2967 34897"), Attacks("T_a_bottom", "Rus_base"),
              Timed("ET_finish")}},
            {11, {Line("Level05Msg26", SecondSpecial)}},
            {12, {Line("Level05Msg14", SecondSpecial)}},
            {13, {"GameOver(1)"}},
            {14,
             {AttackMove("Chi_ar_top", "11604 2367 10597"),
              AttackMove("Chi_ar_middle", "11604 2367 10597"),
              AttackMove("T_a_top", "11604 2367 10597"),
              AttackMove("T_a_middle", "11604 2367 10597"), Minerals(10000, 1)}},
            {15,
             {Bind("chi_bombers", 0), Attacks("chi_bombers", "a_middle"), Watch("DG_chi_bombers"),
              Watch("DG_a_middle"), Objective5("Level05Task03", "Level05_Descrip3", false),
              Marker("69700,6800"), Reveal("69700,6800,3800,3"), Mark(7, "49700,2100,49255"),
              Mark(7, "51700,2100,32255")},
             &BLMission05::i_Obj3},
            {16, {Timed("ET_art_attack_group")}},
            {17, {}},
            {0, {}},
        },
        "timer", NumberObjectives);
    // Timer 5 after event 1: the bombing instead of the hint.
    BLMission05 mission;
    // b_first is the flag event 1 sets. With it clear, timer 5 gives the hint and starts
    // ET_ivan_dead, as its row above shows.
    mission.b_first = true;
    MissionDoubles::Take();
    mission.OnTimer(5);
    EXPECT_EQ(MissionDoubles::Take(),
              (List{Timed("ET_bomb_time"), Line("Level05Msg05", SecondSpecial)}));
    // Starting a mission timer leaves no line in the record, so the rows above cannot see it. The
    // delays are read from the AI's list instead.
    mission.OnTimer(6);
    EXPECT_EQ(Started("TimerProc05_2"), 4.0f);
    mission.OnTimer(7);
    EXPECT_EQ(Started("Timerhutor"), 45.0f);
    mission.OnTimer(4);
    EXPECT_EQ(Started("TimerProc05_1"), 7.0f);
}

TEST_F(Mission05Test, DeadGroupsDoWhatTheLevelsStoryNeeds) {
    // The watchers that merely set a flag have no row here, apart from 10 and 16, which also
    // speak. The numbers 2 and 20 must do nothing at all.
    RunRows<BLMission05>(
        &BLMission05::OnDeadGroup,
        {
            {1,
             {Line("Level05Msg04", 4), Move("a_top", "48000 3000 51467"),
              Move("a_bottom", "36000 3000 19467")}},
            {2, {}},
            {3, {Line("Level05Msg08", SecondSpecial), Move("chi_bombers", "71753 70000 738")}},
            {10, {Line("Level05Msg07", SecondSpecial), Done(103)}},
            {14, {"GameOver(1)"}},
            {15, {Move("chi_bombers2", "73000 600 3767")}},
            {16, {Line("Level05Msg19", SecondSpecial)}},
            {17, {Done(109), Line("Level05Msg20", 3)}},
            {18, {Done(104)}},
            {19, {Done(107)}},
            {20, {}},
        },
        "dead group", NumberObjectives);
    // The flags of 4 to 13, and the two that stop later watchers.
    const struct {
        int Function;
        bool BLMission05::*Flag;
    } flags[] = {{4, &BLMission05::b_ch_ar_top},      {5, &BLMission05::b_ch_ar_middle},
                 {6, &BLMission05::b_ch_ar_bottom},   {7, &BLMission05::b_ch_aa_bottom},
                 {8, &BLMission05::b_ch_aa_middle},   {9, &BLMission05::b_ch_aa_top},
                 {10, &BLMission05::b_bomb1},         {11, &BLMission05::b_ch_sup_top},
                 {12, &BLMission05::b_ch_sup_middle}, {13, &BLMission05::b_ch_sup_bottom},
                 {16, &BLMission05::b_hutor}};
    for (const auto& f : flags) {
        // A new mission for each row, so a flag set by one watcher cannot hide that another one
        // sets nothing.
        BLMission05 mission;
        mission.OnDeadGroup(f.Function);
        EXPECT_TRUE(mission.*f.Flag) << f.Function;
    }
    BLMission05 mission;
    // On a fresh mission 3 and 17 do make calls, as their rows show. After 10 and 16 have set
    // b_bomb1 and b_hutor, both must stay silent.
    mission.OnDeadGroup(10);
    mission.OnDeadGroup(16);
    MissionDoubles::Take();
    mission.OnDeadGroup(3);
    mission.OnDeadGroup(17);
    EXPECT_TRUE(MissionDoubles::Take().empty());
}

// Plays part of the level, saves it, loads it into a second mission and lets that one run on. The
// first mission stays alive as the reference for each restored value.
TEST_F(Mission05Test, ASaveInTheMiddleRestoresEveryVariableAndTheTimersGoOn) {
    BLMission05 mission;
    mission.Init();
    BLMission05::TimerTest_1();
    mission.OnEvent(1);
    mission.OnEvent(4);
    mission.OnTimer(4);
    mission.OnTimer(6);
    // A mixture on purpose: no group of three is complete, so no check is met yet. Supply lacks
    // just watcher 12, which is used at the end to win the loaded game.
    for (int watcher : {4, 7, 9, 10, 11, 13, 16})
        mission.OnDeadGroup(watcher);
    // Set by hand, because nothing called above is relied on to set them and the save should carry
    // them as true.
    mission.b_ivan = true;
    mission.b_pvo = true;
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    doc->SetRoot(doc->CreateNode("Mission"));
    mission.SaveState(doc->GetRoot("Mission"));
    MissionDoubles::Take();
    // The mission file keeps the mission timers apart and restores them before
    // the mission is made: one is left running with 1.5 s.
    for (BLMissionTimer& timer : AI->m_MissionTimers)
        timer.m_bActive = false;
    MissionTimer("TimerProc05_2")->m_bActive = true;
    MissionTimer("TimerProc05_2")->m_fRemainedTime = 1.5f;
    BLMission05 loaded;
    loaded.LoadState(doc->GetRoot("Mission")->FindChild("MissionState"));
    // Neither constructing the second mission nor loading its variables may reset a timer that is
    // already running in the AI's list.
    EXPECT_EQ(Started("TimerProc05_2"), 1.5f);
    // Without this, two null pointers would pass as equal below. What is compared is the address,
    // so the load has to find the very same group again.
    ASSERT_NE(mission.b_pGroup1, nullptr);
    EXPECT_EQ(loaded.b_pGroup1, mission.b_pGroup1);
    EXPECT_EQ(loaded.b_pGroup2, mission.b_pGroup2);
    // These 25 flags, the 11 objective numbers and the two groups cover the saved variables except
    // m_sName. A new flag has to be added here as well as to the list of saved names.
    bool BLMission05::*const flags[] = {
        &BLMission05::b_bunk_all,     &BLMission05::b_ch_ar_top,     &BLMission05::b_ch_ar_middle,
        &BLMission05::b_ch_ar_bottom, &BLMission05::b_ch_ar_all,     &BLMission05::b_ch_aa_bottom,
        &BLMission05::b_ch_aa_middle, &BLMission05::b_ch_aa_top,     &BLMission05::b_ch_aa_all,
        &BLMission05::b_second0,      &BLMission05::b_second1,       &BLMission05::b_second2,
        &BLMission05::b_ch_sup_top,   &BLMission05::b_ch_sup_middle, &BLMission05::b_ch_sup_bottom,
        &BLMission05::b_bomb1,        &BLMission05::b_chi_a,         &BLMission05::b_hutor,
        &BLMission05::b_atop,         &BLMission05::b_amiddle,       &BLMission05::b_abottom,
        &BLMission05::b_pvo,          &BLMission05::b_command,       &BLMission05::b_first,
        &BLMission05::b_ivan};
    int set = 0;
    for (auto flag : flags) {
        EXPECT_EQ(loaded.*flag, mission.*flag);
        set += mission.*flag;
    }
    // Guards against an empty comparison: if nearly all flags were clear, a load that restored
    // nothing would still match.
    EXPECT_GE(set, 10);
    int BLMission05::*const objectives[] = {
        &BLMission05::i_Obj1, &BLMission05::i_Obj2,  &BLMission05::i_Obj3, &BLMission05::i_Obj4,
        &BLMission05::i_Obj5, &BLMission05::i_Obj6,  &BLMission05::i_Obj7, &BLMission05::i_Obj8,
        &BLMission05::i_Obj9, &BLMission05::i_Obj10, &BLMission05::i_Obj11};
    for (auto objective : objectives)
        EXPECT_EQ(loaded.*objective, mission.*objective);
    // Objectives are numbered as they are added: Init 0, TimerTest_1 1, event 1 2, event 4 3,
    // timer 4 4, timer 6 5. i_Obj3 comes from timer 15, which was not called, and keeps its -1
    // through the save.
    EXPECT_EQ(loaded.i_Obj8, 5);
    EXPECT_EQ(loaded.i_Obj3, -1);
    // The loaded mission's timer goes on from what was left, and its chain too.
    g_pBLMission = &loaded;
    // The remaining 1.5 s run out first and TimerProc05_4 follows 10 s later, near 11.5 s, inside
    // the 15 s run.
    ExpectChain(RunClock(15.0f), {{"TimerProc05_2", 1.5f}, {"TimerProc05_4", 10}});
    // Event 1 had set the flag before the save, so finding it clear shows that TimerProc05_2
    // worked on the loaded mission.
    EXPECT_FALSE(loaded.b_command);
    // The checks run on: the third supply watcher wins.
    loaded.OnDeadGroup(12);
    loaded.Update();
    const List calls = MissionDoubles::Take();
    // Counts the win alone, as the same update also records the completed task. Watchers 11 and 13
    // come from the save, so this fails if their flags were lost.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "GameOver(0)"), 1);
    // loaded is a local and about to be destroyed, so the global must not be left pointing at it.
    g_pBLMission = nullptr;
}

// Needs no mission, hence a plain TEST without the fixture. It holds the keys used in the expected
// calls above against the templates file.
TEST(Mission05Texts, EveryShownKeyIsInTheTemplatesFile) {
    // Texts borrowed from other levels: the hint on the hero's death, and the title and
    // description of the opening task.
    std::vector<std::string> keys = {"Level07Msg20", "Level01Task07", "Level01Msg40"};
    // Numbers 6 and 15 are left out; no call expected in these tests shows them. The other 28 are
    // looked up.
    MissionWorld::Append(keys, MissionWorld::NumberedKeys("Level05Msg%02d", 1, 30, {6, 15}));
    MissionWorld::Append(keys, MissionWorld::NumberedKeys("Level05Task%02d", 1, 10));
    // These keys are not padded, unlike the two above: Level05Task01 goes with Level05_Descrip1.
    MissionWorld::Append(keys, MissionWorld::NumberedKeys("Level05_Descrip%d", 1, 10));
    MissionWorld::ExpectKeysInTemplates(keys);
}

} // namespace

} // namespace Mission05TestFile
