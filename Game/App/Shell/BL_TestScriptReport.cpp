// The state report of the test script's "report" and "until" steps: what the
// game interface shows and where the level and the network game stand, one
// fact a line, so that a test driving the menus of two programs can wait on
// and check what each of them reached. Layout beside Report in BL_TestScript.h.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "App/Shell/BL_TestScript.h"
#include "Foundation/Support/BL_Timer.h"
#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Editor/BL_Editor.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Net/BL_NetClient.h"
#include "Net/BL_NetServer.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "Services/GUI/ZK_GUIWindow.h"
#include "System/Win32.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"
#include "World/Objects/BL_ChrEntity.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/Frame/BL_StatisticsWindow.h"
#include "UI/HUD/BL_HUDInterface.h"
#include "Dialogs/Dialogs.h"
#include "Window/Window.h"
#include "Presentation/Camera/BL_Camera.h"
#include "World/Objects/BL_Entity.h"
#include "World/Objects/BL_Object.h"
#include "Presentation/Input/BL_Input.h"
#include "Presentation/Overlay/BL_MiniMap.h"
#include "Presentation/Overlay/BL_Selection.h"

using Zelkor::ZK;

namespace BLTestScript {

namespace {

// A text on one line of the report, in UTF-8.
std::string OneLine(const std::string& text) {
    std::string line = Platform::Cp1251ToUtf8(text);
    for (char& c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    return line;
}

// "unit ID TYPE PLAYER X Y Z HEALTH STATE SX SY TARGET KIND OWNER": load id,
// type name, player number, position, health, the state's name (its number
// when it has none), the screen point (-1 -1 off the screen), the load id of
// the unit it was ordered to attack or else fights (-1 for none), the kind and
// the ownership (1 the player's to command, 2 the mission's).
std::string UnitLine(const BLUnit& unit) {
    std::string type = unit.GetTypeName();
    if (type.empty())
        type = std::to_string(unit.m_iUnitType);
    for (char& c : type)
        if (c == ' ')
            c = '_';
    std::string state = BLAllUnits::GetStateName(unit.m_iUnitState);
    if (state.empty())
        state = std::to_string(ToInt(unit.m_iUnitState));
    const D3DXVECTOR3 at = unit.GetPosition();
    // Where a click finds the unit: the foot of its drawn model on the screen,
    // inside the circle the selection draws around the model; none for a unit
    // the selection passes over (one sitting in a bunker or a carrier, or not
    // active).
    bool inFront = false;
    D3DXVECTOR2 screen;
    BL_Util::WorldToScreen(unit.m_pModel ? unit.m_pModel->m_vPosition : at, &inFront, screen);
    const bool clickable = !g_pBLSelection || g_pBLSelection->IsOnScreen(&unit);
    const bool shown = clickable && inFront && screen.x >= 0.0f && screen.y >= 0.0f &&
                       screen.x <= float(g_GameSettings.r_ScreenWidth) &&
                       screen.y <= float(g_GameSettings.r_ScreenHeight);
    // The unit a right click ordered it to attack (it walks there first), else
    // the enemy it fights.
    const BLUnit* target = unit.m_pMousePointUnit ? unit.m_pMousePointUnit : unit.GetCurrentEnemy();
    char line[256];
    std::snprintf(
        line, sizeof line, "unit %d %s %d %.1f %.1f %.1f %.1f %s %d %d %d %d %d", unit.m_nLoadId,
        type.c_str(), unit.m_iPlayer, static_cast<double>(at.x), static_cast<double>(at.y),
        static_cast<double>(at.z), static_cast<double>(unit.m_fHealth), state.c_str(),
        shown ? static_cast<int>(screen.x) : -1, shown ? static_cast<int>(screen.y) : -1,
        target ? target->m_nLoadId : -1, ToInt(unit.m_iUnitKind), ToInt(unit.GetOwnership()));
    return line;
}

} // namespace

std::string MatchDigest() {
    std::ostringstream out;
    out << "rand " << ZK.Math.GetRandPosition() << '\n';
    std::vector<std::pair<std::uint32_t, std::string>> units;
    if (g_pGameApp)
        for (BLUnit* unit : g_pGameApp->m_Units) {
            if (!unit || !unit->m_bAlive || unit->m_bMarkedForDeletion || !unit->IsTargetable())
                continue;
            // Read, not asked: asking gives a unit without one an id.
            const std::uint32_t net = unit->m_nNetId;
            if (net == BLNetBaseObject::NoNetId)
                continue;
            const D3DXVECTOR3 at = unit->GetPosition();
            char line[160];
            std::snprintf(line, sizeof line, "sync %u %d %ld %ld %ld %d", net, unit->enCombatSide,
                          std::lround(at.x), std::lround(at.z), std::lround(unit->m_fHealth),
                          ToInt(unit->m_iUnitState));
            units.emplace_back(net, line);
        }
    std::sort(units.begin(), units.end());
    for (const auto& [net, line] : units)
        out << line << '\n';
    return out.str();
}

std::string Report(const std::vector<BLPaintedText>& painted) {
    std::ostringstream out;
    out << "state " << (g_GameUI ? g_GameUI->GetState() : -1) << '\n';
    out << "level " << g_GameSettings.LevelName << '\n';
    out << "time " << (g_pBLTimer ? g_pBLTimer->m_fGameTime : 0.0f) << '\n';
    const int mode = g_pGameApp ? g_pGameApp->BLNetMode : 0;
    const int endpoint = g_pBLNetServer   ? g_pBLNetServer->GetState()
                         : g_pBLNetClient ? g_pBLNetClient->GetState()
                                          : -1;
    out << "net " << mode << ' ' << endpoint << '\n';
    const BLPlayer* local = g_pBLGameProcess ? g_pBLGameProcess->m_pLocalPlayer : nullptr;
    out << "side " << (local ? local->m_iCombatSide : -1) << '\n';
    if (g_pBLGameProcess)
        for (const auto& player : g_pBLGameProcess->m_Players)
            if (player)
                out << "player " << player->m_iNumber << ' ' << player->m_iCombatSide << ' '
                    << player->m_iMinerals << ' ' << player->m_iFood << ' ' << player->m_iFoodUsage
                    << '\n';
    if (g_pGameApp)
        for (const BLUnit* unit : g_pGameApp->m_Units)
            out << UnitLine(*unit) << '\n';
    if (const BLInput* input = g_pBLInput) {
        const D3DXVECTOR3& ground = input->m_vGroundPoint;
        char line[160];
        if (ground.x == FLT_MAX)
            std::snprintf(line, sizeof line, "cursor %.0f %.0f none",
                          static_cast<double>(input->m_vMousePosition.x),
                          static_cast<double>(input->m_vMousePosition.y));
        else
            std::snprintf(line, sizeof line, "cursor %.0f %.0f %.1f %.1f %.1f",
                          static_cast<double>(input->m_vMousePosition.x),
                          static_cast<double>(input->m_vMousePosition.y),
                          static_cast<double>(ground.x), static_cast<double>(ground.y),
                          static_cast<double>(ground.z));
        out << line << '\n';
    }
    if (const BLEditor* editor = g_pBLEditor) {
        const HWND dialog = editor->GetDialog();
        out << "editor " << editor->GetState() << ' ' << (dialog && IsWindowVisible(dialog) ? 1 : 0)
            << ' ' << editor->m_SelectedEntities.size();
        if (!editor->m_SelectedEntities.empty()) {
            const D3DXVECTOR3& at = editor->m_SelectedEntities.front()->GetPosition();
            char where[96];
            std::snprintf(where, sizeof where, " %.1f %.1f %.1f", static_cast<double>(at.x),
                          static_cast<double>(at.y), static_cast<double>(at.z));
            out << where;
        }
        out << '\n';
        for (const ShownControl& control : ShownControlsOnScreen(dialog))
            out << "control " << control.id << ' ' << control.screen.left << ' '
                << control.screen.top << ' ' << control.screen.right << ' ' << control.screen.bottom
                << '\n';
    }
    if (g_pWorldScene) {
        std::size_t entities = 0;
        for (const BLObject* object : g_pWorldScene->SceneObjects())
            entities += object->m_Entities.size();
        out << "entities " << entities << '\n';
    }
    if (g_pGameApp)
        out << "camera "
            << (g_pGameApp->m_pCamera && g_pGameApp->m_pCamera == g_pGameApp->m_pFPSCamera
                    ? "free"
                    : "other")
            << '\n'
            // A camera path (a level's opening flight) holds the view until it ends.
            << "campath "
            << (g_pGameApp->m_pCamera && g_pGameApp->m_pCamera->IsPathRunning() ? 1 : 0)
            << '\n'
            // A level's intro video plays in wall time: on a slow machine it
            // may be over before a script's Escape, which then opens the menu.
            << "movie " << (g_pGameApp->m_pMovie ? 1 : 0) << '\n';
    // Where the player looks from: a test that moves the view can tell it did.
    if (const BLCamera* view = g_pWorldScene ? g_pWorldScene->Camera() : nullptr)
        if (const Zelkor::ZKCamera* eye = view->GetEngineCamera())
            out << "eye " << eye->Position.x << ' ' << eye->Position.y << ' ' << eye->Position.z
                << '\n';
    if (const BLMiniMap* map = g_GameUI ? g_GameUI->m_pMiniMap : nullptr) {
        float width = 0.0f, height = 0.0f;
        map->WorldSize(width, height);
        out << "minimap " << map->m_fLeft << ' ' << map->m_fTop << ' ' << map->m_fRight << ' '
            << map->m_fBottom << ' ' << width << ' ' << height << '\n';
        // Where the player is sent: each objective's first marker on the map.
        for (int k = 0; k < g_GameUI->GetObjectiveCount(); ++k) {
            const BLUIObjective* objective = g_GameUI->GetObjective(k);
            const BLObjective* data = BLObjectives::Get(k);
            if (!objective || !data)
                continue;
            const BLMiniMap::Marker* marker = nullptr;
            for (const BLMiniMap::Marker* slot : objective->m_vMarkers)
                if (slot && !marker)
                    marker = slot;
            out << "objective " << k << ' ' << (data->IsDone ? 1 : 0) << ' '
                << (marker ? int(map->m_fLeft) + marker->x : -1) << ' '
                << (marker ? int(map->m_fTop) + marker->y : -1) << ' ' << OneLine(data->Name)
                << '\n';
            // Every marker of it, where a task points at more than one place.
            for (const BLMiniMap::Marker* slot : objective->m_vMarkers)
                if (slot)
                    out << "marker " << k << ' ' << int(map->m_fLeft) + slot->x << ' '
                        << int(map->m_fTop) + slot->y << '\n';
        }
    }
    if (g_pGameApp) {
        // The units the story makes blink for the player to find.
        out << "blinking";
        for (const BLUnit* unit : g_pGameApp->m_Units)
            if (unit->m_bScriptBlink)
                out << ' ' << unit->m_nLoadId;
        out << '\n';
    }
    if (local) {
        out << "selected";
        for (const BLUnit* unit : local->m_SelectedUnits)
            out << ' ' << unit->m_nLoadId;
        out << '\n';
    }
    if (g_GameUI) {
        const BLPregameInterface& menus = g_GameUI->m_Pregame;
        out << "connected " << (menus.NetEnv().HostConnected() ? 1 : 0) << '\n';
        out << "ok " << (menus.m_pBtnOptionsOk && menus.m_pBtnOptionsOk->Selectable ? 1 : 0)
            << '\n';
        for (int k = 0; k < BLPregameInterface::NumServers; ++k) {
            const Zelkor::ZKGUICheckbox* button = menus.m_apServerButtons[k];
            if (menus.IsServerEntryEmpty(k) || !button)
                continue;
            out << "entry " << k << ' ' << (button->Selectable ? 1 : 0) << ' '
                << (button->Ticked ? 1 : 0) << ' ' << menus.m_asServerAddresses[k] << ' '
                << OneLine(menus.m_asServerNames[k]) << '\n';
        }
        const bool box = menus.m_pDialogWindow && menus.m_pDialogWindow->Visible;
        out << "box " << (box ? 1 : 0) << ' ' << (box ? OneLine(menus.m_sDialogText) : "") << '\n';
        out << "menu " << (g_GameUI->m_pHUD && g_GameUI->m_pHUD->m_bMenuChecked ? 1 : 0) << '\n';
        // What the level said so far, in order: the screen messages (the
        // objectives' lines among them) and the mission's talk.
        if (const BLHUDInterface* hud = g_GameUI->m_pHUD.get()) {
            int k = 0;
            for (const BLHUDInterface::ScreenMessage& message : hud->m_Messages)
                out << "message " << k++ << ' ' << OneLine(message.Text) << '\n';
            k = 0;
            for (const BLHUDInterface::MissionMessage& message : hud->m_MissionMessages)
                out << "talk " << k++ << ' ' << OneLine(message.Text) << '\n';
        }
        const BLStatisticsWindow* result = g_GameUI->m_pStatisticsWindow.get();
        out << "result " << (!result ? 0 : result->m_bVictory ? 1 : 2) << '\n';
    }
    for (const BLPaintedText& text : painted) {
        char colour[9];
        std::snprintf(colour, sizeof colour, "%08X", text.Colour);
        out << "painted " << colour << ' ' << OneLine(text.Text) << '\n';
    }
    return out.str();
}

} // namespace BLTestScript
