// The fourth campaign level headless with all real services: it loads with its
// own script and no fatal report, the countdowns and the positions run, and a
// test driver plays it to its victory (both positions held, both barracks and
// then the Chinese base destroyed), which opens level05, and to its defeat
// (the train lost).
#include "Game/Simulation/Mission/CampaignRun.h"

#include "Missions/Campaign/BL_Mission04.h"

namespace {

class Level04RunTest : public CampaignRun::Fixture {
protected:
    bool Start() { return Fixture::Start("level04", 4); }
    static BLMission04* Mission() { return dynamic_cast<BLMission04*>(g_pBLMission); }
};

TEST_F(Level04RunTest, LoadsWithItsScriptAndStartsTheCountdowns) {
    ASSERT_TRUE(Start());
    BLMission04* mission = Mission();
    ASSERT_NE(mission, nullptr);
    EXPECT_TRUE(TimedActive("Message01"));
    EXPECT_TRUE(WatchActive("ChineseBase"));
    EXPECT_TRUE(WatchActive("Train"));
    ASSERT_NE(g_pBLAI->FindGroup("BMP"), nullptr);
    ASSERT_TRUE(RunUntil([mission] { return mission->m_bShowTimer2; }, 200));
    EXPECT_TRUE(mission->m_bShowTimer);
    EXPECT_TRUE(EventActive("Position01"));
    EXPECT_FALSE(Over());
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

TEST_F(Level04RunTest, DriverReachesVictoryWhichOpensLevel05) {
    ASSERT_TRUE(Start());
    BLMission04* mission = Mission();
    ASSERT_NE(mission, nullptr);
    ASSERT_TRUE(RunUntil([] { return EventActive("Position01"); }, 200));
    Place("MainRussian", 19770.0f, 19580.0f);
    ASSERT_TRUE(RunUntil([mission] { return mission->m_iPositions == 1; }, 40));
    Place("MainRussian", 30300.0f, 19520.0f);
    ASSERT_TRUE(RunUntil([mission] { return mission->m_bPositionsDone; }, 40));
    // The barracks objective comes; both barracks go down.
    ASSERT_TRUE(RunUntil([] { return WatchActive("ChineseBarracks02"); }, 200));
    BLScript::GroupKill("ChineseBarracks01");
    BLScript::GroupKill("ChineseBarracks02");
    ASSERT_TRUE(RunUntil([mission] { return mission->m_iBarracksLeft == 0; }, 40));
    EXPECT_FALSE(Over());
    BLScript::GroupKill("ChineseBase");
    ASSERT_TRUE(RunUntil(Over, 80));
    EXPECT_EQ(g_GameSettings.g_NumLevelsAccessible, 5);
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

TEST_F(Level04RunTest, DriverReachesDefeatWhenTheTrainIsLost) {
    ASSERT_TRUE(Start());
    RunUntil([] { return false; }, 8);
    ASSERT_FALSE(Over());
    BLScript::GroupKill("Train");
    ASSERT_TRUE(RunUntil(Over, 80));
    EXPECT_EQ(g_GameSettings.g_NumLevelsAccessible, 4);
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

} // namespace
