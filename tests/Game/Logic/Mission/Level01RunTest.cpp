// The first campaign level headless with all real services: it loads with its
// own script and no fatal report, the opening runs, and a test driver plays it
// to its victory (both base bunkers manned, the defence timed out, the main
// group at the escape point), which opens level02, and to its defeat (Ivan's
// squad wiped out).
#include "Game/App/Data/GameLevel.h"
#include "Game/Logic/Replay.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "App/Shell/BL_GameSettings.h"
#include "App/Support/BL_Timer.h"
#include "Logic/Core/BL_AI.h"
#include "Logic/Core/BL_DeadGroup.h"
#include "Logic/Core/BL_Event.h"
#include "Logic/Core/BL_EventTime.h"
#include "Logic/Core/BL_Group.h"
#include "Logic/Core/BL_Trigger.h"
#include "Logic/Core/BL_ProcessWorker.h"
#include "Logic/Match/BL_GameProcess.h"
#include "Logic/Match/BL_Player.h"
#include "Missions/BL_Mission.h"
#include "Missions/Campaign/BL_Mission01.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Types/BL_BunkerUnit.h"

namespace {

class Level01RunTest : public GameLevel::Fixture {
protected:
    ~Level01RunTest() override {
        if (g_pBLGameProcess)
            g_pBLGameProcess->m_pWorker = Threaded;
        App.UnloadLevel();
        g_GameSettings.g_UseSquads = SavedSquads;
        g_GameSettings.g_NumLevelsAccessible = SavedAccessible;
    }

    // Loads level01 as a new game; false when it did not load.
    bool Start() {
        StartServices();
        StartDevice(); // unit bodies load their models
        g_GameSettings.g_UseSquads = 0;
        g_GameSettings.g_NumLevelsAccessible = 1;
        if (!g_pBLTimer)
            OwnTimer = std::make_unique<BLTimer>();
        g_pBLTimer->m_fGameTime = 0.0f;
        App.LoadLevelSynch("level01", false);
        if (!g_pBLGameProcess || !g_pBLAI || !App.m_bLevelLoaded)
            return false;
        // No worker thread: the frame answers the path requests itself.
        Threaded = g_pBLGameProcess->m_pWorker;
        if (Threaded)
            Threaded->DisablePathTask();
        g_pBLGameProcess->m_pWorker = &Worker;
        // The loading screen goes: play of the new game starts.
        App.OnGameResumed();
        return true;
    }

    // The fatal reports of the run.
    static std::vector<std::string> Reported() { return GameLevel::FatalTexts(); }

    // One logic frame as the frame loop runs it; the game clock moves on by
    // the given seconds so that the story's timed events come quickly.
    void Step(float seconds) {
        g_pBLTimer->m_fGameTime += seconds - 1.0f / 60.0f;
        Replay::StepLogic(App);
    }

    // Steps until done holds or the frames run out; whether it held.
    bool RunUntil(const std::function<bool()>& done, int frames, float seconds = 0.25f) {
        for (int frame = 0; frame < frames; ++frame) {
            if (done())
                return true;
            Step(seconds);
        }
        return done();
    }

    static bool TimedActive(const std::string& name) {
        const BLEventTime* timed = g_pBLAI->FindEventTime(name);
        return timed && timed->m_bActive;
    }
    static bool EventActive(const std::string& name) {
        const BLEvent* event = g_pBLAI->FindEvent(name);
        return event && event->m_bActive;
    }
    static bool Over() { return g_pBLGameProcess->m_bGameOver; }

    // The living units of a group.
    static std::vector<BLUnit*> Members(const std::string& group) {
        std::vector<BLUnit*> out;
        if (const BLGroup* found = g_pBLAI->FindGroup(group))
            for (BLUnit* unit : found->m_Units)
                if (unit->IsTargetable())
                    out.push_back(unit);
        return out;
    }

    // Puts a group's soldiers straight into a bunker; how many went in (-1:
    // no such bunker).
    static int Man(const std::string& group, const std::string& building) {
        auto* bunker = dynamic_cast<BLBunkerUnit*>(g_pBLAI->FindBuildingByName(building));
        if (!bunker)
            return -1;
        int loaded = 0;
        for (BLUnit* unit : Members(group))
            loaded += bunker->TryLoadUnit(unit);
        return loaded;
    }

    BLProcessWorker Worker{false};
    BLProcessWorker* Threaded = nullptr;
    std::unique_ptr<BLTimer> OwnTimer;
    int SavedSquads = g_GameSettings.g_UseSquads;
    int SavedAccessible = g_GameSettings.g_NumLevelsAccessible;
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
    for (BLUnit* unit : Members("Main_Russian"))
        unit->SetPosition(D3DXVECTOR3(47061.0f, unit->GetPosition().y, 73255.0f));
    ASSERT_TRUE(RunUntil(Over, 40));
    EXPECT_EQ(g_GameSettings.g_NumLevelsAccessible, 2);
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
