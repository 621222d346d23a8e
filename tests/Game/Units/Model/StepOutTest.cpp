// A vehicle that starts a frame inside another vehicle's cells (a turning
// vehicle in a dense crowd) steps out of them instead of waiting and asking
// for new paths for ever; a step deeper in, or into a third unit, is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Game/Simulation/Map/PoolWorld.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Map/BL_WalkableMap.h"
#include "Simulation/Map/SE_CollisionPool.h"
#include "World/Objects/BL_ChrEntity.h"

namespace StepOutTestFile {

namespace {

using PoolWorld::At;
using PoolWorld::Cell;

class StepOutTest : public PoolWorld::Fixture {
protected:
    BLUnit* Vehicle(D3DXVECTOR3 position) { return Unit(2, 1, 0, position); }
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

} // namespace StepOutTestFile
