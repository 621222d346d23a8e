// One path search at a time on level60's 320 x 320 layout (from the content
// generator): corner to corner across the map, and a fixed seeded set of
// reachable pairs. The kept answers are forgotten before every search, so each
// one runs whole. Counters: nodes expanded, µs per search and ns per node.
// Small enough to compare builds quickly, or to count under callgrind.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "ContentMaps.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Map/BL_WalkableMap.h"

namespace {

// Cells are numbered column first: cell c lies in column c % Side and row c / Side, so 645 is
// column 5, row 2. The region search, the start and goal cells and the map filling all use this
// one side length.
constexpr int Side = 320;

// The finder is given the address of Map, so the two must stay together and must not move. Starts
// and Goals are parallel: entry k of one belongs with entry k of the other.
struct Level60Grid {
    BLWalkableMap Map;
    BLPathFinder Finder;
    std::vector<PathCell> Starts, Goals; // [0] is corner to corner
};

// The open cells connected to the most others, four-way.
std::vector<int> LargestRegion(const BLPathFinder& finder) {
    // Holds for each cell the number of the cell its region was grown from, or -1 while it is
    // unvisited.
    std::vector<int> region(std::size_t(Side) * Side, -1);
    std::vector<int> best;
    for (int c = 0; c < Side * Side; ++c) {
        if (region[c] >= 0 || finder.GetCellState(c % Side, c / Side) == BLPathFinder::Blocked)
            continue;
        std::vector<int> cells{c};
        region[c] = c;
        // The vector doubles as the flood fill's queue: cells found on the way are appended and
        // the loop runs until it catches up. Indexing is needed because push_back can move the
        // storage.
        for (std::size_t k = 0; k < cells.size(); ++k) {
            const int i = cells[k] % Side, j = cells[k] / Side;
            const int d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (const auto& s : d) {
                const int ni = i + s[0], nj = j + s[1];
                if (ni < 0 || nj < 0 || ni >= Side || nj >= Side)
                    continue;
                const int n = ni + nj * Side;
                if (region[n] < 0 && finder.GetCellState(ni, nj) != BLPathFinder::Blocked) {
                    // Marked when queued, not when taken out, so a cell with several open
                    // neighbours enters the list once.
                    region[n] = c;
                    cells.push_back(n);
                }
            }
        }
        // Of two regions of equal size the one found first stays.
        if (cells.size() > best.size())
            best.swap(cells);
    }
    return best;
}

Level60Grid& Grid() {
    // Built on the first call and kept for the rest of the process, so both benchmarks search the
    // same grid and neither timing loop pays for it.
    static Level60Grid* grid = [] {
        auto* g = new Level60Grid;
        g->Map.CreateOpen(Side);
        const VeltaraContent::LevelMaps maps = VeltaraContent::WalkableLayout(Side);
        const auto* ground = reinterpret_cast<const std::uint32_t*>(maps.Ground.Pixels.data());
        const auto* entities = reinterpret_cast<const std::uint32_t*>(maps.Entities.Pixels.data());
        for (int i = 0; i < Side; ++i)
            for (int j = 0; j < Side; ++j) {
                // The first map coordinate picks the row of the image: cell (2, 5) reads pixel 5 +
                // 2 * 320 = 645.
                g->Map.SetGroundPixel(i, j, ground[j + i * Side]);
                g->Map.SetEntitiesValue(i, j, entities[j + i * Side]);
            }
        // LargestRegion asks the finder for cell states, so the map must be filled, attached and
        // built into grids before it is called.
        g->Finder.AttachMap(&g->Map);
        g->Finder.BuildGrids();
        g->Finder.PrepareMarkGrids();
        const std::vector<int> cells = LargestRegion(g->Finder);
        // Corner to corner: the region's cells nearest (0, 0) and (Side, Side).
        const auto nearest = [&](int ci, int cj) {
            // Needs at least one open cell, since the result is dereferenced directly. Squared
            // distances suffice for comparing and stay within an int: at most 2 * 320 * 320 =
            // 204,800.
            return *std::min_element(cells.begin(), cells.end(), [&](int a, int b) {
                const auto d = [&](int c) {
                    const int di = c % Side - ci, dj = c / Side - cj;
                    return di * di + dj * dj;
                };
                return d(a) < d(b);
            });
        };
        const int s = nearest(0, 0), e = nearest(Side, Side);
        g->Starts.push_back({s % Side, s / Side});
        g->Goals.push_back({e % Side, e / Side});
        // The standard fixes the output of mt19937 for a given seed, and plain modulo is used in
        // place of a library distribution, so the same cell list gives the same pairs on each
        // platform.
        std::mt19937 random(60);
        for (int k = 0; k < 16; ++k) {
            // Both ends come from one connected region, which is what makes every pair reachable.
            const int a = cells[random() % cells.size()], b = cells[random() % cells.size()];
            g->Starts.push_back({a % Side, a / Side});
            g->Goals.push_back({b % Side, b / Side});
        }
        return g;
    }();
    return *grid;
}

// Runs the pairs first to last - 1. The clock readings enclose the search alone; clearing the kept
// answers and the path stays out of the counters, though it is part of the time the benchmark
// library reports.
void Search(benchmark::State& state, std::size_t first, std::size_t last) {
    Level60Grid& g = Grid();
    double seconds = 0, nodes = 0, searches = 0;
    std::vector<PathCell> path;
    for (auto _ : state) {
        for (std::size_t k = first; k < last; ++k) {
            g.Finder.ForgetAnswers();
            path.clear();
            PathCell end;
            double elapsed = 0;
            PathSearchRecord record;
            const auto t0 = std::chrono::steady_clock::now();
            g.Finder.FindPathAStar(0, path, end, elapsed, record, 1e9f, g.Starts[k].Column,
                                   g.Starts[k].Row, g.Goals[k].Column, g.Goals[k].Row);
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            benchmark::DoNotOptimize(path.data());
            // Read straight after the search, before the next one can change it.
            nodes += g.Finder.m_iLastExpanded;
            ++searches;
        }
    }
    // The lower bound of 1 keeps the divisions defined when nothing was searched or expanded. With
    // 16 searches in 0.008 s, the next counter shows 500 µs.
    state.counters["nodes_per_search"] = nodes / std::max(searches, 1.0);
    state.counters["us_per_search"] = seconds * 1e6 / std::max(searches, 1.0);
    state.counters["ns_per_node"] = seconds * 1e9 / std::max(nodes, 1.0);
}

void BM_CornerToCorner(benchmark::State& state) {
    Search(state, 0, 1);
}

void BM_SeededPairs(benchmark::State& state) {
    // Entry 0 is the corner pair, so the seeded ones are 1 to 16 and one iteration makes 16
    // searches.
    Search(state, 1, Grid().Starts.size());
}

BENCHMARK(BM_CornerToCorner)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeededPairs)->Unit(benchmark::kMillisecond);

} // namespace
