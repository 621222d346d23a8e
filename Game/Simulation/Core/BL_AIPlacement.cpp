// The logic core's spatial questions on the walkable grid and the unit list:
// free places near a wished point, taken squares, unit marks on the search
// grids before a search, units within a radius, group centres and the
// infantry that steps away from a passing shot.
#include <algorithm>
#include <cmath>
#include <limits>

#include "Foundation/Base/BL_UnitRoster.h"
#include "Simulation/Match/BL_MissionCalls.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_BuildPlacePoint.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Map/SE_CollisionPool.h"
#include "System/Win32.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Model/BL_UnitGrid.h"
#include "Units/Types/BL_BuildingUnit.h"
#include "World/Objects/BL_ChrEntity.h"
#include "Simulation/Core/BL_GroundHeight.h"

namespace {

// A coordinate's cell, truncated towards zero; not finite or far off the
// grid lands far outside it.
int CellIndex(float value, float size) {
    if (!(size > 0.0f))
        return -1000000;
    const double cell = static_cast<double>(value) / static_cast<double>(size);
    if (!std::isfinite(cell) || cell <= -1.0e6 || cell >= 1.0e6)
        return cell > 0 ? 1000000 : -1000000;
    return static_cast<int>(cell);
}

const BLUnitRoster::UnitList& Units() {
    static const BLUnitRoster::UnitList none;
    return g_pUnitRoster ? g_pUnitRoster->m_Units : none;
}

bool IsAlive(const BLUnit* u) {
    return u->m_bAlive && u->m_iDeadState == 0;
}

float Distance3(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const D3DXVECTOR3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

BLProcessWorker* Worker() {
    return g_pBLGameProcess ? g_pBLGameProcess->m_pWorker : nullptr;
}

} // namespace

D3DXVECTOR3 BLAI::CellCentre(int column, int row) const {
    const BLPathFinder& f = *m_pPathFinder;
    const float x = (static_cast<float>(column) + 0.5f) * f.m_fCellSizeX;
    const float z = (static_cast<float>(row) + 0.5f) * f.m_fCellSizeZ;
    return {x, BLGroundHeight::At(x, z), z};
}

bool BLAI::IsNeighbourhoodPassable(float x, float z, float step) const {
    for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j)
            if (!m_pPathFinder->IsPointPassable(D3DXVECTOR3(x + static_cast<float>(i) * step, 0.0f,
                                                            z + static_cast<float>(j) * step),
                                                0))
                return false;
    return true;
}

bool BLAI::IsPlaceTaken(int radius, int row, BLUnit* unit, int column, bool refreshMarks,
                        bool gridTest) {
    if (refreshMarks)
        MarkUnitsOnGrid(unit);
    if (radius < 0)
        return false;
    const BLPathFinder& f = *m_pPathFinder;
    const std::int64_t own = unit ? static_cast<std::int64_t>(unit->m_nLoadId) : -1;
    const long long r = radius;
    // With the grid test a square leaving the grid is taken whatever its cells hold.
    if (gridTest &&
        (column - r < 0 || row - r < 0 || column + r >= f.m_iWidth || row + r >= f.m_iHeight))
        return true;
    const long long j0 = std::max<long long>(row - r, 0),
                    j1 = std::min<long long>(row + r, f.m_iHeight - 1LL);
    const long long i0 = std::max<long long>(column - r, 0),
                    i1 = std::min<long long>(column + r, f.m_iWidth - 1LL);
    for (long long j = j0; j <= j1; ++j)
        for (long long i = i0; i <= i1; ++i) {
            const int ci = static_cast<int>(i), cj = static_cast<int>(j);
            if (gridTest && f.StandingMark(ci, cj) != 0)
                return true;
            if (m_pCollisionPool) {
                const std::int64_t id = m_pCollisionPool->EntryIdAt(ci, cj);
                if (id >= 0 && id != own)
                    return true;
            }
        }
    return false;
}

D3DXVECTOR3 BLAI::GetWalkablePointWithColl(BLUnit* unit, const D3DXVECTOR3& point, bool randomise) {
    return FindFreePoint(unit, point, randomise, {});
}

D3DXVECTOR3 BLAI::GetWalkablePointAvoiding(BLUnit* unit, const D3DXVECTOR3& point,
                                           const std::vector<PromisedPlace>& promised) {
    return FindFreePoint(unit, point, false, promised);
}

D3DXVECTOR3 BLAI::FindFreePoint(BLUnit* unit, const D3DXVECTOR3& point, bool randomise,
                                const std::vector<PromisedPlace>& promised) {
    BLPathFinder& f = *m_pPathFinder;
    if (f.m_iWidth <= 0 || f.m_iHeight <= 0)
        return point; // no level map: nothing to keep the unit from
    const int r = unit ? unit->GetFootprintRadius() : -1;
    const int column = CellIndex(point.x, f.m_fCellSizeX);
    const int row = CellIndex(point.z, f.m_fCellSizeZ);
    const int half = std::max(r, 0);
    const bool squareInside = column - half >= 0 && row - half >= 0 && column + half < f.m_iWidth &&
                              row + half < f.m_iHeight;
    // Most searches end within a few rings: only the units that can reach
    // those are marked, and the reach doubles whenever a ring needs more. In
    // a crowd searches often pass the first rings, and marking every unit
    // then made each search cost as much as the whole list.
    // Marking may start the marks afresh: the promised squares go on after it.
    const auto markPromised = [&f, &promised] {
        for (const PromisedPlace& place : promised) {
            const int c = CellIndex(place.Point.x, f.m_fCellSizeX);
            const int w = CellIndex(place.Point.z, f.m_fCellSizeZ);
            const int size = std::max(place.Radius, 0);
            f.MarkStandingRect(c - size, w - size, c + size, w + size);
        }
    };
    int marked = MarkUnitsNear(unit, point, half + 1 + NearRings);
    markPromised();
    if (!IsPlaceTaken(r, row, unit, column, false, true) && squareInside) {
        if ((unit && unit->m_bWalkAnywhere) || f.IsCellPassable(row, column, r))
            return point;
    }
    int tested = 0;
    for (int k = 0;; ++k) {
        bool reversed = false;
        if (randomise)
            reversed = (Platform::WinRand() & 1) == 0;
        const int side = 2 * k + 3;
        // Ring k's squares read cells up to k + 1 + half from the point's cell.
        if (k + 1 + half > marked) {
            marked = WidenUnitMarks(unit, point, std::max(k + 1 + half, 2 * marked));
            markPromised();
        }
        // Start corner and the four walking directions (column, row).
        int c = reversed ? column + 1 + k : column - 1 - k;
        int w = reversed ? row - 1 - k : row + 1 + k;
        static constexpr int Forward[4][2] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
        for (int s = 0; s < 4; ++s) {
            const int dc = reversed ? -Forward[s][0] : Forward[s][0];
            const int dw = reversed ? -Forward[s][1] : Forward[s][1];
            for (int n = 0; n < side; ++n) {
                if (n > 0) {
                    c += dc;
                    w += dw;
                }
                if (tested >= 19999) {
                    BL_Util::GetPathLog().Error(
                        "BLAI::GetWalkablePointWithColl Impossible to place unit after 20000 "
                        "steps, return 0,0,0 point !");
                    return {0.0f, 0.0f, 0.0f};
                }
                ++tested;
                if (c >= 0 && w >= 0 && c < f.m_iWidth && w < f.m_iHeight &&
                    f.IsCellPassable(w, c, r) && !IsPlaceTaken(r, w, unit, c, false, true))
                    return CellCentre(c, w);
            }
        }
    }
}

bool BLAI::FindFreePlaceNear(BLUnit* unit, const D3DXVECTOR3& point, float reach,
                             BLUnitState* stateOut) {
    if (!unit)
        return false;
    const BLPathFinder& f = *m_pPathFinder;
    const D3DXVECTOR3 at = unit->GetPosition();
    long long x0, z0, x1, z1;
    if (unit->m_FixedFootprint[0] >= 0) {
        x0 = unit->m_FixedFootprint[0];
        z0 = unit->m_FixedFootprint[1];
        x1 = unit->m_FixedFootprint[2];
        z1 = unit->m_FixedFootprint[3];
    } else {
        const long long c = CellIndex(at.x, f.m_fCellSizeX);
        const long long w = CellIndex(at.z, f.m_fCellSizeZ);
        const long long h = unit->GetFootprintRadius();
        x0 = c - h;
        z0 = w - h;
        x1 = c + h;
        z1 = w + h;
    }
    const long long n = static_cast<long long>(reach);
    const long long c = CellIndex(point.x, f.m_fCellSizeX);
    const long long w = CellIndex(point.z, f.m_fCellSizeZ);
    if (c < x0 - n || c > x1 + n || w < z0 - n || w > z1 + n)
        return false;
    if (stateOut)
        *stateOut = unit->m_iUnitState;
    return true;
}

bool BLAI::IsSegmentWalkable(BLUnitKind unitKind) const {
    std::vector<PathCell> cells;
    for (std::size_t i = 1; i < m_WalkPoints.size(); ++i) {
        SegmentCells({m_WalkPoints[i - 1].x, m_WalkPoints[i - 1].z},
                     {m_WalkPoints[i].x, m_WalkPoints[i].z}, cells);
        if (!m_pPathFinder->IsPathPassable(cells, unitKind, true))
            return false;
    }
    return true;
}

void BLAI::MarkNearbyUnitsOnGrid(BLUnit* unit) {
    if (!unit || unit->m_bWalkAnywhere)
        return;
    BLPathFinder& f = *m_pPathFinder;
    f.ClearMarks();
    BLProcessWorker* worker = Worker();
    if (worker)
        worker->Lock();
    const D3DXVECTOR3 at = unit->GetPosition();
    auto mark = [&](const BLUnit* u) {
        if (u->m_bWalkAnywhere || !u->m_bPlaced)
            return;
        // Most units stand far off: the distance goes before the other tests.
        const int sum = unit->GetFootprintRadius() + u->GetFootprintRadius();
        if (Distance3(at, u->GetPosition()) >= static_cast<float>(sum + 4) * m_fCellDiagonal)
            return;
        if (!IsAlive(u) || u->IsInStasis() || !unit->IsBlockedBy(u))
            return;
        bool blocks = false;
        if (unit->m_iUnitKind == BLUnitKind::Infantry)
            blocks = u->m_iUnitKind != BLUnitKind::Infantry || u->IsEnemy(unit);
        else if (unit->m_iUnitKind == BLUnitKind::Vehicle)
            blocks = u->m_iUnitKind == BLUnitKind::Vehicle ||
                     (u->m_iUnitKind == BLUnitKind::Infantry && unit->m_pPlayer &&
                      unit->m_pPlayer->IsAlly(u->m_iPlayer));
        if (!blocks)
            return;
        const D3DXVECTOR3 p = u->GetPosition();
        const int c = CellIndex(p.x, f.m_fCellSizeX);
        const int w = CellIndex(p.z, f.m_fCellSizeZ);
        f.MarkSearchRect(c - sum, w - sum, c + sum, w + sum, false);
    };
    // Where the unit grid files the list only the units whose own footprint
    // can reach are asked (marks do not depend on the order); a search for
    // each of thousands of units would otherwise walk them all, and a reach
    // of the widest footprint for every unit asked a crowd's soldiers from
    // as far as a factory's.
    const BLUnitGrid& grid = BLUnitGrid::Instance();
    bool visited = false;
    if (grid.Files(Units()) && grid.MaxFootprintRadius() >= 0 && m_fCellDiagonal > 0.0f) {
        BLUnitGrid::Reach reach;
        reach.Fixed =
            static_cast<float>(std::max(unit->GetFootprintRadius(), 0) + 4) * m_fCellDiagonal;
        reach.PerFootprint = m_fCellDiagonal;
        visited = grid.Visit(at.x, at.z, reach, BLUnitGrid::AllPlayers, [&](int order) {
            mark(grid.UnitAt(order));
            return false;
        });
    }
    if (!visited)
        for (BLUnit* u : Units())
            mark(u);
    if (worker)
        worker->Unlock();
}

void BLAI::MarkUnitOnGrid(BLUnit* unit, bool free) {
    if (!unit)
        return;
    BLPathFinder& f = *m_pPathFinder;
    const int r = unit->GetFootprintRadius();
    if (r < 0)
        return;
    const D3DXVECTOR3 p = unit->GetPosition();
    const int c = CellIndex(p.x, f.m_fCellSizeX);
    const int w = CellIndex(p.z, f.m_fCellSizeZ);
    f.MarkSearchRect(c - r, w - r, c + r, w + r, free);
}

namespace {

// Whether u's footprint stands in the way of a place search for unit: placed
// with a footprint, alive (a vehicle's wreck too), not a building, not in
// stasis, and neither unit nor one of its squad. A unit out of play (carried
// in a transport) stands nowhere: riding on its carrier's place, it would
// make the carrier's own place taken, and the carrier would move off again
// each time it stops, for good.
bool StandsInTheWay(const BLUnit* u, const BLUnit* unit) {
    if (!u->m_bFootprintEnabled || u->m_iFootprintRadius < 0 || !u->m_bPlaced ||
        u->GetOwnership() == BLOwnership::Outside)
        return false;
    if (!(IsAlive(u) || u->m_iUnitKind == BLUnitKind::Vehicle) || u == unit ||
        u->m_iUnitKind == BLUnitKind::Building || u->m_iUnitKind == BLUnitKind::Bunker ||
        u->IsInStasis())
        return false;
    return !(unit && unit->m_pSquad && u->m_pSquad == unit->m_pSquad);
}

void MarkStanding(BLPathFinder& f, const BLUnit* u) {
    const D3DXVECTOR3 p = u->GetPosition();
    const int c = CellIndex(p.x, f.m_fCellSizeX);
    const int w = CellIndex(p.z, f.m_fCellSizeZ);
    const int r = u->m_iFootprintRadius;
    f.MarkStandingRect(c - r, w - r, c + r, w + r);
}

} // namespace

void BLAI::MarkUnitsOnGrid(BLUnit* unit) {
    BLPathFinder& f = *m_pPathFinder;
    f.ClearStandingMarks();
    for (BLUnit* u : Units())
        if (StandsInTheWay(u, unit))
            MarkStanding(f, u);
}

int BLAI::MarkUnitsNear(BLUnit* unit, const D3DXVECTOR3& point, int reach) {
    m_pPathFinder->ClearStandingMarks();
    return WidenUnitMarks(unit, point, reach);
}

int BLAI::WidenUnitMarks(BLUnit* unit, const D3DXVECTOR3& point, int reach) {
    BLPathFinder& f = *m_pPathFinder;
    const BLUnitGrid& grid = BLUnitGrid::Instance();
    const int widest = grid.MaxFootprintRadius();
    if (grid.Files(Units()) && widest >= 0 && reach >= 0 && m_fCellDiagonal > 0.0f) {
        const int column = CellIndex(point.x, f.m_fCellSizeX);
        const int row = CellIndex(point.z, f.m_fCellSizeZ);
        // A reach that covers the whole grid holds for every cell a search reads.
        const bool whole = static_cast<long long>(column) - reach <= 0 &&
                           static_cast<long long>(row) - reach <= 0 &&
                           static_cast<long long>(column) + reach >= f.m_iWidth - 1LL &&
                           static_cast<long long>(row) + reach >= f.m_iHeight - 1LL;
        // A footprint of r cells reaching the cells within reach of the
        // point's cell lies within reach + r cells of it; two cells more cover
        // the cell rounding (truncation makes the cells at 0 twice as wide).
        BLUnitGrid::Reach distance;
        distance.Fixed = static_cast<float>(reach + 2) * m_fCellDiagonal;
        distance.PerFootprint = m_fCellDiagonal;
        // A mark's value is its cell's alone, so marking a unit again leaves
        // the marks as they were: a wider reach only adds the units it gains.
        // A grid that cannot answer visits nothing: all units are marked then.
        if (grid.Visit(point.x, point.z, distance, BLUnitGrid::AllPlayers, [&](int order) {
                const BLUnit* u = grid.UnitAt(order);
                if (StandsInTheWay(u, unit))
                    MarkStanding(f, u);
                return false;
            }))
            return whole ? std::numeric_limits<int>::max() : reach;
    }
    MarkUnitsOnGrid(unit);
    return std::numeric_limits<int>::max();
}

bool BLAI::IsOverlappingUnits(BLUnit* unit) const {
    if (!unit)
        return false;
    const BLPathFinder& f = *m_pPathFinder;
    const D3DXVECTOR3 p = unit->GetPosition();
    const long long c = CellIndex(p.x, f.m_fCellSizeX);
    const long long w = CellIndex(p.z, f.m_fCellSizeZ);
    for (BLUnit* u : Units()) {
        if (u == unit || !u->m_bPlaced || !IsAlive(u) || !u->m_bFootprintEnabled ||
            u->m_iFootprintRadius < 0)
            continue;
        long long g = unit->GetFootprintRadius();
        long long h = u->m_iFootprintRadius;
        if (u->m_iUnitKind == BLUnitKind::Building || u->m_iUnitKind == BLUnitKind::Bunker) {
            g += unit->m_iBorderWidth;
            h += u->m_iBorderWidth;
        }
        const D3DXVECTOR3 q = u->GetPosition();
        const long long uc = CellIndex(q.x, f.m_fCellSizeX);
        const long long uw = CellIndex(q.z, f.m_fCellSizeZ);
        if (std::llabs(uc - c) <= g + h && std::llabs(uw - w) <= g + h)
            return true;
    }
    return false;
}

bool BLAI::QueryUnitsInRadius(const D3DXVECTOR3& point, float radius, std::vector<BLUnit*>& out,
                              int flags, bool (*predicate)(BLUnit*)) const {
    const std::size_t before = out.size();
    auto consider = [&](BLUnit* u) {
        const bool wanted = ((flags & 2) && u->m_iUnitKind != BLUnitKind::Building) ||
                            ((flags & 4) && u->m_iUnitKind == BLUnitKind::Building);
        // The predicate last: it is the dearest test and most units are far.
        if (wanted && Distance3(u->GetPosition(), point) < radius && (!predicate || predicate(u)))
            out.push_back(u);
    };
    // While the grid files the list, only the units whose ground distance
    // may be within the radius are tested, still in list order; the ground
    // distance never exceeds the full one, so no unit the walk takes is missed.
    const BLUnitGrid& grid = BLUnitGrid::Instance();
    std::vector<int> near;
    if (grid.Files(Units()) && grid.Gather(point.x, point.z, {radius, 0.0f, 0.0f}, near)) {
        for (const int order : near)
            consider(grid.UnitAt(order));
    } else {
        for (BLUnit* u : Units())
            consider(u);
    }
    if (flags & 1)
        std::stable_sort(out.begin(), out.end(), CompareUnitsByDistance{point});
    return out.size() > before;
}

D3DXVECTOR3 BLAI::GetUnitsCenter(const std::vector<BLUnit*>& units) {
    D3DXVECTOR3 sum(0.0f, 0.0f, 0.0f);
    if (units.empty())
        return sum;
    for (const BLUnit* u : units)
        sum += u->GetPosition();
    return sum * (1.0f / static_cast<float>(units.size()));
}

D3DXVECTOR3 BLAI::GetUnitsBoxCentre(const std::vector<BLUnit*>& units) const {
    if (units.empty())
        return {0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 low = units.front()->GetPosition(), high = low;
    for (const BLUnit* u : units) {
        const D3DXVECTOR3 p = u->GetPosition();
        low = D3DXVECTOR3(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
        high = D3DXVECTOR3(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    }
    const float x = (low.x + high.x) / 2.0f, z = (low.z + high.z) / 2.0f;
    const float ground = BLGroundHeight::At(x, z);
    return {x, std::max(ground, (low.y + high.y) / 2.0f), z};
}

void BLAI::ProcessUnitsNearSegment(const D3DXVECTOR3& point, const D3DXVECTOR3& previous,
                                   float distance) {
    // Sending changes no list, but a copy keeps the walk safe if it ever does.
    const BLUnitRoster::UnitList units = Units();
    for (BLUnit* u : units) {
        if (!u->m_bPlaced || u->m_iUnitState == BLUnitState::Die || !u->m_pModel ||
            !u->m_pModel->m_bMovable || u->m_iUnitKind == BLUnitKind::Vehicle || u->m_bHold)
            continue;
        D3DXVECTOR3 v = u->GetPosition() - point;
        const float near = v.x * v.x + v.z * v.z;
        if (near > distance * distance)
            continue;
        if (near < 0.001f)
            v = point - previous;
        Zelkor::ZK.Math.Normalize(v);
        v *= Zelkor::ZK.Math.GetRandomMinMax(1.5f * distance, 2.5f * distance);
        D3DXVECTOR3 target = point + v;
        target.y = BLGroundHeight::At(target.x, target.z);
        SendUnitToPoint(u, target);
    }
}

float BLAI::GetMaxModelHeight(const std::vector<BLUnit*>& units) {
    float height = 0.0f;
    for (const BLUnit* u : units)
        if (u->m_pModel)
            height = std::max(height, u->m_pModel->m_vModelExtents.y);
    return height;
}

bool BLAI::CompareUnitsForPlacing(const BLUnit* a, const BLUnit* b) {
    if (a->m_iUnitType != b->m_iUnitType) {
        const float ha = a->m_pModel ? a->m_pModel->m_vModelExtents.y : 0.0f;
        const float hb = b->m_pModel ? b->m_pModel->m_vModelExtents.y : 0.0f;
        return ha < hb;
    }
    return a->m_iCreationSerial < b->m_iCreationSerial;
}

bool BLAI::CompareUnitsByDistance::operator()(const BLUnit* a, const BLUnit* b) const {
    return Distance3(a->GetPosition(), Reference) < Distance3(b->GetPosition(), Reference);
}

bool BLAI::ComparePointsByDistance::operator()(const D3DXVECTOR3& a, const D3DXVECTOR3& b) const {
    return Distance3(a, Reference) < Distance3(b, Reference);
}

BLUnit* BLAI::FindBuildingByName(const std::string& name) const {
    return BLMissionCalls::Seam(&BLMissionCalls::FindBuildingByName, name)
        .Otherwise([&]() -> BLUnit* {
            for (BLUnit* u : Units()) {
                if ((u->m_iUnitKind != BLUnitKind::Building &&
                     u->m_iUnitKind != BLUnitKind::Bunker) ||
                    !IsAlive(u))
                    continue;
                const auto* building = dynamic_cast<const BLBuildingUnit*>(u);
                if (building && building->m_sBuildingName == name)
                    return u;
            }
            return nullptr;
        });
}

BLBuildPlacePoint* BLAI::FindFreeBuildPlacePoint(int typeId, const std::string& groupName) const {
    for (BLSpawnPoint* point : m_SpawnPoints) {
        if (!point || !point->IsBuildPlace() || !point->IsAvailable())
            continue;
        auto* place = static_cast<BLBuildPlacePoint*>(point);
        if (!groupName.empty() && !place->GetGroupName().empty() &&
            BL_Util::ToLower(groupName) != BL_Util::ToLower(place->GetGroupName()))
            continue;
        if (place->HasBuildingClass(typeId))
            return place;
    }
    return nullptr;
}
