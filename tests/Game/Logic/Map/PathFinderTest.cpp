// The grid search: its documented cases, the segment test and the walk back,
// suspension on an injected clock, and thousands of seeded random grids
// answered alike by the real search and a literal reference search.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "Logic/Map/BL_PathFinder.h"
#include "Logic/Map/BL_WalkableMap.h"
#include "Game/Logic/Map/ReferenceSearch.h"

namespace PathFinderTestFile {

namespace {

// Shared by the fake clock below: time moves on by g_FakeStep at each reading, so what a search
// sees as elapsed depends on how often it asks, not on the machine's speed.
double g_FakeNow = 0.0;
double g_FakeStep = 0.0;
double FakeClock() {
    g_FakeNow += g_FakeStep;
    return g_FakeNow;
}

// A map from rows of text ('#' closed), row j of the text being grid row j.
class Grid {
public:
    // The map is square, so short texts are padded with open cells: 3 rows of 8 give an 8 by 8
    // grid with rows 3 to 7 open. rows must not be empty, and its first row must be the longest.
    explicit Grid(const std::vector<std::string>& rows) {
        Make(int(std::max(rows.size(), rows[0].size())), rows);
    }
    explicit Grid(int side) { Make(side, {}); }
    // Rebuilds the finder's grids for each cell closed, so the next search sees it. Tests that
    // close many cells write to Map directly and call BuildGrids once.
    void Close(int i, int j) {
        Map.SetGroundPixel(i, j, 0);
        Finder.BuildGrids();
    }
    void Make(int side, const std::vector<std::string>& rows) {
        Map.CreateOpen(side);
        for (int j = 0; j < int(rows.size()); ++j)
            for (int i = 0; i < int(rows[j].size()); ++i)
                if (rows[j][i] == '#')
                    Map.SetGroundPixel(i, j, 0);
        // The cells are closed before this point because BuildGrids reads them from the attached
        // map.
        Finder.AttachMap(&Map);
        Finder.BuildGrids();
        Finder.PrepareMarkGrids();
    }
    // Finder is given this member's address, so Map is declared first and outlives it, and a Grid
    // must stay where it was built.
    BLWalkableMap Map;
    BLPathFinder Finder;
};

// What one search gives back. After a suspension Record holds the context, so resuming needs this
// same Record.
struct Answer {
    BLPathResult Code;
    std::vector<PathCell> Path;
    // No grid has this cell, so it still standing after a search shows that the search wrote no
    // end cell.
    PathCell End{-1, -1};
    PathSearchRecord Record;
};

// Starts a search with an idle record. The default budget is too large to run out, so only callers
// that pass a small one see a suspension.
Answer Search(BLPathFinder& f, int sc, int sr, int gc, int gr, float budget = 1e9f) {
    Answer a;
    double elapsed = 0;
    a.Code = f.FindPathAStar(0, a.Path, a.End, elapsed, a.Record, budget, sc, sr, gc, gr);
    return a;
}

class PathFinderTest : public ::testing::Test {
protected:
    // The clock is static and would outlast the test. The destructor puts it back even when a
    // failed ASSERT leaves the test early.
    ~PathFinderTest() override { BLPathFinder::SetClock(nullptr); }
    void UseFakeClock(double step) {
        g_FakeNow = 0;
        g_FakeStep = step;
        BLPathFinder::SetClock(FakeClock);
    }
};

TEST_F(PathFinderTest, DocumentedCases) {
    // Cost counts 10 for a straight step and 14 for a diagonal, along the cells before
    // straightening: the first case goes 10 + 14 + 10 = 34 though its path lists only the two
    // ends. End is written only when the goal moved, not when the start did. A goal that can't be
    // reached still gives Found, with an empty path and cost -1, so the code alone doesn't tell
    // that there is a way.
    struct Case {
        const char* Name;
        std::vector<std::string> Rows;
        PathCell Start, Goal;
        BLPathResult Code;
        std::vector<PathCell> Path;
        int Cost;
        PathCell End;
    } cases[] = {
        // No diagonal towards larger x from column 0: 34, not 28.
        {"column zero",
         {"....", "....", "....", "...."},
         {0, 0},
         {2, 2},
         BLPathResult::Found,
         {{0, 0}, {2, 2}},
         34,
         {-1, -1}},
        {"no corner cutting",
         {".....", "..#..", ".....", ".....", "....."},
         {1, 1},
         {2, 2},
         BLPathResult::Found,
         {{1, 1}, {1, 2}, {2, 2}},
         20,
         {-1, -1}},
        {"blocked goal moves",
         {"........", "........", ".....#.."},
         {0, 2},
         {5, 2},
         BLPathResult::GoalMoved,
         {{0, 2}, {4, 2}},
         40,
         {4, 2}},
        // Ends that meet are a path of their one cell, not a failed search.
        {"equal ends",
         {"...", "...", "..."},
         {1, 1},
         {1, 1},
         BLPathResult::Found,
         {{1, 1}},
         0,
         {-1, -1}},
        {"start walks back onto the goal",
         {"...", ".#.", "..."},
         {1, 1},
         {1, 0},
         BLPathResult::Found,
         {{1, 0}},
         0,
         {-1, -1}},
        {"goal walks back onto the start",
         {"...", ".#.", "..."},
         {1, 0},
         {1, 1},
         BLPathResult::GoalMoved,
         {{1, 0}},
         0,
         {1, 0}},
        {"walled off",
         {"..#..", "..#..", "..#..", "..#..", "..#.."},
         {0, 0},
         {4, 0},
         BLPathResult::Found,
         {},
         -1,
         {-1, -1}},
    };
    for (const Case& c : cases) {
        Grid grid(c.Rows);
        Answer a = Search(grid.Finder, c.Start.Column, c.Start.Row, c.Goal.Column, c.Goal.Row);
        EXPECT_EQ(a.Code, c.Code) << c.Name;
        EXPECT_EQ(a.Path, c.Path) << c.Name;
        EXPECT_EQ(grid.Finder.m_iLastPathCost, c.Cost) << c.Name;
        EXPECT_EQ(a.End, c.End) << c.Name;
        // A finished search leaves its record idle and without a context, whether or not it found
        // a path.
        EXPECT_EQ(a.Record.Idle, 1) << c.Name;
        EXPECT_EQ(a.Record.Context, nullptr) << c.Name;
    }
}

TEST_F(PathFinderTest, SearchMarksBlockSearchAndStraightening) {
    Grid grid(6);
    // Marks column 2 from row 0 to row 4, which leaves row 5 as the only way across.
    grid.Finder.MarkSearchRect(2, 0, 2, 4, false);
    Answer a = Search(grid.Finder, 0, 2, 4, 2);
    ASSERT_EQ(a.Code, BLPathResult::Found);
    // If straightening ignored the marks, the path would shrink to its two ends, (0,2) and (4,2).
    ASSERT_GE(a.Path.size(), 3u);
    for (const PathCell& cell : a.Path)
        EXPECT_NE(cell.Column, 2) << cell.Row;
    EXPECT_EQ(a.Path.front(), (PathCell{0, 2}));
    EXPECT_EQ(a.Path.back(), (PathCell{4, 2}));
}

TEST_F(PathFinderTest, SegmentTestAndWalkBack) {
    Grid grid({".....", ".....", "..#..", ".....", "....."});
    BLPathFinder& f = grid.Finder;
    // Only (2,2) is closed. A segment of one cell is as clear as that cell, and a line along the
    // row next to the closed cell is clear.
    struct Case {
        PathCell A, B;
        bool Clear;
    } cases[] = {{{0, 0}, {4, 4}, false}, {{0, 2}, {4, 2}, false}, {{0, 0}, {4, 0}, true},
                 {{0, 1}, {4, 1}, true},  {{1, 0}, {3, 4}, false}, {{2, 2}, {2, 2}, false},
                 {{0, 0}, {0, 0}, true},  {{0, 4}, {4, 0}, false}, {{0, 3}, {1, 4}, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(f.IsSegmentClear(c.A, c.B), c.Clear) << c.A.Column << c.A.Row << c.B.Column;
        // The reference is held to the same hand-written answers, since the random tests below
        // rely on it.
        EXPECT_EQ(ReferenceSearch::SegmentClear(f, c.A, c.B), c.Clear);
    }
    PathCell out;
    // The walk leaves the last cell given and steps towards the one before it, stopping at the
    // first passable cell: from (2,2) towards (0,0) that is (1,1).
    f.WalkBackToPassableCell(0, out, {0, 0}, {2, 2});
    EXPECT_EQ(out, (PathCell{1, 1}));
    f.WalkBackToPassableCell(0, out, {2, 4}, {2, 2});
    EXPECT_EQ(out, (PathCell{2, 3}));
}

// The segment test looks only near the line; it answers as the test of the
// whole rectangle does, on long segments too.
TEST_F(PathFinderTest, SegmentTestMatchesTheWholeRectangleTest) {
    std::mt19937 random(99);
    Grid grid(120);
    // Draws may repeat, so at most 700 of the 14400 cells are closed, few enough for long segments
    // to stay clear.
    for (int k = 0; k < 700; ++k)
        grid.Map.SetGroundPixel(random() % 120, random() % 120, 0);
    grid.Finder.BuildGrids();
    int clear = 0;
    for (int k = 0; k < 4000; ++k) {
        const PathCell a{int(random() % 120), int(random() % 120)};
        // Every fourth segment is vertical; random ends alone would share a column only about once
        // in 120.
        const PathCell b = k % 4 == 0 ? PathCell{a.Column, int(random() % 120)}
                                      : PathCell{int(random() % 120), int(random() % 120)};
        const bool expected = ReferenceSearch::SegmentClear(grid.Finder, a, b);
        EXPECT_EQ(grid.Finder.IsSegmentClear(a, b), expected)
            << a.Column << "," << a.Row << " " << b.Column << "," << b.Row;
        clear += expected;
    }
    // Guards against a test that compares nothing but blocked segments.
    EXPECT_GT(clear, 100);
}

TEST_F(PathFinderTest, BudgetZeroSuspendsAndResumesToTheSamePath) {
    Grid grid(64);
    // The wall leaves gaps at rows 0 to 4 and 60 to 63, so the path has to bend round it.
    for (int j = 5; j < 60; ++j)
        grid.Close(30, j);
    const Answer whole = Search(grid.Finder, 0, 63, 63, 0);
    ASSERT_EQ(whole.Code, BLPathResult::Found);
    // Set only after the whole search. Each reading now adds 1, so a budget of 0 is used up at the
    // first check.
    UseFakeClock(1.0);
    Answer part;
    double elapsed = 0;
    part.Code =
        grid.Finder.FindPathAStar(0, part.Path, part.End, elapsed, part.Record, 0.0f, 0, 63, 63, 0);
    EXPECT_EQ(part.Code, BLPathResult::TimedOut);
    // A suspended search reports its start cell as the end and leaves the path empty.
    EXPECT_EQ(part.End, (PathCell{0, 63}));
    EXPECT_EQ(part.Record.Idle, 0);
    EXPECT_NE(part.Record.Context, nullptr);
    EXPECT_TRUE(part.Path.empty());
    EXPECT_EQ(grid.Finder.m_iCurrentLayer, 0);
    BLPathFinder::SetClock(nullptr);
    // The record isn't idle, so the search goes on from its context and the zeros passed as start
    // and goal have no effect.
    const BLPathResult code =
        grid.Finder.FindPathAStar(0, part.Path, part.End, elapsed, part.Record, 1e9f, 0, 0, 0, 0);
    EXPECT_EQ(code, BLPathResult::Found);
    EXPECT_EQ(part.Path, whole.Path);
    EXPECT_EQ(part.Record.Idle, 1);
    EXPECT_EQ(part.Record.Context, nullptr);
    // The whole search gave its context back, and the suspended one used it again.
    EXPECT_EQ(grid.Finder.PoolSize(), 1u);
}

TEST_F(PathFinderTest, PoolGrowsOnlyWhileContextsAreHeld) {
    Grid grid(40);
    UseFakeClock(1.0);
    Answer a = Search(grid.Finder, 0, 0, 39, 39, 0.0f);
    Answer b = Search(grid.Finder, 0, 39, 39, 0, 0.0f);
    ASSERT_EQ(a.Code, BLPathResult::TimedOut);
    ASSERT_EQ(b.Code, BLPathResult::TimedOut);
    EXPECT_NE(a.Record.Context, b.Record.Context);
    EXPECT_EQ(grid.Finder.PoolSize(), 2u);
    // Frees one of the two held contexts, which the next search takes instead of adding a third.
    // The record of a still has the old pointer, so a isn't resumed after this.
    grid.Finder.ReleaseSearchContext(a.Record.Context);
    Answer c = Search(grid.Finder, 1, 1, 2, 2);
    EXPECT_EQ(grid.Finder.PoolSize(), 2u);
}

// The real search and the reference give the same cells, result, end cell
// and expanded count, also when the search is suspended after every batch.
TEST_F(PathFinderTest, MatchesTheReferenceOnRandomGrids) {
    // The seed fixes the generator's numbers, but the standard leaves the distributions' method to
    // the library, so a round number names the same grid only with the same library.
    std::mt19937 random(20261212);
    int found = 0;
    for (int round = 0; round < 3000; ++round) {
        const int side = std::uniform_int_distribution<int>(2, 36)(random);
        // Drawn once for each grid, as the percentage of closed cells: 0 leaves it open, 45 closes
        // nearly half.
        const int density = std::uniform_int_distribution<int>(0, 45)(random);
        Grid grid(side);
        std::uniform_int_distribution<int> cell(0, side - 1);
        std::uniform_int_distribution<int> percent(0, 99);
        for (int i = 0; i < side; ++i)
            for (int j = 0; j < side; ++j)
                if (percent(random) < density)
                    grid.Map.SetGroundPixel(i, j, 0);
        grid.Finder.BuildGrids();
        // Marks go in after BuildGrids, and the rectangle's corners may come in either order.
        if (round % 5 == 0)
            grid.Finder.MarkSearchRect(cell(random), cell(random), cell(random), cell(random),
                                       false);
        // Start and goal may be closed, marked or the same cell, so walking back and equal ends
        // are tried here too.
        const int sc = cell(random), sr = cell(random), gc = cell(random), gr = cell(random);
        const ReferenceSearch::Result expected = ReferenceSearch::Find(grid.Finder, sc, sr, gc, gr);
        SCOPED_TRACE(::testing::Message() << "round " << round << " side " << side);

        Answer a = Search(grid.Finder, sc, sr, gc, gr);
        EXPECT_EQ(a.Code, expected.Code);
        EXPECT_EQ(a.Path, expected.Path);
        if (expected.EndWritten) {
            EXPECT_EQ(a.End, expected.End);
        }
        EXPECT_EQ(grid.Finder.m_iLastExpanded, expected.Expanded);
        EXPECT_EQ(grid.Finder.m_iLastPathCost, expected.Cost);
        found += !a.Path.empty();

        // Suspended after every batch.
        UseFakeClock(1.0);
        Answer s;
        double elapsed = 0;
        BLPathResult code =
            grid.Finder.FindPathAStar(0, s.Path, s.End, elapsed, s.Record, 0.5f, sc, sr, gc, gr);
        // Kept because later calls overwrite both, and a moved goal is reported by the first call
        // even when the search is suspended.
        const BLPathResult first = code;
        const PathCell firstEnd = s.End;
        int calls = 1;
        // The cap makes a search that doesn't end fail the count below instead of hanging the
        // test.
        while (!s.Record.Idle && calls < 10000) {
            code = grid.Finder.FindPathAStar(0, s.Path, s.End, elapsed, s.Record, 0.5f, 0, 0, 0, 0);
            ++calls;
        }
        BLPathFinder::SetClock(nullptr);
        // A batch is 50 expansions, rounded up, with at least one call: 0 and 50 take one call, 51
        // takes two, 120 takes three. A search that ends on a full batch needs no further call.
        EXPECT_EQ(calls, std::max(1, (expected.Expanded + 49) / 50));
        EXPECT_EQ(s.Path, expected.Path);
        EXPECT_EQ(grid.Finder.m_iLastExpanded, expected.Expanded);
        if (expected.Code == BLPathResult::GoalMoved && expected.EndWritten && calls > 1) {
            EXPECT_EQ(first, BLPathResult::GoalMoved);
            EXPECT_EQ(firstEnd, expected.End);
        } else if (calls == 1) {
            EXPECT_EQ(code, expected.Code);
        }
    }
    // Ensures that enough rounds had a real path to compare, not just empty ones.
    EXPECT_GT(found, 1000);
}

} // namespace

} // namespace PathFinderTestFile
