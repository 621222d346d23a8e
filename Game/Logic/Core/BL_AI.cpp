// Stand-in: the logic core frees the mission objects it owns.
#include "Logic/Core/BL_AI.h"

#include "Logic/Core/BL_GameProcess.h"
#include "Logic/Core/BL_Obstacles.h"
#include "Logic/Core/BL_ProcessWorker.h"
#include "Logic/Core/BL_SpawnPoint.h"
#include "Logic/Map/BL_WalkableMap.h"
#include "Logic/Map/SE_CollisionPool.h"

namespace {
template <typename T> void DeleteAll(std::vector<T*>& list) {
    for (T* item : list)
        delete item;
    list.clear();
}
} // namespace

namespace {
BLProcessWorker* Worker() {
    BLProcessWorker* worker = g_pBLGameProcess ? g_pBLGameProcess->m_pWorker : nullptr;
    return worker && worker->HasThread() ? worker : nullptr;
}
} // namespace

BLAI::BLAI() {
    Attach(s_pInstance, this);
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

BLAI::~BLAI() {
    // No pass of the worker may run on a logic core that is going.
    if (BLProcessWorker* worker = Worker())
        worker->DisablePathTask();
    {
        std::lock_guard incoming(m_IncomingLock);
        m_IncomingRequests.clear();
    }
    {
        std::lock_guard requests(m_RequestLock);
        for (BLPathRequest& request : m_ActiveRequests)
            if (request.Search.Context)
                m_pPathFinder->ReleaseSearchContext(request.Search.Context);
        m_ActiveRequests.clear();
    }
    delete m_pCollisionPool;
    m_pCollisionPool = nullptr;
    DeleteAll(m_Groups);
    DeleteAll(m_Triggers);
    m_BuildPlaces.clear();
    DeleteAll(m_SpawnPoints);
    DeleteAll(m_Events);
    DeleteAll(m_EventTimes);
    DeleteAll(m_Actions);
    DeleteAll(m_DeadGroups);
    DeleteAll(m_CameraMoves);
    Detach(s_pInstance, this);
}
