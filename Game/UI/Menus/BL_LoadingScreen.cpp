// The loading screen, a whole frame of its own: the picture, the map's title,
// the progress bar while the level loads, then the start button, whose first
// click shows the mission's briefing (when the level has one) and whose
// second click, or the briefing's end, starts the mission.
#include <chrono>
#include <string>

#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Base/BL_AppShell.h"
#include "Foundation/Base/BL_RunningMission.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Fonts/ZK_XFont.h"
#include "D3DX/Font/D3DX9Font.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "UI/Frame/BL_GameUI.h"
#include "Presentation/Sound/BL_SoundManager.h"

using Zelkor::ZK;

namespace {

// Enter as the engine's key table numbers it.
constexpr std::uint8_t EnterKey = 28;
// The top byte is alpha, so these colours are fully opaque.
constexpr std::uint32_t TitleColour = 0xFFE7E6FF, TitleShadow = 0xFF000000;
constexpr std::uint32_t ButtonHover = 0xFF32FD42, ButtonNormal = 0xFFC7C7C7;

void DrawText(Zelkor::ZKXFont* font, const std::string& text, int l, int t, int r, int b,
              unsigned format, std::uint32_t colour) {
    // A font that is not there leaves its text out and the rest of the frame goes on.
    if (!font)
        return;
    RECT area{l, t, r, b};
    font->DrawTextA(nullptr, text.c_str(), -1, &area, format, colour);
}

void Draw(Zelkor::ZKTexture* texture, const int rect[4]) {
    if (texture)
        ZK.Graphics.ResizeTexture(rect[0], rect[1], rect[2], rect[3], texture);
}

} // namespace

void BLGameUI::LoadingBarRect(float W, float H, int barWidth, int barHeight, int rect[4]) {
    // With W = 1024, H = 768 and a bar image of 512 x 32, the drawn size is 614.4 x 80. The margin
    // of 20 both shifts the left edge and shortens the width, giving left 184, top 658, right 778
    // and bottom 738. From 1279 pixels on there is no margin.
    const float bw = 1.2f * static_cast<float>(barWidth);
    const float bh = 2.5f * static_cast<float>(barHeight);
    const float margin = W < 1279.0f ? 20.0f : 0.0f;
    rect[0] = static_cast<int>(W / 2.0f - bw / 2.0f - margin);
    rect[2] = static_cast<int>(static_cast<float>(rect[0]) + bw - margin);
    rect[1] = static_cast<int>(H - bh - 30.0f);
    rect[3] = static_cast<int>(static_cast<float>(rect[1]) + bh);
}

float BLGameUI::LoadingScreenWidth() const {
    // Without the application shell, the layout falls back to 1024 x 768, the size the title's
    // offsets are also scaled from.
    return g_pAppShell ? static_cast<float>(g_pAppShell->ScreenWidth()) : 1024.0f;
}

float BLGameUI::LoadingScreenHeight() const {
    return g_pAppShell ? static_cast<float>(g_pAppShell->ScreenHeight()) : 768.0f;
}

void BLGameUI::LoadingInput(float& mouseX, float& mouseY, bool& leftDown, bool& enterDown) const {
    const D3DXVECTOR3& mouse = ZK.Input.Mouse.GetMousePosition();
    mouseX = mouse.x;
    mouseY = mouse.y;
    // These are the buttons' states at this moment; DrawLoadingScreen compares them with the
    // previous frame to find a release.
    leftDown = ZK.Input.Mouse.Left != 0;
    enterDown = ZK.Input.IsKeyPressed(EnterKey);
}

void BLGameUI::StartBriefingVoice() {
    // With no mission running there is no name to look up, so nothing is played.
    if (g_pBLSoundManager && BLRunningMission::Runs())
        g_pBLSoundManager->PlayBriefing(BLRunningMission::Name().c_str());
}

bool BLGameUI::BriefingVoicePlaying() const {
    return OneTimeSoundPlaying();
}

void BLGameUI::EndLoadingScreen() {
    // The shell, when there is one, is told to end the screen; otherwise the pictures are freed
    // directly.
    if (g_pAppShell)
        g_pAppShell->SetLoadingScreenShown(false);
    else
        FreeLoadingScreen();
}

void BLGameUI::ShowLoadingProgress(int percent) {
    constexpr std::chrono::milliseconds Interval(100);
    const auto now = std::chrono::steady_clock::now();
    // The first call and any call with 100 percent or more are drawn at once, so the full bar is
    // not skipped. Calls at 0, 40 and 120 ms draw the first and the third.
    if (m_bLoadingProgressShown && percent < 100 && now - m_LoadingProgressTime < Interval) {
        // The frame is left out, not the sound: music and voices go on.
        if (g_pBLSoundManager)
            g_pBLSoundManager->Update();
        return;
    }
    m_bLoadingProgressShown = true;
    // Taken before drawing, so the interval runs from the start of one drawn frame to the next.
    m_LoadingProgressTime = now;
    DrawLoadingScreen(percent, false);
}

void BLGameUI::DrawLoadingScreen(int progress, bool loaded) {
    const float W = LoadingScreenWidth(), H = LoadingScreenHeight();
    ZK.NewFrame();
    if (g_pWorldScene)
        g_pWorldScene->Viewport().SetActive();
    // This is the engine's shared default style, so whatever is changed here must be put back
    // before the function ends.
    Zelkor::ZKRenderStyle& style = ZK.DefaultRenderStyle;
    style.ZEnable = 0;
    style.ZWriteEnable = 0;

    if (m_pLoadingBackground)
        ZK.Graphics.ResizeTexture(0, 0, static_cast<long>(W - 1.0f), static_cast<long>(H - 1.0f),
                                  m_pLoadingBackground);
    int bar[4] = {0, 0, 0, 0};
    // Without a bar image both sizes are 0 and the rectangle has no inside, so the mouse cannot
    // hit the button and only Enter works.
    LoadingBarRect(W, H, m_pLoadingBar ? static_cast<int>(m_pLoadingBar->Width) : 0,
                   m_pLoadingBar ? static_cast<int>(m_pLoadingBar->Height) : 0, bar);

    const int screenW = static_cast<int>(W);
    if (m_bBriefingShown) {
        const std::string& title = FindUITemplate("HUDTxtBriefing", true)->Text;
        // The shadow goes first, 4 pixels right and down, so that the coloured text covers it.
        DrawText(m_pLoadingFontLarge, title, 4, 14, screenW, 100, DT_CENTER | DT_NOCLIP,
                 TitleShadow);
        DrawText(m_pLoadingFontLarge, title, 0, 10, screenW, 100, DT_CENTER | DT_NOCLIP,
                 TitleColour);
    } else if (const BLUITemplate* map =
                   FindUITemplate("HUDTxtMap_" + g_GameSettings.LevelName, false)) {
        // The offsets are for 1024 x 768 and grow with the screen: at 2048 x 1536 the title starts
        // at x = 50, 130 pixels above the bar.
        const int x = static_cast<int>(W * 25.0f / 1024.0f);
        const int y = static_cast<int>(static_cast<float>(bar[1]) - H * 65.0f / 768.0f);
        DrawText(m_pLoadingFontLarge, map->Text, x + 4, y + 4, screenW, bar[1], DT_NOCLIP,
                 TitleShadow);
        DrawText(m_pLoadingFontLarge, map->Text, x, y, screenW, bar[1], DT_NOCLIP, TitleColour);
    }

    bool end = false;
    if (!loaded) {
        // The bar's image carries its ramp in alpha: the reference shows the
        // left part. A reference above 255 lets nothing pass.
        const int reference = static_cast<int>(256.0f - static_cast<float>(progress) * 2.55f);
        // Progress 0 gives 256 and no bar at all, 50 gives 128, and 100 gives 1, which passes
        // nearly the whole ramp.
        if (reference <= 255) {
            style.AlphaTestEnable = 1;
            style.AlphaRef = reference;
            Draw(m_pLoadingBar, bar);
        }
        // The test must be off before the next picture, or that one would be cut at the same
        // reference.
        style.AlphaTestEnable = 0;
        style.AlphaRef = 1;
        style.AlphaBlendEnable = 1;
        // Drawn after the bar and blended, so it lies over it.
        Draw(m_pLoadingBack, bar);
        style.AlphaBlendEnable = 0;
    } else {
        float mouseX = 0.0f, mouseY = 0.0f;
        bool leftDown = false, enterDown = false;
        LoadingInput(mouseX, mouseY, leftDown, enterDown);
        const bool over =
            static_cast<float>(bar[0]) < mouseX && mouseX < static_cast<float>(bar[2]) &&
            static_cast<float>(bar[1]) < mouseY && mouseY < static_cast<float>(bar[3]);
        style.AlphaBlendEnable = 1;
        Draw(over ? m_pLevelLoadedActive : m_pLevelLoaded, bar);
        style.AlphaBlendEnable = 0;
        const BLUITemplate* caption = m_bBriefingShown
                                          ? FindUITemplate("HUDTxtSkipBriefing", true)
                                          : FindUITemplate("HUDTxtStartMission", false);
        if (caption)
            DrawText(m_Pregame.m_pEditFont, caption->Text, bar[0], bar[1] + 8, bar[2], bar[3],
                     DT_CENTER | DT_NOCLIP, over ? ButtonHover : ButtonNormal);
        // A click is a release: down in the last frame, up in this one. The mouse must be over the
        // button when released, while Enter counts wherever the mouse is.
        const bool click =
            (over && m_bLoadingLeftWasDown && !leftDown) || (m_bLoadingEnterWasDown && !enterDown);
        // Stored only after the comparison above; stored earlier, no release would ever be seen.
        m_bLoadingLeftWasDown = leftDown;
        m_bLoadingEnterWasDown = enterDown;
        if (click) {
            if (m_bBriefingShown) {
                end = true;
            } else {
                // When no briefing text loads, the first click already ends the screen; otherwise
                // the flag makes the next click the one that ends it.
                m_bBriefingShown = LoadBriefingText();
                if (m_bBriefingShown) {
                    StartBriefingVoice();
                } else {
                    m_vBriefingLines.clear();
                    EndLoadingScreen();
                }
            }
        }
    }
    // Both kinds of frame give the depth test back: the start-button frames
    // are the last before play, and every later frame begins with this style,
    // so a style left without depth drew the ground over every unit.
    style.ZEnable = 1;
    style.ZWriteEnable = 1;
    if (g_pBLSoundManager)
        g_pBLSoundManager->Update();
    // Ends by itself only when the text reports nothing left and the voice has stopped, so neither
    // cuts the other short. The voice is asked about only once the text is done.
    if (m_bBriefingShown && !DrawBriefingText(150, 250, 50) && !BriefingVoicePlaying())
        end = true;
    // A skipping click and the briefing's own end meet here, so the screen is ended once even if
    // both happen in one frame.
    if (end) {
        m_vBriefingLines.clear();
        EndLoadingScreen();
    }
    // The frame begun by NewFrame is finished even when the loading screen has just been ended.
    ZK.RenderFrame();
    ZK.Flip();
}
