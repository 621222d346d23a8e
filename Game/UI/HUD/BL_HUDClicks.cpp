// The HUD's clicks outside the command panel: the portraits and the hero and
// command-centre buttons (selection and camera), the quick squads, the
// special abilities, the menu button and the in-game menu's two pages.
#include <algorithm>

#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Base/BL_UnitRoster.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/Match/BL_Player.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/HUD/BL_HUDInterface.h"
#include "Presentation/Camera/BL_Camera.h"
#include "Presentation/Input/BL_Input.h"
#include "Presentation/Overlay/BL_Selection.h"

using Zelkor::ZK;
using Zelkor::ZKGUICheckbox;
using Zelkor::ZKGUIElement;

namespace {

// The screens and boxes the in-game menu opens.
enum MenuScreen {
    // The confirmations (1, 2 and 20) go to the game UI's SetState together with a message box,
    // while the other values go to the pregame object's SetScreen. All are passed on as plain
    // integers, so each number must match what its receiver understands.
    ScreenConfirmMainMenu = 1,
    ScreenConfirmQuit = 2,
    ScreenLoad = 7,
    ScreenSave = 8,
    ScreenOptionsVideo = 13,
    ScreenOptionsSound = 14,
    ScreenOptionsGame = 15,
    ScreenConfirmRestart = 20,
};

constexpr int HeroTypes[] = {4, 38}, CommandCentreTypes[] = {18, 43};

// The length is part of the parameter type, so a list with any other number of types does not
// compile instead of being checked in part.
bool IsOneOf(int type, const int (&types)[2]) {
    return type == types[0] || type == types[1];
}

void FadeIn(ZKGUICheckbox* button) {
    if (!button)
        return;
    button->FadeSpeed = button->FadeStep;
    button->Visible = 1;
}

void FadeOut(ZKGUICheckbox* button) {
    if (!button)
        return;
    // The button stays visible while its speed is negative, and UnitButtonClick reads that sign as
    // fading out. A step of zero gives a speed of zero, so no fade could run and the button is
    // hidden directly.
    button->FadeSpeed = -button->FadeStep;
    if (button->FadeStep == 0.0f)
        button->Visible = 0;
}

BLHUDInterface* GameHUD() {
    return g_pBLGameUI ? g_pBLGameUI->m_pHUD.get() : nullptr;
}

} // namespace

// ---- What the clicks consult and run ----

std::vector<BLUnit*> BLHUDInterface::AllUnits() const {
    if (!g_pUnitRoster)
        return {};
    return std::vector<BLUnit*>(g_pUnitRoster->m_Units.begin(), g_pUnitRoster->m_Units.end());
}

std::vector<BLUnit*> BLHUDInterface::SideUnits(int side) const {
    // Sides 0 to 2 have a list; any other number gives an empty result instead of reaching the
    // roster.
    if (!g_pUnitRoster || side < 0 || side > 2)
        return {};
    return std::vector<BLUnit*>(g_pUnitRoster->GetSideUnitsBegin(side),
                                g_pUnitRoster->GetSideUnitsEnd(side));
}

void BLHUDInterface::SetCameraTarget(const D3DXVECTOR3& point) {
    if (g_pWorldScene && g_pWorldScene->Camera())
        g_pWorldScene->Camera()->SetTarget(point);
}

void BLHUDInterface::JumpCameraTo(const D3DXVECTOR3& point) {
    if (g_pWorldScene && g_pWorldScene->Camera())
        g_pWorldScene->Camera()->JumpTo(point);
}

bool BLHUDInterface::CtrlHeld() const {
    return g_pBLInput && g_pBLInput->m_bCtrl;
}

bool BLHUDInterface::ShiftHeld() const {
    return g_pBLInput && g_pBLInput->m_bShift;
}

void BLHUDInterface::FocusQuickSquad(int digit) {
    if (g_pBLInput)
        g_pBLInput->FocusQuickSquad(digit);
}

void BLHUDInterface::OpenPregameScreen(int screen) {
    if (g_pBLGameUI)
        g_pBLGameUI->m_Pregame.SetScreen(screen);
}

void BLHUDInterface::Reselect(const std::vector<BLUnit*>& units) {
    BLPlayer* player = LocalPlayer();
    if (!player || !g_pBLSelection)
        return;
    // The kind is read before DeselectAll and written back before the first SelectUnit, so the new
    // selection is built under the old kind whatever the deselection does to it. Kind 2 becomes 0
    // when the enemy order setting is on. The units come by reference, so pass a separate list, as
    // the callers here do, and not the player's own selection.
    int kind = player->m_iSelectionKind;
    g_pBLSelection->DeselectAll(false);
    if (kind == 2 && g_GameSettings.g_EnableEnemyUnitsOrder)
        kind = 0;
    player->m_iSelectionKind = kind;
    for (BLUnit* unit : units)
        g_pBLSelection->SelectUnit(unit);
}

// ---- Portraits, hero and command centre ----

void BLHUDInterface::OnUnitButton(void* element, void* user) {
    if (auto* hud = static_cast<BLHUDInterface*>(user)) {
        hud->PlayClick();
        hud->UnitButtonClick(static_cast<ZKGUIElement*>(element));
    }
}

void BLHUDInterface::UnitButtonClick(ZKGUIElement* element) {
    BLPlayer* player = LocalPlayer();
    if (!player || !g_pBLSelection || !element)
        return;
    // The hero button does not depend on the current selection, so it is settled before any
    // portrait is looked up. Each hero found replaces the one before it, which leaves the last in
    // roster order selected and under the camera.
    if (element == m_pBtnHero) {
        for (BLUnit* unit : AllUnits())
            if (unit && IsOneOf(unit->m_iUnitType, HeroTypes) &&
                unit->m_iPlayer == player->m_iNumber) {
                SetCameraTarget(unit->GetPosition());
                g_pBLSelection->DeselectAll(false);
                g_pBLSelection->SelectUnit(unit);
            }
        return;
    }
    // The portrait list: a squad by its first member, each entry once.
    std::vector<BLUnit*> portraits;
    // Two squads of five and one lone unit give three entries here, in the order of the selection.
    // The position in this list is the index of the portrait button.
    for (BLUnit* unit : player->m_SelectedUnits) {
        BLUnit* entry = unit && unit->m_pSquad && !unit->m_pSquad->m_Members.empty()
                            ? unit->m_pSquad->m_Members.front()
                            : unit;
        if (entry && std::find(portraits.begin(), portraits.end(), entry) == portraits.end())
            portraits.push_back(entry);
    }
    // A portrait that is fading out takes no click.
    int a = -1;
    // Bounding the search by both counts keeps the index valid for the buttons and for the
    // portrait list, so portraits[a] below needs no further check.
    const int shown = std::min<int>(NumUnitButtons, static_cast<int>(portraits.size()));
    for (int k = 0; k < shown; ++k)
        if (m_apUnitButtons[k] == element && m_apUnitButtons[k]->FadeSpeed >= 0.0f) {
            a = k;
            break;
        }
    if (a < 0)
        return;
    BLUnit* u = portraits[a];
    // A copy, because the deselection inside Reselect works on the player's list while the filter
    // and the size checks below still need the selection as it was at the click.
    const std::vector<BLUnit*> selected = player->m_SelectedUnits;
    // Filters the copied selection first and reselects afterwards, so the kept units retain their
    // order and null entries drop out.
    auto keep = [&](auto&& wanted) {
        std::vector<BLUnit*> kept;
        for (BLUnit* unit : selected)
            if (unit && wanted(unit))
                kept.push_back(unit);
        Reselect(kept);
    };
    const bool ctrl = CtrlHeld(), shift = ShiftHeld();
    // Ctrl wins over Shift and takes units away. With portrait groups a button stands for a whole
    // type, so all units of that type leave; without groups only the clicked entry is deselected.
    if (ctrl) {
        if (m_iPortraitGroups <= 0)
            g_pBLSelection->DeselectUnit(u, true);
        else
            keep([&](const BLUnit* unit) { return unit->m_iUnitType != m_aiPortraitTypes[a]; });
        return;
    }
    if (!shift && m_iPortraitGroups <= 0) {
        BLSquad* squad = u->m_pSquad;
        // A plain click on what is already the whole selection also moves the camera. With a squad
        // of five, five selected units pass the size test and the camera goes to the squad's
        // centre; with twelve selected it stays put. The entry is reselected in both cases.
        if (selected.size() == 1 ||
            (squad && selected.size() == static_cast<std::size_t>(squad->GetMemberCount())))
            SetCameraTarget(squad ? squad->GetCenter() : u->GetPosition());
        Reselect({u});
        return;
    }
    // Reached by a Shift click or by a plain click on a group. In group mode the type must come
    // from the group table, since entry a of the portrait list need not be a unit of group a.
    const int type = m_iPortraitGroups > 0 ? m_aiPortraitTypes[a] : u->m_iUnitType;
    keep([&](const BLUnit* unit) { return unit->m_iUnitType == type; });
}

void BLHUDInterface::OnCommandCentreButton(void* /*element*/, void* user) {
    if (auto* hud = static_cast<BLHUDInterface*>(user)) {
        hud->PlayClick();
        hud->CommandCentreClick();
    }
}

void BLHUDInterface::CommandCentreClick() {
    BLPlayer* player = LocalPlayer();
    if (!player || !g_pBLSelection)
        return;
    // The side list holds the player's side; its own units are picked by number.
    for (BLUnit* unit : SideUnits(player->m_iCombatSide)) {
        // Allies share the side list, so the player number is compared as well as the type and the
        // ownership.
        if (!unit || unit->m_iPlayer != player->m_iNumber ||
            !IsOneOf(unit->m_iUnitType, CommandCentreTypes) ||
            unit->GetOwnership() != BLOwnership::LocalCounted)
            continue;
        // The first click selects the command centre and a second one, finding it at the front of
        // the selection, moves the camera there. The return below ends the search at the first
        // match, so further command centres are not considered.
        if (!player->m_SelectedUnits.empty() && player->m_SelectedUnits.front() == unit) {
            SetCameraTarget(unit->GetPosition());
        } else {
            g_pBLSelection->DeselectAll(false);
            g_pBLSelection->SelectUnit(unit);
        }
        return;
    }
}

// ---- Quick squads and special abilities ----

void BLHUDInterface::OnQuickSquadButton(void* element, void* user) {
    auto* hud = static_cast<BLHUDInterface*>(user);
    const auto* button = static_cast<ZKGUIElement*>(element);
    if (!hud || !button)
        return;
    hud->PlayClick();
    const int n = button->ItemIndex;
    // Indexes outside 0 to 9 and a disabled selection are ignored, though the click has already
    // been heard.
    if (n >= 0 && n <= 9 && g_pBLSelection && g_pBLSelection->m_bEnabled)
        hud->FocusQuickSquad(n);
}

void BLHUDInterface::OnSpecAbilityButton(void* element, void* user) {
    auto* hud = static_cast<BLHUDInterface*>(user);
    // The pause test comes before the sound, so a click in a paused game is silent as well as
    // without effect.
    if (!hud || hud->GamePaused())
        return;
    hud->PlayClick();
    const auto found =
        std::find_if(hud->m_vSpecAbilities.begin(), hud->m_vSpecAbilities.end(),
                     [&](const BLHUDSpecAbility& ability) { return ability.m_pButton == element; });
    BLPlayer* player = hud->LocalPlayer();
    if (found == hud->m_vSpecAbilities.end() || !player)
        return;
    const ZKGUICheckbox* button = found->m_pButton;
    // The button's tint doubles as its ready flag: only full white with full alpha counts. The
    // factor is stored signed, hence the cast before the comparison. A button without a material
    // counts as not ready.
    const bool white =
        button->Material &&
        static_cast<std::uint32_t>(button->Material->RenderStyle.TextureFactor) == 0xFFFFFFFFu;
    // The grey look stands for missing minerals and for a running cooldown
    // alike; only the minerals are reported (the cooldown mask shows the wait).
    const int slot = found->m_iCooldownSlot;
    // The slot is checked against both ends before it indexes the cooldown array; an ability with
    // a slot outside the range counts as not recharging.
    const bool recharging =
        slot >= 0 && slot < BLPlayer::NumCooldowns && player->m_SpecAbilityCooldown[slot] != 0.0f;
    // A white button arms the command mode and changes the cursor; the ability itself is not run
    // here. A grey one with 12 left on its cooldown does nothing, and a grey one at 0 reports the
    // minerals.
    if (white) {
        player->m_iCommandMode = found->m_iCommandMode;
        ZK.Input.Mouse.SetCursor(2);
    } else if (!recharging) {
        player->ReportNotEnoughMinerals();
    }
}

// ---- The menu button and the in-game menu ----

void BLHUDInterface::OnIngameMenuButton(void* element, void* /*user*/) {
    // The menu entries carry their templates as user data: the HUD is the game UI's.
    BLHUDInterface* hud = GameHUD();
    if (!hud || !g_pBLGameUI)
        return;
    hud->PlayClick();
    BLGameUI& ui = *g_pBLGameUI;
    auto& buttons = hud->m_apIngameMenuButtons;
    auto box = [&](int state, const char* key) {
        ui.SetState(state);
        ui.ShowMessageBox(ui.FindUITemplate(key, true)->Text, 4);
    };
    if (element == hud->m_pBtnMenu) {
        // The first entry's visibility tells whether the menu is open. If that entry could not be
        // made, the HUD's own flag answers instead.
        const bool closed = buttons[0] ? !buttons[0]->Visible : !hud->m_bMenuChecked;
        hud->ShowIngameMainMenu(closed);
        return;
    }
    const auto found = std::find(buttons.begin(), buttons.end(), element);
    // An entry that could not be made may be held as null and would match a null element, so the
    // element is tested as well.
    if (!element || found == buttons.end())
        return;
    // The position in the array is the entry's number: 0 to 7 form the first page and those from 8
    // on the second. Entries 2 and 8 switch between the pages, so reordering the array would
    // change what each click does.
    switch (found - buttons.begin()) {
    case 5:
        hud->OpenPregameScreen(ScreenSave);
        break;
    case 4:
        hud->OpenPregameScreen(ScreenLoad);
        break;
    case 3:
        box(ScreenConfirmRestart, "HUDTxtMsgBoxRestartLevel");
        break;
    case 2:
        for (int i = 0; i < 8; ++i)
            FadeOut(buttons[i]);
        for (int i = 8; i < NumIngameMenuButtons; ++i)
            FadeIn(buttons[i]);
        break;
    case 8:
        // Entries a network game cannot offer stay hidden.
        for (int i = 0; i < 8; ++i)
            if (buttons[i] && buttons[i]->Selectable)
                FadeIn(buttons[i]);
        for (int i = 8; i < NumIngameMenuButtons; ++i)
            FadeOut(buttons[i]);
        break;
    case 9:
        hud->OpenPregameScreen(ScreenOptionsGame);
        break;
    case 10:
        hud->OpenPregameScreen(ScreenOptionsSound);
        break;
    case 11:
        hud->OpenPregameScreen(ScreenOptionsVideo);
        break;
    case 1:
        box(ScreenConfirmMainMenu, "HUDTxtMsgBoxMainMenu");
        break;
    case 0:
        box(ScreenConfirmQuit, "HUDTxtMsgBoxQuit");
        break;
    case 6:
        hud->ShowIngameMainMenu(false);
        break;
    case 7:
        ui.OpenObjectivesWindow();
        break;
    default:
        break;
    }
}
