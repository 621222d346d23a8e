// A unit's debug marks, drawn after the unit in the unit pass while the logic
// core's unit debug switches are on: the model's box in white with a yellow
// line from above the unit to above its model (the model lags behind the unit
// while it eases), and circles for the attack range (around the bunker the unit
// sits in), the sight range and the near attack radius in the level's debug
// colours.
#include <cmath>

#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Core/BL_AI.h"
#include "Models/Formats/ZK_EntityX.h"
#include "Units/Model/BL_Unit.h"
#include "World/Objects/BL_ChrEntity.h"

using Zelkor::ZK;
using Zelkor::ZKGraphics;

namespace {

constexpr int CircleSegments = 10;
constexpr float MarkHeight = 100.0f;

// A circle on the plane y = centre.y as one strip of CircleSegments lines.
void DrawCircle(const D3DXVECTOR3& centre, float radius, std::uint32_t colour) {
    if (!(radius > 0.0f))
        return;
    D3DXVECTOR3 points[CircleSegments + 1];
    for (int i = 0; i <= CircleSegments; ++i) {
        const float angle = 6.2831853f * static_cast<float>(i % CircleSegments) / CircleSegments;
        points[i] = centre + D3DXVECTOR3(std::cos(angle) * radius, 0.0f, std::sin(angle) * radius);
    }
    ZK.Graphics.SetColor(colour);
    ZK.Graphics.LineList3D(points, CircleSegments + 1);
}

} // namespace

void BLUnit::DrawDebug() {
    const BLAI* ai = g_pBLAI;
    if (!ai || (!ai->m_bUnitDebugBoxes && !ai->m_bUnitDebugRanges))
        return;
    ZKGraphics& graphics = ZK.Graphics;
    const std::uint32_t previous = graphics.Color;
    const D3DXVECTOR3 position = GetPosition();
    if (ai->m_bUnitDebugBoxes && m_pModel) {
        graphics.SetColor(ZKGraphics::MakeColor(255, 255, 255));
        if (m_pModel->m_pEntity)
            m_pModel->m_pEntity->DrawBoundingBoxes();
        const D3DXVECTOR3 up(0.0f, MarkHeight, 0.0f);
        graphics.SetColor(ZKGraphics::MakeColor(255, 255, 0));
        graphics.Line3D(position + up, m_pModel->m_vPosition + up);
    }
    if (ai->m_bUnitDebugRanges) {
        if (GetDefaultAttackMode() != 0)
            DrawCircle(m_pBunker ? m_pBunker->GetPosition() : position, GetAttackRange(),
                       ai->m_DebugColors[BLAI::UnitAttackRadiusFarColor]);
        DrawCircle(position, m_fSightRange, ai->m_DebugColors[BLAI::UnitSightRangeColor]);
        DrawCircle(position, m_fAttackRadiusNear,
                   ai->m_DebugColors[BLAI::UnitAttackRadiusNearColor]);
    }
    graphics.SetColor(previous);
}
