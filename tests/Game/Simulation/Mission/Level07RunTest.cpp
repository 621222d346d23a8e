// The seventh campaign level headless with all real services: it loads with
// its own script and no fatal report, the transports land the force and the
// countdown starts, and a test driver plays it to its victory (the five
// control points taken in turn, the Chinese leaders destroyed), which opens
// level08, and to its defeat (the countdown runs out).
#include "Game/Simulation/Mission/CampaignRun.h"

#include "Simulation/Core/BL_Group.h"
#include "Missions/Campaign/BL_Mission07.h"
#include "UI/Frame/BL_GameUI.h"
#include "Simulation/Match/BL_Objectives.h"

namespace {

class Level07RunTest : public CampaignRun::Fixture {
protected:
    bool Start() { return Fixture::Start("level07", 7); }
    static BLMission07* Mission() { return dynamic_cast<BLMission07*>(g_pBLMission); }

    // One soldier of the landed force takes the bunker.
    static bool Capture(const std::string& building) {
        auto* bunker = dynamic_cast<BLBunkerUnit*>(g_pBLAI->FindBuildingByName(building));
        if (!bunker)
            return false;
        for (BLUnit* unit : Members("MainRussian"))
            if (unit->m_iUnitType == 0 && !unit->m_pBunker && bunker->TryLoadUnit(unit))
                return true;
        return false;
    }
};

TEST_F(Level07RunTest, LoadsWithItsScriptLandsTheForceAndStartsTheCountdown) {
    ASSERT_TRUE(Start());
    BLMission07* mission = Mission();
    ASSERT_NE(mission, nullptr);
    EXPECT_NE(App.m_CameraPath.m_strFileName.find("Camera_Path01.xml"), std::string::npos);
    EXPECT_TRUE(WatchActive("ChineseQorr"));
    EXPECT_TRUE(WatchActive("BridgeSecurity01"));
    EXPECT_TRUE(EventActive("TwoGreatQorrObj"));
    EXPECT_TRUE(TimedActive("LoadToTransport"));
    ASSERT_TRUE(RunUntil([mission] { return mission->m_bShowTimer; }, 200));
    EXPECT_TRUE(WatchActive("MainRussian"));
    EXPECT_TRUE(EventActive("Trap05"));
    // The transports and their infantry joined the force.
    const BLGroup* force = g_pBLAI->FindGroup("MainRussian");
    ASSERT_NE(force, nullptr);
    EXPECT_GE(force->m_Units.size() + force->m_SecondUnits.size(), 19u);
    EXPECT_TRUE(g_pBLAI->FindGroup("BTR1")->m_Units.empty());
    // "Удержать контрольные точки" ("Захватите пять контрольных точек ...")
    // shows the five points it asks for; the first point's task its own.
    const BLUIObjective* main = g_pBLGameUI->GetObjective(mission->m_nObj1);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->m_vMarkers.size(), 5u);
    const BLUIObjective* first = g_pBLGameUI->GetObjective(mission->m_nObjPt1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_vMarkers.size(), 1u);
    ASSERT_TRUE(RunUntil([] { return TimedActive("FirstObjective"); }, 80));
    EXPECT_GT(BLMission07::CountdownSecondsLeft(), 50.0f);
    EXPECT_FALSE(Over());
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

TEST_F(Level07RunTest, DriverReachesVictoryWhichOpensLevel08) {
    ASSERT_TRUE(Start());
    BLMission07* mission = Mission();
    ASSERT_NE(mission, nullptr);
    ASSERT_TRUE(RunUntil([] { return TimedActive("FirstObjective"); }, 300));
    bool BLMission07::*stages[] = {&BLMission07::b_1Bunker, &BLMission07::b_2Bunker,
                                   &BLMission07::b_3Bunker, &BLMission07::b_4Bunker,
                                   &BLMission07::b_5Bunker};
    for (int k = 1; k <= 5; ++k) {
        ASSERT_TRUE(Capture("Bunker0" + std::to_string(k))) << k;
        ASSERT_TRUE(RunUntil([mission, &stages, k] { return mission->*stages[k - 1]; }, 12)) << k;
    }
    EXPECT_EQ(BLScript::CountCapturedNeutralBunkers(), 5);
    EXPECT_FALSE(TimedActive("FirstObjective")) << "no point left to race for";
    EXPECT_FALSE(Over());
    BLScript::GroupKill("ChineseQorr");
    ASSERT_TRUE(RunUntil(Over, 120));
    EXPECT_FALSE(mission->m_bShowGG);
    EXPECT_EQ(g_GameSettings.g_NumLevelsAccessible, 8);
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

// "Уничтожить Корров" ("Найдите и уничтожьте двух великих Корров") comes
// when the force nears the leaders; destroyed before that, they complete it
// as soon as it is given.
TEST_F(Level07RunTest, LeadersDestroyedBeforeTheirTaskCompleteIt) {
    ASSERT_TRUE(Start());
    BLMission07* mission = Mission();
    ASSERT_NE(mission, nullptr);
    ASSERT_TRUE(RunUntil([mission] { return mission->m_bShowTimer; }, 200));
    BLScript::GroupKill("ChineseQorr");
    ASSERT_TRUE(RunUntil([mission] { return mission->b_QorrDef; }, 20));
    EXPECT_LT(mission->m_nObj4, 0);
    Place("MainRussian", 61500.0f, 43500.0f);
    ASSERT_TRUE(RunUntil([mission] { return mission->m_nObj4 >= 0; }, 60));
    RunUntil([] { return false; }, 2);
    const BLUIObjective* task = g_pBLGameUI->GetObjective(mission->m_nObj4);
    ASSERT_NE(task, nullptr);
    EXPECT_TRUE(BLObjectives::Get(mission->m_nObj4)->IsDone);
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

TEST_F(Level07RunTest, DriverReachesDefeatWhenTheCountdownRunsOut) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(RunUntil([] { return TimedActive("FirstObjective"); }, 300));
    ASSERT_FALSE(Over());
    // Five minutes of countdown, then the timed event Lose.
    ASSERT_TRUE(RunUntil(Over, 1300));
    EXPECT_TRUE(TimedFinished("FirstObjective"));
    EXPECT_EQ(g_GameSettings.g_NumLevelsAccessible, 7);
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

} // namespace
