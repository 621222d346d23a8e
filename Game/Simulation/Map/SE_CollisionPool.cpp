/*
 * Settles, frame by frame, which units may take which cells of a square grid when their moves
 * collide. AddUnit turns each unit's order into a record, Solve enters the records in the grid and
 * rewrites the Result of those in conflict as a wait, a side step or a yield, and GetUnitResult
 * and RemoveUnit hand the outcome back. The slots own the records while the grid only borrows
 * pointers to them, so a record has to leave its cells before it returns to the shared store. The
 * expected order is AddUnit for the units, then Solve, then reading the results, then Clear.
 */
#include "Simulation/Map/SE_CollisionPool.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Match/BL_Player.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Units/Model/BL_Unit.h"
#include "World/Objects/BL_ChrEntity.h"

namespace {

// In radians, about 94.7 degrees: a little over a quarter turn, so a step in this direction also
// leans slightly backwards.
constexpr float HeadOnTurn = 1.6534699f;
constexpr float QuarterTurn = 1.5707964f;

// The records of the first 500 entries of a frame are made once and reused;
// more are allocated one by one.
struct EntryStore {
    CollisionEntry Block[SECollisionPool::BlockSize];
    std::vector<CollisionEntry*> Free;
    EntryStore() {
        Free.reserve(SECollisionPool::BlockSize);
        // Filled from the end because Take pops from the back, so the first record handed out is
        // Block[0].
        for (int i = SECollisionPool::BlockSize - 1; i >= 0; --i)
            Free.push_back(&Block[i]);
    }
    // std::less orders pointers into unrelated arrays consistently, which the built-in < does not
    // promise; records made with new are compared here too.
    bool Owns(const CollisionEntry* e) const {
        return !std::less<const CollisionEntry*>()(e, Block) &&
               std::less<const CollisionEntry*>()(e, Block + SECollisionPool::BlockSize);
    }
    CollisionEntry* Take() {
        if (Free.empty())
            return new CollisionEntry();
        // A reused record still holds its last unit's flags and result, so it is reset to defaults
        // before it is handed out.
        CollisionEntry* e = Free.back();
        Free.pop_back();
        *e = CollisionEntry();
        return e;
    }
    // Each record may be given back once only: a second time would list it twice in Free, and two
    // units would then share it.
    void Give(CollisionEntry* e) {
        if (Owns(e))
            Free.push_back(e);
        else
            delete e;
    }
};

EntryStore& Store() {
    // Never destroyed: a pool torn down while the program exits (a level
    // held by a static) still gives its entries back to a live store.
    static EntryStore* const store = new EntryStore;
    return *store;
}

// A world coordinate's cell, truncated towards zero; values that are not
// finite or far outside any grid land outside it.
int CellIndex(float value, float size) {
    // Written as a negation so that a NaN size is caught along with zero and negative ones.
    if (!(size > 0.0f))
        return -1;
    const double cell = static_cast<double>(value) / static_cast<double>(size);
    // Checked before the cast, since converting a double outside int's range is undefined. NaN
    // fails "cell > 0" and so takes the negative value.
    if (!std::isfinite(cell) || cell <= -1.0e6 || cell >= 1.0e6)
        return cell > 0 ? 1000000 : -1000000;
    return static_cast<int>(cell);
}

float DistanceXZSquared(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

// Asks a's player about b's number, not the other way round. An entry without a player has no
// allies here.
bool IsAllied(const CollisionEntry* a, const CollisionEntry* b) {
    return a->Player && a->Player->IsAlly(b->PlayerNumber);
}

// False when the id is unknown and also when it belongs to an object that is not a BLUnit.
bool UnitExists(std::uint32_t id) {
    return dynamic_cast<BLUnit*>(BLLoadIdGenerator::Find(id)) != nullptr;
}

std::uint32_t FrameNumber() {
    return g_pBLAI ? static_cast<std::uint32_t>(g_pBLAI->m_iFrameCounter) : 0u;
}

} // namespace

// A negative side becomes 0, which keeps the grid's size from wrapping to a huge count. m_Grid is
// sized from m_iSide, so m_iSide must stay declared before it.
SECollisionPool::SECollisionPool(int side, float cellSizeX, float cellSizeZ,
                                 const BLPathFinder* finder)
    : m_iSide(std::max(side, 0)), m_fCellSizeX(cellSizeX), m_fCellSizeZ(cellSizeZ),
      m_pFinder(finder),
      m_Grid(static_cast<std::size_t>(m_iSide) * static_cast<std::size_t>(m_iSide), nullptr) {}

SECollisionPool::~SECollisionPool() {
    Clear();
}

// The store is shared by all pools, so the number also falls with records that other pools hold.
std::size_t SECollisionPool::FreeBlockRecords() {
    return Store().Free.size();
}

// Slots can be empty, since RemoveUnit leaves such a slot behind when a unit is taken out twice.
// The grid is wiped as well, because its pointers would otherwise lead to records already back in
// the store.
void SECollisionPool::Clear(int) {
    for (const Slot& slot : m_Slots)
        if (slot.Entry)
            Store().Give(slot.Entry);
    m_Slots.clear();
    m_bSorted = true;
    std::fill(m_Grid.begin(), m_Grid.end(), nullptr);
    m_bCellsWritten = false;
}

void SECollisionPool::GiveBack(CollisionEntry* entry) {
    // Cells first: once in the store, the record can be handed to another unit, and cells still
    // pointing at it would then report that unit.
    ForgetCells(entry);
    Store().Give(entry);
}

// Sorting is put off until a lookup needs it, so a run of AddUnit calls costs one sort. The same
// pass drops empty slots and merges live duplicates: live slots (7, A) and (7, B) become (7, B),
// and A goes back to the store.
void SECollisionPool::SortSlots() const {
    if (m_bSorted)
        return;
    m_bSorted = true;
    // Stable: of two live slots of an id the one added later comes later.
    std::stable_sort(m_Slots.begin(), m_Slots.end(),
                     [](const Slot& a, const Slot& b) { return a.Id < b.Id; });
    // A unit registers once a frame; a second registration replaces the
    // first. Deferred here only while no cell holds a record (AddUnit).
    Slot* kept = nullptr;
    // Compacts in place. out never passes i, so a write lands only on slots already read, and kept
    // stays valid because the vector does not change size inside the loop.
    std::size_t out = 0;
    for (std::size_t i = 0; i < m_Slots.size(); ++i) {
        Slot slot = m_Slots[i];
        if (!slot.Entry)
            continue;
        if (!slot.Removed) {
            if (kept && kept->Id == slot.Id) {
                Store().Give(kept->Entry);
                kept->Entry = slot.Entry;
                continue;
            }
            m_Slots[out] = slot;
            kept = &m_Slots[out++];
            continue;
        }
        // A removed slot is kept beside a live one of the same id, so its result can still be
        // read.
        m_Slots[out++] = slot;
    }
    m_Slots.resize(out);
}

// The pointer leads into m_Slots and holds only until the next push_back or sort. An id can have a
// live and a removed slot, hence the walk over the run of equal ids.
SECollisionPool::Slot* SECollisionPool::FindSlot(std::uint32_t id, bool removed) const {
    SortSlots();
    auto it = std::lower_bound(m_Slots.begin(), m_Slots.end(), id,
                               [](const Slot& slot, std::uint32_t key) { return slot.Id < key; });
    for (; it != m_Slots.end() && it->Id == id; ++it)
        if (it->Entry && it->Removed == removed)
            return &*it;
    return nullptr;
}

std::size_t SECollisionPool::EntryCount() const {
    SortSlots();
    return static_cast<std::size_t>(std::count_if(
        m_Slots.begin(), m_Slots.end(), [](const Slot& s) { return s.Entry && !s.Removed; }));
}

bool SECollisionPool::IsMoving(const CollisionEntry& e) {
    return (e.Result.Kind == 1 || e.Result.Kind == 2) &&
           e.Motion.x * e.Motion.x + e.Motion.z * e.Motion.z > 0.00001f;
}

// Only infantry and vehicles outside stasis take part, and infantry must also be targetable. Other
// units get no record, so GetUnitResult answers 0 for them.
void SECollisionPool::AddUnit(const BLOrderRecord& request, BLUnit* unit) {
    if (!unit ||
        (unit->m_iUnitKind != BLUnitKind::Infantry && unit->m_iUnitKind != BLUnitKind::Vehicle))
        return;
    if ((unit->m_iUnitKind == BLUnitKind::Infantry && !unit->IsTargetable()) || unit->IsInStasis())
        return;
    const std::uint32_t id = static_cast<std::uint32_t>(unit->m_nLoadId);
    CollisionEntry* e = Store().Take();
    e->Id = id;
    e->Request = request;
    // Result starts as a copy of the order, so a move that meets no conflict comes out of Solve
    // unchanged.
    e->Result = request;
    e->Position = unit->GetPosition();
    if (request.Kind == 1 || request.Kind == 2)
        e->Motion = request.Point - e->Position;
    // -1 stands for no footprint: Solve skips the record and it takes no cells. 0 is a single
    // cell.
    e->Footprint = unit->m_bFootprintEnabled ? unit->m_iFootprintRadius : -1;
    e->Player = unit->m_pPlayer;
    e->PlayerNumber = unit->m_iPlayer;
    e->UnitKind = unit->m_iUnitKind;
    e->WalkAnywhere = unit->m_bWalkAnywhere;
    if (IsMoving(*e)) {
        // SideStep uses the destination to choose the side that brings the unit nearer to it.
        if (!unit->m_Path.empty())
            e->Destination = unit->m_Path.front();
        else if (unit->m_pModel)
            e->Destination = unit->m_pModel->m_vMoveTarget;
    } else {
        e->Motion = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        e->Destination = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        e->Result.Kind = 0;
    }
    // Registering again after the solve: the first record leaves its cells
    // now (before it, no cell holds a record and the sort drops it).
    if (m_bCellsWritten) {
        // The new record takes over the slot of the same id, so the order of the slots is
        // undisturbed.
        if (Slot* old = FindSlot(id, false)) {
            GiveBack(old->Entry);
            old->Entry = e;
            return;
        }
    }
    // Units register in the list's order, which is mostly the ids' order.
    if (m_bSorted && !m_Slots.empty() && m_Slots.back().Id >= id)
        m_bSorted = false;
    m_Slots.push_back({id, false, e});
}

void SECollisionPool::ForgetCells(const CollisionEntry* entry) {
    // Before the solve pass no cell holds an entry: nothing to look for.
    if (!m_bCellsWritten)
        return;
    // The whole grid is searched, since a record can stand both around its position and around its
    // result point.
    std::replace(m_Grid.begin(), m_Grid.end(), const_cast<CollisionEntry*>(entry),
                 static_cast<CollisionEntry*>(nullptr));
}

// A live record is preferred to a removed one. 0 means either that the unit is unknown or that it
// stands still.
int SECollisionPool::GetUnitResult(const BLUnit* unit) const {
    if (!unit)
        return 0;
    const std::uint32_t id = static_cast<std::uint32_t>(unit->m_nLoadId);
    const Slot* slot = FindSlot(id, false);
    if (!slot)
        slot = FindSlot(id, true);
    return slot ? slot->Entry->Result.Kind : 0;
}

// The record is only marked, not released: its cells stay taken and GetUnitResult still finds it
// until Clear. When false is returned, result is left as it was.
bool SECollisionPool::RemoveUnit(const BLUnit* unit, BLOrderRecord& result) {
    if (!unit)
        return false;
    const std::uint32_t id = static_cast<std::uint32_t>(unit->m_nLoadId);
    Slot* live = FindSlot(id, false);
    if (!live)
        return false;
    result = live->Entry->Result;
    // Taken out twice in a frame: the later one is kept.
    if (Slot* old = FindSlot(id, true)) {
        GiveBack(old->Entry);
        old->Entry = nullptr;
    }
    live->Removed = true;
    return true;
}

const CollisionEntry* SECollisionPool::Find(std::uint32_t id) const {
    const Slot* slot = FindSlot(id, false);
    return slot ? slot->Entry : nullptr;
}

CollisionEntry* SECollisionPool::Find(std::uint32_t id) {
    const Slot* slot = FindSlot(id, false);
    return slot ? slot->Entry : nullptr;
}

bool SECollisionPool::IsCellTakenByOther(int column, int row, std::uint32_t id) const {
    const std::int64_t at = EntryIdAt(column, row);
    return at >= 0 && static_cast<std::uint32_t>(at) != id;
}

// The wider signed type keeps -1, for an empty cell or one outside the grid, apart from every
// 32-bit id.
std::int64_t SECollisionPool::EntryIdAt(int column, int row) const {
    if (column < 0 || row < 0 || column >= m_iSide || row >= m_iSide)
        return -1;
    const CollisionEntry* e = m_Grid[static_cast<std::size_t>(column + row * m_iSide)];
    return e ? static_cast<std::int64_t>(e->Id) : -1;
}

// column and row are written even when the answer is false, which lets callers apply limits of
// their own.
bool SECollisionPool::CellOf(const D3DXVECTOR3& point, int& column, int& row) const {
    column = CellIndex(point.x, m_fCellSizeX);
    row = CellIndex(point.z, m_fCellSizeZ);
    return column >= 0 && row >= 0 && column < m_iSide && row < m_iSide;
}

bool SECollisionPool::HasCells(const CollisionEntry* a) const {
    return a->Footprint >= 0 && !a->WalkAnywhere;
}

// Units with a footprint above 0 conflict with everyone. Two single-cell units conflict only when
// both have players and are not allied, so small friends may share a cell.
bool SECollisionPool::Occupies(const CollisionEntry* a, const CollisionEntry* other) const {
    if (!other || other == a)
        return false;
    if (a->Footprint > 0 || other->Footprint > 0)
        return true;
    return a->Player && other->Player && !IsAllied(a, other);
}

// Covers the square of 2r + 1 cells around the point: footprint 1 at column 10 spans columns 9 to
// 11. Write and Erase change the cells without asking who holds them and return null; with neither
// flag it returns the first entry in conflict.
CollisionEntry* SECollisionPool::VisitCells(CollisionEntry* a, const D3DXVECTOR3& point,
                                            int flags) {
    if (!HasCells(a))
        return nullptr;
    if (flags & Write)
        m_bCellsWritten = true;
    const int column = CellIndex(point.x, m_fCellSizeX);
    const int row = CellIndex(point.z, m_fCellSizeZ);
    const long long r = a->Footprint;
    // The square is clipped to the grid. One that lies wholly outside gives a start beyond its
    // end, and the loops do not run.
    const int j0 = static_cast<int>(std::max<long long>(row - r, 0));
    const int j1 = static_cast<int>(std::min<long long>(row + r, m_iSide - 1LL));
    const int i0 = static_cast<int>(std::max<long long>(column - r, 0));
    const int i1 = static_cast<int>(std::min<long long>(column + r, m_iSide - 1LL));
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) {
            CollisionEntry*& cell = m_Grid[static_cast<std::size_t>(i + j * m_iSide)];
            if (flags & Write)
                cell = a;
            else if (flags & Erase)
                cell = nullptr;
            else if (Occupies(a, cell))
                return cell;
        }
    return nullptr;
}

void SECollisionPool::YieldSmallUnit(CollisionEntry* small, const CollisionEntry* large) {
    VisitCells(small, small->Position, Erase);
    small->Result.Kind = 5;
    // An ally walks off to a free place; an enemy is run over.
    small->Result.Value = IsAllied(large, small) ? 1.0f : 0.0f;
}

// A conflict at the result point is returned at once for Resolve to settle. One at the present
// position is first tried as a yield, if exactly one of the two is a single-cell unit, and is
// logged only after that.
CollisionEntry* SECollisionPool::MakeSolution_MarkUnit(CollisionEntry* a, int flags) {
    const bool writing = (flags & (Write | Erase)) != 0;
    // Each yield clears cells; a yield that frees nothing (the small unit was
    // written elsewhere) ends in the report below instead of looping.
    for (int round = 0;; ++round) {
        // A unit that is not moving has no result point to test, so with AtResult alone the call
        // does nothing for it.
        if ((flags & AtResult) && IsMoving(*a)) {
            CollisionEntry* found = VisitCells(a, a->Result.Point, flags);
            if (!writing && found)
                return found;
        }
        if (!(flags & AtPosition))
            return nullptr;
        CollisionEntry* b = VisitCells(a, a->Position, flags);
        if (writing || !b)
            return nullptr;
        if ((a->Footprint == 0) != (b->Footprint == 0) && round < 4) {
            if (a->Footprint == 0)
                YieldSmallUnit(a, b);
            else
                YieldSmallUnit(b, a);
            // Settled keeps later turns of Solve from changing either outcome.
            a->Flags |= Settled;
            b->Flags |= Settled;
            continue;
        }
        int column = 0, row = 0;
        CellOf(a->Position, column, row);
        BL_Util::GetPathLog().Error(
            "SECollisionPool::MakeSolution_MarkUnit unit on unit collision detected ! unit with "
            "m_id=%u is on the place of unit m_id=%u; cell position near = %i,%i; iteration "
            "number %u",
            a->Id, b->Id, column, row, FrameNumber());
        return b;
    }
}

void SECollisionPool::Solve() {
    // The first pass enters every unit where it stands, so the second can test each move against
    // all of them. In the second, a move also meets the points claimed earlier in the pass, which
    // favours lower ids.
    for (int pass = 0; pass < 2; ++pass) {
        const int where = pass == 0 ? AtPosition : AtResult;
        SortSlots();
        // By index: nothing in the pass registers a unit, and a slot stays
        // where it is while it is looked up.
        for (std::size_t i = 0; i < m_Slots.size(); ++i) {
            if (!m_Slots[i].Entry || m_Slots[i].Removed)
                continue;
            CollisionEntry* a = m_Slots[i].Entry;
            if ((a->Flags & Settled) || a->Footprint == -1)
                continue;
            if (CollisionEntry* b = MakeSolution_MarkUnit(a, where))
                Resolve(a, b);
            // Runs after Resolve whatever it decided. If the unit now waits or steps aside it no
            // longer counts as moving, and the second pass writes nothing here; otherwise it
            // claims its result cells.
            MakeSolution_MarkUnit(a, where + Write);
        }
    }
}

// The value is drawn at random between the limits, so units stopped in the same frame rarely get
// the same one.
void SECollisionPool::Wait(CollisionEntry* e, float low, float high) {
    e->Result.Kind = 3;
    e->Result.Value = Zelkor::ZK.Math.GetRandomMinMax(low, high);
    e->Flags |= Settled;
}

void SECollisionPool::Resolve(CollisionEntry* a, CollisionEntry* b) {
    if (!IsMoving(*a))
        return;
    // A large unit moving onto a small enemy keeps its order, and the small one yields with value
    // 0, as in YieldSmallUnit. Allies go on to the rules below.
    if (a->Footprint >= 1 && b->Footprint == 0) {
        if (!UnitExists(a->Id) || !UnitExists(b->Id))
            return;
        if (!IsAllied(a, b)) {
            a->Flags |= Settled;
            b->Result.Kind = 5;
            b->Result.Value = 0.0f;
            return;
        }
    }
    if (IsMoving(*b)) {
        D3DXVECTOR2 ma(a->Motion.x, a->Motion.z), mb(b->Motion.x, b->Motion.z);
        D3DXVec2Normalize(&ma, &ma);
        D3DXVec2Normalize(&mb, &mb);
        // Rounding can push the product just past 1 or -1, where acos would give NaN, hence the
        // clamp.
        const float dot = std::clamp(ma.x * mb.x + ma.y * mb.y, -1.0f, 1.0f);
        // More than a quarter turn apart means the two come towards each other: motions (1, 0) and
        // (-1, 0) give -1 and an angle of pi. b waits while a goes round it.
        if (std::acos(dot) > QuarterTurn) {
            Wait(b, 1.7f, 2.3f);
            SideStep(a, b, HeadOnTurn, false);
            return;
        }
        // The rays a.Position + s a.Motion and b.Position + t b.Motion.
        const float det = a->Motion.x * -b->Motion.z - a->Motion.z * -b->Motion.x;
        bool meet = false;
        // A determinant near zero means parallel motions, which never count as meeting. Otherwise,
        // a at (0, 0) moving (1, 0) and b at (2, -2) moving (0, 1) give det = -1, s = 2 and t = 2:
        // both positive, so they meet ahead at (2, 0).
        if (std::fabs(det) >= 1e-6f) {
            const float dx = b->Position.x - a->Position.x, dz = b->Position.z - a->Position.z;
            const float s = (dx * -b->Motion.z - dz * -b->Motion.x) / det;
            const float t = (a->Motion.x * dz - a->Motion.z * dx) / det;
            meet = s > 0.0f && t > 0.0f;
        }
        if (meet) {
            // On crossing courses b waits and a turns away from it. If the courses do not cross
            // ahead, a alone waits, for a shorter time, and b goes on.
            Wait(b, 1.5f, 2.1f);
            SideStep(a, b, QuarterTurn, true);
        } else {
            Wait(a, 0.2f, 0.5f);
        }
        return;
    }
    SideStep(a, b, QuarterTurn, false);
}

bool SECollisionPool::IsStepPossible(CollisionEntry* a, const D3DXVECTOR3& point) {
    int column = 0, row = 0;
    CellOf(point, column, row);
    // Units other than infantry must keep their centre off the outermost row and column of the
    // grid.
    const int margin = a->UnitKind == BLUnitKind::Infantry ? 0 : 1;
    if (column < margin || row < margin || column >= m_iSide - margin || row >= m_iSide - margin)
        return false;
    if (m_pFinder &&
        !m_pFinder->IsCellPassable(row, column, a->UnitKind == BLUnitKind::Vehicle ? 1 : 0))
        return false;
    if (VisitCells(a, point, 0) == nullptr)
        return true;
    // A wide unit that already stands in another's cells (a turning vehicle
    // in a crowd) could never step out of them by the test above, and would
    // wait and ask for paths for ever: a step that only shares cells with
    // units it overlaps already, and fewer of them, is one out of the crowd.
    std::vector<const CollisionEntry*> atStart, atStep;
    // Both counts are of shared cells, not of units. Going from 4 cells to 2 passes, while 4 to 4
    // is refused, as is any overlap for a unit that stood clear before.
    const int before = OccupiedCells(a, a->Position, atStart);
    const int after = OccupiedCells(a, point, atStep);
    if (before == 0 || after >= before)
        return false;
    // A step that would touch a unit not overlapped at the start is refused, even if it shares
    // fewer cells in all.
    return std::all_of(atStep.begin(), atStep.end(), [&atStart](const CollisionEntry* e) {
        return std::find(atStart.begin(), atStart.end(), e) != atStart.end();
    });
}

// Walks the same clipped square as VisitCells but goes on past the first conflict. Each other unit
// is listed once, however many of its cells are shared.
int SECollisionPool::OccupiedCells(CollisionEntry* a, const D3DXVECTOR3& point,
                                   std::vector<const CollisionEntry*>& others) {
    if (!HasCells(a))
        return 0;
    const int column = CellIndex(point.x, m_fCellSizeX);
    const int row = CellIndex(point.z, m_fCellSizeZ);
    const long long r = a->Footprint;
    int count = 0;
    for (long long j = std::max<long long>(row - r, 0);
         j <= std::min<long long>(row + r, m_iSide - 1LL); ++j)
        for (long long i = std::max<long long>(column - r, 0);
             i <= std::min<long long>(column + r, m_iSide - 1LL); ++i) {
            const CollisionEntry* cell = m_Grid[static_cast<std::size_t>(i + j * m_iSide)];
            if (!Occupies(a, cell))
                continue;
            ++count;
            if (std::find(others.begin(), others.end(), cell) == others.end())
                others.push_back(cell);
        }
    return count;
}

void SECollisionPool::SideStep(CollisionEntry* a, CollisionEntry* b, float turn, bool awayFromB) {
    const float c1 = std::cos(turn), s1 = std::sin(turn);
    // The full circle less the turn is the same turn to the other side: for a quarter turn, motion
    // (1, 0) gives d1 = (0, 1) and d2 = (0, -1).
    const float other = 2.0f * D3DX_PI - turn;
    const float c2 = std::cos(other), s2 = std::sin(other);
    const D3DXVECTOR3 d1(c1 * a->Motion.x - s1 * a->Motion.z, 0.0f,
                         c1 * a->Motion.z + s1 * a->Motion.x);
    const D3DXVECTOR3 d2(c2 * a->Motion.x - s2 * a->Motion.z, 0.0f,
                         c2 * a->Motion.z + s2 * a->Motion.x);
    // Picks only which side is tried first, the one farther from b or the one nearer the
    // destination; the other remains as the second candidate. A tie goes to d1.
    bool second;
    if (awayFromB)
        second = DistanceXZSquared(a->Position + d2, b->Position) >
                 DistanceXZSquared(a->Position + d1, b->Position);
    else
        second = DistanceXZSquared(a->Position + d2, a->Destination) <
                 DistanceXZSquared(a->Position + d1, a->Destination);
    const D3DXVECTOR3 candidates[2] = {second ? d2 : d1, second ? d1 : d2};
    // One cell more than b's footprint, and every cell on the way must pass: a footprint of 2
    // needs three free steps in a row.
    const int steps = std::max(b->Footprint, 0) + 1;
    for (const D3DXVECTOR3& candidate : candidates) {
        D3DXVECTOR3 u = candidate;
        D3DXVec3Normalize(&u, &u);
        bool passed = true;
        for (int k = 1; k <= steps && passed; ++k) {
            a->Result.Kind = 4;
            a->Result.Point = a->Position + u * (static_cast<float>(k) * m_fCellSizeX);
            a->Result.Point.y = a->Position.y;
            passed = IsStepPossible(a, a->Result.Point);
        }
        if (passed) {
            // Written here because Kind 4 does not count as moving, so the write at the end of
            // Solve's second pass would skip this point.
            VisitCells(a, a->Result.Point, Write);
            a->Flags |= Settled;
            return;
        }
    }
    // Both sides failed: Wait replaces the Kind 4 left by the attempts, while Result.Point still
    // holds the last point tried.
    Wait(a, 0.3f, 0.6f);
    a->Result.Blocked = true;
}
