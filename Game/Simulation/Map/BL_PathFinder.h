// The path finder: the two 16-bit passability grids and the unit-mark grids
// built from the walkable map (BL_WalkableMap.h), "passb.dat" in a save slot,
// and the time-sliced A* search over them (BL_PathSearch.cpp) with its pool of
// reusable search contexts and the answers of its recent searches. The logic
// core owns the one instance.
#pragma once

#include <atomic>
#include <climits>
#include <compare>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/Base/BL_UnitCodes.h"
#include "D3DX/Math/D3DX9Math.h"
#include "Simulation/Map/BL_PathCell.h"

class BLWalkableMap;

// What one call of the search answers. Whether the search still runs is the
// record's idle flag: a call that moved the goal and then ran out of time
// answers GoalMoved with the search suspended.
enum class BLPathResult : int {
    GoalMoved = 0, // the path leads to the moved goal, or the open list ran dry
    Found = 1,     // finished; the path (possibly empty) is appended
    TimedOut = 2,  // the budget ran out; the search waits in the record
};

// The working set of one search, reused across searches. The node table
// holds one state per cell of the grid (its side is the grid's N) in four
// bytes, so that a search's table stays in the nearer caches; the cells a
// search generated are listed, and the next search clears only those.
// The open list is ordered by (least f, least estimate, generated last). A
// node improved while open is pushed again with its lower f and its first
// serial; the older entry, ordered after it, is dropped when it comes up for
// a closed node. So the order is exactly that of an unsorted list searched for
// its least node under the same rule, and the list never has to find a
// node's place.
struct PathSearchContext {
    // A node's state: Unseen, its cost so far plus one while open, or Closed
    // once expanded, so that one number answers what every neighbour of an
    // expanded node is checked for.
    static constexpr std::int32_t Unseen = 0;
    static constexpr std::int32_t Closed = INT32_MIN;
    // What only a node generated or improved needs, beside the states.
    struct Link {
        std::int32_t Parent;  // cell index; the start is its own parent
        std::uint32_t Serial; // its order of generation
    };
    // The order packed in one number, least first: f, then the estimate,
    // then the serial reversed (the node generated last first).
    struct OpenEntry {
        std::uint64_t Key;
        std::int32_t Cell;
        // The cell's column and row, in the entry's padding: taken from the
        // cell index they cost a division each expansion.
        std::int16_t Column = 0;
        std::int16_t Row = 0;
    };
    static constexpr int EstimateShift = 20; // serials stay below 2^20 (8 per expansion)
    static constexpr int FShift = 37;        // estimates stay below 2^17 (int16 differences)
    static std::uint64_t MakeKey(std::int32_t f, std::int32_t estimate, std::uint32_t serial) {
        return static_cast<std::uint64_t>(f) << FShift |
               static_cast<std::uint64_t>(estimate) << EstimateShift | (0xFFFFFu - serial);
    }
    // The open list: a bucket for each f. A step costs 10 or 14 and moves the
    // estimate (in cells) by at most 2, so a node's f exceeds its parent's by
    // 8 to 16: the open nodes' f lie within 32 of the least one taken last,
    // each f has its bucket in a ring of 32, and the least node is in the
    // first bucket filled from there. Nothing joins that bucket once its
    // nodes are being taken (their children's f are higher), so it is
    // sorted then, once, and taken from its end; the others are only
    // appended to. A key out of that range, or into the bucket being taken,
    // which the bound rules out in a search but no caller's key is checked
    // against, moves every node into one heap for the rest of the search, in
    // the same order.
    struct OpenList {
        static constexpr int Slots = 32;
        std::vector<OpenEntry> Buckets[Slots]; // by f modulo Slots
        std::uint32_t Filled = 0;              // bit s: Buckets[s] holds nodes
        static constexpr std::uint64_t NoneTaken = ~std::uint64_t{0};
        std::uint64_t LeastF = NoneTaken; // no open node's f is below it
        bool Taking = false;              // LeastF's bucket is sorted, least last
        std::vector<OpenEntry> Single;    // every node, once out of range
        bool UseSingle = false;
        void Clear();
        void Push(OpenEntry entry);
        OpenEntry Pop(); // the least; not when empty
    };
    PathCell Start;
    PathCell Goal;
    std::vector<PathCell> Path; // goal first while collected
    OpenList Open;
    std::vector<std::int32_t> Nodes;   // by cell index
    std::vector<Link> Links;           // beside Nodes, valid where they are not Unseen
    std::vector<std::int32_t> Touched; // the cells this search generated
    std::int32_t Side = 0;
    std::int32_t Expanded = 0;
    std::int32_t OpenNodes = 0; // the open list's entries that are not outdated
    std::uint32_t Serial = 0;
    std::int32_t FoundCost = -1; // cost so far of the goal when met
    std::int16_t GoalColumn = 0;
    std::int16_t GoalRow = 0;
    std::mutex Lock;
};

class BLPathFinder {
public:
    static constexpr std::uint16_t Passable = 0;
    static constexpr std::uint16_t Blocked = 9;
    static constexpr int BatchExpansions = 50;
    using Clock = double (*)();

    BLPathFinder();
    virtual ~BLPathFinder();
    BLPathFinder(const BLPathFinder&) = delete;
    BLPathFinder& operator=(const BLPathFinder&) = delete;

    // ---- Grids (from the walkable map) ----
    void AttachMap(BLWalkableMap* map);
    // Copies size and cell sizes from the map and builds grids 0 and 1 from its layers.
    void BuildGrids();
    void PrepareMarkGrids();
    // "passb.dat" in the slot folder; missing or of the wrong length: logged,
    // grids rebuilt. Then the slot's entities image replaces the level's.
    void LoadPassabilityMap(const std::string& slotFolder);
    // False when a file could not be written whole.
    bool SavePassabilityMap(const std::string& slotFolder);

    bool IsCellPassable(int row, int column, int layer) const;
    bool IsPointPassable(const D3DXVECTOR3& point, int layer) const;
    int GetCellState(int column, int row) const;
    // The cell check for a unit of the given kind (1 infantry needs no margin,
    // 2 wide units use layer 1).
    bool IsCellOkForUnit(const PathCell& cell, BLUnitKind unitKind, bool testMarks) const;
    bool IsPathPassable(const std::vector<PathCell>& cells, BLUnitKind unitKind,
                        bool testMarks) const;

    void MarkRect(int column1, int row1, int column2, int row2, bool free);
    void ClearMarks();
    void MarkSearchRect(int column1, int row1, int column2, int row2, bool unmark);
    void ClearStandingMarks();
    void MarkStandingRect(int column1, int row1, int column2, int row2);

    std::uint16_t Grid(int layer, int column, int row) const {
        return m_Grids[layer][static_cast<std::size_t>(column + row * m_iWidth)];
    }
    std::uint16_t SearchMark(int column, int row) const {
        return m_SearchMarks[static_cast<std::size_t>(column + row * m_iWidth)];
    }
    std::uint16_t StandingMark(int column, int row) const {
        return m_StandingMarks[static_cast<std::size_t>(column + row * m_iWidth)];
    }
    // True outside the grid too.
    bool IsSearchMarked(int column, int row) const {
        if (column < 0 || row < 0 || column >= m_iWidth || row >= m_iHeight)
            return true;
        return !m_SearchMarks.empty() && SearchMark(column, row) != 0;
    }
    bool HasWideGrid() const { return !m_Grids[1].empty(); }

    // ---- Editor and display (BL_PathFinderDisplay.cpp) ----
    // One coloured line list of the walkable-map display: point pairs.
    struct DisplayLines {
        std::uint32_t Color; // 0xRRGGBBAA
        std::vector<D3DXVECTOR3> Points;
    };
    // The ground under the screen's top-left and bottom-right pixels (picked
    // up to 60000 units away), or false when the screen shows no ground.
    using VisibleGround = bool (*)(D3DXVECTOR3& topLeft, D3DXVECTOR3& bottomRight);
    using GroundHeight = float (*)(float x, float z);

    void SetDebugCorner1(int column, int row);
    void SetDebugCorner2(int column, int row);
    // Paint modes 0 close and 1 open (ground layer and grid 0); 2 obstacle
    // height and 3 cover (the obstacle map). Sets the window's cells.
    void DrawDebugWindow(bool apply);
    // Flips the window's cells (open for ground units becomes closed and
    // back; obstacles in modes 2 and 3); without invert it sets them.
    void DrawWalkableMapToImage(bool invert);
    // The grid display's lines (its cells on screen, 7 units above the ground).
    void CollectWalkableMapLines(std::vector<DisplayLines>& out) const;
    // Draws them when the display flag is on.
    void DrawWalkableMap() const;

    int m_iDebugCorner1[2] = {0, 0}; // column, row
    int m_iDebugCorner2[2] = {0, 0};
    int m_iDebugMinColumn = 0, m_iDebugMinRow = 0;
    int m_iDebugMaxColumn = 0, m_iDebugMaxRow = 0;
    bool m_bDebugWindow = false; // a rectangle is set
    int m_iPaintMode = 0;        // 0 close, 1 open, 2 obstacle height, 3 obstacle cover
    bool m_bShowWalkableMap = false;
    std::uint8_t m_iDisplayLayer = 0; // wide units when set and the wide layer exists
    bool m_bShowCellCross = false;
    VisibleGround m_pVisibleGround = nullptr; // null: the whole grid
    GroundHeight m_pGroundHeight = nullptr;   // null: flat ground at 0

    // ---- Search ----
    BLPathResult FindPathAStar(int layer, std::vector<PathCell>& path, PathCell& endCell,
                               double& elapsed, PathSearchRecord& record, float budget,
                               int startColumn, int startRow, int goalColumn, int goalRow);
    PathSearchContext* AcquireSearchContext();
    void ReleaseSearchContext(PathSearchContext* context);
    bool SameCellState(int c1, int r1, int c2, int r2) const;
    void WalkBackToPassableCell(int layer, PathCell& out, PathCell towards, PathCell from);
    bool IsSegmentClear(PathCell a, PathCell b) const;
    // The path clock (seconds); tests inject a fake one. Null restores the real one.
    static void SetClock(Clock clock);
    // Holds every other search off (the lock each search call takes), for
    // callers that clear the marks and run several searches as one.
    std::unique_lock<std::recursive_mutex> LockSearches() { return std::unique_lock(m_SearchLock); }
    static double Now();
    std::size_t PoolSize() const;

    std::int32_t m_iWidth = 0;
    std::int32_t m_iHeight = 0;
    float m_fCellSizeX = 0.0f;
    float m_fCellSizeZ = 0.0f;
    std::int32_t m_iCurrentLayer = 0;
    const std::uint32_t* m_pCurrentEntities = nullptr;
    // The last finished search's expanded nodes and goal cost (-1: goal not
    // met), for the benchmark and the tests.
    std::int32_t m_iLastExpanded = 0;
    std::int32_t m_iLastPathCost = -1;
    // Searches run, and questions answered again from a kept answer instead.
    std::uint64_t m_iSearchesRun = 0;
    std::uint64_t m_iAnswersReused = 0;
    // Searches that ended after expanding more than LongSearchNodes nodes:
    // those crossing much of the map, which cost a frame most.
    static constexpr std::int32_t LongSearchNodes = 4000;
    std::uint64_t m_iLongSearches = 0;
    // Searches answered "no path" without a search: the goal could be entered
    // from no cell the start reaches (see GoalUnreachable).
    std::uint64_t m_iUnreachableKnown = 0;
    // The most cells the goal's side is walked for that before the search
    // runs as asked.
    static constexpr std::int32_t GoalAreaCells = 1024;
    // How many answers are kept (the oldest goes first).
    static constexpr std::size_t KeptAnswers = 256;
    // Drops the kept answers: the next questions are searched again.
    void ForgetAnswers();

    static inline BLPathFinder* Instance = nullptr;

private:
    // One MarkSearchRect since the marks were last cleared.
    struct MarkOp {
        std::int32_t Column1, Row1, Column2, Row2, Unmark;
        auto operator<=>(const MarkOp&) const = default;
    };
    // What a search's answer depends on: the grids and the map as they are
    // (their change counts), the layer, both ends and the search marks, which
    // are the same cells whenever the same rectangles were marked in the same
    // order (in any order when none was unmarked).
    struct Question {
        const BLWalkableMap* Map = nullptr;
        std::uint32_t MapChanges = 0;
        std::uint32_t GridChanges = 0;
        std::int32_t Layer = 0;
        PathCell Start, Goal;
        std::vector<MarkOp> Marks;
        std::uint64_t Hash = 0;
        bool operator==(const Question&) const = default;
    };
    struct KeptAnswer {
        Question Asked;
        BLPathResult Result = BLPathResult::Found;
        std::vector<PathCell> Path; // what the search appended
        PathCell End;
        bool EndWritten = false;
        std::int32_t Expanded = 0;
        std::int32_t Cost = -1;
    };
    // False when the marks are not known as rectangles (too many of them, or
    // the grids changed after they were marked): such a search is not kept.
    bool AskedNow(int layer, PathCell start, PathCell goal, Question& out) const;
    const KeptAnswer* FindKept(const Question& question) const;
    void Keep(KeptAnswer answer);
    void GridsChanged();

    // The cells a search may enter on one grid, the grid's cell and the
    // entities layer's in one byte (the search marks and the grid's bounds
    // apart), so that a search reads one array where it read two; remade
    // when the grids or the map changed since (their change counts).
    struct OpenCells {
        std::vector<std::uint8_t> Cells;
        const BLWalkableMap* Map = nullptr;
        std::uint32_t MapChanges = 0;
        std::uint32_t GridChanges = 0;
        const std::uint32_t* Entities = nullptr;
        const std::uint16_t* Grid = nullptr;
        std::int32_t Width = -1;
        std::int32_t Height = -1;
    };
    const std::uint8_t* CurrentOpenCells(int grid);

    // The search's test of a cell: inside its rows, not marked by a unit,
    // open on the current layer's grid.
    struct CellTest {
        const std::uint8_t* Cells;
        const std::uint16_t* Marks; // null: no marks
        int Width, Height;
        bool operator()(int column, int row) const {
            if (static_cast<unsigned>(column) >= static_cast<unsigned>(Width) ||
                static_cast<unsigned>(row) >= static_cast<unsigned>(Height))
                return false;
            const std::size_t at = static_cast<std::size_t>(column + row * Width);
            return !(Marks && Marks[at] != 0) && Cells[at] != 0;
        }
    };
    // The test as a search now reads the grids and marks, its rows ending at height.
    CellTest SearchCellTest(int height);

    // True when the search from start (inside the grid) could never meet the
    // goal: the goal is closed, or the open cells joined to it side by side
    // (fewer than GoalAreaCells) touch neither the start nor a cell beside
    // it. A search moves only between open cells and crosses a corner only
    // where both cells beside it are open, so it would expand every cell it
    // reaches and end without a path: the same answer, known without that.
    bool GoalUnreachable(PathCell start, PathCell goal);

    enum class Outcome { More, Found, Empty };
    Outcome RunBatch(PathSearchContext& context);
    // RunBatch's expansions over the grid's cells by index; Marked: the
    // search marks are read too.
    template <bool Marked>
    static Outcome ExpandBatch(PathSearchContext& context, const std::uint8_t* cells,
                               const std::uint16_t* marks, int width, int height);
    void StartSearch(PathSearchContext& context, PathCell start, PathCell goal);
    void Straighten(std::vector<PathCell>& cells) const;
    std::uint16_t CellFromLayers(int column, int row, int layer) const;
    void FetchEntities();

    BLWalkableMap* m_pMap = nullptr;
    std::vector<std::uint16_t> m_Grids[2];
    std::vector<std::uint16_t> m_SearchMarks;
    // No search mark is set (all of them are 0): searches skip them and
    // clearing them writes nothing.
    std::atomic<bool> m_bMarksClear{true};
    OpenCells m_OpenCells[2];
    std::vector<std::uint16_t> m_StandingMarks;
    // The cells marked since a mark grid was last cleared lie in this box:
    // clearing writes its rows only, where a whole grid was written for each
    // search and each free-place question, however few units stood near.
    struct MarkedBox {
        std::int32_t Column1 = 0, Row1 = 0, Column2 = -1, Row2 = -1;
        std::int32_t Width = 0; // the grid's when the box was started
        // Adds the rectangle's cells within a grid of that size.
        void Add(int column1, int row1, int column2, int row2, int width, int height);
        // Zeroes the box's cells (all of them when the grid's width changed
        // since) and empties the box.
        void Clear(std::vector<std::uint16_t>& marks, int width, int height);
    };
    MarkedBox m_SearchMarked;
    MarkedBox m_StandingMarked;
    std::vector<std::pair<PathSearchContext*, std::uint8_t>> m_Pool;
    mutable std::mutex m_PoolLock;
    // The marks' rectangles since they were last cleared; its own lock, as
    // marks are set outside the search lock.
    static constexpr std::size_t MaxMarkOps = 256;
    std::vector<MarkOp> m_MarkOps;
    bool m_bMarksKnown = true;
    mutable std::mutex m_MarkOpsLock;
    std::uint32_t m_iGridChanges = 0;
    // The goal side's walk: the cells seen (by generation) and the queue.
    std::vector<std::uint32_t> m_GoalSeen;
    std::uint32_t m_iGoalGeneration = 0;
    std::vector<std::int32_t> m_GoalQueue;
    std::vector<KeptAnswer> m_Kept; // a ring of KeptAnswers, m_iNextKept the oldest once full
    std::size_t m_iNextKept = 0;
    // Every search call holds it: the per-call fields above are shared.
    std::recursive_mutex m_SearchLock;
};
