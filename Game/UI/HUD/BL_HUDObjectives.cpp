// The objectives window's content (primary and secondary objectives by pages
// of nine, the selected objective's description, the goto button), the
// arrows over the 3D view that point at every open objective's markers, and
// the clicks of the arrows and of the window's buttons.
#include <algorithm>
#include <cmath>

#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Fonts/ZK_XFont.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Services/GUI/ZK_GUI.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "Services/GUI/ZK_GUIWindow.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/HUD/BL_HUDInterface.h"

using Zelkor::ZK;
using Zelkor::ZKGUICheckbox;
using Zelkor::ZKGUIElement;

namespace {

// The values are combined DrawText flags: 1 centres, 0x10 wraps at words and 0x100 turns clipping
// off, so text drawn with FormatLeft may run past its rectangle instead of being cut.
constexpr unsigned FormatTopLeft = 0, FormatCentred = 1, FormatLeft = 0x100,
                   FormatCentredTop = 0x101, FormatWordBreak = 0x110;
constexpr std::uint32_t ListColour = 0xFF50A050u, Shadow = 0xFF000000u, LabelColour = 0xFFC7C7C7u,
                        LabelHover = 0xFF3FD34Eu, LabelDisabled = 0xFF808080u,
                        TitleColour = 0xFFFFFFFFu;
// Kept free at the top and bottom of the view only; at the sides an arrow may touch the edge.
constexpr float ArrowMargin = 30.0f;

// A null entry yields a shared empty string, so callers can draw the result without a check. The
// string is static because a reference to it is returned. The index is not checked and must stay
// below 6.
const std::string& Text(const std::array<const std::string*, 6>& texts, std::size_t index) {
    static const std::string none;
    return texts[index] ? *texts[index] : none;
}

void ShowFading(ZKGUICheckbox* button) {
    if (!button)
        return;
    button->Visible = 1;
    button->FadeSpeed = button->FadeStep;
}

// Rounds up: 9 objectives give 1 page, 10 give 2, and none give 0, so a kind without objectives
// adds nothing to the total.
int PageCount(int n) {
    return (n + BLHUDInterface::ObjectivesPageSize - 1) / BLHUDInterface::ObjectivesPageSize;
}

} // namespace

// ---- The window ----

void BLHUDInterface::UpdateObjectivesWindow() {
    // The window is laid out anew on each call: hide the row buttons, sort the objectives by kind,
    // cut them to the current page, then draw downwards while moving one rectangle along. The
    // background supplies the origin of it all, so without it nothing is drawn.
    if (!g_pBLGameUI || !m_pObjectivesBackground)
        return;
    BLGameUI& ui = *g_pBLGameUI;
    const D3DXVECTOR3& mouse = ZK.Input.Mouse.GetMousePosition();
    // The disabled colour wins over hovering, and the mouse is only tested for an enabled button.
    // The label starts 6 pixels below the button's top edge.
    auto buttonLabel = [&](ZKGUICheckbox* button, const std::string& text, bool enabled) {
        if (!button)
            return;
        const int rect[4] = {button->x, button->y + 6, button->x + button->Width,
                             button->y + button->Height};
        const std::uint32_t colour = !enabled                                     ? LabelDisabled
                                     : IsPointInElement(button, mouse.x, mouse.y) ? LabelHover
                                                                                  : LabelColour;
        DrawHUDText(ui.m_Pregame.m_pEditFont, text, rect, FormatCentredTop, colour, 0, 0);
    };
    // 1.
    buttonLabel(m_pBtnObjectivesClose, Text(m_apObjectivesTexts, 4), true);
    // 2.
    for (const auto& objective : ui.m_vObjectives) {
        // Every row button is hidden first, and only the rows listed below are shown again.
        // Without this, buttons from another page would stay over the current one.
        if (objective->m_pBtnSelection)
            objective->m_pBtnSelection->Hide();
        if (objective->m_pBtnDone)
            objective->m_pBtnDone->Hide();
    }
    // 3.
    // Each shown objective with the match's record of it.
    using Line = std::pair<BLUIObjective*, const BLObjective*>;
    // The UI objective and the match's record are paired by index alone, so both lists must keep
    // the same order. An index without a record is left out of the lists and the page count.
    std::vector<Line> primary, secondary;
    for (int index = 0; index < ui.GetObjectiveCount(); ++index)
        if (const BLObjective* data = BLObjectives::Get(index))
            (data->IsPrimary ? primary : secondary).push_back({ui.GetObjective(index), data});
    const int p = static_cast<int>(primary.size()), s = static_cast<int>(secondary.size());
    // Nine objectives of one kind fit on a single page, but nine of mixed kinds are already paged:
    // 5 primary and 4 secondary become pages 1/2 and 2/2.
    const int n = p + s;
    // 4. Primary pages come first, then the secondary ones.
    if (n > ObjectivesPageSize || (n == ObjectivesPageSize && p >= 1 && s >= 1)) {
        ShowFading(m_pBtnObjectivesScrollPrev);
        ShowFading(m_pBtnObjectivesScrollNext);
        const int primaryPages = PageCount(p), total = primaryPages + PageCount(s);
        // The page number starts at 1. The scroll buttons change it without a limit, so it must be
        // brought into range here before it is shown or used for slicing. Paging implies at least
        // two pages, so the range is never empty.
        m_iObjectivesScroll = std::clamp(m_iObjectivesScroll, 1, total);
        if (m_pBtnObjectivesScrollNext && m_pBtnObjectivesScrollPrev && m_pBtnObjectivesClose) {
            // The page number is centred in the gap between the two scroll buttons, down to the
            // bottom of the close button.
            const int rect[4] = {m_pBtnObjectivesScrollPrev->x + m_pBtnObjectivesScrollPrev->Width,
                                 m_pBtnObjectivesScrollPrev->y, m_pBtnObjectivesScrollNext->x,
                                 m_pBtnObjectivesClose->y + m_pBtnObjectivesClose->Height};
            DrawHUDText(m_pMessageFont,
                        std::to_string(m_iObjectivesScroll) + "/" + std::to_string(total), rect,
                        FormatCentred, ListColour, Shadow, 1);
        }
        // Cuts the list to at most one page starting at the given row. Both ends are limited to
        // the list's size: with 12 rows and a start of 9, rows 9 to 11 remain.
        auto page = [](std::vector<Line>& list, int first) {
            const int size = static_cast<int>(list.size());
            const int begin = std::min(first, size);
            const int end = std::min(begin + ObjectivesPageSize, size);
            list = std::vector<Line>(list.begin() + begin, list.begin() + end);
        };
        // A page shows one kind only, and the other list is emptied so that its heading is not
        // drawn either. With 12 primary and 3 secondary objectives there are 3 pages; page 3
        // starts the secondary list at (3 - 2 - 1) * 9 = 0.
        const int k = m_iObjectivesScroll;
        if (k <= primaryPages) {
            page(primary, (k - 1) * ObjectivesPageSize);
            secondary.clear();
        } else {
            page(secondary, (k - primaryPages - 1) * ObjectivesPageSize);
            primary.clear();
        }
    } else {
        for (ZKGUICheckbox* button : {m_pBtnObjectivesScrollPrev, m_pBtnObjectivesScrollNext})
            if (button)
                button->Hide();
    }
    // 5.
    const int bx = m_pObjectivesBackground->x, by = m_pObjectivesBackground->y;
    const int bw = m_pObjectivesBackground->Width, bh = m_pObjectivesBackground->Height;
    // Only the title's and the description's offsets from the top follow this scale; the steps
    // between rows are fixed pixels.
    const float scaleY = m_fObjectivesScaleY;
    // From here on the rectangle serves as a cursor: its top moves down as lines are drawn, and
    // the list lambda below changes it by reference.
    int rect[4] = {bx, static_cast<int>(static_cast<float>(by) + 14.0f * scaleY), bx + bw, by + bh};
    DrawHUDText(ui.GetFont(24), Text(m_apObjectivesTexts, 0), rect, FormatCentredTop, TitleColour,
                Shadow, 1);
    rect[1] += 32;
    rect[0] += 30;
    rect[2] -= 30;
    // 6.
    auto list = [&](const std::vector<Line>& objectives, const std::string& heading) {
        if (objectives.empty())
            return;
        // The left edge is set again because an earlier call leaves it indented by 35 for its
        // rows.
        rect[0] = bx + 30;
        DrawHUDText(ui.GetFont(20), heading, rect, FormatLeft, ListColour, Shadow, 1);
        rect[1] += 27;
        rect[0] += 35;
        for (const auto& [objective, data] : objectives) {
            if (objective->m_pBtnSelection) {
                // The buttons stand at the heading's left edge, 35 pixels left of the name, and
                // are moved on every call because the row depends on the page.
                objective->m_pBtnSelection->SetPosition(bx + 30, rect[1] - 3);
                ShowFading(objective->m_pBtnSelection);
            }
            if (objective->m_pBtnDone) {
                objective->m_pBtnDone->SetPosition(bx + 30, rect[1] - 2);
                ShowFading(objective->m_pBtnDone);
            }
            DrawHUDText(m_pMessageFont, data->Name, rect, FormatTopLeft, ListColour, Shadow, 1);
            rect[1] += 27;
        }
    };
    // The order matters: the secondary heading starts wherever the primary rows left the cursor.
    list(primary, Text(m_apObjectivesTexts, 1));
    list(secondary, Text(m_apObjectivesTexts, 2));
    // 7. The description of the first selected objective of the whole list.
    rect[0] = bx + 30;
    // Set from the background's top rather than from the cursor, so the description keeps its
    // place however many rows are listed above.
    rect[1] = static_cast<int>(static_cast<float>(by) + 269.0f * scaleY);
    DrawHUDText(ui.GetFont(20), Text(m_apObjectivesTexts, 3), rect, FormatLeft, ListColour, Shadow,
                1);
    rect[1] += 30;
    rect[0] += 10;
    bool gotoEnabled = false;
    // This goes through the UI's full list instead of the page's rows, so a selected objective is
    // still described while another page is open.
    for (int index = 0; index < ui.GetObjectiveCount(); ++index) {
        const BLUIObjective* objective = ui.GetObjective(index);
        const BLObjective* data = BLObjectives::Get(index);
        if (!data || !objective->m_pBtnSelection || !objective->m_pBtnSelection->Ticked)
            continue;
        DrawHUDText(m_pMessageFont, data->Description, rect, FormatWordBreak, ListColour, Shadow,
                    1);
        gotoEnabled = !objective->m_vMarkers.empty();
        break;
    }
    // 8.
    if (m_pBtnObjectivesGoto)
        m_pBtnObjectivesGoto->SetSelectable(gotoEnabled ? 1 : 0);
    // The same flag decides both whether the button can be selected and the label's colour, which
    // keeps the two in step.
    buttonLabel(m_pBtnObjectivesGoto, Text(m_apObjectivesTexts, 5), gotoEnabled);
}

// ---- The arrows ----

BLHUDInterface::ArrowPlacement BLHUDInterface::PlaceObjectiveArrow(float sx, float sy, float width,
                                                                   float height, float arrowWidth,
                                                                   float arrowHeight) {
    // The position is the arrow's upper left corner, and the whole arrow must fit, not just that
    // point. Otherwise it is moved to the nearest allowed place and turned towards the target.
    ArrowPlacement placed;
    placed.OffScreen = sx < 0.0f || sx + arrowWidth > width || sy < ArrowMargin ||
                       sy + arrowHeight > height - ArrowMargin;
    if (placed.OffScreen) {
        // The direction is taken from the view's centre to the unclamped point, so it must be
        // computed before the position is limited. Straight down gives 0 degrees, left 90 and
        // right -90. In an 800x600 view, a 32 pixel wide arrow at (900, 300) gets -90 and moves to
        // x = 768.
        D3DXVECTOR2 d(sx - width * 0.5f, sy - height * 0.5f);
        D3DXVec2Normalize(&d, &d);
        if (d.y == 0.0f)
            placed.Rotation = d.x <= 0.0f ? 90.0f : -90.0f;
        else
            placed.Rotation =
                static_cast<float>(std::atan2(-d.x, d.y) * 180.0 / 3.14159265358979323846);
        sx = std::min(std::max(sx, 0.0f), width - arrowWidth);
        sy = std::min(std::max(sy, ArrowMargin), height - arrowHeight - ArrowMargin);
    }
    placed.X = sx;
    placed.Y = sy;
    return placed;
}

// The coordinates are written even when the point lies behind the camera, so the caller must look
// at the result before relying on them.
bool BLHUDInterface::ProjectToScreen(const D3DXVECTOR3& world, float& sx, float& sy) const {
    bool inFront = false;
    D3DXVECTOR2 screen(0.0f, 0.0f);
    BL_Util::WorldToScreen(world, &inFront, screen);
    sx = screen.x;
    sy = screen.y;
    return inFront;
}

void BLHUDInterface::RenderObjectiveArrows() {
    // Arrows and their targets are cleared together, before the early return, so that no target
    // from an earlier call remains when there is no map to place arrows with.
    for (ZKGUICheckbox* arrow : m_vObjectiveArrows)
        if (arrow)
            arrow->Hide();
    m_aArrowTargets.fill({});
    const BLMiniMap* map = g_pBLGameUI ? g_pBLGameUI->m_pMiniMap : nullptr;
    if (!g_pBLGameUI || !map)
        return;
    const float W = ViewWidth(), H = ViewHeight();
    // Once this many markers have been taken the loops stop, and further markers get no arrow.
    // Earlier objectives in the list therefore come first.
    const std::size_t arrows = std::min<std::size_t>(m_vObjectiveArrows.size(), NumObjectiveArrows);
    std::size_t used = 0;
    const int count = g_pBLGameUI->GetObjectiveCount();
    for (int index = 0; index < count && used < arrows; ++index) {
        const BLUIObjective& objective = *g_pBLGameUI->m_vObjectives[index];
        const BLObjective* data = BLObjectives::Get(index);
        if (!data || data->IsDone)
            continue;
        for (std::size_t slot = 0; slot < objective.m_vMarkers.size() && used < arrows; ++slot) {
            const BLMiniMap::Marker* marker = objective.m_vMarkers[slot];
            if (!marker)
                continue;
            // The number is taken before the arrow is checked, so a missing arrow still uses up
            // its place. The same number indexes the arrow and its target, which is how
            // ArrowMarker finds its way back.
            const std::size_t k = used++;
            ZKGUICheckbox* arrow = m_vObjectiveArrows[k];
            if (!arrow)
                continue;
            D3DXVECTOR3 world =
                map->MapToWorld(static_cast<float>(marker->x), static_cast<float>(marker->y));
            // The arrow aims at a point 200 units above the ground at the marker.
            world.y = map->GroundHeight(world.x, world.z) + 200.0f;
            float sx = 0.0f, sy = 0.0f;
            // For a point behind the camera the height is replaced by the view's bottom. That
            // always counts as off screen, so the arrow is held at the lower margin and turned:
            // with a height of 600 and a 32 pixel high arrow, y becomes 538.
            if (!ProjectToScreen(world, sx, sy))
                sy = H;
            const ArrowPlacement placed = PlaceObjectiveArrow(
                sx, sy, W, H, static_cast<float>(arrow->Width), static_cast<float>(arrow->Height));
            arrow->SetRotation(placed.OffScreen ? placed.Rotation : 0.0f);
            ShowFading(arrow);
            // Indices are stored rather than the marker's pointer, so a click looks the marker up
            // afresh and can notice that it is gone.
            m_aArrowTargets[k] = {index, static_cast<int>(slot)};
            arrow->SetPosition(static_cast<long>(placed.X), static_cast<long>(placed.Y));
            // Primary objectives get green arrows, secondary ones yellow.
            if (arrow->Material)
                arrow->Material->RenderStyle.TextureFactor =
                    static_cast<std::int32_t>(data->IsPrimary ? 0xFF00FF00u : 0xFFFFFF00u);
        }
    }
}

// Returns null for an element that is not one of the arrows, for a target whose objective or slot
// no longer exists, and for an emptied slot, so callers must check the result.
const BLMiniMap::Marker* BLHUDInterface::ArrowMarker(const ZKGUIElement* arrow) const {
    if (!arrow || !g_pBLGameUI)
        return nullptr;
    const auto found = std::find(m_vObjectiveArrows.begin(), m_vObjectiveArrows.end(), arrow);
    const auto k = static_cast<std::size_t>(found - m_vObjectiveArrows.begin());
    if (found == m_vObjectiveArrows.end() || k >= m_aArrowTargets.size())
        return nullptr;
    const ArrowTarget& target = m_aArrowTargets[k];
    const BLUIObjective* objective = g_pBLGameUI->GetObjective(target.Objective);
    if (!objective || target.Slot < 0 ||
        target.Slot >= static_cast<int>(objective->m_vMarkers.size()))
        return nullptr;
    return objective->m_vMarkers[target.Slot];
}

void BLHUDInterface::OnObjectiveArrow(void* element, void* user) {
    auto* hud = static_cast<BLHUDInterface*>(user);
    if (!hud)
        return;
    // The click sounds even when no marker is found; only the camera move depends on one.
    hud->PlayClick();
    const BLMiniMap::Marker* marker = hud->ArrowMarker(static_cast<ZKGUIElement*>(element));
    const BLMiniMap* map = g_pBLGameUI ? g_pBLGameUI->m_pMiniMap : nullptr;
    if (marker && map)
        hud->SetCameraTarget(
            map->MapToWorld(static_cast<float>(marker->x), static_cast<float>(marker->y)));
}

// ---- The window's buttons ----

void BLHUDInterface::OnObjectivesButton(void* element, void* user) {
    // One handler serves all the window's buttons and tells them apart by pointer. Any element
    // that is not a known button is treated as an objective's selection button.
    auto* hud = static_cast<BLHUDInterface*>(user);
    auto* clicked = static_cast<ZKGUIElement*>(element);
    if (!hud || !g_pBLGameUI)
        return;
    hud->PlayClick();
    BLGameUI& ui = *g_pBLGameUI;
    if (clicked == hud->m_pBtnObjectivesClose) {
        ui.CloseObjectivesWindow();
    } else if (clicked == hud->m_pBtnShowObjectives) {
        if (hud->m_pObjectivesWindow && hud->m_pObjectivesWindow->Visible)
            ui.CloseObjectivesWindow();
        else
            ui.OpenObjectivesWindow();
    } else if (clicked == hud->m_pBtnObjectivesGoto) {
        // The first selected objective with markers; an emptied slot is
        // never used, and without a filled one nothing moves.
        for (int i = 0; i < ui.GetObjectiveCount(); ++i) {
            const BLUIObjective* objective = ui.GetObjective(i);
            // Unlike the description, which stops at the first selected objective, this passes
            // over selected ones without markers.
            if (!objective->m_pBtnSelection || !objective->m_pBtnSelection->Ticked ||
                objective->m_vMarkers.empty())
                continue;
            const auto marker =
                std::find_if(objective->m_vMarkers.begin(), objective->m_vMarkers.end(),
                             [](const BLMiniMap::Marker* m) { return m; });
            if (marker != objective->m_vMarkers.end() && ui.m_pMiniMap)
                hud->SetCameraTarget(ui.m_pMiniMap->MapToWorld(static_cast<float>((*marker)->x),
                                                               static_cast<float>((*marker)->y)));
            // The search ends at this objective even if all its slots are empty; later ones are
            // not tried.
            break;
        }
    } else if (clicked == hud->m_pBtnObjectivesScrollPrev) {
        // May leave the valid range; UpdateObjectivesWindow limits the number when it next lays
        // out pages.
        --hud->m_iObjectivesScroll;
    } else if (clicked == hud->m_pBtnObjectivesScrollNext) {
        ++hud->m_iObjectivesScroll;
    } else {
        // Selection is exclusive: all ticks are cleared first, then the clicked one is set, so
        // clicking a selected line keeps it selected. In the reverse order the new tick would be
        // lost.
        for (const auto& objective : ui.m_vObjectives)
            if (objective->m_pBtnSelection)
                objective->m_pBtnSelection->Ticked = 0;
        if (auto* line = dynamic_cast<ZKGUICheckbox*>(clicked))
            line->Ticked = 1;
    }
}
