// The grid search on generated 256 x 256 and 320 x 320 maps (open ground, a
// maze, 30 % random obstacles, level60's layout), each with a fixed seeded
// set of reachable start-goal pairs, beside a textbook A* (binary heap,
// octile estimate) over the same cells, the two interleaved query by query
// and repeated over eight rounds. Counters for each (grid_, textbook_): ns per
// expanded node, µs and nodes per query, and the slowest query; and the
// ratio of their times.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "ContentMaps.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Map/BL_WalkableMap.h"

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

// One search's totals over every round.
struct Totals {
    double Seconds = 0, Nodes = 0, Worst = 0;
    int Queries = 0;
    void Add(double seconds, int nodes) {
        Seconds += seconds;
        Nodes += nodes;
        Worst = std::max(Worst, seconds);
        ++Queries;
    }
};

// The game's search for pair k; seconds taken, nodes expanded in expanded.
double GridQuery(Bench& b, std::size_t k, int& expanded) {
    std::vector<PathCell> path;
    PathCell end;
    double elapsed = 0;
    PathSearchRecord record;
    // Every round searches: a kept answer from the round before would time
    // the lookup instead.
    b.Finder.ForgetAnswers();
    const auto t0 = std::chrono::steady_clock::now();
    b.Finder.FindPathAStar(0, path, end, elapsed, record, 1e9f, b.Starts[k].Column, b.Starts[k].Row,
                           b.Goals[k].Column, b.Goals[k].Row);
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(path.data());
    expanded = b.Finder.m_iLastExpanded;
    return t;
}

// Textbook A*: binary heap with lazy deletion, octile estimate, the same
// eight steps without cutting corners. Its arrays are kept between queries,
// as the game's search keeps its node table.
struct Textbook {
    std::vector<std::int32_t> G, Parent;
    std::vector<std::uint8_t> Closed;

    double Query(const Bench& b, int side, std::size_t k, int& expanded) {
        G.resize(b.Blocked.size());
        Parent.resize(b.Blocked.size());
        Closed.resize(b.Blocked.size());
        using Entry = std::pair<std::int32_t, std::int32_t>; // f, cell
        const auto t0 = std::chrono::steady_clock::now();
        std::fill(G.begin(), G.end(), INT32_MAX);
        std::fill(Closed.begin(), Closed.end(), 0);
        const int goal = b.Goals[k].Column + b.Goals[k].Row * side;
        const int gi = b.Goals[k].Column, gj = b.Goals[k].Row;
        const auto h = [&](int i, int j) {
            const int dx = std::abs(i - gi), dy = std::abs(j - gj);
            return 10 * std::max(dx, dy) + 4 * std::min(dx, dy);
        };
        std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
        const int start = b.Starts[k].Column + b.Starts[k].Row * side;
        G[start] = 0;
        Parent[start] = start;
        open.push({h(b.Starts[k].Column, b.Starts[k].Row), start});
        expanded = 0;
        const auto free = [&](int i, int j) {
            return i >= 0 && j >= 0 && i < side && j < side && !b.Blocked[i + j * side];
        };
        while (!open.empty()) {
            const int at = open.top().second;
            open.pop();
            if (Closed[at])
                continue;
            Closed[at] = 1;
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
                    const int cost = G[at] + (di && dj ? 14 : 10);
                    if (Closed[n] || cost >= G[n])
                        continue;
                    G[n] = cost;
                    Parent[n] = at;
                    open.push({cost + h(ni, nj), n});
                }
        }
        const double t =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(Parent.data());
        return t;
    }
};

void Report(benchmark::State& state, const char* name, const Totals& totals) {
    const std::string prefix = name;
    state.counters[prefix + "_ns_per_node"] = totals.Seconds * 1e9 / std::max(totals.Nodes, 1.0);
    state.counters[prefix + "_us_per_query"] = totals.Seconds * 1e6 / totals.Queries;
    state.counters[prefix + "_nodes_per_query"] = totals.Nodes / totals.Queries;
    state.counters[prefix + "_worst_query_ms"] = totals.Worst * 1e3;
}

// Both searches over the same pairs, query by query and round after round:
// each pair is searched by one and then the other, the first alternating
// from pair to pair and from round to round, so that neither always meets
// the caches the other has just warmed (or the arrays it has just left
// cold). Each iteration is one round over every pair.
void BM_Searches(benchmark::State& state) {
    const int side = int(state.range(0));
    Bench& b = Get(side, MapKind(state.range(1)));
    Totals grid, textbook;
    Textbook reference;
    int round = 0;
    for (auto _ : state) {
        for (std::size_t k = 0; k < b.Starts.size(); ++k) {
            int expanded = 0;
            const bool gridFirst = (k + std::size_t(round)) % 2 == 0;
            for (int turn = 0; turn < 2; ++turn) {
                if ((turn == 0) == gridFirst) {
                    const double t = GridQuery(b, k, expanded);
                    grid.Add(t, expanded);
                } else {
                    const double t = reference.Query(b, side, k, expanded);
                    textbook.Add(t, expanded);
                }
            }
        }
        ++round;
    }
    Report(state, "grid", grid);
    Report(state, "textbook", textbook);
    // The game's search against the textbook's on the same queries.
    state.counters["ratio_us_per_query"] =
        textbook.Seconds > 0 ? grid.Seconds / textbook.Seconds : 0.0;
}

void Maps(benchmark::internal::Benchmark* b) {
    b->ArgNames({"side", "map"});
    for (int side : {256, 320})
        for (int kind : {Open, Maze, Random30, Level60})
            b->Args({side, kind});
    b->Iterations(8)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Searches)->Apply(Maps);

} // namespace
