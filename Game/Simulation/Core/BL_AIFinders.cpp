// The brains' lookups of mission objects by name (exact names, as the
// level's elements give them); null when there is none.
#include <string>
#include <vector>

#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Action.h"
#include "Simulation/Core/BL_DeadGroup.h"
#include "Simulation/Core/BL_Event.h"
#include "Simulation/Core/BL_EventTime.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_SpawnPoint.h"
#include "Simulation/Core/BL_Trigger.h"
#include "Simulation/Match/BL_MissionCalls.h"

namespace {

// The test on m_sName is made at compile time for each element type: a type with that field is
// compared by it, another by the "Name" attribute of its XML element. An object whose element is
// gone is skipped. The list is scanned in order, so of two objects with the same name the earlier
// one is returned.
template <typename T> T* FindNamed(const std::vector<T*>& list, const std::string& name) {
    for (T* object : list) {
        if constexpr (requires { object->m_sName; }) {
            if (object->m_sName == name)
                return object;
        } else if (TXMLNode* element = object->m_Element.Get();
                   element && element->GetAttribute("Name", "") == name) {
            return object;
        }
    }
    return nullptr;
}

} // namespace

BLGroup* BLAI::FindGroup(const std::string& name) const {
    // The lambda handed to Otherwise holds the scan of m_Groups itself. It keeps the list's order,
    // so the first of several groups with one name is the one it returns.
    return BLMissionCalls::Seam(&BLMissionCalls::FindGroup, name).Otherwise([&]() -> BLGroup* {
        for (BLGroup* group : m_Groups)
            if (group->m_sName == name)
                return group;
        return nullptr;
    });
}
BLEvent* BLAI::FindEvent(const std::string& name) const {
    return FindNamed(m_Events, name);
}
BLEventTime* BLAI::FindEventTime(const std::string& name) const {
    return FindNamed(m_EventTimes, name);
}
BLAction* BLAI::FindAction(const std::string& name) const {
    return FindNamed(m_Actions, name);
}
BLDeadGroup* BLAI::FindDeadGroup(const std::string& name) const {
    return FindNamed(m_DeadGroups, name);
}
// Spawn points, like triggers below, are compared through GetName(), so they do not go through
// FindNamed, which reads a field or an XML attribute.
BLSpawnPoint* BLAI::FindSpawnPoint(const std::string& name) const {
    for (BLSpawnPoint* point : m_SpawnPoints)
        if (point->GetName() == name)
            return point;
    return nullptr;
}
BLTrigger* BLAI::FindTrigger(const std::string& name) const {
    for (BLTrigger* trigger : m_Triggers)
        if (trigger->GetName() == name)
            return trigger;
    return nullptr;
}
