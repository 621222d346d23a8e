// Both computer players on level60 as it ships (its neutral bunkers and cover
// included), headless, with the path worker off and a fixed clock, set up as
// the played level is (the versus mission's start: 3000 minerals a side) and
// switched on as the brains demonstration does, for ten minutes of game time.
#include "Game/Foundation/Data/GameLevel.h"
#include "Game/Simulation/Replay.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AI/BL_Brain.h"
#include "AI/BL_BrainDemo.h"
#include "Foundation/Base/BL_LoadIdGenerator.h"
#include "Foundation/Support/BL_Timer.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Missions/BL_Mission.h"
#include "System/Win32.h"
#include "Units/Model/BL_Unit.h"
#include "World/Effects/BL_Animator.h"
#include "World/Objects/BL_StaticTerrainDecal.h"

namespace BrainAttackLevelTestFile {

namespace {

// Ten minutes of game time in frames of a tenth of a second (six ticks), as
// the played check of the demonstration steps its clock: the players are
// updated once a frame as the game does, in a few seconds of processor time.
constexpr int FrameTicks = 6;
constexpr int TenMinutes = 600 * 60 / FrameTicks;

class BrainAttackLevelTest : public GameLevel::Fixture {
protected:
    ~BrainAttackLevelTest() override {
        if (g_pBLGameProcess && Threaded)
            g_pBLGameProcess->m_pWorker = Threaded;
        App.UnloadLevel();
        // After the level, as the program's animator outlives it: a unit's
        // own fire (a flame tank's napalm) goes with the unit, and what the
        // level's unload left running (shells' blasts, portals' lightning)
        // goes with the animator.
        OwnAnimator.reset();
        BLStaticTerrainDecal::DeleteAll();
    }

    // One frame: its logic, then the ordinary pass with drawing skipped, as
    // the game's frame gives it to every unit it did not draw (the units'
    // shots come from that pass: without it no fight would ever end).
    void StepFrame() {
        g_pBLTimer->m_fScaledFrameTicks = static_cast<float>(FrameTicks);
        g_pBLTimer->m_fScaledFrameSeconds = FrameTicks / 60.0f;
        g_pBLTimer->m_fGameTime += FrameTicks / 60.0f;
        App.m_fFrameTime = static_cast<float>(FrameTicks);
        BLPathFinder::SetClock(Replay::StoppedPathClock);
        App.StepLogic(BLGameApplication::LogicStep::Frame);
        BLPathFinder::SetClock(nullptr);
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
    std::unique_ptr<BLAnimator> OwnAnimator;
    BLProcessWorker Worker{false};
    BLProcessWorker* Threaded = nullptr;
};

// Each side takes its share of the strongpoints, prepares its plan against
// the other's base and launches its assembled waves within ten minutes: the
// Chinese side's command centre trains riflemen from the start as the Russian
// one does, so it no longer waits for its barracks to contest the bunkers.
TEST_F(BrainAttackLevelTest, BothBrainsLaunchWithinTenMinutes) {
    StartServices();
    StartDevice();
    Platform::WinSRand(1);
    Replay::ResetEngineRandom();
    BLLoadIdGenerator::TrimTable();
    if (!g_pBLTimer)
        OwnTimer = std::make_unique<BLTimer>();
    // The program's start makes the animator, which owns the fights'
    // explosions and lightning; the level's fixture does not start it.
    if (!g_pBLAnimator)
        OwnAnimator = std::make_unique<BLAnimator>();
    g_pBLTimer->m_fGameTime = 0.0f;
    g_GameSettings.e_LocalPlayerBrainEnable = 0;
    App.LoadLevelSynch("level60", false);
    ASSERT_NE(g_pBLGameProcess, nullptr);
    ASSERT_NE(g_pBLAI, nullptr);
    ASSERT_NE(g_pBLMission, nullptr);
    Threaded = g_pBLGameProcess->m_pWorker;
    if (Threaded)
        Threaded->DisablePathTask();
    g_pBLGameProcess->m_pWorker = &Worker;
    App.m_bLevelLoaded = true;
    // The played level's start, once its loading screen is closed.
    g_pBLMission->Init();
    ASSERT_EQ(BLBrainDemo::SwitchOnAll(App), 2);
    std::vector<BLPlayer*> players;
    for (int number : {0, 1}) {
        BLPlayer* player = g_pBLGameProcess->GetPlayer(number);
        ASSERT_NE(player, nullptr);
        ASSERT_NE(player->m_pBrain, nullptr);
        EXPECT_EQ(player->GetMinerals(), 3000);
        players.push_back(player);
    }
    const std::string logBefore = MainLogText();

    // Launched: the plan is in its attack state and its assembled waves were
    // sent on to the enemy's buildings.
    const auto launched = [](const BLBrain& brain) {
        if (brain.m_attack.state != 2)
            return false;
        for (const auto& record : brain.m_attack.groups)
            for (const auto& [unit, state] : record.States)
                if (state == 2)
                    return true;
        return false;
    };
    // What the log says since the brains were switched on.
    const auto logSince = [this, &logBefore] {
        const std::string after = MainLogText();
        return after.rfind(logBefore, 0) == 0 ? after.substr(logBefore.size()) : after;
    };
    // A wave may set off a few frames after the plan turned to attack: both
    // are awaited, within the ten minutes.
    const auto bothBegun = [&logSince] {
        const std::string log = logSince();
        return log.find("begin attack! (player 0)") != std::string::npos &&
               log.find("begin attack! (player 1)") != std::string::npos;
    };
    bool fired[2] = {false, false};
    for (int frame = 0; frame < TenMinutes && !(fired[0] && fired[1] && bothBegun()); ++frame) {
        StepFrame();
        for (int number : {0, 1})
            fired[number] = fired[number] || launched(*players[number]->m_pBrain);
    }
    const std::string log = logSince();
    for (int number : {0, 1}) {
        EXPECT_TRUE(fired[number]) << "player " << number << " never launched an attack\n"
                                   << Strength();
        // The log names the player whose plan finished and whose waves set off.
        const std::string player = "(player " + std::to_string(number) + ")";
        EXPECT_NE(log.find("preparing has finished " + player), std::string::npos) << log;
        EXPECT_NE(log.find("begin attack! " + player), std::string::npos) << log;
    }
}

} // namespace

} // namespace BrainAttackLevelTestFile
