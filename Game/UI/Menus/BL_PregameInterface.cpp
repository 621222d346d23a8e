// The pre-game interface's stand-in behaviour: its two fonts and the intro and
// final scrolls, which it starts, advances and draws in the scroll states.
#include "UI/Menus/BL_PregameInterface.h"

#include "App/Shell/BL_GameApplication.h"
#include "App/Shell/BL_GameSettings.h"
#include "App/Support/BL_Timer.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Fonts/ZK_XFont.h"
#include "UI/Frame/BL_GameUI.h"
#include "World/Sound/BL_SoundManager.h"

using Zelkor::ZK;

namespace {

Zelkor::ZKXFont* MakeFont() {
    Zelkor::ZKXFont* font = ZK.CreateXFont(17, 0, 800, 1, FALSE, 1, 7, 0, 0, "Tahoma");
    if (font)
        font->PreloadCharacters(33, 122);
    return font;
}

} // namespace

BLPregameInterface::~BLPregameInterface() {
    m_ScrollEffect.Destroy();
    ZK.DeleteResource(m_pDialogFont);
    ZK.DeleteResource(m_pEditFont);
}

bool BLPregameInterface::Create() {
    if (!m_pDialogFont)
        m_pDialogFont = MakeFont();
    if (!m_pEditFont)
        m_pEditFont = MakeFont();
    return true;
}

void BLPregameInterface::SetScreen(int screen) {
    if (g_GameUI)
        g_GameUI->SetState(screen);
}

void BLPregameInterface::StartScroll(int state, const char* config) {
    SetScreen(state);
    m_ScrollEffect.m_pFont = m_pEditFont;
    if (g_pGameApp) {
        m_ScrollEffect.m_fScreenWidth = static_cast<float>(g_pGameApp->m_iWidth);
        m_ScrollEffect.m_fScreenHeight = static_cast<float>(g_pGameApp->m_iHeight);
    }
    m_ScrollEffect.LoadScrollConfig(g_GameSettings.MakeRootPath(config));
}

void BLPregameInterface::StartIntroScroll() {
    StartScroll(BLGameUI::UIStateIntroScroll, "Media\\GUI\\scroll_intro.xml");
    if (g_pBLSoundManager)
        g_pBLSoundManager->PlayMusic(g_GameSettings.MakeRootPath("Media\\Music\\intro.wav").c_str(),
                                     1.0f, true);
}

void BLPregameInterface::StartFinalScroll() {
    StartScroll(BLGameUI::UIStateFinalScroll, "Media\\GUI\\scroll_final.xml");
}

void BLPregameInterface::Update(float step) {
    if (g_GameSettings.r_ShowHUD == 0 || ZK.Console.Open)
        return;
    const int state = g_GameUI ? g_GameUI->GetState() : 0;
    if (state != BLGameUI::UIStateIntroScroll && state != BLGameUI::UIStateFinalScroll)
        return;
    const float ticksPerSecond = g_pBLTimer ? g_pBLTimer->m_fTicksPerSecond : 60.0f;
    // The end of the scroll may request the next level and destroy its parts.
    if (m_ScrollEffect.Update(ticksPerSecond > 0.0f ? step / ticksPerSecond : 0.0f))
        return;
    m_ScrollEffect.Render();
}
