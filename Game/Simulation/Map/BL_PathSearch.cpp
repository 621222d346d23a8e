// The A* search of the path finder: time-sliced in batches of 50 expansions,
// suspended in a reusable context when its budget is spent, its path
// straightened by clear segments. The open list is a ring of four-way heaps,
// one for each f, with a fixed tie rule (least f, then least estimate, then
// the node generated last). The answers of recent searches are kept: the same
// question asked again of the same cells gets the same answer without a search.
#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>

#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Map/BL_WalkableMap.h"

namespace {

std::atomic<BLPathFinder::Clock> g_Clock{nullptr};

double SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

using OpenEntry = PathSearchContext::OpenEntry;

// True when a is taken before b.
inline bool Before(const OpenEntry& a, const OpenEntry& b) {
    return a.Key < b.Key;
}

inline std::int32_t EstimateTo(const PathSearchContext& context, int column, int row) {
    const int dx = static_cast<std::int16_t>(context.GoalColumn - column);
    const int dy = static_cast<std::int16_t>(context.GoalRow - row);
    return static_cast<std::int32_t>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
}

inline OpenEntry EntryAt(std::uint64_t key, std::int32_t cell, int column, int row) {
    return {key, cell, static_cast<std::int16_t>(column), static_cast<std::int16_t>(row)};
}

// The open list's heaps are four-way: half the depth of a binary one, and
// the four children of a node lie side by side in memory.
void Push(std::vector<OpenEntry>& heap, OpenEntry entry) {
    std::size_t at = heap.size();
    heap.push_back(entry);
    OpenEntry* h = heap.data();
    while (at > 0) {
        const std::size_t parent = (at - 1) / 4;
        if (!Before(entry, h[parent]))
            break;
        h[at] = h[parent];
        at = parent;
    }
    h[at] = entry;
}

OpenEntry Pop(std::vector<OpenEntry>& heap) {
    const OpenEntry top = heap.front();
    const OpenEntry entry = heap.back();
    heap.pop_back();
    const std::size_t size = heap.size();
    if (size == 0)
        return top;
    OpenEntry* h = heap.data();
    std::size_t at = 0;
    for (;;) {
        const std::size_t first = 4 * at + 1;
        if (first >= size)
            break;
        // The least of the children without branches: their order is
        // unpredictable, a mispredicted branch costs more than the moves.
        std::size_t best = first;
        std::uint64_t bestKey = h[first].Key;
        const std::size_t last = std::min(first + 4, size);
        for (std::size_t child = first + 1; child < last; ++child) {
            const std::uint64_t key = h[child].Key;
            const bool less = key < bestKey;
            best = less ? child : best;
            bestKey = less ? key : bestKey;
        }
        if (!Before(h[best], entry))
            break;
        h[at] = h[best];
        at = best;
    }
    h[at] = entry;
    return top;
}

} // namespace

void PathSearchContext::OpenList::Clear() {
    for (std::uint32_t filled = Filled; filled != 0; filled &= filled - 1)
        Heaps[std::countr_zero(filled)].clear();
    Filled = 0;
    LeastF = NoneTaken;
    Single.clear();
    UseSingle = false;
}

void PathSearchContext::OpenList::Push(OpenEntry entry) {
    const std::uint64_t f = entry.Key >> FShift;
    if (!UseSingle) {
        // Empty again after a node was taken, it keeps that node's f: its
        // children may come in any order.
        if (LeastF == NoneTaken)
            LeastF = f;
        if (f - LeastF < Slots) { // also false below LeastF
            const int slot = static_cast<int>(f % Slots);
            ::Push(Heaps[slot], entry);
            Filled |= std::uint32_t{1} << slot;
            return;
        }
        UseSingle = true;
        for (std::uint32_t filled = Filled; filled != 0; filled &= filled - 1) {
            std::vector<OpenEntry>& heap = Heaps[std::countr_zero(filled)];
            for (const OpenEntry& waiting : heap)
                ::Push(Single, waiting);
            heap.clear();
        }
        Filled = 0;
    }
    ::Push(Single, entry);
}

PathSearchContext::OpenEntry PathSearchContext::OpenList::Pop() {
    if (UseSingle)
        return ::Pop(Single);
    // The first filled slot from LeastF's, round the ring.
    const int from = static_cast<int>(LeastF % Slots);
    const std::uint32_t ahead = std::rotr(Filled, from);
    const int slot = (from + std::countr_zero(ahead)) % Slots;
    LeastF += static_cast<std::uint64_t>(std::countr_zero(ahead));
    std::vector<OpenEntry>& heap = Heaps[slot];
    const OpenEntry top = ::Pop(heap);
    if (heap.empty())
        Filled &= ~(std::uint32_t{1} << slot);
    return top;
}

bool BLPathFinder::AskedNow(int layer, PathCell start, PathCell goal, Question& out) const {
    {
        std::lock_guard lock(m_MarkOpsLock);
        if (!m_bMarksKnown)
            return false;
        out.Marks = m_MarkOps;
    }
    // Marks alone, never cleared in between, make the same cells in any order.
    if (std::none_of(out.Marks.begin(), out.Marks.end(),
                     [](const MarkOp& op) { return op.Unmark; }))
        std::sort(out.Marks.begin(), out.Marks.end());
    out.Map = m_pMap;
    out.MapChanges = m_pMap ? m_pMap->m_iChanges : 0;
    out.GridChanges = m_iGridChanges;
    out.Layer = layer;
    out.Start = start;
    out.Goal = goal;
    std::uint64_t hash = 1469598103934665603ull;
    const auto mix = [&hash](std::uint64_t value) { hash = (hash ^ value) * 1099511628211ull; };
    mix(reinterpret_cast<std::uintptr_t>(out.Map));
    mix(out.MapChanges);
    mix(out.GridChanges);
    mix(static_cast<std::uint32_t>(layer));
    mix(static_cast<std::uint32_t>(start.Column) |
        std::uint64_t{static_cast<std::uint32_t>(start.Row)} << 32);
    mix(static_cast<std::uint32_t>(goal.Column) |
        std::uint64_t{static_cast<std::uint32_t>(goal.Row)} << 32);
    for (const MarkOp& op : out.Marks) {
        mix(static_cast<std::uint32_t>(op.Column1) |
            std::uint64_t{static_cast<std::uint32_t>(op.Row1)} << 32);
        mix(static_cast<std::uint32_t>(op.Column2) |
            std::uint64_t{static_cast<std::uint32_t>(op.Row2)} << 32);
        mix(static_cast<std::uint32_t>(op.Unmark));
    }
    out.Hash = hash;
    return true;
}

const BLPathFinder::KeptAnswer* BLPathFinder::FindKept(const Question& question) const {
    for (const KeptAnswer& kept : m_Kept)
        if (kept.Asked.Hash == question.Hash && kept.Asked == question)
            return &kept;
    return nullptr;
}

void BLPathFinder::ForgetAnswers() {
    std::lock_guard searchLock(m_SearchLock);
    m_Kept.clear();
    m_iNextKept = 0;
}

void BLPathFinder::Keep(KeptAnswer answer) {
    // Answers of an older state of the grids or the map are never asked again.
    if (!m_Kept.empty() && (m_Kept.front().Asked.Map != answer.Asked.Map ||
                            m_Kept.front().Asked.MapChanges != answer.Asked.MapChanges ||
                            m_Kept.front().Asked.GridChanges != answer.Asked.GridChanges)) {
        m_Kept.clear();
        m_iNextKept = 0;
    }
    if (m_Kept.size() < KeptAnswers) {
        m_Kept.push_back(std::move(answer));
        return;
    }
    m_Kept[m_iNextKept] = std::move(answer);
    m_iNextKept = (m_iNextKept + 1) % KeptAnswers;
}

void BLPathFinder::SetClock(Clock clock) {
    g_Clock.store(clock);
}

double BLPathFinder::Now() {
    const Clock clock = g_Clock.load();
    return clock ? clock() : SteadySeconds();
}

std::size_t BLPathFinder::PoolSize() const {
    std::lock_guard lock(m_PoolLock);
    return m_Pool.size();
}

PathSearchContext* BLPathFinder::AcquireSearchContext() {
    std::lock_guard lock(m_PoolLock);
    for (auto& entry : m_Pool)
        if (!entry.second) {
            entry.second = 1;
            return entry.first;
        }
    auto* context = new PathSearchContext;
    m_Pool.emplace_back(context, 1);
    return context;
}

void BLPathFinder::ReleaseSearchContext(PathSearchContext* context) {
    if (!context)
        return;
    std::lock_guard lock(m_PoolLock);
    std::lock_guard contextLock(context->Lock);
    context->Path.clear();
    context->Open.Clear();
    for (auto& entry : m_Pool)
        if (entry.first == context)
            entry.second = 0;
}

bool BLPathFinder::SameCellState(int c1, int r1, int c2, int r2) const {
    if (c1 == c2 && r1 == r2)
        return true;
    return (GetCellState(c1, r1) == Blocked) == (GetCellState(c2, r2) == Blocked);
}

void BLPathFinder::WalkBackToPassableCell(int layer, PathCell& out, PathCell towards,
                                          PathCell from) {
    m_iCurrentLayer = layer;
    FetchEntities();
    const int tc = towards.Column;
    const int tr = towards.Row;
    const int fc = from.Column;
    const int fr = from.Row;
    const bool targetBlocked = GetCellState(tc, tr) == Blocked;
    const int rowStep = tr < fr ? -1 : 1;
    int c = fc;
    int r = fr;
    while (!(c == tc && r == tr) && (GetCellState(c, r) == Blocked) != targetBlocked) {
        if (c == tc) {
            r += rowStep;
            continue;
        }
        const float s = static_cast<float>(fr - tr) / static_cast<float>(fc - tc);
        if (s >= -1.0f && s <= 1.0f) {
            c += tc < fc ? -1 : 1;
            r = tr + static_cast<int>(static_cast<std::int64_t>(fr - tr) * (c - tc) / (fc - tc));
        } else {
            r += rowStep;
            c = tc + static_cast<int>(static_cast<std::int64_t>(fc - tc) * (r - tr) / (fr - tr));
        }
    }
    out = {c, r};
}

bool BLPathFinder::IsSegmentClear(PathCell a, PathCell b) const {
    const float ax = static_cast<float>(a.Column);
    const float ay = static_cast<float>(a.Row);
    const float dx = static_cast<float>(b.Column - a.Column);
    const float dy = static_cast<float>(b.Row - a.Row);
    // The line through the two cell points meets the square of half-width 0.6
    // around (i, j) unless the four differences agree in sign; a zero divisor
    // gives infinities or NaN on purpose (NaN compares unordered: a hit).
    const auto crosses = [&](int i, int j) {
        const float tyLow = (static_cast<float>(j) - 0.6f - ay) / dy;
        const float tyHigh = (static_cast<float>(j) + 0.6f - ay) / dy;
        const float txLow = (static_cast<float>(i) - 0.6f - ax) / dx;
        const float txHigh = (static_cast<float>(i) + 0.6f - ax) / dx;
        const float d[4] = {tyLow - txLow, tyHigh - txHigh, tyLow - txHigh, tyHigh - txLow};
        const bool allLow = d[0] <= 0 && d[1] <= 0 && d[2] <= 0 && d[3] <= 0;
        const bool allHigh = d[0] >= 0 && d[1] >= 0 && d[2] >= 0 && d[3] >= 0;
        return !allLow && !allHigh;
    };
    const int c0 = std::min(a.Column, b.Column);
    const int c1 = std::max(a.Column, b.Column);
    const int r0 = std::min(a.Row, b.Row);
    const int r1 = std::max(a.Row, b.Row);
    // Only cells within two of the line can meet the test; the band keeps a
    // long segment's cost linear instead of its bounding rectangle's area.
    const bool alongColumns = std::abs(b.Column - a.Column) >= std::abs(b.Row - a.Row);
    const int outer0 = alongColumns ? c0 : r0;
    const int outer1 = alongColumns ? c1 : r1;
    const int inner0 = alongColumns ? r0 : c0;
    const int inner1 = alongColumns ? r1 : c1;
    const int span = alongColumns ? b.Column - a.Column : b.Row - a.Row;
    const int rise = alongColumns ? b.Row - a.Row : b.Column - a.Column;
    const int base = alongColumns ? a.Column : a.Row;
    const int baseInner = alongColumns ? a.Row : a.Column;
    for (int u = outer0; u <= outer1; ++u) {
        int low = inner0;
        int high = inner1;
        if (span != 0) {
            const double at = baseInner + static_cast<double>(rise) * (u - base) / span;
            low = std::max(inner0, static_cast<int>(std::floor(at)) - 2);
            high = std::min(inner1, static_cast<int>(std::ceil(at)) + 2);
        }
        for (int v = low; v <= high; ++v) {
            const int i = alongColumns ? u : v;
            const int j = alongColumns ? v : u;
            if (crosses(i, j) && GetCellState(i, j) == Blocked)
                return false;
        }
    }
    return true;
}

// Open entries keep a cell's column and row in 16 bits.
static_assert(BLWalkableMap::MaxSide <= INT16_MAX);

void BLPathFinder::StartSearch(PathSearchContext& context, PathCell start, PathCell goal) {
    context.Start = start;
    context.Goal = goal;
    context.GoalColumn = static_cast<std::int16_t>(goal.Column);
    context.GoalRow = static_cast<std::int16_t>(goal.Row);
    const int side = std::max(m_iWidth, 1);
    const std::size_t cells = static_cast<std::size_t>(side) * side;
    if (context.Side != side || context.Nodes.size() != cells) {
        context.Side = side;
        context.Nodes.assign(cells, PathSearchContext::Node{0, 0});
        context.Links.assign(cells, PathSearchContext::Link{0, 0});
        context.Generation = 0;
    }
    if (++context.Generation == 0) { // wrapped: forget every old mark once
        for (auto& node : context.Nodes)
            node.Generation = 0;
        context.Generation = 1;
    }
    context.Open.Clear();
    context.Path.clear();
    context.Expanded = 0;
    context.OpenNodes = 0;
    context.Serial = 0;
    context.FoundCost = -1;
    // A start outside the grid has no node: the search ends at once with
    // nothing to expand.
    if (start.Column < 0 || start.Row < 0 || start.Column >= side || start.Row >= side)
        return;
    const std::int32_t cell = start.Column + start.Row * side;
    const std::int32_t estimate = EstimateTo(context, start.Column, start.Row);
    context.Nodes[cell] = {0, context.Generation};
    context.Links[cell] = {cell, 0};
    context.Open.Push(
        EntryAt(PathSearchContext::MakeKey(estimate, estimate, 0), cell, start.Column, start.Row));
    context.OpenNodes = 1;
}

const std::uint8_t* BLPathFinder::CurrentOpenCells(int grid) {
    OpenCells& open = m_OpenCells[grid];
    const std::uint32_t mapChanges = m_pMap ? m_pMap->m_iChanges : 0;
    const std::uint16_t* cells = m_Grids[grid].data();
    if (open.Map == m_pMap && open.MapChanges == mapChanges && open.GridChanges == m_iGridChanges &&
        open.Entities == m_pCurrentEntities && open.Grid == cells && open.Width == m_iWidth &&
        open.Height == m_iHeight)
        return open.Cells.data();
    open.Map = m_pMap;
    open.MapChanges = mapChanges;
    open.GridChanges = m_iGridChanges;
    open.Entities = m_pCurrentEntities;
    open.Grid = cells;
    open.Width = m_iWidth;
    open.Height = m_iHeight;
    const std::size_t count = static_cast<std::size_t>(std::max(m_iWidth, 0)) *
                              static_cast<std::size_t>(std::max(m_iHeight, 0));
    open.Cells.assign(count, 0);
    const std::uint32_t* entities = m_pCurrentEntities;
    const std::uint32_t closedValue =
        grid == 0 ? BLWalkableMap::EntitiesClosedGround : BLWalkableMap::EntitiesClosedWide;
    // Cells past a grid not yet built stay closed.
    const std::size_t built = std::min(count, m_Grids[grid].size());
    for (std::size_t at = 0; at < built; ++at) {
        bool enter = cells[at] != Blocked;
        if (entities) {
            const std::uint32_t e = entities[at];
            enter = enter && (e & 0x00FFFFFFu) != 0 && e != closedValue;
        }
        open.Cells[at] = enter ? 1 : 0;
    }
    return open.Cells.data();
}

BLPathFinder::CellTest BLPathFinder::SearchCellTest(int height) {
    const int grid = m_iCurrentLayer > 0 && HasWideGrid() ? 1 : 0;
    const std::uint16_t* marks =
        m_SearchMarks.empty() || m_bMarksClear.load(std::memory_order_relaxed)
            ? nullptr
            : m_SearchMarks.data();
    return {CurrentOpenCells(grid), marks, m_iWidth, height};
}

BLPathFinder::Outcome BLPathFinder::RunBatch(PathSearchContext& c) {
    std::lock_guard lock(c.Lock);
    using Node = PathSearchContext::Node;
    const int side = c.Side;
    const std::uint32_t generation = c.Generation;
    // The cell state of the search, read live from the grids and marks.
    const CellTest open = SearchCellTest(m_iHeight);
    for (int expansions = 0;;) {
        if (c.OpenNodes == 0) {
            c.Open.Clear();
            return Outcome::Empty;
        }
        OpenEntry top = c.Open.Pop();
        // Outdated entries of nodes improved since come up after them.
        while (c.Nodes[top.Cell].CostSoFar == PathSearchContext::Closed)
            top = c.Open.Pop();
        --c.OpenNodes;
        Node& current = c.Nodes[top.Cell];
        const std::int32_t cost = current.CostSoFar;
        // Below every cost: its neighbours' checks pass it over as they would
        // any node open at a cost no worse.
        current.CostSoFar = PathSearchContext::Closed;
        const int x = top.Column;
        const int y = top.Row;
        ++c.Expanded;

        // Neighbours in their fixed order; a diagonal only past two open
        // straight cells, and none towards larger x from column 0.
        struct Candidate {
            int Column, Row, Step;
        } candidates[8];
        int count = 0;
        const bool down = y + 1 < side && open(x, y + 1);
        const bool up = y - 1 >= 0 && open(x, y - 1);
        if (x + 1 < side && open(x + 1, y)) {
            candidates[count++] = {x + 1, y, 10};
            if (x > 0 && down && open(x + 1, y + 1))
                candidates[count++] = {x + 1, y + 1, 14};
            if (x > 0 && up && open(x + 1, y - 1))
                candidates[count++] = {x + 1, y - 1, 14};
        }
        if (x - 1 >= 0 && open(x - 1, y)) {
            candidates[count++] = {x - 1, y, 10};
            if (down && open(x - 1, y + 1))
                candidates[count++] = {x - 1, y + 1, 14};
            if (up && open(x - 1, y - 1))
                candidates[count++] = {x - 1, y - 1, 14};
        }
        if (down)
            candidates[count++] = {x, y + 1, 10};
        if (up)
            candidates[count++] = {x, y - 1, 10};

        const std::uint32_t serialBase = c.Serial;
        c.Serial += static_cast<std::uint32_t>(count);
        for (int k = count - 1; k >= 0; --k) {
            const Candidate& candidate = candidates[k];
            const std::int32_t cell = candidate.Column + candidate.Row * side;
            Node& node = c.Nodes[cell];
            const bool known = node.Generation == generation;
            const std::int32_t candidateCost = cost + candidate.Step;
            // Closed, or open at a cost no worse: nothing to do. One branch,
            // as which neighbours are new is as good as random.
            if (known & (candidateCost >= node.CostSoFar))
                continue;
            if (known) {
                // A new f; the estimate and the serial stay.
                node.CostSoFar = candidateCost;
                PathSearchContext::Link& link = c.Links[cell];
                link.Parent = top.Cell;
                const std::int32_t estimate = EstimateTo(c, candidate.Column, candidate.Row);
                c.Open.Push(EntryAt(
                    PathSearchContext::MakeKey(candidateCost + estimate, estimate, link.Serial),
                    cell, candidate.Column, candidate.Row));
                continue;
            }
            const std::int32_t estimate = EstimateTo(c, candidate.Column, candidate.Row);
            const std::uint32_t serial = serialBase + static_cast<std::uint32_t>(k) + 1;
            node = {candidateCost, generation};
            c.Links[cell] = {top.Cell, serial};
            c.Open.Push(
                EntryAt(PathSearchContext::MakeKey(candidateCost + estimate, estimate, serial),
                        cell, candidate.Column, candidate.Row));
            ++c.OpenNodes;
            if (candidate.Column == c.Goal.Column && candidate.Row == c.Goal.Row) {
                c.FoundCost = candidateCost;
                c.Path.push_back({candidate.Column, candidate.Row});
                for (std::int32_t at = top.Cell;;) {
                    c.Path.push_back({at % side, at / side});
                    const std::int32_t parent = c.Links[at].Parent;
                    if (parent == at)
                        break;
                    at = parent;
                }
                return Outcome::Found;
            }
        }
        if (c.OpenNodes == 0)
            return Outcome::Found;
        if (++expansions == BatchExpansions)
            return Outcome::More;
    }
}

void BLPathFinder::Straighten(std::vector<PathCell>& cells) const {
    if (cells.size() <= 2)
        return;
    std::size_t anchor = 0;
    std::size_t probe = 2;
    std::vector<PathCell> kept;
    // Equivalent to removing the cell after the anchor while the segment to
    // the probe is clear, without shifting the tail each time.
    kept.push_back(cells[0]);
    while (probe < cells.size()) {
        if (IsSegmentClear(cells[anchor], cells[probe])) {
            ++probe;
        } else {
            anchor = probe - 1;
            kept.push_back(cells[anchor]);
            ++probe;
        }
    }
    kept.push_back(cells.back());
    cells.swap(kept);
}

bool BLPathFinder::GoalUnreachable(PathCell start, PathCell goal) {
    const int width = m_iWidth;
    // The search's rows end at its node table's side too.
    const int height = std::min(m_iHeight, m_iWidth);
    if (width <= 0 || height <= 0)
        return false;
    // The search's own test of a cell, as RunBatch reads it.
    const CellTest open = SearchCellTest(height);
    if (!open(goal.Column, goal.Row))
        return true; // never entered, so never met
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (m_GoalSeen.size() < count) {
        m_GoalSeen.assign(count, 0);
        m_iGoalGeneration = 0;
    }
    if (++m_iGoalGeneration == 0) {
        std::fill(m_GoalSeen.begin(), m_GoalSeen.end(), 0u);
        m_iGoalGeneration = 1;
    }
    const std::uint32_t generation = m_iGoalGeneration;
    m_GoalQueue.clear();
    const std::int32_t first = goal.Column + goal.Row * width;
    m_GoalSeen[static_cast<std::size_t>(first)] = generation;
    m_GoalQueue.push_back(first);
    for (std::size_t next = 0; next < m_GoalQueue.size(); ++next) {
        const std::int32_t at = m_GoalQueue[next];
        const int column = at % width;
        const int row = at / width;
        // The start, or a cell beside it: the search enters it from the start.
        if (std::abs(column - start.Column) + std::abs(row - start.Row) <= 1)
            return false;
        if (m_GoalQueue.size() >= static_cast<std::size_t>(GoalAreaCells))
            return false; // too wide to walk here: the search decides
        const PathCell sides[4] = {
            {column + 1, row}, {column - 1, row}, {column, row + 1}, {column, row - 1}};
        for (const PathCell& side : sides) {
            if (!open(side.Column, side.Row))
                continue;
            const std::int32_t cell = side.Column + side.Row * width;
            std::uint32_t& seen = m_GoalSeen[static_cast<std::size_t>(cell)];
            if (seen == generation)
                continue;
            seen = generation;
            m_GoalQueue.push_back(cell);
        }
    }
    return true;
}

BLPathResult BLPathFinder::FindPathAStar(int layer, std::vector<PathCell>& path, PathCell& endCell,
                                         double& elapsed, PathSearchRecord& record, float budget,
                                         int startColumn, int startRow, int goalColumn,
                                         int goalRow) {
    std::lock_guard searchLock(m_SearchLock);
    m_iCurrentLayer = layer;
    FetchEntities();
    BLPathResult result = BLPathResult::Found;
    PathSearchContext* context = record.Idle ? nullptr : record.Context;
    // A new search's question, kept with its answer when it ends in this call.
    Question question;
    bool keep = false;
    bool endWritten = false;
    const std::size_t pathBefore = path.size();
    // Kept when it ends here: the answer the question always gets.
    const auto keepAnswer = [&](BLPathResult answer) {
        if (!keep)
            return answer;
        KeptAnswer kept;
        kept.Asked = std::move(question);
        kept.Result = answer;
        kept.Path.assign(path.begin() + static_cast<std::ptrdiff_t>(pathBefore), path.end());
        kept.End = endCell;
        kept.EndWritten = endWritten;
        kept.Expanded = m_iLastExpanded;
        kept.Cost = m_iLastPathCost;
        Keep(std::move(kept));
        return answer;
    };
    if (!context) {
        PathCell start{startColumn, startRow};
        PathCell goal{goalColumn, goalRow};
        keep = AskedNow(layer, start, goal, question);
        if (const KeptAnswer* kept = keep ? FindKept(question) : nullptr) {
            record.Context = nullptr;
            record.Idle = 1;
            elapsed = 0.0;
            m_iLastExpanded = kept->Expanded;
            m_iLastPathCost = kept->Cost;
            if (kept->EndWritten)
                endCell = kept->End;
            path.insert(path.end(), kept->Path.begin(), kept->Path.end());
            ++m_iAnswersReused;
            return kept->Result;
        }
        if (!SameCellState(startColumn, startRow, goalColumn, goalRow)) {
            if (GetCellState(start.Column, start.Row) == Blocked)
                WalkBackToPassableCell(layer, start, goal, start);
            if (GetCellState(goal.Column, goal.Row) == Blocked) {
                WalkBackToPassableCell(layer, goal, start, goal);
                endCell = goal;
                endWritten = true;
                result = BLPathResult::GoalMoved;
            }
        }
        // Ends that meet (the same cell, or a start walked back onto the
        // goal) are a path of that one cell: a search would never generate
        // its own start and would expand the whole area before it ended
        // without a path.
        if (start == goal && start.Column >= 0 && start.Row >= 0 && start.Column < m_iWidth &&
            start.Row < m_iHeight) {
            record.Context = nullptr;
            record.Idle = 1;
            elapsed = 0.0;
            m_iLastExpanded = 0;
            m_iLastPathCost = 0;
            path.push_back(goal);
            return result;
        }
        // A goal no cell of the start's side leads to: the search would
        // expand all of that side (tens of thousands of cells on a level)
        // and end without a path, the answer given here.
        if (start.Column >= 0 && start.Row >= 0 && start.Column < m_iWidth &&
            start.Row < std::min(m_iHeight, m_iWidth) && GoalUnreachable(start, goal)) {
            record.Context = nullptr;
            record.Idle = 1;
            elapsed = 0.0;
            m_iLastExpanded = 0;
            m_iLastPathCost = -1;
            ++m_iUnreachableKnown;
            return keepAnswer(result);
        }
        context = AcquireSearchContext();
        StartSearch(*context, start, goal);
        ++m_iSearchesRun;
    }
    const double startTime = Now();
    for (;;) {
        const Outcome outcome = RunBatch(*context);
        elapsed = Now() - startTime;
        if (outcome == Outcome::More && elapsed > budget) {
            if (result == BLPathResult::Found) {
                endCell = context->Start;
                result = BLPathResult::TimedOut;
            }
            record.Context = context;
            record.Idle = 0;
            record.SecondsSpent += static_cast<float>(elapsed);
            m_iCurrentLayer = 0;
            FetchEntities();
            return result;
        }
        if (outcome == Outcome::More)
            continue;
        record.Context = nullptr;
        record.Idle = 1;
        record.SecondsSpent += static_cast<float>(elapsed);
        m_iLastExpanded = context->Expanded;
        if (m_iLastExpanded > LongSearchNodes)
            ++m_iLongSearches;
        m_iLastPathCost = outcome == Outcome::Found ? context->FoundCost : -1;
        if (outcome == Outcome::Empty) {
            endCell = context->Start;
            endWritten = true;
            ReleaseSearchContext(context);
            return keepAnswer(BLPathResult::GoalMoved);
        }
        std::vector<PathCell> cells(context->Path.rbegin(), context->Path.rend());
        Straighten(cells);
        path.insert(path.end(), cells.begin(), cells.end());
        ReleaseSearchContext(context);
        return keepAnswer(result);
    }
}
