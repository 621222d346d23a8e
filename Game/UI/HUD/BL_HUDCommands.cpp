// The HUD's command panel: the twenty main command buttons with their
// cooldown and disabled overlays, what a selection offers and how ready each
// offer is, the clicks (each runs the operation of its game key), the build
// and task buttons, the squads of a selected bunker and the alert buttons.
#include <algorithm>
#include <cstdio>
#include <string>

#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/Map/BL_WalkableMap.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Core/Fonts/ZK_XFont.h"
#include "Services/GUI/ZK_GUI.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "Services/GUI/ZK_GUIWindow.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/HUD/BL_HUDInterface.h"
#include "Units/Factions/BL_RussianInfantry.h"
#include "Units/Types/BL_BuildingUnit.h"
#include "Units/Types/BL_BunkerUnit.h"
#include "Units/Types/BL_HumanUnit.h"
#include "Presentation/Input/BL_Input.h"
#include "Presentation/Overlay/BL_Selection.h"

using Zelkor::ZK;
using Zelkor::ZKGUICheckbox;
using Zelkor::ZKGUIElement;

namespace {

constexpr float ButtonFade = 0.14f;

// Row and Column name a cell of the panel grid, and several rows may share one: stop time, time
// return, dismiss and suicide all sit at row 2, column 0. Flags tells which overlays are made over
// the button.
struct CommandRow {
    const char* Name;
    int Row, Column, Flags;
    const char* Normal;
    const char* Checked;
    const char* Tooltip; // empty: none
};
// The order is binding. UpdateCommandButtons uses one index for this table, the made buttons and
// the Cmd numbers of an offer, so a row moved here without its number would show the wrong button.
constexpr CommandRow CommandRows[BLHUDInterface::NumCommandButtons] = {
    {"HUDBtnWalk", 0, 0, 0, "walk.tga", "walk_active.tga", "HUDTooltipWalk"},
    {"HUDBtnStop", 0, 1, 0, "stop.tga", "stop_active.tga", "HUDTooltipStop"},
    {"HUDBtnAssault", 0, 2, 0, "assault.tga", "assault_active.tga", "HUDTooltipAssault"},
    {"HUDBtnPatrol", 0, 3, 0, "patrol.tga", "patrol_active.tga", "HUDTooltipPatrol"},
    {"HUDBtnDefense", 1, 0, 0, "defense.tga", "defense_active.tga", "HUDTooltipDefense"},
    {"HUDBtnWalkTogether", 1, 1, 0, "walk_together.tga", "walk_together_active.tga",
     "HUDTooltipMoveTogether"},
    {"HUDBtnStasis", 1, 2, 4, "stasis.tga", "stasis_active.tga", "HUDTooltipStasis"},
    {"HUDBtnUnitOut", 1, 3, 4, "unit_out.tga", "unit_out_active.tga", "HUDTooltipUnitOut"},
    {"HUDBtnStopTime", 2, 0, 13, "stop_time.tga", "stop_time_active.tga", "HUDTooltipStopTime"},
    {"HUDBtnAttackGround", 2, 1, 1, "attack_ground.tga", "attack_ground_active.tga",
     "HUDTooltipAttackGround"},
    {"HUDBtnTimeReturn", 2, 0, 5, "time_return.tga", "time_return_active.tga", ""},
    {"HUDBtnRepareBuilding", 2, 3, 1, "repare.tga", "repare_active.tga", ""},
    {"HUDBtnSellBuilding", 2, 2, 1, "destroy_building.tga", "destroy_building_active.tga", ""},
    {"HUDBtnPowerfield", 2, 1, 9, "powerfield.tga", "powerfield_active.tga",
     "HUDTooltipPowerfield"},
    {"HUDBtnRepareUnits", 2, 2, 1, "repare.tga", "repare_active.tga", ""},
    {"HUDBtnSetMines", 2, 3, 5, "mines.tga", "mines_active.tga", ""},
    {"HUDBtnGrenade", 2, 1, 13, "throw_grenade.tga", "throw_grenade_active.tga",
     "HUDTooltipGrenade"},
    {"HUDBtnDismiss", 2, 0, 1, "dismiss.tga", "dismiss_active.tga", "HUDTooltipDismiss"},
    {"HUDBtnSuicide", 2, 0, 1, "suicide.tga", "suicide_active.tga", "HUDTooltipSuicide"},
    {"HUDBtnUnitOutFromBunker", 2, 3, 5, "unit_out.tga", "unit_out_active.tga",
     "HUDTooltipUnitOut"},
};

using Key = BLHUDInterface::KeyOperation;
// Several buttons may share an operation: both unload buttons run Unload, while suicide and
// selling both run Delete. What differs between them is left to the operation.
struct ClickRow {
    const char* Name;
    Key Operation;
};
// First match wins; the power field fires as key P does with buildings selected.
constexpr ClickRow ClickRows[] = {
    {"HUDBtnWalk", Key::Move},
    {"HUDBtnStop", Key::Stop},
    {"HUDBtnAssault", Key::Attack},
    {"HUDBtnPatrol", Key::Patrol},
    {"HUDBtnDefense", Key::Hold},
    {"HUDBtnWalkTogether", Key::MoveTogether},
    {"HUDBtnStasis", Key::Stasis},
    {"HUDBtnStopTime", Key::StopTime},
    {"HUDBtnTimeReturn", Key::TimeReturn},
    {"HUDBtnRepareUnits", Key::SpecialMode},
    {"HUDBtnSetMines", Key::LayMines},
    {"HUDBtnRepareBuilding", Key::Repair},
    {"HUDBtnGrenade", Key::Grenade},
    {"HUDBtnUnitOut", Key::Unload},
    {"HUDBtnUnitOutFromBunker", Key::Unload},
    {"HUDBtnDismiss", Key::Dismiss},
    {"HUDBtnSuicide", Key::Delete},
    {"HUDBtnSellBuilding", Key::Delete},
    {"HUDBtnPowerfield", Key::Patrol},
};

bool SameName(const std::string& a, const std::string& b) {
    // The sizes are compared first, which keeps the second string from being read past its end and
    // stops HUDBtnWalk from matching HUDBtnWalkTogether. The casts matter because tolower is
    // undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

void SetChecked(ZKGUICheckbox* button, bool checked) {
    if (button)
        button->Ticked = checked ? 1 : 0;
}

void SetShown(ZKGUIElement* element, bool visible) {
    if (element)
        element->Visible = visible ? 1 : 0;
}

// Returns a copy, so a caller can loop over it while the player's own list changes. Without a
// player it is empty, which spares callers a null test.
std::vector<BLUnit*> Selection(BLPlayer* player) {
    return player ? player->m_SelectedUnits : std::vector<BLUnit*>();
}

// A unit without a squad, or whose squad has no members, counts as its own leader, so lone units
// are handled like squads of one. The unit itself must not be null.
bool IsLeader(const BLUnit* unit) {
    return !unit->m_pSquad || unit->m_pSquad->m_Members.empty() ||
           unit->m_pSquad->m_Members.front() == unit;
}

} // namespace

// ---- Making ----

void BLHUDInterface::DropPlaceholders(ZKGUICheckbox* button) {
    // The HUD puts its own icons on these buttons: their placeholder images
    // go at once, so that nothing but the HUD's textures ever hangs on them.
    if (!button)
        return;
    ZK.DeleteResource(button->CheckTexture);
    ZK.DeleteResource(button->UncheckTexture);
    ZK.DeleteResource(button->MouseOverTexture);
    // The pointers are cleared right after the textures are deleted, and the material's slot 0
    // after them, since it may still refer to one of the deleted images.
    button->CheckTexture = button->UncheckTexture = button->MouseOverTexture = nullptr;
    if (button->Material)
        button->Material->SetTexture(0, nullptr);
}

BLHUDCommandButtonDesc
BLHUDInterface::MakeCommandButtonDesc(int row, int column, int flags, const std::string& name,
                                      const std::string& tooltipKey, const std::string& checked,
                                      const std::string& normal, const std::string& hover,
                                      const std::string& disabled) {
    BLHUDCommandButtonDesc desc;
    desc.m_iFlags = flags;
    desc.m_iRow = row;
    desc.m_iColumn = column;
    desc.m_sName = name;
    desc.m_sTooltipKey = tooltipKey;
    desc.m_sChecked = "MainPanel/" + checked;
    desc.m_sNormal = "MainPanel/" + normal;
    // An empty hover image falls back to the checked one and an empty disabled image to the normal
    // one. The walk row passes both empty and gets MainPanel/walk_active.tga for hovering and
    // MainPanel/walk.tga for disabled.
    desc.m_sHover = "MainPanel/" + (hover.empty() ? checked : hover);
    desc.m_sDisabled = "MainPanel/" + (disabled.empty() ? normal : disabled);
    return desc;
}

void BLHUDInterface::GetCommandGridCell(int row, int column, int& x, int& y) const {
    const float W = ViewWidth(), H = ViewHeight();
    static constexpr float Columns[4] = {230.0f, 171.0f, 115.0f, 59.0f};
    static constexpr float Rows[3] = {175.0f, 117.0f, 59.0f};
    // Cells are measured from the right and bottom edges, so the panel stays in its corner at any
    // view size. At 1024 by 768, row 1 and column 2 give x = 1024 - 115 = 909 and y = 768 - 117 =
    // 651. Rows and columns outside the grid are clamped to its nearest cell.
    x = static_cast<int>(W - Columns[std::clamp(column, 0, 3)]);
    y = static_cast<int>(H - Rows[std::clamp(row, 0, 2)]);
}

void BLHUDInterface::Initialize_CreateMainButtons() {
    std::vector<BLHUDCommandButtonDesc> descs;
    descs.reserve(NumCommandButtons);
    for (const CommandRow& row : CommandRows)
        descs.push_back(MakeCommandButtonDesc(row.Row, row.Column, row.Flags, row.Name, row.Tooltip,
                                              row.Checked, row.Normal, "", ""));
    m_vCommandButtons.reserve(NumCommandButtons);
    for (const BLHUDCommandButtonDesc& desc : descs) {
        // The record is added before its button is made, so a failed button still takes up its
        // place and the later records keep the index of their command. Code that walks the list
        // must therefore expect a null button.
        m_vCommandButtons.push_back({});
        BLHUDCommandButton& record = m_vCommandButtons.back();
        record.m_iFlags = desc.m_iFlags;
        int x = 0, y = 0;
        GetCommandGridCell(desc.m_iRow, desc.m_iColumn, x, y);
        ZKGUICheckbox* button = MakeButton(desc.m_sName, desc.m_sChecked, desc.m_sNormal,
                                           desc.m_sHover, x, y, 49, 49, false, true, ButtonFade);
        if (!button) {
            BL_Util::LogMessage(
                "BLHUDInterface::Initialize_CreateMainButtons -> Impossible to create button on "
                "the HUD");
            ReportFatal("BLHUDInterface::Initialize_CreateMainButtons -> Impossible to create "
                        "button on the HUD");
            continue;
        }
        button->SetOnClickNative(&BLHUDInterface::OnCommandButton, this);
        button->SetOnRClickNative(&BLHUDInterface::OnCommandButtonRightClick, this);
        RegisterAutohideElement(button);
        record.m_pButton = button;
        // The mask lies on the same cell as the button and has its own right click handler, so the
        // automatic grenade can be switched during a cooldown. It gets no left click handler.
        if (desc.m_iFlags & BLHUDCommandButton::WithCooldown) {
            ZKGUICheckbox* cooldown =
                MakeButton(desc.m_sName + "_cooldown", "MainPanel/CooldownMask.tga",
                           "MainPanel/CooldownMask.tga", "", x, y, 49, 49, false, true, ButtonFade);
            if (cooldown) {
                cooldown->SetOnRClickNative(&BLHUDInterface::OnCommandButtonRightClick, this);
                if (cooldown->Material) {
                    // The mask multiplies what lies under it.
                    cooldown->Material->RenderStyle.SrcBlend = D3DBLEND_ZERO;
                    cooldown->Material->RenderStyle.DestBlend = D3DBLEND_SRCCOLOR;
                }
                RegisterAutohideElement(cooldown);
            }
            record.m_pCooldown = cooldown;
        }
        if (desc.m_iFlags & BLHUDCommandButton::WithDisabled) {
            ZKGUICheckbox* disabled =
                MakeButton(desc.m_sName + "_disabled", desc.m_sDisabled, desc.m_sDisabled,
                           desc.m_sDisabled, x, y, 49, 49, false, false, ButtonFade);
            if (disabled) {
                if (disabled->Material) {
                    auto& tint = disabled->Material->RenderStyle.TextureFactor;
                    // The masking keeps the alpha and sets each colour channel to exactly 0x80:
                    // white 0xFFFFFFFF becomes 0xFF808080. The disabled picture is thus drawn from
                    // the normal image at about half brightness.
                    tint = static_cast<std::int32_t>(
                        (static_cast<std::uint32_t>(tint) & 0xFF808080u) | 0x808080u);
                }
                RegisterAutohideElement(disabled);
            }
            record.m_pDisabled = disabled;
        }
        if (!desc.m_sTooltipKey.empty() && g_pBLGameUI)
            record.m_pTooltip = g_pBLGameUI->FindUITemplate(desc.m_sTooltipKey, true);
    }
}

void BLHUDInterface::CreateUnderAttackButtons() {
    const float H = ViewHeight();
    // The buttons stack upwards in steps of 51: with a height of 768 the first is at y = 458 and
    // the second at 407. A button that could not be made is stored as null, because the index is
    // also the number of the alert.
    for (int i = 0; i < NumAlertButtons; ++i) {
        ZKGUICheckbox* button =
            MakeButton("BtnUnderAttack_" + std::to_string(i), "MainPanel/under_attack_active.tga",
                       "MainPanel/under_attack.tga", "MainPanel/under_attack_active.tga", 110,
                       static_cast<int>(H - 310.0f) - 51 * i, 51, 48, false, true, ButtonFade);
        if (button)
            button->SetOnClickNative(&BLHUDInterface::OnUnderAttackButton, this);
        m_vUnderAttackButtons.push_back(button);
    }
    if (g_pBLGameUI)
        m_sUnderAttackText = g_pBLGameUI->FindUITemplate("UnderAttackMsg", true)->Text;
}

void BLHUDInterface::CreateBuildAndTaskButtons() {
    const float H = ViewHeight();
    m_vBuildButtons.reserve(NumBuildButtons);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column) {
            // The cells are filled row by row, so button n stands at row n / 4 and column n % 4,
            // the same layout that the bunker buttons use.
            int x = 0, y = 0;
            GetCommandGridCell(row, column, x, y);
            ZKGUICheckbox* button =
                MakeButton("HUDBuildingButton", "Common/empty.tga", "Common/empty.tga", "", x, y,
                           49, 49, false, true, ButtonFade);
            if (button) {
                button->SetOnClickNative(&BLHUDInterface::OnBuildButton, this);
                DropPlaceholders(button);
                RegisterAutohideElement(button);
            }
            m_vBuildButtons.push_back(button);
        }
    m_vTaskButtons.reserve(NumTaskButtons);
    for (int k = 0; k < NumTaskButtons; ++k) {
        ZKGUICheckbox* button =
            MakeButton("HUDBtnTask", "Common/empty.tga", "Common/empty.tga", "", 304 + 52 * k,
                       static_cast<int>(H - 230.0f) + 170, 48, 48, false, true, ButtonFade);
        if (button) {
            // No HUD is handed over as user data here, unlike the build buttons above;
            // OnTaskButton fetches it from the game UI instead.
            button->SetOnClickNative(&BLHUDInterface::OnTaskButton, nullptr);
            DropPlaceholders(button);
            RegisterAutohideElement(button);
        }
        m_vTaskButtons.push_back(button);
    }
    // The mask sits one pixel left of and above the first task button, and is made after the
    // buttons it covers.
    m_pTaskCooldown = MakeBitmap("HUDTaskCooldown", "MainPanel/CooldownMask.tga", 303,
                                 static_cast<int>(H - 230.0f) + 169, 48, 48, false);
    if (m_pTaskCooldown) {
        if (m_pTaskCooldown->Material) {
            // With these factors the result is the screen colour times the mask colour: a mask
            // value of one half turns 200 into 100, white changes nothing and black blots out the
            // icon.
            m_pTaskCooldown->Material->RenderStyle.SrcBlend = D3DBLEND_ZERO;
            m_pTaskCooldown->Material->RenderStyle.DestBlend = D3DBLEND_SRCCOLOR;
        }
        RegisterAutohideElement(m_pTaskCooldown);
    }
}

// ---- Queries and marks ----

int BLHUDInterface::FindCommandButton(const std::string& name) const {
    for (std::size_t i = 0; i < m_vCommandButtons.size(); ++i)
        if (m_vCommandButtons[i].m_pButton && SameName(m_vCommandButtons[i].m_pButton->Name, name))
            return static_cast<int>(i);
    // An unknown name is reported as fatal and still returns -1, so callers have to test for it
    // before they index. The cast is needed because reporting is not a const operation.
    const_cast<BLHUDInterface*>(this)->ReportFatal("Not existed hud main button asked");
    return -1;
}

void BLHUDInterface::SetActiveCommandButton(const std::string& name) {
    m_sActiveCommandButton = name;
    for (BLHUDCommandButton& record : m_vCommandButtons) {
        // Each record is written, not just the match, so the button that was active before loses
        // its tick. A name that matches no button clears them all, including ticks set through
        // SetCommandButtonChecked.
        const bool match = record.m_pButton && SameName(record.m_pButton->Name, name);
        SetChecked(record.m_pButton, match);
        SetChecked(record.m_pDisabled, match);
        SetChecked(record.m_pCooldown, match);
    }
}

void BLHUDInterface::SetCommandButtonChecked(const std::string& name, bool checked) {
    if (checked)
        m_CheckedCommandButtons.insert(name);
    else
        m_CheckedCommandButtons.erase(name);
    // Only the named button is touched, so several can be checked side by side. The overlays are
    // ticked along with it because any of the three may be the one on show.
    for (BLHUDCommandButton& record : m_vCommandButtons)
        if (record.m_pButton && SameName(record.m_pButton->Name, name)) {
            SetChecked(record.m_pButton, checked);
            SetChecked(record.m_pDisabled, checked);
            SetChecked(record.m_pCooldown, checked);
        }
}

// ---- Offers ----

BLHUDInterface::Offer BLHUDInterface::CollectUnitCommands(BLUnit* unit) const {
    Offer offer;
    // A value of 1 means ready, 0 not available now, and anything between is progress. Units of
    // other players, and those not counted as the local player's, return before anything is
    // offered.
    offer.Value.fill(1.0f);
    BLPlayer* player = LocalPlayer();
    if (!unit || !player || unit->m_iPlayer != player->m_iNumber ||
        unit->GetOwnership() != BLOwnership::LocalCounted)
        return offer;
    auto give = [&](int command, float value = 1.0f) {
        offer.Offered[command] = true;
        offer.Value[command] = value;
    };
    const int type = unit->m_iUnitType;
    switch (unit->m_iUnitKind) {
    case BLUnitKind::Infantry:
    case BLUnitKind::Vehicle: {
        // The upgrade being enabled is enough to show the button, but it is ready only once the
        // upgrade is complete and the ground under the unit is free.
        if (unit->CanEnterStasis() && player->m_Upgrades[11].IsEnabled) {
            bool ready = player->m_Upgrades[11].IsComplete;
            const int radius = unit->GetFootprintRadius();
            if (ready && radius >= 0 && g_pBLAI && g_pBLAI->m_pWalkableMap &&
                g_pBLAI->m_pWalkableMap->m_fCellSizeX > 0.0f &&
                g_pBLAI->m_pWalkableMap->m_fCellSizeZ > 0.0f) {
                const D3DXVECTOR3 at = unit->GetPosition();
                // The position is turned into a cell by dividing by the cell size: x = 37.5 with
                // cells of 2.5 gives column 15. The size checks above guard this division.
                // IsPlaceTaken takes the row before the column, with the unit between them.
                const int column = static_cast<int>(at.x / g_pBLAI->m_pWalkableMap->m_fCellSizeX);
                const int row = static_cast<int>(at.z / g_pBLAI->m_pWalkableMap->m_fCellSizeZ);
                ready = !g_pBLAI->IsPlaceTaken(radius, row, unit, column, false, false);
            }
            give(CmdStasisButton, ready ? 1.0f : 0.0f);
        }
        // This return must come after the stasis offer: a unit in stasis keeps that one button and
        // loses the rest.
        if (unit->IsInStasis())
            return offer;
        // In siege mode these types offer no movement or attack, only the unit repair button
        // besides any stasis offer made above.
        if ((type == 12 || type == 13 || type == 36 || type == 37) && unit->IsSiegeMode()) {
            give(CmdRepareUnits);
            return offer;
        }
        for (int command :
             {CmdWalk, CmdStop, CmdDefense, CmdAssaultButton, CmdPatrolButton, CmdWalkTogether})
            give(command);
        if (unit->CanAttackSquare())
            give(CmdAttackGround);
        // Only the squad's leader offers the grenade, so one squad contributes one readiness
        // value. For a rifleman it is the elapsed share of the cooldown: with 3 of 12 seconds
        // left, 1 - 3/12 = 0.75. The test for a positive cooldown length prevents a division by
        // zero.
        if (type == 0 && dynamic_cast<BLHumanUnit*>(unit) && IsLeader(unit)) {
            float value = 1.0f;
            if (dynamic_cast<BLRussianInfantry*>(unit) && BLRussianInfantry::s_fGrenadeCooldown > 0)
                value = 1.0f - unit->m_fGrenadeCooldown / BLRussianInfantry::s_fGrenadeCooldown;
            give(CmdGrenadeButton, value);
        }
        if (unit->IsTransport())
            give(CmdUnitOutButton, unit->GetLoadedCount() > 0 ? 1.0f : 0.0f);
        // Stopping time needs 50 mana for a full value: 20 mana gives 0.4, and anything above 50
        // is capped at 1 so that the exact comparison with 1 in UpdateCommandButtons holds.
        if (type == 2 || type == 4)
            give(CmdStopTimeButton, std::min(unit->m_fCurrentMana / 50.0f, 1.0f));
        else if (type == 7 || type == 35)
            give(CmdSetMinesButton, MinesLeft(unit) < 1 ? 0.0f : 1.0f);
        else if (type == 12 || type == 13 || type == 36 || type == 37)
            give(CmdRepareUnits);
        else if (type == 26)
            give(CmdSuicide);
        if (unit->m_fManaRegenSpeed < 0.0f)
            give(CmdDismissButton);
        break;
    }
    case BLUnitKind::Building: {
        give(CmdRepareBuilding);
        // These two types offer the time return instead of being sold. The comparison is strict,
        // so a cost of 100 is not met by exactly 100 minerals.
        if (type == 18 || type == 43) {
            auto* building = dynamic_cast<BLBuildingUnit*>(unit);
            const BLPlayer* owner = unit->m_pPlayer ? unit->m_pPlayer : player;
            const bool ready =
                player->m_bTimeReturnAvailable && building &&
                building->m_fTimeReturnCost < static_cast<float>(owner->GetMinerals());
            give(CmdTimeReturnButton, ready ? 1.0f : 0.0f);
        } else {
            give(CmdSellBuilding);
        }
        if (player->m_Upgrades[16].IsComplete)
            if (auto* building = dynamic_cast<BLBuildingUnit*>(unit))
                give(CmdPowerfield, building->GetPlayerCooldownProgress());
        break;
    }
    case BLUnitKind::Bunker: {
        // The passengers are checked as well as the bunker: the button appears only if the first
        // one loaded belongs to the local player.
        std::vector<BLUnit*>* loaded = unit->GetLoadedUnits();
        if (loaded && !loaded->empty() && loaded->front() &&
            loaded->front()->m_iPlayer == player->m_iNumber)
            give(CmdUnitOutFromBunker);
        break;
    }
    default:
        break;
    }
    return offer;
}

int BLHUDInterface::MinesLeft(const BLUnit* unit) const {
    return unit ? unit->m_iMines : 0;
}

void BLHUDInterface::UpdateCommandButtons(const std::vector<BLUnit*>& selected) {
    std::array<bool, NumCommandButtons> offered{};
    std::array<float, NumCommandButtons> values{};
    for (BLUnit* unit : selected) {
        const Offer offer = CollectUnitCommands(unit);
        for (int i = 0; i < NumCommandButtons; ++i)
            if (offer.Offered[i]) {
                offered[i] = true;
                // The readiest unit decides: grenade values of 0.4 and 1 leave the button at 1,
                // since one unit can carry out the order. Units that do not offer a command are
                // left out, because their unused value is also 1.
                values[i] = std::max(values[i], offer.Value[i]);
            }
    }
    // Both buttons occupy row 2, column 1, so only one can be shown and attacking the ground takes
    // precedence.
    if (offered[CmdGrenadeButton] && offered[CmdAttackGround])
        offered[CmdGrenadeButton] = false;
    // Dismiss gives way to any other offered command in its cell. A unit with falling mana that
    // can also stop time therefore shows the stop time button.
    if (offered[CmdDismissButton])
        for (int i = 0; i < NumCommandButtons; ++i)
            if (i != CmdDismissButton && offered[i] &&
                CommandRows[i].Row == CommandRows[CmdDismissButton].Row &&
                CommandRows[i].Column == CommandRows[CmdDismissButton].Column) {
                offered[CmdDismissButton] = false;
                break;
            }
    const int count = std::min<int>(NumCommandButtons, static_cast<int>(m_vCommandButtons.size()));
    for (int i = 0; i < count; ++i) {
        BLHUDCommandButton& record = m_vCommandButtons[i];
        const float v = values[i];
        if (!offered[i]) {
            SetShown(record.m_pButton, false);
            SetShown(record.m_pDisabled, false);
            SetShown(record.m_pCooldown, false);
            continue;
        }
        // An exact comparison is enough here, since a ready offer is given as the literal 1 or
        // capped to it.
        if (v == 1.0f) {
            SetShown(record.m_pDisabled, false);
            SetShown(record.m_pCooldown, false);
            SetShown(record.m_pButton, true);
            if (record.m_pButton)
                record.m_pButton->SetSelectable(1);
        } else if (v == 0.0f && !(record.m_iFlags & BLHUDCommandButton::WithCooldown)) {
            // Zero on a button without a cooldown means it cannot be used at all, so the greyed
            // picture replaces the button instead of covering it.
            SetShown(record.m_pCooldown, false);
            SetShown(record.m_pDisabled, true);
            if (record.m_pDisabled)
                record.m_pDisabled->SetSelectable(1);
            SetShown(record.m_pButton, false);
        } else {
            // The button stays visible under its mask but cannot be clicked. The progress becomes
            // the mask's alpha threshold: 0.4 gives 102 of 255. A zero also ends up here if the
            // button has a cooldown, as the start of its wait.
            SetShown(record.m_pDisabled, false);
            SetShown(record.m_pCooldown, true);
            if (record.m_pCooldown) {
                record.m_pCooldown->SetSelectable(1);
                if (record.m_pCooldown->Material)
                    record.m_pCooldown->Material->RenderStyle.AlphaRef =
                        static_cast<std::int32_t>(v * 255.0f);
            }
            SetShown(record.m_pButton, true);
            if (record.m_pButton)
                record.m_pButton->SetSelectable(0);
        }
        record.m_fValue = v;
    }
}

void BLHUDInterface::ShowGrenadeAutoState() {
    // The first rifleman in the selection speaks for all, the same one whose setting
    // CommandRightClick reads before it switches them.
    for (BLUnit* unit : Selection(LocalPlayer()))
        if (auto* rifleman = dynamic_cast<BLRussianInfantry*>(unit)) {
            SetCommandButtonChecked("HUDBtnGrenade", rifleman->m_bAutoGrenade);
            return;
        }
}

// ---- Clicks ----

void BLHUDInterface::OnCommandButton(void* element, void* user) {
    if (auto* hud = static_cast<BLHUDInterface*>(user))
        hud->CommandClick(static_cast<ZKGUIElement*>(element));
}

void BLHUDInterface::OnCommandButtonRightClick(void* element, void* user) {
    if (auto* hud = static_cast<BLHUDInterface*>(user))
        hud->CommandRightClick(static_cast<ZKGUIElement*>(element));
}

void BLHUDInterface::CommandClick(ZKGUIElement* element) {
    PlayClick();
    // Cleared before the operation runs, so a target choice left from an earlier command is
    // dropped while one begun by this click survives.
    if (g_pBLSelection)
        g_pBLSelection->m_bTargetPending = false;
    if (!element)
        return;
    for (const ClickRow& row : ClickRows)
        if (SameName(element->Name, row.Name)) {
            RunKeyOperation(row.Operation);
            return;
        }
    if (SameName(element->Name, "HUDBtnAttackGround")) {
        RunKeyOperation(KeyOperation::AttackGround);
        return;
    }
    // What follows is for the message buttons, which are told apart by pointer and not by name.
    // The message window can be opened only while the main panel is visible.
    const bool panelShown = m_pMainPanelWindow && m_pMainPanelWindow->Visible;
    if (element == m_pBtnShowMsg && panelShown) {
        if (!m_bMessageWindowOpen) {
            m_fMessageTimeLeft = 15.0f;
            m_bMessageWindowOpen = true;
            if (m_pMessageBackground)
                m_pMessageBackground->Show();
            SetShown(m_pBtnNextMsg, true);
            SetShown(m_pBtnPrevMsg, true);
            // The text window is deleted and its pointer cleared so that no old text stays up;
            // deleting a null pointer is harmless.
            delete m_pMessageTextWindow;
            m_pMessageTextWindow = nullptr;
        } else {
            // Closing only runs the time out here. The open flag and the background are left as
            // they are.
            m_fMessageTimeLeft = 0.0f;
        }
    } else if (element == m_pBtnPrevMsg && m_bMessageWindowOpen) {
        m_fMessageTimeLeft = 5.0f;
        // The previous button moves to higher indexes and the next button towards 0. The size is
        // cast before 1 is subtracted, so an empty list gives -1 and the test fails; unsigned
        // arithmetic would wrap to a huge number.
        if (m_iCurrentMessage < static_cast<int>(m_vMessageTexts.size()) - 1) {
            ++m_iCurrentMessage;
            delete m_pMessageTextWindow;
            m_pMessageTextWindow = nullptr;
        }
    } else if (element == m_pBtnNextMsg && m_bMessageWindowOpen) {
        m_fMessageTimeLeft = 5.0f;
        if (m_iCurrentMessage > 0) {
            --m_iCurrentMessage;
            delete m_pMessageTextWindow;
            m_pMessageTextWindow = nullptr;
        }
    }
}

void BLHUDInterface::CommandRightClick(ZKGUIElement* element) {
    PlayClick();
    if (!element)
        return;
    const int grenade = FindCommandButton("HUDBtnGrenade");
    if (grenade < 0)
        return;
    const BLHUDCommandButton& record = m_vCommandButtons[grenade];
    // Any of the three pictures of the grenade button may be under the mouse, depending on how
    // ready it is, so all of them are accepted.
    if (element != record.m_pButton && element != record.m_pCooldown &&
        element != record.m_pDisabled)
        return;
    // The first rifleman's setting is inverted and given to all, which brings a mixed selection
    // into line: on, off, on becomes off for everyone. Inverting each one by itself would keep
    // them mixed.
    bool first = true, flag = false;
    for (BLUnit* unit : Selection(LocalPlayer()))
        if (auto* rifleman = dynamic_cast<BLRussianInfantry*>(unit)) {
            if (first) {
                flag = rifleman->m_bAutoGrenade;
                first = false;
            }
            rifleman->m_bAutoGrenade = !flag;
        }
}

void BLHUDInterface::OnBuildButton(void* element, void* user) {
    auto* hud = static_cast<BLHUDInterface*>(user);
    auto* button = static_cast<ZKGUIElement*>(element);
    if (!hud || !button)
        return;
    hud->PlayClick();
    BLPlayer* player = hud->LocalPlayer();
    // An index of 0 marks a button with no order on it. The other indexes carry the order's key in
    // their low byte, which is handed to the building below.
    if (button->ItemIndex == 0 || !player || player->m_SelectedUnits.empty())
        return;
    BLUnit* first = player->m_SelectedUnits.front();
    if (!first || first->GetOwnership() != BLOwnership::LocalCounted ||
        first->m_iUnitKind != BLUnitKind::Building)
        return;
    if (auto* building = dynamic_cast<BLBuildingUnit*>(first))
        building->OrderByKey(static_cast<char>(button->ItemIndex & 0xFF), "");
}

void BLHUDInterface::OnTaskButton(void* element, void* /*user*/) {
    auto* button = static_cast<ZKGUIElement*>(element);
    BLHUDInterface* hud = g_pBLGameUI ? g_pBLGameUI->m_pHUD.get() : nullptr;
    if (hud)
        hud->PlayClick();
    if (!button || !button->UserPointer)
        return;
    BLPlayer* player = hud ? hud->LocalPlayer() : nullptr;
    if (!player || player->m_SelectedUnits.empty())
        return;
    BLUnit* first = player->m_SelectedUnits.front();
    if (!first || first->GetOwnership() != BLOwnership::LocalCounted ||
        first->m_iUnitKind != BLUnitKind::Building)
        return;
    // The task is handed over only while the building still holds it: one
    // that finished since the frame was drawn is gone.
    if (auto* building = dynamic_cast<BLBuildingUnit*>(first))
        building->CancelTask(static_cast<BLBuildingTask*>(button->UserPointer));
}

// ---- Bunker squads ----

void BLHUDInterface::RemoveBunkerButtons() {
    for (BLHUDBunkerButton& record : m_vBunkerButtons) {
        ZKGUICheckbox* button = record.m_pButton;
        if (!button)
            continue;
        // The portraits belong to the HUD.
        button->CheckTexture = button->UncheckTexture = button->MouseOverTexture = nullptr;
        if (button->Material)
            button->Material->SetTexture(0, nullptr);
        // The autohide list and the GUI drop their pointers before the button goes, so neither is
        // left with a dangling one. A button in a window is removed through that window; one
        // without a window is deleted here.
        m_mAutohideElements.erase(button);
        ZK.GUI.Forget(button);
        if (button->Window)
            button->Window->RemoveElement(button);
        else
            delete button;
    }
    m_vBunkerButtons.clear();
}

void BLHUDInterface::UpdateBunkerButtons() {
    BLPlayer* player = LocalPlayer();
    BLBunkerUnit* bunker = nullptr;
    if (player && !player->m_SelectedUnits.empty())
        bunker = dynamic_cast<BLBunkerUnit*>(player->m_SelectedUnits.front());
    if (!bunker || bunker->m_iPlayer != player->m_iNumber) {
        RemoveBunkerButtons();
        return;
    }
    std::vector<BLUnit*> leaders;
    // The list is copied before it is reduced to squad leaders, so the bunker's own passenger list
    // is left untouched.
    if (std::vector<BLUnit*>* loaded = bunker->GetLoadedUnits())
        leaders = *loaded;
    BLAI::KeepSquadLeadersOnly(leaders);
    // The grid has twelve cells: no squad beyond them gets a button.
    if (leaders.size() > static_cast<std::size_t>(NumBuildButtons))
        leaders.resize(NumBuildButtons);
    // The buttons are rebuilt only if the number of squads or the type at some position has
    // changed. Otherwise the existing ones stay, which spares making them anew at each update.
    bool same = leaders.size() == m_vBunkerButtons.size();
    for (std::size_t i = 0; same && i < leaders.size(); ++i)
        same = leaders[i] && leaders[i]->m_iUnitType == m_vBunkerButtons[i].m_iUnitType;
    if (same)
        return;
    RemoveBunkerButtons();
    // The GUI's current window is switched to the main panel while the buttons are made and put
    // back after the loop. Leaving the function in between would keep the wrong window current for
    // whatever is created next.
    Zelkor::ZKGUIWindow* current = ZK.GUI.CurrentWindow;
    if (m_pMainPanelWindow)
        ZK.GUI.CurrentWindow = m_pMainPanelWindow;
    for (std::size_t b = 0; b < leaders.size(); ++b) {
        if (!leaders[b])
            continue;
        int x = 0, y = 0;
        GetCommandGridCell(static_cast<int>(b) / 4, static_cast<int>(b) % 4, x, y);
        ZKGUICheckbox* button =
            MakeButton("BunkerUnitBtn" + std::to_string(b), "Common/empty.tga", "Common/empty.tga",
                       "Common/empty.tga", x, y, 49, 49, true, true, ButtonFade);
        if (!button)
            continue;
        // This must come before the icons are assigned: it deletes the textures the button holds,
        // and afterwards those would be the HUD's shared unit icons.
        DropPlaceholders(button);
        const int type = leaders[b]->m_iUnitType;
        // A type outside the icon list gets null textures, but the button is still made and can be
        // clicked.
        const bool known = type >= 0 && type < static_cast<int>(m_vUnitIcons.size());
        button->CheckTexture = button->MouseOverTexture =
            known ? m_vUnitIconsSelected[type] : nullptr;
        button->UncheckTexture = known ? m_vUnitIcons[type] : nullptr;
        if (button->Material)
            button->Material->SetTexture(0, button->UncheckTexture);
        button->SetOnClickNative(&BLHUDInterface::OnBunkerUnitButton, this);
        m_vBunkerButtons.push_back({button, type});
    }
    ZK.GUI.CurrentWindow = current;
}

void BLHUDInterface::OnBunkerUnitButton(void* element, void* user) {
    if (auto* hud = static_cast<BLHUDInterface*>(user))
        hud->BunkerClick(static_cast<ZKGUIElement*>(element));
}

void BLHUDInterface::BunkerClick(ZKGUIElement* element) {
    PlayClick();
    int index = -1;
    for (std::size_t i = 0; i < m_vBunkerButtons.size(); ++i)
        if (m_vBunkerButtons[i].m_pButton == element)
            index = static_cast<int>(i);
    BLPlayer* player = LocalPlayer();
    if (index < 0 || !player || player->m_SelectedUnits.empty())
        return;
    auto* bunker = dynamic_cast<BLBunkerUnit*>(player->m_SelectedUnits.front());
    std::vector<BLUnit*>* loaded = bunker ? bunker->GetLoadedUnits() : nullptr;
    if (!loaded)
        return;
    BLUnit* chosen = nullptr;
    int leader = 0;
    // The button's index is matched by counting leaders in loading order. With A1, A2, B1 and C
    // aboard, where A1 and B1 lead their squads and C is alone, index 1 picks B1 and index 2 picks
    // C.
    for (BLUnit* unit : *loaded)
        if (unit && IsLeader(unit)) {
            if (leader == index) {
                chosen = unit;
                break;
            }
            ++leader;
        }
    if (!chosen)
        return;
    std::vector<BLUnit*> released;
    // The whole squad leaves with its leader. The member list is copied, so the release does not
    // work on the squad's own vector.
    if (chosen->m_pSquad)
        released = chosen->m_pSquad->m_Members;
    else
        released.push_back(chosen);
    bunker->ReleaseUnits(released);
    if (g_pBLSelection) {
        // The old selection is cleared and the kind set to 0 before the released leader is
        // selected, so it is not added under the kind that applied to the bunker.
        g_pBLSelection->DeselectAll(false);
        player->m_iSelectionKind = 0;
        g_pBLSelection->SelectUnit(chosen);
    }
}

// ---- Alerts ----

void BLHUDInterface::DrawUnderAttackLabels() {
    BLPlayer* player = LocalPlayer();
    if (!player)
        return;
    const int alerts = player->CountAlerts();
    for (int i = 0; i < static_cast<int>(m_vUnderAttackButtons.size()); ++i) {
        ZKGUICheckbox* button = m_vUnderAttackButtons[i];
        if (!button)
            continue;
        // Alerts fill the buttons from the bottom up: with two alerts, buttons 0 and 1 are shown
        // and the rest hidden. Further alerts beyond the number of buttons have none.
        if (i >= alerts) {
            button->Visible = 0;
            continue;
        }
        button->Visible = 1;
        // Without a font the buttons still appear and can be clicked; only their labels are
        // missing.
        if (!m_pTextFont)
            continue;
        RECT rect;
        rect.left = button->x + button->Width + 25;
        rect.top = button->y;
        // The rectangle is far wider than any view, so the label's length is not limited by its
        // right edge. It starts 25 pixels beside the button and shares its height.
        rect.right = rect.left + 10000;
        rect.bottom = button->y + button->Height;
        m_pTextFont->DrawTextWithShadow(nullptr, m_sUnderAttackText.c_str(), -1, &rect, 4,
                                        0xFFFF4040u, 0xFF000000u, 1);
    }
}

void BLHUDInterface::OnUnderAttackButton(void* element, void* user) {
    if (auto* hud = static_cast<BLHUDInterface*>(user))
        hud->AlertClick(static_cast<ZKGUIElement*>(element));
}

void BLHUDInterface::AlertClick(ZKGUIElement* element) {
    PlayClick();
    const auto found =
        std::find(m_vUnderAttackButtons.begin(), m_vUnderAttackButtons.end(), element);
    if (found == m_vUnderAttackButtons.end())
        return;
    BLPlayer* player = LocalPlayer();
    if (!player) {
        BL_Util::LogMessage("This must be not happened");
        ReportFatal("This must be not happened");
        return;
    }
    // The position in the button list is the alert's number for ViewAlert. The camera moves only
    // if a zone comes back, and it uses JumpTo where the portrait clicks use SetTarget.
    const BLPlayer::AlertZone* zone =
        player->ViewAlert(static_cast<int>(found - m_vUnderAttackButtons.begin()));
    if (zone)
        JumpCameraTo(zone->Centre);
}

// ---- Key operations ----

void BLHUDInterface::RunKeyOperation(KeyOperation operation) {
    BLGameProcess* process = g_pBLGameProcess;
    BLInput* input = g_pBLInput;
    // Each case calls the handler of the matching key, so a button and its key follow the same
    // rules. Some handlers belong to the input object and others to the game process; if the
    // needed object does not exist, the click has no effect beyond its sound.
    switch (operation) {
    case Key::Move:
        if (input)
            input->OnKeyMove();
        break;
    case Key::Stop:
        if (input)
            input->OnKeyStop();
        break;
    case Key::Hold:
        if (input)
            input->OnKeyHold();
        break;
    case Key::MoveTogether:
        if (input)
            input->Command(BLInputCommand::OnKeyMoveTogether);
        break;
    case Key::SpecialMode:
        if (input)
            input->Command(BLInputCommand::OnKeySpecialMode);
        break;
    case Key::Delete:
        if (input)
            input->OnKeyDelete();
        break;
    case Key::Attack:
        if (process)
            process->Input_Key_Attack();
        break;
    // The patrol and power field buttons both arrive here, and the handler of key P has to tell
    // them apart by what is selected.
    case Key::Patrol:
        if (process)
            process->Input_Key_P();
        break;
    case Key::Stasis:
        if (process)
            process->Input_Key_Stasis();
        break;
    case Key::StopTime:
        if (process)
            process->Input_Key_G();
        break;
    case Key::TimeReturn:
        if (process)
            process->Input_Key_TimeReturn();
        break;
    case Key::LayMines:
        if (process)
            process->Input_Key_LayMines();
        break;
    case Key::Repair:
        if (process)
            process->Input_Key_Repair();
        break;
    case Key::Grenade:
        if (process)
            process->Input_Key_N();
        break;
    case Key::Unload:
        if (process)
            process->Input_Key_Unload();
        break;
    case Key::Dismiss:
        if (process)
            process->Input_Key_D();
        break;
    // This operation stays in the HUD and depends on neither the input object nor the game process
    // being present at this point.
    case Key::AttackGround:
        OnAttackGroundButton();
        break;
    }
}
