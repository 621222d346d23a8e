// The seventh campaign level's script against the recording doubles: its
// set-up, the control-point stages with their countdown, victory, the top-up
// of the landed force, the hero, the countdown and counter it draws, every
// numbered handler of the level, the cycled waves and the saved state.
#include <gtest/gtest.h>

#include <memory>

#include "App/Shell/BL_MissionShown.h"
#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Game/Missions/CampaignCalls.h"
#include "Simulation/Core/BL_EventTime.h"
#include "Simulation/Core/BL_Group.h"
#include "Missions/Campaign/BL_Mission07.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/HUD/BL_HUDInterface.h"
#include "Units/Types/BL_BunkerUnit.h"

namespace Mission07TestFile {

namespace {

using namespace CampaignCalls;
using MissionWorld::Append;

// Ends in a separator because the script appends the file name directly, as in the
// Camera_Path01.xml call expected from Init.
const std::string Dir = "Media\\Levels\\level07\\";

// Infantries, Angels and Snipers are left out on purpose: the script makes those groups itself
// through GetOrCreateGroup when it tops up the force.
const List AllGroups = {"MainRussian",
                        "MainChinese",
                        "BTR1",
                        "BTR2",
                        "BridgeSecurity01",
                        "Bridge01Def",
                        "ChineseQorr",
                        "FirstAttack",
                        "HelpGroup01",
                        "Scene01AttackGroup01",
                        "Scene01AttackGroup02",
                        "Scene01DefGroup01",
                        "Scene01TimeGhost",
                        "Scene02TimeGhost",
                        "Scene01AfterGhost",
                        "ChCycled",
                        "RuCycled"};

// Point k gets the number 110 + k, from 111 to 115, apart from the main objectives at 101, 102 and
// 104. A completed number therefore identifies its stage at once.
void NumberObjectives(BLMission07& m) {
    m.m_nObj1 = 101;
    m.m_nObj2 = 102;
    m.m_nObj4 = 104;
    int* points[] = {&m.m_nObjPt1, &m.m_nObjPt2, &m.m_nObjPt3, &m.m_nObjPt4, &m.m_nObjPt5};
    for (int i = 0; i < 5; ++i)
        *points[i] = 111 + i;
}

std::string Ghost(const std::string& point) {
    return "SpawnTimeGhost(3,1," + point + ",-90,0,0,1)";
}
// The first argument is the number of the objective the marker belongs to, so the objective must
// already have been added when the call is made.
std::string Mark(int objective, const std::string& point) {
    return "AddObjectiveMarker(" + std::to_string(objective) + "," + point + ")";
}

// The calls of control-point stage k (1 to 4) when the next objective is
// numbered `given`.
List StageCalls(int k, int given) {
    // Entry k - 1 is the position of point k + 1, the next one to take. StageCalls(1, 7) restarts
    // the countdown, completes 111, adds Level08TaskPt2 and marks 31966 800 27344 for objective 7.
    // There is no entry for k = 5, since no point follows the last.
    const char* markers[] = {"31966 800 27344", "46145 800 6853", "68713 800 24570",
                             "61467 800 46195"};
    return {Timed("FirstObjective"), Done(110 + k),
            Objective("Level08TaskPt" + std::to_string(k + 1), true), Mark(given, markers[k - 1])};
}

// One top-up from start to end: fill the group, place it, bind it, send it forward, then join it
// to the main force. Only the first unit slot is used; the other four are *0. The join comes last
// because it empties the group for the next top-up.
List Reinforcement(const std::string& group, const std::string& units) {
    return {"GetOrCreateGroup(" + group + ",0)",
            "AddUnitsToGroup(" + group + "," + units + " *0 *0 *0 *0)",
            "PlaceGroupToPoint(" + group + ",3576 492 60122)",
            Bind(group, 1, 0),
            AttackMove(group, "17456 600 60137"),
            Join("MainRussian", group)};
}

class Mission07Test : public MissionWorld::Fixture {
protected:
    // The level directory must be set before any test calls Init, which builds the camera path
    // from it.
    Mission07Test() {
        Process.m_iHumansPlayerNumber = 0;
        Process.m_iDemonsPlayerNumber = 1;
        g_GameSettings.LevelDir = Dir;
        Groups(AllGroups);
        for (int i = 1; i <= 5; ++i)
            AddBunker("Bunker0" + std::to_string(i));
        Give("MainRussian", 4); // the hero
        // Five units of type 0 keep the force above the level at which the top-up starts, so tests
        // that arm the countdown get no reinforcement calls mixed into their lists.
        for (int i = 0; i < 5; ++i)
            Give("MainRussian", 0);
    }
    ~Mission07Test() override {
        // The event list, the buildings and the groups outlive the fixture but hold plain pointers
        // into it or to its units. They are emptied here, while the timer and the units still
        // exist, because the members are destroyed right after this body.
        AI->m_EventTimes.clear();
        MissionDoubles::Buildings().clear();
        for (auto& [name, group] : MissionDoubles::Groups())
            group->m_Units.clear();
    }
    // A neutral control point: the application owns it as a live unit.
    void AddBunker(const std::string& name) {
        auto* bunker = new BLBunkerUnit();
        bunker->m_sBuildingName = name;
        bunker->m_iUnitType = 51;
        // Side 2 is neutral, 1 Russian and 0 Chinese. The active state on the next line makes the
        // bunker count as a control point on the map.
        bunker->enCombatSide = 2;
        bunker->SetActiveState(1);
        App.m_Units.push_back(bunker);
        MissionDoubles::Buildings()[name] = bunker;
        Bunkers[name] = bunker;
    }
    // Side 1 belongs to player 0; any other side is given player 1, the neutral 2 as well. An
    // unknown name throws from at() instead of adding an empty entry.
    void Capture(const std::string& name, int side = 1) {
        Bunkers.at(name)->enCombatSide = side;
        Bunkers.at(name)->m_iPlayer = side == 1 ? 0 : 1;
    }
    void Give(const std::string& group, int type, int count = 1) {
        for (int i = 0; i < count; ++i) {
            // The fixture keeps ownership and the group gets only a plain pointer, which stays
            // valid when the vector grows because the unit itself does not move.
            auto unit = std::make_unique<BLUnit>();
            unit->m_iUnitType = type;
            MissionDoubles::Groups().at(group)->m_Units.push_back(unit.get());
            Units.push_back(std::move(unit));
        }
    }
    // Takes the units out of the group only; the objects live on in Units until the fixture is
    // destroyed, so pointers held elsewhere stay valid.
    void Strip(const std::string& group, int type) {
        std::erase_if(MissionDoubles::Groups().at(group)->m_Units,
                      [type](const BLUnit* u) { return u->m_iUnitType == type; });
    }
    // Replaces the whole event list with one timer under the name the level looks up. The
    // reference lets a test set the active, finished and start values directly, without running
    // the clock.
    BLEventTime& Countdown(float period) {
        CountdownTimer.m_sName = "FirstObjective";
        CountdownTimer.m_fTimeEvent = period;
        AI->m_EventTimes = {&CountdownTimer};
        return CountdownTimer;
    }

    // Plain pointers for finding a bunker by name; the application's unit list owns the objects.
    std::map<std::string, BLBunkerUnit*> Bunkers;
    std::vector<std::unique_ptr<BLUnit>> Units;
    BLEventTime CountdownTimer;
};

TEST_F(Mission07Test, InitLoadsTheTransportsAndLocksThePlayersClasses) {
    BLMission07 mission;
    mission.Init();
    // The full order matters here: the groups are put into their transports before the
    // LoadToTransport timer starts, and the camera path begins after that.
    List expected = {"SetMainGroup(MainRussian,0)",
                     "SetMainGroup(MainChinese,1)",
                     Bind("MainChinese", 1, 1),
                     Bind("MainRussian", 1, 0),
                     Bind("BTR1", 1, 0),
                     Bind("BTR2", 1, 0),
                     Bind("BridgeSecurity01", 0, 1),
                     Watch("BridgeSecurity01"),
                     Bind("Bridge01Def", 1, 1),
                     Bind("ChineseQorr", 1, 1),
                     Watch("ChineseQorr"),
                     Event("TwoGreatQorrObj"),
                     "GroupPutIntoTransport(BTR1)",
                     "GroupPutIntoTransport(BTR2)",
                     Timed("LoadToTransport"),
                     "StartCameraPath(" + Dir + "Camera_Path01.xml)",
                     Action("TigrPatrol01"),
                     Action("TigrPatrol02"),
                     Action("TigrPatrol03"),
                     Minerals(2000, 0),
                     "EnableUpgrade(5)",
                     "EnableUpgrade(6)",
                     Minerals(5000, 1)};
    EXPECT_EQ(MissionDoubles::Take(), expected);
    BLPlayer* russian = Process.GetPlayer(0);
    // Upgrades 7 and 11 are locked on the player itself, whereas 5 and 6 appear above as recorded
    // EnableUpgrade calls, so the two kinds have to be checked in different ways.
    EXPECT_FALSE(russian->m_Upgrades[7].IsEnabled);
    EXPECT_FALSE(russian->m_Upgrades[11].IsEnabled);
    for (int type : {0, 1, 2, 8, 10, 11, 14, 15, 19, 20, 21, 22, 23, 24}) {
        EXPECT_FALSE(russian->m_UnitClasses[type].IsEnabled) << type;
        EXPECT_TRUE(russian->m_UnitClasses[type].IsScriptOverlay) << type;
    }
    // Fails only if class 3 is both disabled and overlaid by the script, that is, if the lock
    // reached a class outside the list above.
    EXPECT_TRUE(russian->m_UnitClasses[3].IsEnabled || !russian->m_UnitClasses[3].IsScriptOverlay);
    EXPECT_TRUE(Process.GetPlayer(1)->m_bUnitsMoveTogether);
    EXPECT_FALSE(mission.m_bShowTimer);
    EXPECT_TRUE(mission.m_bShowGG);
    EXPECT_EQ(mission.m_nObj1, -1);
    EXPECT_EQ(mission.m_nObjPt5, -1);
}

TEST_F(Mission07Test, BunkersTakenOutOfOrderWaitForTheStageBefore) {
    BLMission07 mission;
    NumberObjectives(mission);
    // Sets the number the next added objective will get; each addition raises it, so the three
    // stages below are given 7, 8 and 9.
    MissionDoubles::ObjectiveCount() = 7;
    Capture("Bunker02");
    Capture("Bunker03");
    // Points 2 and 3 are held, yet nothing may happen: a stage looks at the flag of the stage
    // before it as well as at its own bunker.
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty());
    EXPECT_FALSE(mission.b_2Bunker);
    // Bunker01 falls: stages 1 to 3 complete in the same update, in order.
    Capture("Bunker01");
    mission.Update();
    // Each stage adds four calls with its completion second, so the completions sit at indices 1,
    // 5 and 9. Only index 1 keeps its prepared number 111; the other two are replaced because the
    // earlier stage has overwritten the field by then.
    List expected = StageCalls(1, 7);
    Append(expected, StageCalls(2, 8));
    Append(expected, StageCalls(3, 9));
    // Stage 2 marks done the objective stage 1 has just given, and so on.
    expected[5] = Done(7);
    expected[9] = Done(8);
    EXPECT_EQ(MissionDoubles::Take(), expected);
    EXPECT_TRUE(mission.b_1Bunker && mission.b_2Bunker && mission.b_3Bunker);
    EXPECT_FALSE(mission.b_4Bunker);
    EXPECT_EQ(mission.m_nObjPt2, 7);
    EXPECT_EQ(mission.m_nObjPt4, 9);
    // Nothing again; a bunker lost later does not undo a stage.
    Capture("Bunker01", 0);
    // Side 0 now holds Bunker01, but the stage flags are kept apart from the present ownership, so
    // the first stage is neither undone nor repeated.
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty());
    EXPECT_TRUE(mission.b_1Bunker);
}

TEST_F(Mission07Test, EachStageRestartsTheCountdownAndGivesTheNextPoint) {
    BLEventTime& countdown = Countdown(60.0f);
    BLMission07 mission;
    NumberObjectives(mission);
    // Pointers to members let the loop reach the objective field of stage k as own[k - 1].
    int BLMission07::*own[] = {&BLMission07::m_nObjPt1, &BLMission07::m_nObjPt2,
                               &BLMission07::m_nObjPt3, &BLMission07::m_nObjPt4};
    for (int k = 1; k <= 4; ++k) {
        // Switched on before each stage so that the stop can be seen. The restart is only recorded
        // by the double and does not set the flag again.
        countdown.m_bActive = true;
        MissionDoubles::ObjectiveCount() = 7;
        // The stage before has just stored 7 in this field; putting back 110 + k makes the
        // completed number match StageCalls again.
        mission.*own[k - 1] = 110 + k; // each stage checked alone
        Capture("Bunker0" + std::to_string(k));
        mission.Update();
        EXPECT_EQ(MissionDoubles::Take(), StageCalls(k, 7)) << k;
        // Stopped, then started again (the start is the recorded call).
        EXPECT_FALSE(countdown.m_bActive) << k;
    }
    EXPECT_EQ(mission.m_nObjPt5, 7);
    // Without the countdown in the level a stage still completes.
    AI->m_EventTimes.clear();
    BLMission07 other;
    NumberObjectives(other);
    MissionDoubles::ObjectiveCount() = 7;
    // Points 2 to 4 go back to the Chinese, leaving only Bunker01. Otherwise the new mission would
    // complete all four stages in its one update.
    for (int k = 2; k <= 4; ++k)
        Capture("Bunker0" + std::to_string(k), 0);
    other.Update();
    EXPECT_EQ(MissionDoubles::Take(), StageCalls(1, 7));
}

TEST_F(Mission07Test, TheFifthStageNeedsBunker05AfterTheFourth) {
    BLEventTime& countdown = Countdown(60.0f);
    BLMission07 mission;
    NumberObjectives(mission);
    // Raising the flags by hand skips the first three stages and their calls, so the fourth is the
    // next one due.
    mission.b_1Bunker = mission.b_2Bunker = mission.b_3Bunker = true;
    MissionDoubles::ObjectiveCount() = 7;
    // Bunker05 before the fourth stage waits.
    Capture("Bunker05");
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty());
    // Back to neutral, so that the update which completes the fourth stage can't go on to the
    // fifth as well.
    Capture("Bunker05", 2);
    Capture("Bunker04");
    countdown.m_bActive = true;
    mission.Update();
    EXPECT_EQ(MissionDoubles::Take(), StageCalls(4, 7));
    EXPECT_FALSE(mission.b_5Bunker) << "Bunker04 does not stand for the fifth point";
    Capture("Bunker05");
    // The fourth stage stopped the countdown; it is switched on again to show that the fifth stops
    // it too. Unlike the others, this stage records no restart and adds no objective.
    countdown.m_bActive = true;
    mission.Update();
    // The last point marks its own objective done; the countdown stops.
    EXPECT_EQ(MissionDoubles::Take(), List{Done(7)});
    EXPECT_TRUE(mission.b_5Bunker);
    EXPECT_FALSE(countdown.m_bActive);
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty());
}

TEST_F(Mission07Test, VictoryNeedsTheLeadersAndEveryControlPointAndRunsOnce) {
    const List victory = {Line("Level08Msg04", 4), Timed("FinalMessage"), Done(101)};
    BLMission07 mission;
    NumberObjectives(mission);
    // With all five stages already done, the updates below make no stage calls and the record
    // holds only what victory adds.
    mission.b_1Bunker = mission.b_2Bunker = mission.b_3Bunker = mission.b_4Bunker =
        mission.b_5Bunker = true;
    for (int i = 1; i <= 5; ++i)
        Capture("Bunker0" + std::to_string(i));
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty()) << "the leaders live";
    // The death of group 7 raises b_QorrDef and completes objective 104, but the win itself waits
    // for an update.
    mission.OnDeadGroup(7);
    EXPECT_EQ(MissionDoubles::Take(), (List{Line("Level08Msg12", SecondSpecial), Done(104)}));
    // One point held by the Chinese: no victory yet.
    Capture("Bunker03", 0);
    // The stage flag for point 3 is still set, so this shows that victory counts the points held
    // now and not the stages passed.
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty());
    Capture("Bunker03");
    mission.Update();
    EXPECT_EQ(MissionDoubles::Take(), victory);
    // Victory lowers b_QorrDef, one of its own conditions, and that keeps the next update from
    // starting it again.
    EXPECT_FALSE(mission.b_QorrDef);
    EXPECT_FALSE(mission.m_bShowGG);
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty());
    // With no control point on the map at all, 0 = 0.
    for (BLUnit* unit : App.m_Units)
        unit->SetActiveState(0);
    // A new mission is needed because the first has used up its victory. No active point is left,
    // so the held count equals the total and the leaders' flag decides alone.
    BLMission07 bare;
    NumberObjectives(bare);
    bare.b_1Bunker = bare.b_2Bunker = bare.b_3Bunker = bare.b_4Bunker = bare.b_5Bunker = true;
    bare.b_QorrDef = true;
    bare.Update();
    EXPECT_EQ(MissionDoubles::Take(), victory);
    bare.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty());
}

TEST_F(Mission07Test, TheTopUpFollowsTheForcesCounts) {
    const struct {
        int Infantry, Angels, Snipers;
        // Top-ups start only below four infantry, which fills them to five: 3 gets 2 more, 1 gets
        // 4, 0 gets 5. Angels and snipers are looked at only then, and each gets four more if
        // fewer than two are left. So 4, 0, 0 asks for nothing, while 1, 0, 0 asks for all three.
        std::vector<std::pair<std::string, std::string>> Groups;
    } cases[] = {
        {4, 0, 0, {}},
        {6, 1, 1, {}},
        {3, 2, 2, {{"Infantries", "RussianInfantry*2"}}},
        {0, 1, 2, {{"Infantries", "RussianInfantry*5"}, {"Angels", "RussianAngel*4"}}},
        {3, 2, 1, {{"Infantries", "RussianInfantry*2"}, {"Snipers", "RussianSniper*4"}}},
        {1,
         0,
         0,
         {{"Infantries", "RussianInfantry*4"},
          {"Angels", "RussianAngel*4"},
          {"Snipers", "RussianSniper*4"}}},
    };
    for (const auto& c : cases) {
        // Clears the fixture's own units in the first round and the previous case's in the later
        // ones; the counts below must be exact.
        Strip("MainRussian", 0);
        Strip("MainRussian", 1);
        Strip("MainRussian", 2);
        Give("MainRussian", 0, c.Infantry);
        // Type 2 is the angels and type 1 the snipers, so the type numbers do not follow the order
        // of the struct's fields.
        Give("MainRussian", 2, c.Angels);
        Give("MainRussian", 1, c.Snipers);
        BLMission07 mission;
        mission.Update();
        EXPECT_TRUE(MissionDoubles::Take().empty()) << "not armed before the landing";
        // The same flag that shows the countdown arms the top-up, so it is tried once before and
        // once after on the same force.
        mission.m_bShowTimer = true;
        mission.Update();
        List expected;
        for (const auto& [group, units] : c.Groups)
            Append(expected, Reinforcement(group, units));
        EXPECT_EQ(MissionDoubles::Take(), expected) << c.Infantry << c.Angels << c.Snipers;
    }
    // A second top-up refills the same groups: the joins freed them.
    BLMission07 mission;
    mission.m_bShowTimer = true;
    Strip("MainRussian", 0);
    // The recorded joins add no units to the main group, so the infantry count is still 0 at the
    // second update and the top-up runs again.
    mission.Update();
    mission.Update();
    const List calls = MissionDoubles::Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "GetOrCreateGroup(Infantries,0)"), 2);
    // With a start position of 0, rfind matches only at the beginning of the text, so this rejects
    // calls that begin with Fatal.
    for (const std::string& call : calls)
        EXPECT_EQ(call.rfind("Fatal", 0), std::string::npos) << call;
}

TEST_F(Mission07Test, TheHerosDeathIsToldOnceAfterTheLanding) {
    BLMission07 mission;
    // The hero is the single unit of type 4. With him gone but the check not yet armed, the update
    // must stay silent, or the line would be heard before the landing.
    Strip("MainRussian", 4);
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty()) << "not armed";
    mission.m_bHeroEnable = true;
    Give("MainRussian", 4);
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty()) << "the hero lives";
    // The line is spoken on the first update without him, and the same update lowers
    // m_bHeroEnable; that flag is what keeps the line from repeating on every later update.
    Strip("MainRussian", 4);
    mission.Update();
    EXPECT_EQ(MissionDoubles::Take(), List{Line("Level08Msg13", 54)});
    mission.Update();
    EXPECT_TRUE(MissionDoubles::Take().empty());
    EXPECT_FALSE(mission.m_bHeroEnable);
}

TEST_F(Mission07Test, TheCountdownAndCounterAreDrawnAfterTheLanding) {
    BLEventTime& countdown = Countdown(60.0f);
    countdown.m_bActive = true;
    countdown.m_fPeriodStart = 10.0f;
    // The period of 60 began at 10 and the clock stands at 25.5, so 44.5 seconds are left; the HUD
    // is given the whole number below, 44.
    Clock(1.0f, 25.5f);
    Capture("Bunker01");
    Capture("Bunker02");
    BLMission07 mission;
    // The HUD's draw counts carry on from earlier draws, so the checks compare against these
    // starting values rather than against zero.
    const int timers = HUD().m_iMissionTimerDraws, counters = HUD().m_iMissionCounterDraws;
    BLMissionShown::Draw(mission);
    EXPECT_EQ(HUD().m_iMissionTimerDraws, timers);
    EXPECT_EQ(HUD().m_iMissionCounterDraws, counters);
    mission.m_bShowTimer = true;
    BLMissionShown::Draw(mission);
    EXPECT_EQ(HUD().m_iMissionTimerDraws, timers + 1);
    EXPECT_EQ(HUD().m_fMissionTimerSeconds, 44.0f);
    EXPECT_EQ(HUD().m_iMissionCounterDraws, counters + 1);
    // The limit is the number of active control points and the value those held by the Russians,
    // here two of five.
    EXPECT_EQ(HUD().m_MissionCounter.Limit, 5);
    EXPECT_EQ(HUD().m_MissionCounter.Value, 2);
    EXPECT_EQ(HUD().m_MissionCounter.LabelKey, "HUDTxtControlPoints");
    EXPECT_FALSE(HUD().m_MissionCounter.AsTime);
    // Past its period (a voice line held it): 0, never below.
    Clock(1.0f, 400.0f);
    // By the sum the remainder would be 60 - (400 - 10) = -330, which must come out as 0.
    EXPECT_EQ(BLMission07::CountdownSecondsLeft(), 0.0f);
    countdown.m_bActive = false;
    // A timer that is not running reports its full period until it is marked finished; only then
    // does it give 0.
    EXPECT_EQ(BLMission07::CountdownSecondsLeft(), 60.0f);
    countdown.m_bFinished = true;
    EXPECT_EQ(BLMission07::CountdownSecondsLeft(), 0.0f);
    // A level without the countdown: the counter alone, no crash.
    AI->m_EventTimes.clear();
    // The timer count stays at one more than the start while the counter's goes to two more, so
    // the two are drawn independently of each other.
    BLMissionShown::Draw(mission);
    EXPECT_EQ(HUD().m_iMissionTimerDraws, timers + 1);
    EXPECT_EQ(HUD().m_iMissionCounterDraws, counters + 2);
}

TEST_F(Mission07Test, EventsDoWhatTheLevelsStoryNeeds) {
    // Event 5 is the one ghost event that also sends help: it binds HelpGroup01, moves it and
    // starts AddHelp01. Numbers 0 and 8 must do nothing.
    RunRows<BLMission07>(&BLMission07::OnEvent,
                         {
                             {1,
                              {Bind("Scene01AttackGroup01", 1, 0),
                               AttackMove("Scene01AttackGroup01", "16800 400 15108"),
                               Bind("Scene01AttackGroup02", 1, 0),
                               AttackMove("Scene01AttackGroup02", "16300 400 17708"),
                               Bind("Scene01DefGroup01", 1, 1), Watch("Scene01DefGroup01"),
                               Bind("Scene01TimeGhost", 1, 1), Watch("Scene01TimeGhost"),
                               Bind("Scene02TimeGhost", 1, 1), Watch("Scene02TimeGhost")}},
                             {2, {Ghost("32000 400 42300")}},
                             {3, {Ghost("29700 400 41880")}},
                             {4, {Ghost("42913 400 8119")}},
                             {5,
                              {Ghost("25290 400 12220"), Bind("HelpGroup01", 0, 0),
                               AttackMove("HelpGroup01", "27690 400 12850"), Timed("AddHelp01")}},
                             {6, {Ghost("42742 400 15430")}},
                             {7, {Line("Level08Msg11", 4), Timed("ObjTwoGreatQorr")}},
                             {0, {}},
                             {8, {}},
                         },
                         "event", NumberObjectives);
}

TEST_F(Mission07Test, DeadGroupsDoWhatTheLevelsStoryNeeds) {
    // Dead group 3 gathers three separate groups into the main force before the cycled attack
    // starts. Dead group 5 only starts the Lose timer, whereas 1 ends the game at once.
    RunRows<BLMission07>(&BLMission07::OnDeadGroup,
                         {
                             {1, {"GameOver(1)"}},
                             {2, {AttackMove("Bridge01Def", "23600 500 39800")}},
                             {3,
                              {Join("MainRussian", "Scene01AttackGroup01"),
                               Join("MainRussian", "Scene01AttackGroup02"),
                               Join("MainRussian", "Scene01AfterGhost"), Timed("CycledAttack")}},
                             {4,
                              {Ghost("12950 6360 13900"), Bind("Scene01AfterGhost", 1, 0),
                               AttackMove("Scene01AfterGhost", "16800 400 15108")}},
                             {5, {Line("Level08Msg06", SecondSpecial), Timed("Lose")}},
                             {6, {Ghost("58580 400 44800")}},
                             {7, {Line("Level08Msg12", SecondSpecial), Done(104)}},
                             {8, {}},
                         },
                         "dead group", NumberObjectives);
}

TEST_F(Mission07Test, TimedEventsDoWhatTheLevelsStoryNeeds) {
    // The move actions are switched off before the transports unload, and the unloaded groups join
    // MainRussian before it is bound and watched. Objective 7 marks all five points at once, while
    // objective 8, added after it, marks only the first.
    List two = {ActionOff("BTR1move"),
                ActionOff("BTR2move"),
                "GroupUnloadTransports(BTR1)",
                "GroupUnloadTransports(BTR2)",
                Join("MainRussian", "BTR1"),
                Join("MainRussian", "BTR2"),
                Bind("MainRussian", 1, 0),
                Watch("MainRussian"),
                Event("Scene01"),
                Line("Level08Msg08", FirstSpecial),
                Objective("Level08Task01", true),
                Mark(7, "15697 800 15886"),
                Mark(7, "31966 800 27344"),
                Mark(7, "46145 800 6853"),
                Mark(7, "68713 800 24570"),
                Mark(7, "61467 800 46195"),
                Objective("Level08TaskPt1", true),
                Mark(8, "15697 800 15886"),
                Timed("Message02"),
                Timed("ThirdObjective")};
    for (const char* trap : {"Trap01", "Trap02", "Trap03", "Trap04", "Trap05"})
        two.push_back(Event(trap));
    // Timers 6 and 7 are not in this table: 6 is tried below, after timer 2 has run, and 7 has a
    // test of its own.
    RunRows<BLMission07>(
        &BLMission07::OnTimer,
        {
            {1,
             {Action("BTR1move"), Action("BTR2move"), Timed("UnloadFromTransport"),
              Bind("FirstAttack", 0, 1), AttackMove("FirstAttack", "19950 462 53020"),
              Line("Level08Msg01", FirstSpecial), Timed("Message01")}},
            {2, two, &BLMission07::m_nObj1},
            {3, {Timed("Lose")}},
            {4, {"GameOver(0)"}},
            {5, {"GameOver(1)"}},
            {9, {Line("Level08Msg07", 4)}},
            {10, {Line("Level08Msg02", SecondSpecial), Timed("FirstObjective")}},
            {11, {Line("Level08Msg09", SecondSpecial), Timed("Victory")}},
            {12,
             {Line("Level08Msg10", SecondSpecial), Objective("Level08Task04", true)},
             &BLMission07::m_nObj4},
            {8, {}},
            {13, {}},
        },
        "timer", NumberObjectives);
    // Timer 2's state: the objectives, the countdown shown, the hero check.
    BLMission07 mission;
    // Timer 2 adds two objectives, so the main one takes 7 and the first control point takes 8.
    MissionDoubles::ObjectiveCount() = 7;
    mission.OnTimer(2);
    EXPECT_EQ(mission.m_nObjPt1, 8);
    EXPECT_TRUE(mission.m_bShowTimer);
    EXPECT_TRUE(mission.m_bHeroEnable);
    // The second pointer keeps the group that received the last join, the first the group that was
    // absorbed; the joins of the landing leave MainRussian in it.
    EXPECT_EQ(mission.m_pGroup2, MissionDoubles::Groups().at("MainRussian").get());
    // The help joins the force the landing joined into.
    MissionDoubles::Take();
    mission.OnTimer(6);
    EXPECT_EQ(MissionDoubles::Take(), List{Join("MainRussian", "HelpGroup01")});
    EXPECT_EQ(mission.m_pGroup1, MissionDoubles::Groups().at("HelpGroup01").get());
}

TEST_F(Mission07Test, CycledWavesJoinTheSurvivorsAndRefillBothGroups) {
    // For each side the survivors of the last wave join the main group first, which frees the name
    // for the refill. A wave is 12 + 8 + 1 + 2 = 23 Chinese units and 6 + 6 + 1 + 2 + 1 = 16
    // Russian ones.
    const List wave = {Join("MainChinese", "ChCycled"),
                       "GetOrCreateGroup(ChCycled,1)",
                       "AddUnitsToGroup(ChCycled,ChineseInfantry*12 ChineseGrenade*8 "
                       "ChineseFlametank*1 ChineseTurtle*2 *0)",
                       "PlaceGroupToSpawnPoint(ChCycled,SP_CH_01)",
                       Bind("ChCycled", 1, 1),
                       AttackMove("ChCycled", "3851 600 8133"),
                       Join("MainRussian", "RuCycled"),
                       "GetOrCreateGroup(RuCycled,0)",
                       "AddUnitsToGroup(RuCycled,RussianInfantry*6 RussianSniper*6 "
                       "RussianT34*1 RussianTOS*2 RussianMedic*1)",
                       "PlaceGroupToSpawnPoint(RuCycled,SP_RU_01)",
                       Bind("RuCycled", 1, 0),
                       AttackMove("RuCycled", "73654 500 35276")};
    BLMission07 mission;
    mission.OnTimer(7);
    EXPECT_EQ(MissionDoubles::Take(), wave);
    // Run twice on one mission, because the refill depends on the first wave having been joined
    // away; the calls must be identical.
    mission.OnTimer(7);
    EXPECT_EQ(MissionDoubles::Take(), wave) << "the second wave refills the same groups";
    // The last join was into the Russian main group.
    EXPECT_EQ(mission.m_pGroup2, MissionDoubles::Groups().at("MainRussian").get());
}

TEST_F(Mission07Test, ASaveInTheMiddleRestoresEveryVariable) {
    BLMission07 mission;
    // Numbering from 3 makes the restored values easy to follow: timer 2 gives the main objective
    // 3 and point 1 number 4, stage 1 gives point 2 number 5, and stage 2 gives point 3 number 6.
    MissionDoubles::ObjectiveCount() = 3;
    mission.OnTimer(2);
    Capture("Bunker01");
    Capture("Bunker02");
    mission.Update();
    mission.OnDeadGroup(7);
    mission.OnTimer(12);
    // Changed by hand so that the saved value differs from the one timer 2 left, and no two of the
    // flags are tied to the same step.
    mission.m_bHeroEnable = false;
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    doc->SetRoot(doc->CreateNode("Mission"));
    mission.SaveState(doc->GetRoot("Mission"));
    MissionDoubles::Take();
    BLMission07 loaded;
    loaded.LoadState(doc->GetRoot("Mission")->FindChild("MissionState"));
    // Two null pointers would also compare equal, so the saved group has to be a real one for the
    // next checks to mean something.
    ASSERT_NE(mission.m_pGroup2, nullptr);
    EXPECT_EQ(loaded.m_pGroup1, mission.m_pGroup1);
    EXPECT_EQ(loaded.m_pGroup2, mission.m_pGroup2);
    // A variable added to the saved state needs an entry in one of these two arrays; the index
    // printed on failure tells which entry was not restored.
    const bool BLMission07::*flags[] = {
        &BLMission07::m_bShowTimer, &BLMission07::m_bShowGG, &BLMission07::m_bHeroEnable,
        &BLMission07::b_QorrDef,    &BLMission07::b_1Bunker, &BLMission07::b_2Bunker,
        &BLMission07::b_3Bunker,    &BLMission07::b_4Bunker, &BLMission07::b_5Bunker};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(loaded.*flags[i], mission.*flags[i]) << i;
    const int BLMission07::*ints[] = {&BLMission07::m_nObj1,   &BLMission07::m_nObj2,
                                      &BLMission07::m_nObj4,   &BLMission07::m_nObjPt1,
                                      &BLMission07::m_nObjPt2, &BLMission07::m_nObjPt3,
                                      &BLMission07::m_nObjPt4, &BLMission07::m_nObjPt5};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(loaded.*ints[i], mission.*ints[i]) << i;
    EXPECT_EQ(loaded.m_nObjPt3, 6);
    // The run goes on the same: the third point completes the next stage
    // with the restored objective, and victory follows.
    Capture("Bunker03");
    // Stages 1 and 2 are restored as done, so this update goes straight to stage 3. Its completion
    // is the second call, after the countdown restart, and carries the restored number 6.
    loaded.Update();
    const List calls = MissionDoubles::Take();
    // An assertion, not an expectation, because the next line reads index 1 and would run past the
    // end of a shorter list.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[1], Done(6));
    EXPECT_TRUE(loaded.b_3Bunker);
}

TEST(Mission07Texts, EveryShownKeyIsInTheTemplatesFile) {
    // This level's keys carry the number 08, not 07. The messages run from 1 to 15 without 5 and
    // 14, which makes thirteen, and each of the five control points has a task text of its own.
    std::vector<std::string> keys = {"Level08Task01", "Level08Task04", "HUDTxtControlPoints"};
    MissionWorld::Append(keys, MissionWorld::NumberedKeys("Level08Msg%02d", 1, 15, {5, 14}));
    MissionWorld::Append(keys, MissionWorld::NumberedKeys("Level08TaskPt%d", 1, 5));
    MissionWorld::ExpectKeysInTemplates(keys);
}

} // namespace

} // namespace Mission07TestFile
