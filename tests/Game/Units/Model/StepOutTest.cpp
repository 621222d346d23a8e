// A vehicle that starts a frame inside another vehicle's cells (a turning
// vehicle in a dense crowd) steps out of them instead of waiting and asking
// for new paths for ever; a step deeper in, or into a third unit, is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Game/Units/UnitWorld.h"
#include "Logic/Core/BL_AI.h"
#include "Logic/Core/BL_ProcessWorker.h"
#include "Logic/Map/BL_PathFinder.h"
#include "Logic/Map/BL_WalkableMap.h"
#include "Logic/Map/SE_CollisionPool.h"
#include "World/Objects/BL_ChrEntity.h"

namespace {

constexpr float Cell = 10.0f;
constexpr int Side = 16;

D3DXVECTOR3 At(float column, float row) {
    return {(column + 0.5f) * Cell, 0.0f, (row + 0.5f) * Cell};
}

class StepOutTest : public UnitWorld::Fixture {
protected:
    StepOutTest() {
        std::copy(std::begin(Zelkor::ZK.Math.RandTable), std::end(Zelkor::ZK.Math.RandTable),
                  SavedRand);
        std::fill(std::begin(Zelkor::ZK.Math.RandTable), std::end(Zelkor::ZK.Math.RandTable),
                  16384);
        Worker = std::make_unique<BLProcessWorker>(false);
        Process.m_pWorker = Worker.get();
        AI = std::make_unique<BLAI>();
        AI->m_pWalkableMap->CreateOpen(Side);
        AI->m_pWalkableMap->SetTerrainExtent(Side * Cell, Side * Cell);
        AI->m_pPathFinder->AttachMap(AI->m_pWalkableMap.get());
        AI->m_pPathFinder->BuildGrids();
        AI->m_pPathFinder->PrepareMarkGrids();
        Pool = std::make_unique<SECollisionPool>(Side, Cell, Cell, AI->m_pPathFinder.get());
    }
    ~StepOutTest() override {
        Pool.reset();
        AI.reset();
        Process.m_pWorker = Process.m_OwnWorker.get();
        std::copy(std::begin(SavedRand), std::end(SavedRand),
                  std::begin(Zelkor::ZK.Math.RandTable));
    }
    BLUnit* Vehicle(D3DXVECTOR3 position) {
        Units.push_back(std::make_unique<BLUnit>());
        BLUnit* unit = Units.back().get();
        unit->m_pModel = new BLChrEntity();
        unit->m_pModel->m_bMovable = true;
        unit->m_iUnitKind = 2;
        unit->m_iFootprintRadius = 1;
        unit->m_bFootprintEnabled = true;
        unit->SetPlayer(0);
        unit->SetPosition(position);
        return unit;
    }
    void Walk(BLUnit* unit, D3DXVECTOR3 to) {
        BLOrderRecord request;
        request.Kind = 1;
        request.Point = to;
        unit->m_pModel->m_vMoveTarget = to;
        Pool->AddUnit(request, unit);
    }
    const CollisionEntry& Entry(BLUnit* unit) {
        const CollisionEntry* e = Pool->Find(static_cast<std::uint32_t>(unit->m_nLoadId));
        EXPECT_NE(e, nullptr);
        static const CollisionEntry none;
        return e ? *e : none;
    }

    std::int32_t SavedRand[4096];
    std::unique_ptr<BLProcessWorker> Worker;
    std::unique_ptr<BLAI> AI;
    std::unique_ptr<SECollisionPool> Pool;
    std::vector<std::unique_ptr<BLUnit>> Units;
};

TEST_F(StepOutTest, AVehicleInsideAnotherStepsOutSideways) {
    // The standing one registers first; the mover's square shares six of its
    // cells and its way east runs into it.
    BLUnit* standing = Vehicle(At(6, 6));
    Pool->AddUnit(BLOrderRecord{}, standing);
    BLUnit* mover = Vehicle(At(5, 6));
    Walk(mover, At(5.4f, 6));
    Pool->Solve();
    const CollisionEntry& e = Entry(mover);
    EXPECT_EQ(e.Result.Kind, 4); // a step aside, not a wait
    EXPECT_FALSE(e.Result.Blocked);
    EXPECT_NEAR(e.Result.Point.x, At(5, 6).x, 0.01f); // straight across its way
    EXPECT_NEAR(std::fabs(e.Result.Point.z - At(5, 6).z), 2 * Cell, 0.01f);
}

TEST_F(StepOutTest, AStepIntoAThirdUnitOrDeeperIsRefused) {
    // Walled in above and below by two more vehicles: no way out sideways.
    BLUnit* standing = Vehicle(At(6, 6));
    Pool->AddUnit(BLOrderRecord{}, standing);
    for (float row : {3.0f, 9.0f}) {
        BLUnit* wall = Vehicle(At(5, row));
        Pool->AddUnit(BLOrderRecord{}, wall);
    }
    BLUnit* mover = Vehicle(At(5, 6));
    Walk(mover, At(5.4f, 6));
    Pool->Solve();
    const CollisionEntry& e = Entry(mover);
    EXPECT_EQ(e.Result.Kind, 3); // it waits
    EXPECT_TRUE(e.Result.Blocked);
}

} // namespace
