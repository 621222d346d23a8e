// Stand-in: the check-point manager, the owner of the mission's check points.
#pragma once

#include <memory>
#include <vector>

#include "App/Base/BL_Singleton.h"
#include "Logic/Core/BL_CheckPoint.h"

// Holds the check points it is given and registers itself as the single instance for its lifetime.
class BLCheckPointManager : public BLSingleton {
public:
    BLCheckPointManager() { Attach(s_pInstance, this); }
    ~BLCheckPointManager() override { Detach(s_pInstance, this); }
    // Takes ownership: the point must come from new, and adding it twice would delete it twice.
    void Add(BLCheckPoint* point) { m_CheckPoints.emplace_back(point); }

    std::vector<std::unique_ptr<BLCheckPoint>> m_CheckPoints;

    static inline BLCheckPointManager* s_pInstance = nullptr;
};

inline BLCheckPointManager*& g_pBLCheckPointManager = BLCheckPointManager::s_pInstance;
