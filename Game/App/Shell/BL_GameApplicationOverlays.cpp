// Overlays the frame draws over the scene: the hot-key group labels, the
// developer's selection label and the areas of the mission actions.
#include <cstdio>
#include <string>

#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "Editor/BL_Editor.h"
#include "Graphics/ZK_Graphics.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Action.h"
#include "Simulation/Core/BL_CheckPointManager.h"
#include "Simulation/Core/BL_SpawnPoint.h"
#include "Simulation/Core/BL_Trigger.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "UI/Frame/BL_GameUI.h"
#include "Units/Model/BL_Unit.h"
#include "World/Objects/BL_Entity.h"

using Zelkor::ZK;

namespace {

// Draws labels and areas over the scene and builds the text of the developer's label.
// DrawEditorSelectionLabel takes the single entity selected in the editor, has EditorSelectionText
// describe it and places the line with EditorSelectionLabelY. The text depends on the entity's
// model path: the two paths here mark triggers and spawn points, whose names are looked up in the
// logic core, and other entities show their path and flags. Global objects that are null are
// skipped, and Trace notes a step after its drawing.
constexpr const char* TriggerModel = "Trigger/Trigger.zko";
constexpr const char* SpawnPointModel = "SpawnPoint/SpawnPoint.zko";

void Trace(const char* step) {
    if (BLGameApplication::s_pPassTrace || BLGameApplication::s_pPassTimes)
        BLGameApplication::NotePass(step);
}

BLPlayer* LocalPlayer() {
    return g_pBLGameProcess ? g_pBLGameProcess->m_pLocalPlayer : nullptr;
}

// Searches by entity address. Null means that there is no logic core or that no trigger owns the
// entity; the label then shows an empty name.
const BLTrigger* TriggerOf(const BLEntity& entity) {
    if (g_pBLAI)
        for (const BLTrigger* trigger : g_pBLAI->m_Triggers)
            if (trigger->m_pEntity == &entity)
                return trigger;
    return nullptr;
}

BLSpawnPoint* SpawnPointOf(const BLEntity& entity) {
    // HasEntity is asked first, so GetEntity is called only on points that have one.
    if (g_pBLAI)
        for (BLSpawnPoint* point : g_pBLAI->m_SpawnPoints)
            if (point->HasEntity() && point->GetEntity() == &entity)
                return point;
    return nullptr;
}

// Cancelled check points do not count, so a spawn point used only by those loses its mark in the
// label.
bool IsCheckPoint(const BLSpawnPoint* point) {
    if (g_pBLCheckPointManager)
        for (const auto& check : g_pBLCheckPointManager->m_CheckPoints)
            if (!check->m_bIsCancel && check->m_pSpawnPoint == point)
                return true;
    return false;
}

} // namespace

void BLGameApplication::DrawSelectionOverlay() {
    // The labels come after the interface: a screen over the match (the
    // statistics, a question, save, load, options) would show them on top.
    if (g_pBLGameUI && g_pBLGameUI->GetState() != BL_UI_NONE)
        return;
    if (BLPlayer* player = LocalPlayer()) {
        player->DrawHotkeyGroupLabels();
        Trace("SelectionOverlay");
    }
}

// A build place named A that is also a check point, at (1, 2, 3) with rotation 0.5, reads
// "SpawnPoint(BuildPlace):(CP) A; Position: (1.00, 2.00, 3.00); Rotation: 0.50". Text beyond 511
// characters is cut off.
std::string BLGameApplication::EditorSelectionText(const BLEntity& entity) {
    char text[512];
    const D3DXVECTOR3& p = entity.m_vPosition;
    if (entity.m_ObjectName == TriggerModel) {
        const BLTrigger* trigger = TriggerOf(entity);
        std::snprintf(text, sizeof text, "Trigger: %s; Position: (%.2f, %.2f, %.2f)",
                      trigger ? trigger->m_sName.c_str() : "", p.x, p.y, p.z);
    } else if (entity.m_ObjectName == SpawnPointModel) {
        const BLSpawnPoint* point = SpawnPointOf(entity);
        std::snprintf(text, sizeof text, "%s%s %s; Position: (%.2f, %.2f, %.2f); Rotation: %.2f",
                      point && point->IsBuildPlace() ? "SpawnPoint(BuildPlace):" : "SpawnPoint:",
                      point && IsCheckPoint(point) ? "(CP)" : "",
                      point ? point->m_sName.c_str() : "", p.x, p.y, p.z, entity.m_vRotation.y);
    } else {
        std::snprintf(text, sizeof text, "%s; Pos(%.2f, %.2f, %.2f), WM:%i SHc:%i",
                      entity.m_ObjectName.c_str(), p.x, p.y, p.z, entity.m_bNeedWaterMirror ? 1 : 0,
                      entity.m_bShadowCaster ? 1 : 0);
    }
    return text;
}

// For a viewport 1080 high the result is 540 - 50 - 40 = 450, or 540 - 150 - 40 = 350 with one
// unit selected.
long BLGameApplication::EditorSelectionLabelY(long viewportHeight, bool oneUnitSelected) {
    // Below the one selected unit's own debug lines.
    return viewportHeight / 2 - (oneUnitSelected ? 150 : 50) - 40;
}

void BLGameApplication::DrawEditorSelectionLabel() {
    Zelkor::ZKGraphics& graphics = ZK.Graphics;
    graphics.SetColor(Zelkor::ZKGraphics::MakeColor(255, 255, 255));
    BLPlayer* player = LocalPlayer();
    // Comes before the editor checks, so the first selected unit's debug info is asked for outside
    // the editor too.
    if (player && !player->m_SelectedUnits.empty() && player->m_SelectedUnits.front())
        player->m_SelectedUnits.front()->GetDebugInfo();
    // The size test stands before front(), which must not be called on an empty list. With several
    // entities selected no label is drawn.
    if (m_iEditorMode == 0 || !g_pBLEditor || g_pBLEditor->m_SelectedEntities.size() != 1 ||
        !g_pBLEditor->m_SelectedEntities.front())
        return;
    const bool oneUnit = player && player->m_SelectedUnits.size() == 1;
    // Set again so that the label is white whatever colour GetDebugInfo left behind.
    graphics.SetColor(Zelkor::ZKGraphics::MakeColor(255, 255, 255));
    // The text goes in as an argument of "%s", so a percent sign in a name is not read as a
    // format. The temporary string lives until the call ends.
    graphics.printf(10, EditorSelectionLabelY(static_cast<long>(m_Viewport.Height), oneUnit), "%s",
                    EditorSelectionText(*g_pBLEditor->m_SelectedEntities.front()).c_str());
    Trace("EditorSelectionLabel");
}

// The two parts are independent: an edited action that is also in m_Actions is drawn twice when
// both conditions hold.
void BLGameApplication::DrawActionAreas() {
    // The action the world editor is making, while it makes one.
    if (m_iEditorMode == 1 && g_pBLEditor && g_pBLEditor->m_bEditingAction &&
        g_pBLEditor->m_pEditedAction) {
        g_pBLEditor->m_pEditedAction->DebugDraw();
        Trace("EditedAction");
    }
    // Does not depend on the editor mode, so the areas can be shown during play as well.
    if (m_bShowActionAreas && g_pBLAI) {
        for (BLAction* action : g_pBLAI->m_Actions)
            action->DebugDraw();
        Trace("ActionAreas");
    }
}
