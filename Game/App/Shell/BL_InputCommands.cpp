// The game input's actions: Command, which carries an action to the match,
// the game interface, the editor and the missions; the local player's
// commands, quick squads and cheats; and the input's queries into the
// interface. The input object itself (Presentation/Input) only turns keys, buttons
// and the pad into these actions.
#include <vector>

#include "Foundation/Base/BL_AppShell.h"
#include "Foundation/Base/BL_UnitRoster.h"
#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Core/Engine/ZK_Engine.h"
#include "Editor/BL_Editor.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_CheckPointManager.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Missions/BL_Mission.h"
#include "Services/GUI/ZK_GUI.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "UI/Frame/BL_GameUI.h"
#include "Units/Factions/BL_ChineseInfantry.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Types/BL_BuildingUnit.h"
#include "Presentation/Camera/BL_Camera.h"
#include "Presentation/Input/BL_Input.h"
#include "Presentation/Overlay/BL_Selection.h"
#include "Presentation/Sound/BL_SoundManager.h"

using Zelkor::ZK;
using Cmd = BLInputCommand;

namespace {

// Routes each action to whatever can carry it out. BLInput::Command switches on the action and
// calls a global subsystem directly, one of the BLInput handlers further down, or, for actions it
// has no case for, MatchCommand, which looks up a BLGameProcess method in two tables. The
// subsystems are reached through global pointers tested before use, so an action whose target is
// absent does nothing. The handlers mostly work on the local player's selection: its kind decides
// whether a command applies, and the money and health cheats also need Debug() and a game that is
// not networked. The small queries at the top answer from the same globals, with false, 0 or null
// when the object is absent.
bool Debug() {
    return g_GameSettings.DebugKeysEnabled != 0;
}

} // namespace

// ---- What the handlers consult ----------------------------------------------------------

int BLInput::InterfaceState() const {
    return g_pBLGameUI ? g_pBLGameUI->GetState() : 0;
}
bool BLInput::StatisticsWindowShown() const {
    return g_pBLGameUI && g_pBLGameUI->m_pStatisticsWindow;
}
bool BLInput::IngameMenuOpen() const {
    return g_pBLGameUI && g_pBLGameUI->m_pHUD && g_pBLGameUI->m_pHUD->m_bMenuChecked;
}
bool BLInput::ModalWindowOpen() const {
    return g_pBLGameUI && !g_pBLGameUI->m_vModalWindows.empty();
}
bool BLInput::EditBoxFocused() const {
    // The explicit test of m_pEditBox matters: with no edit box built and none active, both
    // pointers would be null, compare equal and report a focus that does not exist.
    const BLPregameInterface* pregame = g_pBLGameUI ? &g_pBLGameUI->m_Pregame : nullptr;
    return pregame && pregame->m_pEditBox && ZK.GUI.ActiveEditBox == pregame->m_pEditBox;
}
BLMiniMap* BLInput::MiniMap() const {
    return g_pBLGameUI ? g_pBLGameUI->m_pMiniMap : nullptr;
}
bool BLInput::GUIHoldsMouse() const {
    return BLSelection::GUITakesClickAt(m_vMousePosition);
}
// Reads the local player's flag and clears it in the same call, so one consumed release is
// reported once: the first call returns true, the next false until the flag is set again. Call it
// only where the answer is used, unlike the const queries around it.
bool BLInput::TakeReleaseConsumed() {
    BLPlayer* local = g_pBLGameProcess ? g_pBLGameProcess->m_pLocalPlayer : nullptr;
    if (!local || !local->m_bReleaseConsumed)
        return false;
    local->m_bReleaseConsumed = false;
    return true;
}
bool BLInput::OrderPending() const {
    const BLPlayer* local = g_pBLGameProcess ? g_pBLGameProcess->m_pLocalPlayer : nullptr;
    return local && local->m_bOrderPending;
}
bool BLInput::CheckPointModeOn() const {
    const BLPlayer* local = g_pBLGameProcess ? g_pBLGameProcess->m_pLocalPlayer : nullptr;
    return local && local->m_bCheckPointPanel;
}

// ---- Actions ----------------------------------------------------------------------------

namespace {

// The match's mouse handlers, for the local player (number 0), and its key
// handlers.
struct MatchClick {
    // One table row: the command and the match method that runs it. These methods take a player
    // number, which is why they cannot share a table with the key handlers.
    Cmd Command;
    void (BLGameProcess::*Handler)(int playerNumber);
};
// A command added here must have no case of its own in BLInput::Command, since only that switch's
// default branch reaches this table.
constexpr MatchClick MatchClicks[] = {
    {Cmd::Input_LMouse_Play, &BLGameProcess::Input_LMouse_Play},
    {Cmd::Input_RMouse_Play, &BLGameProcess::Input_RMouse_Play},
    {Cmd::Input_Shift_RMouse_Play, &BLGameProcess::Input_Shift_RMouse_Play},
    {Cmd::Input_RMouse_Drag, &BLGameProcess::Input_RMouse_Drag},
    {Cmd::OrderSelectedToCursor, &BLGameProcess::OrderSelectedToCursor},
};
// Same pairing as MatchClick, for methods without a parameter.
struct MatchKey {
    Cmd Command;
    void (BLGameProcess::*Handler)();
};
constexpr MatchKey MatchKeys[] = {
    {Cmd::Input_Key_LayMines, &BLGameProcess::Input_Key_LayMines},
    {Cmd::Input_Key_Repair, &BLGameProcess::Input_Key_Repair},
    {Cmd::Input_Key_Stasis, &BLGameProcess::Input_Key_Stasis},
    {Cmd::Input_Key_Unload, &BLGameProcess::Input_Key_Unload},
    {Cmd::Input_Key_P, &BLGameProcess::Input_Key_P},
    {Cmd::Input_Key_Attack, &BLGameProcess::Input_Key_Attack},
    {Cmd::Input_Key_D, &BLGameProcess::Input_Key_D},
    {Cmd::Input_Key_G, &BLGameProcess::Input_Key_G},
    {Cmd::Input_Key_Z, &BLGameProcess::Input_Key_Z},
    {Cmd::Input_Key_TimeReturn, &BLGameProcess::Input_Key_TimeReturn},
    {Cmd::Input_Key_SelectCommandCenter, &BLGameProcess::Input_Key_SelectCommandCenter},
    {Cmd::Input_Key_N, &BLGameProcess::Input_Key_N},
};

// Searches the mouse table, then the key table, and returns at the first match, so a command
// listed in both would run only its mouse handler. Commands in neither table are compared with the
// two player toggles, and anything else is dropped silently.
void MatchCommand(BLGameProcess& process, BLInputCommand command) {
    for (const MatchClick& click : MatchClicks)
        if (click.Command == command) {
            (process.*click.Handler)(0);
            return;
        }
    for (const MatchKey& key : MatchKeys)
        if (key.Command == command) {
            (process.*key.Handler)();
            return;
        }
    // The players' own toggles; any other command's owner does not act on it yet.
    BLPlayer* local = process.m_pLocalPlayer;
    // The null test on the local player is part of each condition, so without a local player both
    // toggles do nothing.
    if (command == Cmd::OnKeyMoveTogether && local)
        local->ToggleUnitsMoveTogether();
    else if (command == Cmd::OnKeySpecialMode && local)
        local->SelectedUnitsSetFlag();
}

} // namespace

// The meaning of argument depends on the command: a screen number for SetScreen, a check point
// index for UseCheckPoint, the value handed to the editor's key and mouse methods. Commands that
// take none ignore it. Several cases share a body and test command again inside it, so a new label
// added to such a group also needs its own branch there.
void BLInput::Command(BLInputCommand command, int argument) {
    BLAppShell* app = g_pAppShell;
    switch (command) {
    // ---- The game interface's screens and boxes ----
    case Cmd::SetScreen:
        if (g_pBLGameUI)
            g_pBLGameUI->m_Pregame.SetScreen(argument);
        break;
    case Cmd::CloseMessageBox:
        if (g_pBLGameUI)
            g_pBLGameUI->CloseMessageBox();
        break;
    case Cmd::ShowQuitMessageBox:
        // The interface state and the box are changed together under one test, so the confirm-quit
        // state is not entered without its message box being requested.
        if (g_pBLGameUI) {
            g_pBLGameUI->SetState(BL_UI_CONFIRM_QUIT);
            g_pBLGameUI->ShowMessageBox(BLPregameInterface::TemplateText("HUDTxtMsgBoxQuit"), 4);
        }
        break;
    case Cmd::RequestQuit:
        if (app)
            app->RequestQuit(false);
        break;
    case Cmd::PlayClickSound:
        if (g_pBLSoundManager)
            g_pBLSoundManager->PlaySound2D(BLSoundKey(54, 13, true, 3, 0), 1.0f);
        break;
    case Cmd::QuickSave:
        if (app)
            app->QuickSave();
        break;
    case Cmd::QuickLoad:
        if (app)
            app->QuickLoad();
        break;
    case Cmd::SkipCameraPath:
        if (app)
            app->SkipCameraPath();
        break;
    case Cmd::EndIntroScroll:
        if (g_pBLGameUI)
            g_pBLGameUI->EndIntroScroll();
        break;
    case Cmd::EndFinalScroll:
        if (g_pBLGameUI)
            g_pBLGameUI->EndFinalScroll();
        break;
    case Cmd::CloseStatisticsWindow:
        if (g_pBLGameUI && g_pBLGameUI->m_pStatisticsWindow)
            g_pBLGameUI->m_pStatisticsWindow->CloseAndContinue();
        break;
    case Cmd::RequestMainMenu:
        if (app)
            app->RequestLoadLevel("mainmenu", false, false);
        break;
    case Cmd::ChangeSpeedDown:
    case Cmd::ChangeSpeedUp:
        // Each press moves the speed by a tenth from its current value: at 1.0, up asks for 1.1
        // and down for 0.9. The timer receives the new speed, not the step.
        if (g_pBLTimer)
            g_pBLTimer->ChangeSpeed(
                g_pBLTimer->m_fSpeed + (command == Cmd::ChangeSpeedUp ? 0.1f : -0.1f), 10.0f);
        break;
    case Cmd::EnterGameMode:
    case Cmd::EnterWorldEditMode:
    case Cmd::EnterCameraPathMode:
    case Cmd::EnterDecalEditMode:
    case Cmd::EnterPassabilityEditMode:
    case Cmd::ToggleEditorMode:
        // The inner switch handles the outer labels one by one, and its default stands for
        // ToggleEditorMode. A new mode label added above without an inner case would therefore
        // toggle the editor mode.
        if (BLEditor* editor = g_pBLEditor) {
            switch (command) {
            case Cmd::EnterGameMode:
                editor->EnterGameMode();
                break;
            case Cmd::EnterWorldEditMode:
                editor->EnterWorldEditMode();
                break;
            case Cmd::EnterCameraPathMode:
                editor->EnterCameraPathMode();
                break;
            case Cmd::EnterDecalEditMode:
                editor->EnterDecalEditMode();
                break;
            case Cmd::EnterPassabilityEditMode:
                editor->EnterPassabilityEditMode();
                break;
            default:
                editor->ToggleEditorMode();
                break;
            }
        }
        break;
    case Cmd::SaveMissionAs:
    case Cmd::SaveSceneAs:
    case Cmd::EditorCtrlKey:
    case Cmd::EditorAltKey:
    case Cmd::EditorKey:
    case Cmd::EditorMouse:
    case Cmd::ExportUITemplateTexts:
    case Cmd::ToggleWalkableMapView:
        // The final else stands for ToggleWalkableMapView, so a label added to this group needs
        // its own test before it. Only the Ctrl key handler is also told whether Alt is held.
        if (BLEditor* editor = g_pBLEditor) {
            if (command == Cmd::SaveMissionAs)
                editor->SaveMissionAs();
            else if (command == Cmd::SaveSceneAs)
                editor->SaveSceneAs();
            else if (command == Cmd::EditorCtrlKey)
                editor->OnCtrlKey(argument, m_bAlt != 0);
            else if (command == Cmd::EditorAltKey)
                editor->OnAltKey(argument);
            else if (command == Cmd::EditorKey)
                editor->OnPlainKey(argument);
            else if (command == Cmd::EditorMouse)
                editor->OnMouse(argument);
            else if (command == Cmd::ExportUITemplateTexts)
                editor->ExportUITemplateTexts();
            else
                editor->ToggleWalkableMapView();
        }
        break;
    case Cmd::OnKeyDelete:
        OnKeyDelete();
        break;
    case Cmd::TogglePause:
        TogglePause();
        break;
    case Cmd::SelectAllOwnUnits:
        SelectAllOwnUnits();
        break;
    case Cmd::OnKeyHold:
        OnKeyHold();
        break;
    case Cmd::OnKeyStop:
        OnKeyStop();
        break;
    case Cmd::OnKeyMove:
        OnKeyMove();
        break;
    case Cmd::OnKeyBackspace:
        OnKeyBackspace();
        break;
    case Cmd::CheatAddMoney:
        CheatAddMoney();
        break;
    case Cmd::CheatHealSelected:
        CheatHealSelected();
        break;
    case Cmd::CheatRaiseHealth:
    case Cmd::CheatLowerHealth:
        // One handler serves both directions; the sign of the 50 points tells them apart.
        CheatChangeHealth(command == Cmd::CheatRaiseHealth ? 50.0f : -50.0f);
        break;
    case Cmd::ToggleDebugDraw:
        ToggleDebugDraw();
        break;
    case Cmd::DebugStrike:
        DebugStrike();
        break;
    case Cmd::DebugClickAction:
        DebugClickAction();
        break;
    case Cmd::ToggleFirstPersonCamera:
        ToggleFirstPersonCamera();
        break;
    case Cmd::RestoreStrategicCamera:
        RestoreStrategicCamera();
        break;
    case Cmd::TogglePathDebug1:
    case Cmd::TogglePathDebug2:
        // Option 0 switches the path finder's display layer between 0 and 1, option 1 its cell
        // cross.
        TogglePathDisplay(command == Cmd::TogglePathDebug1 ? 0 : 1);
        break;
    case Cmd::ToggleUnitDebugDraw1:
        if (g_pBLAI)
            g_pBLAI->m_bUnitDebugBoxes = !g_pBLAI->m_bUnitDebugBoxes;
        break;
    case Cmd::ToggleUnitDebugDraw2:
        if (g_pBLAI)
            g_pBLAI->m_bUnitDebugRanges = !g_pBLAI->m_bUnitDebugRanges;
        break;
    case Cmd::OnMovieFinished:
        if (app)
            app->OnMovieFinished();
        break;
    case Cmd::SelectPrevCheckPoint:
    case Cmd::SelectNextCheckPoint:
        if (BLPlayer* local = g_pBLGameProcess ? g_pBLGameProcess->m_pLocalPlayer : nullptr) {
            if (command == Cmd::SelectPrevCheckPoint)
                local->SelectPrevCheckPoint();
            else
                local->SelectNextCheckPoint();
        }
        break;
    case Cmd::UseCheckPoint:
    case Cmd::UseLastCheckPoint:
    case Cmd::SendSelectionToCheckPoint:
        if (BLPlayer* local = g_pBLGameProcess ? g_pBLGameProcess->m_pLocalPlayer : nullptr) {
            // The current check point is the default target and serves both UseLastCheckPoint and
            // SendSelectionToCheckPoint. Only UseCheckPoint replaces it, with the point whose
            // index is in argument. The result can be null and is passed on as it is.
            BLCheckPoint* point = local->m_pCurrentCheckPoint;
            if (command == Cmd::UseCheckPoint)
                point =
                    g_pBLCheckPointManager ? g_pBLCheckPointManager->GetByIndex(argument) : nullptr;
            local->SendSelectionToCheckPoint(point);
        }
        break;
    case Cmd::OpenIngameMenu:
        if (g_pBLGameUI)
            g_pBLGameUI->OpenIngameMenu();
        break;
    case Cmd::CloseIngameMenu:
        if (g_pBLGameUI)
            g_pBLGameUI->CloseIngameMenu();
        break;
    case Cmd::ShowIngameMainMenu:
        // The HUD can exist before it is built, so m_bBuilt is tested as well as the pointer.
        if (g_pBLGameUI && g_pBLGameUI->m_pHUD && g_pBLGameUI->m_pHUD->m_bBuilt)
            g_pBLGameUI->m_pHUD->ShowIngameMainMenu(true);
        break;
    case Cmd::ToggleMissionDebug:
        if (g_pBLMission)
            g_pBLMission->ToggleDebugOverlay();
        break;
    case Cmd::MissionLastOperation:
        if (g_pBLMission)
            g_pBLMission->OnDebugKey();
        break;
    default:
        // Every command without a case above ends up here, and is dropped when no match exists.
        if (g_pBLGameProcess)
            MatchCommand(*g_pBLGameProcess, command);
        break;
    }
}

bool BLInput::OrderUnitByHotkey(char letter) {
    // Letters order units only while the selection is of kind 3, the kind OwnBuildingSelected
    // tests for. In that case the result is OrderUnit's own answer; otherwise it is false and
    // nothing has been ordered.
    BLPlayer* player = g_pBLGameProcess ? g_pBLGameProcess->m_pLocalPlayer : nullptr;
    if (!player || player->m_iSelectionKind != 3)
        return false;
    return player->OrderUnit(letter);
}

namespace {

// Null both when there is no match and when the match has no local player, so callers have to test
// the result.
BLPlayer* LocalPlayer() {
    return g_pBLGameProcess ? g_pBLGameProcess->m_pLocalPlayer : nullptr;
}

} // namespace

// Quick squads are the local player's ten hot-key groups of units; a
// building joins one only while it is the player's own (ownership state 1).
namespace {

bool OwnBuildingSelected(const BLPlayer& player) {
    // The empty test must come before front(), which is undefined on an empty vector. Only the
    // first selected unit's ownership is looked at.
    return player.m_iSelectionKind == 3 && !player.m_SelectedUnits.empty() &&
           player.m_SelectedUnits.front()->GetOwnership() == BLOwnership::LocalCounted;
}

} // namespace

// Returns true only when the group was handed to the player. Digits outside 0 to 9 are refused,
// because they number the ten groups. A selection of kind 0 passes without an ownership test; any
// other kind must be a building the player owns.
bool BLInput::AssignQuickSquad(int digit) {
    BLPlayer* player = LocalPlayer();
    if (!player || digit < 0 || digit > 9)
        return false;
    if (player->m_iSelectionKind != 0 && !OwnBuildingSelected(*player))
        return false;
    player->AssignHotkeyGroup(digit);
    return true;
}

void BLInput::AddToQuickSquad(int digit) {
    BLPlayer* player = LocalPlayer();
    if (!player || digit < 0 || digit > 9)
        return;
    // Units are added to what the group already holds, while a building takes the same
    // AssignHotkeyGroup path as in AssignQuickSquad. Any other selection leaves the group alone.
    if (player->m_iSelectionKind == 0)
        player->AddToHotkeyGroup(digit);
    else if (OwnBuildingSelected(*player))
        player->AssignHotkeyGroup(digit);
}

void BLInput::SelectQuickSquad(int digit) {
    BLPlayer* player = LocalPlayer();
    // The range test stands before the lookup in m_HotkeyGroups, so a bad digit is never used as
    // an index. An empty group leaves the present selection untouched.
    if (!player || !g_pBLSelection || !g_pBLSelection->m_bEnabled || digit < 0 || digit > 9 ||
        player->m_HotkeyGroups[digit].empty())
        return;
    // The units are not selected here: the group number, the mode and the flag are left in the
    // selection object as a request. BLMatchEventsShown::Show clears the same m_bFrameDone when a
    // ClickSpent event arrives.
    g_pBLSelection->m_iHotkeyGroup = digit;
    g_pBLSelection->m_iMode = 5;
    g_pBLSelection->m_bFrameDone = true;
}

void BLInput::FocusQuickSquad(int digit) {
    BLPlayer* player = LocalPlayer();
    // These are SelectQuickSquad's own conditions, repeated so that the camera does not jump when
    // the selection would be refused, and so that front() below has a unit to return.
    if (!player || !g_pBLSelection || !g_pBLSelection->m_bEnabled || digit < 0 || digit > 9 ||
        player->m_HotkeyGroups[digit].empty())
        return;
    // Without a camera the jump is skipped, but the squad is still selected.
    if (BLCamera* camera = g_pWorldScene ? g_pWorldScene->Camera() : nullptr)
        camera->JumpTo(player->m_HotkeyGroups[digit].front()->GetPosition());
    SelectQuickSquad(digit);
}

// ---- The player's commands ----------------------------------------------------------------

void BLInput::OnKeyDelete() {
    // Each selected unit is judged on its own, so one key press can blow up infantry and sell
    // buildings in a mixed selection. Units that fit neither case are left as they are.
    BLPlayer* player = LocalPlayer();
    if (!player)
        return;
    // Selling or blowing up takes units out of the selection: walk a copy.
    const std::vector<BLUnit*> selected = player->m_SelectedUnits;
    for (BLUnit* unit : selected) {
        // With debug keys on and no network game, the key kills every selected unit whoever owns
        // it, command centres included. The continue keeps such a unit from also being sold or
        // blown up.
        if (Debug() && !NetworkGame()) {
            unit->SetHealth(0.0f);
            continue;
        }
        if (unit->GetOwnership() != BLOwnership::LocalCounted)
            continue;
        if (unit->IsType(BLUnitTypeId::ChineseInfantry))
            SelfDestruct(unit);
        else if (unit->m_iUnitKind == BLUnitKind::Building && unit->m_pPlayer == player &&
                 !unit->IsType(BLUnitTypeId::RussianCC) && !unit->IsType(BLUnitTypeId::ChineseCC))
            SellBuilding(unit); // never the command centres
    }
}

void BLInput::SellBuilding(BLUnit* unit) {
    // The cast makes a unit of another class a no-op. Ownership and the exception for command
    // centres are checked by OnKeyDelete, not here, so another caller would have to check them
    // itself.
    if (auto* building = dynamic_cast<BLBuildingUnit*>(unit))
        building->Sell();
}

void BLInput::SelfDestruct(BLUnit* unit) {
    if (auto* rifleman = dynamic_cast<BLChineseInfantry*>(unit))
        rifleman->SelfDestruct();
}

void BLInput::TogglePause() {
    // A playing movie takes the key first: it is ended and the pause state stays unchanged.
    if (MoviePlaying()) {
        if (g_pAppShell)
            g_pAppShell->OnMovieFinished();
        return;
    }
    // In the main menu, under a modal window or with the ingame menu open the key does nothing, so
    // it cannot resume a match from behind them.
    if (MainMenu() || ModalWindowOpen() || IngameMenuOpen() || !g_pBLGameProcess)
        return;
    g_pBLGameProcess->SetPaused(!g_pBLGameProcess->IsPaused());
}

void BLInput::SelectAllOwnUnits() {
    BLPlayer* player = LocalPlayer();
    if (!player || !g_pBLSelection || !g_pUnitRoster)
        return;
    // The old selection is dropped before the side is checked, so a player with a negative side
    // gets no new selection in its place.
    g_pBLSelection->DeselectAll(false);
    const int side = player->m_iCombatSide;
    if (side < 0)
        return;
    // The roster is walked by combat side, which may hold units of other owners, hence the
    // ownership test inside. Dying units, untargetable ones and squad members who are not the
    // leader are passed over.
    for (auto it = g_pUnitRoster->GetSideUnitsBegin(side);
         it != g_pUnitRoster->GetSideUnitsEnd(side); ++it) {
        BLUnit* unit = *it;
        if (unit->IsTargetable() && unit->GetOwnership() == BLOwnership::LocalCounted &&
            unit->m_iUnitState != BLUnitState::Die && unit->IsSquadLeader())
            g_pBLSelection->SelectUnit(unit);
    }
}

void BLInput::OnKeyHold() {
    BLPlayer* player = LocalPlayer();
    // Holding applies to a non-empty selection of kind 0 only; otherwise neither the orders nor
    // the cursor change.
    if (!player || player->m_iSelectionKind != 0 || player->m_SelectedUnits.empty())
        return;
    // Mind the names: the hold key runs StopSelectedUnits and marks the defense button, while the
    // stop key runs ClearSelectedUnitsOrders.
    player->StopSelectedUnits();
    if (g_pBLGameUI) {
        g_pBLGameUI->ResetCursor();
        g_pBLGameUI->MarkDefenseButton();
    }
}

void BLInput::OnKeyStop() {
    BLPlayer* player = LocalPlayer();
    if (!player || player->m_iSelectionKind != 0 || player->m_SelectedUnits.empty())
        return;
    // The orders are cleared even when there is no interface; only the cursor reset depends on it.
    player->ClearSelectedUnitsOrders();
    if (g_pBLGameUI)
        g_pBLGameUI->ResetCursor();
}

void BLInput::OnKeyMove() {
    BLPlayer* player = LocalPlayer();
    if (!player)
        return;
    // The mode is set whatever is selected, even nothing. No unit is ordered here; the player is
    // only put into the move mode and the cursor changed to match.
    player->m_iCommandMode = BLCommandMode::Move;
    if (g_pBLGameUI)
        g_pBLGameUI->ShowMoveCursor();
}

void BLInput::OnKeyBackspace() {
    // Cheats would put the peers of a network game out of step.
    if (!Debug() || NetworkGame())
        return;
    if (BLPlayer* player = LocalPlayer()) {
        // Minerals are written straight to the field, while food goes through the player's
        // AddFood.
        player->m_iMinerals += 10000;
        player->AddFood(20);
    }
}

void BLInput::CheatAddMoney() {
    if (!Debug() || NetworkGame())
        return;
    BLPlayer* player = LocalPlayer();
    if (!player)
        return;
    player->m_iMinerals += 10000;
    // With Alt held, player number 1 receives the same 10000 in addition to the local player, not
    // instead.
    if (m_bAlt && g_pBLGameProcess)
        if (BLPlayer* second = g_pBLGameProcess->GetPlayer(1))
            second->AddMinerals(10000);
}

void BLInput::CheatHealSelected() {
    BLPlayer* player = LocalPlayer();
    if (!Debug() || NetworkGame() || !player)
        return;
    // The loop walks a temporary copy, which lives until the loop ends, so the selection may
    // change while health is being set. Ownership is not tested: any selected unit is raised.
    for (BLUnit* unit : std::vector<BLUnit*>(player->m_SelectedUnits)) {
        unit->SetHealth(10000.0f);
        unit->SetMaxHealth(10000.0f);
        unit->SetManaRegenSpeed(100.0f);
    }
}

void BLInput::CheatChangeHealth(float amount) {
    BLPlayer* player = LocalPlayer();
    if (!Debug() || NetworkGame() || !player)
        return;
    // The sum is passed on without a limit here: 120 with -50 gives 70, and 30 with -50 gives -20.
    // The copy serves the same purpose as in CheatHealSelected, as a unit may leave the selection
    // during the walk.
    for (BLUnit* unit : std::vector<BLUnit*>(player->m_SelectedUnits))
        unit->SetHealth(unit->m_fHealth + amount);
}
