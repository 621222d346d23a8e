// The HUD's per-frame work: Update draws (letter-box, pause banner, alerts,
// the GUI and the minimap, counters, quick squads, portrait numbers) on the
// real frame time; Render keeps the elements in step with the selection
// (command buttons, build panel, portrait row, checked marks, cursor).
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/Match/BL_Player.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Core/Fonts/ZK_XFont.h"
#include "Services/GUI/ZK_GUI.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "Services/GUI/ZK_GUIWindow.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/HUD/BL_HUDCounters.h"
#include "UI/HUD/BL_HUDInterface.h"
#include "UI/HUD/SE_UnitTypeIcon.h"
#include "Units/Types/BL_BuildingUnit.h"
#include "Presentation/Input/BL_Input.h"
#include "Presentation/Overlay/BL_MiniMap.h"
#include "Presentation/Overlay/BL_Selection.h"

using Zelkor::ZK;
using Zelkor::ZKGUICheckbox;
using Zelkor::ZKGUIElement;

namespace {

// The formats share 0x100; bit 1 adds centring across the rectangle and bit 4 centring down it, so
// 0x105 centres both ways.
constexpr int TextTopLeft = 0x100, TextCentred = 0x101, TextCentredBoth = 0x105;

// Render hides all portrait buttons each frame, and this brings one back with its pair of images.
// The pressed and the hovered look share one texture.
void ShowImages(ZKGUICheckbox* button, Zelkor::ZKTexture* normal, Zelkor::ZKTexture* selected) {
    button->CheckTexture = selected;
    button->MouseOverTexture = selected;
    button->UncheckTexture = normal;
    // The texture fields alone describe the button's states; the material is what holds the image,
    // so it gets the normal one directly.
    if (button->Material)
        button->Material->SetTexture(0, normal);
    button->Visible = 1;
    button->FadeSpeed = button->FadeStep;
}

// Maps each member of a squad to the same front member, so that comparing results tells whether
// two units belong to one portrait. A unit without a squad, or whose squad lists no members,
// stands for itself, and null gives null.
BLUnit* PortraitUnit(BLUnit* unit) {
    if (unit && unit->m_pSquad && !unit->m_pSquad->m_Members.empty())
        return unit->m_pSquad->m_Members.front();
    return unit;
}

// A null sprite makes the font draw at once; with a sprite the text is queued until the sprite is
// flushed or ended. A null font draws nothing.
void DrawText(Zelkor::ZKXFont* font, const std::string& text, LONG left, LONG top, LONG right,
              LONG bottom, DWORD format, D3DCOLOR colour, ID3DXSprite* sprite = nullptr) {
    if (!font)
        return;
    RECT rect{left, top, right, bottom};
    font->DrawTextA(sprite, text.c_str(), -1, &rect, format, colour);
}

// Text of one HUD element through one sprite, so that it goes in one call per
// glyph page; without a device or a font the text is drawn one by one.
class TextBatch {
public:
    // The sprite stays open for the whole life of the object, so the scope of a TextBatch decides
    // when its text reaches the screen. If Sprite() is null, callers pass that null on and the
    // text still appears.
    explicit TextBatch(const Zelkor::ZKXFont* font) {
        if (ZK.Device && font && SUCCEEDED(D3DXCreateSprite(ZK.Device, &m_pSprite)))
            m_pSprite->Begin(0);
    }
    ~TextBatch() {
        if (m_pSprite) {
            // End draws whatever is still queued, so it has to come before the release or the text
            // would be lost.
            m_pSprite->End();
            m_pSprite->Release();
        }
    }
    // The destructor releases the sprite, so a copy would release the same one twice.
    TextBatch(const TextBatch&) = delete;
    TextBatch& operator=(const TextBatch&) = delete;

    // Null when no sprite could be made; the batch keeps ownership, so the pointer must not
    // outlive it.
    ID3DXSprite* Sprite() const { return m_pSprite; }
    // Draws what is queued, before something that must lie over it.
    void Flush() {
        if (m_pSprite)
            m_pSprite->Flush();
    }

private:
    ID3DXSprite* m_pSprite = nullptr;
};

} // namespace

// ---- Update ----

void BLHUDInterface::Update(float frameTicks) {
    // Nothing below may run before the elements are built. The early returns here and in cinematic
    // mode also skip the resets of the hover flags further down.
    if (InMainMenu() || !m_bBuilt)
        return;
    if (!g_GameSettings.r_ShowHUD || ConsoleOpen())
        return;
    const float W = ViewWidth(), H = ViewHeight();
    const bool panelShown = m_pMainPanelWindow && m_pMainPanelWindow->Visible;

    // 1. The cinematic bars run on real time: they move while paused too.
    m_fLetterbox += (panelShown ? -0.03f : 0.03f) * frameTicks;
    // At one tick per frame the bars need 34 steps of 0.03 to open or close fully; the clamp cuts
    // the last step and absorbs a long frame.
    m_fLetterbox = std::clamp(m_fLetterbox, 0.0f, 1.0f);
    if (m_fLetterbox != 0.0f) {
        // A fully open bar takes an eighth of the height: 135 pixels of 1080. While the panel is
        // coming back the bars shrink but are still drawn, under all that follows.
        const float band = H * 0.125f * m_fLetterbox;
        ZK.Graphics.SetColor(0x0F0F0Fu);
        ZK.Graphics.Bar(0, 0, static_cast<long>(W - 1.0f), static_cast<long>(band));
        ZK.Graphics.Bar(0, static_cast<long>(H - band), static_cast<long>(W - 1.0f),
                        static_cast<long>(H - 1.0f));
    }
    // 2. Cinematic mode: only the current mission message shows, in the band.
    if (!panelShown) {
        // This return skips the GUI, the minimap, the counters and the tooltips, so nothing that
        // depends on them may be placed above it.
        DrawCinematicMessage();
        return;
    }
    // 3.
    if (m_pHealthBarsWindow)
        m_pHealthBarsWindow->Paint(frameTicks);
    // 4. The pause banner; the open in-game menu says the game is paused
    // itself, and the banner would lie under its buttons.
    if (g_pBLGameUI && !m_bMenuChecked &&
        BLHUDPauseBannerShown(g_pBLGameUI->GetState(), GamePaused(),
                              m_pObjectivesWindow && m_pObjectivesWindow->Visible,
                              ZK.GUI.CurrentWindow == m_pMainPanelWindow)) {
        // Without the template no banner is drawn. The rectangle is the whole view, so centring
        // both ways puts the text in the middle of the screen.
        if (const BLUITemplate* pause = g_pBLGameUI->FindUITemplate("HUDTxtPause", false)) {
            const int rect[4] = {0, 0, static_cast<int>(W), static_cast<int>(H)};
            DrawHUDText(g_pBLGameUI->GetFont(40), pause->Text, rect, TextCentredBoth,
                        BLHUDPauseBannerColour(EngineSeconds()), 0xFF000000u, 2);
        }
    }
    // 5, 6.
    DrawUnderAttackLabels();
    // These texts come before the GUI is rendered, so windows lie over them.
    DrawScreenMessages();
    // 7.
    ZK.GUI.Render(frameTicks);
    // A screen over the game (save, load, options, statistics, a message box)
    // lies under the map, which draws after every window: it waits for them.
    if (g_pBLGameUI && g_pBLGameUI->m_pMiniMap && g_pBLGameUI->GetState() == 0)
        g_pBLGameUI->m_pMiniMap->Render();
    UpdateBunkerButtons();
    // 8.
    DrawMenuLabels();
    // 9.
    DrawCounters();
    // 10.
    if (m_pObjectivesWindow && m_pObjectivesWindow->Visible)
        UpdateObjectivesWindow();
    // 11, 12.
    UpdateQuickSquads();
    // This must follow UpdateQuickSquads, whose hover panel uses m_vPortraitList as its own
    // scratch list. Rebuilding it here gives the portrait numbers and the portrait hover the
    // selection again; in the other order they would work on the hovered quick squad.
    BuildPortraitList();
    DrawPortraitNumbers();
    // PortraitHover can only set this flag, so it is cleared first; otherwise it would stay set
    // after the mouse has left the row.
    m_bPortraitHover = false;
    // 13. The mouse over the minimap sees nothing of the HUD.
    const D3DXVECTOR3& mouse = ZK.Input.Mouse.GetMousePosition();
    const BLMiniMap* map = g_pBLGameUI ? g_pBLGameUI->m_pMiniMap : nullptr;
    // The borders themselves do not count as the map, and without a map the test is false.
    const bool overMap = map && mouse.x > map->m_fLeft && mouse.x < map->m_fRight &&
                         mouse.y > map->m_fTop && mouse.y < map->m_fBottom;
    if (!overMap) {
        // The right panel counts as no element here, so over its bare surface the counters get
        // their chance at a tooltip.
        if (ZK.GUI.SelectedElement && ZK.GUI.SelectedElement != m_pPanelRight) {
            ElementTooltip(ZK.GUI.SelectedElement);
            PortraitHover();
        } else {
            CounterTooltip();
        }
    }
    // Cleared after the tooltips have run, so the flag lasts no longer than the frame.
    m_bCounterShown = false;
}

// Entry 0 of m_vResourceCounters is the energy counter and entry 1 the minerals, hence the demand
// for two entries. The texts are queued in the batch and drawn when it goes out of scope at the
// end.
void BLHUDInterface::DrawCounters() {
    BLPlayer* player = LocalPlayer();
    if (!player || m_vResourceCounters.size() < 2 || !g_pBLGameUI)
        return;
    Zelkor::ZKXFont* font = g_pBLGameUI->GetFont(14);
    // Both counters in one call.
    TextBatch counters(font);
    const BLHUDResourceCounter& energy = m_vResourceCounters[0];
    const BLHUDCounterText food = BLHUDEnergyCounter(player->m_iFoodUsage, player->m_iFood);
    DrawText(font, food.Text, energy.m_iLeft, energy.m_iTop, energy.m_iRight, energy.m_iBottom,
             TextCentred, food.Colour, counters.Sprite());
    const BLHUDResourceCounter& minerals = m_vResourceCounters[1];
    const BLHUDCounterText money =
        BLHUDMineralCounter(player->GetMinerals(), player->m_iPeriodIncome);
    DrawText(font, money.Text, minerals.m_iLeft, minerals.m_iTop, minerals.m_iRight,
             minerals.m_iBottom, TextCentred, money.Colour, counters.Sprite());
}

// Equality already counts as used up: 49/50 is green and 50/50 red, and so is 0/0. Two ints with
// the slash need at most 24 bytes, so the buffer cannot cut them.
BLHUDCounterText BLHUDEnergyCounter(int used, int capacity) {
    char text[64];
    std::snprintf(text, sizeof text, "%d/%d", used, capacity);
    return {text, used >= capacity ? 0xFFA82929u : 0xFF3FDD4Fu};
}

// Both patterns take the same two numbers; only the plus sign differs, as a negative income prints
// its own minus. 100 with 5 gives "100(+5)", with 0 "100(0)" and with -5 "100(-5)". The colour
// does not depend on the income.
BLHUDCounterText BLHUDMineralCounter(int minerals, int income) {
    char text[64];
    std::snprintf(text, sizeof text, income > 0 ? "%d(+%d)" : "%d(%d)", minerals, income);
    return {text, 0xFF3FDD4Fu};
}

bool BLHUDPauseBannerShown(int uiState, bool paused, bool objectivesShown, bool panelCurrent) {
    return uiState == 0 && paused && !objectivesShown && panelCurrent;
}

std::uint32_t BLHUDPauseBannerColour(float seconds) {
    const auto alpha =
        static_cast<std::uint32_t>((std::sin(5.0f * seconds) * 0.25f + 0.75f) * 255.0f);
    return 0x00F8BA0Fu | (alpha << 24);
}

// The labels are drawn as text over the buttons, since the GUI has been rendered by then. They
// need the menu button ticked and button 0 present, because that button sets the column for all of
// them.
void BLHUDInterface::DrawMenuLabels() {
    const ZKGUICheckbox* first = m_apIngameMenuButtons[0];
    if (!m_pBtnMenu || !m_pBtnMenu->Ticked || !first || !m_pTextFont)
        return;
    // A screen or box over the menu (save, load, a name, a question) takes the
    // GUI: the labels, drawn after every window, would show through it.
    if (ZK.GUI.CurrentWindow != m_pMainPanelWindow || (g_pBLGameUI && g_pBLGameUI->GetState() != 0))
        return;
    const D3DXVECTOR3& mouse = ZK.Input.Mouse.GetMousePosition();
    auto label = [&](const ZKGUICheckbox* button) {
        // The cast is unchecked: a menu button's UserPointer must be null or point to a
        // BLUITemplate. Null leaves the button without a label.
        const auto* text = static_cast<const BLUITemplate*>(button->UserPointer);
        if (!text)
            return;
        // Left edge and width come from the first button and only the height position from the
        // button itself, which keeps the labels in one column.
        const int rect[4] = {first->x + 2, button->y + 6, first->x + 2 + first->Width,
                             button->y + 6 + button->Height};
        const bool hovered = IsPointInElement(button, mouse.x, mouse.y);
        DrawHUDText(m_pTextFont, text->Text, rect, 0x111, hovered ? 0xFF32FD42u : 0xFFC7C7C7u, 0,
                    0);
    };
    // The visibility of button 8 tells which page is open. If it shows, only buttons from 8 on get
    // labels; otherwise only 0 to 7, and of those just the selectable ones.
    const ZKGUICheckbox* optionsBack = m_apIngameMenuButtons[8];
    if (optionsBack && optionsBack->Visible) {
        for (int i = 8; i < NumIngameMenuButtons; ++i)
            if (m_apIngameMenuButtons[i])
                label(m_apIngameMenuButtons[i]);
        return;
    }
    for (int i = 0; i < 8; ++i)
        if (m_apIngameMenuButtons[i] && m_apIngameMenuButtons[i]->Selectable)
            label(m_apIngameMenuButtons[i]);
}

// Refreshes each button's state from its hotkey group and shows the content of the group under the
// mouse. Without a player all groups count as empty, so the buttons turn unselectable and their
// numbers grey.
void BLHUDInterface::UpdateQuickSquads() {
    BLPlayer* player = LocalPlayer();
    Zelkor::ZKXFont* font = g_pBLGameUI ? g_pBLGameUI->GetFont(10) : nullptr;
    const ZKGUICheckbox* first = m_apQuickSquadButtons[0];
    const D3DXVECTOR3& mouse = ZK.Input.Mouse.GetMousePosition();
    // The buttons' numbers go in one call; a squad's panel drawn between them
    // lies over the numbers before it and under those after it, as one by one.
    TextBatch numbers(font);
    for (int i = 0; i < NumQuickSquads; ++i) {
        ZKGUICheckbox* button = m_apQuickSquadButtons[i];
        if (!button)
            continue;
        std::vector<BLUnit*>* group = player ? player->GetHotkeyGroup(i) : nullptr;
        const bool filled = group && !group->empty();
        button->SetSelectable(filled ? 1 : 0);
        // The height comes from the first button so that all numbers stand on one line.
        if (first)
            DrawText(font, std::to_string(i), button->x, first->y + 4, button->x + button->Width,
                     first->y + first->Height, TextCentred, filled ? 0xFFC7C7C7u : 0xFF505050u,
                     numbers.Sprite());
        if (filled && button->Visible && IsPointInElement(button, mouse.x, mouse.y)) {
            // The numbers queued so far must reach the screen before the panel is painted, or they
            // would come out on top of it.
            numbers.Flush();
            DrawQuickSquadPanel(i, *group);
        }
    }
}

// Fills m_vPortraitList with one entry per squad or single unit and draws an icon for each. The
// member list serves only as scratch space here; Update rebuilds it afterwards.
void BLHUDInterface::DrawQuickSquadPanel(int index, const std::vector<BLUnit*>& group) {
    m_vPortraitList.clear();
    for (BLUnit* unit : group) {
        BLUnit* entry = PortraitUnit(unit);
        // The search keeps the group's order and drops repeats: five members of one squad give a
        // single icon.
        if (entry && std::find(m_vPortraitList.begin(), m_vPortraitList.end(), entry) ==
                         m_vPortraitList.end())
            m_vPortraitList.push_back(entry);
    }
    // The count can be zero even for a filled group, if it holds only null entries.
    const int n = static_cast<int>(m_vPortraitList.size());
    if (n == 0 || !m_pTooltipBackground)
        return;
    const int x = 42 + 28 * index, y = 32;
    // Six cells of 36 pixels go in a row, plus a margin of 6. Eight entries give a width of 6 * 36
    // + 6 = 222 and, with (8 + 5) / 6 = 2 rows, a height of 78.
    const int width = std::min(n, 6) * 36 + 6, height = (n + 5) / 6 * 36 + 6;
    m_pTooltipBackground->SetPosition(x, y);
    m_pTooltipBackground->SetWidth(width);
    m_pTooltipBackground->SetHeight(height);
    m_pTooltipBackground->Paint(0, 0);
    ZK.Graphics.SetColor(0xFF0000u);
    ZK.Graphics.Rectangle(x - 1, y - 1, x + width, y + height);
    int px = x + 4, py = y + 4;
    for (const BLUnit* unit : m_vPortraitList) {
        // In a full row the sixth icon starts at x + 184, still within the limit of x + 186; the
        // next would start at x + 220 and wraps.
        if (px > x + width - 36) {
            px = x + 4;
            py += 36;
        }
        // The type indexes the icon table, so it is checked at both ends. A unit without an icon
        // leaves its cell empty, as px still moves on.
        const int type = unit->m_iUnitType;
        Zelkor::ZKTexture* icon = type >= 0 && type < static_cast<int>(m_vUnitIcons.size())
                                      ? m_vUnitIcons[type]
                                      : nullptr;
        if (icon)
            ZK.Graphics.ResizeTexture(px, py, px + 32, py + 32, icon);
        px += 36;
    }
}

// Entry k belongs to portrait button k for the numbers and the hover. The list stays empty when
// the last Render grouped the selection by type, since the group arrays are used then.
void BLHUDInterface::BuildPortraitList() {
    m_vPortraitList.clear();
    BLPlayer* player = LocalPlayer();
    if (!player || player->m_SelectedUnits.empty() || m_iPortraitGroups != 0)
        return;
    for (BLUnit* unit : player->m_SelectedUnits) {
        BLUnit* entry = PortraitUnit(unit);
        if (entry && std::find(m_vPortraitList.begin(), m_vPortraitList.end(), entry) ==
                         m_vPortraitList.end())
            m_vPortraitList.push_back(entry);
    }
}

void BLHUDInterface::DrawPortraitNumbers() {
    // Draws a count into the top left corner of portrait button k; a missing button or font skips
    // it.
    auto number = [&](int k, int count) {
        const ZKGUICheckbox* button = m_apUnitButtons[k];
        if (!button || !m_pTextFont)
            return;
        RECT rect{button->x + 4, button->y + 4, button->x + 36, button->y + 36};
        m_pTextFont->DrawTextWithShadow(nullptr, std::to_string(count).c_str(), -1, &rect,
                                        TextTopLeft, 0xFF000000u, 0x80000000u, 1);
    };
    // Ungrouped, a number is the squad's size and is left out for a lone member. Grouped, it is
    // the count of selected units of that type and shows even for one.
    if (m_iPortraitGroups == 0) {
        // The list may be longer than the row of buttons, so the smaller of the two bounds both
        // indices.
        const int shown = std::min<int>(NumUnitButtons, static_cast<int>(m_vPortraitList.size()));
        for (int k = 0; k < shown; ++k) {
            const BLUnit* unit = m_vPortraitList[k];
            if (unit->m_pSquad && unit->m_pSquad->GetMemberCount() > 1)
                number(k, unit->m_pSquad->GetMemberCount());
        }
    } else {
        for (int k = 0; k < std::min(m_iPortraitGroups, NumUnitButtons); ++k)
            number(k, m_aiPortraitCounts[k]);
    }
}

// Marks in the world what the portrait under the mouse stands for: a unit, its whole squad, or all
// selected units of the type. It reads m_vPortraitList, so it has to run after BuildPortraitList.
void BLHUDInterface::PortraitHover() {
    const D3DXVECTOR3& mouse = ZK.Input.Mouse.GetMousePosition();
    auto under = [&](const ZKGUICheckbox* button) {
        return button && button->Visible && IsPointInElement(button, mouse.x, mouse.y);
    };
    if (m_iPortraitGroups == 0) {
        const int shown = std::min<int>(NumUnitButtons, static_cast<int>(m_vPortraitList.size()));
        for (int k = 0; k < shown; ++k) {
            if (!under(m_apUnitButtons[k]))
                continue;
            BLUnit* unit = m_vPortraitList[k];
            // The whole squad lights up, including members that are not in the selection
            // themselves.
            if (unit->m_pSquad)
                for (BLUnit* member : unit->m_pSquad->m_Members)
                    member->m_bHighlight = true;
            else
                unit->m_bHighlight = true;
            m_bPortraitHover = true;
        }
        return;
    }
    const BLPlayer* player = LocalPlayer();
    for (int k = 0; k < std::min(m_iPortraitGroups, NumUnitButtons); ++k) {
        if (!under(m_apUnitButtons[k]) || !player)
            continue;
        // A group keeps only type and count, so its units are found again by walking the
        // selection.
        for (BLUnit* unit : player->m_SelectedUnits)
            if (unit && unit->m_iUnitType == m_aiPortraitTypes[k]) {
                unit->m_bHighlight = true;
                m_bPortraitHover = true;
            }
    }
}

// ---- Render ----

void BLHUDInterface::Render() {
    // Unlike Update, this goes on while the HUD is switched off by its setting or the console is
    // open, so the elements stay in step.
    if (InMainMenu() || !m_bBuilt)
        return;
    // 1. The autohide slide runs on game time.
    switch (m_iAutohideState) {
    // One handler runs per frame; a state it changes to is handled in the next frame. Other values
    // do nothing.
    case 0:
        AutohideShown();
        break;
    case 1:
        AutohideWaiting();
        break;
    case 2:
        AutohideHidden();
        break;
    case 3:
        AutohideShowing();
        break;
    default:
        break;
    }
    BLPlayer* player = LocalPlayer();
    // A copy, so that a call below that changes the player's selection cannot invalidate the list
    // being walked. The units themselves are not copied, and without a player the list is empty.
    const std::vector<BLUnit*> selected = player ? player->m_SelectedUnits : std::vector<BLUnit*>();
    // 2.
    m_pHoveredUnit = g_pBLSelection ? g_pBLSelection->m_pUnitUnderCursor : nullptr;
    // 3. The unit-type icons follow their console variable.
    UpdateUnitTypeIconOwner();
    // 4. The bar and buff pools show only what this frame draws.
    for (auto* pool : {&m_vHealthBars, &m_vHealthBarBacks, &m_vManaBars, &m_vBuffIcons})
        for (Zelkor::ZKGUIBitmap* bitmap : *pool)
            if (bitmap)
                bitmap->Visible = 0;
    // The count restarts together with the hidden pool, so icons are handed out from the beginning
    // again.
    m_iBuffIconsUsed = 0;
    // 5, 6.
    const bool alt = g_pBLInput && g_pBLInput->m_bAlt;
    UpdateCommandButtons(selected);
    UpdateSpecialAbilityButtons();
    // 7.
    BLBuildingUnit* building = nullptr;
    // The first selected unit alone decides about the build panel. Anything but a building of the
    // local player leaves the pointer null, and the panel is updated with that null as well.
    if (!selected.empty() && selected.front() &&
        selected.front()->m_iUnitKind == BLUnitKind::Building &&
        selected.front()->GetOwnership() == BLOwnership::LocalCounted)
        building = dynamic_cast<BLBuildingUnit*>(selected.front());
    UpdateBuildPanel(building);
    // 8. The icons go into the health-bar window.
    if (m_pUnitTypeIcon && m_pHealthBarsWindow) {
        // The current window is put back afterwards because Update compares it with the main
        // panel: left changed, it would suppress the pause banner and the menu labels.
        Zelkor::ZKGUIWindow* current = ZK.GUI.CurrentWindow;
        ZK.GUI.CurrentWindow = m_pHealthBarsWindow;
        m_pUnitTypeIcon->UpdateIcons();
        ZK.GUI.CurrentWindow = current;
    }
    // 9.
    m_bCursorOverCover = false;
    // This runs before ChooseCursorDecal and so reads the decal mode of the previous frame; the
    // cursor follows a change of decal one frame later.
    ChooseCursor(selected, alt);
    // 10.
    ChooseCursorDecal();
    // 11.
    for (int k = 0; k < NumUnitButtons; ++k) {
        // Everything in the row is hidden first, and RenderPortraitRow shows again only the
        // buttons and bars it fills. With an empty selection the row stays hidden.
        if (m_apUnitButtons[k])
            m_apUnitButtons[k]->Visible = 0;
        if (m_apUnitHealthBars[k])
            m_apUnitHealthBars[k]->Visible = 0;
    }
    // Zero means one portrait per unit or squad. Update reads this value to decide where numbers
    // and hover come from.
    m_iPortraitGroups = 0;
    // 12.
    SetCommandButtonChecked("HUDBtnDefense", true);
    SetCommandButtonChecked("HUDBtnWalkTogether", player && player->m_bUnitsMoveTogether);
    // The first unit speaks for the whole selection, and without the setting the button's mark is
    // not touched here.
    if (g_GameSettings.g_AttackPushedMode && !selected.empty() && selected.front())
        SetCommandButtonChecked("HUDBtnAssault", selected.front()->m_bAttackToggle);
    ShowGrenadeAutoState();
    // 13.
    if (!selected.empty())
        RenderPortraitRow(selected);
    // 14.
    if (m_pNewObjectiveMark && m_pNewObjectiveMark->Visible && m_pNewObjectiveMark->Material) {
        auto& tint = m_pNewObjectiveMark->Material->RenderStyle.TextureFactor;
        // The alpha runs from 0 to 254, so the mark fades out completely. The mask keeps the
        // colour, and the work is done unsigned because the alpha reaches the sign bit of the
        // field.
        const auto alpha =
            static_cast<std::uint32_t>((std::sin(5.0f * GameSeconds()) + 1.0f) * 127.0f);
        tint = static_cast<std::int32_t>((static_cast<std::uint32_t>(tint) & 0x00FFFFFFu) |
                                         (alpha << 24));
    }
    // 15.
    RenderObjectiveArrows();
}

// Draws the unit bars and picks the mouse cursor in three steps, each overriding the one before:
// what lies under the mouse, then the interface, then an active command mode.
void BLHUDInterface::ChooseCursor(const std::vector<BLUnit*>& selected, bool alt) {
    BLPlayer* player = LocalPlayer();
    const BLCommandMode mode = player ? player->m_iCommandMode : BLCommandMode::None;
    const BLUnit* hovered = m_pHoveredUnit;
    // Gives the cursor for the command mode alone, with 0 meaning no change. Modes that aim at
    // something get 2 while a decal marks the ground and 7 without one.
    auto modeCursor = [&]() -> long {
        if (mode == BLCommandMode::None)
            return 1;
        if (mode == BLCommandMode::Assault || mode == BLCommandMode::Move ||
            mode == BLCommandMode::Patrol)
            return 0; // left as it is
        return m_iCursorDecalMode == 0 ? 7 : 2;
    };
    // With nothing selected, hovered, in cover or asked for by Alt there are no bars to draw, so
    // only the command mode matters.
    if (selected.empty() && !alt && !hovered && m_iCoveredInfantry == 0) {
        const long cursor = modeCursor();
        if (cursor)
            ZK.Input.Mouse.SetCursor(cursor);
        return;
    }
    AdvanceCaptureFrame(GameFrameSeconds());
    DrawUnitBars(selected, alt);
    // Only the local player's units count, so a selected foreign unit offers neither boarding nor
    // attack.
    bool infantry = false, attackers = false;
    for (const BLUnit* unit : selected) {
        if (!unit || unit->GetOwnership() != BLOwnership::LocalCounted)
            continue;
        infantry = infantry || unit->m_iUnitKind == BLUnitKind::Infantry;
        attackers = attackers || unit->CanAttack();
    }
    if (mode == BLCommandMode::None) {
        long cursor = 1;
        if (hovered && player) {
            auto* target = const_cast<BLUnit*>(hovered);
            // A bunker may be entered if it is the player's own or its owner number is negative;
            // another player's bunker is not offered, even with free places.
            const bool ownOrFreeBunker =
                target->m_iUnitKind == BLUnitKind::Bunker && target->HasFreePlaces() &&
                (target->m_iPlayer == player->m_iNumber || target->m_iPlayer < 0);
            const bool transport = target->m_iUnitKind != BLUnitKind::Bunker &&
                                   target->GetOwnership() == BLOwnership::LocalCounted &&
                                   target->IsTransport() && target->HasFreePlaces();
            // The order is the priority. Infantry over an unowned bunker with free places gets 4
            // even if it could attack, and only what can be neither entered nor attacked is tested
            // for 6.
            if (infantry && (ownOrFreeBunker || transport))
                cursor = 4;
            else if (attackers && !player->IsAlly(target->m_iPlayer))
                cursor = 5;
            else if (target->GetOwnership() == BLOwnership::LocalCounted)
                cursor = 6;
        }
        ZK.Input.Mouse.SetCursor(cursor);
    }
    // Over the interface the pointer shows; the world's cursor comes back after.
    if (ZK.GUI.SelectedElement && ZK.Input.Mouse.GetCurrCursor() != 1) {
        // Cursor 1 doubles as "nothing saved". With 5 over the world, moving onto an element
        // stores 5 and shows 1; moving off puts 5 back and resets the store to 1, so the restore
        // happens once.
        m_iSavedCursor = static_cast<int>(ZK.Input.Mouse.GetCurrCursor());
        ZK.Input.Mouse.SetCursor(1);
    } else if (!ZK.GUI.SelectedElement && m_iSavedCursor != 1) {
        ZK.Input.Mouse.SetCursor(m_iSavedCursor);
        m_iSavedCursor = 1;
    }
    // Set last, so a command mode keeps its cursor over the interface too.
    if (mode != BLCommandMode::None && mode != BLCommandMode::Assault &&
        mode != BLCommandMode::Move && mode != BLCommandMode::Patrol)
        ZK.Input.Mouse.SetCursor(m_iCursorDecalMode == 0 ? 7 : 2);
    // The pointer is valid for one frame only; Render fetches it anew, so no unit removed in
    // between is kept here.
    m_pHoveredUnit = nullptr;
}

// Fills the portrait row in one of two ways: a selection larger than the row is grouped by type, a
// smaller one shows a button and health bar per unit or squad.
void BLHUDInterface::RenderPortraitRow(const std::vector<BLUnit*>& selected) {
    auto icon = [&](int type, std::vector<Zelkor::ZKTexture*>& table) -> Zelkor::ZKTexture* {
        return type >= 0 && type < static_cast<int>(table.size()) ? table[type] : nullptr;
    };
    if (selected.size() > static_cast<std::size_t>(NumUnitButtons)) {
        int groups = 0;
        for (BLUnit* unit : selected) {
            if (!unit)
                continue;
            // Render checks the defence button beforehand, and one unit that does not hold
            // unchecks it. It therefore stays checked only if all units looked at hold.
            if (!unit->m_bHold)
                SetCommandButtonChecked("HUDBtnDefense", false);
            int k = 0;
            // The search ends at the unit's group or, for a new type, at the first free slot.
            // Types 3, 5, 3 give two groups with counts 2 and 1.
            while (k < groups && m_aiPortraitTypes[k] != unit->m_iUnitType)
                ++k;
            if (k == groups) {
                // Eight groups are shown; a ninth type ends the walk.
                if (groups == 8)
                    break;
                m_aiPortraitTypes[k] = unit->m_iUnitType;
                m_aiPortraitCounts[k] = 0;
                ++groups;
            }
            ++m_aiPortraitCounts[k];
        }
        m_iPortraitGroups = groups;
        for (int k = 0; k < groups; ++k) {
            const int type = m_aiPortraitTypes[k];
            // A type without an icon keeps its group but its button stays hidden. No health bars
            // are shown for groups.
            if (m_apUnitButtons[k] && icon(type, m_vUnitIcons))
                ShowImages(m_apUnitButtons[k], icon(type, m_vUnitIcons),
                           icon(type, m_vUnitIconsSelected));
        }
        return;
    }
    int shown = 0;
    for (BLUnit* unit : selected) {
        if (shown >= NumUnitButtons)
            break;
        // A squad appears once, through its front member; its other members are passed over.
        if (!unit || PortraitUnit(unit) != unit)
            continue;
        const int type = unit->m_iUnitType;
        if (!icon(type, m_vUnitIcons))
            continue;
        // The index advances only for units that have an icon, so the row has no gaps.
        const int k = shown++;
        if (m_apUnitButtons[k])
            ShowImages(m_apUnitButtons[k], icon(type, m_vUnitIcons),
                       icon(type, m_vUnitIconsSelected));
        // A maximum of zero gives an empty bar instead of a division by zero. For a squad the
        // value is replaced by that of the squad as a whole.
        float fraction = unit->m_fMaxHealth > 0.0f ? unit->m_fHealth / unit->m_fMaxHealth : 0.0f;
        if (unit->m_pSquad) {
            const float most = unit->m_pSquad->GetMaxHitPoints();
            fraction = most > 0.0f ? unit->m_pSquad->GetHitPoints() / most : 0.0f;
        }
        if (Zelkor::ZKGUIBitmap* bar = m_apUnitHealthBars[k]) {
            bar->Visible = 1;
            // A full bar is 46 pixels wide. At 40 of 100 the fraction is 0.4: 18 pixels after
            // cutting 18.4, and yellow, as it lies above 0.3333 and not above 0.6666.
            bar->SetWidth(static_cast<long>(fraction * 46.0f));
            const std::uint32_t colour = fraction <= 0.3333f   ? 0xFFFF0000u
                                         : fraction <= 0.6666f ? 0xFFFFFF00u
                                                               : 0xFF00FF00u;
            if (bar->Material)
                bar->Material->RenderStyle.TextureFactor = static_cast<std::int32_t>(colour);
        }
        if (!unit->m_bHold)
            SetCommandButtonChecked("HUDBtnDefense", false);
    }
}

// ---- Unit-type icons ----

namespace {

// The units' status bars ask the icons for their width.
bool IconScreenRect(const BLUnit* unit, float& left, float& right) {
    // BLUnit holds this as a plain function pointer with no object attached, so the HUD is looked
    // up through the global on each call and may be absent.
    BLHUDInterface* hud = g_pBLGameUI ? g_pBLGameUI->m_pHUD.get() : nullptr;
    if (!hud || !hud->m_pUnitTypeIcon)
        return false;
    D3DXVECTOR2 low, high;
    if (!hud->m_pUnitTypeIcon->GetUnitScreenRect(unit, low, high))
        return false;
    left = low.x;
    right = high.x;
    return true;
}

} // namespace

// Called each frame, so switching the setting creates or deletes the icons at the next Render.
// While they exist and the setting is on, nothing happens.
void BLHUDInterface::UpdateUnitTypeIconOwner() {
    if (!g_GameSettings.g_ShowUnitType) {
        DeleteUnitTypeIcon();
        return;
    }
    if (m_pUnitTypeIcon)
        return;
    m_pUnitTypeIcon = new SEUnitTypeIcon(SEUnitTypeIconParams{0.4f, 1.0f, 2560.0f, 11520.0f});
    m_pUnitTypeIcon->LoadTextures(RootFolder("Media/GUI"));
    // The units learn of the icons only once the object exists and its textures have been
    // requested.
    BLUnit::s_pUnitScreenRect = &IconScreenRect;
}

// The HUD owns the icon object. Setting the pointer to null lets Render skip the icons and lets
// UpdateUnitTypeIconOwner create them again later.
void BLHUDInterface::DeleteUnitTypeIcon() {
    if (!m_pUnitTypeIcon)
        return;
    delete m_pUnitTypeIcon;
    m_pUnitTypeIcon = nullptr;
    // The hook is cleared only if it is still this one, so a function set by someone else stays in
    // place.
    if (BLUnit::s_pUnitScreenRect == &IconScreenRect)
        BLUnit::s_pUnitScreenRect = nullptr;
}
