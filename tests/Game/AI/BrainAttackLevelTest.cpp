// Both computer players on level60 as it ships (its neutral bunkers and cover
// included, its own minerals), headless, with the path worker off and a fixed
// clock, as the brains demonstration runs them, for ten minutes of game time.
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
// frame as the game does (a few seconds of processor time).
constexpr int TenMinutes = 600 * 60;

class BrainAttackLevelTest : public GameLevel::Fixture {
protected:
    ~BrainAttackLevelTest() override {
        if (g_pBLGameProcess && Threaded)
            g_pBLGameProcess->m_pWorker = Threaded;
        App.UnloadLevel();
        BLStaticTerrainDecal::DeleteAll();
    }

    // One frame: its logic, then the ordinary pass with drawing skipped, as
    // the game's frame gives it to every unit it did not draw (the units'
    // shots come from that pass: without it no fight would ever end).
    void StepFrame() {
        Replay::StepLogic(App);
        ++BLUnit::s_iRenderSerial;
        BLUnit::s_bSkipDrawing = true;
        const std::vector<BLUnit*> units(App.m_Units.begin(), App.m_Units.end());
        for (BLUnit* unit : units)
            if (unit->m_bAlive && !unit->m_bMarkedForDeletion)
                unit->Render(0, App.m_fFrameTime);
        BLUnit::s_bSkipDrawing = false;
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

// Player 0 (the Russian side) prepares its plan on the bunkers it took and
// launches its assembled waves within ten minutes. Player 1 (the Chinese
// side) cannot: it has nothing to produce before its barracks stand, its
// building orders (barracks, factory, laboratory) come first and keep its
// unit orders waiting until about the sixth minute, and by then player 0
// holds two of the five strongpoints (the cover counts, and cannot be taken),
// so player 1 takes its second bunker only after the tenth minute. What it
// must do by then is build on: over its food cap it orders the power station
// it needs.
TEST_F(BrainAttackLevelTest, TheRussianBrainLaunchesWithinTenMinutesTheChineseBuildsOn) {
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
    const int startingFood = players[1]->m_iFood;
    const std::string logBefore = MainLogText();

    bool launched = false;
    for (int frame = 0; frame < TenMinutes && !(launched && players[1]->m_iFood > startingFood);
         ++frame) {
        StepFrame();
        // Launched: the plan is in its attack state and its assembled waves
        // were sent on to the enemy's buildings.
        const BLBrain& brain = *players[0]->m_pBrain;
        if (brain.m_attack.state == 2)
            for (const auto& record : brain.m_attack.groups)
                for (const auto& [unit, state] : record.States)
                    launched = launched || state == 2;
    }
    const std::string after = MainLogText();
    const std::string log = after.rfind(logBefore, 0) == 0 ? after.substr(logBefore.size()) : after;
    EXPECT_TRUE(launched) << "player 0 never launched an attack\n" << Strength();
    // The log names the side whose plan finished and whose waves set off.
    EXPECT_NE(log.find("preparing has finished (player 0)"), std::string::npos) << log;
    EXPECT_NE(log.find("begin attack! (player 0)"), std::string::npos) << log;
    // Its units brought player 1 over the food its centre gives; a power
    // station raised it.
    EXPECT_GT(players[1]->m_iFood, startingFood) << Strength();
}

} // namespace

} // namespace BrainAttackLevelTestFile
