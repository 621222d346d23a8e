// A crowd on the content level: twenty units of four kinds are sent by path
// requests to places in one area across the ridge; they walk there through the frame
// loop's steps (movement, collision pool, pool answers, path answers), none
// ends standing on another, and without the worker a second run repeats the
// first exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Game/Units/UnitWorld.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Map/BL_WalkableMap.h"
#include "Simulation/Map/SE_CollisionPool.h"
#include "System/Win32.h"
#include "World/Objects/BL_ChrEntity.h"

namespace CrowdTestFile {

namespace {

// Runs twenty units over a real level with a hand-written frame loop and checks where they end.
// CrowdTest first removes what could differ between runs: this clock stands still, so path finding
// sees no time pass, and the random table gets fixed contents. Run then builds an AI and the
// units, asks for a path for each, and steps movement, collision pool and path answers until
// nobody moves. It returns an Outcome, and the test compares two of them for exact equality.
double StillClock() {
    return 0.0;
}

struct Kind {
    int UnitKind, Footprint;
    float Speed, TurnRadius;
};
// Riflemen, slow heavy infantry, light vehicles and heavy vehicles.
constexpr Kind Kinds[4] = {
    {1, 0, 300.0f, 0.0f}, {1, 0, 200.0f, 0.0f}, {2, 1, 400.0f, 0.0f}, {2, 1, 250.0f, 0.0f}};

struct Outcome {
    std::vector<D3DXVECTOR3> Positions;
    std::vector<BLUnitState> States;
    int Frames = 0;
};

class CrowdTest : public UnitWorld::Fixture {
protected:
    CrowdTest() {
        // The table is shared by the whole program, so its contents are saved before they are
        // overwritten and put back in the destructor.
        std::copy(std::begin(Zelkor::ZK.Math.RandTable), std::end(Zelkor::ZK.Math.RandTable),
                  SavedRand);
        // The factor is odd, so the 4096 entries all differ. Run relies on this: it draws numbers
        // until it sees the last entry's value, and a duplicate earlier in the table would stop it
        // at the wrong index.
        for (int i = 0; i < 4096; ++i)
            Zelkor::ZK.Math.RandTable[i] = (i * 7919) % 32768;
        BLPathFinder::SetClock(StillClock);
        g_GameSettings.e_PathFindingOneFrameTime = 0.2f;
        g_GameSettings.LevelDir = std::string(ORVANE_BINARY_DIR) + "/Media/Levels/level60/";
        Worker = std::make_unique<BLProcessWorker>(false);
        Process.m_pWorker = Worker.get();
    }
    ~CrowdTest() override {
        App.m_Units.clear();
        // Process holds a plain pointer to the Worker of this fixture, which is destroyed after
        // this body. The pointer goes back to Process's own worker first, or it would dangle.
        Process.m_pWorker = Process.m_OwnWorker.get();
        BLPathFinder::SetClock(nullptr);
        std::copy(std::begin(SavedRand), std::end(SavedRand),
                  std::begin(Zelkor::ZK.Math.RandTable));
    }

    Outcome Run(const D3DXVECTOR3& goal) {
        Platform::WinSRand(1);
        // The random table's shared index back to its start.
        while (Zelkor::ZK.Math.GetRand() != Zelkor::ZK.Math.RandTable[4095]) {
        }
        BLAI ai;
        ai.LoadFromScene(nullptr, false);
        // These are EXPECTs because the ASSERT macros need a function returning void, and Run
        // returns an Outcome.
        EXPECT_TRUE(UnitWorld::Fatals().empty());
        EXPECT_NE(ai.m_pCollisionPool, nullptr);
        std::vector<std::unique_ptr<BLUnit>> units;
        for (int n = 0; n < 20; ++n) {
            const Kind& kind = Kinds[n % 4];
            auto unit = std::make_unique<BLUnit>();
            unit->m_pModel = new BLChrEntity();
            unit->m_pModel->m_bMovable = true;
            unit->m_pModel->m_fRotationSpeed = 6.0f;
            unit->m_pModel->m_fVelocity = kind.Speed;
            unit->m_fSpeed = kind.Speed;
            unit->m_fTurnRadius = kind.TurnRadius;
            unit->m_iUnitKind = static_cast<BLUnitKind>(kind.UnitKind);
            unit->m_iFootprintRadius = kind.Footprint;
            unit->m_bPlaced = true;
            unit->SetPlayer(0);
            unit->SetActiveState(1);
            // Five columns and four rows, three cells of 100 apart, each start in the middle of a
            // cell. Unit 7 has column 2 and row 1, so x is 10150 and z is 9850. Three cells are
            // just enough for two vehicles of footprint 1, whose squares are three cells wide.
            const D3DXVECTOR3 start((95.5f + 3.0f * static_cast<float>(n % 5)) * 100.0f, 0.0f,
                                    (95.5f + 3.0f * static_cast<float>(n / 5)) * 100.0f);
            EXPECT_TRUE(ai.m_pPathFinder->IsPointPassable(start, kind.Footprint)) << n;
            unit->SetPosition(start);
            unit->m_pModel->m_vMoveTarget = start;
            App.m_Units.push_back(unit.get());
            units.push_back(std::move(unit));
        }
        // Each its own place in the area, three cells apart, as a formation
        // gives them.
        for (std::size_t n = 0; n < units.size(); ++n) {
            // The offsets centre the grid on the goal: columns run from -600 to 600 and rows from
            // -450 to 450. Unit 0 gets (-600, -450), the corner furthest out, 750 from the goal.
            const D3DXVECTOR3 place =
                goal + D3DXVECTOR3(300.0f * (static_cast<float>(n % 5) - 2.0f), 0.0f,
                                   300.0f * (static_cast<float>(n / 5) - 1.5f));
            units[n]->m_PendingDestinations = {place};
            units[n]->m_iUnitState = BLUnitState::Move;
            units[n]->SetPathRequested(true);
            ai.RequestPath(place, units[n].get());
        }
        Outcome out;
        const auto moving = [&units] {
            return std::any_of(units.begin(), units.end(),
                               [](const auto& u) { return u->m_iUnitState == BLUnitState::Move; });
        };
        // The limit keeps a stuck crowd from looping for ever; the test then fails because Frames
        // has reached 6000. At the 1/60 s used for the timers this is 100 seconds of play.
        while (moving() && out.Frames < 6000) {
            ai.m_pCollisionPool->Clear();
            for (const auto& u : units) {
                // The unit's own update: its timers, and the state machine
                // sends a unit with destinations into the Move state.
                u->m_fAttackPause = std::max(0.0f, u->m_fAttackPause - 1.0f / 60.0f);
                if (u->m_iUnitState != BLUnitState::Move && !u->m_PendingDestinations.empty())
                    u->m_iUnitState = BLUnitState::Move;
            }
            // Standing units enter the pool with an empty order, so that Solve has them in view
            // along with the moving ones.
            for (const auto& u : units)
                if (u->m_iUnitState == BLUnitState::Move)
                    u->UpdateMovement(1.0f);
                else
                    ai.m_pCollisionPool->AddUnit(BLOrderRecord{}, u.get());
            // Solve has to come after the whole crowd has been entered and before
            // ApplyPendingOrder, which carries out its answers. Path requests are handled last, so
            // a path found now is walked from the next frame on.
            ai.m_pCollisionPool->Solve();
            for (const auto& u : units)
                u->ApplyPendingOrder();
            ai.ProcessPathRequests();
            ai.m_iFrameCounter = (ai.m_iFrameCounter + 1) % BLAI::FrameCounterWrap;
            ++out.Frames;
        }
        for (const auto& u : units) {
            out.Positions.push_back(u->GetPosition());
            out.States.push_back(u->m_iUnitState);
        }
        // Nobody ends inside another unit's footprint square.
        for (const auto& a : units)
            for (const auto& b : units) {
                if (a == b)
                    continue;
                const int ac = static_cast<int>(a->GetPosition().x / 100.0f);
                const int ar = static_cast<int>(a->GetPosition().z / 100.0f);
                const int bc = static_cast<int>(b->GetPosition().x / 100.0f);
                const int br = static_cast<int>(b->GetPosition().z / 100.0f);
                const int r = b->m_iFootprintRadius;
                // The test asks whether the cell of a lies in the footprint square of b. With
                // radius 1, columns 160 and 161 in the same row collide and 160 and 162 do not.
                // Both orders of each pair are visited, so the larger footprint is applied
                // whichever unit has it.
                EXPECT_FALSE(std::abs(ac - bc) <= r && std::abs(ar - br) <= r)
                    << "unit at " << ac << "," << ar << " stands on the unit at " << bc << ","
                    << br;
            }
        // App holds plain pointers to units owned by this function, so the list is emptied before
        // they are destroyed on return.
        App.m_Units.clear();
        return out;
    }

    std::int32_t SavedRand[4096];
    std::unique_ptr<BLProcessWorker> Worker;
};

TEST_F(CrowdTest, TwentyUnitsGatherWithoutStandingOnEachOtherAndRepeatExactly) {
    const D3DXVECTOR3 goal(160.5f * 100.0f, 0.0f, 80.5f * 100.0f);
    const Outcome first = Run(goal);
    EXPECT_LT(first.Frames, 6000);
    for (std::size_t n = 0; n < first.Positions.size(); ++n) {
        EXPECT_EQ(first.States[n], BLUnitState::Idle) << n;
        // Across the ridge and gathered round the point.
        const float dx = first.Positions[n].x - goal.x, dz = first.Positions[n].z - goal.z;
        // The assigned places lie at most 750 from the goal, so the bound leaves as much again for
        // units pushed aside. The next check excludes units still on the near side, whose starts
        // reach x 10750 at most.
        EXPECT_LT(std::sqrt(dx * dx + dz * dz), 1500.0f) << n;
        EXPECT_GT(first.Positions[n].x, 130.0f * 100.0f) << n;
    }
    const Outcome second = Run(goal);
    EXPECT_EQ(second.Frames, first.Frames);
    // Positions are compared as exact floats, without a tolerance: one differing step or random
    // draw in the second run would show here.
    EXPECT_EQ(second.Positions, first.Positions);
}

} // namespace

} // namespace CrowdTestFile
