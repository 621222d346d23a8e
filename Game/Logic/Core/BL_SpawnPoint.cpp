// Spawn points: their element and their marker entity.
#include "Logic/Core/BL_SpawnPoint.h"

#include <algorithm>

#include "App/Data/BL_SaveChecks.h"
#include "App/Data/TXMLDoc.h"
#include "App/Base/BL_WorldScene.h"
#include "App/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "World/Objects/BL_Object.h"

namespace {

void ReportFault(const char* text) {
    BL_Util::LogMessage(text);
    Zelkor::ZK.FatalError(text, "Error");
}

// Whether the scene holds the marker's object without its model (content
// without the editor's marker models).
bool MarkerModelMissing(const std::string& objectName) {
    if (!g_pWorldScene)
        return false;
    for (const BLObject* object : g_pWorldScene->m_SceneObjects)
        if (object->m_Name == objectName)
            return object->m_pModel == nullptr;
    return false;
}

} // namespace

BLSpawnPoint::~BLSpawnPoint() {
    // Should a scene object still list the point's own marker, it must not free
    // it later. The level's unloading deletes the scene objects before the
    // points, so only a live one is touched.
    BLObject* object = m_Entity.m_pObject;
    if (object && g_pWorldScene &&
        std::find(g_pWorldScene->m_SceneObjects.begin(), g_pWorldScene->m_SceneObjects.end(),
                  object) != g_pWorldScene->m_SceneObjects.end())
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
    if (BLSaveChecks::HasEntity(node)) {
        TXMLNode* entity = node->FindChild("Entity");
        CreateEntity();
        if (MarkerModelMissing(entity->GetAttribute("ObjectName", ""))) {
            // The marker only shows the point in the world editor: without its
            // model the point still takes its place from the element.
            m_Entity.m_Name = entity->GetAttribute("Name", "");
            m_Entity.m_ObjectName = entity->GetAttribute("ObjectName", "");
            m_Entity.m_vPosition = entity->GetChildVector3("Position", 0, 0, 0);
            m_Entity.m_vRotation = m_Entity.m_vLoadedRotation =
                entity->GetChildVector3("Rotation", 0, 0, 0);
            m_Entity.m_vScale = m_Entity.m_vLoadedScale = entity->GetChildVector3("Scale", 1, 1, 1);
        } else {
            m_Entity.Load(entity);
        }
        // The point owns its marker; the scene object, which frees its
        // entities, must not list it.
        if (m_Entity.m_pObject)
            std::erase(m_Entity.m_pObject->m_Entities, &m_Entity);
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
