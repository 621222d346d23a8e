// The grid search on generated 256 x 256 and 320 x 320 maps (open ground, a
// maze, 30 % random obstacles, level60's layout), each with a fixed seeded
// set of reachable start-goal pairs, beside a textbook A* (binary heap,
// octile estimate) over the same cells. Counters: ns per expanded node, µs
// and nodes per query, and the slowest query.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <queue>
#include <random>
#include <vector>

#include "ContentMaps.h"
#include "Logic/Map/BL_PathFinder.h"
#include "Logic/Map/BL_WalkableMap.h"

namespace {

enum MapKind { Open, Maze, Random30, Level60 };

struct Bench {
    BLWalkableMap Map;
    BLPathFinder Finder;
    std::vector<PathCell> Starts, Goals;
    std::vector<std::uint8_t> Blocked; // by cell, for the textbook search
};

void MakeMaze(BLWalkableMap& map, int side, std::mt19937& random) {
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j)
            map.SetGroundPixel(i, j, 0);
    // Depth-first carving on the odd cells.
    std::vector<PathCell> stack{{1, 1}};
    map.SetGroundPixel(1, 1, BLWalkableMap::PixelOpen);
    while (!stack.empty()) {
        const PathCell at = stack.back();
        PathCell next[4];
        int count = 0;
        const int d[4][2] = {{2, 0}, {-2, 0}, {0, 2}, {0, -2}};
        for (const auto& step : d) {
            const int i = at.Column + step[0], j = at.Row + step[1];
            if (i > 0 && j > 0 && i < side - 1 && j < side - 1 && !map.IsCellOpen(i, j, 0))
                next[count++] = {i, j};
        }
        if (count == 0) {
            stack.pop_back();
            continue;
        }
        const PathCell to = next[random() % count];
        map.SetGroundPixel((at.Column + to.Column) / 2, (at.Row + to.Row) / 2,
                           BLWalkableMap::PixelOpen);
        map.SetGroundPixel(to.Column, to.Row, BLWalkableMap::PixelOpen);
        stack.push_back(to);
    }
}

Bench& Get(int side, MapKind kind) {
    static Bench* benches[2][4] = {};
    Bench*& slot = benches[side == 320][kind];
    if (slot)
        return *slot;
    slot = new Bench;
    Bench& b = *slot;
    std::mt19937 random(1000 + side * 10 + kind);
    b.Map.CreateOpen(side);
    if (kind == Maze) {
        MakeMaze(b.Map, side, random);
    } else if (kind == Random30) {
        for (int i = 0; i < side; ++i)
            for (int j = 0; j < side; ++j)
                if (random() % 100 < 30)
                    b.Map.SetGroundPixel(i, j, 0);
    } else if (kind == Level60) {
        const VeltaraContent::LevelMaps maps = VeltaraContent::WalkableLayout(side);
        const auto* ground = reinterpret_cast<const std::uint32_t*>(maps.Ground.Pixels.data());
        const auto* entities = reinterpret_cast<const std::uint32_t*>(maps.Entities.Pixels.data());
        for (int i = 0; i < side; ++i)
            for (int j = 0; j < side; ++j) {
                b.Map.SetGroundPixel(i, j, ground[j + i * side]);
                b.Map.SetEntitiesValue(i, j, entities[j + i * side]);
            }
    }
    b.Finder.AttachMap(&b.Map);
    b.Finder.BuildGrids();
    b.Finder.PrepareMarkGrids();
    b.Blocked.resize(std::size_t(side) * side);
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i)
            b.Blocked[i + j * side] = b.Finder.GetCellState(i, j) == BLPathFinder::Blocked;
    // Reachable pairs: both ends in the largest region met from a seed.
    std::vector<int> region(b.Blocked.size(), -1);
    std::vector<int> sizes;
    for (int c = 0; c < int(region.size()); ++c) {
        if (b.Blocked[c] || region[c] >= 0)
            continue;
        const int id = int(sizes.size());
        sizes.push_back(0);
        std::vector<int> todo{c};
        region[c] = id;
        while (!todo.empty()) {
            const int at = todo.back();
            todo.pop_back();
            ++sizes[id];
            const int i = at % side, j = at / side;
            const int d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (const auto& s : d) {
                const int ni = i + s[0], nj = j + s[1];
                if (ni < 0 || nj < 0 || ni >= side || nj >= side)
                    continue;
                const int n = ni + nj * side;
                if (!b.Blocked[n] && region[n] < 0) {
                    region[n] = id;
                    todo.push_back(n);
                }
            }
        }
    }
    const int largest = int(std::max_element(sizes.begin(), sizes.end()) - sizes.begin());
    std::vector<int> cells;
    for (int c = 0; c < int(region.size()); ++c)
        if (region[c] == largest)
            cells.push_back(c);
    for (int k = 0; k < 16; ++k) {
        const int s = cells[random() % cells.size()], g = cells[random() % cells.size()];
        b.Starts.push_back({s % side, s / side});
        b.Goals.push_back({g % side, g / side});
    }
    return b;
}

void Report(benchmark::State& state, double seconds, double nodes, double worst, int queries) {
    state.counters["ns_per_node"] = seconds * 1e9 / std::max(nodes, 1.0);
    state.counters["us_per_query"] = seconds * 1e6 / queries;
    state.counters["nodes_per_query"] = nodes / queries;
    state.counters["worst_query_ms"] = worst * 1e3;
}

void BM_GridSearch(benchmark::State& state) {
    Bench& b = Get(int(state.range(0)), MapKind(state.range(1)));
    double seconds = 0, nodes = 0, worst = 0;
    int queries = 0;
    for (auto _ : state) {
        for (std::size_t k = 0; k < b.Starts.size(); ++k) {
            std::vector<PathCell> path;
            PathCell end;
            double elapsed = 0;
            PathSearchRecord record;
            const auto t0 = std::chrono::steady_clock::now();
            b.Finder.FindPathAStar(0, path, end, elapsed, record, 1e9f, b.Starts[k].Column,
                                   b.Starts[k].Row, b.Goals[k].Column, b.Goals[k].Row);
            const double t =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            benchmark::DoNotOptimize(path.data());
            seconds += t;
            worst = std::max(worst, t);
            nodes += b.Finder.m_iLastExpanded;
            ++queries;
        }
    }
    Report(state, seconds, nodes, worst, queries);
}

// Textbook A*: binary heap with lazy deletion, octile estimate, the same
// eight steps without cutting corners.
void BM_TextbookAStar(benchmark::State& state) {
    const int side = int(state.range(0));
    Bench& b = Get(side, MapKind(state.range(1)));
    double seconds = 0, nodes = 0, worst = 0;
    int queries = 0;
    std::vector<std::int32_t> g(b.Blocked.size());
    std::vector<std::int32_t> parent(b.Blocked.size());
    std::vector<std::uint8_t> closed(b.Blocked.size());
    using Entry = std::pair<std::int32_t, std::int32_t>; // f, cell
    for (auto _ : state) {
        for (std::size_t k = 0; k < b.Starts.size(); ++k) {
            const auto t0 = std::chrono::steady_clock::now();
            std::fill(g.begin(), g.end(), INT32_MAX);
            std::fill(closed.begin(), closed.end(), 0);
            const int goal = b.Goals[k].Column + b.Goals[k].Row * side;
            const int gi = b.Goals[k].Column, gj = b.Goals[k].Row;
            const auto h = [&](int i, int j) {
                const int dx = std::abs(i - gi), dy = std::abs(j - gj);
                return 10 * std::max(dx, dy) + 4 * std::min(dx, dy);
            };
            std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
            const int start = b.Starts[k].Column + b.Starts[k].Row * side;
            g[start] = 0;
            parent[start] = start;
            open.push({h(b.Starts[k].Column, b.Starts[k].Row), start});
            int expanded = 0;
            const auto free = [&](int i, int j) {
                return i >= 0 && j >= 0 && i < side && j < side && !b.Blocked[i + j * side];
            };
            while (!open.empty()) {
                const int at = open.top().second;
                open.pop();
                if (closed[at])
                    continue;
                closed[at] = 1;
                ++expanded;
                if (at == goal)
                    break;
                const int i = at % side, j = at / side;
                for (int di = -1; di <= 1; ++di)
                    for (int dj = -1; dj <= 1; ++dj) {
                        if (!di && !dj)
                            continue;
                        const int ni = i + di, nj = j + dj;
                        if (!free(ni, nj) || (di && dj && (!free(i + di, j) || !free(i, j + dj))))
                            continue;
                        const int n = ni + nj * side;
                        const int cost = g[at] + (di && dj ? 14 : 10);
                        if (closed[n] || cost >= g[n])
                            continue;
                        g[n] = cost;
                        parent[n] = at;
                        open.push({cost + h(ni, nj), n});
                    }
            }
            const double t =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            benchmark::DoNotOptimize(parent.data());
            seconds += t;
            worst = std::max(worst, t);
            nodes += expanded;
            ++queries;
        }
    }
    Report(state, seconds, nodes, worst, queries);
}

void Maps(benchmark::internal::Benchmark* b) {
    b->ArgNames({"side", "map"});
    for (int side : {256, 320})
        for (int kind : {Open, Maze, Random30, Level60})
            b->Args({side, kind});
    b->Iterations(1)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_GridSearch)->Apply(Maps);
BENCHMARK(BM_TextbookAStar)->Apply(Maps);

} // namespace
