// Both computer players on level60 as it ships (its neutral bunkers and cover
// included, its own minerals), headless, with the path worker off and a fixed
// clock, as the brains demonstration runs them: each side takes the bunkers
// its attacks wait for, prepares a plan and launches its attack within ten
// minutes of game time.
#include "Game/App/Data/GameLevel.h"
#include "Game/Logic/Replay.h"

#include <memory>
#include <string>
#include <vector>

#include "AI/BL_Brain.h"
#include "AI/BL_BrainDemo.h"
#include "App/Base/BL_LoadIdGenerator.h"
#include "App/Support/BL_Timer.h"
#include "Logic/Core/BL_AI.h"
#include "Logic/Core/BL_ProcessWorker.h"
#include "Logic/Match/BL_GameProcess.h"
#include "Logic/Match/BL_Player.h"
#include "System/Win32.h"
#include "World/Objects/BL_StaticTerrainDecal.h"

namespace {

class BrainAttackLevelTest : public GameLevel::Fixture {
protected:
    BrainAttackLevelTest() { SavedBrainEnable = g_GameSettings.e_LocalPlayerBrainEnable; }
    ~BrainAttackLevelTest() override {
        if (g_pBLGameProcess && Threaded)
            g_pBLGameProcess->m_pWorker = Threaded;
        g_GameSettings.e_LocalPlayerBrainEnable = SavedBrainEnable;
        App.UnloadLevel();
        BLStaticTerrainDecal::DeleteAll();
    }

    std::int32_t SavedBrainEnable = 0;
    std::unique_ptr<BLTimer> OwnTimer;
    BLProcessWorker Worker{false};
    BLProcessWorker* Threaded = nullptr;
};

TEST_F(BrainAttackLevelTest, BothBrainsLaunchAnAttackWithinTenMinutes) {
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
    ASSERT_NE(g_pBLGameProcess, nullptr);
    ASSERT_NE(g_pBLAI, nullptr);
    Threaded = g_pBLGameProcess->m_pWorker;
    if (Threaded)
        Threaded->DisablePathTask();
    g_pBLGameProcess->m_pWorker = &Worker;
    App.m_bLevelLoaded = true;
    ASSERT_EQ(BLBrainDemo::SwitchOnAll(App), 2);
    std::vector<BLPlayer*> players;
    for (int number : {0, 1}) {
        BLPlayer* player = g_pBLGameProcess->GetPlayer(number);
        ASSERT_NE(player, nullptr);
        ASSERT_NE(player->m_pBrain, nullptr);
        players.push_back(player);
    }
    bool attacked[2] = {false, false};
    constexpr int TenMinutes = 60 * 60 * 10;
    for (int frame = 0; frame < TenMinutes && !(attacked[0] && attacked[1]); ++frame) {
        Replay::StepLogic(App);
        g_pBLGameProcess->UpdatePlayers();
        // Launched: the plan is in its attack state and its waves, assembled,
        // were sent on to the enemy's buildings.
        for (int side = 0; side < 2; ++side) {
            const BLBrain& brain = *players[side]->m_pBrain;
            if (brain.m_attack.state != 2)
                continue;
            for (const auto& record : brain.m_attack.groups)
                for (const auto& [unit, state] : record.States)
                    attacked[side] = attacked[side] || state == 2;
        }
    }
    EXPECT_TRUE(attacked[0]) << "player 0 never launched an attack";
    EXPECT_TRUE(attacked[1]) << "player 1 never launched an attack";
}

} // namespace
