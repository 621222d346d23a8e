// Triggers: their element, their marker entity and the tests of groups
// against their rectangle.
#include "Simulation/Core/BL_Trigger.h"

#include <cmath>
#include <string>
#include <utility>

#include "Foundation/Data/BL_SaveChecks.h"
#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Core/BL_Group.h"
#include "Units/Model/BL_Unit.h"
#include "World/Objects/BL_Entity.h"

TXMLNode* BLTrigger::Save(TXMLNode* parent) {
    if (!parent)
        return nullptr;
    // Refreshed first so that the corners written match where the marker stands now; without a
    // marker the stored corners go out unchanged.
    UpdateBounds();
    TXMLNode* node = parent->AddChild("Trigger");
    node->SetAttribute("Name", m_sName);
    // Loading makes a trigger with a marker active again.
    node->AddChildInt("Active", 0);
    if (m_bDefroster)
        node->AddChildInt("Defroster", 1);
    node->AddChildVector3("Corner1", m_vCorner1);
    node->AddChildVector3("Corner2", m_vCorner2);
    if (m_pEntity)
        m_pEntity->Save(node);
    return node;
}

void BLTrigger::Load(TXMLNode* node) {
    if (!node)
        return;
    m_sName = node->GetAttribute("Name", "");
    m_bActive = node->GetChildBool("Active", false);
    m_bDefroster = node->GetChildBool("Defroster", false);
    m_vCorner1 = node->GetChildVector3("Corner1", 0, 0, 0);
    m_vCorner2 = node->GetChildVector3("Corner2", 0, 0, 0);
    // Either corner failing resets both, so a finite corner is never paired with a zeroed one, and
    // the break keeps the report to one.
    for (const char* key : {"Corner1", "Corner2"}) {
        if (BLSaveChecks::Finite(std::string(key) == "Corner1" ? m_vCorner1 : m_vCorner2))
            continue;
        // A rectangle of NaN would contain nothing and compare unpredictably.
        const std::string text = std::string("BLTrigger::Load, error in parameter ") + key + "!";
        BL_Util::LogMessage(text);
        Zelkor::ZK.FatalError(text.c_str(), "Error");
        m_vCorner1 = m_vCorner2 = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        break;
    }
    // Each axis is ordered by itself, since Contains needs the smaller value in the first corner:
    // (10, 2) and (4, 8) in x and z become (4, 2) and (10, 8).
    if (m_vCorner1.x > m_vCorner2.x)
        std::swap(m_vCorner1.x, m_vCorner2.x);
    if (m_vCorner1.z > m_vCorner2.z)
        std::swap(m_vCorner1.z, m_vCorner2.z);
    // CreateEntity sets the trigger active, so the Active value read above lasts only when the
    // element has no marker.
    if (BLSaveChecks::HasEntity(node)) {
        CreateEntity();
        m_pEntity->Load(node->FindChild("Entity"));
        // An entity whose scene object did not load is listed nowhere; the
        // trigger keeps it (so that it saves unchanged) and frees it itself.
        m_bOwnsEntity = m_pEntity->m_pObject == nullptr;
    } else {
        Zelkor::ZK.FatalError("Trigger hasn't Entity!", "error");
    }
}

BLTrigger::~BLTrigger() {
    if (m_bOwnsEntity)
        delete m_pEntity;
}

// Frees an earlier marker only if the trigger owns it; otherwise the pointer is just replaced.
// Ownership starts out false, and Load decides it once the entity has been read.
void BLTrigger::CreateEntity() {
    if (m_bOwnsEntity)
        delete m_pEntity;
    m_bOwnsEntity = false;
    m_pEntity = new BLEntity();
    m_bActive = true;
}

void BLTrigger::UpdateBounds() {
    if (!m_pEntity)
        return;
    D3DXVECTOR3 boxMin, boxMax;
    m_pEntity->GetWorldBox(&boxMin, &boxMax);
    // Both corners take the box's lower y, so the rectangle is flat; height plays no part in
    // Contains.
    m_vCorner1 =
        D3DXVECTOR3(std::fmin(boxMin.x, boxMax.x), boxMin.y, std::fmin(boxMin.z, boxMax.z));
    m_vCorner2 =
        D3DXVECTOR3(std::fmax(boxMin.x, boxMax.x), boxMin.y, std::fmax(boxMin.z, boxMax.z));
}

bool BLTrigger::Contains(const D3DXVECTOR3& p) const {
    return m_vCorner1.x <= p.x && p.x <= m_vCorner2.x && m_vCorner1.z <= p.z && p.z <= m_vCorner2.z;
}

bool BLTrigger::ContainsGroup(const BLGroup* group) const {
    if (!m_bActive || !group)
        return false;
    for (const BLUnit* unit : group->m_Units)
        if (unit && Contains(unit->GetPosition()))
            return true;
    for (const BLUnit* unit : group->m_SecondUnits)
        if (unit && unit->m_bInTransport && Contains(unit->GetPosition()))
            return true;
    return false;
}

// Not the opposite of ContainsGroup: an inactive trigger or a null group gives false from both,
// and a group whose only member inside is carried in a transport gives true from both.
bool BLTrigger::ExcludesGroup(const BLGroup* group) const {
    if (!m_bActive || !group)
        return false;
    // With nobody in the unit list nobody can stand inside, so an emptied group counts as
    // excluded.
    if (group->m_Units.empty())
        return true;
    for (const BLUnit* unit : group->m_Units)
        if (unit && Contains(unit->GetPosition()))
            return false;
    return true;
}
