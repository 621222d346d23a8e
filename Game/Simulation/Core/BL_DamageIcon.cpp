// Floating numbers: their rise and fade on the game clock, their place on the
// screen and their text with a shadow, all of the frame's in one sprite.
#include "Simulation/Core/BL_DamageIcon.h"

#include <algorithm>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Fonts/ZK_XFont.h"
#include "Foundation/Base/BL_MatchUI.h"

namespace {

float GameTime() {
    return g_pBLTimer ? g_pBLTimer->m_fGameTime : 0.0f;
}

// The game's frame time in seconds (the application's is in ticks).
float FrameSeconds() {
    return g_pBLTimer ? g_pBLTimer->m_fScaledFrameSeconds : 0.0f;
}

} // namespace

void BLDamageIcon::Init(const std::string& text, const D3DXVECTOR3& position, std::uint32_t colour,
                        float lifetime) {
    m_sText = text;
    m_Colour = colour;
    m_fLifetime = lifetime;
    m_vPosition = position + D3DXVECTOR3(0.0f, 150.0f, 0.0f) + BL_Util::GetRandomOffsetXZ(50.0f);
    UpdateScreenPosition();
    m_fStartTime = GameTime();
}

void BLDamageIcon::Update() {
    const float elapsed = GameTime() - m_fStartTime;
    if (m_vPosition.y < 0.0f || elapsed >= m_fLifetime) {
        m_bFinished = true;
        return;
    }
    m_vPosition.y += FrameSeconds() * RiseSpeed;
    m_fAlpha = std::max(0.0f, 1.0f - elapsed / m_fLifetime);
    const auto alpha = static_cast<std::uint32_t>(m_fAlpha * 255.0f);
    m_Colour = (m_Colour & 0x00FFFFFFu) | (alpha << 24);
    UpdateScreenPosition();
}

void BLDamageIcon::UpdateScreenPosition() {
    // The selection's projection, with the camera's field of view.
    bool inFront = false;
    D3DXVECTOR2 screen;
    BL_Util::WorldToScreen(m_vPosition, &inFront, screen);
    if (!inFront) {
        m_fScreenX = m_fScreenY = NotOnScreen; // behind the camera
        return;
    }
    m_fScreenX = screen.x;
    m_fScreenY = screen.y;
}

void BLDamageIcon::Draw(ID3DXSprite* sprite) {
    const auto width = static_cast<float>(g_GameSettings.r_ScreenWidth);
    const auto height = static_cast<float>(g_GameSettings.r_ScreenHeight);
    if (!(m_fScreenX > 0.0f && m_fScreenX < width && m_fScreenY > 0.0f && m_fScreenY < height))
        return;
    Zelkor::ZKXFont* font = g_pMatchUI ? g_pMatchUI->GetFont(18) : nullptr;
    if (!font)
        return;
    RECT rect{static_cast<LONG>(m_fScreenX), static_cast<LONG>(m_fScreenY),
              static_cast<LONG>(m_fScreenX) + 100, static_cast<LONG>(m_fScreenY) + 100};
    const std::uint32_t shadow = m_Colour & 0xFF000000u;
    font->DrawTextWithShadow(sprite, m_sText.c_str(), -1, &rect, DT_NOCLIP, m_Colour, shadow, 2);
}

void BLDamageIcon::DrawAll(const std::list<BLDamageIcon*>& icons) {
    if (icons.empty())
        return;
    Zelkor::ZKTextBatch batch(Zelkor::ZK.Device);
    for (BLDamageIcon* icon : icons)
        icon->Draw(batch.Sprite());
}
