// The third campaign level headless with all real services: it loads with its
// own script, mission timers and shields and no fatal report, and a test
// driver plays it to its victory (the first reinforcement called, the power
// station taken and held through the countdown, the Chinese houses destroyed),
// which opens level04, and to its defeat (the player's force wiped out).
#include "Game/Simulation/Mission/CampaignRun.h"

#include "Missions/Campaign/BL_Mission03.h"

namespace {

class Level03RunTest : public CampaignRun::Fixture {
protected:
    bool Start() { return Fixture::Start("level03", 3); }
    static BLMission03* Mission() { return dynamic_cast<BLMission03*>(g_pBLMission); }

    // One soldier of the player's force takes the bunker.
    static bool Capture(const std::string& building) {
        auto* bunker = dynamic_cast<BLBunkerUnit*>(g_pBLAI->FindBuildingByName(building));
        if (!bunker)
            return false;
        for (BLUnit* unit : Members("soldier"))
            if (!unit->m_pBunker && bunker->TryLoadUnit(unit))
                return true;
        return false;
    }
};

TEST_F(Level03RunTest, LoadsWithItsScriptAndTimers) {
    ASSERT_TRUE(Start());
    ASSERT_NE(Mission(), nullptr);
    int bound = 0;
    for (const BLMissionTimer& timer : g_pBLAI->m_MissionTimers)
        bound += timer.m_sName.rfind("TimerProc03_", 0) == 0 && timer.m_pHandler != nullptr;
    EXPECT_EQ(bound, 10);
    EXPECT_NE(App.m_CameraPath.m_strFileName.find("Camera_Path_b.xml"), std::string::npos);
    EXPECT_TRUE(WatchActive("DG_player"));
    EXPECT_TRUE(TimedActive("ET_shields_forever"));
    RunUntil([] { return false; }, 60);
    EXPECT_FALSE(Over());
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

TEST_F(Level03RunTest, DriverReachesVictoryWhichOpensLevel04) {
    ASSERT_TRUE(Start());
    BLMission03* mission = Mission();
    ASSERT_NE(mission, nullptr);
    Step(0.25f);
    BLScript::GroupKill("chi_inf_2");
    ASSERT_TRUE(RunUntil([mission] { return mission->b_reinforced; }, 40));
    BLScript::GroupKill("Tiger_5");
    ASSERT_TRUE(RunUntil([mission] { return mission->b_bunk_05; }, 40));
    ASSERT_TRUE(Capture("bunker_05"));
    ASSERT_TRUE(RunUntil([mission] { return mission->b_ges; }, 12));
    EXPECT_TRUE(TimedActive("Defense_Timer"));
    // The defence is held until the countdown ends: the final phase.
    ASSERT_TRUE(RunUntil([mission] { return mission->b_final_air; }, 200));
    EXPECT_FALSE(Over());
    BLScript::GroupKill("chi_houses");
    ASSERT_TRUE(RunUntil(Over, 60));
    EXPECT_EQ(g_GameSettings.g_NumLevelsAccessible, 4);
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

TEST_F(Level03RunTest, DriverReachesDefeatWhenTheForceFalls) {
    ASSERT_TRUE(Start());
    RunUntil([] { return false; }, 8);
    ASSERT_FALSE(Over());
    BLScript::GroupKill("soldier");
    ASSERT_TRUE(RunUntil(Over, 60));
    EXPECT_EQ(g_GameSettings.g_NumLevelsAccessible, 3);
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

} // namespace
