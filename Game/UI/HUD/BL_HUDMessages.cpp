// The HUD's texts pushed by the game: mission messages (a history with a
// portrait, a scrolling text window, paging buttons and voice cues named after
// the UI templates that hold the text) and the short screen messages that fade
// out in the upper middle of the screen.
#include <algorithm>
#include <cmath>

#include "Foundation/Base/BL_GameState.h"
#include "Foundation/Support/BL_Timer.h"
#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Fonts/ZK_XFont.h"
#include "Graphics/ZK_Graphics.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "Services/GUI/ZK_GUIWindow.h"
#include "Services/Sound/ZK_Sound.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/Frame/SE_ScrolledText.h"
#include "UI/HUD/BL_HUDInterface.h"
#include "Presentation/Sound/BL_SoundManager.h"

using Zelkor::ZK;

namespace {

constexpr unsigned TextWordBreak = 0x110, TextCentred = 0x111;
constexpr int ScreenMessageTop = 100, ScreenMessageTopUnderCounter = 155;
constexpr int ScreenMessageHeight = 35;
// The share of a screen message's time at its end in which it fades out.
constexpr float FadeShare = 0.25f;
constexpr int PortraitGap = 5;
constexpr std::uint32_t LabelHover = 0xFFFFFFu, LabelPlain = 0xC7C7C7u;

void SetShown(Zelkor::ZKGUIElement* element, bool shown) {
    if (element)
        element->Visible = shown ? 1 : 0;
}

// The text of a UI template, or nothing without the game UI or the template.
std::string TemplateText(const char* key) {
    const BLUITemplate* found = g_pBLGameUI ? g_pBLGameUI->FindUITemplate(key, false) : nullptr;
    return found ? found->Text : std::string();
}

} // namespace

// ---- What the HUD consults ----

float BLHUDInterface::GameFrameSeconds() const {
    if (GamePaused() || !g_pBLTimer)
        return 0.0f;
    return g_pBLTimer->m_fScaledFrameSeconds;
}

bool BLHUDInterface::RestoringSavedGame() const {
    return g_pGameState && g_pGameState->LoadingSavedState();
}

float BLHUDInterface::StartVoiceCue(const std::string& path) {
    Zelkor::ZKSound* sound =
        g_pBLSoundManager ? g_pBLSoundManager->RunOneTimeSound(path.c_str()) : nullptr;
    return sound ? sound->GetLength() : -1.0f;
}

void BLHUDInterface::DrawHUDText(Zelkor::ZKXFont* font, const std::string& text, const int rect[4],
                                 unsigned format, std::uint32_t colour, std::uint32_t shadow,
                                 int shadowOffset) {
    if (!font)
        return;
    RECT area{rect[0], rect[1], rect[2], rect[3]};
    if (shadowOffset != 0)
        font->DrawTextWithShadow(m_pTextSprite, text.c_str(), -1, &area, format, colour, shadow,
                                 shadowOffset);
    else
        font->DrawTextA(m_pTextSprite, text.c_str(), -1, &area, format, colour);
}

// ---- Screen messages ----

void BLHUDInterface::AddScreenMessage(const std::string& text, float seconds, unsigned color) {
    m_Messages.push_back({text, seconds, color});
    std::string kept = text;
    if (kept.size() > MaxScreenMessageLength) {
        BL_Util::LogMessage("iMessage.length() <= 255");
        ReportFatal("iMessage.length() <= 255");
        // When the report returns, the line is still shown, cut to what the
        // queue holds.
        kept.resize(MaxScreenMessageLength);
    }
    if (m_vScreenMessages.size() >= MaxScreenMessages)
        m_vScreenMessages.erase(m_vScreenMessages.begin());
    m_vScreenMessages.push_back({seconds, seconds, kept, color});
}

int BLHUDInterface::PageLabelLeft(int buttonX, int buttonWidth, int textWidth) {
    return std::min(buttonX, buttonX + buttonWidth - PageLabelGap - textWidth);
}

std::uint32_t BLHUDInterface::ScreenMessageAlpha(float timeLeft, float duration) {
    const float ratio = duration != 0.0f ? timeLeft / duration : 0.0f;
    if (ratio >= FadeShare)
        return 255u;
    // Faded out over the last quarter from full opacity. Dropping at once to
    // a quarter's opacity left a green line dark green on the green ground
    // for its last second and more, unreadable.
    return static_cast<std::uint32_t>(std::clamp(ratio / FadeShare, 0.0f, 1.0f) * 255.0f);
}

void BLHUDInterface::DrawScreenMessages() {
    if (m_vScreenMessages.empty())
        return;
    const float W = ViewWidth();
    const bool underCounter = m_bCounterShown;
    int rect[4] = {static_cast<int>(W / 2.0f - 223.0f),
                   underCounter ? ScreenMessageTopUnderCounter : ScreenMessageTop,
                   static_cast<int>(W / 2.0f + 373.0f), 0};
    rect[3] = rect[1] + ScreenMessageHeight;
    Zelkor::ZKXFont* font = g_pBLGameUI ? g_pBLGameUI->GetFont(20) : nullptr;
    const float frame = GameFrameSeconds();
    // The lines and their shadows queue in one sprite: the glyphs of a page go
    // in one call, in the order drawn. Made for the frame, as it holds the
    // device.
    Zelkor::ZKTextBatch batch(ZK.Device);
    m_pTextSprite = batch.Sprite();
    for (std::size_t i = 0; i < m_vScreenMessages.size();) {
        BLScreenMessage& message = m_vScreenMessages[i];
        message.fTimeLeft -= frame;
        if (message.fTimeLeft < 0.0f) {
            m_vScreenMessages.erase(m_vScreenMessages.begin() + static_cast<long>(i));
            continue;
        }
        const std::uint32_t alpha = ScreenMessageAlpha(message.fTimeLeft, message.fDuration);
        message.dwColor = (message.dwColor & 0x00FFFFFFu) | (alpha << 24);
        DrawHUDText(font, message.sText, rect, TextCentred, message.dwColor, alpha << 24, 2);
        rect[1] += ScreenMessageHeight;
        rect[3] += ScreenMessageHeight;
        ++i;
    }
    m_pTextSprite = nullptr;
}

// ---- Mission messages ----

Zelkor::ZKTexture* BLHUDInterface::MessagePortrait(int icon) const {
    if (icon >= 0 && icon < NoPortrait)
        return static_cast<std::size_t>(icon) < m_vUnitIcons.size() ? m_vUnitIcons[icon] : nullptr;
    // A hero picture that does not exist shows none.
    if (icon > 0 && (icon & HeroPortraitBit) != 0) {
        const int index = icon - HeroPortraitBit;
        if (index >= 0 && static_cast<std::size_t>(index) < m_vHeroIcons.size())
            return m_vHeroIcons[index];
    }
    return nullptr;
}

void BLHUDInterface::ShowMissionMessage(const std::string& text, float seconds, unsigned textColor,
                                        unsigned backgroundColor, int portrait) {
    m_MissionMessages.push_back({text, seconds, textColor, backgroundColor, portrait});
    m_bMessageWindowOpen = true;
    m_vMessageTexts.push_back(text);
    m_vMessagePortraits.push_back(portrait);
    m_vMessageColours.push_back(textColor);
    m_uMessageBackColour = backgroundColor;
    if (m_pMessageBackground)
        m_pMessageBackground->Show();
    SetShown(m_pBtnShowMsg, true);
    SetShown(m_pBtnPrevMsg, true);
    SetShown(m_pBtnNextMsg, true);
    m_fMessageTimeLeft = seconds;
    m_iCurrentMessage = static_cast<int>(m_vMessageTexts.size()) - 1;
    delete m_pMessageTextWindow;
    m_pMessageTextWindow = nullptr;
    // A restored game shows its lines again, silently and for the caller's time.
    if (RestoringSavedGame() || !g_pBLGameUI)
        return;
    // Every template with this very text speaks; the last cue found sets the time.
    for (int i = 0; i < g_pBLGameUI->GetUITemplateCount(); ++i) {
        const BLUITemplate* entry = g_pBLGameUI->GetUITemplate(i);
        if (!entry || entry->Text != text)
            continue;
        const float length = StartVoiceCue("cues\\" + entry->Name + ".wav");
        if (length >= 0.0f)
            m_fMessageTimeLeft = length;
    }
}

void BLHUDInterface::AppendMissionMessage(const std::string& text, int portrait,
                                          unsigned textColor) {
    m_MissionMessages.push_back({text, 0.0f, textColor, 0u, portrait, false});
    m_vMessageTexts.push_back(text);
    m_vMessagePortraits.push_back(portrait);
    m_vMessageColours.push_back(textColor);
}

void BLHUDInterface::OnPaintMessageWindow(void* /*element*/, void* user) {
    if (auto* hud = static_cast<BLHUDInterface*>(user))
        hud->PaintMessageWindow();
}

void BLHUDInterface::PaintMessageWindow() {
    if (!m_bMessageWindowOpen || m_iCurrentMessage < 0 ||
        m_iCurrentMessage >= static_cast<int>(m_vMessageTexts.size()))
        return;
    Zelkor::ZKTexture* portrait = MessagePortrait(m_vMessagePortraits[m_iCurrentMessage]);
    const int shift = portrait && m_pMessageIcon ? m_pMessageIcon->Width + PortraitGap : 0;
    m_rcMessageText[0] += shift;
    m_rcMessageShadow[0] += shift;

    const bool statistics = g_pBLGameUI && g_pBLGameUI->m_pStatisticsWindow;
    const float frame = GameFrameSeconds();
    m_fMessageTimeLeft -= frame;
    if (m_fMessageTimeLeft < 0.0f || statistics) {
        // A text still scrolling keeps the window until its end.
        const bool finished = m_pMessageTextWindow && m_pMessageTextWindow->IsFinished();
        if (finished || statistics) {
            m_bMessageWindowOpen = false;
            if (m_pMessageIcon)
                m_pMessageIcon->Hide();
            if (m_pMessageBackground)
                m_pMessageBackground->Hide();
            SetShown(m_pBtnPrevMsg, false);
            SetShown(m_pBtnNextMsg, false);
            delete m_pMessageTextWindow;
            m_pMessageTextWindow = nullptr;
        }
        m_fMessageTimeLeft = 0.0f;
    }

    const int count = static_cast<int>(m_vMessageTexts.size());
    if (count > 1 && m_pMessageBackground && m_pBtnPrevMsg && m_pBtnNextMsg) {
        const float a = m_pMessageBackground->Material
                            ? std::clamp(m_pMessageBackground->Material->Color.a, 0.0f, 255.0f)
                            : 255.0f;
        const std::uint32_t alpha = static_cast<std::uint32_t>(a) << 24;
        const auto label = [&](Zelkor::ZKGUICheckbox* button, const char* key, bool before) {
            const std::string text = TemplateText(key);
            int rect[4] = {button->x, button->y, button->x + button->Width,
                           button->y + button->Height};
            // A label wider than its button (the font's width, not the
            // button's) would run into the next one: the one before ends a
            // gap short of the one after.
            if (before && m_pMessageFont) {
                RECT bounds{0, 0, 0, 0};
                m_pMessageFont->DrawTextA(nullptr, text.c_str(), -1, &bounds,
                                          DT_CALCRECT | DT_SINGLELINE, 0);
                rect[0] = PageLabelLeft(button->x, button->Width, bounds.right - bounds.left);
            }
            DrawHUDText(m_pMessageFont, text, rect, TextWordBreak,
                        alpha | (button->MouseOver ? LabelHover : LabelPlain), 0, 0);
        };
        // "HUDBtnPrevMsg" goes forward to the newer message.
        if (m_iCurrentMessage < count - 1)
            label(m_pBtnPrevMsg, "HUDTxtNext", false);
        if (m_iCurrentMessage > 0)
            label(m_pBtnNextMsg, "HUDTxtPrev", true);
    }

    const bool shown = m_bMessageWindowOpen && !statistics;
    if (shown) {
        if (!m_pMessageTextWindow) {
            // The scroll arrows are the HUD's pictures.
            ZK.FileSystem.ChangeDir(RootFolder("Media/GUI/HUD"));
            RebuildMessageTextWindow(m_rcMessageText);
            m_pMessageTextWindow->Show();
        }
        m_pMessageTextWindow->Update(frame);
        if (m_pMessageTextWindow->m_bShown)
            m_pMessageTextWindow->Render();
    }
    if (m_pMessageIcon) {
        if (shown && portrait) {
            m_pMessageIcon->SetTexture(portrait);
            m_pMessageIcon->Show();
        } else {
            m_pMessageIcon->Hide();
        }
    }
    m_rcMessageText[0] -= shift;
    m_rcMessageShadow[0] -= shift;
}

void BLHUDInterface::DrawCinematicMessage() {
    if (!m_bMessageWindowOpen || m_iCurrentMessage < 0 ||
        m_iCurrentMessage >= static_cast<int>(m_vMessageTexts.size()))
        return;
    const float W = ViewWidth(), H = ViewHeight();
    Zelkor::ZKTexture* portrait = MessagePortrait(m_vMessagePortraits[m_iCurrentMessage]);
    const int top = static_cast<int>(H - H * 0.125f + 10.0f);
    const int rect[4] = {portrait ? 80 : 40, top, static_cast<int>(W - 41.0f),
                         static_cast<int>(H - 1.0f)};
    DrawHUDText(m_pTextFont, m_vMessageTexts[m_iCurrentMessage], rect,
                portrait ? TextWordBreak : TextCentred, m_vMessageColours[m_iCurrentMessage], 0, 0);
    if (portrait)
        ZK.Graphics.ResizeTexture(10, top, 74, top + 64, portrait);
}
