// The application's unit list: every live unit ordered side 0, side 1, neutral,
// with the three positions where the sides begin. Every change happens under
// the path worker's lock, which the worker thread holds while it reads units.
#include <algorithm>

#include "App/Shell/BL_GameApplication.h"
#include "App/Profile/BL_GameSettings.h"
#include "Logic/Core/BL_AI.h"
#include "Logic/Match/BL_GameProcess.h"
#include "Logic/Core/BL_Group.h"
#include "Logic/Core/BL_ProcessWorker.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Model/BL_UnitGrid.h"
#include "Units/Types/BL_SquareAttackTarget.h"
#include "World/Camera/BL_StrategicCamera.h"

namespace {

// Takes the path worker's (re-entrant) lock for a scope when a worker thread exists.
class WorkerLock {
public:
    WorkerLock() {
        BLProcessWorker* worker = g_pBLGameProcess ? g_pBLGameProcess->m_pWorker : nullptr;
        if (worker && worker->HasThread()) {
            m_pWorker = worker;
            m_pWorker->Lock();
        }
    }
    ~WorkerLock() {
        if (m_pWorker)
            m_pWorker->Unlock();
    }
    WorkerLock(const WorkerLock&) = delete;
    WorkerLock& operator=(const WorkerLock&) = delete;

private:
    BLProcessWorker* m_pWorker = nullptr;
};

// 0 side 0, 1 side 1, 2 neutral.
int SideOrder(int side) {
    return side == 0 ? 0 : side == 1 ? 1 : 2;
}

} // namespace

bool BLGameApplication::UnitGoesBefore(const BLUnit* a, const BLUnit* b) {
    const int sideA = SideOrder(a->enCombatSide), sideB = SideOrder(b->enCombatSide);
    if (sideA != sideB)
        return sideA < sideB;
    if (a->m_iUnitType != b->m_iUnitType)
        return a->m_iUnitType < b->m_iUnitType;
    if (!g_GameSettings.g_UseSquads)
        return false;
    // Within one type, squad members by squad number, then the units without a
    // squad: a strict weak order whatever the mix.
    const bool squadA = a->m_iSquad >= 0, squadB = b->m_iSquad >= 0;
    if (squadA != squadB)
        return squadA;
    return squadA && a->m_iSquad < b->m_iSquad;
}

void BLGameApplication::AddUnit(BLUnit* unit) {
    WorkerLock lock;
    // A unit made while the unit pass walks the list joins after the pass.
    if (m_bInUnitPass) {
        m_PendingUnits.push_back(unit);
        return;
    }
    m_Units.push_back(unit);
    SortUnitsBySide();
}

void BLGameApplication::AddPendingUnits() {
    if (m_PendingUnits.empty())
        return;
    WorkerLock lock;
    for (BLUnit* unit : m_PendingUnits)
        m_Units.push_back(unit);
    m_PendingUnits.clear();
    SortUnitsBySide();
}

void BLGameApplication::RemoveUnit(BLUnit* unit) {
    WorkerLock lock;
    m_Units.remove(unit);
    std::erase(m_PendingUnits, unit);
    std::erase(m_UnitArray, unit);
    std::erase(m_DrawnDeadUnits, unit);
    std::erase(m_FadingUnits, unit);
    BLStrategicCamera::StopFollowing(unit);
    RebuildSideSegments();
}

void BLGameApplication::SortUnitsBySide() {
    WorkerLock lock;
    m_Units.sort(UnitGoesBefore); // a stable merge sort
    RebuildSideSegments();
}

void BLGameApplication::RebuildSideSegments() {
    WorkerLock lock;
    for (auto& begin : m_SideBegins)
        begin = m_Units.end();
    int index = 0;
    for (auto it = m_Units.begin(); it != m_Units.end() && index <= 2; ++it) {
        const int order = SideOrder((*it)->enCombatSide);
        if (order < index)
            continue;
        for (; index <= order; ++index)
            m_SideBegins[index] = it;
    }
    BLUnitGrid::Instance().Refresh(m_Units, m_SideBegins);
}

BLGameApplication::UnitList::iterator BLGameApplication::GetSideUnitsBegin(int side) {
    switch (side) {
    case 0:
        return m_SideBegins[0];
    case 1:
        return m_SideBegins[1];
    case -1:
        return m_SideBegins[2];
    default:
        return m_Units.begin();
    }
}

BLGameApplication::UnitList::iterator BLGameApplication::GetSideUnitsEnd(int side) {
    switch (side) {
    case 0:
        return m_SideBegins[1];
    case 1:
        return m_SideBegins[2];
    default:
        return m_Units.end();
    }
}

BLSquareAttackTarget* BLGameApplication::CreateSquareAttackTarget(const D3DXVECTOR3& point) {
    auto* target = new BLSquareAttackTarget();
    target->SetActiveState(3);
    target->m_iTargetState = 2;
    target->SetPosition(point);
    m_SquareTargets.push_back(target);
    return target;
}

void BLGameApplication::SetAllUnitsOwnership(bool own, bool force) {
    for (BLUnit* unit : m_Units)
        if (unit->IsTargetable() && (unit->IsNetworkControllable() || force))
            unit->SetOwnership(own ? BLOwnership::LocalCounted : BLOwnership::Outside, 1);
}

void BLGameApplication::RestoreUnitsOwnership() {
    if (m_Units.empty())
        return;
    SetAllUnitsOwnership(false, false);
    if (g_pBLAI)
        for (BLGroup* group : g_pBLAI->m_Groups)
            if (group)
                group->RefreshUnitsMode();
    for (BLUnit* unit : m_Units)
        if (unit->m_iUnitKind == BLUnitKind::Building || unit->m_iUnitKind == BLUnitKind::Bunker)
            unit->SetOwnership(BLOwnership::LocalCounted, 1);
}
