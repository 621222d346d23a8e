// The match's mouse and key handlers that the input object calls in game
// mode (through the application's commands and the HUD's buttons): a click
// becomes the local player's pending order (carried out by
// BLPlayer::UpdateSendedUnits next frame), a held right button drags a
// facing, keys set command modes and fire abilities. The interface's work:
// it reads the cursor, the selection and the camera, which the match never does.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Foundation/Base/BL_EffectSpawner.h"
#include "Foundation/Base/BL_NetState.h"
#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Base/BL_GameState.h"
#include "Foundation/Base/BL_UnitRoster.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Core/BL_MatchEvents.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Task.h"
#include "Foundation/Base/BL_MatchUI.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Types/BL_BuildingUnit.h"
#include "Units/Types/BL_BunkerUnit.h"
#include "Units/Types/BL_TransportUnit.h"
#include "Units/Types/SE_MinenUnit.h"
#include "Presentation/Camera/BL_Camera.h"
#include "World/Environment/BL_Terrain.h"
#include "Presentation/Input/BL_Input.h"
#include "Presentation/Overlay/BL_Selection.h"

namespace {

// The origin doubles as "no point": CursorPoint gives it when there is no input object, and a drag
// end is cleared by writing it.
const D3DXVECTOR3 None(0.0f, 0.0f, 0.0f);

// Zero without a timer, so the difference between two readings is then zero as well and a drag's
// hold time does not run down.
float Now() {
    return g_pBLTimer ? g_pBLTimer->m_fGameTime : 0.0f;
}

// Looks the player up by m_iNumber, not by place in m_Players, and skips empty entries. A miss is
// logged and raised as a fatal error, yet null still comes back, so callers must test the result.
BLPlayer* Handler(BLGameProcess& process, int number, const char* missing) {
    BLPlayer* player = nullptr;
    for (auto& each : process.m_Players)
        if (each && each->m_iNumber == number)
            player = each.get();
    if (!player) {
        BL_Util::GetMainLog().Error("%s", missing);
        Zelkor::ZK.FatalError(missing, "Error");
    }
    return player;
}

// A missing selection object counts as enabled, so its absence alone does not block orders.
bool SelectionEnabled() {
    return !g_pBLSelection || g_pBLSelection->m_bEnabled;
}

void ResetCursor() {
    if (g_pMatchUI)
        g_pMatchUI->ResetCursor();
}

void ShowAttackCursor() {
    if (g_pMatchUI)
        g_pMatchUI->ShowAttackCursor();
}

bool IsCommandCentre(const BLUnit* unit) {
    return unit->IsType(BLUnitTypeId::RussianCC) || unit->IsType(BLUnitTypeId::ChineseCC);
}

// Queues a waypoint (0) or patrol (1) task at the cursor for the selection,
// every unit at its own point of the arrangement around the cursor.
void QueueTask(BLPlayer& player, int kind, const D3DXVECTOR3& cursor) {
    // The front() below needs at least one selected unit.
    if (player.m_SelectedUnits.empty())
        return;
    BLTask task(kind);
    task.m_vTarget = cursor;
    task.m_vClicked = cursor;
    BLUnit* first = player.m_SelectedUnits.front();
    // The shift is measured from where the first unit's queued orders will leave it, or from its
    // position when nothing is queued, so successive clicks chain. With its last target at (100,
    // 0, 0) and the cursor at (300, 0, 50), the offset is (200, 0, 50).
    const BLTask* last = first->GetLastOrder();
    const D3DXVECTOR3 base = last ? last->m_vTarget : first->GetPosition();
    const D3DXVECTOR3 offset = cursor - base;
    std::vector<D3DXVECTOR3> points;
    for (BLUnit* unit : player.m_SelectedUnits) {
        // Each unit applies the shared offset to its own last target, which keeps the group's
        // arrangement. With the offset (200, 0, 50), a unit whose last target is (120, 0, 0) gets
        // (320, 0, 50).
        const BLTask* own = unit->GetLastOrder();
        points.push_back((own ? own->m_vTarget : unit->GetPosition()) + offset);
    }
    // The points are in the order of m_SelectedUnits, one per unit, so the selection must not
    // change between the loop and this call.
    player.AddSelectedUnitsTask(task, points);
}

} // namespace

D3DXVECTOR3 BLGameProcess::CursorPoint() const {
    return g_pBLInput ? g_pBLInput->GetCursorWorldPoint() : None;
}

// ---- Mouse ----

void BLGameProcess::Input_LMouse_Play(int number) {
    BLPlayer* player =
        Handler(*this, number, "BLGameProcess::Input_LMouse_Play, local player not exist!!");
    if (!player)
        return;
    // A building on the cursor takes the click before any command mode does. While it is refused,
    // m_pPlacedBuilding stays set and the next click tries again.
    if (BLUnit* building = player->m_pPlacedBuilding) {
        auto* placed = dynamic_cast<BLBuildingUnit*>(building);
        if (placed && !placed->AcceptsPlace())
            return;
        // Minerals spent since the order: the building cannot be paid for now
        // and keeps following the cursor.
        const int price = g_pBLAllUnits ? g_pBLAllUnits->GetPrice(building->m_iUnitType) : 0;
        // A price equal to the minerals passes: 500 against 500 places the building, 500 against
        // 499 is refused.
        if (price > player->GetMinerals()) {
            player->ReportNotEnoughMinerals();
            return;
        }
        // In a network mode the building is announced first and synchronised second, both before
        // its state changes below.
        if (g_pNetState && g_pNetState->BLNetMode > 0) {
            building->AnnounceOnNetwork();
            building->SyncNetwork();
        }
        building->SetUnitState(BLUnitState::BAppear);
        // Letting go of the pointer ends placement mode without touching the building itself; the
        // next click is then read as an ordinary one.
        player->m_pPlacedBuilding = nullptr;
        player->m_bPlacingBuilding = false;
        return;
    }
    // A left click gives an order only while a command key's mode is set; plain orders come from
    // the right button.
    if (player->m_iCommandMode == BLCommandMode::None || player->m_SelectedUnits.empty())
        return;
    const D3DXVECTOR3 cursor = CursorPoint();
    if (g_pBLSelection)
        g_pBLSelection->m_bTargetPending = true;
    // The point and the flag go together. The command mode is left set, unlike in
    // OrderSelectedToCursor, so the pending order can still be told apart as an assault, a patrol
    // or another command.
    player->m_vOrderPoint = cursor;
    player->m_bOrderPending = true;
    // A patrol is queued at once; the pending order then starts its first leg.
    if (player->m_iCommandMode == BLCommandMode::Patrol)
        QueueTask(*player, 1, cursor);
}

void BLGameProcess::Input_RMouse_Play(int number) {
    BLPlayer* player =
        Handler(*this, number, "BLGameProcess::Input_RMouse_Play, local player not exist!!");
    if (!player)
        return;
    // During placement the right button only cancels the building; the selected units get no order
    // from the same click.
    if (player->m_pPlacedBuilding) {
        player->CancelBuilding();
        return;
    }
    // Selection kind 0 takes unit orders, as in the command keys below, and kind 3 takes spawn
    // points. Other kinds ignore the click.
    if (player->m_iSelectionKind == 0) {
        if (!g_GameSettings.g_UnitsDirectionEnable) {
            OrderSelectedToCursor(number);
        } else if (!player->m_SelectedUnits.empty()) {
            // With facings enabled the press only records where the drag starts. No order is
            // pending until OrderSelectedToCursor runs, and that call then keeps the point stored
            // here.
            player->m_vOrderPoint = player->m_vDragEnd = CursorPoint();
            m_fDragHoldLeft = m_fDragHoldTime;
            m_fDragLastTime = Now();
        }
    } else if (player->m_iSelectionKind == 3) {
        player->BuildingAddSpawnPoint(CursorPoint());
    }
}

// Works on what Input_RMouse_Play stored at the press. An unknown player number is ignored quietly
// here, without the fatal report of Handler.
void BLGameProcess::Input_RMouse_Drag(int number) {
    BLPlayer* player = nullptr;
    for (auto& each : m_Players)
        if (each && each->m_iNumber == number)
            player = each.get();
    if (!player)
        return;
    if (player->m_SelectedUnits.empty() || player->m_iSelectionKind != 0) {
        // Clearing the end point keeps an old facing from outliving the selection it was drawn
        // for.
        player->m_vDragEnd = None;
        return;
    }
    if (!g_GameSettings.g_UnitsDirectionEnable)
        return;
    const float now = Now();
    // Subtracts the game time since the last call, so the hold does not depend on the frame rate.
    // With a hold time of 0.25 and calls 0.1 apart, 0.15 and then 0.05 remain, and the third call
    // falls below zero.
    m_fDragHoldLeft -= now - m_fDragLastTime;
    m_fDragLastTime = now;
    const D3DXVECTOR3 cursor = CursorPoint();
    // While hold time remains, the order point follows the cursor, so a short click with a slight
    // slip is still a plain order. Afterwards the point stays fixed and only the drag end moves,
    // which opens the distance that gives the facing.
    if (m_fDragHoldLeft > 0.0f)
        player->m_vOrderPoint = cursor;
    player->m_vDragEnd = cursor;
}

void BLGameProcess::OrderSelectedToCursor(int number) {
    BLPlayer* player = nullptr;
    for (auto& each : m_Players)
        if (each && each->m_iNumber == number)
            player = each.get();
    if (!player)
        return;
    // With a command mode set, the right button only drops that mode; a second click is needed to
    // give an order.
    if (player->m_iCommandMode != BLCommandMode::None) {
        player->m_iCommandMode = BLCommandMode::None;
        // Takes back the flag that Input_Key_Z set for an attack on the ground.
        if (g_pBLSelection && m_pLocalPlayer)
            m_pLocalPlayer->m_bTargetAtGroundPoint = false;
        ResetCursor();
        return;
    }
    if (player->m_SelectedUnits.empty() || player->m_iSelectionKind != 0 || !SelectionEnabled())
        return;
    if (g_pBLSelection)
        g_pBLSelection->m_bTargetPending = true;
    // With facings enabled the point was already fixed by the press and the drag; reading the
    // cursor here would replace it with the drag's end.
    if (!g_GameSettings.g_UnitsDirectionEnable)
        player->m_vOrderPoint = CursorPoint();
    player->m_bOrderPending = true;
    player->m_iCommandMode = BLCommandMode::None;
    ResetCursor();
}

void BLGameProcess::Input_Shift_RMouse_Play(int number) {
    BLPlayer* player =
        Handler(*this, number, "BLGameProcess::Input_Shift_RMouse_Play, local player not exist!!");
    if (!player || player->m_iSelectionKind != 0 || player->m_SelectedUnits.empty() ||
        !SelectionEnabled())
        return;
    // As with the plain right click, a set command mode is only cancelled and no waypoint is
    // queued.
    if (player->m_iCommandMode == BLCommandMode::None)
        QueueTask(*player, 0, CursorPoint());
    player->m_iCommandMode = BLCommandMode::None;
    ResetCursor();
}

// ---- Command keys ----

void BLGameProcess::Input_Key_Attack() {
    BLPlayer* player = m_pLocalPlayer;
    if (!player || player->m_SelectedUnits.empty() || player->m_iSelectionKind != 0)
        return;
    // The setting picks between two meanings of the key: arm an assault that waits for a left
    // click, or switch the units' attack toggle at once.
    if (!g_GameSettings.g_AttackPushedMode) {
        player->m_iCommandMode = BLCommandMode::Assault;
        ShowAttackCursor();
        return;
    }
    // The first unit decides for all, so a mixed selection becomes uniform: with the first on and
    // the second off, both end up off.
    const bool toggle = !player->m_SelectedUnits.front()->m_bAttackToggle;
    for (BLUnit* unit : player->m_SelectedUnits)
        unit->m_bAttackToggle = toggle;
}

void BLGameProcess::Input_Key_SelectCommandCenter() {
    BLPlayer* player = m_pLocalPlayer;
    if (!player || !g_pUnitRoster)
        return;
    // The first match in roster order is taken and the loop ends there, so further command centres
    // are not reached. One press selects the centre, and a press while it leads the selection
    // moves the camera to it.
    for (BLUnit* unit : g_pUnitRoster->m_Units) {
        if (unit->m_iPlayer != player->m_iNumber || !IsCommandCentre(unit) ||
            unit->GetOwnership() != BLOwnership::LocalCounted)
            continue;
        if (!player->m_SelectedUnits.empty() && player->m_SelectedUnits.front() == unit) {
            if (g_pWorldScene->Camera())
                g_pWorldScene->Camera()->JumpTo(unit->GetPosition());
        } else if (g_pBLSelection) {
            g_pBLSelection->DeselectAll(false);
            g_pBLSelection->SelectUnit(unit);
        }
        return;
    }
}

void BLGameProcess::Input_Key_D() {
    if (!m_pLocalPlayer)
        return;
    // Walks a copy, so the loop stays valid even if an expiring unit drops out of the selection.
    const std::vector<BLUnit*> selected = m_pLocalPlayer->m_SelectedUnits;
    // Only units whose mana regeneration is negative expire; a rate of exactly zero does not
    // count.
    for (BLUnit* unit : selected)
        if (unit->m_fManaRegenSpeed < 0.0f)
            unit->Expire();
}

void BLGameProcess::Input_Key_G() {
    BLPlayer* player = m_pLocalPlayer;
    if (!player || player->m_SelectedUnits.empty() || player->m_iSelectionKind != 0)
        return;
    // One able unit is enough to arm the mode for the whole selection, and exactly 50 mana
    // suffices. The key itself spends none.
    const bool caster = std::any_of(player->m_SelectedUnits.begin(), player->m_SelectedUnits.end(),
                                    [](const BLUnit* u) {
                                        return (u->IsType(BLUnitTypeId::RussianAngel) ||
                                                u->IsType(BLUnitTypeId::RussianIvan)) &&
                                               u->m_fCurrentMana >= 50.0f;
                                    });
    if (!caster)
        return;
    player->m_iCommandMode = BLCommandMode::StopTime;
    if (g_pMatchUI)
        g_pMatchUI->SetAttackCursor();
}

void BLGameProcess::Input_Key_N() {
    BLPlayer* player = m_pLocalPlayer;
    if (!player || player->m_SelectedUnits.empty() || player->m_iSelectionKind != 0)
        return;
    // The same unit must meet all the conditions: a squad leader with its cooldown over does not
    // make up for another leader still waiting.
    const bool thrower = std::any_of(
        player->m_SelectedUnits.begin(), player->m_SelectedUnits.end(), [](const BLUnit* u) {
            return u->m_iUnitKind == BLUnitKind::Infantry && u->IsSquadLeader() &&
                   u->IsType(BLUnitTypeId::RussianInfantry) && u->m_fGrenadeCooldown <= 0.0f;
        });
    if (!thrower)
        return;
    player->m_iCommandMode = BLCommandMode::Grenades;
    ShowAttackCursor();
}

void BLGameProcess::Input_Key_P() {
    BLPlayer* player = m_pLocalPlayer;
    if (!player || player->m_SelectedUnits.empty())
        return;
    if (player->m_iSelectionKind == 0) {
        // For units the key only sets the mode; the patrol task is queued by the left click in
        // Input_LMouse_Play.
        player->m_iCommandMode = BLCommandMode::Patrol;
        if (g_pMatchUI)
            g_pMatchUI->ShowPatrolCursor();
    }
    if (player->m_iSelectionKind != 3)
        return;
    // The protection shield: each own building whose cooldown has run out.
    for (BLUnit* unit : player->m_SelectedUnits)
        if (auto* building = dynamic_cast<BLBuildingUnit*>(unit);
            building && building->m_pPlayer == player &&
            building->m_iUnitKind == BLUnitKind::Building &&
            building->GetPlayerCooldownProgress() >= 1.0f)
            building->StartPlayerCooldown();
}

void BLGameProcess::Input_Key_LayMines() {
    BLPlayer* player = m_pLocalPlayer;
    if (!player || player->m_SelectedUnits.empty() || player->m_iSelectionKind != 0)
        return;
    // At least one selected unit of the mine-laying type must still carry a mine; the count is
    // only read here.
    const bool layer = std::any_of(
        player->m_SelectedUnits.begin(), player->m_SelectedUnits.end(),
        [](const BLUnit* u) { return dynamic_cast<const SEMinenUnit*>(u) && u->m_iMines > 0; });
    if (!layer)
        return;
    player->m_iCommandMode = BLCommandMode::LayMines;
    if (g_pMatchUI)
        g_pMatchUI->SetAttackCursor();
}

void BLGameProcess::Input_Key_Repair() {
    if (!m_pLocalPlayer)
        return;
    for (BLUnit* unit : m_pLocalPlayer->m_SelectedUnits) {
        if (unit->m_iUnitKind != BLUnitKind::Building)
            continue;
        // Each building flips its own flag, so a mixed selection stays mixed, unlike the attack
        // toggle.
        unit->m_bRepair = !unit->m_bRepair;
        if (unit->m_bRepair) {
            unit->StartLoopSound(20);
        } else {
            // Stopping discards the progress made, so a later repair counts from zero. The sound
            // must be stopped with the number it was started with.
            unit->m_fRepairProgress = 0.0f;
            unit->StopLoopSound(20);
        }
    }
}

void BLGameProcess::Input_Key_Unload() {
    BLPlayer* player = m_pLocalPlayer;
    if (!player || player->m_SelectedUnits.empty() || !g_pNetState)
        return;
    // In network mode 2 the key works at once; in the other modes it waits until the mission is
    // loaded.
    if (g_pNetState->BLNetMode != 2 && !g_pGameState->MissionLoaded())
        return;
    // Copied before DeselectAll, which would otherwise take away the list the loop below needs.
    const std::vector<BLUnit*> copied = player->m_SelectedUnits;
    if (player->m_iSelectionKind != 0 && g_pBLSelection)
        g_pBLSelection->DeselectAll(false);
    int sounds = 0;
    for (BLUnit* unit : copied) {
        const bool transport = dynamic_cast<BLTransportUnit*>(unit) != nullptr;
        // Only bunkers are tied to player 0 or to the setting; a selected transport unloads
        // whoever owns it.
        const bool bunker = dynamic_cast<BLBunkerUnit*>(unit) &&
                            (unit->m_iPlayer == 0 || g_GameSettings.g_EnableEnemyUnitsOrder);
        if (!transport && !bunker)
            continue;
        unit->UnloadAll();
        // Caps the sounds, not the unloading: with ten transports all ten unload and the first
        // four are heard.
        if (sounds < 4) {
            BLMatchEvents::CueNamed(unit->GetPosition(), "con_cover_capture.wav");
            ++sounds;
        }
    }
}

void BLGameProcess::Input_Key_TimeReturn() {
    BLPlayer* player = m_pLocalPlayer;
    if (!player || player->m_SelectedUnits.empty() || !player->m_bTimeReturnAvailable)
        return;
    // The first command centre in the selection settles the key press, whether it is paid for or
    // refused; later ones are not tried.
    for (BLUnit* unit : player->m_SelectedUnits) {
        auto* centre = dynamic_cast<BLBuildingUnit*>(unit);
        if (!centre || !IsCommandCentre(unit))
            continue;
        const int cost = static_cast<int>(centre->m_fTimeReturnCost);
        // The test uses the full cost and the charge the truncated one: at 250.5, a player with
        // 250 minerals is refused and one with 251 pays 250.
        if (centre->m_fTimeReturnCost > static_cast<float>(player->m_iMinerals)) {
            player->ReportNotEnoughMinerals();
            return;
        }
        if (g_pEffectSpawner)
            g_pEffectSpawner->SpawnTimeReturn(player->m_iNumber, unit);
        player->SubMinerals(cost);
        return;
    }
}

void BLGameProcess::Input_Key_Stasis() {
    BLPlayer* player = m_pLocalPlayer;
    if (!player || player->m_SelectedUnits.empty() || player->m_iSelectionKind != 0 ||
        !player->m_Upgrades[11].IsComplete)
        return;
    bool refreshed = false;
    const BLPathFinder* finder = BLPathFinder::Instance;
    // A missing path finder or a cell size that is not positive falls back to 100, which keeps the
    // divisions below away from zero.
    const float cellX = finder && finder->m_fCellSizeX > 0.0f ? finder->m_fCellSizeX : 100.0f;
    const float cellZ = finder && finder->m_fCellSizeZ > 0.0f ? finder->m_fCellSizeZ : 100.0f;
    for (BLUnit* unit : player->m_SelectedUnits) {
        // Each unit switches on its own: those outside stasis enter it unconditionally, while
        // those inside must first find their place free.
        if (!unit->IsInStasis()) {
            unit->EnterStasis();
            continue;
        }
        const D3DXVECTOR3 p = unit->GetPosition();
        // The position becomes a cell by truncation: with cells of 100, x = 250 gives column 2.
        // The row from z is passed before the column from x. The fifth argument is true only for
        // the first test of a key press.
        const bool taken = g_pBLAI && g_pBLAI->IsPlaceTaken(
                                          unit->GetFootprintRadius(), static_cast<int>(p.z / cellZ),
                                          unit, static_cast<int>(p.x / cellX), !refreshed, true);
        refreshed = true;
        // A unit whose place is taken stays in stasis and can try again at the next press; without
        // the AI object no place counts as taken.
        if (!taken)
            unit->LeaveStasis();
    }
}

void BLGameProcess::Input_Key_Z() {
    BLPlayer* player = m_pLocalPlayer;
    if (!player || player->m_SelectedUnits.empty() || player->m_iSelectionKind != 0 ||
        !SelectionHasAbility())
        return;
    // OrderSelectedToCursor clears this flag again when a right click cancels the mode.
    if (g_pBLSelection)
        player->m_bTargetAtGroundPoint = true;
    player->m_iCommandMode = BLCommandMode::AttackGround;
    ShowAttackCursor();
}
