// The eighth campaign level headless with all real services: it loads with
// its own script and mission timers and no fatal report, the hidden base is
// found and handed over, a quick save and load goes on with the mission's
// variables and mission timers, and a test driver plays it to its victory (the
// three laboratories destroyed), which opens level09, and to its defeat (the
// player's force wiped out).
#include "Game/Simulation/Mission/CampaignRun.h"

#include "Missions/Campaign/BL_Mission08.h"
#include "UI/Frame/BL_GameUI.h"
#include "Simulation/Match/BL_Objectives.h"

namespace {

class Level08RunTest : public CampaignRun::Fixture {
protected:
    bool Start() { return Fixture::Start("level08", 8); }
    static BLMission08* Mission() { return dynamic_cast<BLMission08*>(g_pBLMission); }

    static BLMissionTimer* MissionTimer(const std::string& name) {
        for (BLMissionTimer& timer : g_pBLAI->m_MissionTimers)
            if (timer.m_sName == name)
                return &timer;
        return nullptr;
    }

    // A quick save and its load, played on as the game resumes it; false
    // when either failed.
    bool SaveAndLoad() {
        g_pBLGameProcess->m_pWorker = Threaded;
        if (!App.QuickSave() || !App.QuickLoad() || !App.m_bLevelLoadPending)
            return false;
        App.LoadLevelSynch(App.m_strPendingLevel, true);
        if (!App.m_bLevelLoaded || !g_pBLGameProcess || !g_pBLAI)
            return false;
        Threaded = g_pBLGameProcess->m_pWorker;
        if (Threaded)
            Threaded->DisablePathTask();
        g_pBLGameProcess->m_pWorker = &Worker;
        return true;
    }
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
    // "Найти скрытую базу" and "Дойти до базы" show the hidden base; the
    // force there finds it and reaches it.
    Shown();
    const auto task = [](int objective) { return g_pBLGameUI->GetObjective(objective); };
    ASSERT_NE(task(mission->m_nObj2), nullptr);
    ASSERT_NE(task(mission->m_nObj6), nullptr);
    EXPECT_EQ(task(mission->m_nObj2)->m_vMarkers.size(), 1u);
    EXPECT_EQ(task(mission->m_nObj6)->m_vMarkers.size(), 1u);
    RunUntil([] { return false; }, 8);
    EXPECT_FALSE(BLObjectives::Get(mission->m_nObj2)->IsDone);
    Place("Main_Russian", 8000.0f, 27000.0f);
    ASSERT_TRUE(RunUntil([mission] { return !mission->b_command; }, 120));
    EXPECT_TRUE(BLObjectives::Get(mission->m_nObj2)->IsDone);
    EXPECT_TRUE(BLObjectives::Get(mission->m_nObj6)->IsDone);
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

TEST_F(Level08RunTest, ASavedGameGoesOnWithItsVariablesAndMissionTimers) {
    ASSERT_TRUE(Start());
    BLMission08* mission = Mission();
    ASSERT_NE(mission, nullptr);
    RunUntil([] { return false; }, 8);
    // The hidden base is found.
    g_pBLAI->FindEvent("E_hidden")->m_bPending = true;
    ASSERT_TRUE(RunUntil([mission] { return mission->b_satellite; }, 120));
    BLScript::GroupKill("Chi_lab_2");
    ASSERT_TRUE(RunUntil([mission] { return mission->b_lab_2d; }, 60));
    RunUntil([] { return false; }, 20);
    BLMissionTimer* satellite = MissionTimer("TimerProc07_4");
    ASSERT_NE(satellite, nullptr);
    ASSERT_TRUE(satellite->m_bActive);
    ASSERT_LT(satellite->m_fRemainedTime, 120.0f);
    // Mission timers count logic frames of 1/60 s: the rest of the two
    // minutes is cut short so that the run stays quick.
    satellite->m_fRemainedTime = 2.5f;
    const float remained = satellite->m_fRemainedTime;
    const int objective = mission->m_nObj2;
    ASSERT_TRUE(SaveAndLoad());
    BLMission08* loaded = Mission();
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->b_satellite);
    EXPECT_FALSE(loaded->b_command);
    EXPECT_TRUE(loaded->b_lab_2d);
    EXPECT_FALSE(loaded->b_lab_1d);
    EXPECT_FALSE(loaded->b_b_kill);
    EXPECT_EQ(loaded->m_nObj2, objective);
    satellite = MissionTimer("TimerProc07_4");
    ASSERT_NE(satellite, nullptr);
    EXPECT_TRUE(satellite->m_bActive);
    EXPECT_NEAR(satellite->m_fRemainedTime, remained, 0.01f);
    // The timer runs out on the loaded mission: the transport objective.
    ASSERT_TRUE(RunUntil([loaded] { return loaded->b_b_kill; }, int(remained * 60.0f) + 60));
    EXPECT_TRUE(WatchActive("DG_transport_1"));
    EXPECT_FALSE(Over());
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
