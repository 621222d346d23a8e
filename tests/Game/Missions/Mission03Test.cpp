// The third campaign level's script against the recording doubles: its
// mission timers, set-up, the checks of every update (bunkers, patrols, the
// power station, victory, the hero, the angels), the shields, the countdown,
// every numbered handler of the level and the saved state.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "App/Shell/BL_MissionShown.h"
#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Game/Missions/CampaignCalls.h"
#include "Simulation/Core/BL_EventTime.h"
#include "Simulation/Core/BL_Group.h"
#include "Missions/Campaign/BL_Mission03.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/Frame/BL_UITemplate.h"
#include "UI/HUD/BL_HUDInterface.h"
#include "Units/Types/BL_BunkerUnit.h"

namespace Mission03TestFile {

namespace {

using namespace CampaignCalls;
using MissionWorld::Append;

// The backslashes are escaped, so the value holds single ones. It has to end in a separator: the
// fixture stores it as the level directory and Init's expected camera call is this text with
// Camera_Path_b.xml appended directly.
const std::string Dir = "Media\\Levels\\level03\\";

// An objective with its description (the objective table's two texts): the
// objectives window shows the description of the one selected.
std::string Objective(const std::string& k, const std::string& description, bool primary) {
    // The flag is written as 1 or 0, so Objective("Level03Task01", "Level03Msg10", true) reads
    // "AddObjective(Level03Task01,Level03Msg10,1)". The texts are compared whole, so even an extra
    // space would make an expectation fail.
    return "AddObjective(" + k + "," + description + "," + (primary ? "1" : "0") + ")";
}

// The groups that exist before a mission is built. Give and Strip look names up with at(), which
// throws for one that is absent. Angelforce is left out on purpose of the tests: the first angel
// wave has to create it, and only later waves find it there and reset it.
const List AllGroups = {
    "soldier",         "chi_inf_1",   "chi_inf_2",   "chi_inf_3",    "chi_inf_4",   "chi_base",
    "chi_attack",      "kt_1",        "kt_2",        "kt_3",         "kt_4",        "chi_houses",
    "Tiger_2",         "Tiger_5",     "chi_tur_0_1", "Chi_houses_u", "Chi_tbase",   "chi_tur",
    "chi_tur_1",       "chi_tur_1_1", "chi_tur_1_2", "chi_tur_0_2",  "chi_tur_3_1", "chi_tur_3_2",
    "Chi_gre_assault", "Ges_capture", "reinforce_1", "reinforce_2",  "reinforce_3", "reinforce_5",
    "MineField",       "MineField1"};

// Gives the seven ids distinct values, 101 for i_Obj1 up to 107 for i_Obj7, so that an expected
// Done(104) can only mean i_Obj4. Without this, tests that skip Init would have no way to tell one
// objective from another.
void NumberObjectives(BLMission03& m) {
    int* objectives[] = {&m.i_Obj1, &m.i_Obj2, &m.i_Obj3, &m.i_Obj4,
                         &m.i_Obj5, &m.i_Obj6, &m.i_Obj7};
    // The bound is the length of the array above; an eighth objective needs both changed.
    for (int i = 0; i < 7; ++i)
        *objectives[i] = 101 + i;
}

// Expected lists are compared element by element, so order and repeats count. The nine places are
// only seven different points: the fourth and fifth are equal, and so are the first and last.
// Removing the repeats would break every shield expectation.
List ShieldCalls() {
    const char* places[] = {"28000 2556 39000", "27000 2556 38000", "29000 2556 32000",
                            "42000 2556 42000", "42000 2556 42000", "28000 2556 36000",
                            "41000 2556 37000", "26000 2556 33000", "28000 2556 39000"};
    List calls;
    for (const char* p : places)
        calls.push_back("SpawnProtectionShield(" + std::string(p) + ",3000,1650,12,1,1)");
    return calls;
}
std::string Reveal(const std::string& args) {
    return "AddVisibleArea(" + args + ")";
}
// Only the place varies here. The angels' signal starts with 4 instead of 12, which is why Angels
// spells its call out.
std::string Marker(const std::string& xz) {
    return "MinimapSignal(12," + xz + ",18,0.3)";
}

// Owns the bunkers and units of a test, while the doubles' tables hold plain pointers to them. A
// test changes the world through Side, Give and Strip, lets the mission look at it in Update, and
// compares what Take returns; Take also empties the record, so each comparison covers only the
// calls since the one before.
class Mission03Test : public MissionWorld::Fixture {
protected:
    // Every test starts with the human as player 0, the demons as player 1 and all five bunkers on
    // side 2, which belongs to neither. The tests take a bunker by moving it to side 1.
    Mission03Test() {
        Process.m_iHumansPlayerNumber = 0;
        Process.m_iDemonsPlayerNumber = 1;
        g_GameSettings.LevelDir = Dir;
        Groups(AllGroups);
        for (int i = 1; i <= 5; ++i)
            AddBunker("bunker_0" + std::to_string(i), 2);
        // These two units keep Update quiet in tests about other things. With no type 4 unit in
        // "soldier" it records the hero's death, and with no type 2 unit it sends angels once the
        // first reinforcement has come. Tests of those cases strip the type first.
        Give("soldier", 4); // the hero lives
        Give("soldier", 2); // and an angel
    }
    // The body runs before the members are destroyed, so the shared tables drop their pointers
    // while Bunkers and Units still own the objects. The event times may point at a timer local to
    // a test, and the mission timers were registered by the test's missions; left in place, both
    // would leak into the next test.
    ~Mission03Test() override {
        AI->m_EventTimes.clear();
        AI->m_MissionTimers.clear();
        MissionDoubles::Buildings().clear();
        // Only the unit lists are emptied; the group objects themselves stay in the table.
        for (auto& [name, group] : MissionDoubles::Groups())
            group->m_Units.clear();
    }
    // The plain pointer goes into the doubles' table before the move, because the local is null
    // afterwards. Moving a unique_ptr does not move the bunker, so the table's address stays good
    // and a later Side call is seen by the mission.
    void AddBunker(const std::string& name, int side) {
        auto bunker = std::make_unique<BLBunkerUnit>();
        bunker->m_sBuildingName = name;
        bunker->enCombatSide = side;
        MissionDoubles::Buildings()[name] = bunker.get();
        Bunkers[name] = std::move(bunker);
    }
    void Side(const std::string& name, int side) { Bunkers.at(name)->enCombatSide = side; }
    // The group only borrows the unit; Units keeps it alive until the fixture is destroyed. As in
    // AddBunker, the pointer has to be taken before the move.
    void Give(const std::string& group, int type) {
        auto unit = std::make_unique<BLUnit>();
        unit->m_iUnitType = type;
        MissionDoubles::Groups().at(group)->m_Units.push_back(unit.get());
        Units.push_back(std::move(unit));
    }
    // Removes every unit of that type from the group but destroys none of them, since they are
    // still owned by Units.
    void Strip(const std::string& group, int type) {
        std::erase_if(MissionDoubles::Groups().at(group)->m_Units,
                      [type](const BLUnit* u) { return u->m_iUnitType == type; });
    }
    // Returns the first timer with that name, or null. The pointer leads into the shared list, so
    // look the timer up again after anything that may change the list instead of keeping the
    // result.
    const BLMissionTimer* MissionTimer(const std::string& name) {
        for (const BLMissionTimer& timer : AI->m_MissionTimers)
            if (timer.m_sName == name)
                return &timer;
        return nullptr;
    }
    // The seconds a mission timer was started with; -1 when it is not running.
    float Started(const std::string& name) {
        // The remaining time equals the starting time only while no time has run, so call this
        // straight after the step that should start the timer. The null test comes first because a
        // missing timer has no m_bActive to read.
        const BLMissionTimer* timer = MissionTimer(name);
        return timer && timer->m_bActive ? timer->m_fRemainedTime : -1.0f;
    }

    std::map<std::string, std::unique_ptr<BLBunkerUnit>> Bunkers;
    std::vector<std::unique_ptr<BLUnit>> Units;
};

// Building the mission is enough to fill the timer list; Init is not called. All timers must have
// a handler and none may be running yet.
TEST_F(Mission03Test, TheMissionTimersAreBoundInOrderToTheirProcedures) {
    BLMission03 mission;
    List names;
    for (const BLMissionTimer& timer : AI->m_MissionTimers) {
        names.push_back(timer.m_sName);
        EXPECT_NE(timer.m_pHandler, nullptr) << timer.m_sName;
        EXPECT_FALSE(timer.m_bActive);
    }
    // The expected order is that of the names sorted as text: "TimerProc03_10" comes before
    // "TimerProc03_2" because the character 1 sorts before 2. The loop then adds 2 to 9.
    List expected = {"TimerProc03_1", "TimerProc03_10"};
    for (int n = 2; n <= 9; ++n)
        expected.push_back("TimerProc03_" + std::to_string(n));
    EXPECT_EQ(names, expected);
    // Each procedure speaks its line; the chained ones start the next timer.
    g_pBLMission = &mission;
    // A null Next means only that no follow-up is checked. The chains are 1 to 6, 7 to 8 and 9 to
    // 10, each with a four-second gap; procedure 6 is started by the first chain yet records no
    // call.
    const struct {
        int Timer;
        List Calls;
        const char* Next;
    } procedures[] = {
        {1, {Line("Level03Msg25", 4)}, "TimerProc03_6"},
        {2, {Line("Level03Msg03", SecondSpecial)}, nullptr},
        {3, {Line("Level03Msg02", FirstSpecial)}, nullptr},
        {4, {Line("Level03Msg18", SecondSpecial)}, nullptr},
        {5, {Line("Level03Msg21", SecondSpecial)}, nullptr},
        {6, {}, nullptr},
        {7, {Line("Level03Msg30", 4)}, "TimerProc03_8"},
        {8, {Line("Level03Msg31", SecondSpecial)}, nullptr},
        {9, {Line("Level03Msg32", 4)}, "TimerProc03_10"},
        {10, {Line("Level03Msg33", FirstSpecial)}, nullptr},
    };
    for (const auto& p : procedures) {
        // The handlers take no argument, so the mission they act on has to be reachable from
        // outside the call; that is why g_pBLMission is set before this loop.
        MissionTimer("TimerProc03_" + std::to_string(p.Timer))->m_pHandler();
        EXPECT_EQ(MissionDoubles::Take(), p.Calls) << p.Timer;
        if (p.Next) {
            EXPECT_EQ(Started(p.Next), 4.0f) << p.Timer;
        }
    }
    // The mission is a local, so the global would point at a dead object once the test returns.
    g_pBLMission = nullptr;
}

// The whole opening is one ordered list, so moving a call within Init fails the test even if the
// same calls are made. The loops below only shorten runs of equal calls; where a group stands
// alone, such as "soldier", its position between the runs matters.
TEST_F(Mission03Test, InitSetsUpTheOpening) {
    BLMission03 mission;
    mission.Init();
    List expected = {"EnableUpgrade(4)"};
    for (const char* g : {"chi_inf_1", "chi_inf_2", "chi_inf_3", "chi_inf_4", "chi_base"})
        expected.push_back(Bind(g, 1));
    for (const char* g : {"chi_attack", "kt_1", "kt_2", "kt_3", "kt_4", "chi_houses"})
        expected.push_back(Bind(g, 0));
    expected.push_back(Bind("soldier", 1));
    for (const char* g : {"Tiger_2", "Tiger_5", "chi_tur_0_1", "Chi_tbase"})
        expected.push_back(Bind(g, 0));
    Append(expected, {"GroupHold(Chi_tbase)", "GroupEnterNearestBunkers(chi_inf_1)"});
    for (const char* d : {"East", "Northwest", "West", "Roads", "Ges", "chi_tur_1", "chi_tur_1_1",
                          "chi_tur_1_2", "kt_1", "kt_2", "kt_3", "kt_4", "DG_player"})
        expected.push_back(Watch(d));
    Append(expected, {Bind("Chi_houses_u", 0), Event("E_came_2_tanks"), "GroupHold(chi_base)"});
    // "patrol_2_1" stands here twice, as the fourth and the sixth entry, so twelve actions are
    // expected from eleven names.
    for (const char* a :
         {"patrol_1", "patrol_1_1", "patrol_2", "patrol_2_1", "inf_3_1", "patrol_2_1", "patrol_2_2",
          "patrol_3_1", "patrol_3_2", "A_tiger_1", "A_tiger_3", "A_tiger_4"})
        expected.push_back(Action(a, 1));
    Append(expected,
           {"FillRectWithGroup(MineField,45000 0 33000,48500 0 34000)",
            "FillRectWithGroup(MineField1,47000 0 35000,50500 0 37000)",
            Objective("Level03Task01", "Level03Msg10", true),
            Objective("Level03Task02", "Level03Msg11", false),
            Objective("Level03Task03", "Level03Msg12", false),
            Objective("Level01Task07", "Level01Msg40", true),
            "StartCameraPath(" + Dir + "Camera_Path_b.xml)", Hint("Level03Msg15"),
            Reveal("38000,38000,11000,10"), Timed("C2"), Timed("CrSU", true), Event("E_base"),
            "EnableUpgrade(3)", "EnableUpgrade(14)", Minerals(400, 0), Timed("ET_shields_forever"),
            Event("E_came_2_road_2"), Event("E_came_2_road_1"), Event("E_kt_1")});
    EXPECT_EQ(MissionDoubles::Take(), expected);
    // Ids are handed out from 0 in the order of the AddObjective calls. Level01Task07 is the
    // fourth, so i_Obj7 holds 3, while i_Obj4 stays -1 because its objective is added only by
    // event 3.
    EXPECT_EQ(mission.i_Obj1, 0);
    EXPECT_EQ(mission.i_Obj7, 3);
    EXPECT_EQ(mission.i_Obj4, -1);
    // Checked on the player itself, since the recorded calls above show only upgrades being
    // enabled.
    EXPECT_FALSE(Process.GetPlayer(0)->m_Upgrades[11].IsEnabled);
}

// Bunkers 1 and 2 are armed and bunker 4 needs no arming, so three single announcements would be
// due in this Update. The check for all four must win over them. Bunker 5, the power station,
// stays on side 2 and is not needed for it.
TEST_F(Mission03Test, FourBunkersInOneUpdateGiveOnlyTheAllBunkersMessage) {
    BLMission03 mission;
    NumberObjectives(mission);
    mission.b_bunk_01 = mission.b_bunk_02 = true;
    for (int i = 1; i <= 4; ++i)
        Side("bunker_0" + std::to_string(i), 1);
    mission.Update();
    EXPECT_EQ(MissionDoubles::Take(), (List{Line("Level03Msg06", 4), Done(102)}));
    // Timer 5 runs on its own from here; its procedure speaks Level03Msg21.
    EXPECT_EQ(Started("TimerProc03_5"), 5.0f);
    EXPECT_TRUE(mission.b_bunk_all);
    // The bunkers are still taken, so the silence comes from b_bunk_all, not from a change in the
    // world.
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty());
}

// Dead group 9 arms bunker_01 and dead group 10 arms bunker_02. Each message comes from the next
// Update and not from the handler, and taking the bunker earlier does not lose it: both are on
// side 1 before either is armed.
TEST_F(Mission03Test, SingleBunkersAreAnnouncedOnceWhenArmed) {
    const List first = {Line("Level03Msg29", 4), Marker("22045,13011")};
    const List second = {Line("Level03Msg19", SecondSpecial), Marker("15045,62011")};
    const List fourth = {Line("Level03Msg20", SecondSpecial), Marker("17045,45011")};
    BLMission03 mission;
    Side("bunker_01", 1);
    Side("bunker_02", 1);
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty()) << "not armed";
    mission.OnDeadGroup(9);
    mission.Update();
    EXPECT_EQ(MissionDoubles::Take(), first);
    EXPECT_EQ(Started("TimerProc03_4"), 4.0f);
    mission.OnDeadGroup(10);
    mission.Update();
    EXPECT_EQ(MissionDoubles::Take(), second);
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty());
    // bunker_03 alone says nothing; bunker_04 needs no arming, once.
    Side("bunker_03", 1);
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty());
    // Bunker_01 is given up first. With 1, 2 and 3 still held, taking bunker_04 would complete the
    // set of four and bring the all-bunkers message in place of this one.
    Side("bunker_01", 0);
    Side("bunker_04", 1);
    mission.Update();
    EXPECT_EQ(MissionDoubles::Take(), fourth);
    EXPECT_EQ(Started("TimerProc03_7"), 5.0f);
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty());
}

// Dead group 5 arms the check and the next Update that finds bunker_05 on side 1 starts the
// defence. The same bunker then has a second meaning: while b_ges is set, losing it loses the
// mission.
TEST_F(Mission03Test, ThePowerStationStartsTheDefenceOncePerArming) {
    const List defence = {Done(101),
                          Line("Level03Msg07", SecondSpecial),
                          AttackMove("chi_attack", "30061 2650 60255"),
                          Watch("chi_attack"),
                          Bind("reinforce_5", 1),
                          AttackMove("reinforce_5", "31061 2650 52255"),
                          Objective("Level03Task05", "Level03Msg22", true),
                          Timed("Nwave"),
                          Timed("Defense_Timer")};
    BLMission03 mission;
    NumberObjectives(mission);
    // The next objective added gets the current count as its id, so Level03Task05 becomes 7. That
    // replaces the preset 105 in i_Obj5 and proves that the new id was stored.
    MissionDoubles::ObjectiveCount() = 7;
    Side("bunker_05", 1);
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty()) << "taken before dead group 5";
    mission.OnDeadGroup(5);
    mission.Update();
    EXPECT_EQ(MissionDoubles::Take(), defence);
    // The flag set here also switches on the drawn countdown and the check for losing the station.
    EXPECT_TRUE(mission.b_ges);
    EXPECT_EQ(mission.i_Obj5, 7);
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty());
    // Lost while the defence runs: the mission is lost.
    Side("bunker_05", 0);
    mission.Update();
    EXPECT_EQ(MissionDoubles::Take(), (List{"GameOver(1)", Hint("Level03Msg34")}));
    // After the final phase the Chinese may take it.
    mission.OnTimer(8);
    // Drops the calls made by timer 8 itself, so the next check sees only what Update does. The
    // bunker is still on side 0; the silence comes from timer 8 having cleared b_ges.
    MissionDoubles::Take();
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty());
}

// Dead group 6 alone is not enough for the patrol objective; group 7 completes it, in the
// following Update.
TEST_F(Mission03Test, PatrolsVictoryAndTheHerosDeath) {
    BLMission03 mission;
    NumberObjectives(mission);
    mission.OnDeadGroup(6);
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty());
    mission.OnDeadGroup(7);
    mission.Update();
    EXPECT_EQ(MissionDoubles::Take(), (List{Line("Level03Msg14", 4), Done(104)}));
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty());
    // Victory needs both the houses and the final phase, and repeats.
    mission.OnDeadGroup(14);
    // The houses' objective is completed by the handler itself, without waiting for an Update;
    // only the victory is left to Update.
    EXPECT_EQ(MissionDoubles::Take(), List{Done(106)});
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty());
    // Set by hand in place of timer 8, which also sets it but would record its own calls.
    mission.b_final_air = true;
    mission.Update();
    mission.Update();
    EXPECT_EQ(MissionDoubles::Take(), (List{"GameOver(0)", "GameOver(0)"}));
    // The hero's death is told once.
    BLMission03 other;
    // A fresh mission is needed, since the first one would add GameOver(0) to each Update. The
    // type 2 unit stays in the group, so only the hero is missing.
    Strip("soldier", 4);
    other.Update();
    EXPECT_EQ(MissionDoubles::Take(), (List{Hint("Level07Msg20"), Timed("ET_ivan_dead")}));
    other.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty());
}

// The calls of one angel wave. From the second wave on the group is already there, and its Reset
// must come before it is fetched and filled again.
List Angels(bool existing) {
    List calls = {Hint("Level01Msg21"), "MinimapSignal(4,61045,2511,18,0.3)"};
    if (existing)
        calls.push_back(Reset("Angelforce"));
    Append(calls, {"GetOrCreateGroup(Angelforce,0)",
                   "AddUnitsToGroup(Angelforce,RussianAngel*3 *0 *0 *0 *0)",
                   "PlaceGroupToSpawnPoint(Angelforce,SP_reinforce)", Bind("Angelforce", 1),
                   AttackMove("Angelforce", "61156 600 4823"), Join("soldier", "Angelforce"),
                   Timed("ET_10sec")});
    return calls;
}

// A wave needs four things at once: the first reinforcement has come, "soldier" holds no type 2
// unit, the check is armed, and fewer than six waves have been sent. The steps below vary them one
// after another.
TEST_F(Mission03Test, AtMostSixAngelGroupsComeAfterTheFirstReinforcement) {
    BLMission03 mission;
    Strip("soldier", 2);
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty()) << "no reinforcement yet";
    mission.OnDeadGroup(1);
    EXPECT_TRUE(mission.b_reinforced);
    MissionDoubles::Take();
    // Eight rounds are tried so that the limit is really crossed: round 0 creates the group,
    // rounds 1 to 5 reset it first, and rounds 6 and 7 must stay silent although timer 12 has
    // armed the check again.
    for (int wave = 0; wave < 8; ++wave) {
        mission.Update();
        EXPECT_EQ(MissionDoubles::Take(), wave < 6 ? Angels(wave > 0) : List{}) << wave;
        // Not again until timer 12 re-arms the check.
        mission.Update();
        EXPECT_TRUE(MissionDoubles::Take().empty());
        mission.OnTimer(12);
    }
    // The counter stops at the limit; the two refused rounds do not raise it.
    EXPECT_EQ(mission.i_reinforce, 6);
    // None while the force still has an angel.
    BLMission03 other;
    // The new mission has its full number of waves left and its reinforcement has come, so the
    // unit given below is the only thing that holds the angels back.
    other.OnDeadGroup(1);
    Give("soldier", 2);
    MissionDoubles::Take();
    other.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty());
}

TEST_F(Mission03Test, ShieldsRiseOnlyBeforeTheFinalPhase) {
    // Timer 2 raises the shields first and then calls the air strike. The list is built by a
    // lambda called on the spot so that it can be const.
    const List raid = [] {
        List calls = ShieldCalls();
        calls.push_back("ApplyAirStrikeToSpawnPoint(SP_boom,800,12,0)");
        return calls;
    }();
    BLMission03 mission;
    mission.OnStart();
    EXPECT_EQ(MissionDoubles::Take(), ShieldCalls());
    mission.OnTimer(2);
    EXPECT_EQ(MissionDoubles::Take(), raid);
    mission.OnTimer(10);
    EXPECT_EQ(MissionDoubles::Take(), ShieldCalls());
    mission.OnTimer(9);
    // The attack of the base belongs to timer 9 in both phases; only the shields after it depend
    // on the phase, as the last check of this test shows.
    List nine = {Event("E_base"), "GroupAttackGroup(chi_base,soldier)"};
    Append(nine, ShieldCalls());
    EXPECT_EQ(MissionDoubles::Take(), nine);
    mission.OnTimer(8);
    MissionDoubles::Take();
    // Timer 2 falls silent as a whole after timer 8, so its air strike goes away together with the
    // shields.
    for (int timer : {2, 10})
        mission.OnTimer(timer);
    mission.OnStart();
    EXPECT_TRUE(MissionDoubles::Take().empty());
    mission.OnTimer(9);
    EXPECT_EQ(MissionDoubles::Take(),
              (List{Event("E_base"), "GroupAttackGroup(chi_base,soldier)"}));
}

// The mission finds the event time by the name "Defense_Timer", the same one the defence starts
// with its Timed call. The list holds the address of this local, and the fixture's destructor
// clears it.
TEST_F(Mission03Test, TheCountdownIsDrawnWhileTheDefenceRuns) {
    BLEventTime timer;
    timer.m_sName = "Defense_Timer";
    timer.m_fTimeEvent = 120.0f;
    timer.m_bActive = true;
    timer.m_fPeriodStart = 10.0f;
    AI->m_EventTimes = {&timer};
    Clock(1.0f, 45.7f);
    BLMission03 mission;
    // The HUD's count is not reset here, so draws are checked as a difference from this value.
    const int before = HUD().m_iMissionTimerDraws;
    BLMissionShown::Draw(mission);
    EXPECT_EQ(HUD().m_iMissionTimerDraws, before);
    mission.b_ges = true;
    BLMissionShown::Draw(mission);
    EXPECT_EQ(HUD().m_iMissionTimerDraws, before + 1);
    // Period 120, started at 10, now 45.7: 35.7 seconds have passed, 84.3 are left, and the
    // fraction is cut off to give 84.
    EXPECT_EQ(HUD().m_fMissionTimerSeconds, 84.0f);
    Clock(1.0f, 400.0f);
    // At 400 the plain sum would be 120 - 390 = -270; the result stops at 0.
    EXPECT_EQ(mission.DefenseSecondsLeft(), 0.0f);
    timer.m_bActive = false;
    // A timer that is not running shows its whole period. Once it is marked finished it gives 0
    // even though it is still inactive, so the finished flag has to be looked at before the active
    // one.
    EXPECT_EQ(mission.DefenseSecondsLeft(), 120.0f);
    timer.m_bFinished = true;
    EXPECT_EQ(mission.DefenseSecondsLeft(), 0.0f);
}

TEST_F(Mission03Test, EventsDoWhatTheLevelsStoryNeeds) {
    // Event 3 reveals five areas: the one written out here and four more at 34000, from 8000 to
    // 23000 in steps of 5000.
    List three = {Line("Level03Msg08", FirstSpecial),
                  Objective("Level03Task04", "Level03Msg13", false), Reveal("33000,3000,5000,180")};
    for (const char* z : {"8000", "13000", "18000", "23000"})
        three.push_back(Reveal("34000," + std::string(z) + ",5000,180"));
    // A row gives the number, the expected calls and, where the handler adds an objective, the
    // field that keeps its id. Rows with an empty list pin down that the number records nothing.
    RunRows<BLMission03>(&BLMission03::OnEvent,
                         {
                             {3, three, &BLMission03::i_Obj4},
                             {6, {Timed("ET_shields")}},
                             {7, {Line("Level03Msg26", 4)}},
                             {8, {Line("Level03Msg27", 4)}},
                             {9, {Line("Level03Msg01", 4)}},
                             {1, {}},
                             {2, {}},
                             {4, {}},
                             {5, {}},
                             {10, {}},
                         },
                         "event", NumberObjectives);
}

TEST_F(Mission03Test, DeadGroupsDoWhatTheLevelsStoryNeeds) {
    // An empty row says that no call is recorded, not that nothing happens: groups 5 and 6 set
    // flags which later Updates read, for the power station and the patrols. Done(103) and
    // Done(106) are i_Obj3 and i_Obj6 with their preset ids.
    RunRows<BLMission03>(
        &BLMission03::OnDeadGroup,
        {
            {1,
             {Line("Level03Msg28", 4), Bind("reinforce_1", 1),
              Move("reinforce_1", "61061 2560 8155"), Join("soldier", "reinforce_1"),
              Reveal("6400,6700,6000,-1"), Marker("6400,6700")}},
            {2,
             {Line("Level03Msg04", SecondSpecial), Bind("reinforce_2", 1),
              Move("reinforce_2", "5461 2560 6755"), Join("soldier", "reinforce_2"),
              Marker("3900,42741"), Reveal("4900,42000,6000,-1")}},
            {3,
             {Line("Level03Msg05", SecondSpecial), Bind("reinforce_3", 1),
              Move("reinforce_3", "3961 2560 42055"), Join("soldier", "reinforce_3")}},
            {4, {Done(103)}},
            {13, {Timed("Speaking_1_2")}},
            {14, {Done(106)}},
            {15, {"GameOver(1)"}},
            {5, {}},
            {6, {}},
            {11, {}},
            {12, {}},
            {16, {}},
        },
        "dead group", NumberObjectives);
}

TEST_F(Mission03Test, TimedEventsDoWhatTheLevelsStoryNeeds) {
    // Timer 4 sends all nine groups to the same point, in this order.
    List four;
    for (const char* g : {"chi_tur", "chi_tur_1", "chi_tur_1_1", "chi_tur_1_2", "chi_tur_0_1",
                          "chi_tur_0_2", "chi_tur_3_1", "chi_tur_3_2", "Chi_tbase"})
        four.push_back(AttackMove(g, "33061 2650 60255"));
    // Timer 12 has an empty row although it arms the angel check again. In row 8, Done(105) is the
    // preset id of the defence objective, while the objective added after it belongs to i_Obj6.
    RunRows<BLMission03>(
        &BLMission03::OnTimer,
        {
            {1,
             {Bind("Chi_gre_assault", 0), AttackMove("Chi_gre_assault", "31061 2560 52255"),
              Line("Level03Msg23", SecondSpecial), Send("Ges_capture", "bunker_05"),
              Reveal("38000,72000,6000,10"), Marker("38045,72011")}},
            {4, four},
            {7,
             {Move("soldier", "68060 2560 22055"), Reveal("60000,8700,6000,-1"),
              Marker("60200,8741"), Marker("45045,10111"), Line("Level03Msg17", SecondSpecial)}},
            {8,
             {Done(105), Line("Level03Msg24", FirstSpecial),
              Objective("Level03Task06", "Level03Msg24", true), Watch("Chi_houses")},
             &BLMission03::i_Obj6},
            {11, {"GameOver(1)"}},
            {12, {}},
            {3, {}},
            {5, {}},
            {6, {}},
            {13, {}},
        },
        "timer", NumberObjectives);
    // Timer 8's state: the final phase, the upgrade taken back, the marker timer.
    BLMission03 mission;
    // Set by hand so that timer 8 has something to clear; otherwise the check below could pass
    // without it.
    mission.b_ges = true;
    mission.OnTimer(8);
    EXPECT_FALSE(mission.b_ges);
    EXPECT_TRUE(mission.b_final_air);
    EXPECT_FALSE(Process.GetPlayer(0)->m_Upgrades[14].IsEnabled);
    // Timer 9 opens the last spoken chain: its procedure says Level03Msg32 and starts timer 10.
    EXPECT_EQ(Started("TimerProc03_9"), 5.0f);
    mission.OnTimer(7);
    EXPECT_EQ(Started("TimerProc03_1"), 7.0f);
    // No garrison for a bunker that is gone.
    MissionDoubles::Buildings().erase("bunker_05");
    // Clears the calls of timers 8 and 7 so that only timer 1 is looked at. The bunker has left
    // the doubles' table but is still owned by Bunkers.
    MissionDoubles::Take();
    mission.OnTimer(1);
    const List calls = MissionDoubles::Take();
    // Only the missing garrison order is checked here; the other calls of timer 1 are pinned by
    // its row above.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), Send("Ges_capture", "bunker_05")), 0);
}

// Brings a mission into a mixed state through its handlers and a few direct settings, saves it,
// loads it into a fresh object, and compares first the fields and then the behaviour of the next
// Update.
TEST_F(Mission03Test, ASaveInTheMiddleRestoresEveryVariable) {
    BLMission03 mission;
    mission.Init();
    mission.OnDeadGroup(1);
    mission.OnDeadGroup(5);
    mission.OnDeadGroup(6);
    mission.OnDeadGroup(8);
    mission.OnDeadGroup(9);
    mission.OnEvent(3);
    mission.b_ges = true;
    mission.i_reinforce = 2;
    mission.b_idead = false;
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    // The root has to exist before saving, because SaveState is handed that node to write under.
    doc->SetRoot(doc->CreateNode("Mission"));
    mission.SaveState(doc->GetRoot("Mission"));
    MissionDoubles::Take();
    BLMission03 loaded;
    // SaveState takes the parent node, but LoadState takes the "MissionState" child that was
    // written below it.
    loaded.LoadState(doc->GetRoot("Mission")->FindChild("MissionState"));
    // Without this, two null pointers would pass the comparison below. Equal pointers mean that
    // the loaded mission refers to the same live group, not to a copy.
    ASSERT_NE(mission.b_pGroup1, nullptr);
    EXPECT_EQ(loaded.b_pGroup1, mission.b_pGroup1);
    EXPECT_EQ(loaded.b_pGroup2, mission.b_pGroup2);
    // A new saved flag has to be added here and to the loop's bound of 16. On a failure the
    // printed number is the position in this list.
    const bool BLMission03::*flags[] = {
        &BLMission03::b_bunk_01,   &BLMission03::b_bunk_02,    &BLMission03::b_bunk_03,
        &BLMission03::b_bunk_04,   &BLMission03::b_bunk_05,    &BLMission03::b_bunk_all,
        &BLMission03::b_patrol_1,  &BLMission03::b_patrol_1_1, &BLMission03::b_patrol_1_2,
        &BLMission03::b_ges,       &BLMission03::b_change,     &BLMission03::b_final_air,
        &BLMission03::b_victory,   &BLMission03::b_idead,      &BLMission03::b_10sec,
        &BLMission03::b_reinforced};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(loaded.*flags[i], mission.*flags[i]) << i;
    const int BLMission03::*ints[] = {
        &BLMission03::i_Obj1, &BLMission03::i_Obj2,   &BLMission03::i_Obj3,
        &BLMission03::i_Obj4, &BLMission03::i_Obj5,   &BLMission03::i_Obj6,
        &BLMission03::i_Obj7, &BLMission03::i_ShowKT, &BLMission03::i_reinforce};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(loaded.*ints[i], mission.*ints[i]) << i;
    // The run goes on the same: the armed power station starts the defence,
    // and the angels still come after the load.
    Side("bunker_05", 1);
    // The restored i_reinforce is 2, below the limit of six, and b_reinforced came back set, so
    // with no angel left exactly one wave is due.
    Strip("soldier", 2);
    loaded.Update();
    const List calls = MissionDoubles::Take();
    // Stops the test here, since front() on an empty list is undefined.
    ASSERT_FALSE(calls.empty());
    // Nothing was taken between loading and this Update, so Done being first also shows that
    // LoadState records no calls of its own.
    EXPECT_EQ(calls.front(), Done(mission.i_Obj1));
    EXPECT_EQ(std::count(calls.begin(), calls.end(), Hint("Level01Msg21")), 1);
}

// The four keys written out belong to other levels' texts that this mission shows: the hero's
// death, the angels and the objective Level01Task07. Numbers 9 and 16 are named as exceptions; no
// expectation above uses Level03Msg09 or Level03Msg16. A new message in the script needs the
// ranges here extended.
TEST(Mission03Texts, EveryShownKeyIsInTheTemplatesFile) {
    std::vector<std::string> keys = {"Level07Msg20", "Level01Msg21", "Level01Task07",
                                     "Level01Msg40"};
    MissionWorld::Append(keys, MissionWorld::NumberedKeys("Level03Msg%02d", 1, 34, {9, 16}));
    MissionWorld::Append(keys, MissionWorld::NumberedKeys("Level03Task%02d", 1, 6));
    MissionWorld::ExpectKeysInTemplates(keys);
}

} // namespace

} // namespace Mission03TestFile
