// The scene entities' part of the editor's pick image: each entity drawn in
// its own pick colour (given on its first pick), through the world effect for
// mesh hierarchies and its materials' effects for ZKO models.
#include <algorithm>

#include "Foundation/Base/BL_MissionMarkers.h"
#include "Foundation/Base/BL_WorldScene.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Entity.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Materials/ZK_MaterialEffect.h"
#include "World/Objects/BL_Entity.h"
#include "World/Objects/BL_Object.h"
#include "Presentation/Overlay/BL_Selection.h"

namespace {

void SetPointer(Zelkor::ZKMaterialEffect* effect, const float* colour) {
    if (!effect || !effect->D3DEffect)
        return;
    if (D3DXHANDLE handle = effect->D3DEffect->GetParameterByName(nullptr, "g_vPointer"))
        effect->D3DEffect->SetValue(handle, colour, 4 * sizeof(float));
}

} // namespace

void BLSelection::RenderEntityPicks() {
    if (!g_pWorldScene)
        return;
    for (BLObject* object : g_pWorldScene->SceneObjects()) {
        if (g_pMissionMarkers && g_pMissionMarkers->IsMissionMarker(object))
            continue;
        for (BLEntity* entity : object->m_Entities) {
            if (std::all_of(entity->m_vPickColor, entity->m_vPickColor + 4,
                            [](float c) { return c == 0.0f; }))
                std::copy_n(AllocatePickColor(), 4, entity->m_vPickColor);
            SetPointer(g_pWorldScene->WorldEffect(), entity->m_vPickColor);
            if (auto* zko = dynamic_cast<Zelkor::ZKEntity*>(entity->m_pEntity);
                zko && zko->Object) {
                Zelkor::ZKMaterialEffect* last = nullptr; // faces share few effects
                for (Zelkor::ZKSegment* segment : zko->Object->Segments)
                    for (int k = 0; segment && segment->Faces && k < segment->NumFaces; ++k) {
                        Zelkor::ZKMaterial* material = segment->Faces[k].Material;
                        if (material && material->Effect != last) {
                            last = material->Effect;
                            SetPointer(last, entity->m_vPickColor);
                        }
                    }
            }
            entity->Render(4);
        }
    }
}
