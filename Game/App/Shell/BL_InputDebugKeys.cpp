// The developer's keys of the running game: the debug strike at the cursor,
// the debug click that rings the selection around a point, the free
// first-person camera (or, with units selected, the camera following the
// first of them) and the way back to the strategic one, and the two
// display switches of the walkable-map view.
#include <cfloat>
#include <cmath>

#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Base/BL_EffectSpawner.h"
#include "Core/Scene/ZK_Camera.h"
#include "Editor/BL_Editor.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Presentation/Camera/BL_Camera.h"
#include "Presentation/Camera/BL_StrategicCamera.h"
#include "UI/Frame/BL_GameUI.h"
#include "Units/Model/BL_Unit.h"
#include "Presentation/Input/BL_Input.h"

namespace {

// The kind of portal the debug strike opens, and how it is thrown.
constexpr int StrikeKind = 5;
constexpr int StrikeUpgrade = 5;
constexpr float StrikeHeight = 1000.0f;
constexpr float StrikeDirection = 3.14f;
constexpr float StrikeSpread = 1024.0f;
// The ring the debug click sends the selection to.
constexpr float ClickRingRadius = 300.0f;

} // namespace

void BLInput::DebugStrike() {
    // Off the terrain the cursor has no point to strike at.
    if (m_vGroundPoint.x == FLT_MAX)
        return;
    BLScript::EnableUpgrade(StrikeUpgrade);
    if (g_pEffectSpawner)
        g_pEffectSpawner->SpawnTimeGhost(StrikeKind, 0,
                                         m_vGroundPoint + D3DXVECTOR3(0, StrikeHeight, 0),
                                         StrikeDirection, StrikeSpread, false, true);
}

void BLInput::DebugClickAction() {
    // Orders of a cheat would put the peers of a network game out of step.
    BLPlayer* player = g_pBLGameProcess ? g_pBLGameProcess->m_pLocalPlayer : nullptr;
    if (NetworkGame() || !player || player->m_iSelectionKind != 0 ||
        player->m_SelectedUnits.empty())
        return;
    player->m_iCommandMode = BLCommandMode::None;
    if (g_pBLGameUI)
        g_pBLGameUI->ResetCursor();
    if (m_vGroundPoint.x != FLT_MAX && g_pBLAI)
        g_pBLAI->SendUnitsAround(m_vGroundPoint, ClickRingRadius,
                                 std::vector<BLUnit*>(player->m_SelectedUnits));
}

void BLInput::ToggleFirstPersonCamera() {
    if (EditorMode() == 1) {
        if (g_pBLEditor)
            g_pBLEditor->ToggleFocus();
        return;
    }
    BLWorldScene* app = g_pWorldScene;
    if (!app)
        return;
    BLCamera* active = app->Camera();
    if (active && active == app->FPSCamera())
        return;
    // With units selected Tab makes the camera follow the first of them.
    const BLPlayer* player = g_pBLGameProcess ? g_pBLGameProcess->m_pLocalPlayer : nullptr;
    auto* strategic = dynamic_cast<BLStrategicCamera*>(active);
    if (player && !player->m_SelectedUnits.empty()) {
        if (strategic)
            strategic->m_pFollowedUnit = player->m_SelectedUnits.front();
        return;
    }
    if (strategic)
        strategic->m_pFollowedUnit = nullptr;
    if (!app->FPSCamera() || !app->FPSCamera()->GetEngineCamera())
        return;
    BLCamera* free = app->FPSCamera();
    if (active && active->GetEngineCamera()) {
        // The free camera looks from where the active one looks, at the same point.
        Zelkor::ZKCamera* view = active->GetEngineCamera();
        const D3DXVECTOR3 position = *view->GetPosition();
        D3DXVECTOR3 forward = *view->GetTarget() - position;
        if (D3DXVec3Length(&forward) > 1e-6f) {
            D3DXVec3Normalize(&forward, &forward);
            D3DXVECTOR3 right, up;
            const D3DXVECTOR3 worldUp(0.0f, 1.0f, 0.0f);
            D3DXVec3Cross(&right, &worldUp, &forward);
            if (D3DXVec3Length(&right) < 1e-6f)
                right = D3DXVECTOR3(1.0f, 0.0f, 0.0f); // looking straight down or up
            D3DXVec3Normalize(&right, &right);
            D3DXVec3Cross(&up, &forward, &right);
            free->SetFromMatrix(D3DXMATRIX(right.x, right.y, right.z, 0.0f, up.x, up.y, up.z, 0.0f,
                                           forward.x, forward.y, forward.z, 0.0f, position.x,
                                           position.y, position.z, 1.0f));
        }
        free->GetEngineCamera()->SetTarget(*view->GetTarget());
    }
    app->SetCamera(free);
    free->Activate();
}

void BLInput::RestoreStrategicCamera() {
    BLWorldScene* app = g_pWorldScene;
    if (!app || app->Cameras().empty() || !app->Cameras().front())
        return;
    app->SetCamera(app->Cameras().front());
    app->Camera()->Activate();
    if (auto* strategic = dynamic_cast<BLStrategicCamera*>(app->Camera()))
        strategic->m_pFollowedUnit = nullptr;
}

void BLInput::TogglePathDisplay(int option) {
    BLPathFinder* finder = BLPathFinder::Instance;
    if (!finder)
        return;
    if (option == 0)
        finder->m_iDisplayLayer = finder->m_iDisplayLayer ? 0 : 1;
    else
        finder->m_bShowCellCross = !finder->m_bShowCellCross;
}
