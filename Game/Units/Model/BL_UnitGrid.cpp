// The unit pass's buckets of live units (see BL_UnitGrid.h): filing, filing
// again on a change, and the gathering of the units near a point.
#include "Units/Model/BL_UnitGrid.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "Units/Model/BL_Unit.h"

namespace {

// At most this many buckets a side: a level's units spread over a few
// thousand world units each way, a sight reach is a few cells.
constexpr int MaxCellsPerSide = 64;
constexpr float MinCellSize = 256.0f;

} // namespace

BLUnitGrid& BLUnitGrid::Instance() {
    static BLUnitGrid grid;
    return grid;
}

void BLUnitGrid::Begin(UnitList& units, const UnitList::iterator (&segments)[3]) {
    m_bActive = true;
    Build(units, segments);
}

void BLUnitGrid::Refresh(UnitList& units, const UnitList::iterator (&segments)[3]) {
    if (m_bActive)
        Build(units, segments);
}

void BLUnitGrid::End() {
    m_bActive = false;
    m_pList = nullptr;
    m_Entries.clear();
    m_Orders.clear();
    m_Cells.clear();
}

void BLUnitGrid::Build(UnitList& units, const UnitList::iterator (&segments)[3]) {
    m_pList = &units;
    m_Entries.clear();
    m_Orders.clear();
    m_fMaxSight = m_fMaxRadius = 0.0f;
    for (int& start : m_SegmentStart)
        start = -1;
    // The extent of the placed units sets the buckets; later moves beyond it
    // land in the edge buckets, which the clamped query still covers.
    float lowX = 0.0f, lowZ = 0.0f, highX = 0.0f, highZ = 0.0f;
    bool any = false;
    int order = 0;
    for (auto it = units.begin();; ++it, ++order) {
        for (int k = 0; k < 3; ++k)
            if (m_SegmentStart[k] < 0 && it == segments[k])
                m_SegmentStart[k] = order;
        if (it == units.end())
            break;
        BLUnit* unit = *it;
        m_Entries.push_back(Entry{unit});
        m_Orders[unit] = order;
        const D3DXVECTOR3 p = unit->GetPosition();
        if (!Finite(p.x) || !Finite(p.z))
            continue;
        if (!any) {
            lowX = highX = p.x;
            lowZ = highZ = p.z;
            any = true;
        }
        lowX = std::min(lowX, p.x);
        highX = std::max(highX, p.x);
        lowZ = std::min(lowZ, p.z);
        highZ = std::max(highZ, p.z);
    }
    // An iterator the walk never met (not of this list) counts as the end.
    for (int& start : m_SegmentStart)
        if (start < 0)
            start = order;
    const float span = std::max(highX - lowX, highZ - lowZ);
    m_fCellSize = std::max(MinCellSize, span / float(MaxCellsPerSide));
    if (!Finite(m_fCellSize))
        m_fCellSize = MinCellSize; // a span beyond float range: edge buckets take the rest
    m_fOriginX = lowX;
    m_fOriginZ = lowZ;
    auto count = [this](float extent) {
        return int(std::clamp(extent / m_fCellSize, 0.0f, float(MaxCellsPerSide - 1))) + 1;
    };
    m_iColumns = count(highX - lowX);
    m_iRows = count(highZ - lowZ);
    m_Cells.assign(std::size_t(m_iColumns * m_iRows + 1), {});
    for (std::size_t i = 0; i < m_Entries.size(); ++i) {
        Entry& entry = m_Entries[i];
        Note(entry);
        entry.Cell = CellOf(*entry.Unit);
        std::vector<int>& bucket = m_Cells[std::size_t(entry.Cell)];
        entry.Slot = int(bucket.size());
        bucket.push_back(int(i));
    }
}

int BLUnitGrid::ColumnOf(float x) const {
    const float c = std::clamp((x - m_fOriginX) / m_fCellSize, 0.0f, float(m_iColumns - 1));
    return int(c);
}

int BLUnitGrid::RowOf(float z) const {
    const float r = std::clamp((z - m_fOriginZ) / m_fCellSize, 0.0f, float(m_iRows - 1));
    return int(r);
}

int BLUnitGrid::CellOf(const BLUnit& unit) const {
    const int unplaced = m_iColumns * m_iRows;
    const D3DXVECTOR3 p = unit.GetPosition();
    // A unit inside a bunker or transport sees from there, and a broken
    // position or radius passes any distance test: such units are always
    // handed out.
    if ((unit.m_pBunker && unit.m_pBunker != &unit) || !Finite(p.x) || !Finite(p.z) ||
        !Finite(unit.m_fCollisionRadius))
        return unplaced;
    return RowOf(p.z) * m_iColumns + ColumnOf(p.x);
}

void BLUnitGrid::Note(Entry& entry) {
    const BLUnit& unit = *entry.Unit;
    const D3DXVECTOR3 p = unit.GetPosition();
    entry.X = p.x;
    entry.Z = p.z;
    entry.Sight = std::fabs(unit.m_fSightRange);
    entry.Radius = std::fabs(unit.m_fCollisionRadius);
    entry.Player = unit.m_iPlayer;
    // The largest values only ever grow during the pass: bounds, not the
    // exact largest. A non-finite one makes every query fall back to the
    // list (NaN is never larger, and never passes a distance test either).
    if (entry.Sight > m_fMaxSight)
        m_fMaxSight = entry.Sight;
    if (entry.Radius > m_fMaxRadius)
        m_fMaxRadius = entry.Radius;
}

void BLUnitGrid::Refile(const BLUnit* unit) {
    if (!m_bActive || !unit)
        return;
    const auto found = m_Orders.find(unit);
    if (found == m_Orders.end())
        return;
    Entry& entry = m_Entries[std::size_t(found->second)];
    Note(entry);
    const int cell = CellOf(*unit);
    if (cell == entry.Cell)
        return;
    std::vector<int>& from = m_Cells[std::size_t(entry.Cell)];
    const int last = from.back();
    from[std::size_t(entry.Slot)] = last;
    m_Entries[std::size_t(last)].Slot = entry.Slot;
    from.pop_back();
    std::vector<int>& to = m_Cells[std::size_t(cell)];
    entry.Cell = cell;
    entry.Slot = int(to.size());
    to.push_back(found->second);
}

bool BLUnitGrid::Box(float x, float z, const Reach& reach, int (&range)[4]) const {
    // A list that changed behind the grid's back is walked instead.
    if (!m_bActive || !m_pList || m_pList->size() != m_Entries.size())
        return false;
    const float box = Widen(Extent(reach, m_fMaxSight, m_fMaxRadius));
    if (!Finite(x) || !Finite(z) || !Finite(box) || box < 0.0f)
        return false;
    range[0] = ColumnOf(x - box);
    range[1] = ColumnOf(x + box);
    range[2] = RowOf(z - box);
    range[3] = RowOf(z + box);
    return true;
}

bool BLUnitGrid::Gather(float x, float z, const Reach& reach, std::vector<int>& out) const {
    out.clear();
    // The hits are marked in a bit per list position and read back in
    // order: cheaper than sorting a few hundred positions per query.
    m_Marks.assign((m_Entries.size() + 63) / 64, 0);
    const bool answered = Visit(x, z, reach, AllPlayers, [this](int order) {
        m_Marks[std::size_t(order) / 64] |= std::uint64_t(1) << (order % 64);
        return false;
    });
    if (!answered)
        return false;
    for (std::size_t word = 0; word < m_Marks.size(); ++word)
        for (std::uint64_t bits = m_Marks[word]; bits != 0; bits &= bits - 1)
            out.push_back(int(word * 64) + std::countr_zero(bits));
    return true;
}
