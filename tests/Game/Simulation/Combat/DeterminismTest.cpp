// A scripted fight on level60, run through the network frame's logic step,
// plays the same twice: each side's infantry and
// tank, and a transport of each side carrying soldiers that it lets out
// halfway. With the runtime's and the engine's generators reset, the path
// worker off and a fixed clock, the log of every frame (each unit's load id,
// state, health and position bits, and the bytes of every message queued for
// a connected peer) is the same in a second game of the same process, and in
// two fresh processes.
#include "Game/Foundation/Data/GameLevel.h"
#include "Game/Simulation/Replay.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/Base/BL_LoadIdGenerator.h"
#include "Foundation/Support/BL_Timer.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Simulation/Map/SE_CollisionPool.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Net/BL_NetPacketPools.h"
#include "Net/BL_NetServer.h"
#include "System/Win32.h"
#include "World/Objects/BL_ChrEntity.h"
#include "Units/Model/BL_AllUnits.h"
#include "World/Objects/BL_StaticTerrainDecal.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Types/BL_TransportUnit.h"

namespace {

using Replay::Bits;
using Replay::FirstDifference;
using Replay::ResetEngineRandom;

constexpr int Frames = 240;
constexpr const char* LogVariable = "VELTARA_DETERMINISM_LOG";

class DeterminismTest : public GameLevel::Fixture {
protected:
    // The level's ground decals return to their pool when it unloads: the
    // pool is emptied too, or a process of its own ends with them unfreed.
    ~DeterminismTest() override {
        App.UnloadLevel();
        BLStaticTerrainDecal::DeleteAll();
    }
    // One game: the level, the two armies set against each other near the
    // middle, orders at fixed frames, and the log of every frame.
    std::string Play() {
        Platform::WinSRand(1);
        ResetEngineRandom();
        BLLoadIdGenerator::TrimTable();
        std::unique_ptr<BLTimer> ownTimer;
        if (!g_pBLTimer)
            ownTimer = std::make_unique<BLTimer>();
        g_pBLTimer->m_fGameTime = 0.0f;
        App.LoadLevelSynch("level60", false);
        if (!g_pBLGameProcess || !g_pBLAI)
            return "level60 did not load";
        // No worker thread: the frame answers the path requests itself.
        BLProcessWorker worker(false);
        BLProcessWorker* threaded = g_pBLGameProcess->m_pWorker;
        if (threaded)
            threaded->DisablePathTask();
        g_pBLGameProcess->m_pWorker = &worker;
        // A connected peer whose messages the log keeps.
        App.BLNetMode = 1;
        App.m_bLevelLoaded = true;
        auto* server = new BLNetServer();
        server->m_iRemotePeerId = 0;
        BLNetPacketPools::Host().Clear();

        std::vector<BLUnit*> armies[2];
        D3DXVECTOR3 centre(0.0f, 0.0f, 0.0f);
        int count = 0;
        for (BLUnit* unit : App.m_Units)
            if (unit->m_iPlayer == 0 || unit->m_iPlayer == 1) {
                centre += unit->GetPosition();
                ++count;
                if (unit->m_pModel && unit->m_pModel->m_bMovable && unit->IsSquadLeader())
                    armies[unit->m_iPlayer].push_back(unit);
            }
        if (count)
            centre /= static_cast<float>(count);
        for (int side = 0; side < 2; ++side)
            for (std::size_t i = 0; i < armies[side].size(); ++i) {
                BLUnit* unit = armies[side][i];
                const D3DXVECTOR3 wish =
                    centre + D3DXVECTOR3(side ? 400.0f : -400.0f, 0.0f, 150.0f * float(i));
                const D3DXVECTOR3 at = g_pBLAI->GetWalkablePointWithColl(unit, wish);
                if (!(at.x == 0.0f && at.y == 0.0f && at.z == 0.0f))
                    unit->SetPosition(at);
            }

        // A transport of each side with two soldiers aboard joins its army.
        BLTransportUnit* carriers[2] = {nullptr, nullptr};
        std::string trouble;
        for (int side = 0; side < 2 && trouble.empty(); ++side) {
            if (armies[side].empty()) {
                trouble = "no army for side " + std::to_string(side);
                break;
            }
            const BLOwnership ownership = armies[side].front()->GetOwnership();
            const auto make = [&](const char* type) {
                BLUnit* unit =
                    g_pBLAllUnits->CreateUnit(BLAllUnits::GetTypeId(type), "", side, true);
                if (!unit)
                    return unit;
                unit->SetOwnership(ownership, 1);
                const D3DXVECTOR3 at = g_pBLAI->GetWalkablePointWithColl(
                    unit, centre + D3DXVECTOR3(side ? 400.0f : -400.0f, 0.0f, -300.0f));
                unit->SetPosition(at);
                App.AddUnit(unit);
                return unit;
            };
            carriers[side] =
                dynamic_cast<BLTransportUnit*>(make(side ? "ChineseBMP" : "RussianBMP"));
            if (!carriers[side]) {
                trouble = "no transport for side " + std::to_string(side);
                break;
            }
            for (int i = 0; i < 2 && trouble.empty(); ++i) {
                BLUnit* soldier = make(side ? "ChineseInfantry" : "RussianInfantry");
                if (!soldier || !carriers[side]->TryLoadUnit(soldier))
                    trouble = "no soldier aboard for side " + std::to_string(side);
            }
            armies[side].push_back(carriers[side]);
        }
        App.SortUnitsBySide();

        std::ostringstream log;
        // Set up wrongly: no frames, but the level still goes as usual.
        for (int frame = 0; frame < Frames && trouble.empty(); ++frame) {
            if (frame == 160)
                for (BLTransportUnit* carrier : carriers)
                    carrier->UnloadAll(false);
            if (frame == 0 || frame == 120)
                for (int side = 0; side < 2; ++side)
                    g_pBLAI->SendUnits(frame == 0 ? 1 : 0, armies[side],
                                       centre + D3DXVECTOR3(side ? -1500.0f : 1500.0f, 0.0f,
                                                            frame == 0 ? 0.0f : 800.0f),
                                       D3DXVECTOR3(0.0f, 0.0f, 0.0f), false);
            Replay::StepLogic(App, BLGameApplication::LogicStep::NetFrame);
            log << "frame " << frame << "\n";
            for (BLUnit* unit : App.m_Units) {
                const D3DXVECTOR3 p = unit->GetPosition();
                log << unit->m_nLoadId << ' ' << ToInt(unit->m_iUnitState) << ' '
                    << Bits(unit->m_fHealth) << ' ' << Bits(p.x) << ' ' << Bits(p.y) << ' '
                    << Bits(p.z) << "\n";
            }
            for (auto pool : {BLNetPacketPools::ReliableFrame, BLNetPacketPools::UnreliableFrame,
                              BLNetPacketPools::ImmediatePacket})
                for (const auto& bytes : BLNetPacketPools::Host().Messages(pool)) {
                    log << "message";
                    for (std::uint8_t byte : bytes)
                        log << ' ' << int(byte);
                    log << "\n";
                }
            BLNetPacketPools::Host().Clear();
        }
        g_pBLGameProcess->m_pWorker = threaded;
        App.BLNetMode = 0;
        delete server;
        App.UnloadLevel();
        return trouble.empty() ? log.str() : trouble;
    }
};

TEST_F(DeterminismTest, TheSameFightTwiceInOneProcessAndInAnother) {
    StartServices();
    StartDevice(); // unit bodies load their models
    const std::string first = Play();
    ASSERT_GT(first.size(), 1000u) << first;
    const std::string second = Play();
    EXPECT_EQ(first.size(), second.size());
    EXPECT_TRUE(first == second) << "first difference near: " << FirstDifference(first, second);

    // Two fresh processes of this program play it too: their logs agree.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string logs[2];
    for (int i = 0; i < 2; ++i) {
        const std::string path = Folders.Temp.Path + "/process" + std::to_string(i) + ".log";
        const std::string command = std::string(LogVariable) + "=" + path + " " + self +
                                    " --gtest_filter=DeterminismTest.PlayForAnotherProcess"
                                    " > /dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        logs[i] = GameLevel::ReadFile(path);
    }
    ASSERT_GT(logs[0].size(), 1000u);
    EXPECT_EQ(logs[0].size(), logs[1].size());
    EXPECT_TRUE(logs[0] == logs[1])
        << "first difference near: " << FirstDifference(logs[0], logs[1]);
}

// Run by the test above in a process of its own.
TEST_F(DeterminismTest, PlayForAnotherProcess) {
    const char* path = std::getenv(LogVariable);
    if (!path)
        GTEST_SKIP() << "played only for another process";
    StartServices();
    StartDevice();
    std::ofstream(path, std::ios::binary) << Play();
}

} // namespace
