// Stand-in: the logic core.
#pragma once

#include <vector>

#include "App/Base/BL_Singleton.h"

class BLGroup;
class BLUnit;
class SECollisionPool;

class BLAI : public BLSingleton {
public:
    BLAI() { Attach(s_pInstance, this); }
    ~BLAI() override { Detach(s_pInstance, this); }
    virtual void Update() {}
    virtual void DetachUnit(BLUnit*) {}
    virtual void ProcessPathRequests() {}
    virtual void UpdateSquads() {}
    virtual void MarkUnitsOnGrid(int) {}

    SECollisionPool* m_pCollisionPool = nullptr;
    // The trigger and spawn-point marker objects (scene objects of the logic core).
    const void* m_pTriggerMarker = nullptr;
    const void* m_pSpawnMarker = nullptr;
    std::vector<BLGroup*> m_Groups;

    static inline BLAI* s_pInstance = nullptr;
};

inline BLAI*& g_pBLAI = BLAI::s_pInstance;
