// The HUD's tooltips: the box beside the mouse, the search over the elements
// that explain themselves (with live prices, repair costs, times, food, mines,
// cooldowns) and the resource counters' texts.
#include <algorithm>
#include <cstdio>

#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Buildings/BL_Hierarchy.h"
#include "Simulation/Core/BL_UpgradeManager.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Services/GUI/ZK_GUI.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/HUD/BL_HUDInterface.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Types/BL_BuildingUnit.h"
#include "Units/Types/SE_MinenUnit.h"

using Zelkor::ZK;
using Zelkor::ZKGUICheckbox;
using Zelkor::ZKGUIElement;

namespace {

constexpr std::uint32_t TooltipColour = 0xFF32FD42u, TooltipShadow = 0xFF000000u;

namespace BLHUDTooltipsFile {

constexpr int NeutralBunker = 51;

} // namespace BLHUDTooltipsFile

// A required template's text (the lookup reports a miss and gives an empty one).
const std::string& T(const char* key) {
    // The fallback is static because a reference is returned: a local string would be gone by the
    // time the caller read it. CounterTooltip even keeps the address of the result.
    static const std::string none;
    return g_pBLGameUI ? g_pBLGameUI->FindUITemplate(key, true)->Text : none;
}

// printf into a string of the size the text needs.
template <typename... Args> std::string Format(const char* format, Args... args) {
    // The arguments go through C varargs, so strings must be passed as c_str(), not as
    // std::string. The first call measures and the second writes; an error or an empty result
    // gives an empty string.
    const int size = std::snprintf(nullptr, 0, format, args...);
    if (size <= 0)
        return {};
    std::string text(static_cast<std::size_t>(size), '\0');
    std::snprintf(text.data(), text.size() + 1, format, args...);
    return text;
}

// A null candidate matches nothing, so callers can pass buttons that do not exist without testing
// them first.
bool Is(const ZKGUIElement* element, const ZKGUIElement* candidate) {
    return candidate && element == candidate;
}

} // namespace

// ---- The box ----

BLHUDInterface::TooltipLayout BLHUDInterface::LayoutTooltip(const std::string& text, float mouseX,
                                                            float mouseY, float screenWidth,
                                                            float screenHeight) {
    // Every printable byte counts 10 pixels once, whatever its code.
    int width = 0, line = 0, breaks = 0;
    // The width is that of the longest line and the height follows from the line breaks. For
    // "Repair\nPrice: 50" the lines measure 60 and 90, so the box is 90 wide and, with one break,
    // 42 high.
    for (const char c : text) {
        if (c == '\n') {
            ++breaks;
            line = 0;
            continue;
        }
        // The cast matters where char is signed: bytes above 0x7F would otherwise be negative,
        // fail the test and add no width.
        if (static_cast<unsigned char>(c) > 0x1F)
            line += 10;
        width = std::max(width, line);
    }
    TooltipLayout box;
    box.Width = width;
    box.Height = 22 + 20 * breaks;
    const float w = static_cast<float>(box.Width), h = static_cast<float>(box.Height);
    // The box sits 33 pixels right of the mouse unless it would cross the right edge; then it ends
    // at the mouse instead. With the mouse at 950, a width of 90 and a screen of 1024, 950 + 33 +
    // 90 is 1073, so Left becomes 860.
    box.Left = static_cast<int>(mouseX + 33.0f + w > screenWidth ? mouseX - w : mouseX + 33.0f);
    // The same flip applies vertically, without an offset: at 750 with height 42 on a 768 screen
    // the box would end at 792, so Top becomes 708.
    box.Top = static_cast<int>(mouseY + h > screenHeight ? mouseY - h : mouseY);
    // A single line is 22 high and two lines are 42, so 40 separates the two cases. The background
    // offset and the text format both depend on it.
    const bool oneLine = box.Height < 40;
    box.BackX = box.Left - (oneLine ? 2 : 6);
    box.BackY = box.Top - (oneLine ? 2 : 4);
    box.Format = 0x110u | (oneLine ? 1u : 0u);
    return box;
}

void BLHUDInterface::DrawTooltip(const std::string& text) {
    const D3DXVECTOR3& mouse = ZK.Input.Mouse.GetMousePosition();
    const TooltipLayout box = LayoutTooltip(text, mouse.x, mouse.y, ViewWidth(), ViewHeight());
    // The background is optional; the text below is drawn either way. It has to be painted first,
    // or it would cover the text.
    if (m_pTooltipBackground) {
        m_pTooltipBackground->SetPosition(box.BackX, box.BackY);
        m_pTooltipBackground->SetWidth(box.Width);
        m_pTooltipBackground->SetHeight(box.Height);
        m_pTooltipBackground->Paint(0, 0);
        const int bx = m_pTooltipBackground->x, by = m_pTooltipBackground->y;
        ZK.Graphics.SetColor(0xFF0000u);
        ZK.Graphics.Rectangle(bx - 1, by - 1, bx + box.Width, by + box.Height);
    }
    // The text uses the unshifted Left and Top, while the background was moved out by the few
    // pixels in BackX and BackY.
    const int rect[4] = {box.Left, box.Top, box.Left + box.Width, box.Top + box.Height};
    DrawHUDText(m_pTextFont, text, rect, box.Format, TooltipColour, TooltipShadow, 1);
}

// ---- The element search ----

bool BLHUDInterface::ElementTooltip(const ZKGUIElement* element) {
    // The steps below run in order and the first one that claims the element ends the search. True
    // means that the element was claimed, even if no box was drawn; false means that no step up to
    // the eighth claimed it.
    if (!element || !g_pBLGameUI)
        return false;
    BLPlayer* player = LocalPlayer();
    // Prices, repair costs and the other live values refer to the first selected unit. It is null
    // without a player or a selection, so each step that uses it has to test it.
    BLUnit* first =
        player && !player->m_SelectedUnits.empty() ? player->m_SelectedUnits.front() : nullptr;
    // Empty text draws no box but still returns true, so a claimed element does not fall through
    // to later steps.
    auto show = [&](const std::string& text) {
        if (!text.empty())
            DrawTooltip(text);
        return true;
    };

    // 1. Command buttons with a template.
    for (const BLHUDCommandButton& record : m_vCommandButtons) {
        // One record can stand for three elements: the active button, its disabled picture and its
        // cooldown. Records without a template are passed over here, which lets the named buttons
        // below supply their own text.
        const bool under = Is(element, record.m_pButton) || Is(element, record.m_pDisabled) ||
                           Is(element, record.m_pCooldown);
        if (!under || !record.m_pTooltip)
            continue;
        std::string text = record.m_pTooltip->Text;
        // The percentage is added while the cooldown value lies strictly between 0 and 1, and it
        // is cut to a whole number: 0.456 shows as 45%. The text is a copy, so the template itself
        // does not grow.
        if (Is(element, record.m_pCooldown) && record.m_fValue > 0.0f && record.m_fValue < 1.0f)
            text += "\n" + T("HUDTxtReadyPercent") +
                    Format("%d%%", static_cast<int>(record.m_fValue * 100.0f));
        return show(text);
    }

    // 2. The named command buttons carry no template.
    auto named = [&](const char* name) -> const BLHUDCommandButton* {
        // The index is checked at both ends before use. The pointer refers into the vector and
        // holds only while m_vCommandButtons is not resized, so it should not be kept beyond this
        // search.
        const int index = FindCommandButton(name);
        return index >= 0 && index < static_cast<int>(m_vCommandButtons.size())
                   ? &m_vCommandButtons[index]
                   : nullptr;
    };
    auto price = [&](const BLUnit& unit) {
        return g_pBLAllUnits ? g_pBLAllUnits->GetPrice(unit.m_iUnitType) : 0;
    };
    if (const BLHUDCommandButton* repair = named("HUDBtnRepareBuilding");
        repair && Is(element, repair->m_pButton)) {
        // With something other than a building selected, the button is claimed without a box.
        if (!first || first->m_iUnitKind != BLUnitKind::Building)
            return true;
        const float most = first->m_fMaxHealth;
        // The cost is the share of the price that matches the missing health. At price 1000 with
        // 350 of 500 health, 150 are missing and the cost is 300. The test on the maximum avoids
        // dividing by zero.
        const int cost = most > 0.0f ? static_cast<int>(static_cast<float>(price(*first)) *
                                                        (most - first->m_fHealth) / most)
                                     : 0;
        return show(Format("%s\n%s: %d", T("HUDTooltipRepare").c_str(),
                           T("HUDTooltipPrice").c_str(), cost));
    }
    if (const BLHUDCommandButton* sell = named("HUDBtnSellBuilding");
        sell && Is(element, sell->m_pButton)) {
        if (!first || first->m_iUnitKind != BLUnitKind::Building)
            return true;
        const float most = first->m_fMaxHealth;
        // The refund is half the price, scaled by the remaining health: price 1000 with 350 of 500
        // health gives 350.
        const int refund = most > 0.0f ? static_cast<int>(static_cast<float>(price(*first)) *
                                                          first->m_fHealth / most * 0.5f)
                                       : 0;
        return show(Format("%s\n%s %d", T("HUDTooltipSellBuilding").c_str(),
                           T("HUDTooltipSellBuilding02").c_str(), refund));
    }
    if (const BLHUDCommandButton* timeReturn = named("HUDBtnTimeReturn");
        timeReturn &&
        (Is(element, timeReturn->m_pButton) || Is(element, timeReturn->m_pDisabled))) {
        // The cast gives null both for an empty selection and for a unit of another class, so one
        // test covers both.
        const auto* building = dynamic_cast<const BLBuildingUnit*>(first);
        if (!building)
            return true;
        return show(Format("%s\n%s: %d", T("HUDTooltipTimeReturn").c_str(),
                           T("HUDTooltipPrice").c_str(),
                           static_cast<int>(building->m_fTimeReturnCost)));
    }
    if (const BLHUDCommandButton* mines = named("HUDBtnSetMines");
        mines && (Is(element, mines->m_pButton) || Is(element, mines->m_pDisabled))) {
        // The disabled button shows the plain text whatever is selected, so this test comes before
        // the selection is looked at.
        if (Is(element, mines->m_pDisabled))
            return show(T("HUDTooltipSetMines"));
        if (!first)
            return true;
        // The count of mines left is added only for a SEMinenUnit; other units get the plain text.
        if (!dynamic_cast<const SEMinenUnit*>(first))
            return show(T("HUDTooltipSetMines"));
        return show(Format("%s\n%s: %d", T("HUDTooltipSetMines").c_str(),
                           T("HUDTooltipMinesLeft").c_str(), MinesLeft(first)));
    }
    if (const BLHUDCommandButton* helpers = named("HUDBtnRepareUnits");
        helpers && Is(element, helpers->m_pButton)) {
        if (!first)
            return true;
        // The unit type picks the pair of texts and the siege state picks one of the two: type 13
        // shows HUDTooltipStopRepare while deployed and HUDTooltipRepareTech otherwise. Other
        // types claim the button without a box.
        const int type = first->m_iUnitType;
        const bool deployed = first->IsSiegeMode();
        if (type == 13 || type == 37)
            return show(T(deployed ? "HUDTooltipStopRepare" : "HUDTooltipRepareTech"));
        if (type == 12 || type == 36)
            return show(T(deployed ? "HUDTooltipStopHeal" : "HUDTooltipRepareUnits"));
        return true;
    }

    // 3. Fixed elements.
    const std::pair<const ZKGUIElement*, const char*> fixed[] = {
        {m_pBtnShowMsg, "HUDTooltipShowMsg"},
        {m_pBtnMenu, "HUDTooltipMenu"},
        {m_pBtnShowObjectives, "HUDTooltipObjectives"},
        {m_pBtnHero, "HUDTooltipHero"},
        {m_pBtnCommandCentre, "HUDTooltipCC"}};
    // Entries whose button is null cannot match, so the table needs no tests of its own.
    for (const auto& [candidate, key] : fixed)
        if (Is(element, candidate))
            return show(T(key));

    // 4. A task button's text waits behind the special abilities.
    const bool task =
        std::find(m_vTaskButtons.begin(), m_vTaskButtons.end(), element) != m_vTaskButtons.end();

    // 5. Special abilities.
    for (const BLHUDSpecAbility& ability : m_vSpecAbilities) {
        if (Is(element, ability.m_pButton)) {
            std::string text = g_pBLGameUI->FindUITemplate(ability.m_sTooltipKey, true)->Text;
            text += ". ";
            const BLUpgrade* upgrade = g_pBLUpgradeManager
                                           ? g_pBLUpgradeManager->FindUpgrade(ability.m_iUpgrade)
                                           : nullptr;
            // The price is left out when the upgrade is unknown or costs nothing; the ability's
            // text then ends after the full stop and space.
            if (upgrade && upgrade->Cost > 0)
                text += T("HUDTooltipPrice") + Format(": %d", upgrade->Cost);
            return show(text);
        }
        if (Is(element, ability.m_pCooldown)) {
            const int slot = ability.m_iCooldownSlot;
            // The slot comes from the ability record and is checked against the size of the
            // player's array before it is used as an index. An invalid slot counts as no cooldown.
            const float cooldown = player && slot >= 0 && slot < BLPlayer::NumCooldowns
                                       ? player->m_SpecAbilityCooldown[slot]
                                       : 0.0f;
            if (cooldown > 0.0f)
                return show(T("HUDTxtTimeRemain") + std::to_string(static_cast<int>(cooldown)));
            // This leaves the loop, not the method: an ability that is no longer cooling down is
            // not claimed here, and the later steps still get to look at the element.
            break;
        }
    }

    // 6.
    if (task)
        return show(T("HUDTooltipCancelOrder"));

    // 7. Build buttons of an own building.
    if (first && first->m_iUnitKind == BLUnitKind::Building &&
        first->GetOwnership() == BLOwnership::LocalCounted) {
        const auto button = std::find(m_vBuildButtons.begin(), m_vBuildButtons.end(), element);
        const auto* building = dynamic_cast<const BLBuildingUnit*>(first);
        // The button's ItemIndex holds the key character by which BuildButtonTooltip finds the
        // unit or upgrade. If the key leads to nothing, the text is empty and no box appears.
        if (button != m_vBuildButtons.end() && *button && building)
            return show(BuildButtonTooltip(*building, static_cast<char>((*button)->ItemIndex)));
    }

    // 8. Objective arrows name their objective.
    if (std::find(m_vObjectiveArrows.begin(), m_vObjectiveArrows.end(), element) !=
        m_vObjectiveArrows.end()) {
        // An arrow's position in its list is also the index of its target, so the two lists must
        // keep the same order. The size is tested below because the target list may be shorter.
        const auto k = static_cast<std::size_t>(
            std::find(m_vObjectiveArrows.begin(), m_vObjectiveArrows.end(), element) -
            m_vObjectiveArrows.begin());
        if (k < m_aArrowTargets.size() && ArrowMarker(element))
            if (const BLObjective* objective = BLObjectives::Get(m_aArrowTargets[k].Objective))
                return show(objective->Name);
    }

    // 9.
    DrawAutohideTooltip(element);
    // The result is false even when the line above drew the autohide text.
    return false;
}

// The key is looked up among the units the building creates first and among its upgrades second,
// so a unit wins if both use the same key. An empty result means that there is nothing to show.
std::string BLHUDInterface::BuildButtonTooltip(const BLBuildingUnit& building, char key) const {
    if (!g_pBLGameUI)
        return {};
    BLGameUI& ui = *g_pBLGameUI;
    if (const BLUnitCreating* creating = building.FindCreatingByKey(key)) {
        const int type = creating->Type;
        const char* typeName = BLAllUnits::GetTypeName(type);
        // The name is looked up as optional, so a miss gives null. Without a name or the unit
        // table there is nothing to show, and the method stops before it uses either.
        const BLUITemplate* name = typeName ? ui.FindUITemplate(typeName, false) : nullptr;
        if (!name || !g_pBLAllUnits)
            return {};
        const int price = g_pBLAllUnits->GetPrice(type);
        const int food = g_pBLAllUnits->GetFood(type, true);
        const BLUnit* prototype = g_pBLAllUnits->GetPrototype(type);
        // The prototype decides which rules apply: buildings are checked against the owner's
        // hierarchy and limit, units against the local player's classes. A missing prototype takes
        // the unit path.
        if (prototype && prototype->m_iUnitKind == BLUnitKind::Building) {
            BLPlayer* owner = LocalPlayer();
            // The rules of the building's owner count, who need not be the local player; in that
            // case the owner is fetched from the game process by number.
            if (!owner || owner->m_iNumber != building.m_iPlayer)
                owner =
                    g_pBLGameProcess ? g_pBLGameProcess->GetPlayer(building.m_iPlayer) : nullptr;
            if (!owner)
                return {};
            // Access is tested before the limit, so a building that fails both shows the hierarchy
            // entry. An owner without a hierarchy skips this test.
            if (owner->m_pHierarchy && !owner->IsBuildingAccessible(type))
                return Format("%s: %s", T("HUDTxtBuildingNotAccessible").c_str(),
                              owner->m_pHierarchy->GetBuildingEntryName(type).c_str());
            if (!owner->HasUnitClass(type))
                return T("HUDTxtBuildingLimitReached");
            return Format("%s (%c)\n%s: %d", name->Text.c_str(), key, T("HUDTooltipPrice").c_str(),
                          price);
        }
        const BLPlayer* local = LocalPlayer();
        if (!local)
            return {};
        // An available unit shows its name, key, price, build time and food; a time of 95 seconds
        // appears as 1:35. The lines after this block give the reason when it is not available.
        if (local->IsUnitClassEnabled(type)) {
            const int t = static_cast<int>(creating->Time);
            return Format("%s (%c)\n%s: %d\n%s: %d:%02d\n%s: %d", name->Text.c_str(), key,
                          T("HUDTooltipPrice").c_str(), price, T("HUDTxtOrderTime").c_str(), t / 60,
                          t % 60, T("HUDTxtFood").c_str(), food);
        }
        // The range test has to come first, since the type is then used as an index into
        // m_UnitClasses.
        if (type >= 0 && type < BLPlayer::NumUnitClasses && !local->m_UnitClasses[type].IsEnabled)
            return Format("%s %s", name->Text.c_str(), T("HUDTooltipUnaccessible").c_str());
        // These three types name the laboratory as the reason. Other unavailable units give an
        // empty text and so no box.
        if (type == 2 || type == 8 || type == 28)
            return Format("%s: %s", name->Text.c_str(), T("HUDTooltipNeedLaboratory").c_str());
        return {};
    }
    if (const BLUpgradeCreating* upgrade = building.FindUpgradeByKey(key)) {
        // An upgrade without a text of its own shows its name.
        const BLUITemplate* name = ui.FindUITemplate(upgrade->Name, false);
        // Without a matching record the price is shown as 0, while the name and research time
        // still come from the building's own entry.
        const BLUpgrade* record =
            g_pBLUpgradeManager ? g_pBLUpgradeManager->FindUpgradeByName(upgrade->Name) : nullptr;
        const int t = static_cast<int>(upgrade->Time);
        return Format("%s (%c) \n%s: %d\n%s: %d:%02d", (name ? name->Text : upgrade->Name).c_str(),
                      key, T("HUDTooltipPrice").c_str(), record ? record->Price : 0,
                      T("HUDTxtResearchTime").c_str(), t / 60, t % 60);
    }
    return {};
}

// ElementTooltip calls this as its last step, once no earlier one has claimed the element.
void BLHUDInterface::DrawAutohideTooltip(const ZKGUIElement* element) {
    if (Is(element, m_pBtnAutohide))
        DrawTooltip(T("HUDBtnAutohide"));
}

// ---- The resource counters ----

void BLHUDInterface::CounterTooltip() {
    const D3DXVECTOR3& mouse = ZK.Input.Mouse.GetMousePosition();
    for (std::size_t i = 0; i < m_vResourceCounters.size(); ++i) {
        BLHUDResourceCounter& record = m_vResourceCounters[i];
        // All four comparisons are strict, so a mouse exactly on an edge does not hit. The first
        // counter that is hit ends the search, since each path below returns.
        if (!(static_cast<float>(record.m_iLeft) < mouse.x &&
              mouse.x < static_cast<float>(record.m_iRight) &&
              static_cast<float>(record.m_iTop) < mouse.y &&
              mouse.y < static_cast<float>(record.m_iBottom)))
            continue;
        static const std::string none;
        const BLPlayer* player = LocalPlayer();
        // The position in m_vResourceCounters carries meaning: the first record is energy and the
        // second adds the bunker count, so their order must not change.
        if (i == 0) {
            // The energy record keeps the text it shows last.
            const bool full = player && player->m_iFoodUsage >= player->m_iFood;
            // Usage equal to the supply already selects the warning: 100 of 100 counts as full.
            // The record stores the address of the text, which works because T returns a reference
            // and not a copy.
            record.m_pText = &T(full ? "HUDTxtNotEnoughEnergy" : "HUDTxtEnergy");
            DrawTooltip(*record.m_pText);
            return;
        }
        const std::string& own = record.m_pText ? *record.m_pText : none;
        if (i == 1) {
            int total = 0, owned = 0;
            // The total covers the bunkers of all players, while owned counts those of the local
            // player: two out of five shows 2/5. Without a local player owned stays 0.
            for (const BLUnit* unit : AllUnits())
                if (unit && unit->m_iUnitType == BLHUDTooltipsFile::NeutralBunker) {
                    ++total;
                    if (player && unit->m_iPlayer == player->m_iNumber)
                        ++owned;
                }
            // On a map without such bunkers the code falls through to the counter's plain text.
            if (total > 0) {
                DrawTooltip(Format("%s\n%s %d/%d", own.c_str(), T("HUDTxtBunkersCapture").c_str(),
                                   owned, total));
                return;
            }
        }
        DrawTooltip(own);
        return;
    }
}
