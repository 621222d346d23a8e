// Units walk and turn: the turn step, vehicles that stand while they turn,
// legs walked one after another, arrival on a taken cell, the choice of the
// turning arc, the collision pool's answers carried out and the release of a
// unit that walked out of its building.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Game/Units/UnitWorld.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/Match/BL_Player.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Map/BL_WalkableMap.h"
#include "Simulation/Map/SE_CollisionPool.h"
#include "World/Objects/BL_ChrEntity.h"

namespace MovementTestFile {

namespace {

constexpr float Cell = 100.0f;
constexpr int Side = 32;

D3DXVECTOR3 At(float column, float row) {
    return {(column + 0.5f) * Cell, 0.0f, (row + 0.5f) * Cell};
}

class MovementTest : public UnitWorld::Fixture {
protected:
    MovementTest() {
        Worker = std::make_unique<BLProcessWorker>(false);
        Process.m_pWorker = Worker.get();
        AI = std::make_unique<BLAI>();
        UnitWorld::OpenMap(*AI, Side, Cell);
        AI->m_fCellDiagonal = std::sqrt(2.0f) * Cell;
        AI->m_pCollisionPool = new SECollisionPool(Side, Cell, Cell, AI->m_pPathFinder.get());
        g_GameSettings.e_PathFindingOneFrameTime = 0.2f;
    }
    ~MovementTest() override {
        App.m_Units.clear();
        delete AI->m_pCollisionPool;
        AI->m_pCollisionPool = nullptr;
        AI.reset();
        Process.m_pWorker = Process.m_OwnWorker.get();
    }
    BLUnit* Unit(int kind, D3DXVECTOR3 position, int player = 0) {
        Units.push_back(std::make_unique<BLUnit>());
        BLUnit* unit = Units.back().get();
        unit->m_pModel = new BLChrEntity();
        unit->m_pModel->m_bMovable = true;
        unit->m_pModel->m_fRotationSpeed = 10.0f;
        unit->m_pModel->m_fVelocity = 600.0f;
        unit->m_fSpeed = 600.0f; // 10 units a tick
        unit->m_iUnitKind = static_cast<BLUnitKind>(kind);
        unit->m_iFootprintRadius = 0;
        unit->m_bPlaced = true;
        unit->SetPlayer(player);
        unit->SetActiveState(1);
        unit->SetPosition(position);
        unit->m_pModel->m_vMoveTarget = position;
        App.m_Units.push_back(unit);
        return unit;
    }
    // Sends the unit along the points (no path search).
    static void Send(BLUnit* unit, std::vector<D3DXVECTOR3> points) {
        unit->m_PendingDestinations = std::move(points);
        unit->m_iUnitState = BLUnitState::Move;
        unit->m_pModel->m_vMoveTarget = unit->GetPosition();
    }
    // One frame of the loop: the units step, the pool solves, the answers are
    // carried out, the path requests are answered.
    void Frame(float ticks = 1.0f) {
        AI->m_pCollisionPool->Clear();
        for (BLUnit* u : App.m_Units)
            if (u->m_iUnitState == BLUnitState::Move)
                u->UpdateMovement(ticks);
            else
                AI->m_pCollisionPool->AddUnit(BLOrderRecord{}, u);
        AI->m_pCollisionPool->Solve();
        for (BLUnit* u : App.m_Units)
            u->ApplyPendingOrder();
        AI->ProcessPathRequests();
        AI->m_iFrameCounter = (AI->m_iFrameCounter + 1) % BLAI::FrameCounterWrap;
    }
    static float Distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
        return std::hypot(a.x - b.x, a.z - b.z);
    }

    std::unique_ptr<BLProcessWorker> Worker;
    std::unique_ptr<BLAI> AI;
    std::vector<std::unique_ptr<BLUnit>> Units;
};

TEST_F(MovementTest, ATurnEndsExactlyOnTheTargetYaw) {
    struct Case {
        float From, To;
        int Steps;    // steps before the last
        float Before; // yaw after those steps
    };
    const Case cases[] = {
        {0.0f, 25.0f, 2, 20.0f},  {0.0f, -25.0f, 2, -20.0f}, {350.0f, 15.0f, 2, 370.0f},
        {10.0f, 10.0f, 0, 10.0f}, {0.0f, 9.5f, 0, 0.0f},     {170.0f, -170.0f, 1, 180.0f},
    };
    BLUnit* unit = Unit(2, At(3, 3));
    for (const Case& c : cases) {
        unit->SetRotation({0.0f, c.From, 0.0f});
        unit->TurnTo(c.To);
        unit->m_bTurn = true;
        for (int n = 0; n < c.Steps; ++n) {
            unit->UpdateTurn(1.0f);
            EXPECT_TRUE(unit->m_bTurnPending);
        }
        EXPECT_FLOAT_EQ(unit->GetRotation().y, c.Before) << c.From << " -> " << c.To;
        unit->UpdateTurn(1.0f);
        EXPECT_EQ(unit->GetRotation().y, c.To) << c.From << " -> " << c.To;
        EXPECT_FALSE(unit->m_bTurnPending);
        EXPECT_FALSE(unit->m_bTurn);
        EXPECT_TRUE(unit->IsTurnComplete());
    }
}

TEST_F(MovementTest, AVehicleStandsWhileItTurnsInfantryWalksAtOnce) {
    for (int kind : {1, 2}) {
        App.m_Units.clear();
        BLUnit* unit = Unit(kind, At(5, 5));
        const D3DXVECTOR3 start = unit->GetPosition();
        Send(unit, {At(15, 5)}); // a quarter turn to the right
        Frame();                 // takes the leg
        Frame();
        const float moved = Distance(unit->GetPosition(), start);
        if (kind == 2)
            EXPECT_EQ(moved, 0.0f);
        else
            EXPECT_NEAR(moved, 10.0f, 1e-3f);
        for (int n = 0; n < 12; ++n)
            Frame();
        EXPECT_NEAR(unit->GetRotation().y, 90.0f, 1e-3f) << kind;
        EXPECT_GT(unit->GetPosition().x, start.x) << kind;
    }
}

TEST_F(MovementTest, LegsAreWalkedInOrderWithoutStopping) {
    BLUnit* unit = Unit(1, At(5, 5));
    const std::vector<D3DXVECTOR3> legs = {At(8, 5), At(8, 9), At(4, 9)};
    Send(unit, legs);
    std::size_t reached = 0;
    int frames = 0;
    while (unit->m_iUnitState == BLUnitState::Move && frames < 500) {
        Frame();
        ++frames;
        if (reached < legs.size() && Distance(unit->GetPosition(), legs[reached]) < 10.5f)
            ++reached;
    }
    EXPECT_EQ(reached, legs.size());
    EXPECT_EQ(unit->m_iUnitState, BLUnitState::Idle);
    EXPECT_LT(Distance(unit->GetPosition(), legs.back()), 10.0f);
    // The walk is the legs' length, not more: no stop and restart on the way.
    EXPECT_LT(frames, (300 + 400 + 400) / 10 + 8);
}

TEST_F(MovementTest, ArrivingOnATakenCellWalksOnToAFreePoint) {
    BLUnit* stander = Unit(1, At(10, 5));
    stander->m_iUnitState = BLUnitState::Idle;
    BLUnit* walker = Unit(1, At(5, 5));
    Send(walker, {At(10, 5)});
    for (int n = 0; n < 200 && walker->m_iUnitState == BLUnitState::Move; ++n)
        Frame();
    EXPECT_EQ(walker->m_iUnitState, BLUnitState::Idle);
    const auto cell = [](const D3DXVECTOR3& p) {
        return std::pair{static_cast<int>(p.x / Cell), static_cast<int>(p.z / Cell)};
    };
    EXPECT_NE(cell(walker->GetPosition()), cell(stander->GetPosition()));
    EXPECT_LT(Distance(walker->GetPosition(), stander->GetPosition()), 2.0f * Cell);
}

TEST_F(MovementTest, AVehicleTakesTheArcOnlyForFarDestinations) {
    struct Case {
        float Column, Row;
        bool Arc;
    };
    // Turning radius 150; the vehicle at (10, 10) heads along +z.
    const Case cases[] = {
        {12.0f, 10.0f, false}, // 200 away, below twice the radius
        {13.5f, 10.0f, true},  // 350 away
        {10.0f, 4.0f, true},   // behind
        {10.0f, 12.9f, false},
    };
    for (const Case& c : cases) {
        App.m_Units.clear();
        BLUnit* unit = Unit(2, At(10, 10));
        unit->m_fTurnRadius = 150.0f;
        Send(unit, {At(c.Column, c.Row)});
        unit->UpdateMovement(1.0f);
        EXPECT_EQ(unit->m_bUseArc, c.Arc) << c.Column << "," << c.Row;
        if (c.Arc) {
            EXPECT_GT(unit->m_Arc.ArcLength, 0.0f);
            EXPECT_NEAR(unit->m_Arc.TotalLength - unit->m_Arc.ArcLength,
                        std::sqrt(std::pow(Distance(unit->m_Arc.Centre, At(c.Column, c.Row)), 2) -
                                  150.0f * 150.0f),
                        0.5f);
        }
    }
}

TEST_F(MovementTest, TheArcIsWalkedToItsDestination) {
    BLUnit* unit = Unit(2, At(10, 10));
    unit->m_fTurnRadius = 150.0f;
    const D3DXVECTOR3 goal = At(16, 12);
    Send(unit, {goal});
    int frames = 0;
    float nearest = 1e9f;
    while (unit->m_iUnitState == BLUnitState::Move && frames < 400) {
        Frame();
        ++frames;
        nearest = std::min(nearest, Distance(unit->GetPosition(), goal));
    }
    EXPECT_EQ(unit->m_iUnitState, BLUnitState::Idle);
    EXPECT_LT(Distance(unit->GetPosition(), goal), 15.0f);
}

TEST_F(MovementTest, OrdersFromThePool) {
    BLUnit* unit = Unit(1, At(5, 5));
    unit->m_PendingDestinations = {At(9, 9)};
    BLOrderRecord order;
    order.Kind = 1;
    order.Point = D3DXVECTOR3(120.0f, 77.0f, 130.0f);
    unit->ExecuteOrder(order);
    EXPECT_EQ(unit->GetPosition(), D3DXVECTOR3(120.0f, 0.0f, 130.0f)); // height of the terrain
    EXPECT_EQ(unit->m_pModel->m_vPosition, unit->GetPosition());
    order.Kind = 2;
    order.Value = 45.0f;
    order.Point = D3DXVECTOR3(140.0f, 0.0f, 130.0f);
    unit->ExecuteOrder(order);
    EXPECT_EQ(unit->GetPosition().x, 140.0f);
    EXPECT_EQ(unit->GetRotation(), D3DXVECTOR3(0.0f, 45.0f, 0.0f));
    order.Kind = 3;
    order.Value = 1.5f;
    unit->m_fAttackPause = 0.25f;
    unit->ExecuteOrder(order);
    EXPECT_EQ(unit->m_fAttackPause, 1.75f);
    EXPECT_EQ(AI->IncomingRequestCount(), 0u);
    order.Blocked = true; // no way round: a new path once the wait is over
    unit->ExecuteOrder(order);
    EXPECT_EQ(unit->m_fAttackPause, 3.25f);
    EXPECT_EQ(AI->IncomingRequestCount(), 1u);
    {
        std::lock_guard incoming(AI->m_IncomingLock);
        AI->m_IncomingRequests.clear();
    }
    unit->SetPathRequested(false);
    order.Blocked = false;
    order.Kind = 4;
    unit->ExecuteOrder(order);
    EXPECT_EQ(AI->IncomingRequestCount(), 1u);
    ASSERT_FALSE(AI->m_IncomingRequests.empty());
    EXPECT_EQ(AI->m_IncomingRequests.back().Target, At(9, 9));
    order.Kind = 9;
    unit->ExecuteOrder(order);
    EXPECT_EQ(unit->GetPosition().x, 140.0f);
    EXPECT_TRUE(unit->IsTargetable());
    order.Kind = 5;
    order.Value = 1.0f; // giving way to an ally: off to a free place
    unit->ExecuteOrder(order);
    EXPECT_TRUE(unit->IsTargetable());
    EXPECT_TRUE(unit->m_bRelocating);
    order.Value = 0.0f; // run over
    unit->ExecuteOrder(order);
    EXPECT_FALSE(unit->IsTargetable());
    EXPECT_EQ(unit->m_fHealth, 0.0f);
}

// Sent back to its squad, a unit asks for a path to where it is bound and
// keeps the point it is sent back to; on its last leg (nothing pending) it is
// bound for its move target.
TEST_F(MovementTest, ASquadsStrayerAsksForAPathOnItsLastLegToo) {
    const struct {
        std::vector<D3DXVECTOR3> pending;
        D3DXVECTOR3 target;
    } cases[] = {
        {{At(9, 9), At(2, 12)}, At(9, 9)},
        {{}, At(12, 4)},
    };
    for (const auto& c : cases) {
        BLUnit* unit = Unit(1, At(5, 5));
        unit->m_pModel->SetMoveTarget(At(12, 4));
        unit->m_PendingDestinations = c.pending;
        BLOrderRecord order;
        order.Kind = 6;
        order.Point = At(4, 4);
        unit->ExecuteOrder(order);
        EXPECT_TRUE(unit->m_bPathRequested);
        ASSERT_EQ(AI->IncomingRequestCount(), 1u) << c.pending.size();
        EXPECT_EQ(AI->m_IncomingRequests.back().Target, c.target);
        EXPECT_EQ(unit->m_Path, std::vector<D3DXVECTOR3>{At(4, 4)});
        std::lock_guard incoming(AI->m_IncomingLock);
        AI->m_IncomingRequests.clear();
    }
}

// A unit blocked on a delivered path searches anew to that path's
// destination, and the new path takes the place of the old one's remaining
// points: nothing of the old path is walked again, later destinations stay.
TEST_F(MovementTest, ANewPathReplacesTheRestOfTheOldOne) {
    BLUnit* unit = Unit(1, At(5, 5));
    const D3DXVECTOR3 a = At(5, 8), b = At(9, 8), goal = At(9, 12), later = At(2, 12);
    Send(unit, {goal, later});
    unit->m_Path = {a, b, goal};
    unit->m_bPathStepFirst = unit->m_bPathStepSecond = true;
    unit->UpdateMovement(1.0f);
    EXPECT_EQ(unit->m_pModel->m_vMoveTarget, a);
    EXPECT_EQ(unit->m_PendingDestinations, (std::vector<D3DXVECTOR3>{b, goal, later}));
    BLOrderRecord order;
    order.Kind = 4;
    unit->ExecuteOrder(order);
    ASSERT_EQ(AI->IncomingRequestCount(), 1u);
    EXPECT_EQ(AI->m_IncomingRequests.back().Target, goal);
    {
        std::lock_guard incoming(AI->m_IncomingLock);
        AI->m_IncomingRequests.clear();
    }
    unit->SetPathRequested(false);
    const D3DXVECTOR3 round = At(7, 10);
    unit->m_Path = {round, goal};
    unit->m_bPathStepFirst = unit->m_bPathStepSecond = true;
    unit->UpdateMovement(1.0f);
    EXPECT_EQ(unit->m_pModel->m_vMoveTarget, round);
    EXPECT_EQ(unit->m_PendingDestinations, (std::vector<D3DXVECTOR3>{goal, later}));
}

// Blocked again and again near its destination without coming closer, a unit
// gives the destination up and stops; far from it, or while it gains ground,
// it keeps asking for new paths.
TEST_F(MovementTest, AUnitBlockedAtItsPlaceWithoutGainingGroundStops) {
    struct Case {
        const char* Name;
        D3DXVECTOR3 Goal;
        float Approach; // cells walked towards the goal between the blocks
        bool Stops;
    };
    const Case cases[] = {
        {"near, no gain", At(9, 5), 0.0f, true},
        {"far, no gain", At(25, 5), 0.0f, false},
        {"near, gaining", At(10, 5), 1.0f, false},
    };
    for (const Case& c : cases) {
        BLUnit* unit = Unit(1, At(5, 5));
        Send(unit, {c.Goal});
        unit->m_pModel->m_vMoveTarget = c.Goal;
        unit->m_PendingDestinations.clear();
        int requests = 0;
        BLOrderRecord order;
        order.Kind = 4;
        for (int n = 0; n < 6 && unit->m_iUnitState == BLUnitState::Move; ++n) {
            unit->ExecuteOrder(order);
            requests += static_cast<int>(AI->IncomingRequestCount());
            {
                std::lock_guard incoming(AI->m_IncomingLock);
                AI->m_IncomingRequests.clear();
            }
            unit->SetPathRequested(false);
            unit->SetPosition(unit->GetPosition() + D3DXVECTOR3(c.Approach * Cell, 0.0f, 0.0f));
        }
        EXPECT_EQ(unit->m_iUnitState == BLUnitState::Idle, c.Stops) << c.Name;
        EXPECT_EQ(requests, c.Stops ? 3 : 6) << c.Name;
        App.m_Units.clear();
    }
}

// Sent round others again and again from one spot far from its destination
// (two walkers each waiting for the other to pass), a unit gives its whole
// move up after twenty searches, so that the other finds it standing and
// goes round it; one that takes steps between the searches keeps asking.
TEST_F(MovementTest, AUnitSentRoundOthersInPlaceForLongGivesItsMoveUp) {
    struct Case {
        const char* Name;
        float Step; // world units walked between the searches
        bool Stops;
    };
    const Case cases[] = {
        {"in place", 0.0f, true},
        {"stepping", 10.0f, false},
    };
    for (const Case& c : cases) {
        BLUnit* unit = Unit(1, At(5, 5));
        const D3DXVECTOR3 goal = At(25, 5), later = At(25, 25);
        Send(unit, {goal, later});
        unit->m_pModel->m_vMoveTarget = goal;
        unit->m_PendingDestinations = {later};
        unit->m_nPathLegsAhead = 0;
        int requests = 0;
        BLOrderRecord order;
        order.Kind = 4;
        for (int n = 0; n < 30 && unit->m_iUnitState == BLUnitState::Move; ++n) {
            unit->ExecuteOrder(order);
            requests += static_cast<int>(AI->IncomingRequestCount());
            {
                std::lock_guard incoming(AI->m_IncomingLock);
                AI->m_IncomingRequests.clear();
            }
            unit->SetPathRequested(false);
            unit->SetPosition(unit->GetPosition() + D3DXVECTOR3(c.Step, 0.0f, 0.0f));
        }
        EXPECT_EQ(unit->m_iUnitState == BLUnitState::Idle, c.Stops) << c.Name;
        EXPECT_EQ(requests, c.Stops ? 20 : 30) << c.Name;
        if (c.Stops) {
            EXPECT_TRUE(unit->m_PendingDestinations.empty()) << c.Name;
        }
        App.m_Units.clear();
    }
}

TEST_F(MovementTest, ACrushedEnemyDiesAtTheEndOfTheFrame) {
    BLUnit* tank = Unit(2, At(5, 5), 0);
    tank->m_iFootprintRadius = 1;
    BLUnit* soldier = Unit(1, At(7, 5), 1);
    soldier->m_iUnitState = BLUnitState::Idle;
    Send(tank, {At(12, 5)});
    for (int n = 0; n < 30 && soldier->IsTargetable(); ++n)
        Frame();
    EXPECT_FALSE(soldier->IsTargetable());
}

// Followers walking out of their building to their spots when the leader's
// path comes: each is bound on to its spot and asks for its way to the
// squad's position, which lies behind it. Walking on before the answer, each
// would end its walk at once (which resets the squad's follow points), and
// the answers would lead them all to the squad's position, to stand on one
// another.
TEST_F(MovementTest, FollowersWaitingForTheirWayKeepTheirSpots) {
    BLUnit* building = Unit(3, At(6, 6));
    building->m_iUnitState = BLUnitState::Idle;
    BLSquad squad(0);
    BLUnit* leader = Unit(1, At(8, 8));
    leader->m_iUnitState = BLUnitState::Idle;
    squad.AddUnit(leader, true);
    // Each a cell out from the leader, walking a cell further out.
    const std::vector<D3DXVECTOR3> spots = {At(10, 8), At(8, 10)};
    for (const D3DXVECTOR3& spot : spots) {
        BLUnit* follower = Unit(1, (leader->GetPosition() + spot) / 2.0f);
        follower->m_pMotherBuildingUnit = building;
        squad.AddUnit(follower, true);
        Send(follower, {spot});
    }
    for (int n = 0; n < 3; ++n)
        Frame();
    leader->m_Path = {leader->GetPosition()};
    squad.FollowLeader();
    Frame();
    for (std::size_t i = 0; i < spots.size(); ++i) {
        const BLUnit* follower = squad.m_Members[i + 1];
        EXPECT_FALSE(AI->HasPathRequestOf(follower)) << i; // answered
        EXPECT_LT(Distance(BLSquad::GoalOf(follower), spots[i]), 1.0f) << i;
    }
    for (BLUnit* unit : squad.m_Members) {
        AI->CancelPathRequest(unit);
        unit->SetSquad(nullptr, -1);
    }
}

TEST_F(MovementTest, NoWalkIsReleasedOnlyWhenTheFootprintIsFree) {
    ConnectPeer(1);
    BLUnit* unit = Unit(1, At(5, 5));
    unit->m_iFootprintRadius = 1;
    unit->m_bFootprintEnabled = false;
    unit->m_bWalkAnywhere = true;
    unit->m_bSetNoWalkAsSoonAsPossible = true;
    unit->m_iUnitState = BLUnitState::Idle;
    BLUnit* blocker = Unit(1, At(6, 6), 1);
    AI->m_iFrameCounter = 3;
    AI->m_pCollisionPool->Clear();
    AI->m_pCollisionPool->AddUnit(BLOrderRecord{}, blocker);
    AI->m_pCollisionPool->Solve();
    unit->ReleaseNoWalk();
    EXPECT_TRUE(unit->m_bWalkAnywhere);
    EXPECT_TRUE(unit->m_bSetNoWalkAsSoonAsPossible);
    // Gone, but only every third frame.
    AI->m_pCollisionPool->Clear();
    AI->m_iFrameCounter = 4;
    unit->ReleaseNoWalk();
    EXPECT_TRUE(unit->m_bSetNoWalkAsSoonAsPossible);
    BLNetPacketPools::Host().Clear();
    AI->m_iFrameCounter = 6;
    unit->ReleaseNoWalk();
    EXPECT_FALSE(unit->m_bWalkAnywhere);
    EXPECT_TRUE(unit->m_bFootprintEnabled);
    EXPECT_FALSE(unit->m_bSetNoWalkAsSoonAsPossible);
    const std::string id = "00 00 00 08"; // the first net id of owner 2
    EXPECT_EQ(HostMessages(), (std::vector<std::string>{"c2 " + id + " 00 00 00 00 00",
                                                        "c2 " + id + " 02 00 00 00 80",
                                                        "c2 " + id + " 01 00 00 00 00"}));
}

} // namespace

} // namespace MovementTestFile
