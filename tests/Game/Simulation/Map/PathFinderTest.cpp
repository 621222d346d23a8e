// The grid search: its documented cases, the segment test and the walk back,
// suspension on an injected clock, the kept answers of repeated questions,
// thousands of seeded random grids answered alike by the real search and a
// literal reference search, the open list's order, and searches that follow
// every change of the cells they read.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Map/BL_WalkableMap.h"
#include "Game/Simulation/Map/ReferenceSearch.h"

namespace PathFinderTestFile {

namespace {

double g_FakeNow = 0.0;
double g_FakeStep = 0.0;
double FakeClock() {
    g_FakeNow += g_FakeStep;
    return g_FakeNow;
}

// A map from rows of text ('#' closed), row j of the text being grid row j.
class Grid {
public:
    explicit Grid(const std::vector<std::string>& rows) {
        Make(int(std::max(rows.size(), rows[0].size())), rows);
    }
    explicit Grid(int side) { Make(side, {}); }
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
        Finder.AttachMap(&Map);
        Finder.BuildGrids();
        Finder.PrepareMarkGrids();
    }
    BLWalkableMap Map;
    BLPathFinder Finder;
};

struct Answer {
    BLPathResult Code;
    std::vector<PathCell> Path;
    PathCell End{-1, -1};
    PathSearchRecord Record;
};

Answer Search(BLPathFinder& f, int sc, int sr, int gc, int gr, float budget = 1e9f) {
    Answer a;
    double elapsed = 0;
    a.Code = f.FindPathAStar(0, a.Path, a.End, elapsed, a.Record, budget, sc, sr, gc, gr);
    return a;
}

class PathFinderTest : public ::testing::Test {
protected:
    ~PathFinderTest() override { BLPathFinder::SetClock(nullptr); }
    void UseFakeClock(double step) {
        g_FakeNow = 0;
        g_FakeStep = step;
        BLPathFinder::SetClock(FakeClock);
    }
};

TEST_F(PathFinderTest, DocumentedCases) {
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
        EXPECT_EQ(a.Record.Idle, 1) << c.Name;
        EXPECT_EQ(a.Record.Context, nullptr) << c.Name;
    }
}

TEST_F(PathFinderTest, SearchMarksBlockSearchAndStraightening) {
    Grid grid(6);
    grid.Finder.MarkSearchRect(2, 0, 2, 4, false);
    Answer a = Search(grid.Finder, 0, 2, 4, 2);
    ASSERT_EQ(a.Code, BLPathResult::Found);
    ASSERT_GE(a.Path.size(), 3u);
    for (const PathCell& cell : a.Path)
        EXPECT_NE(cell.Column, 2) << cell.Row;
    EXPECT_EQ(a.Path.front(), (PathCell{0, 2}));
    EXPECT_EQ(a.Path.back(), (PathCell{4, 2}));
}

// Clearing the search and standing marks writes only where marks were set;
// rounds of rectangles inside, across every edge and off the grid, some
// search rectangles unmarked again, leave after each clear a grid as blank
// as a new one, and the next round marks as on a new grid.
TEST_F(PathFinderTest, ClearedMarksAreAsBlankAsNewOnes) {
    for (unsigned seed : {1u, 9u, 60u}) {
        SCOPED_TRACE(seed);
        Grid used(14), fresh(14);
        used.Close(3, 3);
        fresh.Close(3, 3);
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> corner(-6, 17), size(0, 8), pick(0, 9);
        auto marks = [](const BLPathFinder& f) {
            std::vector<int> all;
            for (int j = 0; j < f.m_iHeight; ++j)
                for (int i = 0; i < f.m_iWidth; ++i) {
                    all.push_back(f.SearchMark(i, j));
                    all.push_back(f.StandingMark(i, j));
                }
            return all;
        };
        const std::vector<int> blank = marks(fresh.Finder);
        int set = 0;
        for (int round = 0; round < 40; ++round) {
            const int count = pick(random);
            for (int k = 0; k < count; ++k) {
                const int c = corner(random), r = corner(random);
                const int c2 = c + size(random), r2 = r + size(random);
                const bool unmark = pick(random) < 2, standing = pick(random) < 6;
                for (BLPathFinder* f : {&used.Finder, &fresh.Finder}) {
                    f->MarkSearchRect(c, r, c2, r2, unmark);
                    if (standing)
                        f->MarkStandingRect(c, r, c2, r2);
                }
            }
            EXPECT_EQ(marks(used.Finder), marks(fresh.Finder)) << round;
            used.Finder.ClearMarks();
            used.Finder.ClearStandingMarks();
            EXPECT_EQ(marks(used.Finder), blank) << round;
            fresh.Finder.PrepareMarkGrids();
            set += count;
        }
        EXPECT_GT(set, 100);
    }
}

TEST_F(PathFinderTest, SegmentTestAndWalkBack) {
    Grid grid({".....", ".....", "..#..", ".....", "....."});
    BLPathFinder& f = grid.Finder;
    struct Case {
        PathCell A, B;
        bool Clear;
    } cases[] = {{{0, 0}, {4, 4}, false}, {{0, 2}, {4, 2}, false}, {{0, 0}, {4, 0}, true},
                 {{0, 1}, {4, 1}, true},  {{1, 0}, {3, 4}, false}, {{2, 2}, {2, 2}, false},
                 {{0, 0}, {0, 0}, true},  {{0, 4}, {4, 0}, false}, {{0, 3}, {1, 4}, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(f.IsSegmentClear(c.A, c.B), c.Clear) << c.A.Column << c.A.Row << c.B.Column;
        EXPECT_EQ(ReferenceSearch::SegmentClear(f, c.A, c.B), c.Clear);
    }
    PathCell out;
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
    for (int k = 0; k < 700; ++k)
        grid.Map.SetGroundPixel(random() % 120, random() % 120, 0);
    grid.Finder.BuildGrids();
    int clear = 0;
    for (int k = 0; k < 4000; ++k) {
        const PathCell a{int(random() % 120), int(random() % 120)};
        const PathCell b = k % 4 == 0 ? PathCell{a.Column, int(random() % 120)}
                                      : PathCell{int(random() % 120), int(random() % 120)};
        const bool expected = ReferenceSearch::SegmentClear(grid.Finder, a, b);
        EXPECT_EQ(grid.Finder.IsSegmentClear(a, b), expected)
            << a.Column << "," << a.Row << " " << b.Column << "," << b.Row;
        clear += expected;
    }
    EXPECT_GT(clear, 100);
}

TEST_F(PathFinderTest, BudgetZeroSuspendsAndResumesToTheSamePath) {
    Grid grid(64);
    for (int j = 5; j < 60; ++j)
        grid.Close(30, j);
    const Answer whole = Search(grid.Finder, 0, 63, 63, 0);
    ASSERT_EQ(whole.Code, BLPathResult::Found);
    grid.Finder.ForgetAnswers(); // or the same question is answered at once
    UseFakeClock(1.0);
    Answer part;
    double elapsed = 0;
    part.Code =
        grid.Finder.FindPathAStar(0, part.Path, part.End, elapsed, part.Record, 0.0f, 0, 63, 63, 0);
    EXPECT_EQ(part.Code, BLPathResult::TimedOut);
    EXPECT_EQ(part.End, (PathCell{0, 63}));
    EXPECT_EQ(part.Record.Idle, 0);
    EXPECT_NE(part.Record.Context, nullptr);
    EXPECT_TRUE(part.Path.empty());
    EXPECT_EQ(grid.Finder.m_iCurrentLayer, 0);
    BLPathFinder::SetClock(nullptr);
    const BLPathResult code =
        grid.Finder.FindPathAStar(0, part.Path, part.End, elapsed, part.Record, 1e9f, 0, 0, 0, 0);
    EXPECT_EQ(code, BLPathResult::Found);
    EXPECT_EQ(part.Path, whole.Path);
    EXPECT_EQ(part.Record.Idle, 1);
    EXPECT_EQ(part.Record.Context, nullptr);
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
    grid.Finder.ReleaseSearchContext(a.Record.Context);
    Answer c = Search(grid.Finder, 1, 1, 2, 2);
    EXPECT_EQ(grid.Finder.PoolSize(), 2u);
}

// A question asked again of the same cells is answered from the first search;
// any change to what the search reads (an end, the layer, the marks, the
// grids, the entities layer) makes it search again, and a search suspended on
// its budget keeps nothing.
TEST_F(PathFinderTest, RepeatedQuestionsAreAnsweredOnce) {
    struct Case {
        const char* Name;
        void (*Between)(Grid&); // after the first question is answered
        int Layer;              // of the second question
        PathCell Goal;          // of the second question
        bool Reused;
    } cases[] = {
        {"same question", [](Grid&) {}, 0, {9, 1}, true},
        {"other goal", [](Grid&) {}, 0, {9, 2}, false},
        {"other layer", [](Grid&) {}, 1, {9, 1}, false},
        {"marked", [](Grid& g) { g.Finder.MarkSearchRect(5, 0, 5, 0, false); }, 0, {9, 1}, false},
        {"marks cleared again", [](Grid& g) { g.Finder.ClearMarks(); }, 0, {9, 1}, true},
        {"grid rebuilt", [](Grid& g) { g.Finder.BuildGrids(); }, 0, {9, 1}, false},
        {"cell closed", [](Grid& g) { g.Close(5, 1); }, 0, {9, 1}, false},
        {"entity placed", [](Grid& g) { g.Map.SetEntitiesValue(5, 1, 0); }, 0, {9, 1}, false},
        {"building marked",
         [](Grid& g) { g.Finder.MarkRect(5, 1, 5, 1, false); },
         0,
         {9, 1},
         false},
    };
    for (const Case& c : cases) {
        Grid grid({"..........", "..........", "....#.....", "....#....."});
        BLPathFinder& f = grid.Finder;
        const Answer first = Search(f, 0, 1, 9, 1);
        ASSERT_EQ(first.Code, BLPathResult::Found) << c.Name;
        ASSERT_EQ(f.m_iSearchesRun, 1u) << c.Name;
        c.Between(grid);
        Answer second;
        double elapsed = 0;
        second.Code = f.FindPathAStar(c.Layer, second.Path, second.End, elapsed, second.Record,
                                      1e9f, 0, 1, c.Goal.Column, c.Goal.Row);
        EXPECT_EQ(f.m_iSearchesRun, c.Reused ? 1u : 2u) << c.Name;
        EXPECT_EQ(f.m_iAnswersReused, c.Reused ? 1u : 0u) << c.Name;
        EXPECT_EQ(second.Record.Idle, 1) << c.Name;
        EXPECT_EQ(second.Record.Context, nullptr) << c.Name;
        // Whether kept or searched, the answer is the one a fresh finder gives.
        grid.Finder.ForgetAnswers();
        Answer fresh;
        fresh.Code = f.FindPathAStar(c.Layer, fresh.Path, fresh.End, elapsed, fresh.Record, 1e9f, 0,
                                     1, c.Goal.Column, c.Goal.Row);
        EXPECT_EQ(second.Code, fresh.Code) << c.Name;
        EXPECT_EQ(second.Path, fresh.Path) << c.Name;
    }

    // The same rectangles marked in another order make the same marks; an
    // unmarked one in between makes other marks, whatever the cells.
    Grid grid({"..........", "..........", "....#.....", "....#....."});
    BLPathFinder& f = grid.Finder;
    f.MarkSearchRect(3, 0, 3, 0, false);
    f.MarkSearchRect(6, 2, 6, 3, false);
    const Answer marked = Search(f, 0, 1, 9, 1);
    f.ClearMarks();
    f.MarkSearchRect(6, 2, 6, 3, false);
    f.MarkSearchRect(3, 0, 3, 0, false);
    EXPECT_EQ(Search(f, 0, 1, 9, 1).Path, marked.Path);
    EXPECT_EQ(f.m_iAnswersReused, 1u);
    f.MarkSearchRect(7, 0, 7, 0, true);
    EXPECT_EQ(Search(f, 0, 1, 9, 1).Path, marked.Path);
    EXPECT_EQ(f.m_iAnswersReused, 1u);

    // A goal walked back and an unreachable goal: code, end cell and all.
    Grid walled({"..#..", "..#..", "..#..", "..#..", "..#.."});
    const Answer moved = Search(walled.Finder, 0, 0, 2, 1);
    const Answer movedAgain = Search(walled.Finder, 0, 0, 2, 1);
    EXPECT_EQ(moved.Code, BLPathResult::GoalMoved);
    EXPECT_EQ(movedAgain.Code, moved.Code);
    EXPECT_EQ(movedAgain.End, moved.End);
    EXPECT_EQ(movedAgain.Path, moved.Path);
    const Answer none = Search(walled.Finder, 0, 0, 4, 0);
    const Answer noneAgain = Search(walled.Finder, 0, 0, 4, 0);
    EXPECT_TRUE(none.Path.empty());
    EXPECT_EQ(noneAgain.Code, none.Code);
    EXPECT_TRUE(noneAgain.Path.empty());
    // The goal beyond the wall is known unreachable without a search.
    EXPECT_EQ(walled.Finder.m_iSearchesRun, 1u);
    EXPECT_EQ(walled.Finder.m_iUnreachableKnown, 1u);
    EXPECT_EQ(walled.Finder.m_iLastPathCost, -1);

    // Suspended on its budget: nothing kept, the resumed search neither.
    Grid open(40);
    UseFakeClock(1.0);
    Answer part = Search(open.Finder, 0, 0, 39, 39, 0.0f);
    ASSERT_EQ(part.Code, BLPathResult::TimedOut);
    double elapsed = 0;
    while (!part.Record.Idle)
        open.Finder.FindPathAStar(0, part.Path, part.End, elapsed, part.Record, 0.0f, 0, 0, 0, 0);
    BLPathFinder::SetClock(nullptr);
    const Answer whole = Search(open.Finder, 0, 0, 39, 39);
    EXPECT_EQ(whole.Path, part.Path);
    EXPECT_EQ(open.Finder.m_iAnswersReused, 0u);
    EXPECT_EQ(open.Finder.m_iSearchesRun, 2u);
}

// The real search and the reference give the same cells, result, end cell
// and expanded count, also when the search is suspended after every batch.
TEST_F(PathFinderTest, MatchesTheReferenceOnRandomGrids) {
    std::mt19937 random(20261212);
    int found = 0;
    for (int round = 0; round < 3000; ++round) {
        const int side = std::uniform_int_distribution<int>(2, 36)(random);
        const int density = std::uniform_int_distribution<int>(0, 45)(random);
        Grid grid(side);
        std::uniform_int_distribution<int> cell(0, side - 1);
        std::uniform_int_distribution<int> percent(0, 99);
        for (int i = 0; i < side; ++i)
            for (int j = 0; j < side; ++j)
                if (percent(random) < density)
                    grid.Map.SetGroundPixel(i, j, 0);
        grid.Finder.BuildGrids();
        if (round % 5 == 0)
            grid.Finder.MarkSearchRect(cell(random), cell(random), cell(random), cell(random),
                                       false);
        const int sc = cell(random), sr = cell(random), gc = cell(random), gr = cell(random);
        const ReferenceSearch::Result expected = ReferenceSearch::Find(grid.Finder, sc, sr, gc, gr);
        SCOPED_TRACE(::testing::Message() << "round " << round << " side " << side);

        const std::uint64_t known = grid.Finder.m_iUnreachableKnown;
        Answer a = Search(grid.Finder, sc, sr, gc, gr);
        // A goal known unreachable before a search: the reference, searching,
        // found no path either; nothing was expanded.
        const bool cutOff = grid.Finder.m_iUnreachableKnown != known;
        EXPECT_EQ(a.Code, expected.Code);
        EXPECT_EQ(a.Path, expected.Path);
        if (expected.EndWritten) {
            EXPECT_EQ(a.End, expected.End);
        }
        const int expanded = cutOff ? 0 : expected.Expanded;
        if (cutOff) {
            EXPECT_EQ(expected.Cost, -1);
        }
        EXPECT_EQ(grid.Finder.m_iLastExpanded, expanded);
        EXPECT_EQ(grid.Finder.m_iLastPathCost, expected.Cost);
        found += !a.Path.empty();

        // Asked again: the kept answer, whole, without a search.
        const std::uint64_t searches = grid.Finder.m_iSearchesRun;
        Answer again = Search(grid.Finder, sc, sr, gc, gr);
        EXPECT_EQ(grid.Finder.m_iSearchesRun, searches);
        EXPECT_EQ(again.Code, a.Code);
        EXPECT_EQ(again.Path, a.Path);
        EXPECT_EQ(again.End, a.End);
        EXPECT_EQ(grid.Finder.m_iLastExpanded, expanded);
        EXPECT_EQ(grid.Finder.m_iLastPathCost, expected.Cost);

        // Suspended after every batch.
        grid.Finder.ForgetAnswers();
        UseFakeClock(1.0);
        Answer s;
        double elapsed = 0;
        BLPathResult code =
            grid.Finder.FindPathAStar(0, s.Path, s.End, elapsed, s.Record, 0.5f, sc, sr, gc, gr);
        const BLPathResult first = code;
        const PathCell firstEnd = s.End;
        int calls = 1;
        while (!s.Record.Idle && calls < 10000) {
            code = grid.Finder.FindPathAStar(0, s.Path, s.End, elapsed, s.Record, 0.5f, 0, 0, 0, 0);
            ++calls;
        }
        BLPathFinder::SetClock(nullptr);
        EXPECT_EQ(calls, std::max(1, (expanded + 49) / 50));
        EXPECT_EQ(s.Path, expected.Path);
        EXPECT_EQ(grid.Finder.m_iLastExpanded, expanded);
        if (expected.Code == BLPathResult::GoalMoved && expected.EndWritten && calls > 1) {
            EXPECT_EQ(first, BLPathResult::GoalMoved);
            EXPECT_EQ(firstEnd, expected.End);
        } else if (calls == 1) {
            EXPECT_EQ(code, expected.Code);
        }
    }
    EXPECT_GT(found, 1000);
}

// Searches across a level-sized grid (320 cells a side: walls, scattered
// closed cells, entities closed to one kind of unit, a wide grid, search
// marks) give the answers recorded from the search as first written: every
// path, code, end cell, expanded count and cost, folded into one digest. Too
// large for the reference; any change of which node is taken when changes it.
TEST_F(PathFinderTest, LevelSizedSearchesGiveTheRecordedAnswers) {
    constexpr int Side = 320;
    Grid grid(Side);
    std::mt19937 random(111);
    std::uniform_int_distribution<int> cell(0, Side - 1);
    for (int wall = 0; wall < 60; ++wall) {
        const int i = cell(random), j = cell(random), length = 10 + int(random() % 120);
        const bool across = random() % 2 == 0;
        for (int k = 0; k < length; ++k)
            if (k % 37 != 5) // a gap now and then
                grid.Map.SetGroundPixel(std::min(Side - 1, i + (across ? k : 0)),
                                        std::min(Side - 1, j + (across ? 0 : k)), 0);
    }
    for (int k = 0; k < Side * Side / 12; ++k)
        grid.Map.SetGroundPixel(cell(random), cell(random), 0);
    for (int k = 0; k < 400; ++k) {
        const std::uint32_t values[] = {0, BLWalkableMap::EntitiesClosedGround,
                                        BLWalkableMap::EntitiesClosedWide};
        grid.Map.SetEntitiesValue(cell(random), cell(random), values[random() % 3]);
    }
    grid.Map.DeriveWideLayer();
    grid.Finder.BuildGrids();
    ASSERT_TRUE(grid.Finder.HasWideGrid());
    std::uint64_t digest = 1469598103934665603ull;
    const auto mix = [&digest](std::int64_t value) {
        digest = (digest ^ static_cast<std::uint64_t>(value)) * 1099511628211ull;
    };
    int found = 0;
    for (int k = 0; k < 48; ++k) {
        if (k == 32)
            grid.Finder.MarkSearchRect(100, 100, 180, 110, false);
        const int layer = k % 2;
        const int sc = cell(random), sr = cell(random), gc = cell(random), gr = cell(random);
        grid.Finder.ForgetAnswers();
        const std::uint64_t known = grid.Finder.m_iUnreachableKnown;
        Answer a;
        double elapsed = 0;
        a.Code = grid.Finder.FindPathAStar(layer, a.Path, a.End, elapsed, a.Record, 1e9f, sc, sr,
                                           gc, gr);
        mix(int(a.Code));
        mix(a.End.Column);
        mix(a.End.Row);
        // A goal known unreachable expands nothing, where the search expanded
        // the start's whole side: only that count is left out (the digest was
        // recorded again then, every answer the same).
        if (grid.Finder.m_iUnreachableKnown == known) {
            mix(grid.Finder.m_iLastExpanded);
        } else {
            EXPECT_TRUE(a.Path.empty());
            EXPECT_EQ(grid.Finder.m_iLastPathCost, -1);
        }
        mix(grid.Finder.m_iLastPathCost);
        for (const PathCell& at : a.Path) {
            mix(at.Column);
            mix(at.Row);
        }
        found += grid.Finder.m_iLastPathCost > 0 && grid.Finder.m_iLastExpanded > 2000;
    }
    EXPECT_GT(found, 20); // long searches, most of them
    EXPECT_EQ(digest, 0x4bfa8d2323618ad9ull);
}

// Searches over level60's own walkable map (the data tree's ground, wide and
// entities images) give the answers recorded from the search before its node
// table and loop were remade: both layers, ends on random cells (closed ones
// walked back), the cells round the start marked as a unit's neighbours mark
// them, and some searches suspended after every batch. Every path, code, end
// cell, expanded count, cost and the calls a suspended search took, folded
// into one digest: any change of which node is taken when changes it.
TEST_F(PathFinderTest, Level60SearchesGiveTheRecordedAnswers) {
    const std::string level = std::string(ORVANE_BINARY_DIR) + "/Media/Levels/level60/";
    BLWalkableMap map;
    ASSERT_TRUE(map.LoadGround((level + "Passb.tga").c_str()));
    map.LoadWide((level + "Passb_1.tga").c_str());
    ASSERT_TRUE(map.HasWideLayer());
    BLPathFinder finder;
    finder.AttachMap(&map);
    finder.BuildGrids();
    finder.PrepareMarkGrids();
    const int side = finder.m_iWidth;
    ASSERT_EQ(side, 256);
    std::mt19937 random(60);
    std::uniform_int_distribution<int> cell(0, side - 1);
    // Most ends on cells open to the layer searched, as a unit stands and aims.
    const auto pick = [&](int layer) {
        for (int tries = 0; tries < 50; ++tries) {
            const PathCell at{cell(random), cell(random)};
            if (random() % 8 == 0 || finder.IsCellPassable(at.Row, at.Column, layer))
                return at;
        }
        return PathCell{cell(random), cell(random)};
    };
    std::uint64_t digest = 1469598103934665603ull;
    const auto mix = [&digest](std::int64_t value) {
        digest = (digest ^ static_cast<std::uint64_t>(value)) * 1099511628211ull;
    };
    int long_ = 0;
    for (int k = 0; k < 240; ++k) {
        const int layer = k % 2;
        const PathCell start = pick(layer), goal = pick(layer);
        finder.ClearMarks();
        if (k % 3 == 0) // neighbours standing round the start
            for (int n = 0; n < 6; ++n) {
                const int c = start.Column + int(random() % 9) - 4;
                const int r = start.Row + int(random() % 9) - 4;
                finder.MarkSearchRect(c, r, c + 1, r + 1, false);
            }
        finder.ForgetAnswers();
        Answer a;
        double elapsed = 0;
        int calls = 1;
        if (k % 5 == 4) { // suspended after every batch
            UseFakeClock(1.0);
            a.Code = finder.FindPathAStar(layer, a.Path, a.End, elapsed, a.Record, 0.5f,
                                          start.Column, start.Row, goal.Column, goal.Row);
            mix(int(a.Code));
            while (!a.Record.Idle && calls < 100000) {
                a.Code =
                    finder.FindPathAStar(layer, a.Path, a.End, elapsed, a.Record, 0.5f, 0, 0, 0, 0);
                ++calls;
            }
            BLPathFinder::SetClock(nullptr);
        } else {
            a.Code = finder.FindPathAStar(layer, a.Path, a.End, elapsed, a.Record, 1e9f,
                                          start.Column, start.Row, goal.Column, goal.Row);
        }
        mix(calls);
        mix(int(a.Code));
        mix(a.End.Column);
        mix(a.End.Row);
        mix(finder.m_iLastExpanded);
        mix(finder.m_iLastPathCost);
        for (const PathCell& at : a.Path) {
            mix(at.Column);
            mix(at.Row);
        }
        long_ += finder.m_iLastExpanded > BLPathFinder::LongSearchNodes;
    }
    finder.ClearMarks();
    EXPECT_GT(long_, 40); // searches across the map, many of them
    EXPECT_EQ(digest, 0x4640bab451b6c3a7ull);
}

// A goal that no cell of the start's side leads to is answered "no path" as
// the search answers it, without the search, which would expand the whole
// side of a large grid first: a pocket closed by walls four cells away,
// a pocket closed by search marks (units standing round it), and both ends on
// marked cells (neither is walked back then). A goal whose side is wide, or
// that the start reaches, is searched as before.
TEST_F(PathFinderTest, UnreachableGoalsAreKnownWithoutASearch) {
    struct Case {
        const char* Name;
        void (*Close)(Grid&);
        int GoalColumn, GoalRow;
        bool Reachable;
    } cases[] = {
        {"walled pocket",
         [](Grid& g) {
             for (int i = 81; i <= 85; ++i)
                 for (int j = 78; j <= 82; ++j)
                     if (i == 81 || i == 85 || j == 78 || j == 82)
                         g.Map.SetGroundPixel(i, j, 0);
             g.Finder.BuildGrids();
         },
         83, 80, false},
        {"pocket of marks",
         [](Grid& g) {
             g.Finder.MarkSearchRect(81, 78, 85, 78, false);
             g.Finder.MarkSearchRect(81, 82, 85, 82, false);
             g.Finder.MarkSearchRect(81, 78, 81, 82, false);
             g.Finder.MarkSearchRect(85, 78, 85, 82, false);
         },
         83, 80, false},
        {"both ends marked",
         [](Grid& g) {
             g.Finder.MarkSearchRect(78, 79, 79, 81, false);
             g.Finder.MarkSearchRect(83, 79, 83, 81, false);
         },
         83, 80, false},
        {"open pocket",
         [](Grid& g) {
             for (int i = 81; i <= 85; ++i)
                 for (int j = 78; j <= 82; ++j)
                     if ((i == 81 || i == 85 || j == 78 || j == 82) && j != 80)
                         g.Map.SetGroundPixel(i, j, 0);
             g.Finder.BuildGrids();
         },
         83, 80, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Grid grid(160);
        c.Close(grid);
        BLPathFinder& f = grid.Finder;
        const ReferenceSearch::Result expected =
            ReferenceSearch::Find(f, 79, 80, c.GoalColumn, c.GoalRow);
        const Answer a = Search(f, 79, 80, c.GoalColumn, c.GoalRow);
        EXPECT_EQ(a.Code, expected.Code);
        EXPECT_EQ(a.Path, expected.Path);
        EXPECT_EQ(f.m_iLastPathCost, expected.Cost);
        EXPECT_EQ(!a.Path.empty(), c.Reachable);
        if (c.Reachable) {
            EXPECT_EQ(f.m_iSearchesRun, 1u);
            EXPECT_EQ(f.m_iUnreachableKnown, 0u);
        } else {
            EXPECT_GT(expected.Expanded, 25000); // the whole grid but the pocket
            EXPECT_EQ(f.m_iSearchesRun, 0u);
            EXPECT_EQ(f.m_iUnreachableKnown, 1u);
            EXPECT_EQ(f.m_iLastExpanded, 0);
        }
    }
}

// The open list takes its entries least key first, whatever keys come: those
// of a search (each f 8 to 16 above the one taken), and keys out of its ring's
// range or below the last taken, which it must still order.
TEST(PathSearchOpenListTest, TakesTheLeastKeyFirst) {
    using Entry = PathSearchContext::OpenEntry;
    struct Case {
        const char* Name;
        // The key of a pushed entry, given the key taken last.
        std::uint64_t (*Next)(std::mt19937&, std::uint64_t taken);
    } cases[] = {
        {"a search's f",
         [](std::mt19937& r, std::uint64_t taken) {
             const std::uint64_t f = (taken >> PathSearchContext::FShift) + 8 + r() % 9;
             return PathSearchContext::MakeKey(std::int32_t(f), std::int32_t(r() % 400),
                                               r() % 0xFFFFF);
         }},
        {"f far above",
         [](std::mt19937& r, std::uint64_t taken) {
             const std::uint64_t f = (taken >> PathSearchContext::FShift) + r() % 200;
             return PathSearchContext::MakeKey(std::int32_t(f), std::int32_t(r() % 400),
                                               r() % 0xFFFFF);
         }},
        {"below the last taken",
         [](std::mt19937& r, std::uint64_t taken) {
             const std::uint64_t f = (taken >> PathSearchContext::FShift) + 8 + r() % 9;
             const std::uint64_t low = r() % 50 == 0 && f > 40 ? f - 40 : f;
             return PathSearchContext::MakeKey(std::int32_t(low), std::int32_t(r() % 400),
                                               r() % 0xFFFFF);
         }},
        {"any key", [](std::mt19937& r, std::uint64_t) { return std::uint64_t(r()) << 26 | r(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::mt19937 random(7);
        PathSearchContext::OpenList open;
        for (int round = 0; round < 3; ++round) {
            open.Clear();
            std::set<std::uint64_t> expected;
            std::uint64_t taken = PathSearchContext::MakeKey(30, 30, 0);
            const auto push = [&](std::uint64_t key) {
                if (!expected.insert(key).second)
                    return; // keys are unique in a search
                open.Push({key, std::int32_t(key & 0xFFFF)});
            };
            push(taken);
            for (int step = 0; !expected.empty(); ++step) {
                const Entry top = open.Pop();
                ASSERT_EQ(top.Key, *expected.begin()) << "step " << step;
                EXPECT_EQ(top.Cell, std::int32_t(top.Key & 0xFFFF));
                expected.erase(expected.begin());
                taken = top.Key;
                const int children = step < 3000 ? int(random() % 4) : 0;
                for (int k = 0; k < children; ++k)
                    push(c.Next(random, taken));
            }
            EXPECT_TRUE(expected.empty());
        }
    }
}

// Every change of the cells a search reads, made to one finder between its
// searches, gives the answer the reference reads from the cells as they are
// then, on both grids.
TEST_F(PathFinderTest, SearchesFollowEveryChangeOfTheirCells) {
    struct Case {
        const char* Name;
        void (*Change)(Grid&);
    } cases[] = {
        {"nothing", [](Grid&) {}},
        {"entities closed",
         [](Grid& g) {
             for (int j = 0; j < 20; ++j)
                 g.Map.SetEntitiesValue(12, j, 0);
         }},
        {"entities closed to ground units",
         [](Grid& g) {
             for (int j = 4; j < 24; ++j)
                 g.Map.SetEntitiesValue(16, j, BLWalkableMap::EntitiesClosedGround);
         }},
        {"entities closed to wide units",
         [](Grid& g) {
             for (int j = 4; j < 24; ++j)
                 g.Map.SetEntitiesValue(20, j, BLWalkableMap::EntitiesClosedWide);
         }},
        {"entities freed",
         [](Grid& g) {
             for (int j = 0; j < 24; ++j)
                 g.Map.SetEntitiesValue(12, j, BLWalkableMap::EntitiesFree);
         }},
        {"building placed", [](Grid& g) { g.Finder.MarkRect(6, 10, 9, 29, false); }},
        {"building removed", [](Grid& g) { g.Finder.MarkRect(6, 10, 9, 29, true); }},
        {"search marks", [](Grid& g) { g.Finder.MarkSearchRect(24, 0, 25, 25, false); }},
        {"search marks lifted", [](Grid& g) { g.Finder.MarkSearchRect(24, 5, 25, 9, true); }},
        {"search marks cleared", [](Grid& g) { g.Finder.ClearMarks(); }},
        {"ground closed, grids rebuilt",
         [](Grid& g) {
             for (int i = 2; i < 30; ++i)
                 g.Map.SetGroundPixel(i, 14, 0);
             g.Map.DeriveWideLayer();
             g.Finder.BuildGrids();
         }},
        {"entities layer cleared", [](Grid& g) { g.Map.ClearEntitiesLayer(); }},
    };
    Grid grid({"................................", "......#.........................",
               "......#..............#..........", "......#..............#..........",
               "......#..............#..........", ".....................#.........."});
    grid.Map.DeriveWideLayer();
    grid.Finder.BuildGrids();
    ASSERT_TRUE(grid.Finder.HasWideGrid());
    std::mt19937 random(31);
    std::uniform_int_distribution<int> cell(0, 31);
    for (const Case& c : cases) {
        c.Change(grid);
        for (int layer = 0; layer < 2; ++layer)
            for (int k = 0; k < 12; ++k) {
                const int sc = cell(random), sr = cell(random), gc = cell(random),
                          gr = cell(random);
                SCOPED_TRACE(::testing::Message() << c.Name << " layer " << layer << " from " << sc
                                                  << "," << sr << " to " << gc << "," << gr);
                grid.Finder.ForgetAnswers();
                const std::uint64_t known = grid.Finder.m_iUnreachableKnown;
                Answer a;
                double elapsed = 0;
                a.Code = grid.Finder.FindPathAStar(layer, a.Path, a.End, elapsed, a.Record, 1e9f,
                                                   sc, sr, gc, gr);
                // The reference reads the cells on the layer the search left set.
                ASSERT_EQ(grid.Finder.m_iCurrentLayer, layer);
                const ReferenceSearch::Result expected =
                    ReferenceSearch::Find(grid.Finder, sc, sr, gc, gr);
                EXPECT_EQ(a.Code, expected.Code);
                EXPECT_EQ(a.Path, expected.Path);
                // Known unreachable without a search: nothing expanded.
                const bool cutOff = grid.Finder.m_iUnreachableKnown != known;
                EXPECT_EQ(grid.Finder.m_iLastExpanded, cutOff ? 0 : expected.Expanded);
                EXPECT_EQ(grid.Finder.m_iLastPathCost, expected.Cost);
            }
    }
}

// A search suspended on its budget reads the cells as they are when it goes
// on: a wall closed meanwhile, far from what it has read so far, is one a
// fresh search on the new cells meets.
TEST_F(PathFinderTest, ASuspendedSearchReadsTheCellsAsTheyAreWhenItGoesOn) {
    struct Case {
        const char* Name;
        void (*Change)(Grid&);
    } cases[] = {
        {"entities",
         [](Grid& g) {
             for (int j = 0; j < 64; ++j)
                 if (j != 5)
                     g.Map.SetEntitiesValue(40, j, 0);
         }},
        {"building", [](Grid& g) { g.Finder.MarkRect(40, 6, 40, 63, false); }},
        {"search marks", [](Grid& g) { g.Finder.MarkSearchRect(40, 0, 40, 58, false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Grid grid(64);
        BLPathFinder& f = grid.Finder;
        const Answer before = Search(f, 0, 32, 63, 32); // makes whatever the search keeps
        f.ForgetAnswers();
        UseFakeClock(1.0);
        Answer part = Search(f, 0, 32, 63, 32, 0.0f);
        ASSERT_EQ(part.Code, BLPathResult::TimedOut);
        c.Change(grid);
        double elapsed = 0;
        while (!part.Record.Idle)
            f.FindPathAStar(0, part.Path, part.End, elapsed, part.Record, 0.0f, 0, 0, 0, 0);
        BLPathFinder::SetClock(nullptr);
        const ReferenceSearch::Result expected = ReferenceSearch::Find(f, 0, 32, 63, 32);
        EXPECT_EQ(part.Path, expected.Path);
        EXPECT_NE(part.Path, before.Path);
        EXPECT_EQ(f.m_iLastExpanded, expected.Expanded);
    }
}

} // namespace

} // namespace PathFinderTestFile
