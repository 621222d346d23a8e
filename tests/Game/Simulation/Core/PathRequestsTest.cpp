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
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Match/BL_Player.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Map/BL_WalkableMap.h"
#include "Units/Types/BL_BunkerUnit.h"
#include "World/Objects/BL_ChrEntity.h"

namespace PathRequestsTestFile {

namespace {

double g_Now = 0.0;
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
        Worker = std::make_unique<BLProcessWorker>(withWorker);
        Process.m_pWorker = Worker.get();
        AI = std::make_unique<BLAI>();
        MakeMap(32);
    }
    ~PathRequestsTest() override {
        AI.reset();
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
    void Wall(int i0, int j0, int i1, int j1) {
        for (int i = i0; i <= i1; ++i)
            for (int j = j0; j <= j1; ++j)
                AI->m_pWalkableMap->SetGroundPixel(i, j, 0);
        AI->m_pPathFinder->BuildGrids();
    }
    std::unique_ptr<BLUnit> Unit(float x, float z) {
        auto unit = std::make_unique<BLUnit>();
        unit->m_pModel = new BLChrEntity();
        unit->m_pModel->m_bMovable = true;
        unit->m_iUnitKind = BLUnitKind::Infantry;
        unit->SetPosition({x, 0, z});
        return unit;
    }
    std::string PathLog() {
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
    AI->RequestPath({100, 0, 100}, a.get());
    AI->RequestPath({200, 0, 200}, a.get());
    EXPECT_EQ(AI->IncomingRequestCount(), 2u);
    EXPECT_EQ(AI->ProcessPathRequests(), 0); // budget 0: none answered
    ASSERT_EQ(AI->ActiveRequestCount(), 1u);
    EXPECT_EQ(AI->m_ActiveRequests.front().Target.x, 200.0f);
    EXPECT_TRUE(a->IsPathRequested());
    // Cancel takes both queues.
    AI->RequestPath({50, 0, 50}, a.get());
    AI->CancelPathRequest(a.get());
    EXPECT_EQ(AI->ActiveRequestCount(), 0u);
    EXPECT_EQ(AI->IncomingRequestCount(), 0u);
    EXPECT_FALSE(a->IsPathRequested());
    // A moving unit in its attack pause waits; the one behind is answered.
    g_GameSettings.e_PathFindingOneFrameTime = 0.2f;
    a->m_iUnitState = BLUnitState::Move;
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
    EXPECT_EQ(AI->ProcessPathRequests(), 1);
    EXPECT_EQ(b->m_Path.back().x, 120.0f);
    // Dying units' requests are dropped.
    a->m_iUnitState = BLUnitState::Die;
    EXPECT_EQ(AI->ProcessPathRequests(), 0);
    EXPECT_EQ(AI->ActiveRequestCount(), 0u);
}

// A request that needs no search is still answered: a unit whose body cannot
// move, or one on a map without cells, must not wait for a path for good
// (it would never count as ready to act again).
TEST_F(PathRequestsTest, ARequestWithNothingToSearchIsAnswered) {
    const struct {
        const char* what;
        bool movable;
        bool cells;
    } cases[] = {{"body that cannot move", false, true}, {"map without cells", true, false}};
    for (const auto& c : cases) {
        if (!c.cells)
            AI->m_pPathFinder->m_fCellSizeX = 0.0f;
        auto a = Unit(15, 15);
        a->m_pModel->m_bMovable = c.movable;
        a->m_fIdleTime = 2.0f;
        a->SetPathRequested(true); // as the orders that ask for a path do
        AI->RequestPath({100, 0, 100}, a.get());
        EXPECT_FALSE(a->IsReadyToAct()) << c.what;
        EXPECT_EQ(AI->ProcessPathRequests(), 1) << c.what;
        EXPECT_EQ(AI->ActiveRequestCount(), 0u) << c.what;
        EXPECT_FALSE(a->IsPathRequested()) << c.what;
        EXPECT_TRUE(a->IsReadyToAct()) << c.what;
    }
}

TEST_F(PathRequestsTest, RenewalReleasesTheSuspendedSearch) {
    Wall(16, 0, 16, 30);
    auto a = Unit(15, 15);
    BLPathFinder::SetClock(FakeClock);
    AI->RequestPath({305, 0, 15}, a.get());
    EXPECT_EQ(AI->ProcessPathRequests(), 0);
    ASSERT_EQ(AI->ActiveRequestCount(), 1u);
    PathSearchContext* held = AI->m_ActiveRequests.front().Search.Context;
    ASSERT_NE(held, nullptr);
    AI->RequestPath({305, 0, 25}, a.get());
    BLPathFinder::SetClock(nullptr);
    EXPECT_EQ(AI->ProcessPathRequests(), 1);
    EXPECT_EQ(AI->ActiveRequestCount(), 0u);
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
    EXPECT_EQ(AI->ProcessPathRequests(), 1); // 3 s spent: stopped
    EXPECT_EQ(AI->ActiveRequestCount(), 0u);
    EXPECT_TRUE(a->m_Path.empty());
    EXPECT_EQ(a->m_iDeadState, 1);
    EXPECT_FALSE(a->IsPathRequested());
    EXPECT_EQ(AI->m_pPathFinder->PoolSize(), 1u);
    EXPECT_NE(PathLog().find("Path search time elapsed, unit with id "), std::string::npos);
}

TEST_F(PathRequestsTest, BuiltPathGoesRoundAnLShapedWall) {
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
    BLRoutePoint from{25, 25};
    std::vector<PathCell> cells;
    for (const D3DXVECTOR3& p : a->m_Path) {
        AI->SegmentCells(from, {p.x, p.z}, cells);
        EXPECT_TRUE(AI->m_pPathFinder->IsPathPassable(cells, BLUnitKind::Infantry, true))
            << p.x << "," << p.z;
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
    ASSERT_GE(route.size(), 3u);
    EXPECT_EQ(route.front(), (BLRoutePoint{15, 15}));
    EXPECT_EQ(route.back(), (BLRoutePoint{155, 15}));
    std::vector<BLRoutePoint> same;
    ASSERT_TRUE(AI->FindPathCore(same, {15, 15}, {15, 15}, 0));
    EXPECT_EQ(same, (std::vector<BLRoutePoint>{{15, 15}}));
}

// Where the unit's body is sent after each kind of answer.
TEST_F(PathRequestsTest, TheModelsMoveTarget) {
    Wall(10, 0, 10, 12);
    Wall(4, 12, 10, 12);
    Wall(20, 20, 24, 20); // a closed box round cell (22, 22)
    Wall(20, 24, 24, 24);
    Wall(20, 20, 20, 24);
    Wall(24, 20, 24, 24);
    struct Case {
        const char* Name;
        D3DXVECTOR3 Target;
        bool WalkAnywhere;
        float Budget;
        bool FirstPathPoint; // else Expected
        D3DXVECTOR3 Expected;
    } cases[] = {
        {"straight", {95, 0, 25}, false, 0.2f, false, {95, 0, 25}},
        {"anywhere", {175, 0, 35}, true, 0.2f, false, {175, 0, 35}},
        {"round the wall", {175, 0, 35}, false, 0.2f, true, {}},
        {"no path", {225, 0, 225}, false, 0.2f, false, {25, 0, 25}},
        {"suspended", {175, 0, 35}, false, 0.0f, false, {25, 0, 25}},
    };
    for (const Case& c : cases) {
        // Each case searches: an answer kept from the one before would need no budget.
        AI->m_pPathFinder->ForgetAnswers();
        auto a = Unit(25, 25);
        a->m_bWalkAnywhere = c.WalkAnywhere;
        a->m_pModel->SetMoveTarget({-1, -1, -1});
        D3DXVECTOR3 target = c.Target;
        PathSearchRecord search;
        double elapsed = 0.0;
        g_GameSettings.e_PathFindingOneFrameTime = c.Budget;
        BLPathFinder::SetClock(c.Budget == 0.0f ? FakeClock : nullptr);
        AI->FindPath(a.get(), target, elapsed, search);
        const D3DXVECTOR3 expected =
            c.FirstPathPoint && !a->m_Path.empty() ? a->m_Path.front() : c.Expected;
        if (c.FirstPathPoint) {
            EXPECT_GE(a->m_Path.size(), 2u) << c.Name;
        }
        const D3DXVECTOR3 got = a->m_pModel->GetMoveTarget();
        EXPECT_EQ(got.x, expected.x) << c.Name;
        EXPECT_EQ(got.z, expected.z) << c.Name;
        if (search.Context)
            AI->m_pPathFinder->ReleaseSearchContext(search.Context);
    }
}

// A logic core that notes the free point it is asked for and the units
// unmarked before a search.
class AimAI : public BLAI {
public:
    D3DXVECTOR3 GetWalkablePointWithColl(BLUnit*, const D3DXVECTOR3& point, bool) override {
        ++PointAsked;
        return point + D3DXVECTOR3{10, 0, 0};
    }
    void MarkUnitOnGrid(BLUnit* unit, bool unmark) override {
        if (unmark)
            Unmarked.push_back(unit);
    }
    int PointAsked = 0;
    std::vector<BLUnit*> Unmarked;
};

TEST_F(PathRequestsTest, EnteringOrCapturingAimsAtTheTarget) {
    AI.reset();
    auto* ai = new AimAI;
    AI.reset(ai);
    MakeMap(32);
    BLBunkerUnit bunker;
    BLUnit other;
    BLSquad squad(0);
    struct Case {
        int MoveType;
        BLUnit* Aim;
        bool InSquad;
        int PointAsked;
        std::size_t Unmarked;
        float TargetX;
    } cases[] = {
        {4, &bunker, false, 1, 0, 110}, {5, &bunker, false, 1, 0, 110},
        {4, &other, false, 0, 1, 100},  {5, &bunker, true, 1, 0, 110},
        {0, &bunker, false, 0, 0, 100}, {4, nullptr, false, 0, 0, 100},
    };
    for (const Case& c : cases) {
        ai->PointAsked = 0;
        ai->Unmarked.clear();
        auto a = Unit(25, 25);
        a->m_iMoveType = c.MoveType;
        // A squad member aims at its squad's target, not at its own.
        if (c.InSquad) {
            a->m_pSquad = &squad;
            squad.m_Members = {a.get()};
            a->OrderAttack(c.Aim); // the squad keeps it
            a->m_pMousePointUnit = &other;
            ASSERT_EQ(squad.m_pMousePointUnit, c.Aim);
        } else {
            a->OrderAttack(c.Aim);
        }
        D3DXVECTOR3 target{100, 0, 100};
        PathSearchRecord search;
        double elapsed = 0.0;
        EXPECT_TRUE(AI->FindPath(a.get(), target, elapsed, search));
        EXPECT_EQ(ai->PointAsked, c.PointAsked) << c.MoveType;
        EXPECT_EQ(ai->Unmarked.size(), c.Unmarked) << c.MoveType;
        EXPECT_EQ(target.x, c.TargetX) << c.MoveType;
        ASSERT_EQ(a->m_Path.size(), 1u);
        EXPECT_EQ(a->m_Path[0].x, c.TargetX);
    }
}

// A squad whose hand-out of the leader's path is noted.
class NoteSquad : public BLSquad {
public:
    using BLSquad::BLSquad;
    void FollowLeader() override { ++Followed; }
    int Followed = 0;
};

TEST_F(PathRequestsTest, SquadMembersShareTheLeadersPath) {
    Wall(10, 0, 10, 20);
    NoteSquad squad(0);
    auto leader = Unit(25, 25);
    auto second = Unit(35, 25);
    auto third = Unit(45, 25);
    squad.m_Members = {leader.get(), second.get(), third.get()};
    for (auto* unit : squad.m_Members)
        unit->m_pSquad = &squad;
    // The leader finds its path: the squad hands it on.
    AI->RequestPath({175, 0, 35}, leader.get());
    EXPECT_EQ(AI->ProcessPathRequests(), 1);
    EXPECT_EQ(squad.Followed, 1);
    squad.m_Path = {{25, 0, 25}};
    squad.m_Path.insert(squad.m_Path.end(), leader->m_Path.begin(), leader->m_Path.end());
    // Members with their own points build routes along it, the standing
    // squad's members setting off a quarter second apart.
    struct Case {
        BLUnit* Member;
        BLUnitState LeaderState;
        float Pause;
    } cases[] = {
        {second.get(), BLUnitState::Idle, 0.25f},
        {third.get(), BLUnitState::Idle, 0.5f},
        {third.get(), BLUnitState::Move, 0.0f},
    };
    for (const Case& c : cases) {
        leader->m_iUnitState = c.LeaderState;
        c.Member->m_fAttackPause = 0.0f;
        c.Member->m_bOwnDestination = true;
        c.Member->m_vOwnDestination = {195, 0, 55};
        AI->ShareSquadPath(c.Member);
        EXPECT_FALSE(c.Member->m_bOwnDestination);
        EXPECT_EQ(c.Member->m_vOwnDestination, D3DXVECTOR3(0, 0, 0));
        EXPECT_FLOAT_EQ(c.Member->m_fAttackPause, c.Pause);
        ASSERT_FALSE(c.Member->m_Path.empty());
        EXPECT_EQ(c.Member->m_Path.back().x, 195.0f);
        EXPECT_EQ(c.Member->m_Path.back().z, 55.0f);
        BLRoutePoint from{c.Member->GetPosition().x, c.Member->GetPosition().z};
        std::vector<PathCell> cells;
        for (const D3DXVECTOR3& p : c.Member->m_Path) {
            AI->SegmentCells(from, {p.x, p.z}, cells);
            EXPECT_TRUE(AI->m_pPathFinder->IsPathPassable(cells, BLUnitKind::Infantry, true));
            from = {p.x, p.z};
        }
    }
    // Without its own point a member keeps its path; a one-point squad path
    // cannot be followed, so the member takes it with its own point at the end.
    second->m_Path = {{1, 0, 1}};
    AI->ShareSquadPath(second.get());
    EXPECT_EQ(second->m_Path.size(), 1u);
    squad.m_Path = {{60, 0, 60}};
    second->m_bOwnDestination = true;
    second->m_vOwnDestination = {80, 0, 70};
    AI->ShareSquadPath(second.get());
    EXPECT_EQ(second->m_Path, (std::vector<D3DXVECTOR3>{{80, 0, 70}}));
    EXPECT_EQ(squad.Followed, 1);
    for (auto* unit : squad.m_Members)
        unit->m_pSquad = nullptr;
}

TEST_F(PathRequestsTest, RouteAlongAnotherUnitsPoints) {
    Wall(10, 0, 10, 20);
    auto a = Unit(25, 25);
    const std::vector<D3DXVECTOR3> route{{45, 0, 25}, {105, 0, 225}, {175, 0, 35}};
    std::vector<D3DXVECTOR3> out;
    ASSERT_TRUE(AI->BuildRouteAlongPoints(a.get(), out, route, {25, 0, 35}, {215, 0, 45}));
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back().x, 215.0f);
    EXPECT_EQ(out.back().z, 45.0f);
    BLRoutePoint from{25, 35};
    std::vector<PathCell> cells;
    for (const D3DXVECTOR3& p : out) {
        AI->SegmentCells(from, {p.x, p.z}, cells);
        EXPECT_TRUE(AI->m_pPathFinder->IsPathPassable(cells, BLUnitKind::Infantry, true))
            << p.x << "," << p.z;
        from = {p.x, p.z};
    }
    out.clear();
    EXPECT_FALSE(AI->BuildRouteAlongPoints(a.get(), out, {{45, 0, 25}}, {25, 0, 35}, {215, 0, 45}));
    EXPECT_TRUE(out.empty());
}

class PathWorkerTest : public PathRequestsTest {
protected:
    PathWorkerTest() : PathRequestsTest(true) {}
};

TEST_F(PathWorkerTest, AnswersWhileTheMainThreadQueuesCancelsAndDeletes) {
    Wall(16, 0, 16, 28);
    std::mt19937 random(7);
    std::vector<std::unique_ptr<BLUnit>> units;
    for (int round = 0; round < 200; ++round) {
        units.push_back(Unit(float(random() % 150) + 5, float(random() % 300) + 5));
        AI->RequestPath({float(random() % 140) + 170, 0, float(random() % 300) + 5},
                        units.back().get());
        if (round % 3 == 0) {
            std::vector<BLRoutePoint> route;
            AI->FindPathCore(route, {15, 15}, {305, 305}, 0);
            EXPECT_FALSE(route.empty());
        }
        if (round % 5 == 4) {
            AI->CancelPathRequest(units[random() % units.size()].get());
            // Deleted: detached first, which waits for a search of it under way.
            const std::size_t k = random() % units.size();
            AI->DetachUnit(units[k].get());
            units.erase(units.begin() + std::ptrdiff_t(k));
        }
    }
    // The pass count grows just after a pass has emptied the queues.
    // Bounded against a hang only: a busy machine may take long.
    for (int wait = 0;
         wait < 24000 && (AI->HasPathRequests() || Process.m_pWorker->PassCount() == 0); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(AI->HasPathRequests());
    EXPECT_GT(Process.m_pWorker->PassCount(), 0);
    for (auto& unit : units)
        AI->DetachUnit(unit.get());
    Process.m_pWorker->RequestStop();
    EXPECT_TRUE(Process.m_pWorker->GetFlags() & BLProcessWorker::Stopped);
    auto late = Unit(15, 15);
    AI->RequestPath({305, 0, 305}, late.get());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(AI->IncomingRequestCount(), 1u); // no more answers after a stop
    AI->CancelPathRequest(late.get());
}

TEST_F(PathWorkerTest, SquadRoutesWhileTheMainThreadSearches) {
    Wall(16, 0, 16, 28);
    BLSquad squad(0);
    squad.m_Path = {{15, 0, 15}, {175, 0, 305}, {305, 0, 15}};
    std::vector<std::unique_ptr<BLUnit>> members;
    for (int k = 0; k < 12; ++k) {
        members.push_back(Unit(float(10 + 10 * k), 45));
        members.back()->m_pSquad = &squad;
        squad.m_Members.push_back(members.back().get());
    }
    // Every member but the first builds its route along the squad's path on
    // the worker while this thread runs its own searches.
    for (std::size_t k = 1; k < members.size(); ++k) {
        members[k]->m_bOwnDestination = true;
        members[k]->m_vOwnDestination = {295, 0, float(15 + 10 * k)};
        AI->RequestPath({305, 0, 305}, members[k].get());
    }
    for (int round = 0; round < 20; ++round) {
        std::vector<BLRoutePoint> route;
        EXPECT_TRUE(AI->FindPathCore(route, {15, 305}, {305, 305}, 0));
    }
    for (int wait = 0; wait < 24000 && AI->HasPathRequests(); ++wait) // a hang guard
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_FALSE(AI->HasPathRequests());
    for (std::size_t k = 1; k < members.size(); ++k) {
        EXPECT_FALSE(members[k]->m_bOwnDestination) << k;
        ASSERT_FALSE(members[k]->m_Path.empty()) << k;
        EXPECT_EQ(members[k]->m_Path.back().z, float(15 + 10 * k)) << k;
    }
    for (auto& unit : members) {
        AI->DetachUnit(unit.get());
        unit->m_pSquad = nullptr;
    }
}

TEST(ProcessWorkerTest, ShutdownEndsTheThread) {
    BLProcessWorker worker(true);
    EXPECT_TRUE(worker.HasThread());
    std::atomic<int> calls{0};
    worker.EnablePathTask([&] { return ++calls, 1; }, [] { return false; });
    for (int wait = 0; wait < 120000 && calls == 0; ++wait) // a hang guard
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
    const auto start = std::chrono::steady_clock::now();
    worker.EnablePathTask([&] { return ++calls, 0; }, [] { return true; });
    for (int wait = 0; wait < 120000 && calls == 0; ++wait) // a hang guard
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    worker.DisablePathTask();
    // An idle pass waits 10 ms for a wake: about one pass per 10 ms that
    // passed (however long a busy machine made them), never thousands.
    const auto passed = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
    EXPECT_GT(calls.load(), 0);
    EXPECT_LE(calls.load(), passed / 5 + 4) << passed << " ms";
}

} // namespace

} // namespace PathRequestsTestFile
