// The A* search of the path finder: time-sliced in batches of 50 expansions,
// suspended in a reusable context when its budget is spent, its path
// straightened by clear segments. The open list is a ring of buckets, one
// for each f, with a fixed tie rule (least f, then least estimate, then the
// node generated last). The answers of recent searches are kept: the same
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

// EstimateTo for a neighbour of a node whose estimate is near: its whole
// root found by comparing squares, without the square root's latency in the
// expansion's path. The root of an integer below 2^31 in double precision is
// never rounded up to the next whole number, so the truncated root is the
// largest k with k * k <= n, which this finds: a neighbour is at most 1.5
// cells nearer or farther, so k lies within 2 of the node's own estimate;
// where it does not (differences past 16 bits), the root is taken.
inline std::int32_t EstimateNear(const PathSearchContext& context, int column, int row,
                                 std::int32_t near) {
    const std::int64_t dx = static_cast<std::int16_t>(context.GoalColumn - column);
    const std::int64_t dy = static_cast<std::int16_t>(context.GoalRow - row);
    const std::int64_t n = dx * dx + dy * dy;
    const std::int64_t low = std::max<std::int64_t>(near - 2, 0);
    const std::int64_t k = low + (n >= (low + 1) * (low + 1)) + (n >= (low + 2) * (low + 2)) +
                           (n >= (low + 3) * (low + 3)) + (n >= (low + 4) * (low + 4));
    if (k * k <= n && n < (k + 1) * (k + 1)) [[likely]]
        return static_cast<std::int32_t>(k);
    return EstimateTo(context, column, row);
}

inline OpenEntry EntryAt(std::uint64_t key, std::int32_t cell, int column, int row) {
    return {key, cell, static_cast<std::int16_t>(column), static_cast<std::int16_t>(row)};
}

// The open list's heap, once out of range, is four-way: half the depth of a
// binary one, and the four children of a node lie side by side in memory.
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

// A neighbour of the expanded node: its cell, place and cost through it.
struct Neighbour {
    std::int32_t Cell;
    std::int16_t Column, Row;
    std::int32_t Cost;
};

} // namespace

void PathSearchContext::OpenList::Clear() {
    for (std::uint32_t filled = Filled; filled != 0; filled &= filled - 1)
        Buckets[std::countr_zero(filled)].clear();
    Filled = 0;
    LeastF = NoneTaken;
    Taking = false;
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
        // Also false below LeastF, and at it while its bucket is taken.
        if (f - LeastF < Slots && !(Taking && f == LeastF)) {
            const int slot = static_cast<int>(f % Slots);
            Buckets[slot].push_back(entry);
            Filled |= std::uint32_t{1} << slot;
            return;
        }
        UseSingle = true;
        for (std::uint32_t filled = Filled; filled != 0; filled &= filled - 1) {
            std::vector<OpenEntry>& bucket = Buckets[std::countr_zero(filled)];
            for (const OpenEntry& waiting : bucket)
                ::Push(Single, waiting);
            bucket.clear();
        }
        Filled = 0;
        Taking = false;
    }
    ::Push(Single, entry);
}

PathSearchContext::OpenEntry PathSearchContext::OpenList::Pop() {
    if (UseSingle)
        return ::Pop(Single);
    if (!Taking) {
        // The first filled bucket from LeastF's, round the ring, sorted.
        const int from = static_cast<int>(LeastF % Slots);
        const std::uint32_t ahead = std::rotr(Filled, from);
        LeastF += static_cast<std::uint64_t>(std::countr_zero(ahead));
        std::vector<OpenEntry>& bucket = Buckets[LeastF % Slots];
        std::sort(bucket.begin(), bucket.end(),
                  [](const OpenEntry& a, const OpenEntry& b) { return Before(b, a); });
        Taking = true;
    }
    const int slot = static_cast<int>(LeastF % Slots);
    std::vector<OpenEntry>& bucket = Buckets[slot];
    const OpenEntry top = bucket.back();
    bucket.pop_back();
    if (bucket.empty()) {
        Filled &= ~(std::uint32_t{1} << slot);
        Taking = false;
    }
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
            // Most cells are open: their state is read before the line's
            // four divisions.
            if (GetCellState(i, j) == Blocked && crosses(i, j))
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
        context.Nodes.assign(cells, PathSearchContext::Unseen);
        context.Links.assign(cells, PathSearchContext::Link{0, 0});
        context.Touched.clear();
    }
    // The last search's cells are unseen again: a few thousand writes where
    // a whole table would be some hundred thousand.
    for (const std::int32_t cell : context.Touched)
        context.Nodes[static_cast<std::size_t>(cell)] = PathSearchContext::Unseen;
    context.Touched.clear();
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
    context.Nodes[cell] = 1; // cost 0
    context.Links[cell] = {cell, 0};
    context.Touched.push_back(cell);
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

// One batch of expansions, the context's counters held in locals, which the
// node table's writes would otherwise make the compiler reload. The cells are
// indexed by the grid's width and the nodes by the table's side (the same but
// for a grid of no width).
template <bool Marked>
BLPathFinder::Outcome BLPathFinder::ExpandBatch(PathSearchContext& c, const std::uint8_t* cells,
                                                const std::uint16_t* marks, int width, int height) {
    using Link = PathSearchContext::Link;
    const int side = c.Side;
    // A neighbour lies within the node table's side and the grid alike.
    const int columns = std::min(side, width);
    const int rows = std::min(side, height);
    std::int32_t* const nodes = c.Nodes.data();
    Link* const links = c.Links.data();
    std::int32_t openNodes = c.OpenNodes;
    std::uint32_t serial = c.Serial;
    std::int32_t expanded = c.Expanded;
    const int goalColumn = c.Goal.Column;
    const int goalRow = c.Goal.Row;
    const auto save = [&] {
        c.OpenNodes = openNodes;
        c.Serial = serial;
        c.Expanded = expanded;
    };
    const auto enter = [cells, marks](std::ptrdiff_t at) {
        if constexpr (Marked)
            return (cells[at] != 0) & (marks[at] == 0);
        else
            return cells[at] != 0;
    };
    for (int expansions = 0;;) {
        if (openNodes == 0) {
            c.Open.Clear();
            save();
            return Outcome::Empty;
        }
        OpenEntry top = c.Open.Pop();
        // Outdated entries of nodes improved since come up after them.
        while (nodes[top.Cell] == PathSearchContext::Closed)
            top = c.Open.Pop();
        --openNodes;
        const std::int32_t here = top.Cell;
        const std::int32_t cost = nodes[here] - 1;
        // The node's own estimate, from its key: its neighbours' lie near it.
        const auto near = static_cast<std::int32_t>(
            (top.Key >> PathSearchContext::EstimateShift) &
            ((std::uint64_t{1} << (PathSearchContext::FShift - PathSearchContext::EstimateShift)) -
             1));
        nodes[here] = PathSearchContext::Closed;
        ++expanded;
        const int x = top.Column;
        const int y = top.Row;
        const std::ptrdiff_t at = x + static_cast<std::ptrdiff_t>(y) * width;
        // Only the start may lie outside the grid's columns or rows.
        const bool inColumns = x < columns;
        const bool inRows = y < rows;
        const bool down = inColumns && y + 1 < rows && enter(at + width);
        const bool up = inColumns && y >= 1 && y - 1 < rows && enter(at - width);
        const auto x1 = static_cast<std::int16_t>(x + 1);
        const auto x0 = static_cast<std::int16_t>(x - 1);
        const auto y1 = static_cast<std::int16_t>(y + 1);
        const auto y0 = static_cast<std::int16_t>(y - 1);
        const auto xs = static_cast<std::int16_t>(x);
        const auto ys = static_cast<std::int16_t>(y);
        // Neighbours in their fixed order; a diagonal only past two open
        // straight cells, and none towards larger x from column 0.
        Neighbour found[8];
        int count = 0;
        if (inRows && x + 1 < columns && enter(at + 1)) {
            found[count++] = {here + 1, x1, ys, cost + 10};
            if (x > 0 && down && enter(at + width + 1))
                found[count++] = {here + side + 1, x1, y1, cost + 14};
            if (x > 0 && up && enter(at - width + 1))
                found[count++] = {here - side + 1, x1, y0, cost + 14};
        }
        if (inRows && x >= 1 && x - 1 < columns && enter(at - 1)) {
            found[count++] = {here - 1, x0, ys, cost + 10};
            if (down && enter(at + width - 1))
                found[count++] = {here + side - 1, x0, y1, cost + 14};
            if (up && enter(at - width - 1))
                found[count++] = {here - side - 1, x0, y0, cost + 14};
        }
        if (down)
            found[count++] = {here + side, xs, y1, cost + 10};
        if (up)
            found[count++] = {here - side, xs, y0, cost + 10};

        const std::uint32_t serialBase = serial;
        serial += static_cast<std::uint32_t>(count);
        for (int k = count - 1; k >= 0; --k) {
            const Neighbour& next = found[k];
            std::int32_t& state = nodes[next.Cell];
            const std::int32_t seen = state;
            // Closed (below every cost), or open at a cost no worse: nothing
            // to do. One branch, as which neighbours are new is as good as
            // random.
            if ((seen != PathSearchContext::Unseen) & (next.Cost + 1 >= seen))
                continue;
            const std::int32_t estimate = EstimateNear(c, next.Column, next.Row, near);
            Link& link = links[next.Cell];
            state = next.Cost + 1;
            if (seen != PathSearchContext::Unseen) {
                // A new f; the estimate and the serial stay.
                link.Parent = here;
                c.Open.Push(
                    EntryAt(PathSearchContext::MakeKey(next.Cost + estimate, estimate, link.Serial),
                            next.Cell, next.Column, next.Row));
                continue;
            }
            const std::uint32_t nextSerial = serialBase + static_cast<std::uint32_t>(k) + 1;
            link = {here, nextSerial};
            c.Touched.push_back(next.Cell);
            c.Open.Push(
                EntryAt(PathSearchContext::MakeKey(next.Cost + estimate, estimate, nextSerial),
                        next.Cell, next.Column, next.Row));
            ++openNodes;
            if (next.Column == goalColumn && next.Row == goalRow) {
                save();
                c.FoundCost = next.Cost;
                c.Path.push_back({next.Column, next.Row});
                for (std::int32_t back = here;;) {
                    c.Path.push_back({back % side, back / side});
                    const std::int32_t parent = links[back].Parent;
                    if (parent == back)
                        break;
                    back = parent;
                }
                return Outcome::Found;
            }
        }
        if (openNodes == 0) {
            save();
            return Outcome::Found;
        }
        if (++expansions == BatchExpansions) {
            save();
            return Outcome::More;
        }
    }
}

BLPathFinder::Outcome BLPathFinder::RunBatch(PathSearchContext& c) {
    std::lock_guard lock(c.Lock);
    // The cell state of the search, read live from the grids and marks.
    const CellTest open = SearchCellTest(m_iHeight);
    return open.Marks ? ExpandBatch<true>(c, open.Cells, open.Marks, open.Width, open.Height)
                      : ExpandBatch<false>(c, open.Cells, nullptr, open.Width, open.Height);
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
