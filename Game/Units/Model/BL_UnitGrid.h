// The live units in square buckets of the ground plane while the unit pass
// runs, so that a unit's tick asks only the units near it instead of walking
// the whole list. The application fills it when the pass starts and again
// whenever the list changes during it; a unit that moves, changes its bunker,
// sight, collision radius or squad is filed again at once. A query answers a
// superset of the units within its reach, in list order; callers keep their
// exact test. Outside the pass (and a Scope) it answers nothing and callers
// walk the list. Each bucket's units lie side by side in one array per
// player, so a query reads a row of buckets as one run of memory.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

class BLUnit;

class BLUnitGrid {
public:
    using UnitList = std::list<BLUnit*>;

    static BLUnitGrid& Instance();

    // Files every unit of the list; the three iterators are where the
    // list's segments (side 0, side 1, the rest) begin.
    void Begin(UnitList& units, const UnitList::iterator (&segments)[3]);
    // Files the list again when it changed during the pass (no-op otherwise).
    void Refresh(UnitList& units, const UnitList::iterator (&segments)[3]);
    void End();
    bool IsActive() const { return m_bActive; }
    // Whether the buckets hold this list now.
    bool Files(const UnitList& units) const { return m_bActive && m_pList == &units; }

    // Files the list for the length of a pass outside the unit pass that
    // asks many near-unit questions (the computer player's reactions); the
    // list and positions change only through calls that file again. Inside
    // the unit pass it leaves the buckets alone, and it ends only what it began.
    class Scope {
    public:
        Scope(UnitList& units, const UnitList::iterator (&segments)[3]);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        bool m_bBegan = false;
    };

    // Files the unit again after a change of its position, bunker, sight,
    // radius or squad; units not in the list are ignored.
    void Refile(const BLUnit* unit);

    // How far a query reaches from its point: Fixed, plus PerSight times a
    // unit's sight range, plus PerRadius times its collision radius (both
    // taken as magnitudes), plus PerFootprint times its footprint radius in
    // path cells (none counts as 0). PerSightAlone, when not negative, takes the
    // place of PerSight for a unit in no squad: a squad lends its members'
    // eyes, so a viewer alone sees less far than one in a squad.
    struct Reach {
        float Fixed = 0.0f, PerSight = 0.0f, PerRadius = 0.0f;
        float PerSightAlone = -1.0f;
        float PerFootprint = 0.0f;
    };
    // The list positions, ascending, of every filed unit whose ground
    // distance to (x, z) may be within its reach, plus every unit that cannot
    // be placed (inside a bunker or transport, a non-finite position or
    // radius). False when the grid cannot answer (not active, the list
    // changed behind its back, a non-finite centre or reach): the caller
    // walks the list. players filters as Visit does.
    static constexpr unsigned AllPlayers = ~0u;
    bool Gather(float x, float z, const Reach& reach, std::vector<int>& out,
                unsigned players = AllPlayers) const;
    // The same units, in no set order, filtered to players 0 and 1 whose bit
    // is in players (AllPlayers: no filter); visit(order) returning true
    // stops the walk. For queries whose outcome does not depend on order.
    template <class Visitor>
    bool Visit(float x, float z, const Reach& reach, unsigned players, Visitor&& visit) const {
        int range[4];
        if (!Box(x, z, reach, range))
            return false;
        const float box = Widen(Extent(reach, m_fMaxSight, m_fMaxRadius, m_iMaxFootprint, true));
        auto near = [&](const Item& item) {
            const float dx = item.X - x, dz = item.Z - z;
            const float own =
                Widen(Extent(reach, item.Sight, item.Radius, item.Footprint, item.InSquad));
            return item.Order >= 0 && dx * dx + dz * dz <= own * own;
        };
        // From the point's own bucket outwards: a caller that stops at the
        // first fitting unit (a viewer who sees, a unit in the way) most often
        // finds it close by, and in a crowd reads a few units instead of all
        // within reach.
        const int row = RowOf(z), column = ColumnOf(x);
        for (int group = 0; group < Groups; ++group) {
            if (players != AllPlayers && (group == Others || !((players >> group) & 1)))
                continue;
            const std::vector<Item>& packed = m_Packed[group];
            const std::vector<int>& start = m_Start[group];
            // Items [from, to) of the row's buckets, one run of memory.
            auto run = [&](int base, int from, int to) {
                const int end = start[std::size_t(base + to)];
                for (int i = start[std::size_t(base + from)]; i < end; ++i)
                    if (const Item& item = packed[std::size_t(i)]; near(item) && visit(item.Order))
                        return true;
                return false;
            };
            // Only the columns the circle of the box reaches in a row, the
            // point's column and those right of it first.
            auto scanRow = [&](int r) {
                if (r < range[2] || r > range[3])
                    return false;
                int first = range[0], last = range[1];
                RowColumns(x, z, box, r, first, last);
                if (first > last)
                    return false;
                const int split = std::clamp(column, first, last);
                const int base = r * m_iColumns;
                return run(base, split, last + 1) || run(base, first, split);
            };
            for (int step = 0; row + step <= range[3] || row - step >= range[2]; ++step)
                if (scanRow(row + step) || (step > 0 && scanRow(row - step)))
                    return true;
            for (const Item& item : m_Loose[group])
                if (near(item) && visit(item.Order))
                    return true;
        }
        for (const int order : m_Unplaced) {
            const int p = m_Entries[std::size_t(order)].Player;
            if (players != AllPlayers && ((p != 0 && p != 1) || !((players >> p) & 1)))
                continue;
            if (visit(order))
                return true;
        }
        return true;
    }
    BLUnit* UnitAt(int order) const { return m_Entries[std::size_t(order)].Unit; }
    // The first filed unit, in list order, whose load id is loadId (null for
    // none) in found. False when the grid cannot answer (it files no list
    // now, or the list changed behind its back): the caller walks the list.
    // Listed units keep their ids while the list is filed (ids change only
    // as a level or a save loads, before its units join the list).
    bool FindLoadId(int loadId, BLUnit*& found) const;
    // The list positions, ascending, of the filed units that were bunkers
    // when filed; null when the grid cannot answer (as FindLoadId). A unit is
    // a bunker from its making on or never, so the bunkers among the listed
    // units are among these (callers keep their own test of the kind): a
    // search for a bunker reads a handful of units instead of the whole list.
    const std::vector<int>* BunkerOrders() const;
    // 0 side 0, 1 side 1, 2 the rest: the list segment the position lies
    // in (-1 before the first).
    int SegmentAt(int order) const {
        return order < m_SegmentStart[0]   ? -1
               : order < m_SegmentStart[1] ? 0
               : order < m_SegmentStart[2] ? 1
                                           : 2;
    }
    float CellSize() const { return m_fCellSize; }
    // The widest footprint radius (in path cells) of the filed units, -1 for
    // none; like the other largest values a bound that only grows while filed.
    int MaxFootprintRadius() const { return m_iMaxFootprint; }

private:
    // Units of player 0, of player 1, and of the others are kept apart, so
    // that a query for one player's units reads only theirs.
    static constexpr int Groups = 3, Others = 2;
    // Where an entry's item lives.
    enum Place { Packed, Loose, Unplaced };
    // A filed unit's copies of what the distance tests read, kept with each
    // filing; Order -1 marks a packed item whose unit moved to another bucket.
    // Footprint is held to 65,535 cells, wider than any map: it fits the
    // item's padding, so items stay as many to a cache line.
    struct Item {
        float X = 0.0f, Z = 0.0f, Sight = 0.0f, Radius = 0.0f;
        int Order = -1;
        bool InSquad = false;
        std::uint16_t Footprint = 0;
    };
    struct Entry {
        BLUnit* Unit = nullptr;
        float X = 0.0f, Z = 0.0f, Sight = 0.0f, Radius = 0.0f;
        std::uint16_t Footprint = 0;
        bool InSquad = false;
        bool Inside = false; // in a bunker or transport (another unit's)
        int Player = -1;
        int Group = Others;
        int Cell = 0;
        Place Where = Unplaced;
        int Slot = 0; // index in its packed, loose or unplaced array
    };

    // The margin keeps a unit whose rounded distance passes the caller's
    // own test inside.
    static float Widen(float r) { return r * 1.001f + 1.0f; }
    static bool Finite(float v) { return std::isfinite(v); }
    // A factor of 0 ignores its value, even an infinite one. A unit taken as
    // in a squad gets the larger sight factor: the bound of any unit.
    static float Extent(const Reach& reach, float sight, float radius, int footprint,
                        bool inSquad) {
        const float perSight = reach.PerSightAlone < 0.0f ? reach.PerSight
                               : inSquad ? std::max(reach.PerSight, reach.PerSightAlone)
                                         : reach.PerSightAlone;
        return reach.Fixed + (perSight != 0.0f ? perSight * sight : 0.0f) +
               (reach.PerRadius != 0.0f ? reach.PerRadius * radius : 0.0f) +
               (reach.PerFootprint != 0.0f ? reach.PerFootprint * float(std::max(footprint, 0))
                                           : 0.0f);
    }
    static int GroupOf(int player) { return player == 0 || player == 1 ? player : Others; }
    // The columns and rows a query covers; false when it cannot be answered.
    bool Box(float x, float z, const Reach& reach, int (&range)[4]) const;
    void Build(UnitList& units, const UnitList::iterator (&segments)[3]);
    // Lays every placed entry out bucket by bucket; the loose items go back in.
    void Pack();
    // The bucket of a noted unit, or -1 when it cannot be placed.
    int CellOf(const Entry& entry) const;
    int ColumnOf(float x) const {
        const float c = std::clamp((x - m_fOriginX) / m_fCellSize, 0.0f, float(m_iColumns - 1));
        return int(c);
    }
    int RowOf(float z) const {
        const float r = std::clamp((z - m_fOriginZ) / m_fCellSize, 0.0f, float(m_iRows - 1));
        return int(r);
    }
    // Narrows [first, last] to the columns of row r within box of (x, z).
    void RowColumns(float x, float z, float box, int r, int& first, int& last) const {
        // The row's band of the ground; the edge rows reach on without end,
        // since positions beyond the extent are clamped into them.
        const float low = m_fOriginZ + float(r) * m_fCellSize;
        const float high = low + m_fCellSize;
        float dz = 0.0f;
        if (r > 0 && z < low)
            dz = low - z;
        else if (r < m_iRows - 1 && z > high)
            dz = z - high;
        // A band just beyond the box keeps all columns: rounding decides nothing.
        const float left = box * box - dz * dz;
        if (!(left > 0.0f))
            return;
        const float half = std::sqrt(left) * 1.001f + 1.0f;
        first = std::max(first, ColumnOf(x - half));
        last = std::min(last, ColumnOf(x + half));
    }
    void Note(Entry& entry);
    Item ItemOf(const Entry& entry, int order) const {
        return Item{entry.X, entry.Z,       entry.Sight,    entry.Radius,
                    order,   entry.InSquad, entry.Footprint};
    }
    void Take(int order);          // out of where its item lives
    void Put(int order, int cell); // into the loose items, or the unplaced ones

    bool m_bActive = false;
    const UnitList* m_pList = nullptr;
    std::vector<Entry> m_Entries; // by list position
    // Unit to list position, by open addressing: the list is filed up to
    // three times a frame, and a node-based map allocated a node per unit
    // each time. Empty slots hold a null unit; the size is a power of two
    // at least twice the entries.
    struct OrderSlot {
        const BLUnit* Unit = nullptr;
        int Order = -1;
    };
    std::vector<OrderSlot> m_OrderSlots;
    std::size_t OrderSlotOf(const BLUnit* unit) const {
        // Fibonacci hashing of the address; units are at least 16 bytes apart.
        const auto key = std::uint64_t(reinterpret_cast<std::uintptr_t>(unit) >> 4);
        return std::size_t((key * 0x9E3779B97F4A7C15ull) >> 32) & (m_OrderSlots.size() - 1);
    }
    void SetOrder(const BLUnit* unit, int order);
    int FindOrder(const BLUnit* unit) const; // -1 when not filed
    // Per group: the items bucket by bucket, row by row, and where each
    // bucket's items start (one more start than buckets).
    std::vector<Item> m_Packed[Groups];
    std::vector<int> m_Start[Groups];
    std::vector<int> m_Next[Groups]; // Pack's cursors, kept: the list is filed every frame
    // Items that changed bucket since the last packing, read by every query.
    std::vector<Item> m_Loose[Groups];
    std::size_t m_iLooseCount = 0;
    std::vector<int> m_Unplaced; // orders of units no distance can rule out
    std::vector<int> m_Bunkers;  // orders of the units that were bunkers when filed
    int m_SegmentStart[3] = {0, 0, 0};
    float m_fOriginX = 0.0f, m_fOriginZ = 0.0f, m_fCellSize = 1.0f;
    int m_iColumns = 1, m_iRows = 1;
    float m_fMaxSight = 0.0f, m_fMaxRadius = 0.0f;
    int m_iMaxFootprint = -1;
    mutable std::vector<std::uint64_t> m_Marks; // Gather's scratch
    // Load id to list position, made at the first look-up after a filing.
    mutable std::unordered_map<int, int> m_LoadIds;
    mutable bool m_bLoadIdsMade = false;
};
