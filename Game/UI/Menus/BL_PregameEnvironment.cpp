// What the pre-game interface asks of the game, answered by the application,
// its settings, timer, sound manager and profile manager.
#include "Foundation/Profile/SE_UserProfileManager.h"
#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Base/BL_AppShell.h"
#include "Foundation/Base/BL_GameState.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Fonts/ZK_XFont.h"
#include "UI/Menus/BL_PregameInterface.h"
#include "UI/Menus/BL_PregamePainted.h"
#include "Presentation/Sound/BL_SoundManager.h"

using Zelkor::ZK;

// Answers the menus' questions and carries out their requests by forwarding to the application
// shell, settings, timer, sound manager, game state and profile manager. The menu code thus goes
// through one object, created on the first call of Default and shared from then on. Most requests
// check their global object first: without it an action does nothing, a start or save reports
// false, and a query gives a fixed default. Text drawing also passes through here, so it can be
// recorded as well as drawn.
BLPregameEnvironment& BLPregameEnvironment::Default() {
    static BLPregameEnvironment environment;
    return environment;
}

float BLPregameEnvironment::ViewWidth() const {
    // Without a world scene the layout falls back on a 1024 by 768 view, so element positions can
    // still be worked out.
    if (!g_pWorldScene)
        return 1024.0f;
    // A viewport width of zero or less isn't usable for layout, so the screen's width stands in
    // for it.
    return g_pWorldScene->Viewport().Width > 0.0f ? g_pWorldScene->Viewport().Width
                                                  : static_cast<float>(g_pAppShell->ScreenWidth());
}

float BLPregameEnvironment::ViewHeight() const {
    if (!g_pWorldScene)
        return 768.0f;
    return g_pWorldScene->Viewport().Height > 0.0f
               ? g_pWorldScene->Viewport().Height
               : static_cast<float>(g_pAppShell->ScreenHeight());
}

bool BLPregameEnvironment::InMainMenu() const {
    return g_GameSettings.IsMainMenu != 0;
}

bool BLPregameEnvironment::Drawing() const {
    // Menus aren't painted while the HUD is switched off or the console is open.
    return g_GameSettings.r_ShowHUD != 0 && !ZK.Console.Open;
}

void BLPregameEnvironment::PlayClick() {
    if (g_pBLSoundManager)
        g_pBLSoundManager->PlaySound2D(BLSoundKey(54, 13, true, 3, 0), 1.0f);
}

void BLPregameEnvironment::StopNetworkGame() {
    if (g_pAppShell)
        g_pAppShell->StopNetworkGame();
}

void BLPregameEnvironment::ChangeSpeed(float speed, float rate) {
    if (g_pBLTimer)
        g_pBLTimer->ChangeSpeed(speed, rate);
}

void BLPregameEnvironment::RequestLoadLevel(const std::string& name) {
    if (g_pAppShell)
        g_pAppShell->RequestLoadLevel(name, false, false);
}

std::string BLPregameEnvironment::CurrentLevel() const {
    return g_GameSettings.LevelName;
}

BLPregameEnvironment::SkirmishRequest BLPregameEnvironment::GetSkirmishRequest() const {
    // Without a game state the caller gets an empty request, which SetSkirmishRequest would then
    // drop in the same way.
    if (!g_pGameState)
        return {};
    const auto& choice = g_pGameState->Skirmish();
    return {choice.Skirmish, choice.Side, choice.Third};
}

void BLPregameEnvironment::SetSkirmishRequest(const SkirmishRequest& request) {
    if (!g_pGameState)
        return;
    // The counterpart of GetSkirmishRequest: the same three values in the same order, so a request
    // read there can be put back unchanged after a level request.
    g_pGameState->ChooseSkirmish({request.Skirmish, request.Side, request.Third});
}

void BLPregameEnvironment::RequestQuit() {
    // Quitting and relaunching are the same call to the shell; the flag alone makes the
    // difference, false here and true in RequestRelaunch.
    if (g_pAppShell)
        g_pAppShell->RequestQuit(false);
}

void BLPregameEnvironment::RequestRelaunch() {
    if (g_pAppShell)
        g_pAppShell->RequestQuit(true);
}

bool BLPregameEnvironment::SaveGame(int slot, const std::string& name) {
    // False means either that there is no shell or that the save failed; callers can't tell the
    // two apart.
    return g_pAppShell && g_pAppShell->SaveGame(slot, name);
}

void BLPregameEnvironment::LoadGameFromSlot(int slot) {
    if (g_pAppShell)
        g_pAppShell->LoadGameFromSlot(slot);
}

bool BLPregameEnvironment::StartServer(const std::string& name) {
    return g_pAppShell && g_pAppShell->StartServer(name);
}

bool BLPregameEnvironment::StartClient(const std::string& address) {
    return g_pAppShell && g_pAppShell->StartClient(address);
}

void BLPregameEnvironment::ApplySettings(int flags) {
    if (g_pAppShell)
        g_pAppShell->ApplySettings(flags);
}

SEUserProfileManager* BLPregameEnvironment::Profiles() const {
    return SEUserProfileManager::Get();
}

int BLPregameEnvironment::NumLevelsAccessible() const {
    return g_GameSettings.g_NumLevelsAccessible;
}

void BLPregameEnvironment::PlayMusic(const std::string& path) {
    if (g_pBLSoundManager)
        g_pBLSoundManager->PlayMusic(path.c_str(), 1.0f, true);
}

std::string BLPregameEnvironment::RootPath(const std::string& relative) const {
    return g_GameSettings.MakeRootPath(relative);
}

float BLPregameEnvironment::TicksPerSecond() const {
    // With no timer, 60 ticks count as one second, so callers converting steps to seconds don't
    // divide by zero.
    return g_pBLTimer ? g_pBLTimer->m_fTicksPerSecond : 60.0f;
}

void BLPregameEnvironment::DrawText(Zelkor::ZKXFont* font, const std::string& text,
                                    const int rect[4], unsigned format, std::uint32_t colour,
                                    std::uint32_t shadow, int shadowOffset) {
    if (!font)
        return;
    // When a list is set, each text and its colour is noted before drawing, in the order of
    // painting.
    if (g_pPaintedTexts)
        g_pPaintedTexts->push_back({text, colour});
    // A local copy, because the font takes a pointer to a changeable RECT while the caller's array
    // is constant.
    RECT area{rect[0], rect[1], rect[2], rect[3]};
    // An offset of 0 means no shadow, and the shadow colour is then ignored. The length -1 tells
    // the font to read up to the terminating zero.
    if (shadowOffset != 0)
        font->DrawTextWithShadow(nullptr, text.c_str(), -1, &area, format, colour, shadow,
                                 shadowOffset);
    else
        font->DrawTextA(nullptr, text.c_str(), -1, &area, format, colour);
}
