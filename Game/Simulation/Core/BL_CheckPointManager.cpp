/*
 * Keeps an owned list of check points that starts with the entry made in the constructor, and
 * finds them by index, name or pointer; Add takes ownership of what it is given.
 */
#include "Simulation/Core/BL_CheckPointManager.h"

BLCheckPointManager::BLCheckPointManager() {
    Attach(s_pInstance, this);
    m_CheckPoints.emplace_back(new BLCheckPoint(CancelName, true));
}

BLCheckPointManager::~BLCheckPointManager() {
    Detach(s_pInstance, this);
}

BLCheckPoint* BLCheckPointManager::GetByIndex(int index) const {
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_CheckPoints[index].get();
}

// The first match wins when names repeat.
BLCheckPoint* BLCheckPointManager::FindByName(const std::string& name) const {
    for (const auto& point : m_CheckPoints)
        if (point->m_sName == name)
            return point.get();
    return nullptr;
}

int BLCheckPointManager::IndexOf(const BLCheckPoint* point) const {
    for (int i = 0; i < GetCount(); ++i)
        if (m_CheckPoints[i].get() == point)
            return i;
    return -1;
}
