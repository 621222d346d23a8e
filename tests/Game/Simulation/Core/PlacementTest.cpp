// The logic core's placement and spatial queries: free places near a wished
// point (exact wish point, ring order, wide units at the border, the give-up
// limit), taken squares, unit marks before a search, units in a radius,
// overlapping footprints and group centres; units in a radius answer the
// same with the unit pass's buckets as by walking the list, and so do free places
// and the marks before a search, in crowds too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "Game/Units/UnitWorld.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Match/BL_Player.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Map/BL_WalkableMap.h"
#include "Simulation/Map/SE_CollisionPool.h"
#include "System/Win32.h"
#include "Units/Model/BL_UnitGrid.h"
#include "World/Objects/BL_ChrEntity.h"

namespace PlacementTestFile {

namespace {

constexpr float Cell = 10.0f;

D3DXVECTOR3 At(int column, int row) {
    return {(column + 0.5f) * Cell, 0.0f, (row + 0.5f) * Cell};
}

class PlacementTest : public UnitWorld::Fixture {
protected:
    PlacementTest() {
        Worker = std::make_unique<BLProcessWorker>(false);
        Process.m_pWorker = Worker.get();
        AI = std::make_unique<BLAI>();
        MakeMap(16);
    }
    ~PlacementTest() override {
        App.m_Units.clear();
        delete AI->m_pCollisionPool;
        AI->m_pCollisionPool = nullptr;
        AI.reset();
        Process.m_pWorker = Process.m_OwnWorker.get();
    }
    void MakeMap(int side) {
        Side = side;
        AI->m_pWalkableMap->CreateOpen(side);
        AI->m_pWalkableMap->SetTerrainExtent(side * Cell, side * Cell);
        Rebuild();
        delete AI->m_pCollisionPool;
        AI->m_pCollisionPool = new SECollisionPool(side, Cell, Cell, AI->m_pPathFinder.get());
        AI->m_fCellDiagonal = std::sqrt(2.0f) * Cell;
    }
    void Rebuild() {
        AI->m_pPathFinder->AttachMap(AI->m_pWalkableMap.get());
        AI->m_pPathFinder->BuildGrids();
        AI->m_pPathFinder->PrepareMarkGrids();
    }
    void Close(int column, int row) {
        AI->m_pWalkableMap->SetGroundPixel(column, row, BLWalkableMap::PixelClosed);
    }
    BLUnit* Unit(int kind, int footprint, int player, D3DXVECTOR3 position, bool listed = true) {
        Units.push_back(std::make_unique<BLUnit>());
        BLUnit* unit = Units.back().get();
        unit->m_pModel = new BLChrEntity();
        unit->m_pModel->m_bMovable = true;
        unit->m_iUnitKind = static_cast<BLUnitKind>(kind);
        unit->m_iFootprintRadius = footprint;
        unit->m_bFootprintEnabled = footprint >= 0;
        unit->m_bPlaced = true;
        unit->m_iSpeciesState = 0; // an armour class its enemies' bullets hurt
        unit->m_iDamageKind = 0;
        unit->enCombatSide = player == 0 ? 1 : 0;
        unit->SetPlayer(player);
        unit->SetActiveState(player == 0 ? 1 : 3);
        unit->SetPosition(position);
        if (listed)
            App.m_Units.push_back(unit);
        return unit;
    }
    static void CellOf(const D3DXVECTOR3& p, int& column, int& row) {
        column = static_cast<int>(p.x / Cell);
        row = static_cast<int>(p.z / Cell);
    }
    std::string PathLog() {
        BL_Util::CloseGameLogs();
        return UnitWorld::ReadFile(Folders.State() + "path_log.txt");
    }

    int Side = 0;
    std::unique_ptr<BLProcessWorker> Worker;
    std::unique_ptr<BLAI> AI;
    std::vector<std::unique_ptr<BLUnit>> Units;
};

TEST_F(PlacementTest, AFreeWishPointIsKeptExactly) {
    BLUnit* unit = Unit(1, 0, 0, At(2, 2), false);
    const D3DXVECTOR3 wish(73.25f, 0.0f, 41.5f);
    EXPECT_EQ(AI->GetWalkablePointWithColl(unit, wish), wish);
    // Taken by a standing unit: a cell centre instead.
    Unit(1, 0, 1, wish);
    const D3DXVECTOR3 moved = AI->GetWalkablePointWithColl(unit, wish);
    EXPECT_NE(moved, wish);
    EXPECT_FLOAT_EQ(std::fmod(moved.x, Cell), Cell / 2);
    EXPECT_FLOAT_EQ(std::fmod(moved.z, Cell), Cell / 2);
    // A unit walking anywhere stands even on a closed cell.
    Close(12, 12);
    Rebuild();
    unit->m_bWalkAnywhere = true;
    EXPECT_EQ(AI->GetWalkablePointWithColl(unit, At(12, 12)), At(12, 12));
}

TEST_F(PlacementTest, TheFirstRingIsWalkedInOrderFromEitherCorner) {
    // The wish cell (8, 8) is closed; exactly one neighbour is left open, or
    // all of them (then the ring's start wins).
    struct Case {
        int OpenColumn, OpenRow; // -1: all neighbours open
        bool Randomise;
        int Column, Row; // expected answer
    };
    const Case cases[] = {
        {-1, -1, false, 7, 9}, {9, 9, false, 9, 9}, {9, 7, false, 9, 7}, {7, 7, false, 7, 7},
        {7, 8, false, 7, 8},   {8, 9, false, 8, 9}, {9, 8, false, 9, 8}, {8, 7, false, 8, 7},
    };
    BLUnit* unit = Unit(1, 0, 0, At(1, 1), false);
    for (const Case& c : cases) {
        MakeMap(16);
        Close(8, 8);
        if (c.OpenColumn >= 0)
            for (int i = 7; i <= 9; ++i)
                for (int j = 7; j <= 9; ++j)
                    if (i != c.OpenColumn || j != c.OpenRow)
                        Close(i, j);
        Rebuild();
        EXPECT_EQ(AI->GetWalkablePointWithColl(unit, At(8, 8), c.Randomise), At(c.Column, c.Row))
            << c.OpenColumn << "," << c.OpenRow;
    }
    // Randomised: an odd draw keeps the start corner, an even one takes the opposite.
    MakeMap(16);
    Close(8, 8);
    Rebuild();
    for (unsigned seed = 1; seed < 9; ++seed) {
        Platform::WinSRand(seed);
        const bool odd = (Platform::WinRand() & 1) != 0;
        Platform::WinSRand(seed);
        EXPECT_EQ(AI->GetWalkablePointWithColl(unit, At(8, 8), true), odd ? At(7, 9) : At(9, 7))
            << seed;
    }
    // The ring after a closed first ring starts at its own corner.
    for (int i = 7; i <= 9; ++i)
        for (int j = 7; j <= 9; ++j)
            Close(i, j);
    Rebuild();
    EXPECT_EQ(AI->GetWalkablePointWithColl(unit, At(8, 8)), At(6, 10));
}

TEST_F(PlacementTest, AWideUnitsSquareNeverLeavesTheGrid) {
    BLUnit* wide = Unit(2, 2, 0, At(5, 5), false);
    for (auto [column, row] : {std::pair{0, 0}, {1, 1}, {15, 15}, {14, 0}, {0, 13}}) {
        const D3DXVECTOR3 p = AI->GetWalkablePointWithColl(wide, At(column, row));
        int c = 0, r = 0;
        CellOf(p, c, r);
        EXPECT_TRUE(c >= 2 && r >= 2 && c <= Side - 3 && r <= Side - 3)
            << column << "," << row << " -> " << c << "," << r;
    }
}

TEST_F(PlacementTest, GivesUpAfterTheLimitWithTheOrigin) {
    MakeMap(8);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            Close(i, j);
    Rebuild();
    BLUnit* unit = Unit(1, 0, 0, At(3, 3), false);
    EXPECT_EQ(AI->GetWalkablePointWithColl(unit, At(3, 3), true), D3DXVECTOR3(0, 0, 0));
    EXPECT_NE(PathLog().find("BLAI::GetWalkablePointWithColl Impossible to place unit after "
                             "20000 steps, return 0,0,0 point !"),
              std::string::npos);
}

TEST_F(PlacementTest, TheLimitFallsOnTheNineteenThousandNineHundredNinetyNinthCell) {
    // Ring k tests 8k + 12 cells, so rings 0 to 68 take 19,596 tests; in
    // ring 69 (side 141, corners twice) test 19,999 is the 121st cell of the
    // third side, which runs from (c + 70, r - 70) towards smaller columns.
    struct Case {
        int Column, Row;
        bool Found;
    };
    const Case cases[] = {{25, 5, true}, {24, 5, false}};
    for (const Case& c : cases) {
        MakeMap(150);
        for (int i = 0; i < 150; ++i)
            for (int j = 0; j < 150; ++j)
                if (i != c.Column || j != c.Row)
                    Close(i, j);
        Rebuild();
        BLUnit* unit = Unit(1, 0, 0, At(1, 1), false);
        const D3DXVECTOR3 p = AI->GetWalkablePointWithColl(unit, At(75, 75));
        EXPECT_EQ(p, c.Found ? At(c.Column, c.Row) : D3DXVECTOR3(0, 0, 0)) << c.Column;
    }
}

TEST_F(PlacementTest, IsPlaceTaken) {
    BLUnit* self = Unit(1, 0, 0, At(4, 4), false);
    BLUnit* other = Unit(1, 0, 0, At(10, 10), false);
    BLUnit* stander = Unit(1, 0, 1, At(12, 4));
    AI->m_pCollisionPool->AddUnit(BLOrderRecord{}, self);
    AI->m_pCollisionPool->AddUnit(BLOrderRecord{}, other);
    AI->m_pCollisionPool->Solve();
    (void)stander;
    struct Case {
        int Radius, Column, Row;
        BLUnit* Unit;
        bool GridTest;
        bool Taken;
    };
    const Case cases[] = {
        {0, 4, 4, self, true, false},    // its own entry
        {0, 4, 4, other, true, true},    // another unit's entry
        {0, 4, 4, nullptr, false, true}, // no unit: every entry counts
        {1, 9, 9, self, false, true},    // the square reaches the entry
        {0, 9, 9, self, false, false},
        {-1, 10, 10, self, true, false}, // a negative radius takes nothing
        {0, 12, 4, self, true, true},    // a standing unit's mark
        {0, 12, 4, self, false, false},  // ... only with the grid test
        {1, 0, 5, self, true, true},     // leaves the grid
        {1, 0, 5, self, false, false},
        {0, -3, 200, self, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AI->IsPlaceTaken(c.Radius, c.Row, c.Unit, c.Column, true, c.GridTest), c.Taken)
            << c.Radius << " " << c.Column << "," << c.Row;
}

TEST_F(PlacementTest, NearbyUnitsBlockBySearchingKind) {
    struct Case {
        int Kind, OtherKind, OtherPlayer;
        float Distance; // cells along x
        bool Marked;
    };
    const Case cases[] = {
        {1, 2, 0, 3, true},  {1, 2, 1, 3, true},  {1, 1, 1, 3, true},     {1, 1, 0, 3, false},
        {2, 2, 1, 3, true},  {2, 1, 0, 3, true},  {2, 1, 1, 3, false},    {2, 3, 0, 3, false},
        {1, 4, 1, 3, false}, {3, 2, 1, 3, false}, {1, 2, 1, 6.0f, false}, {1, 2, 1, 5.5f, true},
    };
    for (const Case& c : cases) {
        App.m_Units.clear();
        Units.clear();
        BLUnit* unit = Unit(c.Kind, 0, 0, At(4, 4));
        BLUnit* other = Unit(c.OtherKind, 0, c.OtherPlayer,
                             At(4, 4) + D3DXVECTOR3(c.Distance * Cell, 0.0f, 0.0f));
        AI->MarkNearbyUnitsOnGrid(unit);
        int column = 0, row = 0;
        CellOf(other->GetPosition(), column, row);
        EXPECT_EQ(AI->m_pPathFinder->SearchMark(column, row) != 0, c.Marked)
            << c.Kind << " by " << c.OtherKind << " of " << c.OtherPlayer << " at " << c.Distance;
    }
}

TEST_F(PlacementTest, NearbyMarksCoverBothFootprints) {
    BLUnit* vehicle = Unit(2, 1, 0, At(4, 4));
    Unit(2, 1, 1, At(8, 4));
    vehicle->m_bWalkAnywhere = false;
    AI->MarkNearbyUnitsOnGrid(vehicle);
    // Half-size 1 + 1 around the other vehicle's cell.
    for (int i = 6; i <= 10; ++i)
        EXPECT_NE(AI->m_pPathFinder->SearchMark(i, 6), 0) << i;
    EXPECT_EQ(AI->m_pPathFinder->SearchMark(5, 4), 0);
    EXPECT_EQ(AI->m_pPathFinder->SearchMark(11, 4), 0);
    EXPECT_EQ(AI->m_pPathFinder->SearchMark(8, 7), 0);
    // A unit walking anywhere leaves the marks as they are.
    AI->m_pPathFinder->ClearMarks();
    vehicle->m_bWalkAnywhere = true;
    AI->MarkNearbyUnitsOnGrid(vehicle);
    EXPECT_EQ(AI->m_pPathFinder->SearchMark(8, 4), 0);
}

bool OnlyPlayerZero(BLUnit* unit) {
    return unit->m_iPlayer == 0;
}

TEST_F(PlacementTest, QueryUnitsInRadiusByFlags) {
    BLUnit* soldier = Unit(1, 0, 0, At(5, 4));
    BLUnit* vehicle = Unit(2, 1, 1, At(3, 4));
    BLUnit* bunker = Unit(4, 1, 0, At(4, 6));
    BLUnit* factory = Unit(3, 2, 0, At(4, 3));
    Unit(1, 0, 0, At(14, 14)); // too far
    const D3DXVECTOR3 centre = At(4, 4);
    struct Case {
        int Flags;
        bool (*Predicate)(BLUnit*);
        std::vector<BLUnit*> Expected;
    };
    const Case cases[] = {
        {2, nullptr, {soldier, vehicle, bunker}},
        {4, nullptr, {factory}},
        {6, nullptr, {soldier, vehicle, bunker, factory}},
        {7, nullptr, {soldier, vehicle, factory, bunker}}, // stable: ties keep list order
        {3, OnlyPlayerZero, {soldier, bunker}},
        {0, nullptr, {}},
    };
    for (const Case& c : cases) {
        std::vector<BLUnit*> out;
        EXPECT_EQ(AI->QueryUnitsInRadius(centre, 2.5f * Cell, out, c.Flags, c.Predicate),
                  !c.Expected.empty());
        EXPECT_EQ(out, c.Expected) << c.Flags;
    }
}

// On random layouts with units and centres on bucket edges (and one step
// beside them), at heights that make the full distance differ from the
// ground distance, the buckets give the same units in the same order as the
// walk of the whole list, before and after units move while filed.
TEST_F(PlacementTest, QueryUnitsInRadiusWithTheBucketsMatchesTheListWalk) {
    BLUnitGrid& grid = BLUnitGrid::Instance();
    for (unsigned seed : {3u, 60u, 2026u}) {
        SCOPED_TRACE(seed);
        App.m_Units.clear();
        Units.clear();
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> pick(0, 99), edge(0, 64);
        std::uniform_real_distribution<float> anywhere(0.0f, 16384.0f), height(-600.0f, 600.0f);
        auto coordinate = [&] {
            const int kind = pick(random);
            const float on = float(edge(random)) * 256.0f;
            // Nothing beyond the corners: the buckets stay 256 wide.
            return kind < 40 || on == 16384.0f ? on
                   : kind < 55                 ? std::nextafter(on, 0.0f)
                   : kind < 70                 ? std::nextafter(on, 1e9f)
                                               : anywhere(random);
        };
        for (int i = 0; i < 400; ++i) {
            D3DXVECTOR3 at(coordinate(), height(random), coordinate());
            if (i < 2) // the corners pin the buckets to 64 of 256 a side
                at = D3DXVECTOR3(i * 16384.0f, 0.0f, i * 16384.0f);
            BLUnit* unit = Unit(1 + pick(random) % 4, 0, pick(random) % 2, at);
            if (i > 1 && pick(random) < 3)
                unit->m_pBunker = Units[0].get();
        }
        App.RebuildSideSegments();
        struct Query {
            D3DXVECTOR3 Centre;
            float Radius;
            int Flags;
            bool (*Predicate)(BLUnit*);
        };
        const float radii[] = {0.0f, 255.9f, 256.0f, 700.0f, 1500.0f, 3000.0f};
        std::vector<Query> queries;
        for (int i = 0; i < 120; ++i)
            queries.push_back({D3DXVECTOR3(coordinate(), height(random), coordinate()),
                               radii[pick(random) % 6], 1 + pick(random) % 7,
                               pick(random) < 30 ? OnlyPlayerZero : nullptr});
        // A unit already in the answer stays first unless the sort moves it.
        auto answers = [&] {
            std::vector<std::vector<BLUnit*>> all;
            for (const Query& q : queries) {
                std::vector<BLUnit*> out{Units[5].get()};
                const bool any =
                    AI->QueryUnitsInRadius(q.Centre, q.Radius, out, q.Flags, q.Predicate);
                EXPECT_EQ(any, out.size() > 1);
                all.push_back(out);
            }
            return all;
        };
        const auto walked = answers();
        grid.Begin(App.m_Units, App.m_SideBegins);
        ASSERT_TRUE(grid.Files(App.m_Units));
        EXPECT_EQ(grid.CellSize(), 256.0f);
        EXPECT_EQ(answers(), walked);
        // Moves while filed: past the loose items' limit the buckets are laid
        // out anew, so both ways are read.
        for (int i = 2; i < 400; i += 2)
            Units[std::size_t(i)]->SetPosition(
                D3DXVECTOR3(coordinate(), height(random), coordinate()));
        const auto filedAfter = answers();
        grid.End();
        EXPECT_EQ(filedAfter, answers());
        std::size_t found = 0;
        for (const auto& out : walked)
            found += out.size() - 1;
        EXPECT_GT(found, 200u); // the layout tests something
    }
    App.m_Units.clear();
}

TEST_F(PlacementTest, FreePlacesWithTheBucketsMatchTheFullMarks) {
    // While the buckets file the list a search marks only the units near its
    // point, and every unit once its rings go further: the answers stay the
    // same. A crowd makes searches pass the near rings; a wide footprint
    // reaches the near cells from far off; the dead, the held in stasis and
    // the searcher's squad never stand in the way.
    BLUnitGrid& grid = BLUnitGrid::Instance();
    BLSquad squad;
    for (unsigned seed : {5u, 60u, 777u}) {
        SCOPED_TRACE(seed);
        App.m_Units.clear();
        Units.clear();
        MakeMap(64);
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> pick(0, 99), cell(0, 63);
        for (int i = 0; i < 500; ++i) {
            const bool crowd = i < 300;
            const int column = crowd ? 14 + pick(random) % 13 : cell(random);
            const int row = crowd ? 14 + pick(random) % 13 : cell(random);
            const int footprint = pick(random) < 10 ? 3 : pick(random) % 2;
            BLUnit* u = Unit(1 + pick(random) % 4, footprint, pick(random) % 2, At(column, row));
            const int odd = pick(random);
            if (odd < 5)
                u->m_bAlive = false;
            else if (odd < 10)
                u->m_iStasisState = BLUnit::StasisHeld;
            else if (odd < 20)
                u->m_pSquad = &squad;
        }
        Unit(1, 9, 1, At(44, 44));
        App.RebuildSideSegments();
        std::vector<D3DXVECTOR3> wishes = {At(33, 44), At(44, 31), At(20, 20), At(26, 14)};
        for (int i = 0; i < 120; ++i)
            wishes.push_back(At(cell(random), cell(random)) + D3DXVECTOR3(2.5f, 0.0f, -1.5f));
        auto answers = [&] {
            std::vector<D3DXVECTOR3> all;
            for (std::size_t i = 0; i < wishes.size(); ++i) {
                BLUnit* searcher = Units[(i * 7) % Units.size()].get();
                Platform::WinSRand(seed + unsigned(i));
                all.push_back(AI->GetWalkablePointWithColl(searcher, wishes[i], i % 2 == 1));
            }
            return all;
        };
        // A unit that stops asks whether its own cell is free, and where to
        // go when it is not.
        auto standing = [&] {
            std::vector<std::pair<bool, D3DXVECTOR3>> all;
            for (std::size_t i = 0; i < Units.size(); i += 3) {
                D3DXVECTOR3 free(0.0f, 0.0f, 0.0f);
                const bool own = Units[i]->IsPositionFree(free);
                all.emplace_back(own, free);
            }
            return all;
        };
        const auto walked = answers();
        const auto stood = standing();
        grid.Begin(App.m_Units, App.m_SideBegins);
        ASSERT_TRUE(grid.Files(App.m_Units));
        EXPECT_EQ(answers(), walked);
        EXPECT_EQ(standing(), stood);
        grid.End();
        // Both kinds of answer occur.
        EXPECT_GT(std::count_if(stood.begin(), stood.end(), [](const auto& a) { return a.first; }),
                  0);
        EXPECT_GT(std::count_if(stood.begin(), stood.end(), [](const auto& a) { return !a.first; }),
                  0);
        // The layout tests something: some answers lie past the near rings.
        int far = 0;
        for (std::size_t i = 0; i < wishes.size(); ++i) {
            int c0 = 0, r0 = 0, c1 = 0, r1 = 0;
            CellOf(wishes[i], c0, r0);
            CellOf(walked[i], c1, r1);
            far += std::max(std::abs(c1 - c0), std::abs(r1 - r0)) > BLAI::NearRings + 1 ? 1 : 0;
        }
        EXPECT_GT(far, 0);
    }
    for (const auto& unit : Units)
        unit->m_pSquad = nullptr;
    App.m_Units.clear();
}

TEST_F(PlacementTest, NearbyMarksWithTheBucketsMatchTheListWalk) {
    // A path search marks the units near its searcher; with the buckets
    // filing the list only those within the widest footprint's reach are
    // asked, and the marks stay the same (a far wide footprint included).
    BLUnitGrid& grid = BLUnitGrid::Instance();
    for (unsigned seed : {7u, 60u, 4242u}) {
        SCOPED_TRACE(seed);
        App.m_Units.clear();
        Units.clear();
        MakeMap(64);
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> pick(0, 99), cell(0, 63);
        for (int i = 0; i < 400; ++i) {
            const int footprint = pick(random) < 8 ? 4 : pick(random) % 3 - 1;
            BLUnit* u = Unit(1 + pick(random) % 4, footprint, pick(random) % 2,
                             At(cell(random), cell(random)));
            u->m_bWalkAnywhere = pick(random) < 5;
            if (pick(random) < 5)
                u->m_bAlive = false;
        }
        App.RebuildSideSegments();
        auto marks = [&] {
            std::vector<std::vector<int>> all;
            for (std::size_t i = 0; i < Units.size(); i += 3) {
                AI->MarkNearbyUnitsOnGrid(Units[i].get());
                std::vector<int> one;
                for (int row = 0; row < 64; ++row)
                    for (int column = 0; column < 64; ++column)
                        one.push_back(AI->m_pPathFinder->SearchMark(column, row) != 0);
                all.push_back(std::move(one));
            }
            return all;
        };
        const auto walked = marks();
        grid.Begin(App.m_Units, App.m_SideBegins);
        ASSERT_TRUE(grid.Files(App.m_Units));
        EXPECT_EQ(marks(), walked);
        grid.End();
        std::size_t marked = 0;
        for (const auto& one : walked)
            marked += static_cast<std::size_t>(std::count(one.begin(), one.end(), 1));
        EXPECT_GT(marked, 1000u); // the layout tests something
    }
    App.m_Units.clear();
}

// Crowds of every footprint size, both kinds of mover, buildings, squads,
// the dead, the held and those walking anywhere: with the buckets a free-place
// search marks only the units its rings can meet, widening its reach as they
// go out, and a path search only the units whose own footprint reaches its
// searcher; free places, stops and search marks all stay as the full walk of
// the list gives them.
TEST_F(PlacementTest, CrowdedMarksWithTheBucketsMatchTheFullWalk) {
    struct Crowd {
        unsigned Seed;
        int Count;      // units, four in five of them in the crowd
        int Side;       // the crowd's square, in cells
        int Widest;     // footprints from none (-1) to this
        int SquadCount; // squads the units join
    };
    const Crowd crowds[] = {
        {11u, 700, 10, 0, 0}, {12u, 600, 18, 1, 6}, {13u, 500, 22, 3, 4},
        {14u, 450, 28, 6, 9}, {15u, 300, 36, 9, 2},
    };
    BLUnitGrid& grid = BLUnitGrid::Instance();
    int farthest = 0;
    for (const Crowd& crowd : crowds) {
        SCOPED_TRACE(crowd.Seed);
        App.m_Units.clear();
        Units.clear();
        MakeMap(64);
        std::vector<std::unique_ptr<BLSquad>> squads;
        for (int i = 0; i < crowd.SquadCount; ++i)
            squads.push_back(std::make_unique<BLSquad>());
        std::mt19937 random(crowd.Seed);
        std::uniform_int_distribution<int> pick(0, 99), cell(0, 63), inCrowd(0, crowd.Side - 1),
            footprint(-1, crowd.Widest);
        const int corner = 32 - crowd.Side / 2;
        for (int i = 0; i < crowd.Count; ++i) {
            const bool crowded = pick(random) < 80;
            const int column = crowded ? corner + inCrowd(random) : cell(random);
            const int row = crowded ? corner + inCrowd(random) : cell(random);
            BLUnit* u =
                Unit(1 + pick(random) % 4, footprint(random), pick(random) % 2, At(column, row));
            const int odd = pick(random);
            if (odd < 4)
                u->m_bAlive = false;
            else if (odd < 8)
                u->m_iStasisState = BLUnit::StasisHeld;
            else if (odd < 12)
                u->m_bWalkAnywhere = true;
            if (!squads.empty() && pick(random) < 30)
                u->m_pSquad = squads[std::size_t(pick(random)) % squads.size()].get();
        }
        App.RebuildSideSegments();
        std::vector<D3DXVECTOR3> wishes;
        for (int i = 0; i < 60; ++i)
            wishes.push_back(At(corner + inCrowd(random), corner + inCrowd(random)));
        for (int i = 0; i < 20; ++i)
            wishes.push_back(At(cell(random), cell(random)) + D3DXVECTOR3(2.5f, 0.0f, -1.5f));
        auto places = [&] {
            std::vector<D3DXVECTOR3> all;
            for (std::size_t i = 0; i < wishes.size(); ++i) {
                BLUnit* searcher = Units[(i * 11) % Units.size()].get();
                Platform::WinSRand(crowd.Seed + unsigned(i));
                all.push_back(AI->GetWalkablePointWithColl(searcher, wishes[i], i % 3 == 1));
            }
            return all;
        };
        auto stops = [&] {
            std::vector<std::pair<bool, D3DXVECTOR3>> all;
            for (std::size_t i = 0; i < Units.size(); i += 7) {
                D3DXVECTOR3 free(0.0f, 0.0f, 0.0f);
                const bool own = Units[i]->IsPositionFree(free);
                all.emplace_back(own, free);
            }
            return all;
        };
        auto marks = [&] {
            std::vector<std::vector<std::uint16_t>> all;
            for (std::size_t i = 0; i < Units.size(); i += 9) {
                AI->MarkNearbyUnitsOnGrid(Units[i].get());
                std::vector<std::uint16_t> one;
                for (int row = 0; row < 64; ++row)
                    for (int column = 0; column < 64; ++column)
                        one.push_back(AI->m_pPathFinder->SearchMark(column, row));
                all.push_back(std::move(one));
            }
            return all;
        };
        const auto placed = places();
        const auto stopped = stops();
        const auto marked = marks();
        grid.Begin(App.m_Units, App.m_SideBegins);
        ASSERT_TRUE(grid.Files(App.m_Units));
        EXPECT_EQ(places(), placed);
        EXPECT_EQ(stops(), stopped);
        EXPECT_EQ(marks(), marked);
        grid.End();
        // The layouts test something: searches end far out, units stop both
        // on free cells and on taken ones, and searches meet marks.
        for (std::size_t i = 0; i < wishes.size(); ++i) {
            int c0 = 0, r0 = 0, c1 = 0, r1 = 0;
            CellOf(wishes[i], c0, r0);
            CellOf(placed[i], c1, r1);
            farthest = std::max(farthest, std::max(std::abs(c1 - c0), std::abs(r1 - r0)));
        }
        EXPECT_GT(
            std::count_if(stopped.begin(), stopped.end(), [](const auto& a) { return a.first; }),
            0);
        EXPECT_GT(
            std::count_if(stopped.begin(), stopped.end(), [](const auto& a) { return !a.first; }),
            0);
        std::size_t searchMarks = 0;
        for (const auto& one : marked)
            searchMarks += std::size_t(
                std::count_if(one.begin(), one.end(), [](std::uint16_t m) { return m != 0; }));
        EXPECT_GT(searchMarks, 100u);
        for (const auto& unit : Units)
            unit->m_pSquad = nullptr;
    }
    // Past the near rings the reach doubled at least twice.
    EXPECT_GT(farthest, 4 * (BLAI::NearRings + 1));
    App.m_Units.clear();
}

TEST_F(PlacementTest, OverlappingFootprintsCountBorderOnlyAgainstStructures) {
    struct Case {
        int OtherKind, Border, Distance;
        bool Overlaps;
    };
    const Case cases[] = {
        {1, 0, 1, true}, {1, 0, 2, false}, {1, 2, 2, false}, {3, 0, 2, false},
        {3, 1, 2, true}, {4, 1, 3, true},  {4, 1, 4, false},
    };
    for (const Case& c : cases) {
        App.m_Units.clear();
        Units.clear();
        BLUnit* building = Unit(3, 1, 0, At(5, 5));
        BLUnit* other = Unit(c.OtherKind, 0, 0, At(5 + c.Distance, 5));
        building->m_iBorderWidth = c.Border;
        other->m_iBorderWidth = c.Border;
        EXPECT_EQ(AI->IsOverlappingUnits(building), c.Overlaps)
            << c.OtherKind << " border " << c.Border << " at " << c.Distance;
    }
}

// Riders travel on their carrier's place, out of play: the carrier's own
// place stays free, and so does a place a search wishes there for another.
// (They made it taken, so that a loaded carrier moved on to a free place
// each time it stopped, and never stood.)
TEST_F(PlacementTest, RidersInACarrierTakeNoPlace) {
    BLUnit* carrier = Unit(2, 1, 0, At(5, 5));
    for (int i = 0; i < 3; ++i) {
        BLUnit* rider = Unit(1, 0, 0, At(5, 5));
        rider->m_bInTransport = true;
        rider->SetOwnership(BLOwnership::Outside, 1);
    }
    D3DXVECTOR3 free(0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(carrier->IsPositionFree(free)) << free.x << "," << free.z;
    BLUnit* walker = Unit(1, 0, 0, At(12, 12), false);
    AI->MarkUnitsOnGrid(walker);
    EXPECT_NE(AI->m_pPathFinder->StandingMark(5, 5), 0) << "the carrier itself stands there";
    carrier->m_bFootprintEnabled = false;
    EXPECT_EQ(AI->GetWalkablePointWithColl(walker, At(5, 5)), At(5, 5));
}

TEST_F(PlacementTest, CentresOfGroups) {
    EXPECT_EQ(BLAI::GetUnitsCenter({}), D3DXVECTOR3(0, 0, 0));
    BLUnit* a = Unit(1, 0, 0, {10.0f, 4.0f, 30.0f});
    EXPECT_EQ(BLAI::GetUnitsCenter({a}), a->GetPosition());
    BLUnit* b = Unit(1, 0, 0, {30.0f, 8.0f, 70.0f});
    BLUnit* c = Unit(1, 0, 0, {20.0f, 0.0f, 20.0f});
    EXPECT_EQ(BLAI::GetUnitsCenter({a, b, c}), D3DXVECTOR3(20.0f, 4.0f, 40.0f));
    EXPECT_EQ(AI->GetUnitsBoxCentre({a, b, c}), D3DXVECTOR3(20.0f, 4.0f, 45.0f));
    EXPECT_EQ(AI->GetUnitsBoxCentre({}), D3DXVECTOR3(0, 0, 0));
}

TEST_F(PlacementTest, InfantryStepsAwayFromAPassingShot) {
    const D3DXVECTOR3 shot = At(8, 8), previous = At(4, 8);
    BLUnit* near = Unit(1, 0, 0, shot + D3DXVECTOR3(0.0f, 0.0f, 6.0f));
    BLUnit* onTheLine = Unit(1, 0, 0, shot);
    BLUnit* vehicle = Unit(2, 1, 0, shot + D3DXVECTOR3(3.0f, 0.0f, 0.0f));
    BLUnit* holding = Unit(1, 0, 0, shot - D3DXVECTOR3(0.0f, 0.0f, 5.0f));
    holding->m_bHold = true;
    BLUnit* far = Unit(1, 0, 0, shot + D3DXVECTOR3(11.0f, 0.0f, 0.0f));
    AI->ProcessUnitsNearSegment(shot, previous, 10.0f);
    std::vector<std::pair<BLUnit*, D3DXVECTOR3>> sent;
    for (const BLPathRequest& r : AI->m_IncomingRequests)
        sent.emplace_back(r.Unit, r.Target);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].first, near);
    EXPECT_EQ(sent[1].first, onTheLine);
    // Away from the shot's point, 15 to 25 units: along +z for the one beside
    // it, along the shot's own direction (+x) for the one it passes through.
    EXPECT_FLOAT_EQ(sent[0].second.x, shot.x);
    EXPECT_GE(sent[0].second.z - shot.z, 15.0f - 1e-3f);
    EXPECT_LE(sent[0].second.z - shot.z, 25.0f + 1e-3f);
    EXPECT_FLOAT_EQ(sent[1].second.z, shot.z);
    EXPECT_GE(sent[1].second.x - shot.x, 15.0f - 1e-3f);
    (void)vehicle;
    (void)far;
}

TEST_F(PlacementTest, FreePlaceNearTheUnitsRectangle) {
    BLUnit* bunker = Unit(4, 1, 0, At(6, 6));
    BLUnitState state = BLUnitState::None;
    bunker->m_iUnitState = BLUnitState::Attack;
    EXPECT_TRUE(AI->FindFreePlaceNear(bunker, At(9, 6), 2.0f, &state));
    EXPECT_EQ(state, BLUnitState::Attack);
    EXPECT_FALSE(AI->FindFreePlaceNear(bunker, At(10, 6), 2.0f));
    bunker->m_FixedFootprint[0] = 8;
    bunker->m_FixedFootprint[1] = 8;
    bunker->m_FixedFootprint[2] = 9;
    bunker->m_FixedFootprint[3] = 9;
    EXPECT_TRUE(AI->FindFreePlaceNear(bunker, At(11, 7), 2.0f));
    EXPECT_FALSE(AI->FindFreePlaceNear(bunker, At(6, 6), 1.0f));
}

} // namespace

} // namespace PlacementTestFile
