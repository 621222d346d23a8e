// Both computer players on level60 as it ships (its neutral bunkers and cover
// included, its own minerals), headless, with the path worker off and a fixed
// clock, as the brains demonstration runs them: each side takes the bunkers
// its attacks wait for, prepares a plan and launches its attack within ten
// minutes of game time, and the main log says which side launched.
#include "Game/App/Data/GameLevel.h"
#include "Game/Logic/Replay.h"

#include <memory>
#include <sstream>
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
#include "Units/Model/BL_Unit.h"
#include "World/Objects/BL_StaticTerrainDecal.h"

namespace BrainAttackLevelTestFile {

namespace {

// Ten minutes of game time at 60 frames a second, the players updated once a
// frame as the game does (about half a minute of processor time).
constexpr int TenMinutes = 600 * 60;

class BrainAttackLevelTest : public GameLevel::Fixture {
protected:
    ~BrainAttackLevelTest() override {
        if (g_pBLGameProcess && Threaded)
            g_pBLGameProcess->m_pWorker = Threaded;
        App.UnloadLevel();
        BLStaticTerrainDecal::DeleteAll();
    }

    // The main log as it stands.
    std::string MainLogText() {
        BL_Util::CloseGameLogs();
        return GameLevel::ReadFile(Folders.State() + "main_log.txt");
    }

    // What each side holds: its live units and buildings.
    std::string Strength() const {
        int units[2] = {0, 0}, buildings[2] = {0, 0};
        for (BLUnit* unit : App.m_Units)
            if (unit->m_iPlayer >= 0 && unit->m_iPlayer < 2 && unit->IsTargetable())
                ++(unit->m_iUnitKind == BLUnitKind::Building ? buildings : units)[unit->m_iPlayer];
        std::ostringstream out;
        for (int side = 0; side < 2; ++side)
            out << "player " << side << ": " << units[side] << " units, " << buildings[side]
                << " buildings\n";
        return out.str();
    }

    std::unique_ptr<BLTimer> OwnTimer;
    BLProcessWorker Worker{false};
    BLProcessWorker* Threaded = nullptr;
};

// Still off: player 1 (the Chinese side) holds none of the bunkers by the
// tenth minute, so its plan never starts. Its first infantry comes only once
// its barracks stand (about six minutes in), and its vehicles jam in a row
// before its factory, each waiting for a path that leads through the next.
TEST_F(BrainAttackLevelTest, DISABLED_BothBrainsLaunchAnAttackWithinTenMinutes) {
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
    const std::string logBefore = MainLogText();

    bool launched[2] = {false, false};
    for (int frame = 0; frame < TenMinutes && !(launched[0] && launched[1]); ++frame) {
        Replay::StepLogic(App);
        // Launched: the plan is in its attack state and its assembled waves
        // were sent on to the enemy's buildings.
        for (int side = 0; side < 2; ++side) {
            const BLBrain& brain = *players[side]->m_pBrain;
            if (brain.m_attack.state != 2)
                continue;
            for (const auto& record : brain.m_attack.groups)
                for (const auto& [unit, state] : record.States)
                    launched[side] = launched[side] || state == 2;
        }
    }
    const std::string after = MainLogText();
    const std::string log = after.rfind(logBefore, 0) == 0 ? after.substr(logBefore.size()) : after;
    for (int side = 0; side < 2; ++side) {
        EXPECT_TRUE(launched[side]) << "player " << side << " never launched an attack\n"
                                    << Strength();
        // The log names the side whose plan finished and whose waves set off.
        const std::string player = " (player " + std::to_string(side) + ")";
        EXPECT_NE(log.find("preparing has finished" + player), std::string::npos) << log;
        EXPECT_NE(log.find("begin attack!" + player), std::string::npos) << log;
    }
}

} // namespace

} // namespace BrainAttackLevelTestFile
