// The developer's orders on the local player's selection: one animation
// slot played once on every selected unit, and units sent to a ring around
// a point, facing it.
#include <cmath>

#include "Simulation/Core/BL_AI.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Units/Model/BL_Unit.h"
#include "World/Environment/BL_Terrain.h"

void BLAI::ApplyToSelectedUnits(int slot) {
    BLPlayer* player = g_pBLGameProcess ? g_pBLGameProcess->m_pLocalPlayer : nullptr;
    if (!player)
        return;
    // A played animation may change the selection: walk a copy.
    for (BLUnit* unit : std::vector<BLUnit*>(player->m_SelectedUnits))
        unit->PlayAnimation(slot, false, unit->GetAnimationSpeed());
}

void BLAI::SendUnitsAround(const D3DXVECTOR3& centre, float radius,
                           const std::vector<BLUnit*>& units) {
    if (units.empty())
        return;
    const float step = 2.0f * 3.14159265f / float(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        BLUnit* unit = units[i];
        const float angle = step * float(i);
        const float dx = radius * std::cos(angle), dz = radius * std::sin(angle);
        D3DXVECTOR3 target(centre.x + dx, centre.y, centre.z + dz);
        if (g_pBLTerrain)
            target.y = g_pBLTerrain->GetHeight(target.x, target.z);
        // Faces the centre once there.
        unit->m_vFacing = target + D3DXVECTOR3(-dx, 0.0f, -dz);
        unit->m_bFaceAfterArrival = true;
        if (unit->IsInSquad())
            UnitsSend({unit}, target, D3DXVECTOR3(0.0f, 0.0f, 0.0f), false);
        else
            RequestPath(target, unit);
    }
}
