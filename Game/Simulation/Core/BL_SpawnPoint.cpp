// Spawn points: their element and their marker entity.
#include "Simulation/Core/BL_SpawnPoint.h"

#include <algorithm>

#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "World/Objects/BL_Object.h"

namespace {

void ReportFault(const char* text) {
    BL_Util::LogMessage(text);
    Zelkor::ZK.FatalError(text, "Error");
}

// The scene's object of the marker when it holds no model (content without
// the editor's marker models), else null.
BLObject* ObjectWithoutModel(const std::string& objectName) {
    if (!g_pWorldScene)
        return nullptr;
    for (BLObject* object : g_pWorldScene->SceneObjects())
        if (object->m_Name == objectName)
            return object->m_pModel ? nullptr : object;
    return nullptr;
}

// The marker as its element gives it, for a point whose marker has no model.
void KeepElementValues(BLEntity& marker, TXMLNode* element) {
    marker.m_Name = element->GetAttribute("Name", "");
    marker.m_ObjectName = element->GetAttribute("ObjectName", "");
    marker.m_vPosition = element->GetChildVector3("Position", 0, 0, 0);
    marker.m_vRotation = marker.m_vLoadedRotation = element->GetChildVector3("Rotation", 0, 0, 0);
    marker.m_vScale = marker.m_vLoadedScale = element->GetChildVector3("Scale", 1, 1, 1);
}

} // namespace

BLSpawnPoint::~BLSpawnPoint() {
    // Should a scene object still list the point's own marker, it must not free
    // it later. The level's unloading deletes the scene objects before the
    // points, so only a live one is touched.
    BLObject* object = m_Entity.m_pObject;
    if (object && g_pWorldScene &&
        std::ranges::find(g_pWorldScene->SceneObjects(), object) !=
            g_pWorldScene->SceneObjects().end())
        std::erase(object->m_Entities, &m_Entity);
}

TXMLNode* BLSpawnPoint::Save(TXMLNode* parent) {
    return SaveSpawnPoint(parent);
}

TXMLNode* BLSpawnPoint::SaveSpawnPoint(TXMLNode* parent) {
    if (!parent)
        return nullptr;
    TXMLNode* node = parent->AddChild("SpawnPoint");
    node->SetAttribute("Name", m_sName);
    if (HasEntity()) {
        BLEntity* entity = GetEntity();
        // Only the turn about the vertical counts for a spawn point.
        entity->SetRotation(D3DXVECTOR3(0.0f, entity->m_vRotation.y, 0.0f));
        entity->Save(node);
    }
    if (m_bCanRise)
        node->AddChildInt("CanRise", 1);
    return node;
}

void BLSpawnPoint::Load(TXMLNode* node) {
    if (!node)
        return;
    m_sName = node->GetAttribute("Name", "");
    if (TXMLNode* entity = node->FindChild("Entity")) {
        // The marker joins its scene object's entities, as one placed in the
        // world editor does: the editor draws and picks it there, and the
        // object frees it.
        auto* marker = new BLEntity();
        if (BLObject* object = ObjectWithoutModel(entity->GetAttribute("ObjectName", ""))) {
            // The marker only shows the point in the world editor: without its
            // model the point still takes its place from the element.
            KeepElementValues(*marker, entity);
            marker->m_pObject = object;
            object->m_Entities.push_back(marker);
        } else {
            marker->Load(entity);
        }
        if (marker->m_pObject) {
            m_pPlacedEntity = marker;
        } else {
            // No object to hold it (reported by the entity): the point keeps
            // the element's values in its own marker.
            delete marker;
            CreateEntity();
            KeepElementValues(m_Entity, entity);
        }
    } else {
        ReportFault("SpawnPoint hasn't Entity!");
    }
    m_bCanRise = node->GetChildBool("CanRise", false);
}

void BLSpawnPoint::CreateEntity() {
    m_bHasEntity = true;
}

D3DXVECTOR3 BLSpawnPoint::GetPosition() const {
    if (!HasEntity()) {
        ReportFault("Using SpawntPoint::GetPosition() without Entity!");
        return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    }
    return m_pPlacedEntity ? m_pPlacedEntity->GetPosition() : m_Entity.GetPosition();
}

D3DXVECTOR3 BLSpawnPoint::GetRotation() const {
    if (!HasEntity()) {
        ReportFault("Using SpawntPoint::GetRotation() without Entity!");
        return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    }
    return m_pPlacedEntity ? m_pPlacedEntity->m_vRotation : m_Entity.m_vRotation;
}
