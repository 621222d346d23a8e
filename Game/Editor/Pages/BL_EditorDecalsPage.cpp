// The Decals page's path tool: a chain of clicked ground points filled with a
// row of decals or of model copies, each turned along its segment.
#include <cmath>
#include <string>
#include <vector>

#include "App/Data/BL_SceneLoader.h"
#include "App/Support/BL_Util.h"
#include "Editor/BL_Editor.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Objects/BL_Entity.h"
#include "World/Objects/BL_Object.h"
#include "World/Objects/BL_StaticTerrainDecal.h"

int BLEditor::WalkPath(const std::vector<D3DXVECTOR3>& path, bool alongGround,
                       const PathPlace& place) {
    int placed = 0;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        const D3DXVECTOR3 d = path[i + 1] - path[i];
        float length = D3DXVec3Length(&d);
        if (!(length > 0.0f))
            continue;
        const D3DXVECTOR3 u = d / length;
        const float yaw = BL_Util::GetYawDegrees(u);
        D3DXVECTOR3 q = path[i];
        do {
            const float step = place(q, yaw);
            ++placed;
            // A zero-width decal or a flat model would never reach the end.
            if (!(step > 0.0f))
                break;
            length -= step;
            q.x += u.x * step;
            q.z += u.z * step;
            if (!alongGround)
                q.y += u.y * step;
        } while (length > 0.0f);
    }
    return placed;
}

void BLEditor::GenerateDecalsByPath(const std::string& image, const std::string& normalMap,
                                    float sizeScale, float baseRotation, float offsetScale) {
    BLTerrain* terrain = g_pBLTerrain;
    if (m_DecalPath.empty() || image.empty() || !terrain)
        return;
    const float o = offsetScale <= 0.0f ? 1.0f : offsetScale;
    const D3DXVECTOR3 grow(sizeScale, sizeScale, sizeScale);
    // Lays the decal being placed down at the point; false when none could be made.
    auto layDown = [this, terrain, &grow](const D3DXVECTOR3& point) -> BLStaticTerrainDecal* {
        BLStaticTerrainDecal* decal = m_pPlacedDecal;
        if (!m_bPlacingDecal || !decal)
            return nullptr;
        decal->SetPosition(point);
        decal->AddScale(grow);
        decal->m_bAlive = true;
        terrain->m_StaticDecals.push_back(decal);
        m_pPlacedDecal = nullptr;
        m_bPlacingDecal = 0;
        return decal;
    };
    if (m_DecalPath.size() == 1) {
        StartPlacingDecal(image, normalMap, "");
        if (BLStaticTerrainDecal* decal = layDown(m_DecalPath.front()))
            decal->Rotate(baseRotation);
    } else {
        WalkPath(m_DecalPath, false, [&](const D3DXVECTOR3& q, float yaw) {
            StartPlacingDecal(image, normalMap, "");
            BLStaticTerrainDecal* decal = layDown(q);
            if (!decal)
                return 0.0f;
            decal->Rotate(yaw + baseRotation);
            return decal->m_fWidth * o;
        });
    }
    m_bPlacingDecal = 0;
}

void BLEditor::GenerateObjectsByPath(const std::string& modelFile, float sizeScale,
                                     float baseRotation, float offsetScale) {
    if (m_DecalPath.empty() || modelFile.empty())
        return;
    const float s = sizeScale == 0.0f ? 1.0f : sizeScale;
    const float o = offsetScale <= 0.0f ? 1.0f : offsetScale;
    const D3DXVECTOR3 scale(s, s, s);
    // Hands the entity being placed to its object; null when none was made.
    auto keep = [this]() -> BLEntity* {
        BLEntity* entity = m_pPlacedEntity;
        BLObject* object = m_pPlacedObject;
        if (!m_bPlacingEntity || !entity || !object)
            return nullptr;
        object->m_Entities.push_back(entity);
        // The scene loader owns the level's entities and frees them with it.
        if (g_pBLSceneLoader)
            g_pBLSceneLoader->m_Entities.push_back(entity);
        m_pPlacedEntity = nullptr;
        m_pPlacedObject = nullptr;
        return entity;
    };
    if (m_DecalPath.size() == 1) {
        StartPlacingEntity(modelFile);
        if (BLEntity* entity = m_pPlacedEntity; entity && m_bPlacingEntity) {
            entity->SetPosition(m_DecalPath.front());
            entity->SetScale(scale);
            entity->SetRotation(D3DXVECTOR3(0.0f, baseRotation, 0.0f));
            keep();
        }
    } else {
        float depth = 0.0f; // measured once for the whole run
        WalkPath(m_DecalPath, true, [&](const D3DXVECTOR3& q, float yaw) {
            StartPlacingEntity(modelFile);
            BLEntity* entity = m_pPlacedEntity;
            if (!entity || !m_bPlacingEntity)
                return 0.0f;
            if (depth == 0.0f) {
                entity->SetScale(scale);
                entity->SetRotation(D3DXVECTOR3(0.0f, baseRotation, 0.0f));
                D3DXVECTOR3 boxMin, boxMax;
                entity->GetWorldBox(&boxMin, &boxMax);
                depth = boxMax.z - boxMin.z;
            }
            entity->SetScale(scale);
            const float h = g_pBLTerrain ? g_pBLTerrain->GetHeight(q.x, q.z) : q.y;
            entity->SetPosition(D3DXVECTOR3(q.x, h, q.z));
            entity->SetRotation(D3DXVECTOR3(0.0f, yaw + baseRotation, 0.0f));
            keep();
            return depth + o;
        });
    }
    m_bPlacingEntity = 0;
}
