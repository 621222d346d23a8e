// Medics and mine layers on level60, played twice: each player's wounded
// army with a deployed medic beside it and a carrier that lays its mines in
// the middle, then both armies march across (a network game: the host's
// medic heals the host's units). With the generators reset, the
// path worker off and a fixed clock, the log of every frame (each unit's load
// id, state, health and position bits, and every message for a connected
// peer) is the same both times; the medics healed and the mines were laid.
#include "Game/App/Data/GameLevel.h"
#include "Game/Logic/Replay.h"

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "App/Base/BL_LoadIdGenerator.h"
#include "App/Support/BL_Timer.h"
#include "Logic/Core/BL_AI.h"
#include "Logic/Core/BL_ProcessWorker.h"
#include "Logic/Match/BL_GameProcess.h"
#include "Net/BL_NetPacketPools.h"
#include "Net/BL_NetServer.h"
#include "System/Win32.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Types/SE_MinenUnit.h"
#include "World/Objects/BL_ChrEntity.h"
#include "World/Objects/BL_StaticTerrainDecal.h"

namespace {

using Replay::Bits;

constexpr int Frames = 200;

class SupportLevelTest : public GameLevel::Fixture {
protected:
    ~SupportLevelTest() override {
        App.UnloadLevel();
        BLStaticTerrainDecal::DeleteAll();
    }

    struct Outcome {
        std::string Log, Trouble;
        float Healed = 0.0f; // health the armies regained
        int MinesLaid = 0;
        int Switches = 0; // messages 137
    };

    Outcome Play() {
        Outcome out;
        Platform::WinSRand(1);
        Replay::ResetEngineRandom();
        BLLoadIdGenerator::TrimTable();
        std::unique_ptr<BLTimer> ownTimer;
        if (!g_pBLTimer)
            ownTimer = std::make_unique<BLTimer>();
        g_pBLTimer->m_fGameTime = 0.0f;
        App.LoadLevelSynch("level60", false);
        if (!g_pBLGameProcess || !g_pBLAI) {
            out.Trouble = "level60 did not load";
            return out;
        }
        BLProcessWorker worker(false);
        BLProcessWorker* threaded = g_pBLGameProcess->m_pWorker;
        if (threaded)
            threaded->DisablePathTask();
        g_pBLGameProcess->m_pWorker = &worker;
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
                if (unit->m_pModel && unit->m_pModel->m_bMovable && unit->IsSquadLeader() &&
                    unit->m_iUnitKind == 1)
                    armies[unit->m_iPlayer].push_back(unit);
            }
        if (count)
            centre /= static_cast<float>(count);
        const auto near = [&](int player, float x, float z) {
            return centre + D3DXVECTOR3(player ? x : -x, 0.0f, z);
        };
        for (int player = 0; player < 2; ++player)
            for (std::size_t i = 0; i < armies[player].size(); ++i) {
                BLUnit* unit = armies[player][i];
                const D3DXVECTOR3 at = g_pBLAI->GetWalkablePointWithColl(
                    unit, near(player, 600.0f, 150.0f * float(i)));
                if (!(at.x == 0.0f && at.y == 0.0f && at.z == 0.0f))
                    unit->SetPosition(at);
                unit->SetHealth(unit->m_fMaxHealth * 0.5f);
            }

        // Each player's medic beside its army and its carrier in the middle,
        // of the player's own faction.
        SEMinenUnit* carriers[2] = {nullptr, nullptr};
        for (int player = 0; player < 2 && out.Trouble.empty(); ++player) {
            if (armies[player].empty()) {
                out.Trouble = "no army for player " + std::to_string(player);
                break;
            }
            const bool russian = armies[player].front()->enCombatSide == 1;
            const int ownership = armies[player].front()->GetOwnership();
            const auto make = [&](const char* type, const D3DXVECTOR3& wish) {
                BLUnit* unit =
                    g_pBLAllUnits->CreateUnit(BLAllUnits::GetTypeId(type), "", player, true);
                if (!unit)
                    return unit;
                unit->SetOwnership(ownership, 1);
                unit->SetPosition(g_pBLAI->GetWalkablePointWithColl(unit, wish));
                App.AddUnit(unit);
                return unit;
            };
            BLUnit* medic =
                make(russian ? "RussianMedic" : "ChineseMedic", near(player, 700.0f, -200.0f));
            carriers[player] = dynamic_cast<SEMinenUnit*>(
                make(russian ? "RussianBMP" : "ChineseBMP", near(player, 150.0f, 300.0f)));
            if (!medic || !carriers[player]) {
                out.Trouble = "no medic or carrier for player " + std::to_string(player);
                break;
            }
            medic->SetSpecialMode(true);
            carriers[player]->m_iMines = 3;
        }
        App.SortUnitsBySide();

        float before = 0.0f;
        for (const auto& army : armies)
            for (const BLUnit* unit : army)
                before += unit->m_fHealth;
        std::ostringstream log;
        for (int frame = 0; frame < Frames && out.Trouble.empty(); ++frame) {
            if (frame == 1)
                for (SEMinenUnit* carrier : carriers)
                    carrier->m_vMineTarget = carrier->GetPosition();
            if (frame == 120) {
                for (int player = 0; player < 2; ++player)
                    g_pBLAI->SendUnits(0, armies[player], near(player, -1500.0f, 300.0f),
                                       D3DXVECTOR3(0.0f, 0.0f, 0.0f), false);
            }
            Replay::StepLogic(App);
            // The frame's pass 0 for every live unit, drawing nothing, as the
            // application gives the units it did not draw: the pulses and
            // the shots happen there.
            ++BLUnit::s_iRenderSerial;
            BLUnit::s_bSkipDrawing = true;
            for (BLUnit* unit : App.m_Units)
                if (unit->m_bAlive && !unit->m_bMarkedForDeletion)
                    unit->Render(0, App.m_fFrameTime);
            BLUnit::s_bSkipDrawing = false;
            log << "frame " << frame << "\n";
            for (BLUnit* unit : App.m_Units) {
                const D3DXVECTOR3 p = unit->GetPosition();
                log << unit->m_nLoadId << ' ' << unit->m_iUnitType << ' ' << unit->m_iUnitState
                    << ' ' << Bits(unit->m_fHealth) << ' ' << Bits(p.x) << ' ' << Bits(p.y) << ' '
                    << Bits(p.z) << "\n";
            }
            for (auto pool : {BLNetPacketPools::ReliableFrame, BLNetPacketPools::UnreliableFrame,
                              BLNetPacketPools::ImmediatePacket})
                for (const auto& bytes : BLNetPacketPools::Host().Messages(pool)) {
                    log << "message";
                    for (std::uint8_t byte : bytes)
                        log << ' ' << int(byte);
                    log << "\n";
                    if (!bytes.empty() && bytes[0] == 137)
                        ++out.Switches;
                }
            BLNetPacketPools::Host().Clear();
        }
        for (BLUnit* unit : App.m_Units)
            if (unit->m_iUnitType == 15)
                ++out.MinesLaid;
        float after = 0.0f;
        for (const auto& army : armies)
            for (const BLUnit* unit : army)
                after += unit->m_fHealth;
        out.Healed = after - before;
        g_pBLGameProcess->m_pWorker = threaded;
        App.BLNetMode = 0;
        delete server;
        App.UnloadLevel();
        out.Log = log.str();
        return out;
    }
};

TEST_F(SupportLevelTest, MedicsAndMinesPlayTheSameTwice) {
    StartServices();
    StartDevice();
    const Outcome first = Play();
    ASSERT_TRUE(first.Trouble.empty()) << first.Trouble;
    EXPECT_GT(first.Healed, 0.0f);
    EXPECT_EQ(first.MinesLaid, 6);
    // The host's medic deployed; the peer's would tell of its own.
    EXPECT_GE(first.Switches, 1);
    const Outcome second = Play();
    EXPECT_EQ(first.Log.size(), second.Log.size());
    EXPECT_TRUE(first.Log == second.Log)
        << "first difference near: " << Replay::FirstDifference(first.Log, second.Log);
}

} // namespace
