// The order side of a unit: its queue of tasks, the squad queries, whether it
// is free for new work, the dying reset, the backup group, and the infantry
// reactions the computer player's reaction task runs (break off into a
// neutral bunker or the nearest cover, wait, come back when the area is clear).
#include <algorithm>
#include <cmath>

#include "Foundation/Base/BL_UnitRoster.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_Obstacles.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/Match/BL_Task.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Model/BL_UnitGrid.h"
#include "Units/Types/BL_NeutralBunker.h"
#include "World/Objects/BL_ChrEntity.h"

namespace {

// A reaction lasts at least this long, then checks the area this often.
constexpr float ReactionTime = 17.0f;
constexpr float ReactionRecheck = 2.0f;

// The unit whose enemies the radius query collects (the query takes a plain
// predicate; reactions run on the main thread only).
const BLUnit* s_pAsking = nullptr;

// Reads the asking unit from s_pAsking, as a plain predicate has no other way to receive it; with
// none set it refuses every unit.
bool IsEnemyOfAsking(BLUnit* other) {
    return s_pAsking && other != s_pAsking && s_pAsking->IsEnemy(other);
}

// Sets s_pAsking for the length of the query and clears it again. Without an AI it reports no
// enemies, so GetReactionOrder gives no order and IsAreaClear, once its timer has run out, calls
// the area clear.
bool EnemiesNear(const BLUnit* unit, float radius, int flags, std::vector<BLUnit*>& out) {
    if (!g_pBLAI)
        return false;
    s_pAsking = unit;
    const bool any =
        g_pBLAI->QueryUnitsInRadius(unit->GetPosition(), radius, out, flags, &IsEnemyOfAsking);
    s_pAsking = nullptr;
    return any;
}

// The same reach starts a reaction and decides when it may end.
float MaxInfantryRange() {
    return g_pBLAllUnits ? g_pBLAllUnits->GetMaxAttackRange(BLUnitKind::Infantry) : 0.0f;
}

// Asks the grid first if it files this roster, and walks the roster if the grid can't answer.
// Negative ids give null, so the -1 that marks a cover reaction matches no unit.
BLUnit* FindByLoadId(int loadId) {
    if (!g_pUnitRoster || loadId < 0)
        return nullptr;
    const BLUnitGrid& grid = BLUnitGrid::Instance();
    if (BLUnit* found = nullptr;
        grid.Files(g_pUnitRoster->m_Units) && grid.FindLoadId(loadId, found))
        return found;
    for (BLUnit* unit : g_pUnitRoster->m_Units)
        if (unit && unit->m_nLoadId == loadId)
            return unit;
    return nullptr;
}

} // namespace

// ---- Squads ----

bool BLUnit::IsInSquad() const {
    return m_pSquad && !m_pSquad->m_Members.empty();
}

// A unit without a squad leads itself; in a squad the first member leads, and an empty member list
// has no leader.
bool BLUnit::IsSquadLeader() const {
    if (!m_pSquad)
        return true;
    return !m_pSquad->m_Members.empty() && m_pSquad->m_Members.front() == this;
}

BLUnit* BLUnit::GetSquadLeader() const {
    if (!m_pSquad)
        return const_cast<BLUnit*>(this);
    return m_pSquad->GetLeader();
}

void BLUnit::SetSquad(BLSquad* squad, int number) {
    m_pSquad = squad;
    m_iSquad = number;
    // Refiled after both fields are set, so the grid sees the new squad and number.
    BLUnitGrid::Instance().Refile(this);
}

// The flag is shared by the squad. The unit's own is set first, which also covers a unit that
// isn't on its squad's member list.
void BLUnit::SetPathRequested(bool requested) {
    m_bPathRequested = requested;
    if (m_pSquad)
        for (BLUnit* member : m_pSquad->m_Members)
            member->m_bPathRequested = requested;
}

// ---- The task queue ----

void BLUnit::PopOrder() {
    if (m_Tasks.empty())
        return;
    // The queue owns its tasks: the object is deleted while front() still names it, then its slot
    // goes.
    delete m_Tasks.front();
    m_Tasks.pop_front();
}

void BLUnit::ClearTasks() {
    for (BLTask* task : m_Tasks)
        delete task;
    m_Tasks.clear();
}

// Starts the front task and removes it, whatever its kind; the result says whether there was a
// task, not whether the unit was sent. With patrol legs A, B queued, A is started and the queue
// becomes B, then a new leg made from A.
bool BLUnit::StartNextTask() {
    if (m_Tasks.empty())
        return false;
    BLTask* task = m_Tasks.front();
    if (task->m_iKind == 0) {
        if (g_pBLAI)
            g_pBLAI->SendUnitToPoint(this, task->m_vTarget);
    } else if (task->m_iKind == 1) {
        // The leg comes back reversed at the end of the queue: a patrol cycles.
        auto* back = new BLTask(1);
        BLTask::SetFromOrder(*task, *back);
        m_Tasks.push_back(back);
        m_iMoveType = 1;
        if (g_pBLAI)
            g_pBLAI->SendUnitToPoint(this, task->m_vTarget);
    }
    // Last, because it deletes the task that the branches above read. A patrol leg was pushed at
    // the back, so the front is still the started task.
    PopOrder();
    return true;
}

// ---- Readiness, reset, backup group ----

bool BLUnit::IsReadyToAct() const {
    // A squad member answers with its leader's readiness. The test against this prevents endless
    // recursion should GetLeader name a unit that isn't first on the member list.
    if (m_pSquad && !IsSquadLeader()) {
        const BLUnit* leader = GetSquadLeader();
        return leader && leader != this && leader->IsReadyToAct();
    }
    return !m_bReacting && m_fIdleTime >= 1.0f && !m_bPathRequested && m_fAttackPause <= 0.0f;
}

void BLUnit::Reset() {
    if (m_pModel)
        m_pModel->m_bMovable = false;
    SetSelectionFlag(0);
    SetOwnership(BLOwnership::Reset, 1);
    m_FinishPoints.clear();
    m_PendingDestinations.clear();
    SetCurrentEnemy(nullptr);
    SetActionMode(-1);
    m_bHeavyHit = false;
    m_bTurnPending = false;
    OrderAttack(nullptr);
    // A dying unit keeps no order that could send it anywhere.
    m_pSquadMousePointUnit = nullptr;
    m_iMoveType = 0;
    m_bSent = false;
    ClearTasks();
    m_bPathRequested = false;
}

// A carried unit belongs to its backup group's further units: the member
// list holds only the units on the map.
void BLUnit::SetBackupGroup(int number) {
    // Leaves the old group before joining the new one, so setting the same number twice still
    // leaves one entry. A negative number just leaves.
    if (m_iBackupGroup >= 0 && g_pBLAI)
        if (BLGroup* group = g_pBLAI->FindGroupById(m_iBackupGroup))
            std::erase(group->m_SecondUnits, this);
    if (number >= 0 && g_pBLAI)
        if (BLGroup* group = g_pBLAI->FindGroupById(number))
            group->m_SecondUnits.push_back(this);
    m_iBackupGroup = number;
}

// ---- Reactions ----

BLReactionRecord* BLUnit::GetReactionOrder(std::vector<BLReactionEntry>& list) {
    // Returns a pointer to the unit's own m_Reaction, which the next call overwrites, or null if
    // there is nothing to react to or nowhere to go.
    const BLOwnership ownership = GetOwnership();
    if (m_iUnitKind != BLUnitKind::Infantry || m_bInTransport || m_bReacting ||
        !CountsForFood(ownership))
        return nullptr;
    std::vector<BLUnit*> enemies;
    if (!EnemiesNear(this, MaxInfantryRange(), 3, enemies))
        return nullptr;
    const D3DXVECTOR3 centre = BLAI::GetUnitsCenter(enemies);
    PathCell cell;
    if (!FindReactionTarget(list, centre, cell, m_Reaction, GetAttackRange())) {
        m_Reaction.Found = false;
        return nullptr;
    }
    if (m_Reaction.TargetLoadId != -1) {
        // Books this unit under its bunker, so that the next unit's search counts it as on its
        // way. EndReaction takes the booking out again.
        auto entry = std::find_if(list.begin(), list.end(), [&](const BLReactionEntry& e) {
            return e.TargetLoadId == m_Reaction.TargetLoadId;
        });
        if (entry == list.end()) {
            list.push_back({m_Reaction.TargetLoadId, {}});
            entry = std::prev(list.end());
        }
        entry->UnitLoadIds.push_back(m_nLoadId);
    } else if (g_pBLObstacles) {
        m_Reaction.Point = g_pBLObstacles->CellCenter(cell.Column, cell.Row, true);
    }
    m_Reaction.Found = true;
    return &m_Reaction;
}

bool BLUnit::FindReactionTarget(std::vector<BLReactionEntry>& list, const D3DXVECTOR3& centre,
                                PathCell& cell, BLReactionRecord& record, float radius) {
    // A null result fails the cast too, so having no suitable bunker leads on to the search for
    // cover.
    if (BLUnit* bunker = FindNearestUnitInRange(centre, m_iPlayer, radius, list);
        dynamic_cast<BLNeutralBunker*>(bunker)) {
        record.TargetLoadId = bunker->m_nLoadId;
        record.Point = bunker->GetPosition();
        return true;
    }
    if (!g_pBLObstacles || g_pBLObstacles->m_fCellSizeX <= 0.0f)
        return false;
    // Rounded up so that the cells span the whole radius: radius 25 with cells 10 wide gives 3.
    // The search for cover starts at the unit's own cell, whereas the bunker search measures from
    // the enemies' centre.
    const int cells = static_cast<int>(std::ceil(radius / g_pBLObstacles->m_fCellSizeX));
    const D3DXVECTOR3 p = GetPosition();
    const PathCell around{static_cast<int>(p.x / g_pBLObstacles->m_fCellSizeX),
                          static_cast<int>(p.z / g_pBLObstacles->m_fCellSizeZ)};
    if (!g_pBLObstacles->FindNearestCoverCell(cells, cell, around, {}))
        return false;
    // -1 means cover, not a bunker; the caller then fills in Point from the cell.
    record.TargetLoadId = -1;
    return true;
}

BLUnit* BLUnit::FindNearestUnitInRange(const D3DXVECTOR3& point, int playerNumber, float radius,
                                       const std::vector<BLReactionEntry>& list) const {
    if (!g_pUnitRoster)
        return nullptr;
    BLUnit* best = nullptr;
    float bestDistance = 0.0f;
    for (BLUnit* unit : g_pUnitRoster->m_Units) {
        auto* bunker = dynamic_cast<BLNeutralBunker*>(unit);
        if (!bunker || bunker->m_iUnitKind != BLUnitKind::Bunker)
            continue;
        int pending = 0;
        // Counts booked units still on their way. Those in transport are skipped, since a loaded
        // one is already in GetLoadedCount.
        for (const BLReactionEntry& entry : list)
            if (entry.TargetLoadId == bunker->m_nLoadId)
                for (int id : entry.UnitLoadIds)
                    if (BLUnit* heading = FindByLoadId(id); heading && !heading->m_bInTransport)
                        ++pending;
        const int carried = bunker->GetLoadedCount();
        // With 6 places, 2 loaded and 1 on its way, 3 are free, but just for the bunker's own
        // player. A bunker with nobody in it or heading for it is open to either side.
        const int free = bunker->m_iPlaces - pending - carried;
        if (!((free > 0 && bunker->m_iPlayer == playerNumber) || carried + pending == 0))
            continue;
        const D3DXVECTOR3 d = bunker->GetPosition() - point;
        const float distance = d.x * d.x + d.y * d.y + d.z * d.z;
        if (!best || distance < bestDistance) {
            best = bunker;
            bestDistance = distance;
        }
    }
    // Both sides are squared, so no root is needed: radius 20 compares with 400, and a bunker at
    // exactly 20 is out.
    return best && bestDistance < radius * radius ? best : nullptr;
}

// The last pending destination wins over the leg being walked, so EndReaction can send the unit on
// to the end of its route.
void BLUnit::RememberOrder() {
    m_RememberedOrder.UnitState = m_iUnitState;
    m_RememberedOrder.MoveType = m_iMoveType;
    if (!m_PendingDestinations.empty())
        m_RememberedOrder.Destination = m_PendingDestinations.back();
    else if (m_pModel)
        m_RememberedOrder.Destination = m_pModel->GetMoveTarget();
}

void BLUnit::CarryOutOrder(const BLReactionRecord& record) {
    SetCurrentEnemy(nullptr);
    SetActionMode(-1);
    m_bTurnPending = false;
    if (record.TargetLoadId == -1) {
        // A squad member isn't sent by itself: its leader is asked for a path, unless it is
        // already moving or waiting for one.
        if (m_pSquad && !IsSquadLeader()) {
            BLUnit* leader = GetSquadLeader();
            if (leader && leader->m_iUnitState != BLUnitState::Move && !leader->m_bPathRequested)
                leader->RequestPathToDestination();
        } else if (g_pBLAI) {
            g_pBLAI->SendUnitToPoint(this, record.Point);
        }
    } else if (BLUnit* bunker = FindByLoadId(record.TargetLoadId); bunker && g_pBLAI) {
        // A squad goes in whole.
        if (m_pSquad && !m_pSquad->m_Members.empty())
            g_pBLAI->LoadUnitsInto(m_pSquad->m_Members, bunker);
        else
            g_pBLAI->LoadUnitsInto({this}, bunker);
    }
    // Set whichever branch ran. While m_bReacting holds, GetReactionOrder gives no second order
    // and IsReadyToAct refuses other work.
    m_fReactionTimer = ReactionTime;
    m_bReacting = true;
}

bool BLUnit::IsAreaClear() {
    if (!m_bReacting || m_fReactionTimer > 0.0f)
        return false;
    std::vector<BLUnit*> enemies;
    if (!EnemiesNear(this, MaxInfantryRange(), 2, enemies))
        return true;
    // Added, not assigned, so the overshoot carries over: a timer at -0.04 becomes 1.96.
    m_fReactionTimer += ReactionRecheck;
    return false;
}

// Undoes the booking, lets the unit or its whole squad out of the bunker, and resumes the
// remembered order if that was a move.
void BLUnit::EndReaction(std::vector<BLReactionEntry>& list) {
    if (m_Reaction.TargetLoadId != -1)
        for (BLReactionEntry& entry : list)
            if (entry.TargetLoadId == m_Reaction.TargetLoadId) {
                auto id = std::find(entry.UnitLoadIds.begin(), entry.UnitLoadIds.end(), m_nLoadId);
                if (id != entry.UnitLoadIds.end())
                    entry.UnitLoadIds.erase(id);
            }
    if (m_Reaction.TargetLoadId != -1)
        if (auto* bunker = dynamic_cast<BLBunkerUnit*>(FindByLoadId(m_Reaction.TargetLoadId)))
            bunker->ReleaseUnits(m_pSquad && !m_pSquad->m_Members.empty()
                                     ? m_pSquad->m_Members
                                     : std::vector<BLUnit*>{this});
    m_bReacting = false;
    if (m_RememberedOrder.UnitState == BLUnitState::Move) {
        if (g_pBLAI)
            g_pBLAI->SendUnitToPoint(this, m_RememberedOrder.Destination);
        m_iMoveType = m_RememberedOrder.MoveType;
    }
}

void BLUnit::UpdateOrderTimers(float seconds) {
    // Any state but Idle sets the count back to zero, so IsReadyToAct needs a full unbroken second
    // of idling.
    m_fIdleTime = m_iUnitState == BLUnitState::Idle ? m_fIdleTime + seconds : 0.0f;
    if (m_fReactionTimer > 0.0f)
        m_fReactionTimer -= seconds;
}
