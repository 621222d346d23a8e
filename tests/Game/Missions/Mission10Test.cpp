// The tenth campaign level's script against the recording doubles: its
// set-up, the control points counted on the logic tick over a world of
// bunkers, the victory step, every numbered handler of the level and the
// saved state.
#include <gtest/gtest.h>

#include <memory>

#include "App/Shell/BL_MissionShown.h"
#include "Foundation/Data/TXMLDoc.h"
#include "Game/Missions/CampaignCalls.h"
#include "Game/Missions/LateCampaignCalls.h"
#include "Simulation/Core/BL_Group.h"
#include "Missions/Campaign/BL_Mission10.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/HUD/BL_HUDInterface.h"
#include "Units/Types/BL_BunkerUnit.h"

namespace Mission10TestFile {

namespace {

using namespace CampaignCalls;
using LateCampaignCalls::Mark;

// Places bunker units in the application's list, changes who holds them and checks what the
// mission makes of it. Update counts the points not yet held, announces changes and tests for
// victory, while Draw only shows the last count, so Frame runs them in that order. m_bShowTimer
// gates both, and m_bLetsGo, m_bAllPoints and m_bBaseDestroyed remember which steps have happened.
// The remaining tests compare Init and the numbered handlers with fixed call lists and take the
// state through a save.
const List AllGroups = {"MainRussian", "MainChinese",    "RussianBase",
                        "ChineseBase", "ChineseFactory", "ChineseHelipad",
                        "FactoryFrom", "HelipadFrom",    "ConqBunker_01"};

// Humans and Neutrals are combat sides, not player numbers. Hold pairs side 1 with player 0, and
// side 2 with player -1, meaning no player.
constexpr int NeutralBunker = 51, Humans = 1, Neutrals = 2;

// Numbers well away from those given to new objectives, so Done(102) in an expected list can only
// come from m_nObj2.
void NumberObjectives(BLMission10& m) {
    m.m_nObj1 = 101, m.m_nObj2 = 102, m.m_nObj3 = 103, m.m_nObj4 = 104;
}

// Expected once per mission, on the first tick that finds exactly one point held.
const List FirstPoint = {Line("Level10Msg03", SecondSpecial), Timed("Message03"),
                         Minerals(3000, 1)};
// Expected each time the last missing point is taken, including the 4000 minerals.
const List AllPoints = {Line("Level10Msg02", SecondSpecial), Done(101), Minerals(4000, 1)};
// Reopens the first objective. The 0 marks it as not done, so the call is written out instead of
// using Done.
const List PointLost = {"SetObjectiveDone(101,0)", Line("Level10Msg07", FirstSpecial),
                        Timed("Message04")};
// Follows AllPoints in the same tick if the base has already been destroyed.
const List Victory = {Line("Level10Msg05", 4), Timed("Victory")};

// The point units belong to the application once they are in its list; the fixture keeps plain
// pointers only to change their holder.
class Mission10Test : public MissionWorld::Fixture {
protected:
    Mission10Test() {
        Process.m_iHumansPlayerNumber = 0;
        Process.m_iDemonsPlayerNumber = 1;
        Groups(AllGroups);
    }
    // The Init test registers the address of a local bunker, which must not stay in the shared
    // map.
    ~Mission10Test() override { MissionDoubles::Buildings().clear(); }
    // Control points on the map, none held.
    void Points(int count) {
        // Type and active state are set here for the mission's count, and the holder is left to
        // Hold. Calling Points again would add further points.
        for (int i = 0; i < count; ++i) {
            auto* point = new BLUnit();
            point->m_iUnitType = NeutralBunker;
            point->m_iActiveState = 3;
            App.m_Units.push_back(point);
            Bunkers.push_back(point);
        }
        Hold(0);
    }
    // The first n points are the player's, the others neutral.
    void Hold(int n) {
        // With three points, Hold(2) gives indices 0 and 1 to the player and makes index 2
        // neutral. An n above the number of points holds all of them.
        for (std::size_t i = 0; i < Bunkers.size(); ++i) {
            const bool held = static_cast<int>(i) < n;
            Bunkers[i]->enCombatSide = held ? Humans : Neutrals;
            Bunkers[i]->m_iPlayer = held ? 0 : -1;
        }
    }
    // The calls of a logic tick and the drawn frame after it.
    List Frame(BLMission10& mission) {
        // Update comes first, so the counter drawn in the same frame already shows the new count.
        mission.Update();
        BLMissionShown::Draw(mission);
        return MissionDoubles::Take();
    }
    std::vector<BLUnit*> Bunkers; // the application's
};

// One objective gets five markers, all with number 0. The send order for ConqBunker_01 appears
// only because a building called Bunker_01 is registered.
TEST_F(Mission10Test, InitStartsTheComputerAndSendsTheGarrisonIntoItsBunker) {
    BLBunkerUnit bunker;
    bunker.m_sBuildingName = "Bunker_01";
    bunker.m_iUnitKind = BLUnitKind::Bunker;
    MissionDoubles::Buildings()["Bunker_01"] = &bunker;
    BLMission10 mission;
    mission.Init();
    const List expected = {"SetMainGroup(MainRussian,0)",
                           "SetMainGroup(MainChinese,1)",
                           Bind("MainChinese", 1, 1),
                           Bind("MainRussian", 1, 0),
                           Bind("RussianBase", 1, 0),
                           Watch("RussianBase"),
                           Bind("ChineseBase", 1, 1),
                           Watch("ChineseBase"),
                           Bind("ChineseFactory", 1, 1),
                           Watch("ChineseFactory"),
                           Bind("ChineseHelipad", 1, 1),
                           Watch("ChineseHelipad"),
                           Bind("FactoryFrom", 1, 1),
                           Bind("HelipadFrom", 1, 1),
                           Line("Level10Msg01", SecondSpecial),
                           Objective("Level10Task01", true),
                           Mark(0, "55000 600 55000"),
                           Mark(0, "25000 600 50000"),
                           Mark(0, "50000 600 25000"),
                           Mark(0, "30000 600 30000"),
                           Mark(0, "40000 600 44000"),
                           Bind("ConqBunker_01", 0, 1),
                           Send("ConqBunker_01", "Bunker_01"),
                           Timed("Message02"),
                           Timed("Cycle5min"),
                           Timed("Secondary"),
                           Minerals(7000, 1),
                           Minerals(4000, 0)};
    EXPECT_EQ(MissionDoubles::Take(), expected);
    EXPECT_EQ(mission.m_nObj1, 0);
    EXPECT_TRUE(mission.m_bShowTimer);
    EXPECT_TRUE(mission.m_bLetsGo);
    // The starting value, not a count: Init leaves counting to the first Update, and there are no
    // points on this map at all.
    EXPECT_EQ(mission.m_iPointsCount, 5);
    EXPECT_FALSE(Process.GetPlayer(0)->m_Upgrades[11].IsEnabled);
    // No bunker of that name: the garrison stays where it is.
    MissionDoubles::Buildings().clear();
    BLMission10 other;
    other.Init();
    const List calls = MissionDoubles::Take();
    // Only the send order is looked for, as the rest of the list was compared above.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), Send("ConqBunker_01", "Bunker_01")), 0);
    // A missing bunker is tolerated and must not raise a fatal error.
    EXPECT_EQ(UnitWorld::Fatals().size(), 0u);
}

// With nothing to hold, zero points are missing, so the all-points condition is true from the
// start.
TEST_F(Mission10Test, WithoutControlPointsTheAllPointsStepComesOnTheFirstFrame) {
    BLMission10 mission;
    NumberObjectives(mission);
    BLMissionShown::Draw(mission);
    EXPECT_TRUE(MissionDoubles::Take().empty()) << "the logic waits for Init";
    // Stands in for Init, which sets this flag, without recording Init's long list of calls. Other
    // tests here do the same.
    mission.m_bShowTimer = true;
    const int draws = HUD().m_iMissionCounterDraws;
    EXPECT_EQ(Frame(mission), AllPoints);
    EXPECT_EQ(mission.m_iPointsCount, 0);
    EXPECT_TRUE(mission.m_bAllPoints);
    ASSERT_EQ(HUD().m_iMissionCounterDraws, draws + 1);
    EXPECT_EQ(HUD().m_MissionCounter.Limit, 0);
    EXPECT_EQ(HUD().m_MissionCounter.Value, 0);
    EXPECT_EQ(HUD().m_MissionCounter.LabelKey, "HUDTxtControlPoints");
    EXPECT_FALSE(HUD().m_MissionCounter.AsTime);
    // m_bAllPoints is now set, so the step is not repeated while all points stay held.
    EXPECT_TRUE(Frame(mission).empty());
}

// The points are counted and announced on the logic tick: drawn frames alone
// (a faster frame rate, or the overlay switched off) change nothing.
TEST_F(Mission10Test, ThePointsRunOnTheLogicTickNotOnDrawnFrames) {
    Points(2);
    BLMission10 mission;
    NumberObjectives(mission);
    mission.m_bShowTimer = true;
    Hold(2);
    for (int frame = 0; frame < 3; ++frame)
        BLMissionShown::Draw(mission);
    EXPECT_TRUE(MissionDoubles::Take().empty());
    EXPECT_FALSE(mission.m_bAllPoints);
    // 5 is the value a new mission starts with. Two points exist and both are held, so any count
    // would have made it 0.
    EXPECT_EQ(mission.m_iPointsCount, 5) << "not counted yet";
    mission.Update();
    EXPECT_EQ(MissionDoubles::Take(), AllPoints);
    EXPECT_TRUE(mission.m_bAllPoints);
    // The field counts missing points, so 0 means all are held.
    EXPECT_EQ(mission.m_iPointsCount, 0);
}

// The first-point step asks for exactly one held point at the time of a tick. Going from none to
// two between ticks skips it, and m_bLetsGo stays true, leaving the step still to come.
TEST_F(Mission10Test, TwoPointsInOneFrameNeverGiveTheFirstPointStep) {
    Points(3);
    BLMission10 mission;
    NumberObjectives(mission);
    mission.m_bShowTimer = true;
    EXPECT_TRUE(Frame(mission).empty());
    EXPECT_EQ(HUD().m_MissionCounter.Value, 3);
    Hold(2);
    EXPECT_TRUE(Frame(mission).empty());
    // Three points less two held leaves one missing.
    EXPECT_EQ(mission.m_iPointsCount, 1);
    Hold(3);
    EXPECT_EQ(Frame(mission), AllPoints);
    EXPECT_TRUE(mission.m_bLetsGo);
    // Back to exactly one held: the first point's step comes then, once.
    Hold(1);
    // Both steps fall into this one tick: exactly one point is held for the first time, and the
    // complete set has been lost. The first point's calls come before those of the loss.
    List expected = FirstPoint;
    MissionWorld::Append(expected, PointLost);
    EXPECT_EQ(Frame(mission), expected);
    Hold(0);
    Frame(mission);
    Hold(1);
    // Silent on both counts, because the first-point step is used up and the loss is announced
    // only after all points were held.
    EXPECT_TRUE(Frame(mission).empty());
}

// m_bAllPoints is set on taking the last point and cleared on losing it, so each round brings the
// full step and its minerals again. The first point's step stays out of the rounds because it was
// used up before them.
TEST_F(Mission10Test, LosingAndRetakingTheLastPointPaysEachTime) {
    Points(2);
    BLMission10 mission;
    NumberObjectives(mission);
    mission.m_bShowTimer = true;
    Hold(1);
    EXPECT_EQ(Frame(mission), FirstPoint);
    for (int round = 0; round < 3; ++round) {
        Hold(2);
        EXPECT_EQ(Frame(mission), AllPoints) << round;
        EXPECT_TRUE(Frame(mission).empty());
        Hold(1);
        EXPECT_EQ(Frame(mission), PointLost) << round;
        EXPECT_FALSE(mission.m_bAllPoints);
    }
}

// The destroyed base and the complete set of points may come in either order. OnDeadGroup(3) only
// completes its objective and leaves the decision to a later Update.
TEST_F(Mission10Test, VictoryNeedsTheDestroyedBaseAndEveryPoint) {
    Points(2);
    BLMission10 mission;
    NumberObjectives(mission);
    mission.m_bShowTimer = true;
    mission.OnDeadGroup(3);
    EXPECT_EQ(MissionDoubles::Take(), List{Done(102)});
    EXPECT_TRUE(Frame(mission).empty()) << "no point held yet";
    Hold(2);
    List expected = AllPoints;
    MissionWorld::Append(expected, Victory);
    EXPECT_EQ(Frame(mission), expected);
    // Victory clears the flag that gates both counting and drawing. That is why giving up a point
    // afterwards brings no loss message.
    EXPECT_FALSE(mission.m_bShowTimer);
    // The counter is no longer drawn, and the step does not come again.
    const int draws = HUD().m_iMissionCounterDraws;
    Hold(1);
    EXPECT_TRUE(Frame(mission).empty());
    EXPECT_EQ(HUD().m_iMissionCounterDraws, draws);
    // All points first, the base afterwards: the next frame wins.
    BLMission10 other;
    NumberObjectives(other);
    other.m_bShowTimer = true;
    Hold(2);
    EXPECT_EQ(Frame(other), AllPoints);
    other.OnDeadGroup(3);
    MissionDoubles::Take();
    EXPECT_EQ(Frame(other), Victory);
}

// Saved with the base destroyed and one of two points held, so m_bBaseDestroyed has to survive:
// group 3 will not be reported a second time in this test.
TEST_F(Mission10Test, AGameSavedBetweenTheBaseAndTheVictoryStepCanStillBeWon) {
    Points(2);
    BLMission10 mission;
    NumberObjectives(mission);
    mission.m_bShowTimer = true;
    Hold(1);
    Frame(mission);
    mission.OnDeadGroup(3);
    // Fills m_nObj3 and m_nObj4, so the save holds objective numbers the mission gave itself
    // beside those set by NumberObjectives.
    mission.OnTimer(10);
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    doc->SetRoot(doc->CreateNode("Mission"));
    mission.SaveState(doc->GetRoot("Mission"));
    MissionDoubles::Take();
    BLMission10 loaded;
    loaded.LoadState(doc->GetRoot("Mission")->FindChild("MissionState"));
    EXPECT_TRUE(loaded.m_bShowTimer);
    // Already used up by the frame with one point held. If it came back true, the first-point step
    // could be paid again after loading.
    EXPECT_FALSE(loaded.m_bLetsGo);
    EXPECT_FALSE(loaded.m_bAllPoints);
    EXPECT_TRUE(loaded.m_bBaseDestroyed);
    // Two points less the one held.
    EXPECT_EQ(loaded.m_iPointsCount, 1);
    const int BLMission10::*objectives[] = {&BLMission10::m_nObj1, &BLMission10::m_nObj2,
                                            &BLMission10::m_nObj3, &BLMission10::m_nObj4};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(loaded.*objectives[i], mission.*objectives[i]) << i;
    Hold(2);
    List expected = AllPoints;
    MissionWorld::Append(expected, Victory);
    // Done(101) in this list also shows that the loaded mission uses the saved number, since
    // NumberObjectives was never called on it.
    EXPECT_EQ(Frame(loaded), expected);
}

// The limit is exclusive: 1500 orders nothing and 1501 orders two tanks. The mission is the same
// throughout, so the order depends on the current minerals and not on earlier calls.
TEST_F(Mission10Test, TimerNineOrdersFlameTanksOnlyAboveTheReserve) {
    BLMission10 mission;
    for (const auto& [minerals, orders] : {std::pair{0, false}, std::pair{1500, false},
                                           std::pair{1501, true}, std::pair{9000, true}}) {
        Process.GetPlayer(1)->SetMinerals(minerals);
        mission.OnTimer(9);
        EXPECT_EQ(MissionDoubles::Take(),
                  orders ? List{"OrderUnit(2,ChineseHelipad,ChineseFlametank,HelipadFrom)"}
                         : List{})
            << minerals;
    }
    // Puts the computer player back to nothing. The timer table expects timer 9 to order nothing,
    // which holds only up to 1500 minerals.
    Process.GetPlayer(1)->SetMinerals(0);
}

// Timer 9's empty row depends on low minerals, and timer 10 opens two objectives, of which a row
// can name only one member. The other is checked after the table.
TEST_F(Mission10Test, TimedEventsDoWhatTheLevelsStoryNeeds) {
    RunRows<BLMission10>(
        &BLMission10::OnTimer,
        {
            {1, {Line("Level10Msg14", SecondSpecial), "GameOver(0)"}},
            {2, {"GameOver(1)"}},
            {3,
             {Line("Level10Msg06", SecondSpecial), Objective("Level10Task02", true),
              Mark(7, "70000 600 70000"), Mark(7, "74000 600 66000")},
             &BLMission10::m_nObj2},
            {4, {Line("Level10Msg15", 4), Timed("Message02_2")}},
            {5, {Line("Level10Msg12", 4), Timed("SayDestroy")}},
            {6, {Line("Level10Msg13", SecondSpecial)}},
            {7, {Line("Level10Msg16", SecondSpecial), Timed("Message02_3")}},
            {8, {Line("Level10Msg11", 4)}},
            {9, {}},
            {10,
             {Line("Level10Msg17", FirstSpecial), Objective("Level10Task03", false),
              Mark(7, "62000 600 73000"), Objective("Level10Task04", false),
              Mark(8, "73000 600 60000"), Mark(8, "75000 600 56000")},
             &BLMission10::m_nObj3},
            {0, {}},
            {11, {}},
        },
        "timer", NumberObjectives);
    // Timer 10's second objective comes right after the first.
    BLMission10 mission;
    // Sets the number the next objective will get. Timer 10 then stores 7 in m_nObj3 and 8 in
    // m_nObj4.
    MissionDoubles::ObjectiveCount() = 7;
    mission.OnTimer(10);
    EXPECT_EQ(mission.m_nObj4, 8);
}

// Group 3 records nothing but the finished objective, because victory is left to Update. Groups 4
// and 5 complete the two objectives that timer 10 opens. Rows 0 and 6 lie just outside the handled
// numbers.
TEST_F(Mission10Test, DeadGroupsDoWhatTheLevelsStoryNeeds) {
    RunRows<BLMission10>(&BLMission10::OnDeadGroup,
                         {
                             {1, {"GameOver(1)"}},
                             {2, {Line("Level10Msg04", SecondSpecial), Timed("Lose")}},
                             {3, {Done(102)}},
                             {4, {Hint("Level10Msg18"), Done(103)}},
                             {5, {Hint("Level10Msg19"), Done(104)}},
                             {0, {}},
                             {6, {}},
                         },
                         "dead group", NumberObjectives);
}

// Also checks the label under which the control point counter is drawn, which comes from the same
// file.
TEST(Mission10Texts, EveryShownKeyIsInTheTemplatesFile) {
    std::vector<std::string> keys = {"HUDTxtControlPoints"};
    // Numbers 1 to 19 without 8, 9 and 10, so sixteen messages are looked up.
    MissionWorld::Append(keys, MissionWorld::NumberedKeys("Level10Msg%02d", 1, 19, {8, 9, 10}));
    MissionWorld::Append(keys, MissionWorld::NumberedKeys("Level10Task%02d", 1, 4));
    MissionWorld::ExpectKeysInTemplates(keys);
}

} // namespace

} // namespace Mission10TestFile
