// The check-point manager: the mission's check points in order, always led by
// the built-in "Cancel".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Foundation/Base/BL_Singleton.h"
#include "Simulation/Core/BL_CheckPoint.h"

class BLCheckPointManager : public BLSingleton {
public:
    static constexpr const char* CancelName = "Cancel";

    BLCheckPointManager();
    ~BLCheckPointManager() override;
    void Add(BLCheckPoint* point) { m_CheckPoints.emplace_back(point); }
    int GetCount() const { return static_cast<int>(m_CheckPoints.size()); }
    // 0 is "Cancel"; null outside the list.
    BLCheckPoint* GetByIndex(int index) const;
    BLCheckPoint* FindByName(const std::string& name) const;
    // The place of the check point in the list, or -1.
    int IndexOf(const BLCheckPoint* point) const;

    std::vector<std::unique_ptr<BLCheckPoint>> m_CheckPoints;

    static inline BLCheckPointManager* s_pInstance = nullptr;
};

inline BLCheckPointManager*& g_pBLCheckPointManager = BLCheckPointManager::s_pInstance;
