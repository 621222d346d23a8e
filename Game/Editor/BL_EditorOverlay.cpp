// What the world editor draws over the scene in world-edit mode: the boxes of
// the selected things in a pulsing highlight, what is being placed following
// the cursor, and the page's view of the first selected thing kept current.
#include <algorithm>
#include <cmath>

#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Support/BL_Timer.h"
#include "Core/Engine/ZK_Engine.h"
#include "Editor/BL_Editor.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Models/Particles/ZK_Particle.h"
#include "Units/Model/BL_Unit.h"
#include "World/Effects/BL_ParticleGroup.h"
#include "World/Effects/BL_ParticleSystemManager.h"
#include "World/Effects/BL_PlacedParticleSystem.h"
#include "Presentation/Input/BL_Input.h"
#include "World/Objects/BL_Entity.h"
#include "Presentation/Overlay/BL_Selection.h"

using Zelkor::ZK;

namespace {

// Opaque magenta, with alpha in the top byte, then red, green and blue. It marks boxes that are
// not selected.
constexpr std::uint32_t Magenta = 0xFFFF00FFu;

// Draws nothing without a device. The colour is not passed along: it is whatever was last put in
// ZK.Graphics.Color, so callers set that first.
void Line(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    if (ZK.Device)
        ZK.Graphics.Line3D(a, b);
}

// A box of that half-size about the origin, turned and placed by the matrix.
void DrawTurnedBox(const D3DXMATRIX& matrix, float half, std::uint32_t color) {
    ZK.Graphics.Color = color;
    BLEditor::BoxEdges(D3DXVECTOR3(-half, -half, -half), D3DXVECTOR3(half, half, half),
                       [&matrix](const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
                           D3DXVECTOR3 ta, tb;
                           // The corners are transformed one by one, so the box turns with the
                           // matrix instead of staying along the world axes.
                           D3DXVec3TransformCoord(&ta, &a, &matrix);
                           D3DXVec3TransformCoord(&tb, &b, &matrix);
                           Line(ta, tb);
                       });
}

// A pure translation, for things drawn without a rotation of their own.
D3DXMATRIX At(const D3DXVECTOR3& position) {
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, position.x, position.y, position.z);
    return m;
}

} // namespace

// Blends from fully transparent red (w = 0) to the selection colour with its blue dropped (w = 1),
// one pulse taking 2π/7, about 0.9 seconds. For 0xFF00FF00 at time 0, w is 0.5, so alpha, red and
// green each come to 127 and the result is 0x7F7F7F00.
std::uint32_t BLEditor::HighlightColor(std::uint32_t selectionColor, float seconds) {
    const float w = 0.5f + 0.5f * std::sin(7.0f * seconds);
    const float a = static_cast<float>((selectionColor >> 24) & 0xFF);
    const float r = static_cast<float>((selectionColor >> 16) & 0xFF);
    const float g = static_cast<float>((selectionColor >> 8) & 0xFF);
    // Clamped before the cast, since a negative float has no defined unsigned value and one above
    // 255 would spill into the neighbouring channel. The fraction is cut off, so 127.5 becomes
    // 127.
    auto byte = [](float v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 255.0f)); };
    return byte(w * a) << 24 | byte(255.0f + w * (r - 255.0f)) << 16 | byte(w * g) << 8;
}

// The edges go to a callback, so the same box can be drawn as it stands or have its corners
// transformed on the way. The return value is the number of calls made.
int BLEditor::BoxEdges(const D3DXVECTOR3& lo, const D3DXVECTOR3& hi,
                       const std::function<void(const D3DXVECTOR3&, const D3DXVECTOR3&)>& line) {
    // Corners 0 to 3 run round the face at lo.y and 4 to 7 round the face at hi.y in the same
    // order, so corner i + 4 lies straight above corner i. The edge table depends on this order.
    const D3DXVECTOR3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z},
                              {lo.x, lo.y, hi.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z},
                              {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    // Four edges of the lower face, four of the upper one, then the four uprights joining i to i +
    // 4.
    static constexpr int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                         {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const auto& e : edges)
        line(c[e[0]], c[e[1]]);
    return 12;
}

// Besides drawing, this moves the pending entity, unit or particle group to the cursor and
// refreshes a page when its first selected thing changes. The current page number decides which
// branch runs; other pages draw nothing.
void BLEditor::DrawOverlay() {
    if (GetState() != BLEditorModeWorld)
        return;
    const float seconds = g_pBLTimer ? g_pBLTimer->m_fGameTime : 0.0f;
    const std::uint32_t selectionColor =
        g_pBLSelection ? g_pBLSelection->m_dwFrameColor : BLSelection::FrameColor;
    const std::uint32_t highlight = HighlightColor(selectionColor, seconds);
    BLInput* input = g_pBLInput;
    // FLT_MAX in x means the cursor has no ground point. The zero vector used then is just a
    // filler, and every use of cursor below is guarded by hasCursor.
    const bool hasCursor = input && input->m_vGroundPoint.x != FLT_MAX;
    const D3DXVECTOR3 cursor = hasCursor ? input->m_vGroundPoint : D3DXVECTOR3(0, 0, 0);
    BLPlayer* player = g_pBLGameProcess ? g_pBLGameProcess->m_pLocalPlayer : nullptr;

    if (m_iCurrentPage == 3) {
        ZK.Graphics.Color = highlight;
        for (const BLEntity* entity : m_SelectedEntities) {
            D3DXVECTOR3 lo, hi;
            entity->GetWorldBox(&lo, &hi);
            BoxEdges(lo, hi, Line);
        }
        // The pending entity is in no object's list yet, so it is moved here until PlaceAtCursor
        // puts it down.
        if (m_bPlacingEntity && m_pPlacedEntity && hasCursor)
            m_pPlacedEntity->SetPosition(cursor);
        if (m_iPlacingUnit && m_pPlacedUnit && hasCursor)
            m_pPlacedUnit->SetPosition(cursor);
        // A selected unit takes precedence over a selected entity as the thing the page shows.
        void* first = m_SelectedEntities.empty() ? nullptr : m_SelectedEntities.front();
        if (player && !player->m_SelectedUnits.empty())
            first = player->m_SelectedUnits.front();
        // Only the addresses are compared, so the page is updated when the first selected thing
        // changes and not on every draw.
        if (first != m_pShownSelection) {
            m_pShownSelection = first;
            UpdateObjectsPageSelection(nullptr, first != nullptr);
        }
    } else if (m_iCurrentPage == 7) {
        void* first =
            m_SelectedParticleSystems.empty() ? nullptr : m_SelectedParticleSystems.front();
        if (first != m_pShownParticleSystem) {
            m_pShownParticleSystem = first;
            RefreshParticlesPage(nullptr);
        }
        if (g_pWorldScene)
            for (const BLPlacedParticleSystem* system : g_pWorldScene->PlacedParticleSystems()) {
                // A copy, because the translation row is overwritten below and the system's own
                // rotation must stay as it is.
                D3DXMATRIX m = system->m_mRotation;
                // A live emitter's position wins; the stored origin serves a system without one.
                const D3DXVECTOR3 at =
                    system->m_pEmitter ? system->m_pEmitter->CurrentPosition : system->m_vOrigin;
                m._41 = at.x, m._42 = at.y, m._43 = at.z;
                const bool selected =
                    std::find(m_SelectedParticleSystems.begin(), m_SelectedParticleSystems.end(),
                              system) != m_SelectedParticleSystems.end();
                DrawTurnedBox(m, 50.0f, selected ? highlight : Magenta);
            }
        // Template 0 is a valid choice, so "nothing pending" is -1 and the test is for zero or
        // more.
        if (m_iPlacedParticleSystem >= 0 && hasCursor)
            DrawTurnedBox(At(cursor), 50.0f, highlight);
    } else if (m_iCurrentPage == 8) {
        auto* placing = static_cast<BLParticleGroup*>(m_pPlacedParticleGroup);
        if (BLParticleSystemManager* manager = g_pBLParticleSystemManager)
            for (BLParticleGroup* group : manager->m_Groups) {
                // The group being placed is left out here because it is drawn further down, after
                // it has moved to the cursor.
                if (group == placing)
                    continue;
                DrawTurnedBox(group->m_Transform, 100.0f,
                              group == m_pSelectedGroup ? highlight : Magenta);
            }
        // Members get boxes half the size of the group's, so the two can be told apart when they
        // share a centre.
        if (auto* group = static_cast<BLParticleGroup*>(m_pSelectedGroup))
            for (Zelkor::ZKEmitter* member : group->m_Emitters)
                if (member)
                    DrawTurnedBox(At(member->CurrentPosition), 50.0f,
                                  member == m_pSelectedGroupMember ? highlight : Magenta);
        if (placing && hasCursor) {
            const D3DXVECTOR3 at(placing->m_Transform._41, placing->m_Transform._42,
                                 placing->m_Transform._43);
            // Move takes an offset, not a target: a group at x = 100 with the cursor at x = 130 is
            // handed 30. The boxes are drawn afterwards so that they show the new place.
            BLParticleGroup::Move(cursor - at, placing);
            DrawTurnedBox(placing->m_Transform, 100.0f, highlight);
            for (Zelkor::ZKEmitter* member : placing->m_Emitters)
                if (member)
                    DrawTurnedBox(At(member->CurrentPosition), 50.0f, Magenta);
        }
    }
}
