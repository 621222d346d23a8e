// The first campaign level's script against the recording doubles: its
// set-up, the bunker check that starts the assault, the countdown, every
// numbered handler of the level, the one-time guards and the saved state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>

#include "App/Shell/BL_MissionShown.h"
#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Game/Missions/MissionWorld.h"
#include "Simulation/Core/BL_DeadGroup.h"
#include "Simulation/Core/BL_EventTime.h"
#include "Simulation/Core/BL_Group.h"
#include "Missions/Campaign/BL_Mission01.h"
#include "System/Win32.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/Frame/BL_UITemplate.h"
#include "Units/Types/BL_BunkerUnit.h"

namespace Mission01TestFile {

namespace {

using MissionWorld::List;

// The path ends with its separator because Camera joins the file name straight onto it.
const std::string Dir = "Media\\Levels\\level01\\";

// The recorded forms of the script's steps.
std::string Bind(const std::string& g, int f) {
    // The last number varies between 0 and 1 from step to step in the script, so unlike the menu
    // test's Lock it is a parameter here.
    return "GetGroup(" + g + ",-1," + std::to_string(f) + ")";
}
std::string Hint(const std::string& k) {
    return "ShowHintText(" + k + ")";
}
// The icon is written in decimal, so 0x10000000 appears in the recorded text as 268435456.
std::string Line(const std::string& k, int icon) {
    return "ShowTextLineByKey(" + k + "," + std::to_string(icon) + ")";
}
std::string Event(const std::string& e) {
    return "ActivateEvent(" + e + ")";
}
std::string Timed(const std::string& t) {
    return "StartEventTime(" + t + ",0)";
}
std::string Watch(const std::string& d) {
    return "ActivateDeadGroup(" + d + ")";
}
std::string Done(int index) {
    return "SetObjectiveDone(" + std::to_string(index) + ")";
}
std::string Objective(const std::string& k, bool primary) {
    return "AddObjective(" + k + "," + (primary ? "1" : "0") + ")";
}
// The flag must always be passed with a description. With two literals alone, the shorter overload
// would be chosen, the second literal would turn into true, and the description would silently
// vanish from the expected call.
std::string Objective(const std::string& k, const std::string& description, bool primary) {
    return "AddObjective(" + k + "," + description + "," + (primary ? "1" : "0") + ")";
}
std::string Mark(int objective, const std::string& point) {
    return "AddObjectiveMarker(" + std::to_string(objective) + "," + point + ")";
}
std::string Move(const std::string& g, const std::string& p) {
    return "GroupAttackPoint(" + g + "," + p + ",0)";
}
std::string AttackMove(const std::string& g, const std::string& p) {
    return "GroupAttackPoint(" + g + "," + p + ",1)";
}
std::string Hold(const std::string& g) {
    return "GroupHold(" + g + ")";
}
// The target is fixed to Main_Russian and stands first in the recorded call, so the argument here
// is the group that is merged away.
std::string Merge(const std::string& g) {
    return "AddGroupToGroup(Main_Russian," + g + ",1)";
}
std::string Camera(const std::string& f) {
    return "StartCameraPath(" + Dir + f + ")";
}
std::string Send(const std::string& g, const std::string& b) {
    return "GroupSendToBunker(" + g + "," + b + ")";
}
std::string Empty(const std::string& b) {
    return "UnloadAll(" + b + ",0)";
}
// The arguments keep the order of the recorded call. Strike("SP_BOOM", 3000, 4, 0) gives
// "ApplyAirStrikeToSpawnPoint(SP_BOOM,3000,4,0)".
std::string Strike(const std::string& s, int spread, int count, int player) {
    return "ApplyAirStrikeToSpawnPoint(" + s + "," + std::to_string(spread) + "," +
           std::to_string(count) + "," + std::to_string(player) + ")";
}
// Naming List as the type of both parameters lets callers pass a braced list of calls directly.
void Append(List& to, const List& more) {
    MissionWorld::Append(to, more);
}
// A Chinese wave made at the spawn point; `existing` when the group was there
// before (it is reset first).
List Wave(const std::string& g, const std::string& sp, const std::string& units, bool existing) {
    List calls;
    // A group left from an earlier wave may still be locked, and adding units to it then would be
    // recorded as "Fatal(AddUnits to active group)". A group that is not there yet has nothing to
    // reset, so no such call is expected.
    if (existing)
        calls.push_back("ResetMode(" + g + ")");
    Append(calls, {"GetOrCreateGroup(" + g + ",1)", "AddUnitsToGroup(" + g + "," + units + ")",
                   "PlaceGroupToSpawnPoint(" + g + "," + sp + ")", Bind(g, 1)});
    return calls;
}
// The "*0" entries belong to the unit text as it is recorded. They must stay, because the whole
// string is compared.
const std::string FourInfantry = "ChineseInfantry*4 *0 *0 *0 *0";
// A garrison is a wave of four infantry from the common spawn point plus the order into its
// bunker. The sending comes last, after the group has been filled, placed and bound.
List Garrison(const std::string& g, const std::string& b, bool existing) {
    List calls = Wave(g, "Chineze_SP", FourInfantry, existing);
    calls.push_back(Send(g, b));
    return calls;
}

// Rand_Attack, Rand_Attack_Lft, CH_bunker01 and CH_bunker02 are left out on purpose: the handlers
// create them, so their first use is expected without a reset. Adding one here would change those
// expected lists.
const List AllGroups = {"Main_Russian",
                        "Rus_lab",
                        "Ivan_main",
                        "Ivan",
                        "Professor",
                        "Group_01",
                        "Base_Defense",
                        "Tutor_Defense",
                        "FriendlyT690",
                        "T690",
                        "Base",
                        "T690_On_Exp",
                        "BMP",
                        "BMP_moving",
                        "Patrol",
                        "Tank",
                        "DvaKlouna",
                        "FriendlyBMP",
                        "In_Bunker_01",
                        "In_Bunker_02",
                        "In_Bunker_03",
                        "H_01",
                        "Dragons_01",
                        "Dragons_02",
                        "TheyKilledKenny",
                        "Chi_tigers_1",
                        "Chineze_Army",
                        "Chineze_Infantry",
                        "Bmp_1",
                        "Bmp_2",
                        "ChAssaultGroup",
                        "ChAssaultGroupGre",
                        "Spion",
                        "SU",
                        "Kolona"};
// Bunker_02 and Bunker_03 decide the start of the assault, and Bunker_01 and Bunker_02 are
// refilled by timer 12. The other names are only targets of load and unload orders in these tests.
const List AllBunkers = {"Bunk",      "Bunk02",    "Bunker_01", "Bunker_02",
                         "Bunker_03", "Bunker_04", "Assault"};

// Distinct objective indices (m_nObjN is 100 + N), so a test sees which one
// is marked.
void NumberObjectives(BLMission01& m) {
    // The array must stay in numeric order, since the value comes from the position: m_nObj1 gets
    // 101, m_nObj8 gets 108, and the final objective gets 114. An expected Done(108) therefore
    // means the script closed m_nObj8.
    int* objectives[] = {&m.m_nObj1,  &m.m_nObj2,  &m.m_nObj3, &m.m_nObj4, &m.m_nObj5,
                         &m.m_nObj6,  &m.m_nObj7,  &m.m_nObj8, &m.m_nObj9, &m.m_nObj10,
                         &m.m_nObj11, &m.m_nObj12, &m.m_nObj13};
    for (int i = 0; i < 13; ++i)
        *objectives[i] = 101 + i;
    m.m_nFinalObj = 114;
}

// Prepares both players, the level directory, the level's groups and its bunkers for each test.
// The tests then drive a BLMission01 by hand and compare the recorded calls, so they choose the
// order in which handlers run.
class Mission01Test : public MissionWorld::Fixture {
protected:
    Mission01Test() {
        Process.m_iHumansPlayerNumber = 0;
        Process.m_iDemonsPlayerNumber = 1;
        // Camera paths are recorded with the level directory in front, so this must be the same
        // text that Camera uses.
        g_GameSettings.LevelDir = Dir;
        Groups(AllGroups);
        for (const std::string& name : AllBunkers)
            AddBunker(name);
    }
    ~Mission01Test() override {
        // These shared lists hold plain pointers to objects owned by a test: local timers and
        // watchers, and the bunkers below. They are emptied here so that no pointer is left for a
        // later test to follow.
        AI->m_EventTimes.clear();
        AI->m_DeadGroups.clear();
        MissionDoubles::Buildings().clear();
    }
    void AddBunker(const std::string& name) {
        // The bunker is owned by the Bunkers map, while the doubles get only a plain pointer to
        // it. That pointer stays valid after the move, because moving a unique_ptr does not move
        // the object it holds.
        auto bunker = std::make_unique<BLBunkerUnit>();
        bunker->m_sBuildingName = name;
        MissionDoubles::Buildings()[name] = bunker.get();
        Bunkers[name] = std::move(bunker);
    }
    void RemoveBunker(const std::string& name) {
        // The lookup entry goes before the object is destroyed, so the doubles do not keep a
        // pointer to a deleted bunker.
        MissionDoubles::Buildings().erase(name);
        Bunkers.erase(name);
    }
    // The bunker holds n units of the player (stand-ins nobody looks into
    // but for their player).
    void Load(const std::string& name, int n, int player = 0) {
        // at() throws for an unknown name, so the bunker has to be present before it is loaded.
        BLBunkerUnit* bunker = Bunkers.at(name).get();
        bunker->m_iPlayer = player;
        // Every slot points to the bunker itself, so the units have the player just set on it.
        // assign replaces the earlier load, so calling this again sets the count and does not add
        // to it.
        bunker->m_LoadedUnits.assign(n, bunker);
    }
    // One line of a handler table. When the last member is left null, only the recorded calls are
    // compared.
    struct Row {
        int Function;
        List Calls;
        int BLMission01::*Given = nullptr; // the objective the row adds
    };
    // Each row on a new mission: its calls, and the objective it adds kept
    // in its member.
    void RunRows(void (BLMission01::*handler)(int), const std::vector<Row>& rows,
                 const char* kind) {
        // A new mission per row keeps the one-time guards set by one row from silencing another,
        // as events 5 and 11 would do to each other.
        for (const Row& row : rows) {
            BLMission01 mission;
            NumberObjectives(mission);
            // With seven objectives already counted, the next one added gets index 7. That is why
            // the tables expect markers on 7, and it cannot be confused with the preset numbers
            // 101 to 114.
            MissionDoubles::ObjectiveCount() = 7;
            (mission.*handler)(row.Function);
            EXPECT_EQ(MissionDoubles::Take(), row.Calls) << kind << " " << row.Function;
            if (row.Given) {
                EXPECT_EQ(mission.*row.Given, 7) << kind << " " << row.Function;
            }
        }
    }

    // Owns the bunkers. As a member it is destroyed after the destructor's body has emptied the
    // doubles' list of buildings.
    std::map<std::string, std::unique_ptr<BLBunkerUnit>> Bunkers;
};

TEST_F(Mission01Test, InitSetsUpTheOpeningAndLocksTheClasses) {
    BLMission01 mission;
    mission.Init();
    // The expected list follows the script step by step, and vector comparison checks the order as
    // well as the content. The loops further down only shorten runs of the same call.
    List expected = {Bind("Main_Russian", 0),  "SetMainGroup(Main_Russian,0)",
                     Bind("Rus_lab", 0),       Watch("DG_ivan_main"),
                     Bind("Ivan_main", 0),     Bind("Group_01", 0),
                     Bind("Base_Defense", 0),  Hold("Base_Defense"),
                     Bind("Tutor_Defense", 0), Hold("Tutor_Defense")};
    for (const char* g : {"T690", "Base", "T690_On_Exp", "BMP", "Patrol", "FriendlyT690"})
        expected.push_back(Bind(g, 0));
    Append(expected,
           {Hold("FriendlyT690"), Event("SelHero"), Bind("Ivan", 0), Bind("Professor", 0),
            Bind("DvaKlouna", 0), Bind("Tank", 0), Objective("Level01Task07", "Level01Msg40", true),
            Objective("Level01Task14", true), Move("Ivan", "63836 228 49647"),
            Move("Professor", "63440 264 49983"), Camera("Camera_Path_0.xml")});
    for (const char* t : {"End_C_Move", "Speaking_1_0", "Speaking_1_1", "Speaking_1_2",
                          "Speaking_1_3", "Speaking_1_4"})
        expected.push_back(Timed(t));
    EXPECT_EQ(MissionDoubles::Take(), expected);
    EXPECT_EQ(mission.m_pGroup1, MissionDoubles::Groups()["Main_Russian"].get());
    // Indices are handed out from 0 in the order objectives are added. Level01Task07 comes first
    // and is kept in m_nObj7, Level01Task14 second and is kept as the final one.
    EXPECT_EQ(mission.m_nObj7, 0);
    EXPECT_EQ(mission.m_nFinalObj, 1);

    const BLPlayer* player = Process.GetPlayer(0);
    // Each type outside this set must still be enabled, so the loop catches a lock too many as
    // well as one too few. IsScriptOverlay has to be set on exactly the locked classes.
    const std::set<int> lockedClasses = {1, 2, 8, 9, 10, 11, 14, 15, 19, 20, 21, 22, 23, 24};
    for (int type = 0; type < BLPlayer::NumUnitClasses; ++type) {
        const bool locked = lockedClasses.count(type) != 0;
        EXPECT_EQ(player->m_UnitClasses[type].IsEnabled, !locked) << type;
        EXPECT_EQ(player->m_UnitClasses[type].IsScriptOverlay, locked) << type;
    }
    // For upgrades only the enabled flag is checked. Types 0, 3, 8, 9 and 10 lie between the
    // locked ones and have to stay available.
    const std::set<int> lockedUpgrades = {1, 2, 4, 5, 6, 7, 11, 12, 13, 14, 15};
    for (int type = 0; type < BLPlayer::NumUpgrades; ++type)
        EXPECT_EQ(player->m_Upgrades[type].IsEnabled, lockedUpgrades.count(type) == 0) << type;
}

TEST_F(Mission01Test, InitAfterTheStartOnlyRebindsTheScratchGroup) {
    BLMission01 mission;
    // The recorded step "Start" is what tells Init that the opening has already been played, as it
    // is in a mission restored from a save.
    mission.AddStep("Start");
    mission.Init();
    EXPECT_TRUE(MissionDoubles::Take().empty());
    EXPECT_EQ(mission.m_pGroup1, MissionDoubles::Groups()["H_01"].get());
    // Class 1 and upgrade 1 are both among those locked by a first Init, so finding them enabled
    // shows that the locking was skipped too.
    EXPECT_TRUE(Process.GetPlayer(0)->m_UnitClasses[1].IsEnabled);
    EXPECT_TRUE(Process.GetPlayer(0)->m_Upgrades[1].IsEnabled);

    // A level without "H_01" leaves the pointer empty.
    MissionDoubles::Groups().erase("H_01");
    mission.Init();
    EXPECT_EQ(mission.m_pGroup1, nullptr);
}

// Done(108) stands for m_nObj8 as preset by NumberObjectives, so a test that expects this list has
// to call that function before Update.
const List Assault = {Bind("Chi_tigers_1", 0),
                      Move("Chi_tigers_1", "59000 680 21000"),
                      Timed("ET_polamali"),
                      Line("Level01Msg20", 0x10000000),
                      Objective("Level01Task03", "Level01Msg20", true),
                      Done(108),
                      Timed("AttackWave"),
                      Timed("BgnAttackWaveLeft"),
                      "ResetMode(TheyKilledKenny)",
                      "ActivateAction(FriendlyBMP,0)",
                      Event("FriendlyBMP"),
                      Timed("Defense_Timer"),
                      Timed("Ch_Army_Attack"),
                      Timed("ChAssaultGroup")};

// "Займите оба бункера у ворот базы": two of the player's men in each gate
// bunker; a Chinese garrison in one of them takes nothing.
TEST_F(Mission01Test, TheAssaultNeedsTwoOfThePlayersUnitsInEachOfBothBunkers) {
    // The rows surround the limit: 2 and 1 is too few, 2 and 2 is enough, 3 and 5 is also enough.
    // The last three have enough units, but player 1 holds one or both of the bunkers.
    const struct {
        int Bunker02, Bunker03;
        bool Starts;
        int Player02 = 0, Player03 = 0;
    } cases[] = {{0, 0, false},       {2, 1, false},      {1, 2, false}, {2, 0, false},
                 {0, 2, false},       {2, 2, true},       {3, 5, true},  {2, 2, false, 1, 0},
                 {2, 2, false, 0, 1}, {4, 4, false, 1, 1}};
    for (const auto& c : cases) {
        BLMission01 mission;
        NumberObjectives(mission);
        // Both bunkers are loaded afresh for each case, which also replaces the player and units
        // left by the case before.
        Load("Bunker_02", c.Bunker02, c.Player02);
        Load("Bunker_03", c.Bunker03, c.Player03);
        mission.Update();
        EXPECT_EQ(MissionDoubles::Take(), c.Starts ? Assault : List{})
            << c.Bunker02 << "," << c.Bunker03 << " players " << c.Player02 << "," << c.Player03;
        // The two flags swap together. m_pBeginAttack is true while the mission still waits for
        // the bunkers, and m_pShowTimer becomes true when the assault starts.
        EXPECT_EQ(mission.m_pShowTimer, c.Starts);
        EXPECT_EQ(mission.m_pBeginAttack, !c.Starts);
        // Once started it never starts again.
        mission.Update();
        // This holds for the waiting cases as well: nothing about the bunkers has changed, so a
        // second check still records nothing.
        EXPECT_TRUE(MissionDoubles::Take().empty());
    }
}

TEST_F(Mission01Test, AMissingBunkerOrKennyIsNotFatal) {
    for (const char* missing : {"Bunker_02", "Bunker_03"}) {
        BLMission01 mission;
        // Both bunkers are filled before one is removed, so only its absence can hold the assault
        // back.
        Load("Bunker_02", 2);
        Load("Bunker_03", 2);
        RemoveBunker(missing);
        mission.Update();
        EXPECT_TRUE(MissionDoubles::Take().empty()) << missing;
        EXPECT_TRUE(mission.m_pBeginAttack);
        // The bunker is put back because the next round loads both by name, and Load throws when
        // one is missing.
        AddBunker(missing);
    }
    // Without "TheyKilledKenny" the assault starts, with no reset.
    MissionDoubles::Groups().erase("TheyKilledKenny");
    BLMission01 mission;
    NumberObjectives(mission);
    Load("Bunker_02", 2);
    Load("Bunker_03", 2);
    mission.Update();
    List expected = Assault;
    // Removes the entry by value and leaves the rest in order, so every other step of the assault
    // is still checked.
    std::erase(expected, "ResetMode(TheyKilledKenny)");
    EXPECT_EQ(MissionDoubles::Take(), expected);
}

TEST_F(Mission01Test, TheCountdownShowsWhatIsLeftOfTheDefenceTimer) {
    // The timer is a local object registered by pointer. The mission finds it by its name, so the
    // text must be exactly "Defense_Timer".
    BLEventTime timer;
    timer.m_sName = "Defense_Timer";
    timer.m_fTimeEvent = 300.0f;
    AI->m_EventTimes.push_back(&timer);
    // What is left is the period minus the time since the start. At 50.5 that is 300 - (50.5 - 10)
    // = 259.5, shown as 259. At 325 it would be -15 and is shown as 0. A finished timer gives 0
    // whatever the clock says.
    const struct {
        bool Active, Finished;
        float Start, Now;
        float Shown;
    } cases[] = {
        {false, false, 0.0f, 50.0f, 300.0f}, // not started: the full period
        {true, false, 10.0f, 50.5f, 259.0f}, // the fraction is cut off
        {true, false, 10.0f, 310.0f, 0.0f},
        {true, false, 10.0f, 325.0f, 0.0f}, // held back by a voice line: never below 0
        {true, true, 10.0f, 50.0f, 0.0f},
    };
    BLMission01 mission;
    for (const auto& c : cases) {
        timer.m_bActive = c.Active;
        timer.m_bFinished = c.Finished;
        timer.m_fPeriodStart = c.Start;
        Clock(1.0f, c.Now);
        EXPECT_EQ(mission.DefenseSecondsLeft(), c.Shown) << c.Now;
    }
    // Drawn only while the countdown is on.
    timer.m_bActive = true;
    timer.m_bFinished = false;
    timer.m_fPeriodStart = 0.0f;
    Clock(1.0f, 100.0f);
    // The number of draws is compared with this earlier value, so draws made before this point do
    // not matter.
    const int before = HUD().m_iMissionTimerDraws;
    BLMissionShown::Draw(mission);
    EXPECT_EQ(HUD().m_iMissionTimerDraws, before);
    mission.m_pShowTimer = true;
    BLMissionShown::Draw(mission);
    EXPECT_EQ(HUD().m_iMissionTimerDraws, before + 1);
    // The timer started at 0 and the clock stands at 100, so 200 of the 300 seconds remain.
    EXPECT_EQ(HUD().m_fMissionTimerSeconds, 200.0f);
    // Timer 10 ends the countdown display, which is the flag that Draw depends on.
    mission.OnTimer(10);
    EXPECT_FALSE(mission.m_pShowTimer);
}

TEST_F(Mission01Test, WinMarksTheFinalObjectiveFirst) {
    BLMission01 mission;
    mission.m_nFinalObj = 1;
    mission.Win();
    // The order matters to the test: the objective is marked done before the game is ended.
    // GameOver(0) is the won ending here, while the losing handlers record GameOver(1).
    EXPECT_EQ(MissionDoubles::Take(), (List{Done(1), "GameOver(0)"}));
}

TEST_F(Mission01Test, EventsDoWhatTheLevelsStoryNeeds) {
    // The long list for event 8. T690_On_Exp and Base are each bound with 1 before they are merged
    // into the main group, so the merges cannot simply be gathered into one loop.
    List arrival = {Watch("DG_Main_Russian"), Bind("T690_On_Exp", 1)};
    for (const char* g :
         {"Group_01", "Tank", "Tutor_Defense", "T690_On_Exp", "Patrol", "In_Bunker_01",
          "In_Bunker_02", "In_Bunker_03", "DvaKlouna", "Base_Defense"})
        arrival.push_back(Merge(g));
    arrival.push_back(Bind("Base", 1));
    for (const char* g : {"BMP", "BMP_moving", "Base"})
        arrival.push_back(Merge(g));
    // The new objective gets index 7 from RunRows, and both markers belong to it. Done(107) is
    // m_nObj7 and Done(102) is m_nObj2, closed by the same event.
    Append(arrival, {Camera("Camera_Path_2.xml"), Done(107), Hint("Level01Msg22"),
                     Objective("Level01Task08", "Level01Msg22", true), Mark(7, "65711 1800 21145"),
                     Mark(7, "56461 1800 17698"), Done(102), Timed("ET_grey")});
    // Events 5 and 11 share this list and also one guard, so in play only the first of them has an
    // effect. Each row has its own mission, which is why both show the full list here.
    const List firstIvan = {Hint("Level01Msg14"), Bind("Main_Russian", 1),
                            Timed("Defense_Buildings"), Done(112)};
    // The rows with no calls, 0, 14 and -1, show that numbers outside the handled range are
    // ignored.
    RunRows(
        &BLMission01::OnEvent,
        {
            {1,
             {"ResetMode(Patrol)", "ActivateAction(Patrol,0)", "GroupSetBlinking(Ivan,0)",
              Hint("Level01Msg02"), "GroupSetBlinking(Group_01,1)", Bind("Group_01", 1),
              Event("Group_Selection"), Done(109),
              Objective("Level01Task10", "Level01Msg02", true)},
             &BLMission01::m_nObj10},
            {2,
             {Hint("Level01Msg03"), Timed("GroupSelection_"), Event("Sel_Group"),
              "GroupSetBlinking(Group_01,0)", Done(110),
              Objective("Level01Task11", "Level01Msg03", true)},
             &BLMission01::m_nObj11},
            {3,
             {Hint("Level01Msg13"), Event("InBunker"), Bind("Main_Russian", 0), Done(111),
              Event("InBunker_i"), Objective("Level01Task12", "Level01Msg13", true),
              Mark(7, "63273 238 51263")},
             &BLMission01::m_nObj12},
            {4,
             {Line("Level01Msg12", 4), "DeactivateAction(Tank_Moving)", Timed("Mobilization"),
              Done(101)}},
            {5, firstIvan},
            {11, firstIvan},
            {6, {Hint("Level01Msg18"), Event("CamRot"), Timed("ET_sjjobki")}},
            {7, {Timed("Sjebki")}},
            {8, arrival},
            {9,
             {Hint("Level01Msg21"), Merge("FriendlyBMP"), "MinimapSignal(3,47045,43011,18,0.3)"}},
            {10,
             {Strike("SP_BOOM", 3000, 4, 0), Strike("SP_BOOM_1", 3000, 4, 0),
              Strike("SP_BOOM_2", 3000, 4, 0)}},
            {12, {Done(114), "GameOver(0)"}},
            {13, {Done(114), "GameOver(0)"}},
            {0, {}},
            {14, {}},
            {-1, {}},
        },
        "event");
}

TEST_F(Mission01Test, DeadGroupsDoWhatTheLevelsStoryNeeds) {
    // Groups 5 and 6 send garrisons without a reset because CH_bunker01 and CH_bunker02 do not
    // exist yet. Numbers 0, 7 and 13 have no handler and must record nothing.
    RunRows(&BLMission01::OnDeadGroup,
            {
                {1, {"GameOver(1)"}},
                {12, {"GameOver(1)"}},
                {2, {Move("Dragons_01", "67045 671 763"), Timed("DeactivateDragons")}},
                {3, {Move("Dragons_02", "52349 533 1342")}},
                {4, {Move("TheyKilledKenny", "52349 533 1342")}},
                {5, Garrison("CH_bunker01", "Bunker_01", false)},
                {6, Garrison("CH_bunker02", "Bunker_02", false)},
                {8, {Hint("Level01Msg24"), Done(104)}},
                {9, {Done(105)}},
                {10, {Timed("ET_ivan_dead"), Hint("Level07Msg20")}},
                {11, {Line("Level01Msg32", 0), Timed("Cheat")}},
                {0, {}},
                {7, {}},
                {13, {}},
            },
            "dead group");
}

TEST_F(Mission01Test, TimedEventsDoWhatTheLevelsStoryNeeds) {
    // The same value that the assault's line uses as its icon. Rows that pass 0, 4 or 17 instead
    // are a different case, so the constant must not be put in their place.
    const int Special = 0x10000000;
    // Timers 12 and 20 are absent from this table because their calls depend on bunkers, random
    // draws or groups left from before. They have tests of their own below.
    RunRows(
        &BLMission01::OnTimer,
        {
            {1, {Line("Level01Msg08", 17)}},
            {2, {Line("Level01Msg07", 4)}},
            {3,
             {Bind("Main_Russian", 1), Bind("Ivan_main", 1), Bind("Ivan", 1), Hint("Level01Msg01"),
              "GroupSetBlinking(Ivan,1)", Objective("Level01Task09", "Level01Msg01", true)},
             &BLMission01::m_nObj9},
            {4, {Line("Level01Msg06", 17)}},
            {5, {Line("Level01Msg09", Special)}},
            {6, {Line("Level01Msg10", 4), Timed("ET_nebritiy")}},
            {7,
             {Empty("Bunk"), Empty("Bunk02"), "DeactivateAction(Tank_Placement)",
              "ActivateAction(Tank_Moving,0)", Event("Freeze"), Hint("Level01Msg11"),
              Objective("Level01Task01", "Level01Msg11", true), Mark(7, "66061 2200 54255"),
              Send("Professor", "Bunker_04"), AttackMove("DvaKlouna", "59000 553 23000"),
              Timed("Hint")},
             &BLMission01::m_nObj1},
            {8, {Hint("Level01Msg15"), Event("CamDol")}},
            {9, {Timed("Using_Camera")}},
            {10,
             {Line("Level01Msg27", Special), "MinimapSignal(12,49720,70505,18,0.3)", Done(103),
              Done(106), Timed("ET_last_i_1")}},
            {11,
             {Bind("Tank", 1),
              Bind("In_Bunker_01", 0),
              Send("In_Bunker_01", "Bunker_01"),
              Bind("In_Bunker_02", 0),
              AttackMove("In_Bunker_02", "65900 756 23296"),
              Watch("In_Bunker_02"),
              Bind("In_Bunker_03", 0),
              Watch("In_Bunker_03"),
              Move("In_Bunker_03", "55818 756 19784"),
              Bind("Dragons_01", 0),
              "GroupAttackGroup(Dragons_01,T690)",
              Bind("BMP_moving", 0),
              AttackMove("BMP_moving", "58519 600 25061"),
              Event("BaseControl"),
              Empty("Bunk"),
              Watch("Main_Russian"),
              Merge("DvaKlouna"),
              Camera("Camera_Path_1.xml"),
              Line("Level01Msg19", Special),
              Hold("Ivan_main"),
              Watch("T690"),
              Timed("End_C_Move_02"),
              Timed("Task")}},
            {13,
             {Bind("TheyKilledKenny", 0), "GroupAttackGroup(TheyKilledKenny,Ivan)",
              "GroupAttackGroup(T690_On_Exp,TheyKilledKenny)",
              AttackMove("T690_On_Exp", "63349 599 28042"), Watch("DG_dragons_prof")}},
            {14, {Line("Level01Msg33", 4)}},
            {15,
             {Hold("T690_On_Exp"), Hint("Level01Msg23"),
              Objective("Level01Task02", "Level01Msg23", true), Mark(7, "50700 2200 36000")},
             &BLMission01::m_nObj2},
            {16, {"ResetMode(Dragons_01)"}},
            {17, {Bind("Chineze_Army", 0), AttackMove("Chineze_Army", "47844 600 41151")}},
            {18, {"ResetMode(Kolona)"}},
            {19,
             {"ResetMode(SU)", Line("Level01Msg25", Special),
              Objective("Level01Task04", "Level01Msg25", false), Bind("Spion", 0), Hold("Spion"),
              Watch("Spion")},
             &BLMission01::m_nObj4},
            {21,
             {Timed("AttackWaveLeft"), Bind("Bmp_1", 0), Bind("Bmp_2", 0),
              "GroupPutIntoTransport(Bmp_1)", "GroupPutIntoTransport(Bmp_2)",
              Timed("ET_chi_poyihali")}},
            {22,
             {Hint("Level01Msg26"), Objective("Level01Task05", "Level01Msg26", false),
              Watch("ChAssaultGroup"), Mark(7, "41061 1800 65555")},
             &BLMission01::m_nObj5},
            {24,
             {Bind("ChAssaultGroup", 0), Send("ChAssaultGroup", "Assault"),
              Bind("ChAssaultGroupGre", 0), "GroupEnterNearestBunkers(ChAssaultGroupGre)",
              Timed("FoundChinesesMsg")}},
            {26, {Hint("Level01Msg28")}},
            {27, {Hint("Level01Msg29")}},
            {28, {Line("Level01Msg31", 4)}},
            {29,
             {"AddVisibleArea(19000,54000,11000,10)", Move("Bmp_1", "25000 670 57000"),
              Move("Bmp_2", "23800 705 56200"), Timed("ET_chi_vstali"), Timed("ET_camera_left")}},
            {30,
             {"GroupUnloadTransports(Bmp_1)", "GroupUnloadTransports(Bmp_2)",
              AttackMove("Bmp_1", "25000 600 57000"), AttackMove("Bmp_2", "25000 600 57000"),
              Line("Level01Msg36", 0), Timed("ET_camera_left_e")}},
            {31, {Bind("Chineze_Infantry", 0), AttackMove("Chineze_Infantry", "45156 600 35223")}},
            {32, {Camera("Camera_Path_left.xml"), Bind("FriendlyT690", 1), Merge("FriendlyT690")}},
            {33,
             {Line("Level01Msg34", 4), Timed("ET_last_i_2"), Event("E_escape"),
              Event("E_escape_ivan"), Objective("Level01Task13", "Level01Msg41", true),
              Mark(7, "47061 600 73255")},
             &BLMission01::m_nObj13},
            {34, {Line("Level01Msg35", 4)}},
            {35,
             {Line("Level01Msg37", Special), "MinimapSignal(4,41045,65011,18,0.3)",
              Objective("Level01Task06", "Level01Msg20", true)},
             &BLMission01::m_nObj6},
            {36, {Line("Level01Msg39", Special), Timed("ET_d1_i")}},
            {37, {"GameOver(1)"}},
            {38, {Timed("Sjebki")}},
            {0, {}},
            {23, {}},
            {25, {}},
            {39, {}},
        },
        "timer");
}

TEST_F(Mission01Test, TheLeftWaveAttacksAndHoldsTheFriendlyTanks) {
    BLMission01 mission;
    mission.OnTimer(20);
    // The group is not among those the fixture registers, so the first wave is expected to create
    // it without a reset.
    List expected =
        Wave("Rand_Attack_Lft", "Chineze_SP_Left",
             "ChineseInfantry*4 ChineseGrenade*8 ChineseFlametank*1 ChineseTurtle*1 *0", false);
    Append(expected, {AttackMove("Rand_Attack_Lft", "42107 706 68482"), Hold("FriendlyT690")});
    EXPECT_EQ(MissionDoubles::Take(), expected);
    // The second wave reuses the group, reset before new units join it.
    MissionDoubles::Groups()["Rand_Attack_Lft"]->m_iMode = BLOwnership::OtherCounted;
    mission.OnTimer(20);
    const List calls = MissionDoubles::Take();
    // front() on an empty list is undefined, so the test has to stop here if nothing was recorded.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "ResetMode(Rand_Attack_Lft)");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Fatal(AddUnits to active group)"), 0);
}

TEST_F(Mission01Test, OneTimeEffectsHappenOnce) {
    // The middle two pairs show that events 5 and 11 block each other in either order. The outer
    // two show that a repeated event is quiet.
    const struct {
        bool Event;
        int First, Second;
    } pairs[] = {{true, 5, 5}, {true, 5, 11}, {true, 11, 5}, {true, 7, 7}};
    // The first call must record something, or the silence after the second would prove nothing
    // about the guard.
    for (const auto& p : pairs) {
        BLMission01 mission;
        mission.OnEvent(p.First);
        EXPECT_FALSE(MissionDoubles::Take().empty());
        mission.OnEvent(p.Second);
        EXPECT_TRUE(MissionDoubles::Take().empty()) << p.First << " then " << p.Second;
    }
    // Event 7 and timer 38 share the one start of "Sjebki".
    for (const auto& [first, second] : {std::pair{true, false}, std::pair{false, true}}) {
        BLMission01 mission;
        first ? mission.OnEvent(7) : mission.OnTimer(38);
        EXPECT_EQ(MissionDoubles::Take(), List{Timed("Sjebki")});
        second ? mission.OnEvent(7) : mission.OnTimer(38);
        EXPECT_TRUE(MissionDoubles::Take().empty());
    }
    // Timer 19 gives the spy objective once but resets "SU" every time.
    BLMission01 mission;
    mission.OnTimer(19);
    // Drops the calls of the first run, whose full list is checked in the timer table, so that
    // only the repeat is compared.
    MissionDoubles::Take();
    mission.OnTimer(19);
    EXPECT_EQ(MissionDoubles::Take(), List{"ResetMode(SU)"});
}

TEST_F(Mission01Test, DeadGroup10AlternatesAroundTheArrival) {
    BLMission01 mission;
    // The two answers share no call, so a mix-up between the states is visible at once.
    const List before = {Timed("ET_ivan_dead"), Hint("Level07Msg20")};
    const List after = {Hint("Level01Msg38")};
    mission.OnDeadGroup(10);
    EXPECT_EQ(MissionDoubles::Take(), before);
    // Event 8 arms the other answer for one use. The next death of group 10 takes it, and the one
    // after that is back to the first answer.
    mission.OnEvent(8);
    MissionDoubles::Take();
    mission.OnDeadGroup(10);
    EXPECT_EQ(MissionDoubles::Take(), after);
    mission.OnDeadGroup(10);
    EXPECT_EQ(MissionDoubles::Take(), before);
}

TEST_F(Mission01Test, ArrivalSwitchesTheHerosWatcherOffAndTimer15MarksAtOnce) {
    // The watcher is found by its name in the shared list. It is a local object, so the fixture's
    // destructor has to empty that list after the test.
    BLDeadGroup watcher;
    watcher.m_sName = "Ivan_main";
    watcher.m_bActive = true;
    AI->m_DeadGroups.push_back(&watcher);
    BLMission01 mission;
    mission.OnEvent(8);
    EXPECT_FALSE(watcher.m_bActive);
    // The next objective gets index 5, and because the arrival has already happened, timer 15
    // closes it at once with Done(5). Without the arrival, as in the timer table, the same handler
    // leaves the objective open.
    MissionDoubles::ObjectiveCount() = 5;
    MissionDoubles::Take();
    // The repeated call below adds the objective again, now with index 6, but no longer marks it
    // done. The arrival's effect is used up by the first call.
    mission.OnTimer(15);
    EXPECT_EQ(MissionDoubles::Take(), (List{Hold("T690_On_Exp"), Hint("Level01Msg23"),
                                            Objective("Level01Task02", "Level01Msg23", true),
                                            Mark(5, "50700 2200 36000"), Done(5)}));
    // Only the first time.
    mission.OnTimer(15);
    EXPECT_EQ(MissionDoubles::Take(), (List{Hold("T690_On_Exp"), Hint("Level01Msg23"),
                                            Objective("Level01Task02", "Level01Msg23", true),
                                            Mark(6, "50700 2200 36000")}));
}

TEST_F(Mission01Test, Timer12StrikesWhileNeededAndRefillsEmptyBunkers) {
    // The lambda is called on the spot, so wave is a finished constant list. It is built with no
    // reset because the loop erases Rand_Attack before each run.
    const List wave = [] {
        List calls = Wave("Rand_Attack", "Chineze_SP",
                          "ChineseInfantry*8 ChineseBMP*1 ChineseGrenade*6 *0 *0", false);
        calls.push_back(AttackMove("Rand_Attack", "47156 600 39223"));
        return calls;
    }();
    // The position in this array is the random number's remainder by 3.
    const char* points[] = {"SP_BOOM", "SP_BOOM_1", "SP_BOOM_2"};
    // A garrison is expected just for a bunker that exists and is empty. With loads 3 and 0 only
    // Bunker_02 is refilled, and with -1 and 0 the missing Bunker_01 is passed over.
    const struct {
        int Load01, Load02; // -1: the bunker is gone
        List Garrisons;
    } cases[] = {
        {0, 0,
         [] {
             List g = Garrison("CH_bunker01", "Bunker_01", false);
             Append(g, Garrison("CH_bunker02", "Bunker_02", false));
             return g;
         }()},
        {3, 0, Garrison("CH_bunker02", "Bunker_02", false)},
        {0, 3, Garrison("CH_bunker01", "Bunker_01", false)},
        {3, 3, {}},
        {-1, 0, Garrison("CH_bunker02", "Bunker_02", false)},
        {-1, -1, {}},
    };
    for (const auto& c : cases) {
        // The handler creates these three groups. Erasing them makes each run start as if for the
        // first time, with no ResetMode calls in the expected list.
        MissionDoubles::Groups().erase("Rand_Attack");
        MissionDoubles::Groups().erase("CH_bunker01");
        MissionDoubles::Groups().erase("CH_bunker02");
        for (const auto& [name, load] :
             {std::pair{"Bunker_01", c.Load01}, std::pair{"Bunker_02", c.Load02}}) {
            // Each bunker is rebuilt from nothing for its case, so a load or a removal from the
            // previous case cannot carry over.
            RemoveBunker(name);
            if (load >= 0) {
                AddBunker(name);
                Load(name, load);
            }
        }
        // For each seed the generator is started twice: once to learn the number the mission will
        // draw, and again so that the mission really draws it. An extra draw before the strike
        // inside the handler would break this.
        for (unsigned seed : {1u, 77u}) {
            BLMission01 mission;
            Platform::WinSRand(seed);
            const int r = Platform::WinRand() % 3;
            Platform::WinSRand(seed);
            mission.OnTimer(12);
            // Seed 1 gives 41 first, and 41 % 3 is 2, so the strike is expected at SP_BOOM_2.
            List expected = {Timed("HideSU"), Strike(points[r], 1500, 12, 1)};
            Append(expected, wave);
            Append(expected, c.Garrisons);
            EXPECT_EQ(MissionDoubles::Take(), expected) << c.Load01 << "," << c.Load02;
            // Without this the second seed would find the groups made by the first and record
            // resets that are not in the expected list.
            MissionDoubles::Groups().erase("Rand_Attack");
            MissionDoubles::Groups().erase("CH_bunker01");
            MissionDoubles::Groups().erase("CH_bunker02");
        }
    }
    // After dead group 8 the strikes stop; the wave and the garrisons go on.
    for (const char* name : {"Bunker_01", "Bunker_02"})
        AddBunker(name);
    BLMission01 mission;
    mission.OnDeadGroup(8);
    EXPECT_FALSE(mission.m_pNeedSU);
    MissionDoubles::Take();
    mission.OnTimer(12);
    // With m_pNeedSU off, both the HideSU timer and the strike drop out, and the list begins
    // directly with the wave.
    List expected = wave;
    Append(expected, Garrison("CH_bunker01", "Bunker_01", false));
    Append(expected, Garrison("CH_bunker02", "Bunker_02", false));
    EXPECT_EQ(MissionDoubles::Take(), expected);
}

TEST_F(Mission01Test, ASaveInTheMiddleRestoresEveryVariable) {
    BLMission01 mission;
    // The run is chosen to move many variables away from their starting values. A variable still
    // at its default would compare equal even if it had not been saved.
    mission.Init();
    mission.OnTimer(3);
    mission.OnEvent(1);
    mission.OnEvent(5);
    mission.OnEvent(7);
    mission.OnEvent(8);
    mission.OnDeadGroup(8);
    mission.OnTimer(19);
    // These three are set directly, with no need to play the assault or reach the last objective.
    // The value 42 is not one the run would hand out by itself.
    mission.m_pShowTimer = true;
    mission.m_pBeginAttack = false;
    mission.m_nObj13 = 42;
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    doc->SetRoot(doc->CreateNode("Mission"));
    // The state is written under the given node, and LoadState below is handed the MissionState
    // child of that node, not the node itself.
    mission.SaveState(doc->GetRoot("Mission"));
    // Clears the calls of the whole run, so the silence checked after loading concerns the loaded
    // mission alone.
    MissionDoubles::Take();
    BLMission01 loaded;
    loaded.LoadState(doc->GetRoot("Mission")->FindChild("MissionState"));
    // Two null pointers would also compare equal, so the saved one has to be set for the next
    // check to mean anything.
    ASSERT_NE(mission.m_pGroup1, nullptr);
    EXPECT_EQ(loaded.m_pGroup1, mission.m_pGroup1);
    EXPECT_EQ(loaded.m_pGroup2, mission.m_pGroup2);
    // Pointers to members let one loop compare all the flags, and the name beside each one tells a
    // failure apart. A new saved flag needs a row here, or the test will not notice it missing.
    const struct {
        bool BLMission01::*Flag;
        const char* Name;
    } flags[] = {{&BLMission01::m_pShowTimer, "m_pShowTimer"},
                 {&BLMission01::m_pBeginAttack, "m_pBeginAttack"},
                 {&BLMission01::m_pNeedSU, "m_pNeedSU"},
                 {&BLMission01::m_pNeedMessage, "m_pNeedMessage"},
                 {&BLMission01::b_base, "b_base"},
                 {&BLMission01::b_base_1, "b_base_1"},
                 {&BLMission01::b_ivan, "b_ivan"},
                 {&BLMission01::b_syob, "b_syob"}};
    for (const auto& f : flags)
        EXPECT_EQ(loaded.*f.Flag, mission.*f.Flag) << f.Name;
    // The numbered objectives come in order with the final one last, so a failure printed as 13
    // means m_nFinalObj. The loop's limit of 14 has to grow with this list.
    const int BLMission01::*objectives[] = {
        &BLMission01::m_nObj1,  &BLMission01::m_nObj2,    &BLMission01::m_nObj3,
        &BLMission01::m_nObj4,  &BLMission01::m_nObj5,    &BLMission01::m_nObj6,
        &BLMission01::m_nObj7,  &BLMission01::m_nObj8,    &BLMission01::m_nObj9,
        &BLMission01::m_nObj10, &BLMission01::m_nObj11,   &BLMission01::m_nObj12,
        &BLMission01::m_nObj13, &BLMission01::m_nFinalObj};
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(loaded.*objectives[i], mission.*objectives[i]) << i;
    // The step must survive too, since it is what keeps a later Init from playing the opening
    // again.
    EXPECT_TRUE(loaded.HasStep("Start"));

    // The run goes on the same: the guarded handlers stay quiet, the final
    // objective is the one given at the start.
    loaded.OnEvent(11);
    loaded.OnTimer(38);
    EXPECT_TRUE(MissionDoubles::Take().empty());
    // The arrival came before the save and no death of group 10 had followed it, so the loaded
    // mission still owes the answer that is given once after it.
    loaded.OnDeadGroup(10);
    EXPECT_EQ(MissionDoubles::Take(), List{Hint("Level01Msg38")});
    loaded.Win();
    // Init gave the final objective index 1, so this also checks that Win uses the restored
    // number.
    EXPECT_EQ(MissionDoubles::Take(), (List{Done(mission.m_nFinalObj), "GameOver(0)"}));
}

} // namespace

namespace {

// Every key the level shows is in the game's templates file: a missing one
// would stop the game when the story reaches it.
TEST(Mission01Texts, EveryShownKeyIsInTheTemplatesFile) {
    // The one key taken from another level's texts, shown by dead group 10. It does not fit the
    // numbered pattern, so it is listed by hand.
    std::vector<std::string> keys = {"Level07Msg20"};
    // Expands to Level01Msg01 up to Level01Msg41. The five numbers in braces are skipped: none of
    // the calls expected above uses them. A handler that starts to show one needs it removed from
    // that list.
    MissionWorld::Append(keys,
                         MissionWorld::NumberedKeys("Level01Msg%02d", 1, 41, {4, 5, 16, 17, 30}));
    // Level01Task01 to Level01Task14 have no gaps. A key added to the script beyond these ranges
    // is checked only if the range is widened as well.
    MissionWorld::Append(keys, MissionWorld::NumberedKeys("Level01Task%02d", 1, 14));
    MissionWorld::ExpectKeysInTemplates(keys);
}

} // namespace

} // namespace Mission01TestFile
