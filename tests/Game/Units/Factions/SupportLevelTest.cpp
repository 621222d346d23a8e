// Level60 played twice with the generators reset, the path worker off and a
// fixed clock, as a network game's host (messages for a connected peer are
// logged): the log of every frame (each unit's load id, type, state, health
// and position bits, and every message) must be the same both times.
// - Medics and mine layers: each player's wounded army with a deployed medic
//   beside it and a carrier that lays its mines in the middle, then both
//   armies march across; the medics healed and the mines were laid.
// - Every class: each player also gets one unit of every type of its side
//   that is not a building or a mine (support units, aircraft, bombers,
//   heroes, cost units, civilians) and both sides attack across the middle.
#include "Game/Foundation/Data/GameLevel.h"
#include "Game/Simulation/Replay.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/Base/BL_LoadIdGenerator.h"
#include "Foundation/Support/BL_Timer.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Net/BL_NetPacketPools.h"
#include "Net/BL_NetServer.h"
#include "System/Win32.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Types/SE_MinenUnit.h"
#include "World/Effects/BL_Animator.h"
#include "World/Objects/BL_ChrEntity.h"
#include "World/Objects/BL_StaticTerrainDecal.h"

namespace {

using Replay::Bits;

constexpr int Frames = 200;
constexpr int BattleFrames = 400;

class SupportLevelTest : public GameLevel::Fixture {
protected:
    ~SupportLevelTest() override {
        App.UnloadLevel();
        BLStaticTerrainDecal::DeleteAll();
    }

    // Loads level60 for a run: both players' movable squad leaders of
    // infantry, and the middle between all their units. Empty on failure.
    std::string Begin() {
        Platform::WinSRand(1);
        Replay::ResetEngineRandom();
        BLLoadIdGenerator::TrimTable();
        if (!g_pBLTimer)
            OwnTimer = std::make_unique<BLTimer>();
        // The program's start makes the animator: it runs the explosions and
        // kills them when the level goes, and with them their records of the
        // explosions' history, which would otherwise hold back explosions at
        // the same spots in the next run.
        if (!g_pBLAnimator)
            Animator = std::make_unique<BLAnimator>();
        g_pBLTimer->m_fGameTime = 0.0f;
        App.LoadLevelSynch("level60", false);
        if (!g_pBLGameProcess || !g_pBLAI)
            return "level60 did not load";
        Threaded = g_pBLGameProcess->m_pWorker;
        if (Threaded)
            Threaded->DisablePathTask();
        Worker = std::make_unique<BLProcessWorker>(false);
        g_pBLGameProcess->m_pWorker = Worker.get();
        App.BLNetMode = 1;
        App.m_bLevelLoaded = true;
        Server = std::make_unique<BLNetServer>();
        Server->m_iRemotePeerId = 0;
        BLNetPacketPools::Host().Clear();
        Log.str("");
        Switches = 0;
        for (auto& army : Armies)
            army.clear();
        Centre = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        int count = 0;
        for (BLUnit* unit : App.m_Units)
            if (unit->m_iPlayer == 0 || unit->m_iPlayer == 1) {
                Centre += unit->GetPosition();
                ++count;
                if (unit->m_pModel && unit->m_pModel->m_bMovable && unit->IsSquadLeader() &&
                    unit->m_iUnitKind == BLUnitKind::Infantry)
                    Armies[unit->m_iPlayer].push_back(unit);
            }
        if (count)
            Centre /= static_cast<float>(count);
        for (int player = 0; player < 2; ++player)
            if (Armies[player].empty())
                return "no army for player " + std::to_string(player);
        return {};
    }

    // A point on the player's half: x mirrored for player 0.
    D3DXVECTOR3 Near(int player, float x, float z) const {
        return Centre + D3DXVECTOR3(player ? x : -x, 0.0f, z);
    }

    // A unit of that type for the player, of its army's ownership, on walkable
    // ground near the wish; null when the type cannot be made.
    BLUnit* Make(int player, int type, const D3DXVECTOR3& wish) {
        BLUnit* unit = g_pBLAllUnits->CreateUnit(type, "", player, true);
        if (!unit)
            return unit;
        unit->SetOwnership(Armies[player].front()->GetOwnership(), 1);
        unit->SetPosition(g_pBLAI->GetWalkablePointWithColl(unit, wish));
        App.AddUnit(unit);
        return unit;
    }

    // One logic frame, its pass 0 and its log.
    void Step(int frame) {
        // The frame's presentation comes before its logic: the animator
        // advances the running explosions (their smoke draws random numbers).
        g_pBLAnimator->Update(App.m_fFrameTime);
        g_pBLAnimator->ClearDrawLists();
        // The host's frame: a network game runs the network frame's step.
        Replay::StepLogic(App, BLGameApplication::LogicStep::NetFrame);
        // The frame's pass 0 for every live unit, drawing nothing, as the
        // application gives the units it did not draw: the pulses and the
        // shots happen there.
        ++BLUnit::s_iRenderSerial;
        BLUnit::s_bSkipDrawing = true;
        for (BLUnit* unit : App.m_Units)
            if (unit->m_bAlive && !unit->m_bMarkedForDeletion)
                unit->Render(0, App.m_fFrameTime);
        BLUnit::s_bSkipDrawing = false;
        Log << "frame " << frame << "\n";
        for (BLUnit* unit : App.m_Units) {
            const D3DXVECTOR3 p = unit->GetPosition();
            Log << unit->m_nLoadId << ' ' << unit->m_iUnitType << ' ' << ToInt(unit->m_iUnitState)
                << ' ' << Bits(unit->m_fHealth) << ' ' << Bits(p.x) << ' ' << Bits(p.y) << ' '
                << Bits(p.z) << "\n";
        }
        for (auto pool : {BLNetPacketPools::ReliableFrame, BLNetPacketPools::UnreliableFrame,
                          BLNetPacketPools::ImmediatePacket})
            for (const auto& bytes : BLNetPacketPools::Host().Messages(pool)) {
                Log << "message";
                for (std::uint8_t byte : bytes)
                    Log << ' ' << int(byte);
                Log << "\n";
                if (!bytes.empty() && bytes[0] == 137)
                    ++Switches;
            }
        BLNetPacketPools::Host().Clear();
    }

    // Whether the unit is still in the game's list: the frame deletes the
    // units whose dying is over.
    bool InPlay(const BLUnit* unit) const {
        return std::find(App.m_Units.begin(), App.m_Units.end(), unit) != App.m_Units.end();
    }
    // Ends the run; the frames' log.
    std::string End() {
        g_pBLGameProcess->m_pWorker = Threaded;
        App.BLNetMode = 0;
        Server.reset();
        App.UnloadLevel();
        Worker.reset();
        return Log.str();
    }

    struct Outcome {
        std::string Log, Trouble;
        float Healed = 0.0f; // health the armies regained, frame by frame
        int MinesLaid = 0;
        int Switches = 0; // messages 137
    };

    Outcome PlaySupport() {
        Outcome out;
        out.Trouble = Begin();
        if (!out.Trouble.empty())
            return out;
        for (int player = 0; player < 2; ++player)
            for (std::size_t i = 0; i < Armies[player].size(); ++i) {
                BLUnit* unit = Armies[player][i];
                const D3DXVECTOR3 at = g_pBLAI->GetWalkablePointWithColl(
                    unit, Near(player, 600.0f, 150.0f * float(i)));
                if (!(at.x == 0.0f && at.y == 0.0f && at.z == 0.0f))
                    unit->SetPosition(at);
                unit->SetHealth(unit->m_fMaxHealth * 0.5f);
            }

        // Each player's medic beside its army and its carrier in the middle,
        // of the player's own faction.
        SEMinenUnit* carriers[2] = {nullptr, nullptr};
        for (int player = 0; player < 2 && out.Trouble.empty(); ++player) {
            const bool russian = Armies[player].front()->enCombatSide == 1;
            BLUnit* medic =
                Make(player, BLAllUnits::GetTypeId(russian ? "RussianMedic" : "ChineseMedic"),
                     Near(player, 700.0f, -200.0f));
            carriers[player] = dynamic_cast<SEMinenUnit*>(
                Make(player, BLAllUnits::GetTypeId(russian ? "RussianBMP" : "ChineseBMP"),
                     Near(player, 150.0f, 300.0f)));
            if (!medic || !carriers[player]) {
                out.Trouble = "no medic or carrier for player " + std::to_string(player);
                break;
            }
            medic->SetSpecialMode(true);
            carriers[player]->m_iMines = 3;
        }
        App.SortUnitsBySide();

        std::map<const BLUnit*, float> health;
        for (const auto& army : Armies)
            for (const BLUnit* unit : army)
                health[unit] = unit->m_fHealth;
        for (int frame = 0; frame < Frames && out.Trouble.empty(); ++frame) {
            if (frame == 1)
                for (SEMinenUnit* carrier : carriers)
                    carrier->m_vMineTarget = carrier->GetPosition();
            if (frame == 120) {
                for (int player = 0; player < 2; ++player)
                    g_pBLAI->SendUnits(0, Armies[player], Near(player, -1500.0f, 300.0f),
                                       D3DXVECTOR3(0.0f, 0.0f, 0.0f), false);
            }
            Step(frame);
            // What the armies regained, frame by frame: the armies also fight,
            // and shots and mines take health in the same frames.
            for (const auto& army : Armies)
                for (const BLUnit* unit : army) {
                    if (!InPlay(unit))
                        continue;
                    const auto last = health.find(unit);
                    if (last != health.end() && unit->m_fHealth > last->second)
                        out.Healed += unit->m_fHealth - last->second;
                    health[unit] = unit->m_fHealth;
                }
        }
        for (BLUnit* unit : App.m_Units)
            if (unit->m_iUnitType == 15)
                ++out.MinesLaid;
        out.Switches = Switches;
        out.Log = End();
        return out;
    }

    struct Battle {
        std::string Log, Trouble;
        std::set<int> Made;  // types that took the field
        float Damage = 0.0f; // health lost by both sides' new units
    };

    Battle PlayEveryClass() {
        Battle out;
        out.Trouble = Begin();
        if (!out.Trouble.empty())
            return out;
        std::vector<BLUnit*> fighters[2];
        for (int player = 0; player < 2; ++player) {
            const int side = Armies[player].front()->enCombatSide;
            int row = 0;
            for (int type = 0; type < BLAllUnits::NumTypes; ++type) {
                const BLUnit* prototype = g_pBLAllUnits->GetPrototype(type);
                if (!prototype || prototype->enCombatSide != side ||
                    prototype->IsStructureClass() || type == 15 || type == 32)
                    continue;
                BLUnit* unit = Make(player, type,
                                    Near(player, 900.0f + 250.0f * float(row % 3),
                                         400.0f * float(row / 3) - 1600.0f));
                ++row;
                if (!unit)
                    continue;
                out.Made.insert(type);
                fighters[player].push_back(unit);
            }
        }
        App.SortUnitsBySide();
        float before = 0.0f;
        for (const auto& side : fighters)
            for (const BLUnit* unit : side)
                before += unit->m_fHealth;
        for (int frame = 0; frame < BattleFrames; ++frame) {
            if (frame == 30)
                for (int player = 0; player < 2; ++player) {
                    std::vector<BLUnit*> leaders;
                    for (BLUnit* unit : fighters[player])
                        if (unit->m_bAlive && unit->IsSquadLeader())
                            leaders.push_back(unit);
                    g_pBLAI->SendUnits(1, leaders, Near(player, -900.0f, 0.0f),
                                       D3DXVECTOR3(0.0f, 0.0f, 0.0f), false);
                }
            Step(frame);
        }
        // A unit the frame has deleted lost all it had.
        float after = 0.0f;
        for (const auto& side : fighters)
            for (const BLUnit* unit : side)
                if (InPlay(unit))
                    after += std::max(unit->m_fHealth, 0.0f);
        out.Damage = before - after;
        out.Log = End();
        return out;
    }

    std::unique_ptr<BLProcessWorker> Worker; // the run's, without a thread
    BLProcessWorker* Threaded = nullptr;
    std::unique_ptr<BLTimer> OwnTimer;
    std::unique_ptr<BLAnimator> Animator;
    std::unique_ptr<BLNetServer> Server;
    std::vector<BLUnit*> Armies[2];
    D3DXVECTOR3 Centre{0.0f, 0.0f, 0.0f};
    std::ostringstream Log;
    int Switches = 0;
};

TEST_F(SupportLevelTest, MedicsAndMinesPlayTheSameTwice) {
    StartServices();
    StartDevice();
    const Outcome first = PlaySupport();
    ASSERT_TRUE(first.Trouble.empty()) << first.Trouble;
    EXPECT_GT(first.Healed, 0.0f);
    EXPECT_EQ(first.MinesLaid, 6);
    // The host's medic deployed; the peer's would tell of its own.
    EXPECT_GE(first.Switches, 1);
    const Outcome second = PlaySupport();
    EXPECT_EQ(first.Log.size(), second.Log.size());
    EXPECT_TRUE(first.Log == second.Log)
        << "first difference near: " << Replay::FirstDifference(first.Log, second.Log);
}

TEST_F(SupportLevelTest, EveryClassFightsTheSameTwice) {
    StartServices();
    StartDevice();
    const Battle first = PlayEveryClass();
    ASSERT_TRUE(first.Trouble.empty()) << first.Trouble;
    // The soldiers, heroes, vehicles, support units, aircraft, bombers and
    // cost units of both sides took the field.
    for (int type : {0,  1,  2,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 16, 17,
                     26, 27, 28, 29, 30, 31, 33, 34, 35, 36, 37, 38, 39, 41, 42, 50})
        EXPECT_TRUE(first.Made.count(type)) << BLAllUnits::GetTypeName(type) << " not made";
    EXPECT_GT(first.Damage, 0.0f) << "the sides never hurt each other";
    const Battle second = PlayEveryClass();
    ASSERT_TRUE(second.Trouble.empty()) << second.Trouble;
    EXPECT_EQ(first.Log.size(), second.Log.size());
    EXPECT_TRUE(first.Log == second.Log)
        << "first difference near: " << Replay::FirstDifference(first.Log, second.Log);
}

} // namespace
