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
    m_OrderSlots.clear();
    for (int group = 0; group < Groups; ++group) {
        m_Packed[group].clear();
        m_Start[group].clear();
        m_Loose[group].clear();
    }
    m_iLooseCount = 0;
    m_Unplaced.clear();
    m_Bunkers.clear();
    m_LoadIds.clear();
    m_bLoadIdsMade = false;
}

BLUnitGrid::Scope::Scope(UnitList& units, const UnitList::iterator (&segments)[3]) {
    BLUnitGrid& grid = Instance();
    if (grid.IsActive())
        return;
    grid.Begin(units, segments);
    m_bBegan = true;
}

BLUnitGrid::Scope::~Scope() {
    if (m_bBegan)
        Instance().End();
}

void BLUnitGrid::Build(UnitList& units, const UnitList::iterator (&segments)[3]) {
    m_pList = &units;
    m_Entries.clear();
    m_Bunkers.clear();
    m_LoadIds.clear();
    m_bLoadIdsMade = false;
    m_fMaxSight = m_fMaxRadius = 0.0f;
    m_iMaxFootprint = -1;
    for (int& start : m_SegmentStart)
        start = -1;
    // The extent of the placed units sets the buckets; later moves beyond it
    // land in the edge buckets, which the clamped query still covers.
    float lowX = 0.0f, lowZ = 0.0f, highX = 0.0f, highZ = 0.0f;
    bool any = false;
    int order = 0;
    m_Entries.reserve(units.size());
    m_OrderSlots.assign(std::bit_ceil(std::max<std::size_t>(16, units.size() * 2)), OrderSlot{});
    for (auto it = units.begin();; ++it, ++order) {
        for (int k = 0; k < 3; ++k)
            if (m_SegmentStart[k] < 0 && it == segments[k])
                m_SegmentStart[k] = order;
        if (it == units.end())
            break;
        BLUnit* unit = *it;
        m_Entries.push_back(Entry{unit});
        SetOrder(unit, order);
        if (unit->m_iUnitKind == BLUnitKind::Bunker)
            m_Bunkers.push_back(order);
        // Noted in this walk, while the unit is at hand: with a few thousand
        // units a second walk over them fetches each from memory again.
        Entry& entry = m_Entries.back();
        Note(entry);
        if (!Finite(entry.X) || !Finite(entry.Z))
            continue;
        if (!any) {
            lowX = highX = entry.X;
            lowZ = highZ = entry.Z;
            any = true;
        }
        lowX = std::min(lowX, entry.X);
        highX = std::max(highX, entry.X);
        lowZ = std::min(lowZ, entry.Z);
        highZ = std::max(highZ, entry.Z);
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
    for (Entry& entry : m_Entries) {
        entry.Group = GroupOf(entry.Player);
        entry.Cell = CellOf(entry);
    }
    Pack();
}

void BLUnitGrid::Pack() {
    const std::size_t cells = std::size_t(m_iColumns * m_iRows);
    for (int group = 0; group < Groups; ++group) {
        m_Start[group].assign(cells + 1, 0);
        m_Loose[group].clear();
    }
    m_iLooseCount = 0;
    m_Unplaced.clear();
    // A counting sort: each bucket's count, then where each bucket starts.
    for (const Entry& entry : m_Entries)
        if (entry.Cell >= 0)
            ++m_Start[entry.Group][std::size_t(entry.Cell) + 1];
    for (int group = 0; group < Groups; ++group) {
        std::vector<int>& start = m_Start[group];
        for (std::size_t c = 1; c <= cells; ++c)
            start[c] += start[c - 1];
        m_Packed[group].assign(std::size_t(start[cells]), Item{});
    }
    std::vector<int>(&next)[Groups] = m_Next;
    for (int group = 0; group < Groups; ++group)
        next[group].assign(m_Start[group].begin(), m_Start[group].end() - 1);
    for (std::size_t i = 0; i < m_Entries.size(); ++i) {
        Entry& entry = m_Entries[i];
        if (entry.Cell < 0) {
            entry.Where = Unplaced;
            entry.Slot = int(m_Unplaced.size());
            m_Unplaced.push_back(int(i));
            continue;
        }
        entry.Where = Packed;
        entry.Slot = next[entry.Group][std::size_t(entry.Cell)]++;
        m_Packed[entry.Group][std::size_t(entry.Slot)] = ItemOf(entry, int(i));
    }
}

int BLUnitGrid::CellOf(const Entry& entry) const {
    // A unit inside a bunker or transport sees from there, and a broken
    // position or radius passes any distance test: such units are always
    // handed out.
    if (entry.Inside || !Finite(entry.X) || !Finite(entry.Z) || !Finite(entry.Radius))
        return -1;
    return RowOf(entry.Z) * m_iColumns + ColumnOf(entry.X);
}

void BLUnitGrid::Note(Entry& entry) {
    const BLUnit& unit = *entry.Unit;
    const D3DXVECTOR3 p = unit.GetPosition();
    entry.X = p.x;
    entry.Z = p.z;
    entry.Sight = std::fabs(unit.m_fSightRange);
    entry.Radius = std::fabs(unit.m_fCollisionRadius);
    entry.Player = unit.m_iPlayer;
    entry.InSquad = unit.m_pSquad != nullptr;
    entry.Inside = unit.m_pBunker && unit.m_pBunker != &unit;
    // The largest values only ever grow during the pass: bounds, not the
    // exact largest. A non-finite one makes every query fall back to the
    // list (NaN is never larger, and never passes a distance test either).
    if (entry.Sight > m_fMaxSight)
        m_fMaxSight = entry.Sight;
    if (entry.Radius > m_fMaxRadius)
        m_fMaxRadius = entry.Radius;
    m_iMaxFootprint = std::max(m_iMaxFootprint, unit.m_iFootprintRadius);
    entry.Footprint = std::uint16_t(std::clamp(unit.m_iFootprintRadius, 0, 65535));
}

void BLUnitGrid::SetOrder(const BLUnit* unit, int order) {
    // A unit listed twice keeps its last position, as a map's assignment did.
    for (std::size_t i = OrderSlotOf(unit);; i = (i + 1) & (m_OrderSlots.size() - 1)) {
        OrderSlot& slot = m_OrderSlots[i];
        if (!slot.Unit || slot.Unit == unit) {
            slot = OrderSlot{unit, order};
            return;
        }
    }
}

int BLUnitGrid::FindOrder(const BLUnit* unit) const {
    if (!unit || m_OrderSlots.empty())
        return -1;
    for (std::size_t i = OrderSlotOf(unit);; i = (i + 1) & (m_OrderSlots.size() - 1)) {
        const OrderSlot& slot = m_OrderSlots[i];
        if (slot.Unit == unit)
            return slot.Order;
        if (!slot.Unit)
            return -1;
    }
}

void BLUnitGrid::Take(int order) {
    Entry& entry = m_Entries[std::size_t(order)];
    switch (entry.Where) {
    case Packed:
        m_Packed[entry.Group][std::size_t(entry.Slot)].Order = -1;
        break;
    case Loose: {
        std::vector<Item>& loose = m_Loose[entry.Group];
        const Item last = loose.back();
        loose[std::size_t(entry.Slot)] = last;
        m_Entries[std::size_t(last.Order)].Slot = entry.Slot;
        loose.pop_back();
        --m_iLooseCount;
        break;
    }
    case Unplaced: {
        const int last = m_Unplaced.back();
        m_Unplaced[std::size_t(entry.Slot)] = last;
        m_Entries[std::size_t(last)].Slot = entry.Slot;
        m_Unplaced.pop_back();
        break;
    }
    }
}

void BLUnitGrid::Put(int order, int cell) {
    Entry& entry = m_Entries[std::size_t(order)];
    entry.Cell = cell;
    if (cell < 0) {
        entry.Where = Unplaced;
        entry.Slot = int(m_Unplaced.size());
        m_Unplaced.push_back(order);
        return;
    }
    entry.Where = Loose;
    std::vector<Item>& loose = m_Loose[entry.Group];
    entry.Slot = int(loose.size());
    loose.push_back(ItemOf(entry, order));
    ++m_iLooseCount;
}

void BLUnitGrid::Refile(const BLUnit* unit) {
    if (!m_bActive || !unit)
        return;
    const int order = FindOrder(unit);
    if (order < 0)
        return;
    Entry& entry = m_Entries[std::size_t(order)];
    Note(entry);
    const int cell = CellOf(entry);
    const int group = GroupOf(entry.Player);
    if (cell == entry.Cell && group == entry.Group) {
        // Same place: only the copies change.
        if (entry.Where == Packed)
            m_Packed[group][std::size_t(entry.Slot)] = ItemOf(entry, order);
        else if (entry.Where == Loose)
            m_Loose[group][std::size_t(entry.Slot)] = ItemOf(entry, order);
        return;
    }
    Take(order);
    entry.Group = group;
    Put(order, cell);
    // Every query reads all loose items: past a few, lay the buckets out anew.
    if (m_iLooseCount > std::max<std::size_t>(64, m_Entries.size() / 16))
        Pack();
}

bool BLUnitGrid::Box(float x, float z, const Reach& reach, int (&range)[4]) const {
    // A list that changed behind the grid's back is walked instead.
    if (!m_bActive || !m_pList || m_pList->size() != m_Entries.size())
        return false;
    const float box = Widen(Extent(reach, m_fMaxSight, m_fMaxRadius, m_iMaxFootprint, true));
    if (!Finite(x) || !Finite(z) || !Finite(box) || box < 0.0f)
        return false;
    range[0] = ColumnOf(x - box);
    range[1] = ColumnOf(x + box);
    range[2] = RowOf(z - box);
    range[3] = RowOf(z + box);
    return true;
}

bool BLUnitGrid::Gather(float x, float z, const Reach& reach, std::vector<int>& out,
                        unsigned players) const {
    out.clear();
    const bool answered = Visit(x, z, reach, players, [&out](int order) {
        out.push_back(order);
        return false;
    });
    if (!answered) {
        out.clear();
        return false;
    }
    // A few hits are sorted; many are marked in a bit per list position and
    // read back in order, cheaper than sorting a few hundred positions. The
    // marks cost a word per 64 listed units whatever the hits, which most
    // queries (no enemy near) would pay for nothing.
    const std::size_t words = (m_Entries.size() + 63) / 64;
    if (out.size() <= std::max<std::size_t>(8, words / 4)) {
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return true;
    }
    m_Marks.assign(words, 0);
    for (const int order : out)
        m_Marks[std::size_t(order) / 64] |= std::uint64_t(1) << (order % 64);
    out.clear();
    for (std::size_t word = 0; word < m_Marks.size(); ++word)
        for (std::uint64_t bits = m_Marks[word]; bits != 0; bits &= bits - 1)
            out.push_back(int(word * 64) + std::countr_zero(bits));
    return true;
}

bool BLUnitGrid::FindLoadId(int loadId, BLUnit*& found) const {
    found = nullptr;
    if (!m_bActive || !m_pList || m_pList->size() != m_Entries.size())
        return false;
    if (!m_bLoadIdsMade) {
        m_LoadIds.reserve(m_Entries.size());
        // The first unit of an id wins, as in a walk of the list.
        for (std::size_t i = 0; i < m_Entries.size(); ++i)
            if (const BLUnit* unit = m_Entries[i].Unit)
                m_LoadIds.emplace(unit->m_nLoadId, int(i));
        m_bLoadIdsMade = true;
    }
    const auto it = m_LoadIds.find(loadId);
    if (it == m_LoadIds.end())
        return true;
    BLUnit* unit = m_Entries[std::size_t(it->second)].Unit;
    // An id changed since the filing: the caller walks the list.
    if (unit->m_nLoadId != loadId)
        return false;
    found = unit;
    return true;
}

const std::vector<int>* BLUnitGrid::BunkerOrders() const {
    if (!m_bActive || !m_pList || m_pList->size() != m_Entries.size())
        return nullptr;
    return &m_Bunkers;
}
