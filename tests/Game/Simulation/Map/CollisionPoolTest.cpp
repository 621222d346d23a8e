// The collision pool: two-unit scenarios on a small grid with the random table
// fixed (who waits, who steps aside, who gives way), the registration rules,
// the two passes, entries taken out by their unit, and a frame of more
// entries than the reusable block holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Game/Simulation/Map/PoolWorld.h"
#include "Game/Units/UnitWorld.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Match/BL_Player.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Map/BL_WalkableMap.h"
#include "Simulation/Map/SE_CollisionPool.h"
#include "World/Objects/BL_ChrEntity.h"

namespace CollisionPoolTestFile {

namespace {

using PoolWorld::At;
using PoolWorld::Cell;
using PoolWorld::Side;
// Every draw of the random table gives 16384 / 32767.
constexpr float Half = 16384.0f / 32767.0f;

// Puts units on a small grid, registers each with a standing or a walking order, lets the pool
// solve the frame and reads back what it decided. In a result, kind 0 is standing, 1 the step as
// ordered, 3 waiting, 4 stepping aside to Point and 5 giving way. Registration comes before Solve,
// and Clear ends the frame. With the random table fixed, waiting times can be computed exactly.
// Later tests look at the cells each entry holds, at the records borrowed from the shared block
// and at the pool a level load creates.
class CollisionPoolTest : public PoolWorld::Fixture {
protected:
    // Closes the cell for ground and for wide units alike. The path finder works from grids built
    // out of the map, so they are rebuilt after the change.
    void Close(int column, int row) {
        AI->m_pWalkableMap->SetGroundPixel(column, row, BLWalkableMap::PixelClosed);
        AI->m_pWalkableMap->SetWidePixel(column, row, BLWalkableMap::PixelClosed);
        AI->m_pPathFinder->BuildGrids();
    }
    std::string PathLog() {
        // Closing the logs first makes sure that what was written has reached the file before it
        // is read.
        BL_Util::CloseGameLogs();
        return UnitWorld::ReadFile(Folders.State() + "path_log.txt");
    }
};

// The value expected from a range under the fixed draw, a hair above its middle: Wait(0.3, 0.6) is
// 0.3 + 0.3 * 0.500015, about 0.450005.
float Wait(float low, float high) {
    return low + (high - low) * Half;
}

// The turn (radians) between a unit's motion and its step aside.
float StepTurn(const CollisionEntry& e) {
    D3DXVECTOR2 motion(e.Motion.x, e.Motion.z),
        step(e.Result.Point.x - e.Position.x, e.Result.Point.z - e.Position.z);
    D3DXVec2Normalize(&motion, &motion);
    D3DXVec2Normalize(&step, &step);
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN,
    // hence the clamp. The angle has no sign: it tells how far the step turns but not to which
    // side, which the crossing and head-on tests check on their own.
    return std::acos(std::clamp(motion.x * step.x + motion.y * step.y, -1.0f, 1.0f));
}

TEST_F(CollisionPoolTest, OnlyLivingInfantryAndVehiclesOutsideStasisRegister) {
    struct Case {
        int Kind;
        int DeadState;
        bool Stasis;
        bool Registers;
    };
    // Kinds 1 and 2 register, while 0, 3 and 4 do not. Dead state 1 keeps out kind 1 but not kind
    // 2, and stasis keeps out both.
    const Case cases[] = {
        {1, 0, false, true},  {2, 0, false, true},  {0, 0, false, false},
        {3, 0, false, false}, {4, 0, false, false}, {1, 1, false, false},
        {2, 1, false, true},  {1, 0, true, false},  {2, 0, true, false},
    };
    for (const Case& c : cases) {
        // Each case starts with an empty pool, so the count below can only be 0 or 1.
        Pool->Clear();
        BLUnit* unit = Unit(c.Kind, 0, 0, At(3, 3));
        if (c.DeadState)
            unit->SetDead(c.DeadState);
        if (c.Stasis) {
            unit->m_bStasisAllowed = true; // as infantry
            unit->enCombatSide = 1;
            unit->EnterStasis();
        }
        Stand(unit);
        EXPECT_EQ(Pool->EntryCount(), c.Registers ? 1u : 0u)
            << "kind " << c.Kind << " dead " << c.DeadState << " stasis " << c.Stasis;
    }
}

TEST_F(CollisionPoolTest, AnEntryRecordsTheStepAsGivenAndAStandingUnitHasNoMotion) {
    BLUnit* walker = Unit(2, 1, 0, At(3, 3));
    // Two points, so that the destination recorded below can be told apart from the path's end.
    walker->m_Path = {At(9, 3), At(12, 3)};
    Walk(walker, At(4, 3));
    const CollisionEntry& w = Entry(walker);
    EXPECT_EQ(w.Result.Kind, 1);
    EXPECT_FLOAT_EQ(w.Motion.x, Cell);
    EXPECT_FLOAT_EQ(w.Destination.x, At(9, 3).x); // the path's first point
    EXPECT_EQ(w.Footprint, 1);

    // A step shorter than the threshold is standing.
    BLUnit* stander = Unit(1, 0, 0, At(8, 8));
    // The step is about 0.0014 long. It counts as standing, so motion and destination are both
    // recorded as zero, not as these small values.
    Walk(stander, At(8, 8) + D3DXVECTOR3(0.001f, 0.0f, 0.001f));
    const CollisionEntry& s = Entry(stander);
    EXPECT_EQ(s.Result.Kind, 0);
    EXPECT_EQ(s.Motion, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(s.Destination, D3DXVECTOR3(0.0f, 0.0f, 0.0f));

    BLUnit* noFootprint = Unit(1, -1, 0, At(1, 1));
    Stand(noFootprint);
    EXPECT_EQ(Entry(noFootprint).Footprint, -1);
    // Registering again replaces the entry.
    Walk(noFootprint, At(2, 1));
    EXPECT_EQ(Entry(noFootprint).Result.Kind, 1);
    // Three units and four registrations: the second one for noFootprint took the place of its
    // first.
    EXPECT_EQ(Pool->EntryCount(), 3u);
}

// Two units and what each is told to do.
struct Scenario {
    const char* Name;
    // The footprint is a radius in cells: 0 is the unit's own cell, 1 a square of three by three,
    // -1 no footprint at all.
    int KindA, FootprintA, PlayerA;
    D3DXVECTOR3 FromA, ToA; // To == From: standing
    int KindB, FootprintB, PlayerB;
    D3DXVECTOR3 FromB, ToB;
    // The result kinds expected after the solve.
    int ModeA, ModeB;
    float WaitLow, WaitHigh; // the waiting unit's range (0, 0: nobody waits)
    char Waiter;             // 'A', 'B' or 0
    float Turn;              // the other unit's step-aside turn, 0: none
    bool Reported;
};

TEST_F(CollisionPoolTest, TwoUnitScenarios) {
    const float pi = 3.14159265f;
    const Scenario scenarios[] = {
        {"allied single-cell units in one cell", 1, 0, 0, At(5, 5), At(5, 5), 1, 0, 0, At(5, 5),
         At(5, 5), 0, 0, 0, 0, 0, 0, false},
        {"allied single-cell units walking through each other", 1, 0, 0, At(4, 5), At(5, 5), 1, 0,
         0, At(5, 5), At(4, 5), 1, 1, 0, 0, 0, 0, false},
        {"a vehicle crushes an enemy soldier in its way", 2, 1, 0, At(5, 5), At(6, 5), 1, 0, 1,
         At(7, 5), At(7, 5), 1, 5, 0, 0, 0, 0, false},
        {"a vehicle steps aside for an allied soldier", 2, 1, 0, At(5, 5), At(6, 5), 1, 0, 0,
         At(7, 5), At(7, 5), 4, 0, 0, 0, 0, pi / 2, false},
        {"head-on: one waits, the other steps aside", 2, 1, 0, At(4, 8), At(6, 8), 2, 1, 0,
         At(8, 8), At(6, 8), 4, 3, 1.7f, 2.3f, 'B', 1.6534699f, false},
        {"crossing: the first waits, the second steps away", 2, 1, 0, At(4, 8), At(6, 8), 2, 1, 0,
         At(8, 4), At(8.4f, 6), 3, 4, 1.5f, 2.1f, 'A', pi / 2, false},
        {"following: the one behind waits", 2, 1, 0, At(7, 8), At(8.5f, 8), 2, 1, 0, At(4, 8),
         At(5.5f, 8), 1, 3, 0.2f, 0.5f, 'B', 0, false},
        {"a unit without a footprint never blocks", 2, 1, 0, At(5, 5), At(6, 5), 1, -1, 1, At(6, 5),
         At(6, 5), 1, 0, 0, 0, 0, 0, false},
        {"two vehicles on one spot are reported", 2, 1, 0, At(5, 5), At(5, 5), 2, 1, 1, At(6, 5),
         At(6, 5), 0, 0, 0, 0, 0, 0, true},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.Name);
        // The pool is emptied before the units are destroyed, so no entry outlives its unit.
        Pool->Clear();
        Units.clear();
        BL_Util::CloseGameLogs();
        std::remove((Folders.State() + "path_log.txt").c_str());
        BLUnit* a = Unit(s.KindA, s.FootprintA, s.PlayerA, s.FromA);
        BLUnit* b = Unit(s.KindB, s.FootprintB, s.PlayerB, s.FromB);
        // The expected kinds are written for a having the lower id, so that order is made sure of
        // first.
        ASSERT_LT(a->m_nLoadId, b->m_nLoadId);
        Walk(a, s.ToA);
        Walk(b, s.ToB);
        Pool->Solve();
        const CollisionEntry& ea = Entry(a);
        const CollisionEntry& eb = Entry(b);
        EXPECT_EQ(ea.Result.Kind, s.ModeA);
        EXPECT_EQ(eb.Result.Kind, s.ModeB);
        if (s.Waiter) {
            const CollisionEntry& w = s.Waiter == 'A' ? ea : eb;
            // In the following scenario, for instance, the range from 0.2 to 0.5 gives about 0.35.
            EXPECT_FLOAT_EQ(w.Result.Value, Wait(s.WaitLow, s.WaitHigh));
        }
        if (s.Turn > 0.0f) {
            // Where a turn is given, just one of the two units has kind 4, so ModeA is enough to
            // tell which one stepped.
            const CollisionEntry& stepper = s.ModeA == 4 ? ea : eb;
            const CollisionEntry& other = s.ModeA == 4 ? eb : ea;
            EXPECT_NEAR(StepTurn(stepper), s.Turn, 1e-4f);
            // Stepped as many cells past the other unit's footprint as it has.
            const D3DXVECTOR3 d = stepper.Result.Point - stepper.Position;
            // A soldier of footprint 0 is passed by a step of one cell, a vehicle of footprint 1
            // by one of two cells.
            EXPECT_NEAR(std::sqrt(d.x * d.x + d.z * d.z), (other.Footprint + 1) * Cell, 1e-3f);
        }
        if (s.ModeB == 5) {
            EXPECT_EQ(eb.Result.Value, 0.0f); // crushed
            EXPECT_EQ(PathLog().find("unit on unit collision detected") != std::string::npos,
                      s.Reported);
        }
    }
}

TEST_F(CollisionPoolTest, CrossingStepsAwayFromTheOtherUnit) {
    BLUnit* a = Unit(2, 1, 0, At(4, 8));
    BLUnit* b = Unit(2, 1, 0, At(8, 4));
    Walk(a, At(6, 8));
    Walk(b, At(8.4f, 6));
    Pool->Solve();
    const CollisionEntry& eb = Entry(b);
    // Point is read as the place to step to only for kind 4, so the test stops here on any other
    // kind.
    ASSERT_EQ(eb.Result.Kind, 4);
    // Away from a, which lies towards smaller x.
    EXPECT_GT(eb.Result.Point.x, eb.Position.x);
}

TEST_F(CollisionPoolTest, HeadOnStepChoosesTheSideNearerTheDestination) {
    for (float side : {-1.0f, 1.0f}) {
        Pool->Clear();
        Units.clear();
        BLUnit* a = Unit(2, 1, 0, At(4, 8));
        BLUnit* b = Unit(2, 1, 0, At(8, 8));
        // The path has to be set before Walk, because the destination is copied from its first
        // point at registration. It lies four rows to either side of a's row, at row 4 or 12, and
        // the step must go the same way.
        a->m_Path = {At(10, 8 + 4 * side)};
        Walk(a, At(6, 8));
        Walk(b, At(6, 8));
        Pool->Solve();
        const CollisionEntry& ea = Entry(a);
        ASSERT_EQ(ea.Result.Kind, 4);
        EXPECT_EQ(ea.Result.Point.z > ea.Position.z, side > 0) << side;
    }
}

TEST_F(CollisionPoolTest, BlockedOnBothSidesTheUnitWaits) {
    struct Case {
        std::vector<std::pair<int, int>> Closed;
        int Mode;
    };
    // a at (5, 5) runs into b at (7, 5); its steps aside go to (5, 6) and (5, 4).
    const Case cases[] = {
        {{}, 4},
        {{{5, 6}}, 4},
        {{{5, 4}}, 4},
        {{{5, 6}, {5, 4}}, 3},
        {{{5, 7}, {5, 3}}, 4}, // only the cell stepped to counts
    };
    for (const Case& c : cases) {
        Pool->Clear();
        Units.clear();
        AI->m_pWalkableMap->CreateOpen(Side);
        for (auto [i, j] : c.Closed)
            Close(i, j);
        // Close rebuilds the grids itself, but the case without closed cells never calls it and
        // would go on with the grids of the case before.
        AI->m_pPathFinder->BuildGrids();
        BLUnit* a = Unit(2, 1, 0, At(5, 5));
        BLUnit* b = Unit(1, 0, 0, At(7, 5));
        Walk(a, At(6, 5));
        Stand(b);
        Pool->Solve();
        const CollisionEntry& ea = Entry(a);
        EXPECT_EQ(ea.Result.Kind, c.Mode) << c.Closed.size();
        if (c.Mode == 3) {
            // The draw from 0.3 to 0.6 gives about 0.45.
            EXPECT_FLOAT_EQ(ea.Result.Value, Wait(0.3f, 0.6f));
        }
        EXPECT_EQ(ea.Result.Blocked, c.Mode == 3); // asks a new path after the wait
    }
}

TEST_F(CollisionPoolTest, StandingUnitsAreWrittenAtTheirPlaceOnly) {
    BLUnit* stander = Unit(2, 1, 0, At(3, 3));
    BLUnit* walker = Unit(2, 1, 0, At(10, 10));
    Stand(stander);
    Walk(walker, At(12, 10));
    Pool->Solve();
    // Ids are compared as signed numbers, since EntryIdAt answers -1 for a free cell.
    const auto id = [](BLUnit* u) { return static_cast<std::int64_t>(u->m_nLoadId); };
    for (int j = 2; j <= 4; ++j)
        for (int i = 2; i <= 4; ++i)
            EXPECT_EQ(Pool->EntryIdAt(i, j), id(stander)) << i << "," << j;
    // The first column beyond the stander's square, which reaches from 2 to 4.
    EXPECT_EQ(Pool->EntryIdAt(5, 3), -1);
    // The walker stands in its cells and in those of the point it moves to.
    EXPECT_EQ(Pool->EntryIdAt(9, 10), id(walker));
    EXPECT_EQ(Pool->EntryIdAt(13, 10), id(walker));
    EXPECT_TRUE(Pool->IsCellTakenByOther(13, 10, static_cast<std::uint32_t>(stander->m_nLoadId)));
    // A unit's own cells do not count as taken when it asks for itself.
    EXPECT_FALSE(Pool->IsCellTakenByOther(13, 10, static_cast<std::uint32_t>(walker->m_nLoadId)));
    // Cells outside the grid answer as not taken, on the low side and on the high side.
    EXPECT_FALSE(Pool->IsCellTakenByOther(-1, 10, 0));
    EXPECT_FALSE(Pool->IsCellTakenByOther(Side, 0, 0));
}

TEST_F(CollisionPoolTest, WalkingAnywhereOrWithoutFootprintNeverBlocks) {
    for (int variant = 0; variant < 2; ++variant) {
        Pool->Clear();
        Units.clear();
        BLUnit* a = Unit(2, 1, 0, At(5, 5));
        // Variant 0 takes b's footprint away; variant 1 keeps it but lets b walk anywhere. Either
        // must be enough to keep b from blocking, although it belongs to the other player and
        // stands in a's way.
        BLUnit* b = Unit(2, variant == 0 ? -1 : 1, 1, At(7, 5));
        b->m_bWalkAnywhere = variant == 1;
        Walk(a, At(6, 5));
        Stand(b);
        Pool->Solve();
        EXPECT_EQ(Entry(a).Result.Kind, 1) << variant;
        // a's goal square covers columns 5 to 7, so it reaches the cell b stands in. Finding a's
        // id there shows that b did not claim it.
        EXPECT_EQ(Pool->EntryIdAt(7, 5), static_cast<std::int64_t>(a->m_nLoadId)) << variant;
    }
}

TEST_F(CollisionPoolTest, SmallUnitsGiveWayAllyWalksOffEnemyIsRunOver) {
    for (int player : {0, 1}) {
        Pool->Clear();
        Units.clear();
        BLUnit* big = Unit(2, 1, 0, At(5, 5));
        // The small unit's cell lies inside the big one's square, which covers columns 4 to 6.
        BLUnit* small = Unit(1, 0, player, At(6, 5));
        Stand(big);
        Stand(small);
        Pool->Solve();
        EXPECT_EQ(Entry(small).Result.Kind, 5);
        // The value tells the two ways of giving way apart: 1 for an ally that walks off, 0 for an
        // enemy that is run over.
        EXPECT_EQ(Entry(small).Result.Value, player == 0 ? 1.0f : 0.0f);
        EXPECT_EQ(Entry(big).Result.Kind, 0);
        EXPECT_EQ(Pool->EntryIdAt(4, 5), static_cast<std::int64_t>(big->m_nLoadId));
    }
    EXPECT_EQ(PathLog().find("collision detected"), std::string::npos);
}

TEST_F(CollisionPoolTest, ATakenOutEntryStillAnswersAndHoldsItsCellsForTheFrame) {
    BLUnit* a = Unit(1, 0, 0, At(2, 2));
    BLUnit* b = Unit(1, 0, 0, At(9, 9));
    Walk(a, At(3, 2));
    Stand(b);
    Pool->Solve();
    BLOrderRecord order;
    // Taking a unit out hands back its order, here the step to (3, 2). A second attempt finds no
    // entry and fails.
    ASSERT_TRUE(Pool->RemoveUnit(a, order));
    EXPECT_EQ(order.Kind, 1);
    EXPECT_EQ(order.Point, At(3, 2));
    EXPECT_FALSE(Pool->RemoveUnit(a, order));
    // The result and the cells stay as solved after the removal, so other units still find the
    // place taken; Clear is what ends both.
    EXPECT_EQ(Pool->GetUnitResult(a), 1);
    EXPECT_TRUE(Pool->IsCellTakenByOther(3, 2, static_cast<std::uint32_t>(b->m_nLoadId)));
    // Registering again after being taken out, then taken out again.
    Stand(a);
    // The new standing registration replaces what was removed, so the order handed back is of kind
    // 0 and not the old step.
    ASSERT_TRUE(Pool->RemoveUnit(a, order));
    EXPECT_EQ(order.Kind, 0);
    EXPECT_EQ(Pool->GetUnitResult(nullptr), 0);
    Pool->Clear();
    EXPECT_EQ(Pool->GetUnitResult(a), 0);
    EXPECT_EQ(Pool->EntryIdAt(2, 2), -1);
}

// Units register in their list's order, not their ids': every lookup answers
// the unit's latest registration, also when registering again after the
// solve, and every record goes back to the block once.
TEST_F(CollisionPoolTest, RegistrationsInAnyOrderAnswerTheLatestOfEachUnit) {
    // Taken before anything is registered and compared after Clear: a lower count at the end would
    // be a lost record, a higher one a record given back twice.
    const std::size_t freeBefore = SECollisionPool::FreeBlockRecords();
    std::vector<BLUnit*> units;
    // The units stand in columns 1, 3, 5, 7, 9 and 11 of one row with footprint 0, so none touches
    // another and the solve leaves their orders alone.
    for (int n = 0; n < 6; ++n)
        units.push_back(Unit(1, 0, 0, At(static_cast<float>(2 * n + 1), 3.0f)));
    for (int n = 5; n >= 0; --n) // the highest id first
        Stand(units[static_cast<std::size_t>(n)]);
    // Moves the unit from (5, 3) to (5, 4) and so turns its standing order into a walking one; its
    // neighbour's result must not change.
    Walk(units[2], At(5.0f, 4.0f)); // again, before the solve
    EXPECT_EQ(Pool->EntryCount(), 6u);
    EXPECT_EQ(Pool->GetUnitResult(units[2]), 1);
    EXPECT_EQ(Pool->GetUnitResult(units[3]), 0);
    Pool->Solve();
    EXPECT_EQ(Pool->EntryIdAt(5, 4), static_cast<std::int64_t>(units[2]->m_nLoadId));
    // Again after the solve: the replaced record leaves the cells it held.
    Walk(units[4], At(9.0f, 4.0f));
    EXPECT_EQ(Pool->EntryIdAt(9, 3), -1);
    EXPECT_EQ(Pool->EntryCount(), 6u);
    BLOrderRecord order;
    for (BLUnit* unit : units) {
        ASSERT_TRUE(Pool->RemoveUnit(unit, order));
        EXPECT_EQ(order.Kind, unit == units[2] || unit == units[4] ? 1 : 0);
    }
    EXPECT_EQ(Pool->EntryCount(), 0u);
    // Every entry is out by now, yet the latest result is still answered until Clear.
    EXPECT_EQ(Pool->GetUnitResult(units[4]), 1);
    Pool->Clear();
    EXPECT_EQ(SECollisionPool::FreeBlockRecords(), freeBefore);
}

TEST_F(CollisionPoolTest, PositionsOffTheGridAreSkipped) {
    // A little off the grid, far off it, not a number, and just past the far corner. Converting
    // the huge values or NaN straight to an integer is undefined in C++, so they must be caught
    // before a cell is worked out.
    const D3DXVECTOR3 odd[] = {{-35.0f, 0.0f, 5.0f},
                               {5.0f, 0.0f, -1.0e30f},
                               {1.0e30f, 0.0f, 5.0f},
                               {std::nanf(""), 0.0f, 5.0f},
                               {Side * Cell + 1.0f, 0.0f, Side * Cell + 1.0f}};
    std::vector<BLUnit*> units;
    for (const D3DXVECTOR3& p : odd) {
        units.push_back(Unit(2, 2, 0, p));
        // At 1e30 a float cannot hold the added cell, so that unit's goal equals its place and it
        // has no motion. This is why the last check accepts kind 0 as well as 1.
        Walk(units.back(), p + D3DXVECTOR3(Cell, 0.0f, 0.0f));
    }
    Pool->Solve();
    // Every unit keeps its entry; only the cells of their squares that lie on
    // the grid are taken: the first unit's square at its goal reaches
    // column 0, the last one's the far corner. Nothing wraps to another row.
    EXPECT_EQ(Pool->EntryCount(), 5u);
    const auto id = [&](std::size_t unit) {
        return static_cast<std::int64_t>(units[unit]->m_nLoadId);
    };
    // The whole grid is laid out row by row and compared cell by cell, so a square wrapping into
    // the next row would show up as an id where -1 is expected.
    std::vector<std::int64_t> expected(Side * Side, -1);
    for (int row : {0, 1, 2})
        expected[std::size_t(row * Side)] = id(0);
    for (int column : {Side - 2, Side - 1})
        for (int row : {Side - 2, Side - 1})
            expected[std::size_t(row * Side + column)] = id(4);
    for (int row = 0; row < Side; ++row)
        for (int column = 0; column < Side; ++column)
            EXPECT_EQ(Pool->EntryIdAt(column, row), expected[std::size_t(row * Side + column)])
                << column << ", " << row;
    // Nobody stood in anybody's way: none waits or steps aside.
    for (BLUnit* unit : units)
        EXPECT_LE(Pool->GetUnitResult(unit), 1) << unit->m_nLoadId;
}

TEST_F(CollisionPoolTest, AFrameOfMoreEntriesThanTheBlockIsFreedWhole) {
    const std::size_t freeBefore = SECollisionPool::FreeBlockRecords();
    // The block is shared by all pools, so the counts below mean something only if no record is in
    // use at the start.
    ASSERT_EQ(freeBefore, static_cast<std::size_t>(SECollisionPool::BlockSize));
    for (int n = 0; n < 600; ++n)
        Stand(Unit(1, 0, 0, At(static_cast<float>(n % Side), static_cast<float>(n / Side % Side))));
    EXPECT_EQ(Pool->EntryCount(), 600u);
    // The block is used up while all 600 entries exist, so the surplus is held outside it. After
    // Clear the count must be back at the block's size, without the surplus added to it.
    EXPECT_EQ(SECollisionPool::FreeBlockRecords(), 0u);
    Pool->Solve();
    Pool->Clear();
    EXPECT_EQ(SECollisionPool::FreeBlockRecords(), freeBefore);
    // And again, through the destructor.
    for (int n = 0; n < 600; ++n)
        Stand(Units[static_cast<std::size_t>(n)].get());
    // The pool is destroyed with its entries still registered and must give their records back
    // itself. The count is static, so it can be asked for after the pool is gone.
    Pool.reset();
    EXPECT_EQ(SECollisionPool::FreeBlockRecords(), freeBefore);
}

} // namespace

namespace {

TEST_F(CollisionPoolTest, EachLevelLoadMakesAFreshPoolOfTheGridsSize) {
    g_GameSettings.LevelDir = std::string(ORVANE_BINARY_DIR) + "/Media/Levels/level60/";
    BLAI& logic = *AI;
    // The logic's own pool is not the one the fixture made: it is null until a level is loaded.
    EXPECT_EQ(logic.m_pCollisionPool, nullptr);
    logic.LoadFromScene(nullptr, false);
    ASSERT_NE(logic.m_pCollisionPool, nullptr);
    EXPECT_EQ(logic.m_pCollisionPool->Side(), 256);
    BLUnit* unit = Unit(1, 0, 0, At(3, 3));
    // Leaves an entry in the first pool, so that a count of 0 after the second load shows a fresh
    // one. The address would prove nothing, as a new pool may be placed where the old one was.
    logic.m_pCollisionPool->AddUnit(BLOrderRecord{}, unit);
    ASSERT_EQ(logic.m_pCollisionPool->EntryCount(), 1u);
    logic.LoadFromScene(nullptr, false);
    ASSERT_NE(logic.m_pCollisionPool, nullptr);
    EXPECT_EQ(logic.m_pCollisionPool->EntryCount(), 0u);
    EXPECT_TRUE(UnitWorld::Fatals().empty());
}

} // namespace

} // namespace CollisionPoolTestFile
