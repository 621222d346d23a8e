// The build place's own data: the building classes it takes, its group name
// and whether it is free to build on.
#include "Simulation/Core/BL_BuildPlacePoint.h"

#include <algorithm>

#include "Foundation/Support/BL_Timer.h"
#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "Units/Model/BL_AllUnits.h"

namespace {

// Without a timer the clock stands at 0, so the wait in IsAvailable does not pass.
float GameTime() {
    return g_pBLTimer ? g_pBLTimer->m_fGameTime : 0.0f;
}

} // namespace

TXMLNode* BLBuildPlacePoint::Save(TXMLNode* parent) {
    TXMLNode* node = SaveSpawnPoint(parent);
    if (!node)
        return nullptr;
    TXMLNode* place = node->AddChild("BuildPlacePoint");
    for (size_t i = 0; i < m_BuildingClasses.size(); ++i) {
        // Index i means the same class in both lists; an id past the end of the name list gets its
        // name from the unit types.
        const std::string name = i < m_BuildingClassNames.size()
                                     ? m_BuildingClassNames[i]
                                     : BLAllUnits::GetTypeName(m_BuildingClasses[i]);
        place->AddChild("BuildingClass")->SetAttribute("Class", name);
    }
    if (!m_sGroupName.empty())
        place->AddChild("GroupName")->SetAttribute("id", m_sGroupName);
    return node;
}

void BLBuildPlacePoint::Load(TXMLNode* node) {
    BLSpawnPoint::Load(node);
    // Emptied first, so that a second load replaces the classes and the group name; a node without
    // BuildPlacePoint leaves them empty.
    m_BuildingClasses.clear();
    m_BuildingClassNames.clear();
    m_sGroupName.clear();
    TXMLNode* place = node ? node->FindChild("BuildPlacePoint") : nullptr;
    if (!place)
        return;
    for (TXMLNode* child : TXMLGetChildren(place)) {
        if (child->GetName() != "BuildingClass")
            continue;
        const std::string name = child->GetAttribute("Class", "");
        const int id = BLAllUnits::GetTypeId(name);
        if (!BLAllUnits::IsTypeName(name)) {
            static const char* const text = "BLBuildPlacePoint::Load, UnitClass not exist!";
            BL_Util::LogMessage(text);
            Zelkor::ZK.FatalError(text, "Error");
        }
        // Id and name go in together, one pair per element, which keeps the two lists in step for
        // Save.
        m_BuildingClasses.push_back(id);
        m_BuildingClassNames.push_back(name);
    }
    if (TXMLNode* group = place->FindChild("GroupName"))
        m_sGroupName = group->GetAttribute("id", "");
}

// Only freeing stamps the clock; freeing a place that is already free starts the wait again.
void BLBuildPlacePoint::SetFree(bool free) {
    m_bFree = free;
    if (free)
        m_fFreedAt = GameTime();
}

// Freed at 100, a place is still refused at 130 and offered just after. One never freed counts
// from 0, so it too waits out the first 30 seconds.
bool BLBuildPlacePoint::IsAvailable() const {
    return m_bFree && GameTime() - m_fFreedAt > ReuseDelay;
}

bool BLBuildPlacePoint::HasBuildingClass(int typeId) const {
    return std::find(m_BuildingClasses.begin(), m_BuildingClasses.end(), typeId) !=
           m_BuildingClasses.end();
}
