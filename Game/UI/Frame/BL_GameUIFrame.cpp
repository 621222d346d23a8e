// The game interface's frame: its per-frame update and drawing by UI state,
// the modal message and input boxes over a stack of the windows they replace,
// the cursors with their command-button marks, and the voice-cue queue.
#include <algorithm>

#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Base/BL_AppShell.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Services/GUI/ZK_GUI.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "Services/GUI/ZK_GUIWindow.h"
#include "UI/Frame/BL_GameUI.h"
#include "Units/Model/BL_Unit.h"
#include "Presentation/Camera/BL_Camera.h"
#include "World/Effects/BL_Animator.h"
#include "Presentation/Overlay/BL_Selection.h"
#include "Presentation/Sound/BL_SoundManager.h"

using Zelkor::ZK;

namespace {

// Seconds between two voice cues.
constexpr float CueSpacing = 2.0f;
// A hint's text while a camera path plays.
constexpr unsigned HintTextOnPath = 0xFFC8C8FFu;

void SetVisible(Zelkor::ZKGUIElement* element, bool visible) {
    if (element)
        element->Visible = visible ? 1 : 0;
}

// The one way the modal boxes touch the clock: ShowMessageBox asks for zero to stop the match,
// CloseMessageBox asks for one to bring it back.
void EaseGameSpeed(float target) {
    if (g_pBLTimer)
        g_pBLTimer->ChangeSpeed(target, 1.0f);
}

} // namespace

// Besides drawing, this counts down the cue delay that PlayQueuedCues waits on, so cues stay
// blocked for as long as no frame is rendered after one has started.
void BLGameUI::Render(float /*frameTime*/) {
    ZK.TexFilterMode(0, 0);
    // The HUD's update draws the minimap over the world with the panels.
    if (m_pHUD)
        m_pHUD->Render();
    if (ZK.Device)
        ZK.RenderAlphaPolys();
    ZK.TexFilterMode(1, 1);
    // The cue spacing runs on the game clock.
    const float seconds = g_pBLTimer ? g_pBLTimer->m_fScaledFrameSeconds : 0.0f;
    // The inner max ignores a negative frame time, which would lengthen the wait. The outer one
    // stops at exactly zero, because PlayQueuedCues compares with zero: 0.01 left and a frame of
    // 0.016 seconds must give 0, not -0.006.
    m_fCueDelay = std::max(0.0f, m_fCueDelay - std::max(0.0f, seconds));
}

void BLGameUI::Update(float frameTime) {
    if (m_bCloseStatisticsWindow && m_pStatisticsWindow)
        m_pStatisticsWindow.reset();
    // The flag is cleared even when there was no window to close, so an old request cannot take
    // down a window opened later.
    m_bCloseStatisticsWindow = false;
    if (m_eUIState == UIStateIntroScroll || m_eUIState == UIStateFinalScroll) {
        m_Pregame.Update(frameTime);
        // Nothing draws the world while a scroll runs.
        ClearWorldDrawLists();
    } else {
        // Only outside the scrolls does the HUD update and the statistics window paint; the
        // pre-game interface is updated in both branches, because it owns the scroll.
        if (m_pHUD)
            m_pHUD->Update(frameTime);
        m_Pregame.Update(frameTime);
        if (m_pStatisticsWindow)
            m_pStatisticsWindow->Paint();
    }
    // Runs last, so a cue queued earlier in this same update is still considered in this frame.
    PlayQueuedCues();
}

void BLGameUI::ShowHintMessage(const std::string& text, float seconds, unsigned backgroundColor,
                               int portrait) {
    // While a camera path runs the hint takes its own text colour; the background colour and the
    // portrait pass through unchanged.
    const bool pathPlays =
        g_pWorldScene && g_pWorldScene->Camera() && g_pWorldScene->Camera()->IsPathRunning();
    ShowMissionMessage(text, seconds, pathPlays ? HintTextOnPath : HintText, backgroundColor,
                       portrait);
}

void BLGameUI::ShowStatistics(bool victory, int side, int level) {
    BL_Util::GetMainLog().Message("Match over: %s", victory ? "victory" : "defeat");
    // The old window goes first: its modal entry is popped before the new one
    // is pushed, so both ending in one frame keeps the stack balanced.
    m_pStatisticsWindow.reset();
    m_pStatisticsWindow = std::make_unique<BLStatisticsWindow>(victory, side, level);
    // Drops a close request meant for the previous window, which the next Update would otherwise
    // carry out on the new one.
    m_bCloseStatisticsWindow = false;
    if (m_pHUD)
        m_pHUD->m_fMessageTimeLeft = 0.0f;
}

void BLGameUI::ClearWorldDrawLists() {
    if (g_pBLAnimator)
        g_pBLAnimator->ClearDrawLists();
}

void BLGameUI::EndIntroScroll() {
    m_Pregame.m_ScrollEffect.Destroy();
    if (g_pAppShell)
        g_pAppShell->RequestLoadLevel("level01", false, false);
}

void BLGameUI::EndFinalScroll() {
    m_Pregame.m_ScrollEffect.Destroy();
    if (g_pAppShell)
        g_pAppShell->RequestLoadLevel("mainmenu", false, false);
}

// ---- Modal boxes ----

void BLGameUI::PushModalWindow(Zelkor::ZKGUIWindow* window) {
    // The window being replaced is stacked even when the new one is null, so each push can be
    // matched by one pop. In the null case the current window stays, and the pop merely sets it
    // again.
    m_vModalWindows.push_back(ZK.GUI.CurrentWindow);
    if (window) {
        ZK.GUI.CurrentWindow = window;
        window->Show();
    }
}

void BLGameUI::PopModalWindow() {
    if (m_vModalWindows.empty())
        return;
    // Windows come back in reverse order. With D current, a message box M and then an input box E
    // leave D, M on the stack; the first pop makes M current, the second D. Hiding the closed
    // window is left to the caller.
    ZK.GUI.CurrentWindow = m_vModalWindows.back();
    m_vModalWindows.pop_back();
}

void BLGameUI::ShowMessageBox(const std::string& text, int mode) {
    EaseGameSpeed(0.0f);
    if (g_pBLSelection)
        g_pBLSelection->SetEnabled(false, false);
    m_Pregame.m_sDialogText = text;
    // The shown length is set to the whole text, so the message stands complete from the first
    // frame.
    m_Pregame.m_nDialogTextShown = static_cast<int>(text.size());
    // Mode 4 alone gives both buttons and the wide background. Any other mode leaves just the
    // Cancel button on the single background, so a plain notice is closed with Cancel, not Ok.
    const bool twoButtons = mode == 4;
    SetVisible(m_Pregame.m_pBtnDialogOk, twoButtons);
    SetVisible(m_Pregame.m_pBtnDialogCancel, true);
    // Only the background needed is switched on and the other is not touched; this relies on
    // CloseMessageBox having hidden both.
    SetVisible(twoButtons ? m_Pregame.m_pDialogBackground : m_Pregame.m_pDialogBackgroundSingle,
               true);
    if (g_pWorldScene)
        g_pWorldScene->SetRenderWorld(true);
    PushModalWindow(m_Pregame.m_pDialogWindow);
}

void BLGameUI::CloseMessageBox() {
    // The main menu has no in-game menu pause to respect, so the speed is restored without a
    // condition and the selection is left as it is.
    if (InMainMenuLevel()) {
        EaseGameSpeed(1.0f);
    } else {
        // The in-game menu keeps its own pause while it is open.
        if (!m_pHUD || !m_pHUD->m_bMenuChecked)
            EaseGameSpeed(1.0f);
        // Selection comes back even when the in-game menu is still open and keeps the clock
        // stopped.
        if (g_pBLSelection)
            g_pBLSelection->SetEnabled(true, false);
    }
    SetVisible(m_Pregame.m_pDialogBackground, false);
    SetVisible(m_Pregame.m_pDialogBackgroundSingle, false);
    if (m_Pregame.m_pDialogWindow)
        m_Pregame.m_pDialogWindow->Hide();
    PopModalWindow();
}

// Unlike the message box, this leaves the game speed and the selection alone. The prompt goes into
// the same text fields that ShowMessageBox fills.
void BLGameUI::ShowInputBox(const std::string& prompt) {
    m_Pregame.m_sDialogText = prompt;
    m_Pregame.m_nDialogTextShown = static_cast<int>(prompt.size());
    PushModalWindow(m_Pregame.m_pEditWindow);
    // PushModalWindow changes only the current window, so the edit box has to be made active
    // separately; CloseInputBox clears it again.
    ZK.GUI.ActiveEditBox = m_Pregame.m_pEditBox;
}

void BLGameUI::CloseInputBox() {
    // The typed text is wiped here, so whoever needs the answer must read it before closing the
    // box.
    if (m_Pregame.m_pEditBox)
        m_Pregame.m_pEditBox->Text.clear();
    if (m_Pregame.m_pEditWindow)
        m_Pregame.m_pEditWindow->Hide();
    PopModalWindow();
    ZK.GUI.ActiveEditBox = nullptr;
}

// ---- Cursors ----

BLCommandMode BLGameUI::CommandMode() const {
    // Without a match or a local player the mode reads as None, which lets ResetCursor go ahead.
    const BLPlayer* player = g_pBLGameProcess ? g_pBLGameProcess->m_pLocalPlayer : nullptr;
    return player ? player->m_iCommandMode : BLCommandMode::None;
}

bool BLGameUI::InMainMenuLevel() const {
    return g_GameSettings.IsMainMenu;
}

void BLGameUI::SetCursor(long cursor) {
    ZK.Input.Mouse.SetCursor(cursor);
}

void BLGameUI::ShowAttackCursor() {
    SetCursor(CursorAttack);
    const BLCommandMode mode = CommandMode();
    m_pHUD->SetActiveCommandButton(mode == BLCommandMode::Assault        ? "HUDBtnAssault"
                                   : mode == BLCommandMode::AttackGround ? "HUDBtnAttackGround"
                                                                         : "");
}

void BLGameUI::ShowMoveCursor() {
    SetCursor(CursorMove);
    m_pHUD->SetActiveCommandButton("HUDBtnWalk");
}

void BLGameUI::ShowPatrolCursor() {
    SetCursor(CursorMove);
    m_pHUD->SetActiveCommandButton("HUDBtnPatrol");
}

// Changes the cursor only and leaves the command-button mark as it was, unlike ShowAttackCursor.
// GetCursorHandler picks it for an air strike.
void BLGameUI::SetAttackCursor() {
    SetCursor(CursorAttack);
}

void BLGameUI::ResetCursor() {
    // While the player still has a command to place, a request for the plain pointer is ignored,
    // so the command's cursor and button mark survive.
    if (CommandMode() != BLCommandMode::None)
        return;
    SetCursor(CursorPointer);
    m_pHUD->SetActiveCommandButton("");
}

void BLGameUI::MarkDefenseButton() {
    if (!InMainMenuLevel() && m_pHUD)
        m_pHUD->SetCommandButtonChecked("HUDBtnDefense", true);
}

BLGameUI::CursorHandler BLGameUI::GetCursorHandler(long cursor) const {
    CursorHandler handler = nullptr;
    switch (cursor) {
    case CursorPointer:
        handler = &BLGameUI::ResetCursor;
        break;
    case CursorAttack:
        handler = &BLGameUI::ShowAttackCursor;
        break;
    case CursorMove:
        handler = &BLGameUI::ShowMoveCursor;
        break;
    // An unknown cursor id leaves before the command mode is looked at, so a mode never supplies a
    // handler for a cursor that has none.
    default:
        return nullptr;
    }
    // Patrol and AirStrike override whatever the cursor id chose: CursorPointer during Patrol
    // yields ShowPatrolCursor. In other modes the id decides, so CursorMove during Assault still
    // yields ShowMoveCursor.
    switch (CommandMode()) {
    case BLCommandMode::Patrol:
        return &BLGameUI::ShowPatrolCursor;
    case BLCommandMode::AirStrike:
        return &BLGameUI::SetAttackCursor;
    default:
        return handler;
    }
}

void BLGameUI::OnUnitRemoved(const BLUnit* unit) {
    if (!unit || InMainMenuLevel() || !m_pHUD)
        return;
    // The HUD holds a plain pointer to the hovered unit, so it must be dropped before the unit is
    // gone.
    if (m_pHUD->m_pHoveredUnit == unit)
        m_pHUD->m_pHoveredUnit = nullptr;
    // A dying unit already left the count when its cover speed was reset.
    if (unit->m_iUnitKind == BLUnitKind::Infantry && unit->m_fTerrainSpeedFactor < 1.0f &&
        unit->m_iUnitState != BLUnitState::Die && m_pHUD->m_iCoveredInfantry > 0)
        --m_pHUD->m_iCoveredInfantry;
}

// ---- Voice cues ----

bool BLGameUI::CameraPathPlaying() const {
    return g_pWorldScene && g_pWorldScene->Camera() && g_pWorldScene->Camera()->m_pPlayingPath;
}

bool BLGameUI::OneTimeSoundPlaying() const {
    return g_pBLSoundManager && g_pBLSoundManager->IsPlaying();
}

void BLGameUI::StartCue(const std::string& soundName) {
    if (g_pBLSoundManager)
        g_pBLSoundManager->PlaySoundByName(soundName.c_str());
}

void BLGameUI::PlayQueuedCues() {
    for (const std::string& name : m_vQueuedCues) {
        // At most one cue starts in a frame, since starting it sets the delay that fails this test
        // for the rest. Of three cues queued together in silence, the first plays and the other
        // two are dropped, so the order of queueing is the priority.
        if (m_fCueDelay == 0.0f && !CameraPathPlaying() && !OneTimeSoundPlaying()) {
            StartCue(name);
            m_fCueDelay = CueSpacing;
        }
    }
    // A cue that cannot start now is dropped, not retried.
    m_vQueuedCues.clear();
}
