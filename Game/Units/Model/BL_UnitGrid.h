// The live units in square buckets of the ground plane while the unit pass
// runs, so that a unit's tick asks only the units near it instead of walking
// the whole list. The application fills it when the pass starts and again
// whenever the list changes during it; a unit that moves, changes its bunker,
// sight or collision radius is filed again at once. A query answers a
// superset of the units within its reach, in list order; callers keep their
// exact test. Outside the pass it answers nothing and callers walk the list.
#pragma once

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

    // Files the unit again after a change of its position, bunker, sight or
    // radius; units not in the list are ignored.
    void Refile(const BLUnit* unit);

    // How far a query reaches from its point: Fixed, plus PerSight times a
    // unit's sight range, plus PerRadius times its collision radius (both
    // taken as magnitudes).
    struct Reach {
        float Fixed = 0.0f, PerSight = 0.0f, PerRadius = 0.0f;
    };
    // The list positions, ascending, of every filed unit whose ground
    // distance to (x, z) may be within its reach, plus every unit that cannot
    // be placed (inside a bunker or transport, a non-finite position or
    // radius). False when the grid cannot answer (not active, the list
    // changed behind its back, a non-finite centre or reach): the caller
    // walks the list.
    bool Gather(float x, float z, const Reach& reach, std::vector<int>& out) const;
    // The same units, in no set order, filtered to players 0 and 1 whose bit
    // is in players (AllPlayers: no filter); visit(order) returning true
    // stops the walk. For queries whose outcome does not depend on order.
    static constexpr unsigned AllPlayers = ~0u;
    template <class Visitor>
    bool Visit(float x, float z, const Reach& reach, unsigned players, Visitor&& visit) const {
        int range[4];
        if (!Box(x, z, reach, range))
            return false;
        for (int r = range[2]; r <= range[3]; ++r)
            for (int c = range[0]; c <= range[1]; ++c)
                for (const int order : m_Cells[std::size_t(r * m_iColumns + c)]) {
                    const Entry& e = m_Entries[std::size_t(order)];
                    if (players != AllPlayers &&
                        ((e.Player != 0 && e.Player != 1) || !((players >> e.Player) & 1)))
                        continue;
                    const float dx = e.X - x, dz = e.Z - z;
                    const float own = Widen(Extent(reach, e.Sight, e.Radius));
                    if (dx * dx + dz * dz <= own * own && visit(order))
                        return true;
                }
        for (const int order : m_Cells.back()) {
            const int p = m_Entries[std::size_t(order)].Player;
            if (players != AllPlayers && ((p != 0 && p != 1) || !((players >> p) & 1)))
                continue;
            if (visit(order))
                return true;
        }
        return true;
    }
    BLUnit* UnitAt(int order) const { return m_Entries[std::size_t(order)].Unit; }
    // 0 side 0, 1 side 1, 2 the rest: the list segment the position lies
    // in (-1 before the first).
    int SegmentAt(int order) const {
        return order < m_SegmentStart[0]   ? -1
               : order < m_SegmentStart[1] ? 0
               : order < m_SegmentStart[2] ? 1
                                           : 2;
    }
    float CellSize() const { return m_fCellSize; }

private:
    struct Entry {
        BLUnit* Unit = nullptr;
        // Copies of what the distance tests read, kept with each filing.
        float X = 0.0f, Z = 0.0f, Sight = 0.0f, Radius = 0.0f;
        int Player = -1;
        int Cell = 0; // m_Cells.size() - 1 is the bucket of unplaceable units
        int Slot = 0; // index in its bucket
    };

    // The margin keeps a unit whose rounded distance passes the caller's
    // own test inside.
    static float Widen(float r) { return r * 1.001f + 1.0f; }
    static bool Finite(float v) { return std::isfinite(v); }
    // A factor of 0 ignores its value, even an infinite one.
    static float Extent(const Reach& reach, float sight, float radius) {
        return reach.Fixed + (reach.PerSight != 0.0f ? reach.PerSight * sight : 0.0f) +
               (reach.PerRadius != 0.0f ? reach.PerRadius * radius : 0.0f);
    }
    // The columns and rows a query covers; false when it cannot be answered.
    bool Box(float x, float z, const Reach& reach, int (&range)[4]) const;
    void Build(UnitList& units, const UnitList::iterator (&segments)[3]);
    int CellOf(const BLUnit& unit) const;
    int ColumnOf(float x) const;
    int RowOf(float z) const;
    void Note(Entry& entry);

    bool m_bActive = false;
    const UnitList* m_pList = nullptr;
    std::vector<Entry> m_Entries; // by list position
    std::unordered_map<const BLUnit*, int> m_Orders;
    std::vector<std::vector<int>> m_Cells;
    int m_SegmentStart[3] = {0, 0, 0};
    float m_fOriginX = 0.0f, m_fOriginZ = 0.0f, m_fCellSize = 1.0f;
    int m_iColumns = 1, m_iRows = 1;
    float m_fMaxSight = 0.0f, m_fMaxRadius = 0.0f;
    mutable std::vector<std::uint64_t> m_Marks; // Gather's scratch
};
