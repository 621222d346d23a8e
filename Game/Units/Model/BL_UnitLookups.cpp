// What the unit's model tells others: the named dummy points of its model,
// its axis laid on the terrain (the formation planner's start delays) and the
// width of the status bar over it.
#include <cfloat>
#include <string>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Math/ZK_BoundingBox.h"
#include "Core/Scene/ZK_Entity.h"
#include "Models/Characters/ZK_Character.h"
#include "Models/Formats/ZK_EntityX.h"
#include "System/Win32.h"
#include "Units/Model/BL_Unit.h"
#include "World/Environment/BL_Terrain.h"

float BLUnit::GetScreenPosition() const {
    float left = 0.0f, right = 0.0f;
    if (s_pUnitScreenRect && s_pUnitScreenRect(this, left, right))
        return 2.0f * (right - left);
    return m_iUnitKind == BLUnitKind::Infantry ? 30.0f : 50.0f;
}

D3DXMATRIX* BLUnit::GetDummyMatrix(const std::string& name) {
    Zelkor::ZKRenderElement* entity = GetEngineEntity();
    if (auto* hierarchy = dynamic_cast<Zelkor::ZKEntityX*>(entity)) {
        if (D3DXMATRIX* matrix = hierarchy->GetFrameCombinedMatrixByName(name.c_str()))
            return matrix;
    } else if (auto* character = dynamic_cast<Zelkor::ZKCharacterEntity*>(entity)) {
        const long bone = character->FindBone(name);
        Zelkor::ZKEntity* bones =
            character->BonesEntities.empty() ? nullptr : character->BonesEntities.front();
        if (bone >= 0 && bones && std::size_t(bone) < bones->SegmentTransformations.size())
            return &bones->SegmentTransformations[std::size_t(bone)].WorldMatrix;
    }
    // A model without the point is broken art: reported, and the caller
    // goes on without it.
    Zelkor::ZK.FatalError(
        (Platform::Utf8ToCp1251("Не найдена кость для аттача СЧ в классе юнита ") + m_sClassName)
            .c_str(),
        "Error");
    return nullptr;
}

D3DXVECTOR3 BLUnit::GetTerrainAxis() const {
    Zelkor::ZKRenderElement* entity = GetEngineEntity();
    Zelkor::ZKBoundingBox* box = entity ? entity->GetBoundingBox() : nullptr;
    if (!box)
        return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    // The model's least-x side and greatest-x side, each at its bottom
    // middle, carried into the world. An .x entity's box is already in the
    // world (its transform recomputes it there); carrying it again would
    // move the points away from the model, onto the wrong terrain.
    auto corner = [box](bool maxX, bool maxZ) {
        return D3DXVECTOR3(maxX ? box->Max.x : box->Min.x, box->Min.y,
                           maxZ ? box->Max.z : box->Min.z);
    };
    const bool inWorld = dynamic_cast<Zelkor::ZKEntityX*>(entity) != nullptr;
    auto world = [entity, inWorld](const D3DXVECTOR3& local) {
        if (inWorld)
            return local;
        D3DXVECTOR3 out;
        D3DXVec3TransformCoord(&out, &local, &entity->WorldMatrix);
        return out;
    };
    D3DXVECTOR3 a = (world(corner(false, false)) + world(corner(false, true))) * 0.5f;
    D3DXVECTOR3 b = (world(corner(true, false)) + world(corner(true, true))) * 0.5f;
    if (g_pBLTerrain) {
        a.y = g_pBLTerrain->GetHeight(a.x, a.z);
        b.y = g_pBLTerrain->GetHeight(b.x, b.z);
    }
    return b - a;
}
