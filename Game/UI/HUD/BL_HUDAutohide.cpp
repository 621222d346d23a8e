// The HUD's autohide: with its button on, the bottom panels slide down out of
// view on game time while the mouse is away from them and come back five
// times faster when it returns.
#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "Services/GUI/ZK_GUI.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "Services/GUI/ZK_GUIWindow.h"
#include "UI/HUD/BL_HUDInterface.h"

using Zelkor::ZK;

namespace {

// Slides the registered HUD elements down and back with a small state machine, one step method per
// state. A single timer between 0 and m_fAutohideTime drives the offset: Waiting runs it up,
// Showing runs it down, and the two end states leave it alone. Because position depends on the
// timer alone, a slide reversed halfway continues from where it stands.
enum AutohideState { Shown, Waiting, Hidden, Showing };

} // namespace

void BLHUDInterface::CreateAutohideButton() {
    const float H = ViewHeight();
    m_pBtnAutohide = MakeButton("HUDAutohideButton", "MainPanel/hide_hud_btn_active.tga",
                                "Common/empty.tga", "MainPanel/hide_hud_btn_active.tga", 7,
                                static_cast<int>(H - 214.0f), 11, 10, true, true, 0.14f);
    if (m_pBtnAutohide) {
        m_pBtnAutohide->SetOnClickNative(&BLHUDInterface::OnAutohideButton, this);
        m_pBtnAutohide->Ticked = g_GameSettings.g_HUDAutohide != 0 ? 1 : 0;
    }
    m_fAutohideDistance = 180.0f;
    m_bAutohide = m_pBtnAutohide && m_pBtnAutohide->Ticked;
}

void BLHUDInterface::OnAutohideButton(void* element, void* user) {
    auto* hud = static_cast<BLHUDInterface*>(user);
    auto* button = static_cast<Zelkor::ZKGUICheckbox*>(element);
    if (!hud || !button)
        return;
    button->Ticked = button->Ticked ? 0 : 1;
    const bool on = button->Ticked != 0;
    // Switching off while the panels are down or on their way sends them back through Showing,
    // because the Hidden step would otherwise wait for the mouse.
    if (hud->m_bAutohide && !on &&
        (hud->m_iAutohideState == Waiting || hud->m_iAutohideState == Hidden))
        hud->m_iAutohideState = Showing;
    hud->m_bAutohide = on;
}

void BLHUDInterface::AutohideShown() {
    const D3DXVECTOR3& mouse = ZK.Input.Mouse.GetMousePosition();
    if (!m_bAutohide || mouse.y >= ViewHeight() - 231.0f)
        return;
    m_iAutohideState = Waiting;
    if (m_pMainPanelWindow && m_pPanelCenter)
        m_pMainPanelWindow->MoveElementToFront(m_pPanelCenter);
}

void BLHUDInterface::AutohideWaiting() {
    const D3DXVECTOR3& mouse = ZK.Input.Mouse.GetMousePosition();
    if (m_pPanelRight && mouse.y > static_cast<float>(m_pPanelRight->y)) {
        m_iAutohideState = Showing;
        ApplyAutohideOffset();
        return;
    }
    m_fAutohideTimer += GameFrameSeconds();
    // The timer is capped before the offset is applied, so the slide ends exactly at the full
    // distance.
    if (m_fAutohideTimer >= m_fAutohideTime) {
        m_fAutohideTimer = m_fAutohideTime;
        m_iAutohideState = Hidden;
    }
    ApplyAutohideOffset();
}

void BLHUDInterface::AutohideHidden() {
    const D3DXVECTOR3& mouse = ZK.Input.Mouse.GetMousePosition();
    // The leftmost 242 pixels of the bottom edge do not bring the panels back.
    if (mouse.y > ViewHeight() - 75.0f && mouse.x > 242.0f)
        m_iAutohideState = Showing;
}

void BLHUDInterface::AutohideShowing() {
    m_fAutohideTimer -= 5.0f * GameFrameSeconds();
    if (m_fAutohideTimer <= 0.0f) {
        m_fAutohideTimer = 0.0f;
        m_iAutohideState = Shown;
    }
    ApplyAutohideOffset();
}

// Positions are computed from the stored base, not from the last y, so rounding does not add up
// over frames. With the timer at half its time and a distance of 180, the elements stand 90 pixels
// lower.
void BLHUDInterface::ApplyAutohideOffset() {
    const float offset =
        m_fAutohideTime > 0.0f ? m_fAutohideTimer / m_fAutohideTime * m_fAutohideDistance : 0.0f;
    for (auto& [element, base] : m_mAutohideElements)
        element->y = static_cast<std::int32_t>(static_cast<float>(base.second) + offset);
    m_fAutohideOffset = offset;
}

void BLHUDInterface::RegisterAutohideElement(Zelkor::ZKGUIElement* element, bool remove) {
    if (!element)
        return;
    if (remove) {
        m_mAutohideElements.erase(element);
        return;
    }
    // The element's current y is stored as its base, so it must be registered at its unshifted
    // position; the running offset is added at once to bring it level with elements already
    // sliding.
    m_mAutohideElements[element] = {element->x, element->y};
    element->y = static_cast<std::int32_t>(static_cast<float>(element->y) + m_fAutohideOffset);
}
