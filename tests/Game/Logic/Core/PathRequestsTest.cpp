// The logic core's path requests: the queue rules (renewal, cancel, the
// attack-pause skip, budget 0, dying units), the 2-second time-out on an
// injected clock, a built path round an L-shaped wall, and the worker thread
// answering while the main thread queues, cancels and deletes units.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <thread>

#include "Game/Units/UnitWorld.h"
#include "Logic/Core/BL_AI.h"
#include "Logic/Core/BL_Player.h"
#include "Logic/Core/BL_ProcessWorker.h"
#include "Logic/Map/BL_PathFinder.h"
#include "Logic/Map/BL_WalkableMap.h"
#include "World/Objects/BL_ChrEntity.h"

namespace {

double g_Now = 0.0;
// Each reading moves the time on by one second, so the time a search seems to take depends on how
// often the clock is read and not on the machine. The value is not reset between tests; only
// differences matter.
double FakeClock() {
    return g_Now += 1.0;
}

class ComputerPlayer : public BLPlayer {
public:
    bool HasEnabledComputerBrain() const override { return true; }
};

// A logic core over an open map of side cells of 10 world units.
class PathRequestsTest : public UnitWorld::Fixture {
protected:
    explicit PathRequestsTest(bool withWorker = false) {
        g_GameSettings.e_PathFindingOneFrameTime = 0.2f;
        // The worker is installed before the logic core is built, and the destructor undoes this
        // in reverse, so the core has the same worker for its whole life.
        Worker = std::make_unique<BLProcessWorker>(withWorker);
        Process.m_pWorker = Worker.get();
        AI = std::make_unique<BLAI>();
        MakeMap(32);
    }
    ~PathRequestsTest() override {
        AI.reset();
        // Process goes back to its own worker before the fixture's Worker member is destroyed;
        // otherwise its pointer would dangle. The clock is shared by all path finders and has to
        // be reset as well.
        Process.m_pWorker = Process.m_OwnWorker.get();
        BLPathFinder::SetClock(nullptr);
    }
    void MakeMap(int side) {
        AI->m_pWalkableMap->CreateOpen(side);
        AI->m_pWalkableMap->SetTerrainExtent(side * 10.0f, side * 10.0f);
        AI->m_pPathFinder->AttachMap(AI->m_pWalkableMap.get());
        AI->m_pPathFinder->BuildGrids();
        AI->m_pPathFinder->PrepareMarkGrids();
    }
    // Both ends are included: Wall(16, 0, 16, 30) closes column 16 from row 0 to row 30 and leaves
    // only row 31 open on the map of 32. The grids are rebuilt once at the end so that searches
    // take in the new pixels.
    void Wall(int i0, int j0, int i1, int j1) {
        for (int i = i0; i <= i1; ++i)
            for (int j = j0; j <= j1; ++j)
                AI->m_pWalkableMap->SetGroundPixel(i, j, 0);
        AI->m_pPathFinder->BuildGrids();
    }
    // The caller owns the unit while the queues keep only a plain pointer to it, so its requests
    // have to be gone before it is deleted.
    std::unique_ptr<BLUnit> Unit(float x, float z) {
        auto unit = std::make_unique<BLUnit>();
        unit->m_pModel = new BLChrEntity();
        unit->m_pModel->m_bMovable = true;
        unit->m_iUnitKind = 1;
        unit->SetPosition({x, 0, z});
        return unit;
    }
    std::string PathLog() {
        // Closing the logs writes out what is still buffered, so the file is complete when it is
        // read.
        BL_Util::CloseGameLogs();
        return UnitWorld::ReadFile(Folders.State() + "path_log.txt");
    }
    std::unique_ptr<BLProcessWorker> Worker;
    std::unique_ptr<BLAI> AI;
};

TEST_F(PathRequestsTest, QueueRules) {
    auto a = Unit(15, 15);
    auto b = Unit(25, 15);
    // Two requests of one unit: one active request with the second target.
    g_GameSettings.e_PathFindingOneFrameTime = 0.0f;
    // This fixture's worker has no thread, so requests stay put until the test runs a pass itself.
    // Both wait in the incoming queue; the pass merges them into one active request that keeps the
    // later target.
    AI->RequestPath({100, 0, 100}, a.get());
    AI->RequestPath({200, 0, 200}, a.get());
    EXPECT_EQ(AI->IncomingRequestCount(), 2u);
    EXPECT_EQ(AI->ProcessPathRequests(), 0); // budget 0: none answered
    ASSERT_EQ(AI->ActiveRequestCount(), 1u);
    EXPECT_EQ(AI->m_ActiveRequests.front().Target.x, 200.0f);
    EXPECT_TRUE(a->IsPathRequested());
    // Cancel takes both queues.
    AI->RequestPath({50, 0, 50}, a.get());
    // At this point one request is active from the pass above and a newer one is still incoming,
    // so the cancel has to clear both queues.
    AI->CancelPathRequest(a.get());
    EXPECT_EQ(AI->ActiveRequestCount(), 0u);
    EXPECT_EQ(AI->IncomingRequestCount(), 0u);
    EXPECT_FALSE(a->IsPathRequested());
    // A moving unit in its attack pause waits; the one behind is answered.
    g_GameSettings.e_PathFindingOneFrameTime = 0.2f;
    a->m_iUnitState = US_Move;
    // The state and the pause together hold the request back. The unit stays first in the active
    // queue, yet the pass goes on to the next one and returns 1 for it.
    a->m_fAttackPause = 1.0f;
    AI->RequestPath({100, 0, 100}, a.get());
    AI->RequestPath({100, 0, 100}, b.get());
    EXPECT_EQ(AI->ProcessPathRequests(), 1);
    ASSERT_EQ(AI->ActiveRequestCount(), 1u);
    EXPECT_EQ(AI->m_ActiveRequests.front().Unit, a.get());
    ASSERT_EQ(b->m_Path.size(), 1u); // a free straight line needs no search
    EXPECT_EQ(b->m_Path[0].x, 100.0f);
    EXPECT_FALSE(b->IsPathRequested());
    AI->SendUnitToPoint(b.get(), {120, 0, 100});
    EXPECT_EQ(AI->IncomingRequestCount(), 1u);
    // The pausing unit's request is still active here and is skipped again, so only the new one is
    // counted.
    EXPECT_EQ(AI->ProcessPathRequests(), 1);
    EXPECT_EQ(b->m_Path.back().x, 120.0f);
    // Dying units' requests are dropped.
    a->m_iUnitState = US_Die;
    // A dropped request is not an answer, so the pass returns 0 although the queue is now empty.
    EXPECT_EQ(AI->ProcessPathRequests(), 0);
    EXPECT_EQ(AI->ActiveRequestCount(), 0u);
}

TEST_F(PathRequestsTest, RenewalReleasesTheSuspendedSearch) {
    Wall(16, 0, 16, 30);
    auto a = Unit(15, 15);
    // The wall blocks the straight way from cell (1, 1) to cell (30, 1), so a real search is
    // needed. With a clock that jumps a second per reading, the 0.2 s budget is gone almost at
    // once and the search is suspended with its context kept in the request.
    BLPathFinder::SetClock(FakeClock);
    AI->RequestPath({305, 0, 15}, a.get());
    EXPECT_EQ(AI->ProcessPathRequests(), 0);
    ASSERT_EQ(AI->ActiveRequestCount(), 1u);
    PathSearchContext* held = AI->m_ActiveRequests.front().Search.Context;
    ASSERT_NE(held, nullptr);
    AI->RequestPath({305, 0, 25}, a.get());
    // The real clock is back before the next pass, so the renewed search can finish within its
    // budget.
    BLPathFinder::SetClock(nullptr);
    EXPECT_EQ(AI->ProcessPathRequests(), 1);
    EXPECT_EQ(AI->ActiveRequestCount(), 0u);
    // Had the renewal not given the held context back, the new search would have needed a second
    // one and the pool would hold 2.
    EXPECT_EQ(AI->m_pPathFinder->PoolSize(), 1u); // the held context was reused
    ASSERT_FALSE(a->m_Path.empty());
    EXPECT_EQ(a->m_Path.back().z, 25.0f);
}

TEST_F(PathRequestsTest, SearchAbandonedAfterTwoSeconds) {
    Wall(16, 0, 16, 30);
    auto a = Unit(15, 15);
    ComputerPlayer player;
    a->m_pPlayer = &player;
    BLPathFinder::SetClock(FakeClock); // every batch takes a second
    AI->RequestPath({305, 0, 15}, a.get());
    EXPECT_EQ(AI->ProcessPathRequests(), 0);
    EXPECT_EQ(AI->ProcessPathRequests(), 0);
    EXPECT_TRUE(a->m_bAlive);
    // The time adds up over the passes of one request. After two passes it is not yet over the 2 s
    // limit, after the third it is. Giving up counts as an answer, so the pass returns 1, but the
    // unit gets no path.
    EXPECT_EQ(AI->ProcessPathRequests(), 1); // 3 s spent: stopped
    EXPECT_EQ(AI->ActiveRequestCount(), 0u);
    EXPECT_TRUE(a->m_Path.empty());
    EXPECT_EQ(a->m_iDeadState, 1);
    EXPECT_FALSE(a->IsPathRequested());
    EXPECT_EQ(AI->m_pPathFinder->PoolSize(), 1u);
    EXPECT_NE(PathLog().find("Path search time elapsed, unit with id "), std::string::npos);
}

TEST_F(PathRequestsTest, BuiltPathGoesRoundAnLShapedWall) {
    // The wall runs down column 10 and its foot goes left along row 12 to column 4. The unit
    // starts in cell (2, 2) and the target is in cell (17, 3), so the way leads left of the foot,
    // under it and back up.
    Wall(10, 0, 10, 12);
    Wall(4, 12, 10, 12);
    auto a = Unit(25, 25);
    const D3DXVECTOR3 target{175, 0, 35};
    AI->RequestPath(target, a.get());
    EXPECT_EQ(AI->ProcessPathRequests(), 1);
    ASSERT_GE(a->m_Path.size(), 2u);
    EXPECT_EQ(a->m_Path.back().x, target.x);
    EXPECT_EQ(a->m_Path.back().z, target.z);
    EXPECT_TRUE(a->m_bPathStepFirst && a->m_bPathStepSecond);
    // A unit's path holds only the points still to be reached, so the first leg has to be checked
    // from the unit's own position.
    BLRoutePoint from{25, 25};
    std::vector<PathCell> cells;
    for (const D3DXVECTOR3& p : a->m_Path) {
        AI->SegmentCells(from, {p.x, p.z}, cells);
        EXPECT_TRUE(AI->m_pPathFinder->IsPathPassable(cells, 1, true)) << p.x << "," << p.z;
        from = {p.x, p.z};
    }
    // The route passes below the wall's foot (row 13 or more) at column 10.
    bool below = false;
    for (const D3DXVECTOR3& p : a->m_Path)
        below = below || p.z >= 130.0f;
    EXPECT_TRUE(below);
}

TEST_F(PathRequestsTest, SynchronousSearchBetweenPoints) {
    Wall(10, 0, 10, 20);
    std::vector<BLRoutePoint> route;
    ASSERT_TRUE(AI->FindPathCore(route, {15, 15}, {155, 15}, 0));
    // Unlike a unit's path, this route includes its start. The wall forces at least one bend,
    // which makes three points; equal start and end give a single point.
    ASSERT_GE(route.size(), 3u);
    EXPECT_EQ(route.front(), (BLRoutePoint{15, 15}));
    EXPECT_EQ(route.back(), (BLRoutePoint{155, 15}));
    std::vector<BLRoutePoint> same;
    ASSERT_TRUE(AI->FindPathCore(same, {15, 15}, {15, 15}, 0));
    EXPECT_EQ(same, (std::vector<BLRoutePoint>{{15, 15}}));
}

class PathWorkerTest : public PathRequestsTest {
protected:
    PathWorkerTest() : PathRequestsTest(true) {}
};

TEST_F(PathWorkerTest, AnswersWhileTheMainThreadQueuesCancelsAndDeletes) {
    Wall(16, 0, 16, 28);
    // The fixed seed gives the same units, targets and deletions in each run; only the timing
    // between the two threads differs.
    std::mt19937 random(7);
    std::vector<std::unique_ptr<BLUnit>> units;
    for (int round = 0; round < 200; ++round) {
        // Units start at x 5 to 154 and their targets lie at x 170 to 309, so each request has to
        // get past column 16, which is open only in rows 29 to 31.
        units.push_back(Unit(float(random() % 150) + 5, float(random() % 300) + 5));
        AI->RequestPath({float(random() % 140) + 170, 0, float(random() % 300) + 5},
                        units.back().get());
        if (round % 3 == 0) {
            std::vector<BLRoutePoint> route;
            AI->FindPathCore(route, {15, 15}, {305, 305}, 0);
            EXPECT_FALSE(route.empty());
        }
        if (round % 5 == 4) {
            // The unit picked may have been answered already, so a cancel must also cope with
            // having nothing to remove.
            AI->CancelPathRequest(units[random() % units.size()].get());
            // Deleted: detached first, which waits for a search of it under way.
            const std::size_t k = random() % units.size();
            AI->DetachUnit(units[k].get());
            units.erase(units.begin() + std::ptrdiff_t(k));
        }
    }
    // The pass count grows just after a pass has emptied the queues.
    for (int wait = 0;
         wait < 2000 && (AI->HasPathRequests() || Process.m_pWorker->PassCount() == 0); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The wait above gives up after 2000 sleeps of 5 ms, so a stuck worker fails here instead of
    // hanging the test.
    EXPECT_FALSE(AI->HasPathRequests());
    EXPECT_GT(Process.m_pWorker->PassCount(), 0);
    for (auto& unit : units)
        AI->DetachUnit(unit.get());
    Process.m_pWorker->RequestStop();
    EXPECT_TRUE(Process.m_pWorker->GetFlags() & BLProcessWorker::Stopped);
    auto late = Unit(15, 15);
    AI->RequestPath({305, 0, 305}, late.get());
    // Twice the worker's idle wait of 10 ms, so a worker still answering would have taken the
    // request by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(AI->IncomingRequestCount(), 1u); // no more answers after a stop
    AI->CancelPathRequest(late.get());
}

TEST(ProcessWorkerTest, ShutdownEndsTheThread) {
    BLProcessWorker worker(true);
    EXPECT_TRUE(worker.HasThread());
    std::atomic<int> calls{0};
    // The first function is the pass and the second tells whether requests are waiting. Passes run
    // even while the second says no, which is what the loop below waits for.
    worker.EnablePathTask([&] { return ++calls, 1; }, [] { return false; });
    for (int wait = 0; wait < 1000 && calls == 0; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GT(calls.load(), 0);
    worker.DisablePathTask();
    worker.Shutdown();
    EXPECT_TRUE(worker.GetFlags() & BLProcessWorker::Exit);
    BLProcessWorker none(false);
    EXPECT_FALSE(none.HasThread());
    none.Lock(); // no lock without a thread
    none.Unlock();
}

TEST(ProcessWorkerTest, WaitingRequestsDoNotMakeItSpin) {
    BLProcessWorker worker(true);
    std::atomic<int> calls{0};
    // A pass that answers nothing while requests are still waiting is the case that could loop
    // without rest. At 10 ms a pass, 100 ms give about ten calls, and the limit of 40 leaves room
    // for early wakes.
    worker.EnablePathTask([&] { return ++calls, 0; }, [] { return true; });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // An idle pass waits 10 ms for a wake: about ten passes, never thousands.
    EXPECT_LT(calls.load(), 40);
    EXPECT_GT(calls.load(), 0);
    // The counter is declared after the worker and so is destroyed before it; the task that refers
    // to it has to be off by then.
    worker.DisablePathTask();
}

} // namespace
