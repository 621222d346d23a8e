// The logic core's life: the services it makes and frees, the mission objects
// it owns, and the removal of a unit from everything that refers to it before
// the unit is deleted.
#include "Simulation/Core/BL_AI.h"

#include <algorithm>

#include "Foundation/Base/BL_BaseObject.h"
#include "Foundation/Base/BL_UnitRoster.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Core/BL_Action.h"
#include "Simulation/Core/BL_MatchEvents.h"
#include "Simulation/Match/BL_Objectives.h"
#include "Simulation/Core/BL_DamageIcon.h"
#include "Simulation/Core/BL_DeadGroup.h"
#include "Simulation/Core/BL_Event.h"
#include "Simulation/Core/BL_EventTime.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_Obstacles.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Simulation/Core/BL_SpawnPoint.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/Core/BL_Trigger.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Map/BL_WalkableMap.h"
#include "Simulation/Map/SE_CollisionPool.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Units/Types/BL_BunkerUnit.h"
#include "Units/Types/BL_TransportUnit.h"

namespace {
// Frees what the list owns and empties it, so no freed pointer stays behind. Null items are
// harmless to delete.
template <typename T> void DeleteAll(std::vector<T*>& list) {
    for (T* item : list)
        delete item;
    list.clear();
}
} // namespace

namespace {
// The game process's worker, or null when there is no process, no worker or no thread behind it.
// The path task is switched on and off only through this test.
BLProcessWorker* Worker() {
    BLProcessWorker* worker = g_pBLGameProcess ? g_pBLGameProcess->m_pWorker : nullptr;
    return worker && worker->HasThread() ? worker : nullptr;
}
} // namespace

BLAI::BLAI() {
    // The path finder gets a plain pointer to the map, so the map has to stay alive as long as the
    // finder uses it. The path task is enabled last because a pass may start at once and needs the
    // finder and the map in place.
    Attach(s_pInstance, this);
    InstallDamageHooks(true);
    m_pPathFinder = std::make_unique<BLPathFinder>();
    m_pWalkableMap = std::make_unique<BLWalkableMap>();
    m_pObstacles = std::make_unique<BLObstacles>(0.5f);
    m_pPathFinder->AttachMap(m_pWalkableMap.get());
    if (BLProcessWorker* worker = Worker())
        // Called by name, not through the table: a derived logic core may
        // still be under construction when the worker's first pass runs.
        worker->EnablePathTask([this] { return BLAI::ProcessPathRequests(); },
                               [this] { return HasPathRequests(); });
}

// Tears down in order of dependence: the worker's task stops first, as its callbacks hold this
// object, then the path requests go, then the mission objects.
BLAI::~BLAI() {
    InstallDamageHooks(false);
    // What the ended match recorded is heard in no other, and its objectives
    // are no other's.
    BLMatchEvents::Clear();
    BLObjectives::Clear();
    // No pass of the worker may run on a logic core that is going.
    if (BLProcessWorker* worker = Worker())
        worker->DisablePathTask();
    {
        std::lock_guard incoming(m_IncomingLock);
        m_IncomingRequests.clear();
    }
    {
        std::lock_guard requests(m_RequestLock);
        // Search contexts go back to the path finder while it still exists; as a member it is
        // destroyed only after this body ends.
        for (BLPathRequest& request : m_ActiveRequests)
            if (request.Search.Context)
                m_pPathFinder->ReleaseSearchContext(request.Search.Context);
        m_ActiveRequests.clear();
    }
    delete m_pCollisionPool;
    m_pCollisionPool = nullptr;
    DeleteAll(m_Groups);
    DeleteAll(m_Triggers);
    // Only emptied, not deleted: a build place may also stand in m_SpawnPoints, which frees its
    // points below, and deleting from both lists would free such a point twice.
    m_BuildPlaces.clear();
    m_RisingPoints.clear();
    DeleteAll(m_SpawnPoints);
    DeleteAll(m_Events);
    DeleteAll(m_EventTimes);
    DeleteAll(m_Actions);
    DeleteAll(m_DeadGroups);
    DeleteAll(m_CameraMoves);
    for (BLDamageIcon* icon : m_DamageIcons)
        delete icon;
    m_DamageIcons.clear();
    // Left to the end, so that code run by the deletes above can still find this core through
    // s_pInstance.
    Detach(s_pInstance, this);
}

void BLAI::DrawDamageIcons() const {
    BLDamageIcon::DrawAll(m_DamageIcons);
}

BLGroup* BLAI::FindGroupById(int number) const {
    for (BLGroup* group : m_Groups)
        if (group->m_nNumber == number)
            return group;
    return nullptr;
}

// Breaks the two-way link between a unit and the bunker it is capturing, clearing both sides. A
// unit that captures nothing is left as it is.
void BLAI::RemoveUnitFrom(BLUnit* unit) {
    if (!unit || !unit->m_pCaptureObject)
        return;
    auto* bunker = dynamic_cast<BLBunkerUnit*>(unit->m_pCaptureObject);
    if (!bunker || unit->m_pCaptureObject->m_iUnitKind != BLUnitKind::Bunker)
        Zelkor::ZK.FatalError("BLAI::RemoveUnitFrom, CaptureObject is not bunker!!!", "Error");
    // Tested again because the report above does not return from this method, and the cast may
    // have given null.
    if (bunker)
        bunker->m_pCaptureUnit = nullptr;
    unit->m_pCaptureObject = nullptr;
}

// Clears the references to a unit that is about to go; it does not delete the unit, which must
// still be intact here because its own fields lead to the group, squad, player, bunker and builder
// to be cleaned. Null is accepted.
void BLAI::DetachUnit(BLUnit* unit) {
    if (!unit)
        return;
    CancelPathRequest(unit);
    unit->ClearOrders();
    if (auto* bunker = dynamic_cast<BLBunkerUnit*>(unit->m_pBunker))
        bunker->RemoveFromGarrison(unit);
    // A negative number means no group. The number is reset even when no group with it is found.
    if (unit->m_iGroupNumber >= 0) {
        if (BLGroup* group = FindGroupById(unit->m_iGroupNumber))
            std::erase(group->m_Units, unit);
        unit->m_iGroupNumber = -1;
    }
    if (unit->m_iBackupGroup >= 0) {
        if (BLGroup* group = FindGroupById(unit->m_iBackupGroup))
            std::erase(group->m_SecondUnits, unit);
        unit->m_iBackupGroup = -1;
    }
    {
        // One lock covers both the removal from the unit's own squad and the sweep over all squads
        // below.
        std::lock_guard squads(m_SquadLock);
        const int index = unit->m_iSquad;
        // The index must lie below both the squad count in use and the size of the list: with a
        // count of 3 and a list of 8, index 5 is refused although the slot exists.
        if (index >= 0 && index < m_nSquadCount && index < static_cast<int>(m_Squads.size()) &&
            m_Squads[static_cast<std::size_t>(index)])
            m_Squads[static_cast<std::size_t>(index)]->RemoveUnit(unit);
        // A squad keeps its members' enemy: no squad keeps a unit that goes.
        for (const auto& squad : m_Squads) {
            if (!squad)
                continue;
            if (squad->m_pEnemy == unit)
                squad->m_pEnemy = nullptr;
            if (squad->m_pMousePointUnit == unit)
                squad->m_pMousePointUnit = nullptr;
        }
    }
    if (unit->m_pPlayer)
        unit->m_pPlayer->ForgetUnit(unit);
    std::erase(m_LastOrderUnits, unit);
    if (g_pUnitRoster)
        g_pUnitRoster->ForgetShownUnit(unit);
    if (g_pUnitRoster) {
        g_pUnitRoster->ForgetUnitAsTarget(unit);
        g_pUnitRoster->ForgetProjectileTarget(unit);
    }
    // Handles the unit as the one capturing; the bunker branch below handles it as the one being
    // captured, where the capturing unit's pointer has to be cleared instead.
    RemoveUnitFrom(unit);
    if (unit->m_iUnitKind == BLUnitKind::Bunker)
        if (auto* bunker = dynamic_cast<BLBunkerUnit*>(unit)) {
            bunker->LetOccupantsGo();
            if (bunker->m_pCaptureUnit) {
                bunker->m_pCaptureUnit->m_pCaptureObject = nullptr;
                bunker->m_pCaptureUnit = nullptr;
            }
        }
    if (unit->m_iUnitKind == BLUnitKind::Building)
        if (BLSpawnPoint* builder = unit->GetBuilder()) {
            // The building forgets its builder before the builder is deleted, so it never points
            // at freed memory.
            unit->SetBuilder(nullptr);
            // The builder may be one of the level's spawn points: unlinked
            // first, so the lists never keep a freed point.
            std::erase(m_BuildPlaces, builder);
            std::erase(m_SpawnPoints, builder);
            delete builder;
        }
    LeaveEchelon(unit);
    if (g_pUnitRoster)
        g_pUnitRoster->RemoveTrackedObject(unit);
    if (unit->m_iUnitKind == BLUnitKind::Infantry && unit->m_bInTransport && g_pUnitRoster)
        for (BLUnit* carrier : g_pUnitRoster->m_Units) {
            // The unit does not lead back to its carrier here, so the roster is searched for the
            // carrier whose load contains it.
            std::vector<BLUnit*>* carried = carrier->GetLoadedUnits();
            if (!carried || std::find(carried->begin(), carried->end(), unit) == carried->end())
                continue;
            auto* transport = dynamic_cast<BLTransportUnit*>(carrier);
            // When the carrier is no BLTransportUnit or UnloadUnit returns false, the unit is
            // struck from the load directly, so the carrier does not keep its pointer.
            if (!transport || !transport->UnloadUnit(unit))
                std::erase(*carried, unit);
            // The search ends at the first carrier found, so the roster is not walked further
            // after an unload.
            break;
        }
    if (g_pUnitRoster)
        g_pUnitRoster->DeselectLeavingUnit(unit);
}
