// The skirmish screen: up to four maps (the UI templates
// "HUDTxtCreateSkirmishMap00", 01, ... with the level in their UserString),
// a side, and OK, which asks for the map's level and leaves the choice in the
// application's skirmish request for the level loader and the missions.
#include <cstdio>
#include <string>

#include "Core/Engine/ZK_Engine.h"
#include "D3DX/Font/D3DX9Font.h"
#include "Services/GUI/ZK_GUI.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/Menus/BL_PregameElements.h"
#include "UI/Menus/BL_PregameInterface.h"

using Zelkor::ZK;
using Zelkor::ZKGUICheckbox;
using Zelkor::ZKGUIElement;

namespace {

enum SkirmishSide { SideHumans, SideDemons };

using PregameElements::Check;
using PregameElements::IsChecked;

ZKGUICheckbox* SkirmishBox(const char* name, const char* checked, const char* normal,
                           const char* hover, int x, int y, int w, int h, void* user) {
    ZKGUICheckbox* box = ZK.GUI.CheckboxCreate(name, checked, normal, hover, x, y, w, h, 10, 0);
    if (!box)
        return nullptr;
    box->SetOnClickNative(&BLPregameInterface::OnSkirmishButton, user);
    box->SetSelectable(1);
    box->Visible = 0;
    return box;
}

} // namespace

void BLPregameInterface::CreateSkirmishScreen() {
    const float fx = m_pOptionsBackground ? static_cast<float>(m_pOptionsBackground->x) : 0.0f;
    const float fy = m_pOptionsBackground ? static_cast<float>(m_pOptionsBackground->y) : 0.0f;
    const float px = m_fPageScaleX, py = m_fPageScaleY;
    for (int k = 0; k < 4; ++k) {
        const int h = static_cast<int>(32.0f * py);
        m_apSkirmishMapButtons[k] = SkirmishBox(
            "SkirmishButton", "Common/empty.tga", "Common/empty.tga", "Common/empty.tga",
            static_cast<int>(fx + 20.0f * px), static_cast<int>(fy + 142.0f * py + k * h),
            static_cast<int>(437.0f * px), h, this);
    }
    const int buttonW = static_cast<int>(63.0f * px), buttonH = static_cast<int>(27.0f * py);
    const int buttonY = static_cast<int>(fy + 381.0f * py);
    m_pBtnSkirmishOk =
        SkirmishBox("HUDBtnSkirmishOk", "Common/button_active.tga", "Common/button.tga",
                    "Common/button_active.tga", static_cast<int>(fx + 314.0f * px), buttonY,
                    buttonW, buttonH, this);
    m_pBtnSkirmishCancel =
        SkirmishBox("HUDBtnSkirmishCancel", "Common/button_active.tga", "Common/button.tga",
                    "Common/button_active.tga", static_cast<int>(fx + 397.0f * px), buttonY,
                    buttonW, buttonH, this);
    for (int side = 0; side < 2; ++side)
        m_apSkirmishSides[side] =
            SkirmishBox("HUDBtnSkirmishChooseSide", "Common/checked.tga", "Common/check.tga",
                        "Common/check_active.tga", static_cast<int>(fx) + 180,
                        static_cast<int>(fy) + 65 + 25 * side, 27, 27, this);
    Check(m_apSkirmishSides[SideHumans], true);

    m_vSkirmishMaps.clear();
    for (int n = 0;; ++n) {
        char key[48];
        std::snprintf(key, sizeof key, "HUDTxtCreateSkirmishMap%02d", n);
        const BLUITemplate* map = g_GameUI ? g_GameUI->FindUITemplate(key, false) : nullptr;
        if (!map)
            break;
        m_vSkirmishMaps.push_back({map->Text, map->UserString});
    }
}

int BLPregameInterface::GetSelectedSkirmishMap() const {
    for (int k = 0; k < 4; ++k)
        if (IsChecked(m_apSkirmishMapButtons[k]))
            return k < static_cast<int>(m_vSkirmishMaps.size()) ? k : -1;
    return -1;
}

void BLPregameInterface::SelectSkirmishMap(ZKGUIElement* button) {
    for (ZKGUICheckbox* map : m_apSkirmishMapButtons)
        Check(map, false);
    for (ZKGUICheckbox* map : m_apSkirmishMapButtons)
        if (map && map == button)
            Check(map, true);
}

void BLPregameInterface::OnSkirmishButton(void* element, void* user) {
    auto* self = static_cast<BLPregameInterface*>(user);
    if (!self || !element)
        return;
    self->Env().PlayClick();
    auto* button = static_cast<ZKGUIElement*>(element);
    ZKGUICheckbox* humans = self->m_apSkirmishSides[SideHumans];
    ZKGUICheckbox* demons = self->m_apSkirmishSides[SideDemons];
    if (button == self->m_pBtnSkirmishCancel) {
        self->SetScreen(BL_UI_NONE);
    } else if (button == self->m_pBtnSkirmishOk) {
        const int map = self->GetSelectedSkirmishMap();
        if (map < 0)
            return;
        // The request clears the skirmish choice, so the choice comes after it.
        self->Env().RequestLoadLevel(self->m_vSkirmishMaps[static_cast<std::size_t>(map)].m_sLevel);
        BLPregameEnvironment::SkirmishRequest request;
        request.Skirmish = true;
        request.Side = IsChecked(humans) ? 1 : 0;
        request.Third = 0;
        self->Env().SetSkirmishRequest(request);
    } else if (button == humans) {
        Check(humans, true);
        Check(demons, false);
    } else if (button == demons) {
        Check(demons, true);
        Check(humans, false);
    } else {
        self->SelectSkirmishMap(button);
    }
}

void BLPregameInterface::PaintSkirmish() {
    if (m_pBtnSkirmishOk)
        m_pBtnSkirmishOk->SetSelectable(GetSelectedSkirmishMap() != -1 ? 1 : 0);
    // The captions as PaintButtonCaption draws them, checked by the checked flag.
    auto caption = [this](const ZKGUICheckbox* button, const std::string& text) {
        if (!button)
            return;
        const int rect[4] = {button->x, button->y, button->x + button->Width,
                             button->y + button->Height};
        const std::uint32_t colour = EntryColour(button);
        Env().DrawText(m_pEditFont, text, rect, DT_CENTER | DT_VCENTER | DT_NOCLIP, colour,
                       CaptionShadow, 1);
    };
    caption(m_pBtnSkirmishOk, TemplateText("HUDTxtOk"));
    caption(m_pBtnSkirmishCancel, TemplateText("HUDTxtCancel"));
    const std::size_t maps = m_vSkirmishMaps.size();
    for (std::size_t k = 0; k < m_apSkirmishMapButtons.size(); ++k)
        caption(m_apSkirmishMapButtons[k],
                k < maps ? m_vSkirmishMaps[k].m_sText : TemplateText("HUDTxtEmpty"));
    const ZKGUIElement* frame = m_pOptionsBackground;
    if (!frame)
        return;
    const int right = frame->x + frame->Width, bottom = frame->y + frame->Height;
    const int human[4] = {frame->x + 30, frame->y + 70, right, bottom};
    const int demon[4] = {frame->x + 30, frame->y + 95, right, bottom};
    Env().DrawText(m_pEditFont, TemplateText("HUDTxtCreateGameAligmentHuman"), human,
                   DT_WORDBREAK | DT_NOCLIP, White, 0, 0);
    Env().DrawText(m_pEditFont, TemplateText("HUDTxtCreateGameAligmentDemon"), demon,
                   DT_WORDBREAK | DT_NOCLIP, White, 0, 0);
}
