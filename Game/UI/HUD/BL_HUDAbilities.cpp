// The column of special-ability buttons over the left panel: one button per
// ability the local player owns, stacked upwards, white when affordable and
// ready, grey otherwise, with its cooldown mask while it recharges.
#include <algorithm>
#include <cstdint>

#include "Simulation/Core/BL_UpgradeManager.h"
#include "Simulation/Match/BL_Player.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "UI/HUD/BL_HUDInterface.h"

namespace {

// Lays out the special-ability buttons anew on each update from the local player's upgrades,
// cooldowns and minerals. Everything is hidden first, then the owned abilities are counted,
// because the column's top depends on how many there are, and finally each owned ability takes the
// next row. A row shares one y between its button, its cooldown mask and the substrate behind it.
constexpr float AbilitySpacing = 60.0f;
constexpr std::uint32_t Ready = 0xFFFFFFFFu, NotReady = 0xFF808080u;

void SetArgb(Zelkor::ZKGUICheckbox* button, std::uint32_t argb) {
    if (!button || !button->Material)
        return;
    Zelkor::ZKColor& colour = button->Material->Color;
    colour.a = static_cast<float>(argb >> 24);
    colour.r = static_cast<float>((argb >> 16) & 0xFF);
    colour.g = static_cast<float>((argb >> 8) & 0xFF);
    colour.b = static_cast<float>(argb & 0xFF);
    // The GUI tints its pictures by the texture factor; its fade keeps the colour.
    button->Material->RenderStyle.TextureFactor = static_cast<std::int32_t>(argb);
}

} // namespace

// Index 0 is the top row and the column ends just above the panel. With the panel's top at 600 and
// three abilities, the rows start at 600 - 180 + 3 = 423, then 483 and 543.
int BLHUDInterface::SpecialAbilityTop(int index, int available) const {
    return m_rcPanelLeft[1] - static_cast<int>(AbilitySpacing) * available + 3 +
           static_cast<int>(AbilitySpacing) * index;
}

void BLHUDInterface::UpdateSpecialAbilityButtons() {
    for (BLHUDSpecAbility& ability : m_vSpecAbilities)
        for (Zelkor::ZKGUICheckbox* button : {ability.m_pButton, ability.m_pCooldown})
            if (button)
                button->Visible = 0;
    for (Zelkor::ZKGUIBitmap* substrate : m_vAbilitySubstrates)
        if (substrate)
            substrate->Visible = 0;
    const BLPlayer* player = LocalPlayer();
    if (!player)
        return;
    // The range test must come first, since the upgrade number indexes the player's array.
    const auto owned = [&](const BLHUDSpecAbility& ability) {
        return ability.m_iUpgrade >= 0 && ability.m_iUpgrade < BLPlayer::NumUpgrades &&
               player->m_Upgrades[ability.m_iUpgrade].IsComplete;
    };
    int available = 0;
    for (const BLHUDSpecAbility& ability : m_vSpecAbilities)
        available += owned(ability) ? 1 : 0;
    // k counts the rows in use, not the abilities, so abilities the player lacks leave no gap
    // between buttons.
    int k = 0;
    for (BLHUDSpecAbility& ability : m_vSpecAbilities) {
        if (!owned(ability) || !ability.m_pButton)
            continue;
        const int y = SpecialAbilityTop(k, available);
        ability.m_pButton->y = y;
        ability.m_pButton->Visible = 1;
        ability.m_pButton->Selectable = 1;
        ability.m_pButton->Ticked = player->m_iCommandMode == ability.m_iCommandMode ? 1 : 0;
        if (ability.m_pCooldown)
            ability.m_pCooldown->y = y;
        // Substrates belong to rows rather than abilities, hence the index k; there may be fewer
        // of them than rows.
        if (k < static_cast<int>(m_vAbilitySubstrates.size()) && m_vAbilitySubstrates[k]) {
            m_vAbilitySubstrates[k]->y = y - 6;
            m_vAbilitySubstrates[k]->Visible = 1;
        }
        const BLUpgrade* upgrade =
            g_pBLUpgradeManager ? g_pBLUpgradeManager->FindUpgrade(ability.m_iUpgrade) : nullptr;
        const float cooldown =
            ability.m_iCooldownSlot >= 0 && ability.m_iCooldownSlot < BLPlayer::NumCooldowns
                ? player->m_SpecAbilityCooldown[ability.m_iCooldownSlot]
                : 0.0f;
        const bool affordable = upgrade && player->GetMinerals() >= upgrade->Cost;
        SetArgb(ability.m_pButton, affordable && cooldown == 0.0f ? Ready : NotReady);
        if (cooldown != 0.0f && ability.m_pCooldown) {
            ability.m_pCooldown->Visible = 1;
            // The mask's alpha reference rises as the cooldown runs out: with 5 of 20 seconds left
            // it is 255 - 63.75, stored as 191. Without a known full time the remaining time
            // stands in for it, which gives 0 and avoids dividing by zero.
            const float full = upgrade && upgrade->Cooldown > 0.0f ? upgrade->Cooldown : cooldown;
            if (ability.m_pCooldown->Material)
                ability.m_pCooldown->Material->RenderStyle.AlphaRef =
                    static_cast<std::int32_t>(std::max(0.0f, 255.0f - cooldown / full * 255.0f));
        }
        ++k;
    }
}
