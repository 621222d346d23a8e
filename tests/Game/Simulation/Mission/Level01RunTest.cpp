// The first campaign level headless with all real services: it loads with its
// own script and no fatal report, the opening runs, and a test driver plays it
// to its victory (both base bunkers manned, the defence timed out, the main
// group at the escape point), which opens level02, and to its defeat (Ivan's
// squad wiped out).
#include "Game/Simulation/Mission/CampaignRun.h"

#include "Simulation/Core/BL_EventTime.h"
#include "Simulation/Core/BL_Trigger.h"
#include "Missions/Campaign/BL_Mission01.h"

namespace {

class Level01RunTest : public CampaignRun::Fixture {
protected:
    bool Start() { return Fixture::Start("level01", 1); }
};

TEST_F(Level01RunTest, LoadsWithItsScriptAndPlaysTheOpening) {
    ASSERT_TRUE(Start());
    EXPECT_NE(dynamic_cast<BLMission01*>(g_pBLMission), nullptr);
    EXPECT_TRUE(TimedActive("End_C_Move"));
    EXPECT_TRUE(EventActive("SelHero"));
    // The opening flight is the level's own file, all three points of it.
    EXPECT_NE(App.m_CameraPath.m_strFileName.find("level01"), std::string::npos)
        << App.m_CameraPath.m_strFileName;
    EXPECT_NE(App.m_CameraPath.m_strFileName.find("Camera_Path_0.xml"), std::string::npos);
    EXPECT_EQ(App.m_CameraPath.m_Points.size(), 3u);
    ASSERT_NE(g_pBLAI->FindDeadGroup("DG_ivan_main"), nullptr);
    EXPECT_TRUE(g_pBLAI->FindDeadGroup("DG_ivan_main")->m_bActive);
    // The opening dialogue and the first hint come and go without a fatal report.
    EXPECT_TRUE(
        RunUntil([] { return !TimedActive("Speaking_1_4") && !TimedActive("End_C_Move"); }, 200));
    // The last line of it starts the chain to the camera hint.
    const BLEventTime* camera = g_pBLAI->FindEventTime("Using_Camera");
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(RunUntil([camera] { return camera->m_bFinished; }, 100));
    EXPECT_FALSE(Over());
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

TEST_F(Level01RunTest, DriverReachesVictoryWhichOpensLevel02) {
    ASSERT_TRUE(Start());
    Step(0.25f);
    ASSERT_EQ(Man("In_Bunker_02", "Bunker_02"), 2);
    ASSERT_EQ(Man("In_Bunker_03", "Bunker_03"), 2);
    // The mission's check every third frame starts the assault and its countdown.
    ASSERT_TRUE(RunUntil([] { return TimedActive("Defense_Timer"); }, 12));
    // The defence ends and the escape opens.
    ASSERT_TRUE(RunUntil([] { return EventActive("E_escape"); }, 400));
    EXPECT_FALSE(Over());
    const BLTrigger* escape = g_pBLAI->FindTrigger("T_Escape");
    ASSERT_NE(escape, nullptr);
    Place("Main_Russian", 47061.0f, 73255.0f);
    ASSERT_TRUE(RunUntil(Over, 40));
    EXPECT_EQ(g_GameSettings.g_NumLevelsAccessible, 2);
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

// "Займите оба бункера у ворот базы": the Chinese garrison in the gate's
// other bunker holds it for their side, not the player's; with it there and
// the player's men in Bunker_03 the assault (and with it the task's
// completion) waits.
TEST_F(Level01RunTest, AChineseGarrisonAtTheGateIsNotThePlayersBunker) {
    ASSERT_TRUE(Start());
    Step(0.25f);
    auto* bunker = dynamic_cast<BLBunkerUnit*>(g_pBLAI->FindBuildingByName("Bunker_02"));
    ASSERT_NE(bunker, nullptr);
    if (bunker->GetLoadedCount() == 0) {
        ASSERT_EQ(Man("CH_bunker02", "Bunker_02"), 2);
    }
    ASSERT_GE(bunker->GetLoadedCount(), 2);
    ASSERT_NE(bunker->m_iPlayer, g_pBLGameProcess->m_iHumansPlayerNumber);
    ASSERT_EQ(Man("In_Bunker_03", "Bunker_03"), 2);
    RunUntil([] { return false; }, 12);
    EXPECT_FALSE(TimedActive("Defense_Timer"));
    const auto* mission = dynamic_cast<BLMission01*>(g_pBLMission);
    ASSERT_NE(mission, nullptr);
    EXPECT_TRUE(mission->m_pBeginAttack);
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

TEST_F(Level01RunTest, DriverReachesDefeatWhenIvansSquadFalls) {
    ASSERT_TRUE(Start());
    RunUntil([] { return false; }, 8);
    ASSERT_FALSE(Over());
    BLScript::GroupKill("Ivan_main");
    ASSERT_TRUE(RunUntil(Over, 60));
    EXPECT_EQ(g_GameSettings.g_NumLevelsAccessible, 1);
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

} // namespace
