// The logic core's path requests: the incoming and active queues, the
// answering walk within the frame's budget, one request's search turned into
// a unit's world path, and the synchronous searches between two points.
#include <algorithm>
#include <cmath>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Map/BL_WalkableMap.h"
#include "Simulation/Map/SE_CollisionPool.h"
#include "Units/Model/BL_Unit.h"
#include "World/Objects/BL_ChrEntity.h"
#include "Simulation/Core/BL_GroundHeight.h"

namespace {

BLProcessWorker* Worker() {
    BLProcessWorker* worker = g_pBLGameProcess ? g_pBLGameProcess->m_pWorker : nullptr;
    return worker && worker->HasThread() ? worker : nullptr;
}

void MakeFresh(BLPathFinder& finder, PathSearchRecord& search) {
    if (search.Context)
        finder.ReleaseSearchContext(search.Context);
    search = PathSearchRecord{};
}

} // namespace

void BLAI::RequestPath(const D3DXVECTOR3& target, BLUnit* unit) {
    if (!unit)
        return;
    {
        std::lock_guard incoming(m_IncomingLock);
        m_IncomingRequests.push_back({unit, target, {}});
    }
    // Only a worker that answers paths is woken: waking a played level's
    // worker, which never takes the task, costs the frame a system call and
    // a thread switch per request.
    if (BLProcessWorker* worker = Worker(); worker && worker->AnswersPaths())
        worker->Wake();
}

void BLAI::CancelPathRequest(BLUnit* unit) {
    if (!unit)
        return;
    {
        std::lock_guard incoming(m_IncomingLock);
        m_IncomingRequests.remove_if([unit](const BLPathRequest& r) { return r.Unit == unit; });
    }
    // Held by an answering walk while it runs: a search of this unit under
    // way ends before the request goes.
    std::lock_guard requests(m_RequestLock);
    for (auto it = m_ActiveRequests.begin(); it != m_ActiveRequests.end();) {
        if (it->Unit == unit) {
            MakeFresh(*m_pPathFinder, it->Search);
            it = m_ActiveRequests.erase(it);
        } else {
            ++it;
        }
    }
    unit->SetPathRequested(false);
}

void BLAI::ProcessPathRequest(BLUnit* unit, const D3DXVECTOR3& target) {
    unit->SetPathRequested(true);
    std::lock_guard requests(m_RequestLock);
    for (BLPathRequest& request : m_ActiveRequests)
        if (request.Unit == unit) {
            request.Target = target;
            MakeFresh(*m_pPathFinder, request.Search);
            return;
        }
    m_ActiveRequests.push_back({unit, target, {}});
}

bool BLAI::HasPathRequests() {
    {
        std::lock_guard incoming(m_IncomingLock);
        if (!m_IncomingRequests.empty())
            return true;
    }
    std::lock_guard requests(m_RequestLock);
    return !m_ActiveRequests.empty();
}

bool BLAI::HasPathRequestOf(const BLUnit* unit) {
    D3DXVECTOR3 target;
    return FindPathRequestTarget(unit, target);
}

bool BLAI::FindPathRequestTarget(const BLUnit* unit, D3DXVECTOR3& target) {
    const auto of = [unit](const BLPathRequest& r) { return r.Unit == unit; };
    {
        // A queued request replaces the unit's search under way when it is
        // taken: the last queued one is the newest.
        std::lock_guard incoming(m_IncomingLock);
        const auto queued =
            std::find_if(m_IncomingRequests.rbegin(), m_IncomingRequests.rend(), of);
        if (queued != m_IncomingRequests.rend()) {
            target = queued->Target;
            return true;
        }
    }
    std::lock_guard requests(m_RequestLock);
    const auto active = std::find_if(m_ActiveRequests.begin(), m_ActiveRequests.end(), of);
    if (active == m_ActiveRequests.end())
        return false;
    target = active->Target;
    return true;
}

std::size_t BLAI::ActiveRequestCount() {
    std::lock_guard requests(m_RequestLock);
    return m_ActiveRequests.size();
}

std::size_t BLAI::IncomingRequestCount() {
    std::lock_guard incoming(m_IncomingLock);
    return m_IncomingRequests.size();
}

namespace {
// The path searches' time budgets are the machine's seconds. A test that fixes
// the game time a frame (the script's frameticks) wants the same paths on a
// fast and a slow machine: its searches run to their end whatever they cost.
float SearchBudget(float seconds) {
    return g_pBLTimer && g_pBLTimer->m_fForcedFrameTicks > 0.0f ? 1e9f : seconds;
}
} // namespace

int BLAI::AnswerPathRequestsInFrame() {
    // A level's logic core is made before its match, so the match's worker
    // thread never takes the path task in a played level (a search changes
    // units and reads the collision pool, which the frame changes meanwhile):
    // the frame answers the requests.
    const BLProcessWorker* worker = g_pBLGameProcess ? g_pBLGameProcess->m_pWorker : nullptr;
    return worker && worker->AnswersPaths() ? 0 : ProcessPathRequests();
}

int BLAI::ProcessPathRequests() {
    std::unique_lock requests(m_RequestLock);
    {
        std::lock_guard incoming(m_IncomingLock);
        for (const BLPathRequest& request : m_IncomingRequests)
            ProcessPathRequest(request.Unit, request.Target);
        m_IncomingRequests.clear();
    }
    if (m_ActiveRequests.empty())
        return 0;
    // Let a waiting cancel run.
    requests.unlock();
    requests.lock();
    for (auto it = m_ActiveRequests.begin(); it != m_ActiveRequests.end();) {
        if (it->Unit->m_iUnitState == BLUnitState::Die || it->Unit->m_bMarkedForDeletion) {
            MakeFresh(*m_pPathFinder, it->Search);
            it = m_ActiveRequests.erase(it);
        } else {
            ++it;
        }
    }
    requests.unlock();
    requests.lock();
    int answered = 0;
    double total = 0.0;
    const double budget = SearchBudget(g_GameSettings.e_PathFindingOneFrameTime);
    for (auto it = m_ActiveRequests.begin(); it != m_ActiveRequests.end() && budget > total;) {
        BLUnit* unit = it->Unit;
        if (unit->m_fAttackPause > 0.0f && unit->m_iUnitState == BLUnitState::Move) {
            ++it;
            continue;
        }
        double elapsed = 0.0;
        if (FindPath(unit, it->Target, elapsed, it->Search)) {
            // Its way answered, a follower's movement point is its path's.
            unit->m_bFollowNotStepped = false;
            total += elapsed;
            ++answered;
            it = m_ActiveRequests.erase(it);
            continue;
        }
        total += elapsed;
        // Suspended: to the back, so one long search does not starve the others.
        m_ActiveRequests.splice(m_ActiveRequests.end(), m_ActiveRequests, it);
        break;
    }
    return answered;
}

D3DXVECTOR3 BLAI::CellToWorld(const PathCell& cell) const {
    const BLPathFinder& f = *m_pPathFinder;
    const float x = (static_cast<float>(cell.Column) + 0.5f) * f.m_fCellSizeX;
    const float z = (static_cast<float>(cell.Row) + 0.5f) * f.m_fCellSizeZ;
    return {x, BLGroundHeight::At(x, z), z};
}

// Every cell the segment passes through, from the first point's cell to the
// last's (a grid traversal; a segment through a corner takes both sides).
void BLAI::SegmentCells(BLRoutePoint from, BLRoutePoint to, std::vector<PathCell>& cells) const {
    cells.clear();
    const float sx = m_pPathFinder->m_fCellSizeX;
    const float sz = m_pPathFinder->m_fCellSizeZ;
    if (!(sx > 0.0f) || !(sz > 0.0f) || !std::isfinite(from.X) || !std::isfinite(from.Z) ||
        !std::isfinite(to.X) || !std::isfinite(to.Z))
        return;
    const double x0 = from.X / sx, z0 = from.Z / sz, x1 = to.X / sx, z1 = to.Z / sz;
    int i = static_cast<int>(x0), j = static_cast<int>(z0);
    const int iEnd = static_cast<int>(x1), jEnd = static_cast<int>(z1);
    const double dx = x1 - x0, dz = z1 - z0;
    const int stepI = dx > 0 ? 1 : -1, stepJ = dz > 0 ? 1 : -1;
    const auto boundary = [](double p, int step) {
        return step > 0 ? std::floor(p) + 1.0 - p : p - std::floor(p);
    };
    double tMaxI = dx != 0 ? boundary(x0, stepI) / std::fabs(dx) : INFINITY;
    double tMaxJ = dz != 0 ? boundary(z0, stepJ) / std::fabs(dz) : INFINITY;
    const double tDeltaI = dx != 0 ? 1.0 / std::fabs(dx) : INFINITY;
    const double tDeltaJ = dz != 0 ? 1.0 / std::fabs(dz) : INFINITY;
    const std::size_t limit = static_cast<std::size_t>(std::abs(iEnd - i) + std::abs(jEnd - j)) + 2;
    cells.push_back({i, j});
    while ((i != iEnd || j != jEnd) && cells.size() <= limit) {
        if (tMaxI < tMaxJ) {
            i += stepI;
            tMaxI += tDeltaI;
        } else {
            j += stepJ;
            tMaxJ += tDeltaJ;
        }
        cells.push_back({i, j});
    }
}

bool BLAI::FindPathCore(std::vector<BLRoutePoint>& out, BLRoutePoint from, BLRoutePoint to,
                        int layer) {
    BLPathFinder& f = *m_pPathFinder;
    if (!(f.m_fCellSizeX > 0.0f) || !(f.m_fCellSizeZ > 0.0f))
        return false;
    const PathCell start{static_cast<int>(from.X / f.m_fCellSizeX),
                         static_cast<int>(from.Z / f.m_fCellSizeZ)};
    const PathCell goal{static_cast<int>(to.X / f.m_fCellSizeX),
                        static_cast<int>(to.Z / f.m_fCellSizeZ)};
    PathSearchRecord search;
    std::vector<PathCell> cells;
    PathCell end;
    double elapsed = 0.0;
    const BLPathResult result =
        f.FindPathAStar(layer, cells, end, elapsed, search, SearchBudget(0.3f), start.Column,
                        start.Row, goal.Column, goal.Row);
    if (result == BLPathResult::TimedOut) {
        BL_Util::GetPathLog().Warning("BLAI.cpp::FindPath path from point [%d,%d] to point "
                                      "[%d,%d]can't be found for in .3f seconds",
                                      start.Column, start.Row, goal.Column, goal.Row);
        out.push_back(to);
        MakeFresh(f, search);
        return false;
    }
    std::vector<BLRoutePoint> points;
    for (const PathCell& cell : cells) {
        const D3DXVECTOR3 p = CellToWorld(cell);
        points.push_back({p.x, p.z});
    }
    if (points.empty() || !(points.front() == from))
        points.insert(points.begin(), from);
    if (!(points.back() == to) && !(to == from))
        points.push_back(to);
    out.insert(out.end(), points.begin(), points.end());
    MakeFresh(f, search);
    return true;
}

void BLAI::BuildWorldPath(const std::vector<BLRoutePoint>& points, std::vector<D3DXVECTOR3>& out,
                          BLUnitKind unitKind) {
    const auto withHeight = [](const BLRoutePoint& p) {
        return D3DXVECTOR3{p.X, BLGroundHeight::At(p.X, p.Z), p.Z};
    };
    if (points.empty())
        return;
    if (points.size() == 1) {
        out.push_back(withHeight(points[0]));
        return;
    }
    std::size_t anchor = 0;
    std::size_t probe = 1;
    std::vector<PathCell> cells;
    while (probe < points.size()) {
        SegmentCells(points[anchor], points[probe], cells);
        if (m_pPathFinder->IsPathPassable(cells, unitKind, true)) {
            if (probe == points.size() - 1)
                out.push_back(withHeight(points[probe]));
            ++probe;
            continue;
        }
        // The point before the probe, or the probe itself right after the anchor.
        const std::size_t keep = probe - 1 == anchor ? probe : probe - 1;
        out.push_back(withHeight(points[keep]));
        anchor = keep;
        probe = keep + 1;
    }
}

bool BLAI::BuildRouteAlongPoints(BLUnit* unit, std::vector<D3DXVECTOR3>& out,
                                 const std::vector<D3DXVECTOR3>& route, const D3DXVECTOR3& from,
                                 const D3DXVECTOR3& to) {
    if (!unit || route.size() <= 1)
        return false;
    const auto searches = m_pPathFinder->LockSearches();
    m_pPathFinder->ClearMarks();
    // A footprint radius above 0 searches the wide-unit grid.
    const int radius =
        unit->m_bFootprintEnabled && unit->m_iFootprintRadius >= 0 ? unit->m_iFootprintRadius : 0;
    const int layer = radius > 0 ? 1 : 0;
    std::vector<BLRoutePoint> working;
    working.reserve(route.size());
    for (const D3DXVECTOR3& p : route)
        working.push_back({p.x, p.z});
    std::vector<BLRoutePoint> head;
    if (!FindPathCore(head, {from.x, from.z}, working.front(), layer))
        return false;
    working.insert(working.begin(), head.begin(), head.end());
    if (working.size() > 2)
        working.pop_back();
    std::vector<BLRoutePoint> tail;
    if (!FindPathCore(tail, working.back(), {to.x, to.z}, layer))
        return false;
    working.insert(working.end(), tail.begin(), tail.end());
    BuildWorldPath(working, out, unit->m_iUnitKind);
    return true;
}

void BLAI::ShareSquadPath(BLUnit* unit) {
    std::lock_guard squads(m_SquadLock);
    BLSquad* squad = unit ? unit->GetSquad() : nullptr;
    if (!squad)
        return;
    if (squad->GetLeader() == unit) {
        squad->FollowLeader();
        return;
    }
    if (!unit->m_bOwnDestination)
        return;
    // A newer request of the member (the one its follow made) is still to
    // be answered: this answer is an older one's, and the follow point waits
    // for the newer.
    {
        std::lock_guard incoming(m_IncomingLock);
        if (std::any_of(m_IncomingRequests.begin(), m_IncomingRequests.end(),
                        [unit](const BLPathRequest& r) { return r.Unit == unit; }))
            return;
    }
    unit->m_Path.clear();
    if (!BuildRouteAlongPoints(unit, unit->m_Path, squad->m_Path, unit->GetPosition(),
                               unit->m_vOwnDestination)) {
        unit->m_Path = squad->m_Path;
        if (!unit->m_Path.empty())
            unit->m_Path.pop_back();
        unit->m_Path.push_back(unit->m_vOwnDestination);
    }
    unit->m_bOwnDestination = false;
    unit->m_vOwnDestination = {0.0f, 0.0f, 0.0f};
    // A standing squad sets off one member after the other.
    BLUnit* first = squad->GetLeader();
    if (first && first->m_iUnitState != BLUnitState::Move) {
        const auto place = std::find(squad->m_Members.begin(), squad->m_Members.end(), unit);
        unit->m_fAttackPause += 0.25f * static_cast<float>(place - squad->m_Members.begin());
    }
}

bool BLAI::FindPath(BLUnit* unit, D3DXVECTOR3& target, double& elapsed, PathSearchRecord& search) {
    elapsed = 0.0;
    // No map (or no body to move): nothing to search. The request is answered
    // all the same, or the unit would wait for a path for good and never count
    // as ready to act again.
    if (!m_pPathFinder || !unit->m_pModel || !unit->m_pModel->m_bMovable ||
        !(m_pPathFinder->m_fCellSizeX > 0.0f) || !(m_pPathFinder->m_fCellSizeZ > 0.0f)) {
        unit->SetPathRequested(false);
        return true;
    }
    BLPathFinder& f = *m_pPathFinder;
    BLChrEntity& model = *unit->m_pModel;
    // Entering or capturing a unit: a bunker is reached at a free point beside
    // it, any other target has its own square opened.
    if (unit->m_iMoveType == 4 || unit->m_iMoveType == 5) {
        BLUnit* aim = unit->GetMousePointUnit(); // a squad member aims at its squad's
        if (aim && aim->m_iUnitKind == BLUnitKind::Bunker)
            target = GetWalkablePointWithColl(unit, target);
        else if (aim)
            MarkUnitOnGrid(aim, true);
    }
    const D3DXVECTOR3 position = unit->GetPosition();
    const PathCell start{static_cast<int>(position.x / f.m_fCellSizeX),
                         static_cast<int>(position.z / f.m_fCellSizeZ)};
    const PathCell goal{static_cast<int>(target.x / f.m_fCellSizeX),
                        static_cast<int>(target.z / f.m_fCellSizeZ)};
    unit->m_Path.clear();
    const auto finish = [unit]() {
        unit->SetPathRequested(false);
        unit->m_bHold = false;
    };
    const auto share = [this, unit]() {
        BLSquad* squad = unit->GetSquad();
        if (squad && !squad->m_Members.empty())
            ShareSquadPath(unit);
    };
    if (search.Idle) {
        MarkNearbyUnitsOnGrid(unit);
        if (unit->m_bWalkAnywhere) {
            unit->m_Path.push_back(target);
            model.SetMoveTarget(unit->m_Path.back());
            if (unit->m_fTurnRadius == 0.0f)
                unit->m_bPathStepFirst = true;
            unit->m_bPathStepSecond = true;
            share();
            finish();
            return true;
        }
        std::vector<PathCell> cells;
        SegmentCells({position.x, position.z}, {target.x, target.z}, cells);
        if (!cells.empty() && f.IsPathPassable(cells, unit->m_iUnitKind, true)) {
            unit->m_Path.push_back(target);
            model.SetMoveTarget(target);
            unit->m_bPathStepFirst = unit->m_bPathStepSecond = true;
            unit->m_fAttackPause = 0.0f;
            share();
            finish();
            return true;
        }
    }
    const int layer =
        m_pWalkableMap->HasWideLayer() && unit->m_bFootprintEnabled && unit->m_iFootprintRadius > 0
            ? 1
            : 0;
    std::vector<PathCell> cells;
    PathCell end;
    const BLPathResult result = f.FindPathAStar(
        layer, cells, end, elapsed, search, SearchBudget(g_GameSettings.e_PathFindingOneFrameTime),
        start.Column, start.Row, goal.Column, goal.Row);
    if (search.Idle) {
        finish();
        MakeFresh(f, search);
        if (result != BLPathResult::TimedOut && cells.empty()) {
            BL_Util::GetPathLog().Warning(
                "Unit with id %s cant't find path from point ij = %u,%u to point ij=%u,%u",
                unit->GetIdString().c_str(), static_cast<unsigned>(start.Column),
                static_cast<unsigned>(start.Row), static_cast<unsigned>(goal.Column),
                static_cast<unsigned>(goal.Row));
            if (m_pCollisionPool && m_pCollisionPool->GetUnitResult(unit) == 4) {
                // Stepping aside: try the same target again a moment later.
                unit->m_fAttackPause += 1.0f;
                SendUnitToPoint(unit, target);
            } else {
                unit->PlaceOnWalkableMap(true, false);
                model.SetMoveTarget(position);
            }
            return true;
        }
    } else if (search.SecondsSpent > 2.0f) {
        MakeFresh(f, search);
        BL_Util::GetPathLog().Error("Path search time elapsed, unit with id %s of class %s stopped",
                                    unit->GetIdString().c_str(), unit->GetTypeName());
        finish();
        model.SetMoveTarget(position);
        unit->PlaceOnWalkableMap(true, false);
        if (unit->m_pPlayer && unit->m_pPlayer->HasEnabledComputerBrain())
            unit->SetDead(1);
        return true;
    }
    if (result == BLPathResult::GoalMoved)
        target = CellToWorld(end);
    if (!search.Idle) {
        // The unit stands while its search waits.
        model.SetMoveTarget(position);
        cells.clear();
    }
    if (cells.empty()) {
        model.SetMoveTarget(position);
        return search.Idle != 0;
    }
    std::vector<BLRoutePoint> points;
    for (const PathCell& cell : cells) {
        const D3DXVECTOR3 p = CellToWorld(cell);
        points.push_back({p.x, p.z});
    }
    const BLRoutePoint from{position.x, position.z};
    const BLRoutePoint to{target.x, target.z};
    if (!(points.front() == from))
        points.insert(points.begin(), from);
    if (!(points.back() == to))
        points.push_back(to);
    points.front() = from;
    points.back() = to;
    BuildWorldPath(points, unit->m_Path, unit->m_iUnitKind);
    if (unit->m_Path.empty()) {
        model.SetMoveTarget(position);
        return search.Idle != 0;
    }
    model.SetMoveTarget(unit->m_Path.front());
    unit->m_bPathStepFirst = unit->m_bPathStepSecond = true;
    unit->m_fAttackPause = 0.0f;
    share();
    return search.Idle != 0;
}
