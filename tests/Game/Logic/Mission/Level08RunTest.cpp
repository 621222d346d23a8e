// The eighth campaign level headless with all real services: it loads with
// its own script and mission timers and no fatal report, the hidden base is
// found and handed over, and a test driver plays it to its victory (the three
// laboratories destroyed), which opens level09, and to its defeat (the
// player's force wiped out).
#include "Game/Logic/Mission/CampaignRun.h"

#include "Missions/Campaign/BL_Mission08.h"

namespace {

class Level08RunTest : public CampaignRun::Fixture {
protected:
    bool Start() { return Fixture::Start("level08", 8); }
    static BLMission08* Mission() { return dynamic_cast<BLMission08*>(g_pBLMission); }
};

TEST_F(Level08RunTest, LoadsWithItsScriptAndTimersAndHandsTheBaseOver) {
    ASSERT_TRUE(Start());
    BLMission08* mission = Mission();
    ASSERT_NE(mission, nullptr);
    int bound = 0;
    for (const BLMissionTimer& timer : g_pBLAI->m_MissionTimers)
        bound += timer.m_sName.rfind("TimerProc07_", 0) == 0 && timer.m_pHandler != nullptr;
    EXPECT_EQ(bound, 4);
    EXPECT_NE(App.m_CameraPath.m_strFileName.find("Camera_Path_Start.xml"), std::string::npos);
    EXPECT_TRUE(WatchActive("DG_loose"));
    EXPECT_TRUE(WatchActive("DG_laboratory_3"));
    EXPECT_TRUE(EventActive("E_hidden"));
    EXPECT_GE(g_pBLGameProcess->GetPlayer(1)->GetMinerals(), 18500);
    // The player's force finds the hidden base.
    RunUntil([] { return false; }, 8);
    Place("Main_Russian", 8000.0f, 27000.0f);
    ASSERT_TRUE(RunUntil([mission] { return !mission->b_command; }, 120));
    ASSERT_TRUE(RunUntil([] { return TimedActive("ET_shields"); }, 80));
    EXPECT_GT(g_pBLGameProcess->GetPlayer(0)->GetMinerals(), 4999);
    EXPECT_TRUE(mission->b_satellite);
    EXPECT_FALSE(Over());
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

TEST_F(Level08RunTest, DriverReachesVictoryWhichOpensLevel09) {
    ASSERT_TRUE(Start());
    BLMission08* mission = Mission();
    ASSERT_NE(mission, nullptr);
    RunUntil([] { return false; }, 8);
    BLScript::GroupKill("Chi_lab_1");
    ASSERT_TRUE(RunUntil([mission] { return mission->b_lab_1d; }, 60));
    // The first army attacks on the next update.
    ASSERT_TRUE(RunUntil([mission] { return !mission->b_chi_army_1; }, 6));
    EXPECT_TRUE(TimedActive("ET_army_re"));
    EXPECT_FALSE(Over());
    BLScript::GroupKill("Chi_lab_3");
    BLScript::GroupKill("Chi_lab_2");
    ASSERT_TRUE(RunUntil(Over, 80));
    EXPECT_EQ(g_GameSettings.g_NumLevelsAccessible, 9);
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

TEST_F(Level08RunTest, DriverReachesDefeatWhenTheForceFalls) {
    ASSERT_TRUE(Start());
    RunUntil([] { return false; }, 8);
    ASSERT_FALSE(Over());
    BLScript::GroupKill("Main_Russian");
    ASSERT_TRUE(RunUntil(Over, 80));
    EXPECT_EQ(g_GameSettings.g_NumLevelsAccessible, 8);
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

} // namespace
