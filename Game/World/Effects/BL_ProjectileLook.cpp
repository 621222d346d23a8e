/*
 * Loads projectile models and lends each kind's single entity out for drawing. Load gives an
 * object its entity, Get finds that entity by kind, and Draw places it and renders it at once, so
 * the entity holds only the placement of the latest draw.
 */
#include "World/Effects/BL_ProjectileLook.h"

#include "Foundation/Base/BL_EffectSpawner.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "Models/Formats/ZK_ObjectX.h"
#include "World/Effects/BL_EffectSupport.h"
#include "World/Objects/BL_Entity.h"
#include "World/Objects/BL_Object.h"

using Zelkor::ZK;

namespace BLProjectileLook {

bool Load(BLObject& object, const std::string& path) {
    const std::string full = g_GameSettings.MakeRootPath("Media/Textures/" + path);
    Zelkor::ZKObjectX* model = ZK.LoadX(full.c_str(), 0);
    // Nothing has been written to the object at this point, so an empty object stays without
    // entities and Get answers null for it.
    if (!model)
        return false;
    object.m_pModel = model;
    object.m_bXModel = 1;
    object.m_Name = path;
    object.m_FullPath = full;
    auto* entity = new BLEntity();
    entity->AttachObject(&object);
    object.m_Entities.push_back(entity);
    return true;
}

BLEntity* Get(const BLEffectSpawner* app, int kind) {
    if (!app || kind < 0 || std::size_t(kind) >= app->m_ProjectileObjects.size())
        return nullptr;
    const BLObject* object = app->m_ProjectileObjects[std::size_t(kind)];
    return object && !object->m_Entities.empty() ? object->m_Entities.front() : nullptr;
}

void Draw(BLEntity& look, const D3DXVECTOR3& position, const D3DXVECTOR3& scale,
          const D3DXVECTOR3& rotation) {
    look.SetPosition(position);
    look.SetScale(scale);
    look.SetRotation(rotation);
    if (look.m_pObject)
        BLEffects::SetAlphaFade(dynamic_cast<Zelkor::ZKObjectX*>(look.m_pObject->m_pModel), 1.0f);
    look.Render(0);
}

} // namespace BLProjectileLook
