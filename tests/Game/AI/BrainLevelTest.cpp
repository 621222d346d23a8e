// Two computer players on level60 with its neutral bunkers (the first moved
// nearer one base), headless, with the path worker off and a fixed clock: the
// brains send capture groups and take bunkers, build their guard zones after
// their first 180 s, and a brain saved mid-run loads back to the same "Brain"
// element and plays on.
#include "Game/Foundation/Data/GameLevel.h"
#include "Game/Simulation/Replay.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AI/BL_Brain.h"
#include "AI/BL_BrainDemo.h"
#include "Foundation/Base/BL_LoadIdGenerator.h"
#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Support/BL_Timer.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "System/Win32.h"
#include "Units/Model/BL_Unit.h"
#include "World/Objects/BL_StaticTerrainDecal.h"

namespace {

class BrainLevelTest : public GameLevel::Fixture {
protected:
    BrainLevelTest() {
        // The bunker stands nearer the Russian base than on the level, so
        // that a capture is over within a minute or two.
        const std::string units = Level("level60") + "units.xml";
        std::string text = GameLevel::ReadFile(units);
        const std::size_t bunker = text.find("<Unit Name=\"Neu_bunker_1\"");
        const std::size_t at = text.find("<Position x=\"8000\" y=\"600\" z=\"24000\"/>", bunker);
        if (bunker != std::string::npos && at != std::string::npos)
            text.replace(at, 38, "<Position x=\"9000\" y=\"600\" z=\"13000\"/>");
        GameLevel::WriteFile(units, text);
    }
    ~BrainLevelTest() override {
        if (g_pBLGameProcess && Threaded)
            g_pBLGameProcess->m_pWorker = Threaded;
        App.UnloadLevel();
        BLStaticTerrainDecal::DeleteAll();
    }
    // Loads level60 and switches both brains on; false when that fails.
    bool Start() {
        StartServices();
        StartDevice();
        Platform::WinSRand(1);
        Replay::ResetEngineRandom();
        BLLoadIdGenerator::TrimTable();
        if (!g_pBLTimer)
            OwnTimer = std::make_unique<BLTimer>();
        g_pBLTimer->m_fGameTime = 0.0f;
        g_GameSettings.e_LocalPlayerBrainEnable = 0;
        App.LoadLevelSynch("level60", false);
        if (!g_pBLGameProcess || !g_pBLAI)
            return false;
        Threaded = g_pBLGameProcess->m_pWorker;
        if (Threaded)
            Threaded->DisablePathTask();
        g_pBLGameProcess->m_pWorker = &Worker;
        App.m_bLevelLoaded = true;
        g_pBLTimer->m_fGameTime = 40.0f;
        if (BLBrainDemo::SwitchOnAll(App) != 2)
            return false;
        for (int number : {0, 1}) {
            BLPlayer* player = g_pBLGameProcess->GetPlayer(number);
            if (!player || !player->m_pBrain)
                return false;
            player->SetMinerals(5000);
            Players.push_back(player);
        }
        return true;
    }
    void Frames(int count) {
        for (int frame = 0; frame < count; ++frame) {
            Replay::StepLogic(App);
            g_pBLGameProcess->UpdatePlayers();
        }
    }
    // The player's element with its brain's state, as file text.
    std::string SaveText(BLBrain& brain) {
        std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
        TXMLNode* root = doc->CreateNode("Player");
        doc->SetRoot(root);
        brain.SaveState(root);
        const std::string path = Folders.Temp.Path + "/brain.xml";
        EXPECT_TRUE(doc->Save(path));
        return GameLevel::ReadFile(path);
    }
    // The level's neutral bunkers that a player holds now.
    int TakenBunkers() const {
        int taken = 0;
        for (BLUnit* unit : App.m_Units)
            if (unit->m_iUnitKind == BLUnitKind::Bunker &&
                unit->m_sName.rfind("Neu_bunker_", 0) == 0 && unit->enCombatSide != 2)
                ++taken;
        return taken;
    }

    std::unique_ptr<BLTimer> OwnTimer;
    BLProcessWorker Worker{false};
    BLProcessWorker* Threaded = nullptr;
    std::vector<BLPlayer*> Players;
};

TEST_F(BrainLevelTest, TheBrainsTakeBunkersGuardTheirBasesAndSurviveASave) {
    ASSERT_TRUE(Start());
    ASSERT_EQ(TakenBunkers(), 0);
    // Capture groups go out, and the brains take bunkers.
    bool captureSent = false;
    for (int second = 0; second < 200 && TakenBunkers() == 0; ++second) {
        Frames(60);
        for (BLPlayer* player : Players)
            captureSent = captureSent || !player->m_pBrain->m_BunkerGroups.empty();
    }
    EXPECT_TRUE(captureSent);
    EXPECT_GT(TakenBunkers(), 0);

    // Guard zones come with the eighteenth run of the zone task.
    auto guarded = [this] {
        for (BLPlayer* player : Players)
            if (player->m_pBrain->m_GuardGroups.empty())
                return false;
        return true;
    };
    while (!guarded() && g_pBLTimer->m_fGameTime < 40.0f + 200.0f)
        Frames(60);
    EXPECT_TRUE(guarded());

    // Saved mid-run, loaded into a fresh brain, saved again: the same text.
    BLPlayer* player = Players[0];
    const std::string first = SaveText(*player->m_pBrain);
    ASSERT_NE(first.find("<Brain"), std::string::npos);
    {
        const std::string path = Folders.Temp.Path + "/brain.xml";
        std::unique_ptr<TXMLDoc> doc(TXMLDoc::CreateFromFile(path));
        ASSERT_NE(doc, nullptr);
        auto loaded = std::make_unique<BLBrain>();
        loaded->SetPlayer(player);
        loaded->Create();
        player->m_pBrain = std::move(loaded);
        player->m_pBrain->LoadState(doc->GetRoot("Player"));
    }
    EXPECT_TRUE(player->m_pBrain->m_bEnable);
    EXPECT_EQ(SaveText(*player->m_pBrain), first);
    // And plays on.
    Frames(60 * 30);
    EXPECT_TRUE(player->m_pBrain->m_bEnable);
    EXPECT_FALSE(player->m_pBrain->m_IdleGroups.empty());
}

// As a played game loads the level: the logic core comes before the game
// process, so the process's path worker thread never took the core's path
// requests, and the frame loop, seeing a thread, left them to it: no unit of
// the computer players ever got a path. The frame loop answers them now. A
// tank's request (a tank: a squad leader's answer would send its followers
// on with requests of their own).
TEST_F(BrainLevelTest, ThePlayedLevelsFramesAnswerTheUnitsPathRequests) {
    StartServices();
    StartDevice();
    if (!g_pBLTimer)
        OwnTimer = std::make_unique<BLTimer>();
    g_pBLTimer->m_fSpeed = g_pBLTimer->m_fTargetSpeed = 1.0f;
    g_pBLTimer->m_fForcedFrameTicks = 1.0f;
    g_GameSettings.e_LocalPlayerBrainEnable = 0;
    App.LoadLevelSynch("level60", false);
    ASSERT_NE(g_pBLGameProcess, nullptr);
    ASSERT_NE(g_pBLAI, nullptr);
    App.m_bLoadingScreenShown = false;
    BLUnit* tank = nullptr;
    for (BLUnit* unit : App.m_Units)
        if (unit->m_sName == "Rus_tank_1")
            tank = unit;
    ASSERT_NE(tank, nullptr);
    tank->SetPathRequested(true);
    g_pBLAI->RequestPath(D3DXVECTOR3(14500.0f, 600.0f, 14500.0f), tank);
    // Frames, and a little time for a worker thread that does answer (as
    // long as a busy machine needs; the bound is a hang guard).
    for (int frame = 0; frame < 6000 && g_pBLAI->HasPathRequests(); ++frame) {
        App.FrameMove();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(g_pBLAI->HasPathRequests());
    EXPECT_FALSE(tank->IsPathRequested());
    EXPECT_FALSE(tank->m_Path.empty());
}

} // namespace
