// The build panel: what a selected own building can produce, on the command
// grid (units and buildings first, upgrades from the fifth button on), and its
// production queue on the task row with the progress mask over the first task.
#include <algorithm>

#include "Simulation/Core/BL_UpgradeManager.h"
#include "Simulation/Match/BL_Player.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "UI/HUD/BL_HUDInterface.h"
#include "Units/Types/BL_BuildingTask.h"
#include "Units/Types/BL_BuildingUnit.h"

using Zelkor::ZKGUICheckbox;
using Zelkor::ZKTexture;

namespace {

// Rebuilds the command grid and the task row from the selected building on each update. Every
// button is first hidden and its tint restored, so a missing building or player leaves an empty
// panel. Units, then buildings, then upgrades fill the grid through one running index, and the
// production queue fills the task row separately. Entries that fail a test use up no button, which
// keeps each group free of gaps.
std::uint32_t Tint(const ZKGUICheckbox* button) {
    return button->Material
               ? static_cast<std::uint32_t>(button->Material->RenderStyle.TextureFactor)
               : 0xFFFFFFFFu;
}

void SetTint(ZKGUICheckbox* button, std::uint32_t colour) {
    if (button->Material)
        button->Material->RenderStyle.TextureFactor = static_cast<std::int32_t>(colour);
}

// The normal picture also goes into the material's first texture, replacing whatever the button
// showed for an earlier building.
void SetImages(ZKGUICheckbox* button, ZKTexture* checked, ZKTexture* normal, ZKTexture* hover) {
    button->CheckTexture = checked;
    button->UncheckTexture = normal;
    button->MouseOverTexture = hover;
    if (button->Material)
        button->Material->SetTexture(0, normal);
}

void Show(ZKGUICheckbox* button) {
    button->Visible = 1;
    button->FadeSpeed = button->FadeStep;
}

} // namespace

void BLHUDInterface::UpdateBuildPanel(BLBuildingUnit* building) {
    for (std::vector<ZKGUICheckbox*>* row : {&m_vBuildButtons, &m_vTaskButtons})
        for (ZKGUICheckbox* button : *row) {
            if (!button)
                continue;
            button->Hide();
            button->ItemIndex = 0;
            if (row == &m_vTaskButtons)
                button->UserPointer = nullptr; // a task button's value is its task
            // Setting all colour bits undoes an earlier greying and leaves the alpha alone:
            // 0x80808080 becomes 0x80FFFFFF.
            SetTint(button, Tint(button) | 0xFFFFFFu);
        }
    if (m_pTaskCooldown)
        m_pTaskCooldown->Hide();
    BLPlayer* player = LocalPlayer();
    if (!building || !player)
        return;

    // Both bounds are needed, as the running index below goes into the button list without a
    // further check.
    const int limit = std::min<int>(NumTaskButtons, static_cast<int>(m_vBuildButtons.size()));
    int n = 0;
    auto icon = [&](int type, bool selected) -> ZKTexture* {
        const std::vector<ZKTexture*>& table = selected ? m_vUnitIconsSelected : m_vUnitIcons;
        return type >= 0 && type < NumUnitIcons && type < static_cast<int>(table.size())
                   ? table[type]
                   : nullptr;
    };
    auto take = [&](int type, bool normalLook, char key) {
        // The index moves on even for a null button, so the following entries keep their positions
        // on the grid.
        ZKGUICheckbox* button = m_vBuildButtons[n++];
        if (!button)
            return;
        if (normalLook) {
            SetImages(button, icon(type, true), icon(type, false), icon(type, true));
        } else {
            // A greyed button shows the normal picture in all three states, so hovering does not
            // make it look usable. The tint's colour becomes 0x808080 while the top alpha byte
            // stays as it was.
            SetImages(button, icon(type, false), icon(type, false), icon(type, false));
            SetTint(button, (Tint(button) & 0xFF808080u) | 0x808080u);
        }
        button->ItemIndex = static_cast<unsigned char>(key);
        Show(button);
    };
    for (const BLUnitCreating& entry : building->m_UnitCreatings) {
        if (n >= limit)
            break;
        const int t = entry.Type;
        // A unit whose class is enabled in the player's table is listed, but greyed while
        // IsUnitClassEnabled refuses it. The type's range is tested before it is used as an index.
        if (!entry.Accesible || t < 0 || t >= NumUnitIcons || !player->m_UnitClasses[t].IsEnabled ||
            !icon(t, false))
            continue;
        take(t, player->IsUnitClassEnabled(t), entry.Key);
    }
    for (const BLUnitCreating& entry : building->m_BuildingCreatings) {
        if (n >= limit)
            break;
        const int t = entry.Type;
        // Buildings are stricter: IsUnitClassEnabled decides whether the entry appears at all, and
        // the grey look depends on access and on the player having the class.
        if (!entry.Accesible || t < 0 || t >= NumUnitIcons || !player->IsUnitClassEnabled(t) ||
            !icon(t, false))
            continue;
        take(t, player->IsBuildingAccessible(t) && player->HasUnitClass(t), entry.Key);
    }
    // Upgrades start at index 4 or later: after two units the index jumps from 2 to 4, while after
    // six entries it stays at 6.
    n = std::max(n, 4);
    for (const BLUpgradeCreating& entry : building->m_UpgradeCreatings) {
        if (n >= limit)
            break;
        if (!entry.Accesible || !g_pBLUpgradeManager)
            continue;
        const BLUpgrade* upgrade = g_pBLUpgradeManager->FindUpgradeByName(entry.Name);
        if (!upgrade || upgrade->Type < 0 || upgrade->Type >= BLPlayer::NumUpgrades)
            continue;
        const BLPlayer::Upgrade& flags = player->m_Upgrades[upgrade->Type];
        // An upgrade leaves the grid once it is ordered, not just when complete, so it cannot be
        // ordered a second time from here.
        if (flags.IsComplete || !flags.IsEnabled || flags.IsOrdered)
            continue;
        const auto icons = m_mUpgradeIcons.find(upgrade);
        if (icons == m_mUpgradeIcons.end())
            continue;
        ZKGUICheckbox* button = m_vBuildButtons[n++];
        if (!button)
            continue;
        SetImages(button, icons->second.second, icons->second.first, icons->second.second);
        button->ItemIndex = static_cast<unsigned char>(entry.Key);
        Show(button);
    }

    int k = 0;
    bool firstTask = true;
    for (BLBuildingTask* task : building->m_BuildingTasks) {
        if (k >= static_cast<int>(m_vTaskButtons.size()))
            break;
        // The mask belongs to the head of the queue and is shown even if that task has no picture.
        // A progress of 0.5 gives an alpha reference of 127.
        if (k == 0 && m_pTaskCooldown) {
            m_pTaskCooldown->Visible = 1;
            m_pTaskCooldown->FadeSpeed = m_pTaskCooldown->FadeStep;
            if (m_pTaskCooldown->Material)
                m_pTaskCooldown->Material->RenderStyle.AlphaRef =
                    static_cast<std::int32_t>(building->GetTaskProgress() * 255.0f);
        }
        ZKTexture *checked = nullptr, *normal = nullptr;
        if (task && task->TaskType == 0 && icon(task->UnitClass, false)) {
            checked = icon(task->UnitClass, true);
            normal = icon(task->UnitClass, false);
        } else if (task && task->TaskType == 1) {
            const auto icons = m_mUpgradeIcons.find(task->Upgrade);
            if (icons != m_mUpgradeIcons.end()) {
                checked = icons->second.second;
                normal = icons->second.first;
            }
        }
        // Being first refers to the queue, not to the row: if the head task has no picture, the
        // next one moves into the first button but stays grey.
        const bool isFirst = firstTask;
        firstTask = false;
        if (!normal)
            continue;
        ZKGUICheckbox* button = m_vTaskButtons[k++];
        if (!button)
            continue;
        SetImages(button, checked, normal, checked);
        SetTint(button, isFirst ? 0xFFFFFFFFu : 0xFF808080u);
        // The button only points at the task, which stays in the building's queue; the pointer is
        // cleared at the start of the next update.
        button->UserPointer = task;
        Show(button);
    }
}
