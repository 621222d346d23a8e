// The mission timer and counter lines at the top of the screen, and the
// in-game menu that pauses the game while it is open.
#include <cstdio>

#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "Services/GUI/ZK_GUIWindow.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/HUD/BL_HUDInterface.h"

using Zelkor::ZK;
using Zelkor::ZKGUICheckbox;

namespace {

constexpr unsigned LineFormat = 0x111;
constexpr std::uint32_t LineColour = 0xFF00FF00u, LineShadow = 0xFF000000u;
constexpr int LineShadowOffset = 2;

// The label fills the first placeholder and the four numbers follow it. A format that uses fewer
// numbers is fine, because printf ignores the arguments left over.
std::string Format(const char* format, const std::string& label, int a, int b = 0, int c = 0,
                   int d = 0) {
    // A null buffer of size zero makes snprintf return the length the text needs, without its
    // terminator. A negative result, which signals an error, is treated as length zero.
    const int size = std::snprintf(nullptr, 0, format, label.c_str(), a, b, c, d);
    std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, format, label.c_str(), a, b, c, d);
    return text;
}

} // namespace

// The time and the draw count are recorded before the visibility test, so both change even while
// the panel is hidden and nothing is drawn.
void BLHUDInterface::DrawMissionTimer(float seconds) {
    m_fMissionTimerSeconds = seconds;
    ++m_iMissionTimerDraws;
    if (!m_pMainPanelWindow || !m_pMainPanelWindow->Visible || !g_pBLGameUI)
        return;
    // The fraction is cut off, not rounded: 125.9 becomes 125 and shows as 2:05.
    const int s = static_cast<int>(seconds);
    const std::string text = Format(
        "%s: %i:%02i", g_pBLGameUI->FindUITemplate("HUDTxtTime", true)->Text, s / 60, s % 60);
    const float W = ViewWidth();
    // The box is placed relative to the middle of the view: at a width of 1024 it runs from 289 to
    // 885. Its bottom at 105 is where the counter line begins, so the two lines stack without
    // overlapping.
    const int rect[4] = {static_cast<int>(W * 0.5f - 223.0f), 45,
                         static_cast<int>(W * 0.5f + 373.0f), 105};
    DrawHUDText(g_pBLGameUI->GetFont(24), text, rect, LineFormat, LineColour, LineShadow,
                LineShadowOffset);
}

// A limit below 1 means that there is no limit, and the value then stands alone. With value 75 and
// limit 120 the time form reads 1:15 / 2:00 and the plain form 75 / 120; with limit 0 they read
// 1:15 and 75.
void BLHUDInterface::DrawMissionCounter(int limit, int value, const std::string& labelKey,
                                        bool asTime) {
    m_MissionCounter = {limit, value, labelKey, asTime};
    ++m_iMissionCounterDraws;
    if (!m_pMainPanelWindow || !m_pMainPanelWindow->Visible || !g_pBLGameUI)
        return;
    // The label is looked up again only when the key changes.
    const std::uint32_t hash = BLUITemplateHash(labelKey);
    if (hash != m_uCounterLabelHash) {
        const BLUITemplate* found = g_pBLGameUI->FindUITemplateByHash(hash);
        m_pCounterLabelText = found ? &found->Text : nullptr;
        // The hash is stored after a miss too, so an unknown key is not searched for again on each
        // draw. The cached pointer refers to text inside the template, which has to stay in place
        // while it is in use.
        m_uCounterLabelHash = hash;
    }
    // A key without a template shows an empty label.
    static const std::string none;
    const std::string& label = m_pCounterLabelText ? *m_pCounterLabelText : none;
    const int c = value, m = limit;
    std::string text;
    if (m < 1)
        text = asTime ? Format("%s: %i:%02i", label, c / 60, c % 60) : Format("%s: %i", label, c);
    else
        text = asTime ? Format("%s: %i:%02i / %i:%02i", label, c / 60, c % 60, m / 60, m % 60)
                      : Format("%s: %i / %i", label, c, m);
    const float W = ViewWidth();
    const int rect[4] = {static_cast<int>(W * 0.5f - 227.0f), 105,
                         static_cast<int>(W * 0.5f + 373.0f), 165};
    DrawHUDText(g_pBLGameUI->GetFont(24), text, rect, LineFormat, LineColour, LineShadow,
                LineShadowOffset);
    // Reached only after the line was drawn; the early return above leaves the flag as it was.
    m_bCounterShown = true;
}

// ---- The in-game menu ----

void BLHUDInterface::SetGamePaused(bool paused) {
    if (g_pBLGameProcess)
        g_pBLGameProcess->SetPaused(paused);
}

void BLHUDInterface::ShowIngameMainMenu(bool show) {
    if (show) {
        if (m_pBtnMenu)
            m_pBtnMenu->Ticked = 1;
        m_bMenuChecked = true;
        // The cursor has to be saved before the next line replaces it. A second call with show set
        // while the menu is open would save the menu's own cursor, which OpenIngameMenu prevents
        // by testing m_bMenuChecked.
        m_iSavedCursor = static_cast<int>(ZK.Input.Mouse.GetCurrCursor());
        ZK.Input.Mouse.SetCursor(1);
        // The message on display closes once its text has scrolled through.
        m_fMessageTimeLeft = 0.0f;
        SetGamePaused(true);
        // Opening reveals the first eight buttons, skipping missing and unselectable ones, and
        // hides the rest, so the menu starts from the same set each time.
        for (int i = 0; i < 8; ++i)
            if (ZKGUICheckbox* button = m_apIngameMenuButtons[i]; button && button->Selectable) {
                button->Visible = 1;
                button->FadeSpeed = button->FadeStep;
            }
        for (int i = 8; i < NumIngameMenuButtons; ++i)
            if (m_apIngameMenuButtons[i])
                m_apIngameMenuButtons[i]->Hide();
        return;
    }
    // The saved cursor number is turned back into a member function of the UI, which is then
    // called. If there is no handler for it, the cursor stays as it is.
    if (g_pBLGameUI)
        if (const BLGameUI::CursorHandler handler = g_pBLGameUI->GetCursorHandler(m_iSavedCursor))
            (g_pBLGameUI->*handler)();
    if (m_pBtnMenu)
        m_pBtnMenu->Ticked = 0;
    m_bMenuChecked = false;
    SetGamePaused(false);
    // Closing hides all the buttons, including those past the first eight.
    for (ZKGUICheckbox* button : m_apIngameMenuButtons)
        if (button)
            button->Hide();
}

void BLGameUI::OpenIngameMenu() {
    if (m_pHUD && m_pHUD->m_bBuilt && !m_pHUD->m_bMenuChecked && GetState() == 0)
        m_pHUD->ShowIngameMainMenu(true);
}

// The result tells the caller whether a menu was open and has now been closed.
bool BLGameUI::CloseIngameMenu() {
    if (!m_pHUD || !m_pHUD->m_bMenuChecked)
        return false;
    m_pHUD->ShowIngameMainMenu(false);
    return true;
}
