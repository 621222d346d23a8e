// Tanks, launchers, artillery and placed turrets fight on level60 with the
// whole frame (logic, shots, projectiles and the render pass that fires the
// shots): each shooter stands by itself, away from the level's armies, before
// an enemy target that holds still and does not shoot back, and destroys it.
// With the generators seeded, the path worker off and a fixed frame clock the
// run writes the same log twice.
#include "Game/Foundation/Data/GameLevel.h"
#include "Game/Simulation/Replay.h"

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/Base/BL_LoadIdGenerator.h"
#include "Foundation/Support/BL_Timer.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "System/Win32.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"
#include "World/Effects/BL_Animator.h"
#include "Presentation/Camera/BL_StrategicCamera.h"

namespace VehicleFightTestFile {
namespace {

using Replay::Bits;
using Replay::FirstDifference;
using Replay::ResetEngineRandom;

constexpr int MaxFrames = 60 * 60;

struct Duel {
    int Type;     // the shooter's unit type
    int Player;   // its player
    int Target;   // the target's unit type
    float Range;  // how far apart they stand
    float Health; // the target's
    BLUnit* Shooter = nullptr;
    BLUnit* Dummy = nullptr;
    int Hits = 0;         // health drops of the target
    int DestroyedAt = -1; // the frame its target stopped being targetable
};

struct Outcome {
    std::string Log;
    std::vector<Duel> Duels;
    std::string Problem; // why the run could not be set up
};

class VehicleFightTest : public GameLevel::Fixture {
protected:
    // A spot at least Clear away from every unit already standing and from
    // the spots taken before, walkable for the unit, with open ground before it.
    static bool FindSpot(BLUnit* unit, const std::vector<D3DXVECTOR3>& taken, D3DXVECTOR3& spot) {
        constexpr float Clear = 4000.0f;
        const BLPathFinder* finder = g_pBLAI->m_pPathFinder.get();
        const float width = finder ? finder->m_fCellSizeX * float(finder->m_iWidth) : 32000.0f;
        const float depth = finder ? finder->m_fCellSizeZ * float(finder->m_iHeight) : 32000.0f;
        for (float z = 2500.0f; z < depth - 2500.0f; z += 1000.0f)
            for (float x = 2500.0f; x < width - 2500.0f; x += 1000.0f) {
                const D3DXVECTOR3 wish(x, 0.0f, z);
                bool free = true;
                for (const BLUnit* other : g_pGameApp->m_Units)
                    if (other != unit &&
                        std::hypot(other->GetPosition().x - x, other->GetPosition().z - z) < Clear)
                        free = false;
                for (const D3DXVECTOR3& t : taken)
                    if (std::hypot(t.x - x, t.z - z) < Clear)
                        free = false;
                if (!free)
                    continue;
                const D3DXVECTOR3 at = g_pBLAI->GetWalkablePointWithColl(unit, wish);
                if (at.x == 0.0f && at.z == 0.0f)
                    continue;
                // Open ground up to the target's place: no obstacle between them.
                if (finder) {
                    std::vector<PathCell> cells;
                    g_pBLAI->SegmentCells({at.x, at.z}, {at.x + 1000.0f, at.z}, cells);
                    if (!finder->IsPathPassable(cells, BLUnitKind::Infantry, false))
                        continue;
                }
                spot = at;
                return true;
            }
        return false;
    }

    static BLUnit* Make(int type, int player, const D3DXVECTOR3& at) {
        BLUnit* unit = g_pBLAllUnits->CreateUnit(type, "VehicleFight", player, true);
        if (!unit)
            return nullptr;
        const BLPlayer* owner = g_pBLGameProcess->GetPlayer(player);
        unit->SetPosition(at);
        unit->SetOwnership(owner == g_pBLGameProcess->m_pLocalPlayer ? BLOwnership::LocalCounted
                                                                     : BLOwnership::OtherCounted,
                           1);
        unit->m_bPlaced = true;
        unit->SetActiveState(1);
        unit->m_iUnitState = BLUnitState::Idle;
        g_pGameApp->AddUnit(unit);
        unit->PlaceOnWalkableMap(false, false);
        return unit;
    }

    // Steps is the number of logic steps of a drawn frame; the frames a
    // duel took are counted in logic steps all the same.
    Outcome Play(std::vector<Duel> duels, int steps = 1) {
        Outcome run;
        Platform::WinSRand(1);
        ResetEngineRandom();
        BLLoadIdGenerator::TrimTable();
        std::unique_ptr<BLTimer> ownTimer;
        if (!g_pBLTimer)
            ownTimer = std::make_unique<BLTimer>();
        g_pBLTimer->m_fGameTime = 0.0f;
        g_pBLTimer->m_fSpeed = g_pBLTimer->m_fTargetSpeed = 1.0f;
        g_pBLTimer->m_fForcedFrameTicks = 1.0f;
        g_pBLTimer->m_iStepsPerFrame = steps;
        // The game's animator runs the lasting effects (the flame tank's fire).
        std::unique_ptr<BLAnimator> animator;
        if (!g_pBLAnimator)
            animator = std::make_unique<BLAnimator>();
        App.LoadLevelSynch("level60", false);
        if (!g_pBLGameProcess || !g_pBLAI || !g_pBLAllUnits) {
            run.Problem = "level60 did not load";
            return run;
        }
        BLProcessWorker worker(false);
        BLProcessWorker* threaded = g_pBLGameProcess->m_pWorker;
        if (threaded)
            threaded->DisablePathTask();
        g_pBLGameProcess->m_pWorker = &worker;

        std::vector<D3DXVECTOR3> taken;
        for (Duel& duel : duels) {
            duel.Shooter = Make(duel.Type, duel.Player, {0.0f, 0.0f, 0.0f});
            D3DXVECTOR3 spot;
            if (!duel.Shooter || !FindSpot(duel.Shooter, taken, spot)) {
                run.Problem = "no place for type " + std::to_string(duel.Type);
                break;
            }
            taken.push_back(spot);
            duel.Shooter->SetPosition(spot);
            D3DXVECTOR3 aim = spot + D3DXVECTOR3(duel.Range, 0.0f, 0.0f);
            duel.Dummy = Make(duel.Target, 1 - duel.Player, aim);
            if (!duel.Dummy) {
                run.Problem = "no target for type " + std::to_string(duel.Type);
                break;
            }
            const D3DXVECTOR3 at = g_pBLAI->GetWalkablePointWithColl(duel.Dummy, aim);
            if (at.x != 0.0f || at.z != 0.0f)
                duel.Dummy->SetPosition(at);
            // The target holds still and does not shoot back.
            duel.Dummy->m_fDamage = 0.0f;
            duel.Dummy->m_bHold = true;
            duel.Dummy->m_fMaxHealth = duel.Dummy->m_fHealth = duel.Health;
        }
        if (App.m_pCamera && !taken.empty())
            App.m_pCamera->JumpTo(taken.front());

        std::ostringstream log;
        App.m_bLoadingScreenShown = false;
        std::vector<float> health;
        for (const Duel& duel : duels)
            health.push_back(duel.Dummy ? duel.Dummy->m_fHealth : 0.0f);
        bool open = run.Problem.empty();
        for (int frame = 0; open && frame < MaxFrames; frame += steps) {
            App.FrameMove();
            App.Render();
            log << "frame " << frame << "\n";
            for (const BLUnit* unit : App.m_Units) {
                const D3DXVECTOR3 p = unit->GetPosition();
                log << unit->m_nLoadId << ' ' << ToInt(unit->m_iUnitState) << ' '
                    << Bits(unit->m_fHealth) << ' ' << Bits(p.x) << ' ' << Bits(p.z) << "\n";
            }
            open = false;
            for (std::size_t i = 0; i < duels.size(); ++i) {
                Duel& duel = duels[i];
                if (duel.DestroyedAt >= 0)
                    continue;
                if (duel.Dummy->m_fHealth < health[i]) {
                    ++duel.Hits;
                    health[i] = duel.Dummy->m_fHealth;
                }
                if (!duel.Dummy->IsTargetable())
                    duel.DestroyedAt = frame;
                else
                    open = true;
            }
        }
        run.Log = log.str();
        run.Duels = duels;
        for (Duel& duel : run.Duels)
            duel.Shooter = duel.Dummy = nullptr; // gone with the level
        g_pBLGameProcess->m_pWorker = threaded;
        g_pBLTimer->m_fForcedFrameTicks = 0.0f;
        g_pBLTimer->m_iStepsPerFrame = 1;
        App.UnloadLevel();
        return run;
    }
};

TEST_F(VehicleFightTest, EveryVehicleAndTurretDestroysItsTargetTheSameTwice) {
    StartServices();
    StartDevice(); // the bodies carry the weapon frames the shots leave from
    // Russian shooters are player 0's, Chinese ones player 1's; the target
    // is a tank of the other side, a helicopter for the anti-air tank and a
    // rifleman for the flame tank; the turrets of both sides come last.
    constexpr int RussianTank = 6, ChineseTank = 28, Helicopter = 11, Rifleman = 0;
    const std::vector<Duel> duels = {
        {6, 0, ChineseTank, 800.0f, 200.0f},  {8, 0, ChineseTank, 800.0f, 200.0f},
        {9, 0, ChineseTank, 800.0f, 30.0f},   {5, 0, ChineseTank, 800.0f, 200.0f},
        {10, 0, ChineseTank, 800.0f, 200.0f}, {28, 1, RussianTank, 800.0f, 200.0f},
        {34, 1, Helicopter, 800.0f, 200.0f},  {33, 1, RussianTank, 800.0f, 200.0f},
        {30, 1, RussianTank, 800.0f, 200.0f}, {29, 1, Rifleman, 500.0f, 200.0f},
        {24, 0, ChineseTank, 600.0f, 200.0f}, {49, 1, RussianTank, 600.0f, 200.0f},
    };
    const Outcome first = Play(duels);
    ASSERT_TRUE(first.Problem.empty()) << first.Problem;
    for (const Duel& duel : first.Duels) {
        EXPECT_GE(duel.DestroyedAt, 0) << "type " << duel.Type << " hit " << duel.Hits << " times";
        EXPECT_GT(duel.Hits, 0) << "type " << duel.Type;
    }
    const Outcome second = Play(duels);
    ASSERT_TRUE(second.Problem.empty()) << second.Problem;
    for (std::size_t i = 0; i < first.Duels.size(); ++i) {
        EXPECT_EQ(second.Duels[i].DestroyedAt, first.Duels[i].DestroyedAt) << first.Duels[i].Type;
        EXPECT_EQ(second.Duels[i].Hits, first.Duels[i].Hits) << first.Duels[i].Type;
    }
    EXPECT_TRUE(first.Log == second.Log)
        << "first difference near: " << FirstDifference(first.Log, second.Log);
}

// Several logic steps a drawn frame (as the walkthroughs play) fight as one
// step a frame does: each shot leaves in the logic step it is due in, not
// in the drawn frame after it, where an attack cycle ended in between would
// have lost it. Every target falls within the drawn frame holding the step
// it fell in at one step a frame.
TEST_F(VehicleFightTest, SeveralLogicStepsAFrameFightAsOneStepAFrame) {
    StartServices();
    StartDevice();
    constexpr int Steps = 20;
    constexpr int RussianTank = 6, ChineseTank = 28;
    const std::vector<Duel> duels = {
        {6, 0, ChineseTank, 800.0f, 200.0f},
        {8, 0, ChineseTank, 800.0f, 200.0f},
        {28, 1, RussianTank, 800.0f, 200.0f},
        {33, 1, RussianTank, 800.0f, 200.0f},
    };
    const Outcome single = Play(duels);
    ASSERT_TRUE(single.Problem.empty()) << single.Problem;
    const Outcome several = Play(duels, Steps);
    ASSERT_TRUE(several.Problem.empty()) << several.Problem;
    for (std::size_t i = 0; i < duels.size(); ++i) {
        ASSERT_GE(single.Duels[i].DestroyedAt, 0) << duels[i].Type;
        EXPECT_EQ(several.Duels[i].DestroyedAt, single.Duels[i].DestroyedAt / Steps * Steps)
            << "type " << duels[i].Type;
    }
}

} // namespace
} // namespace VehicleFightTestFile
