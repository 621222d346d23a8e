// Stand-in: the logic core frees the mission objects it owns.
#include "Logic/Core/BL_AI.h"

#include "Logic/Core/BL_SpawnPoint.h"

namespace {
template <typename T> void DeleteAll(std::vector<T*>& list) {
    for (T* item : list)
        delete item;
    list.clear();
}
} // namespace

BLAI::BLAI() {
    Attach(s_pInstance, this);
}

BLAI::~BLAI() {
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
