// The game input object: the per-frame keyboard and mouse scan, the key
// tables by editor mode and modifier, text entry, Escape and Enter, and the
// mouse buttons and wheel.
#include "World/Input/BL_Input.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "App/Shell/BL_GameApplication.h"
#include "App/Profile/BL_GameSettings.h"
#include "App/Support/BL_Timer.h"
#include "App/Support/BL_Util.h"
#include "Editor/BL_Editor.h"
#include "Logic/Core/BL_AI.h"
#include "Logic/Core/BL_CheckPointManager.h"
#include "Logic/Match/BL_GameProcess.h"
#include "Logic/Match/BL_Player.h"
#include "Missions/BL_Mission.h"
#include "Units/Factions/BL_ChineseInfantry.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Types/BL_BuildingUnit.h"
#include "Core/Engine/ZK_Engine.h"
#include "Services/GUI/ZK_GUI.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "UI/Frame/BL_GameUI.h"
#include "World/Camera/BL_Camera.h"
#include "World/Camera/BL_StrategicCamera.h"
#include "World/Overlay/BL_Selection.h"
#include "World/Sound/BL_SoundManager.h"

using Zelkor::ZK;
using Cmd = BLInputCommand;

namespace {

// Lookup from keyboard scan code to the character it types, filled once by its constructor. An
// entry of 0 means the key types nothing, which HandleKey relies on to tell letters and digits
// from control keys.
struct CharacterTable {
    char Characters[256] = {};
    CharacterTable() {
        // The digit row starts at scan code 2 and ends with the zero: code 2 gives '1', code 10
        // gives '9' and code 11 gives '0'.
        const char* digits = "1234567890";
        for (int i = 0; i < 10; ++i)
            Characters[2 + i] = digits[i];
        // The keypad codes do not run in digit order, so the position in this list is the digit:
        // entry 0 (code 82) gives '0' and entry 7 (code 71) gives '7'.
        const int pad[] = {82, 79, 80, 81, 75, 76, 77, 71, 72, 73};
        for (int i = 0; i < 10; ++i)
            Characters[pad[i]] = char('0' + i);
        Characters[83] = '.';
        // Letters within a keyboard row have consecutive codes, so a start code per row is enough:
        // code 16 is 'q', 17 is 'w', and 30 is 'a'. The inner loop stops at the string's
        // terminating zero. The letters are lower case; callers raise them where they need
        // capitals.
        const char* rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
        const int starts[] = {16, 30, 44};
        for (int r = 0; r < 3; ++r)
            for (int i = 0; rows[r][i]; ++i)
                Characters[starts[r] + i] = rows[r][i];
        Characters[52] = '.';
        Characters[57] = ' ';
    }
};

// The table is built on the first call and shared from then on, so there is no dependence on the
// order in which globals are constructed.
const CharacterTable& Table() {
    static const CharacterTable table;
    return table;
}

// Update leaves these six codes out of its key scan and turns them into the m_bCtrl, m_bAlt and
// m_bShift flags, so the key handlers are not called for a modifier itself.
bool IsModifier(int code) {
    return code == BLKey::LeftCtrl || code == BLKey::RightCtrl || code == BLKey::LeftAlt ||
           code == BLKey::RightAlt || code == BLKey::LeftShift || code == BLKey::RightShift;
}

// The digit of a digit key 1..9, 0 (scan codes 2..11), or -1.
int DigitOf(int code) {
    // The zero key sits after the nine, so it needs its own case below: code 2 gives 1, code 10
    // gives 9, code 11 gives 0.
    if (code < BLKey::Digit1 || code > BLKey::Digit0)
        return -1;
    return code == BLKey::Digit0 ? 0 : code - 1;
}

// Whether the debug keys are switched on. This says nothing about the network; code that changes
// the match also has to test NetworkGame().
bool Debug() {
    return g_GameSettings.DebugKeysEnabled != 0;
}
// Whether the keys that enter the editor modes and the developer's export are switched on,
// separately from the debug keys.
bool EditorKeys() {
    return g_GameSettings.EditorKeysEnabled != 0;
}

// Plain game-mode keys: scan code, action, cheat.
struct GameKey {
    // A key reaches this table in HandleKey only without modifiers, in game mode, and after the
    // building hot keys, Escape, Enter, F5 and F9 have had their turn.
    int Code;
    Cmd Action;
    // When set, the action runs only with debug keys on and outside a network game; otherwise the
    // key press is swallowed without effect.
    bool Cheat;
};
// The first entry with a matching code wins, so a code should appear once. Two codes may share an
// action, as 57 and 197 do for the pause. Code 14 is not marked as a cheat because OnKeyBackspace
// makes that test itself.
constexpr GameKey GameKeys[] = {
    {12, Cmd::ChangeSpeedDown, true},
    {13, Cmd::ChangeSpeedUp, true},
    {14, Cmd::OnKeyBackspace, false},
    {15, Cmd::ToggleFirstPersonCamera, true},
    {16, Cmd::Input_Key_LayMines, false},
    {19, Cmd::Input_Key_Repair, false},
    {20, Cmd::OnKeyMoveTogether, false},
    {21, Cmd::Input_Key_Stasis, false},
    {22, Cmd::Input_Key_Unload, false},
    {24, Cmd::OnKeySpecialMode, false},
    {25, Cmd::Input_Key_P, false},
    {30, Cmd::Input_Key_Attack, false},
    {31, Cmd::OnKeyStop, false},
    {32, Cmd::Input_Key_D, false},
    {34, Cmd::Input_Key_G, false},
    {35, Cmd::OnKeyHold, false},
    {44, Cmd::Input_Key_Z, false},
    {45, Cmd::Input_Key_TimeReturn, false},
    {46, Cmd::Input_Key_SelectCommandCenter, false},
    {49, Cmd::Input_Key_N, false},
    {50, Cmd::OnKeyMove, false},
    {51, Cmd::SelectPrevCheckPoint, false},
    {52, Cmd::SelectNextCheckPoint, false},
    {53, Cmd::UseLastCheckPoint, false},
    {57, Cmd::TogglePause, false},
    {197, Cmd::TogglePause, false},
    {210, Cmd::CheatHealSelected, true},
    {211, Cmd::OnKeyDelete, false},
};

// The editor modes' Ctrl keys that need no more than the key itself.
bool IsEditorCtrlKey(int mode, int code) {
    // The codes accepted here must not overlap those that HandleKey's Ctrl switch acts on in
    // editor modes, or one press would run two commands. Mode 3 claims code 31, which is why
    // HandleKey leaves the scene save out in that mode.
    switch (mode) {
    case 1:
        return code == 18 || code == 20 || code == 21 || code == 22 || code == 25 || code == 32 ||
               code == 38 || code == 39 || code == 40 || code == 43 || code == 45 || code == 51 ||
               code == 52 || code == 53;
    case 2:
        return code == 32 || code == 38;
    case 3:
        return code == 31 || code == 32 || code == 38 || code == 44 || code == 45 ||
               code == BLKey::Up || code == BLKey::Down;
    case 4:
        return code == 17;
    default:
        return false;
    }
}

// The unmodified keys that an editor mode passes on to the editor when pressed. Other keys are
// dropped by HandleKey, so a new editor key has to be added here as well as in the editor. Mode 0
// accepts nothing, as game keys come from GameKeys.
bool IsEditorPlainKey(int mode, int code) {
    switch (mode) {
    case 1:
        return (code == 15 && Debug()) || code == 19 || code == 71 || code == 72 || code == 75 ||
               code == 76 || code == 77 || code == 79 || code == 211;
    case 2:
        return code == 211;
    case 3:
        return code == 14 || code == 28 || code == 44 || code == 45 || code == 46 || code == 57 ||
               code == 211;
    case 4:
        return code == 14 || code == 28 || code == 78;
    default:
        return false;
    }
}

} // namespace

// The range test makes this usable with any integer: a code outside 0 to 255 gives 0, the same
// answer as a key without a character.
char BLInput::KeyCharacter(int scanCode) {
    return scanCode >= 0 && scanCode < 256 ? Table().Characters[scanCode] : 0;
}

// Besides registering the object, the constructor takes a first picture of the keyboard and puts
// the mouse in the middle of the screen.
BLInput::BLInput() {
    Attach(s_pInstance, this);
    // The developer switches: nothing in the game turns them on.
    for (auto [name, flag] : {std::pair{"VELTARA_DEBUG_KEYS", &g_GameSettings.DebugKeysEnabled},
                              std::pair{"VELTARA_EDITOR_KEYS", &g_GameSettings.EditorKeysEnabled}})
        if (const char* value = std::getenv(name); value && std::string(value) == "1")
            *flag = 1;
    // Keys already down at this moment are recorded as down. The first scan then sees them as
    // held, not as newly pressed, so a key kept down while the object is created does not trigger
    // its action.
    if (Zelkor::ZKInputDevice* keyboard = ZK.Input.FindFirstDevice(0))
        if (keyboard->State)
            for (int i = 0; i < 256; ++i)
                m_KeyDown[i] =
                    (static_cast<const std::uint8_t*>(keyboard->State)[i] & 0x80) ? 1 : 0;
    // The mouse is tied to the window before it is placed.
    if (ZK.WindowHandle)
        ZK.Input.Mouse.SetBoundByWindow(ZK.WindowHandle);
    ZK.Input.Mouse.SetMousePosition(g_GameSettings.r_ScreenWidth / 2,
                                    g_GameSettings.r_ScreenHeight / 2);
}

BLInput::~BLInput() {
    Detach(s_pInstance, this);
}

// ---- What the handlers consult ----------------------------------------------------------

int BLInput::EditorMode() const {
    // Without an application this reports mode 0, which the handlers treat as normal play.
    return g_pGameApp ? g_pGameApp->m_iEditorMode : 0;
}
bool BLInput::MoviePlaying() const {
    return g_pGameApp && g_pGameApp->m_pMovie;
}
bool BLInput::LoadingScreenWaiting() const {
    return g_pGameApp && g_pGameApp->m_bLoadingScreenShown;
}
// Update lets Escape through while this holds even if input is disabled, and ShowQuitBox then
// skips the path.
bool BLInput::CameraPathPlaying() const {
    return g_pGameApp && g_pGameApp->m_pCamera && g_pGameApp->m_pCamera->IsPathRunning();
}
bool BLInput::NetworkGame() const {
    return g_pGameApp && g_pGameApp->BLNetMode > 0;
}
bool BLInput::SkirmishGame() const {
    return g_pGameApp && g_pGameApp->m_SkirmishChoice.Skirmish;
}
bool BLInput::MainMenu() const {
    return g_GameSettings.IsMainMenu != 0;
}
// Without an interface this gives 0, the state in which Escape opens or closes a menu and Enter
// does nothing.
int BLInput::InterfaceState() const {
    return g_pBLGameUI ? g_pBLGameUI->GetState() : 0;
}
bool BLInput::StatisticsWindowShown() const {
    return g_pBLGameUI && g_pBLGameUI->m_pStatisticsWindow;
}
bool BLInput::IngameMenuOpen() const {
    return g_pBLGameUI && g_pBLGameUI->m_pHUD && g_pBLGameUI->m_pHUD->m_bMenuChecked;
}
bool BLInput::ModalWindowOpen() const {
    return g_pBLGameUI && !g_pBLGameUI->m_vModalWindows.empty();
}
std::string* BLInput::FocusedEditText(int* maxLength) {
    // The input box's characters arrive as typed text (Windows-1251) through
    // the window's messages; its keys here only erase, confirm and cancel, so
    // the length allowed is the text's own.
    BLPregameInterface* pregame = g_pBLGameUI ? &g_pBLGameUI->m_Pregame : nullptr;
    // Owning an edit box is not enough; it must also be the one the GUI has active. A null result
    // tells HandleKey to treat the key as a game or editor key.
    if (!pregame || !pregame->m_pEditBox || ZK.GUI.ActiveEditBox != pregame->m_pEditBox)
        return nullptr;
    // With the limit equal to the present length, HandleKey's size test fails for any text: five
    // characters give a limit of 5, and 5 < 5 is false. A character key is therefore consumed
    // there without being added.
    if (maxLength)
        *maxLength = static_cast<int>(pregame->m_pEditBox->Text.size());
    // The caller gets the edit box's own string and edits it in place, so the pointer should be
    // used at once and not kept.
    return &pregame->m_pEditBox->Text;
}
// The clock for the digit double tap in OnKeyReleased. It stays at 0 without a timer, in which
// case two releases of the same digit count as a double tap.
float BLInput::GameTime() const {
    return g_pBLTimer ? g_pBLTimer->m_fGameTime : 0.0f;
}

// ---- Actions ----------------------------------------------------------------------------

namespace {

// The match's mouse and key handlers, for the local player (number 0).
void MatchCommand(BLGameProcess& process, BLInputCommand command) {
    // May be null. The two cases that call the player directly test it; the others go through the
    // match object and do not use it.
    BLPlayer* local = process.m_pLocalPlayer;
    switch (command) {
    case Cmd::Input_LMouse_Play:
        process.Input_LMouse_Play(0);
        break;
    case Cmd::Input_RMouse_Play:
        process.Input_RMouse_Play(0);
        break;
    case Cmd::Input_Shift_RMouse_Play:
        process.Input_Shift_RMouse_Play(0);
        break;
    case Cmd::Input_RMouse_Drag:
        process.Input_RMouse_Drag(0);
        break;
    case Cmd::OrderSelectedToCursor:
        process.OrderSelectedToCursor(0);
        break;
    case Cmd::Input_Key_LayMines:
        process.Input_Key_LayMines();
        break;
    case Cmd::Input_Key_Repair:
        process.Input_Key_Repair();
        break;
    case Cmd::Input_Key_Stasis:
        process.Input_Key_Stasis();
        break;
    case Cmd::Input_Key_Unload:
        process.Input_Key_Unload();
        break;
    case Cmd::Input_Key_P:
        process.Input_Key_P();
        break;
    case Cmd::Input_Key_Attack:
        process.Input_Key_Attack();
        break;
    case Cmd::Input_Key_D:
        process.Input_Key_D();
        break;
    case Cmd::Input_Key_G:
        process.Input_Key_G();
        break;
    case Cmd::Input_Key_Z:
        process.Input_Key_Z();
        break;
    case Cmd::Input_Key_TimeReturn:
        process.Input_Key_TimeReturn();
        break;
    case Cmd::Input_Key_SelectCommandCenter:
        process.Input_Key_SelectCommandCenter();
        break;
    case Cmd::Input_Key_N:
        process.Input_Key_N();
        break;
    case Cmd::OnKeyMoveTogether:
        if (local)
            local->ToggleUnitsMoveTogether();
        break;
    case Cmd::OnKeySpecialMode:
        if (local)
            local->SelectedUnitsSetFlag();
        break;
    default:
        break; // the operation's owner does not act on it yet
    }
}

} // namespace

// The single place where a decoded key, click or pad button becomes an action. The handlers decide
// which command applies, and this switch finds its owner and does nothing if that owner does not
// exist. The argument matters to a few commands, such as a screen number, a check point index or
// an editor key code.
void BLInput::Command(BLInputCommand command, int argument) {
    BLGameApplication* app = g_pGameApp;
    switch (command) {
    // ---- The game interface's screens and boxes ----
    case Cmd::SetScreen:
        if (g_pBLGameUI)
            g_pBLGameUI->m_Pregame.SetScreen(argument);
        break;
    case Cmd::CloseMessageBox:
        if (g_pBLGameUI)
            g_pBLGameUI->CloseMessageBox();
        break;
    case Cmd::ShowQuitMessageBox:
        if (g_pBLGameUI) {
            // The interface state is set before the box is shown, so that Escape and Enter, which
            // choose by state, find the quit question as the current one.
            g_pBLGameUI->SetState(BL_UI_CONFIRM_QUIT);
            g_pBLGameUI->ShowMessageBox(BLPregameInterface::TemplateText("HUDTxtMsgBoxQuit"), 4);
        }
        break;
    case Cmd::RequestQuit:
        if (app)
            app->m_bQuit = true;
        break;
    case Cmd::PlayClickSound:
        if (g_pBLSoundManager)
            g_pBLSoundManager->PlaySound2D(BLSoundKey(54, 13, true, 3, 0), 1.0f);
        break;
    case Cmd::DialogOk:
    case Cmd::DialogCancel:
        // Enter and Escape take the same route as a click: the dialog's button handler is called
        // with the matching button and the interface it belongs to.
        if (g_pBLGameUI) {
            BLPregameInterface& pregame = g_pBLGameUI->m_Pregame;
            BLPregameInterface::OnDialogButton(command == Cmd::DialogOk ? pregame.m_pBtnEditOk
                                                                        : pregame.m_pBtnEditCancel,
                                               &pregame);
        }
        break;
    case Cmd::QuickSave:
        if (app)
            app->QuickSave();
        break;
    case Cmd::QuickLoad:
        if (app)
            app->QuickLoad();
        break;
    case Cmd::SkipCameraPath:
        if (app)
            app->SkipCameraPath();
        break;
    case Cmd::EndIntroScroll:
        if (g_pBLGameUI)
            g_pBLGameUI->EndIntroScroll();
        break;
    case Cmd::EndFinalScroll:
        if (g_pBLGameUI)
            g_pBLGameUI->EndFinalScroll();
        break;
    case Cmd::CloseStatisticsWindow:
        if (g_pBLGameUI && g_pBLGameUI->m_pStatisticsWindow)
            g_pBLGameUI->m_pStatisticsWindow->CloseAndContinue();
        break;
    case Cmd::RequestMainMenu:
        if (app)
            app->RequestLoadLevel("mainmenu", false, false);
        break;
    case Cmd::ChangeSpeedDown:
    case Cmd::ChangeSpeedUp:
        // One step is a tenth of the speed: from 1.0 the up key asks for 1.1 and the down key for
        // 0.9. ChangeSpeed receives the wanted speed, not the difference.
        if (g_pBLTimer)
            g_pBLTimer->ChangeSpeed(
                g_pBLTimer->m_fSpeed + (command == Cmd::ChangeSpeedUp ? 0.1f : -0.1f), 10.0f);
        break;
    case Cmd::EnterGameMode:
    case Cmd::EnterWorldEditMode:
    case Cmd::EnterCameraPathMode:
    case Cmd::EnterDecalEditMode:
    case Cmd::EnterPassabilityEditMode:
    case Cmd::ToggleEditorMode:
        if (BLEditor* editor = g_pBLEditor) {
            // The default branch stands for ToggleEditorMode. A new mode added to the outer case
            // list needs its own case here, or it would toggle instead.
            switch (command) {
            case Cmd::EnterGameMode:
                editor->EnterGameMode();
                break;
            case Cmd::EnterWorldEditMode:
                editor->EnterWorldEditMode();
                break;
            case Cmd::EnterCameraPathMode:
                editor->EnterCameraPathMode();
                break;
            case Cmd::EnterDecalEditMode:
                editor->EnterDecalEditMode();
                break;
            case Cmd::EnterPassabilityEditMode:
                editor->EnterPassabilityEditMode();
                break;
            default:
                editor->ToggleEditorMode();
                break;
            }
        }
        break;
    case Cmd::SaveMissionAs:
    case Cmd::SaveSceneAs:
    case Cmd::EditorCtrlKey:
    case Cmd::EditorAltKey:
    case Cmd::EditorKey:
    case Cmd::EditorMouse:
    case Cmd::ExportUITemplateTexts:
    case Cmd::ToggleWalkableMapView:
        if (BLEditor* editor = g_pBLEditor) {
            // The last else stands for ToggleWalkableMapView, so a command added to the case list
            // above needs its own test before it. The Ctrl key call also passes whether Alt is
            // down, letting the editor give Ctrl+Alt a second meaning.
            if (command == Cmd::SaveMissionAs)
                editor->SaveMissionAs();
            else if (command == Cmd::SaveSceneAs)
                editor->SaveSceneAs();
            else if (command == Cmd::EditorCtrlKey)
                editor->OnCtrlKey(argument, m_bAlt != 0);
            else if (command == Cmd::EditorAltKey)
                editor->OnAltKey(argument);
            else if (command == Cmd::EditorKey)
                editor->OnPlainKey(argument);
            else if (command == Cmd::EditorMouse)
                editor->OnMouse(argument);
            else if (command == Cmd::ExportUITemplateTexts)
                editor->ExportUITemplateTexts();
            else
                editor->ToggleWalkableMapView();
        }
        break;
    case Cmd::OnKeyDelete:
        OnKeyDelete();
        break;
    case Cmd::TogglePause:
        TogglePause();
        break;
    case Cmd::SelectAllOwnUnits:
        SelectAllOwnUnits();
        break;
    case Cmd::OnKeyHold:
        OnKeyHold();
        break;
    case Cmd::OnKeyStop:
        OnKeyStop();
        break;
    case Cmd::OnKeyMove:
        OnKeyMove();
        break;
    case Cmd::OnKeyBackspace:
        OnKeyBackspace();
        break;
    case Cmd::CheatAddMoney:
        CheatAddMoney();
        break;
    case Cmd::CheatHealSelected:
        CheatHealSelected();
        break;
    case Cmd::CheatRaiseHealth:
    case Cmd::CheatLowerHealth:
        CheatChangeHealth(command == Cmd::CheatRaiseHealth ? 50.0f : -50.0f);
        break;
    case Cmd::ToggleDebugDraw:
        ToggleDebugDraw();
        break;
    case Cmd::DebugStrike:
        DebugStrike();
        break;
    case Cmd::DebugClickAction:
        DebugClickAction();
        break;
    case Cmd::ToggleFirstPersonCamera:
        ToggleFirstPersonCamera();
        break;
    case Cmd::RestoreStrategicCamera:
        RestoreStrategicCamera();
        break;
    case Cmd::TogglePathDebug1:
    case Cmd::TogglePathDebug2:
        TogglePathDisplay(command == Cmd::TogglePathDebug1 ? 0 : 1);
        break;
    case Cmd::ToggleUnitDebugDraw1:
        if (g_pBLAI)
            g_pBLAI->m_bUnitDebugBoxes = !g_pBLAI->m_bUnitDebugBoxes;
        break;
    case Cmd::ToggleUnitDebugDraw2:
        if (g_pBLAI)
            g_pBLAI->m_bUnitDebugRanges = !g_pBLAI->m_bUnitDebugRanges;
        break;
    case Cmd::OnMovieFinished:
        if (app)
            app->OnMovieFinished();
        break;
    case Cmd::SelectPrevCheckPoint:
    case Cmd::SelectNextCheckPoint:
        // The local player exists only while there is a match, so the match pointer is tested
        // first and the whole command drops out without one.
        if (BLPlayer* local = g_pBLGameProcess ? g_pBLGameProcess->m_pLocalPlayer : nullptr) {
            if (command == Cmd::SelectPrevCheckPoint)
                local->SelectPrevCheckPoint();
            else
                local->SelectNextCheckPoint();
        }
        break;
    case Cmd::UseCheckPoint:
    case Cmd::UseLastCheckPoint:
    case Cmd::SendSelectionToCheckPoint:
        if (BLPlayer* local = g_pBLGameProcess ? g_pBLGameProcess->m_pLocalPlayer : nullptr) {
            // The current check point serves UseLastCheckPoint and SendSelectionToCheckPoint.
            // UseCheckPoint replaces it with the one at the index in the argument, which HandleKey
            // fills with the digit pressed together with Alt.
            BLCheckPoint* point = local->m_pCurrentCheckPoint;
            if (command == Cmd::UseCheckPoint)
                point =
                    g_pBLCheckPointManager ? g_pBLCheckPointManager->GetByIndex(argument) : nullptr;
            local->SendSelectionToCheckPoint(point);
        }
        break;
    case Cmd::OpenIngameMenu:
        if (g_pBLGameUI)
            g_pBLGameUI->OpenIngameMenu();
        break;
    case Cmd::CloseIngameMenu:
        if (g_pBLGameUI)
            g_pBLGameUI->CloseIngameMenu();
        break;
    case Cmd::ShowIngameMainMenu:
        // The menu can be shown only once the HUD has been built, so the flag is tested as well as
        // the pointer.
        if (g_pBLGameUI && g_pBLGameUI->m_pHUD && g_pBLGameUI->m_pHUD->m_bBuilt)
            g_pBLGameUI->m_pHUD->ShowIngameMainMenu(true);
        break;
    case Cmd::ToggleMissionDebug:
        if (g_pBLMission)
            g_pBLMission->ToggleDebugOverlay();
        break;
    case Cmd::MissionLastOperation:
        if (g_pBLMission)
            g_pBLMission->OnDebugKey();
        break;
    default:
        // Commands not named above are offered to the match, and MatchCommand ignores those it
        // does not know. A command missing from both switches is thus dropped silently.
        if (g_pBLGameProcess)
            MatchCommand(*g_pBLGameProcess, command);
        break;
    }
}

bool BLInput::OrderUnitByHotkey(char letter) {
    BLPlayer* player = g_pBLGameProcess ? g_pBLGameProcess->m_pLocalPlayer : nullptr;
    // Selection kind 3 is a building. With any other selection the letter is refused and keeps its
    // normal meaning in GameKeys.
    if (!player || player->m_iSelectionKind != 3)
        return false;
    // The result decides whether HandleKey stops. A letter that orders nothing returns false and
    // goes on to the plain game keys.
    return player->OrderUnit(letter);
}

namespace {

// Null outside a match; the command methods below return early in that case.
BLPlayer* LocalPlayer() {
    return g_pBLGameProcess ? g_pBLGameProcess->m_pLocalPlayer : nullptr;
}

} // namespace

// Quick squads are the local player's ten hot-key groups of units; a
// building joins one only while it is the player's own (ownership state 1).
namespace {

// The kind and the size are tested before front(), which must not be called on an empty vector.
// The first selected unit speaks for the selection.
bool OwnBuildingSelected(const BLPlayer& player) {
    return player.m_iSelectionKind == 3 && !player.m_SelectedUnits.empty() &&
           player.m_SelectedUnits.front()->GetOwnership() == BLOwnership::LocalCounted;
}

} // namespace

// Returns whether the digit was used. A false result sends HandleKey on to its other Ctrl keys,
// whose codes start at 12 and so cannot match a digit key's code of 2 to 11.
bool BLInput::AssignQuickSquad(int digit) {
    BLPlayer* player = LocalPlayer();
    if (!player || digit < 0 || digit > 9)
        return false;
    // Kind 0, a selection of units, passes directly; any other kind passes only as the player's
    // own building.
    if (player->m_iSelectionKind != 0 && !OwnBuildingSelected(*player))
        return false;
    player->AssignHotkeyGroup(digit);
    return true;
}

void BLInput::AddToQuickSquad(int digit) {
    BLPlayer* player = LocalPlayer();
    if (!player || digit < 0 || digit > 9)
        return;
    // Units join those already in the group, while a building goes through the same assignment as
    // with Ctrl.
    if (player->m_iSelectionKind == 0)
        player->AddToHotkeyGroup(digit);
    else if (OwnBuildingSelected(*player))
        player->AssignHotkeyGroup(digit);
}

void BLInput::SelectQuickSquad(int digit) {
    BLPlayer* player = LocalPlayer();
    // The range test on the digit has to stand before the group lookup, since it guards the array
    // index. An empty group leaves the present selection alone.
    if (!player || !g_pBLSelection || !g_pBLSelection->m_bEnabled || digit < 0 || digit > 9 ||
        player->m_HotkeyGroups[digit].empty())
        return;
    // The units are not selected here. The group number, mode 5 and the finished flag are left in
    // the selection object, the same flag that releasing the left mouse button sets.
    g_pBLSelection->m_iHotkeyGroup = digit;
    g_pBLSelection->m_iMode = 5;
    g_pBLSelection->m_bFrameDone = true;
}

// The answer to a double tap of a digit: the camera jumps to the first unit of the group, then the
// group is selected again. Without a camera the selection still takes place.
void BLInput::FocusQuickSquad(int digit) {
    BLPlayer* player = LocalPlayer();
    if (!player || !g_pBLSelection || !g_pBLSelection->m_bEnabled || digit < 0 || digit > 9 ||
        player->m_HotkeyGroups[digit].empty())
        return;
    if (BLCamera* camera = g_pGameApp ? g_pGameApp->m_pCamera : nullptr)
        camera->JumpTo(player->m_HotkeyGroups[digit].front()->GetPosition());
    SelectQuickSquad(digit);
}

// ---- The player's commands ----------------------------------------------------------------

void BLInput::OnKeyDelete() {
    // Decides unit by unit what deleting means: debug play kills whatever is selected, otherwise
    // riflemen of the ChineseInfantry type blow themselves up and buildings are sold. Units that
    // fit neither case are left alone.
    BLPlayer* player = LocalPlayer();
    if (!player)
        return;
    // Selling or blowing up takes units out of the selection: walk a copy.
    const std::vector<BLUnit*> selected = player->m_SelectedUnits;
    for (BLUnit* unit : selected) {
        // This comes before the ownership test, so in debug play the key also works on selected
        // units that are not the player's own. A network game falls through to the normal rules.
        if (Debug() && !NetworkGame()) {
            unit->SetHealth(0.0f);
            continue;
        }
        // Outside debug play the player's own counted units are the only ones that may be given
        // up.
        if (unit->GetOwnership() != BLOwnership::LocalCounted)
            continue;
        if (unit->IsType(BLUnitTypeId::ChineseInfantry))
            SelfDestruct(unit);
        else if (unit->m_iUnitKind == BLUnitKind::Building && unit->m_pPlayer == player &&
                 !unit->IsType(BLUnitTypeId::RussianCC) && !unit->IsType(BLUnitTypeId::ChineseCC))
            SellBuilding(unit); // never the command centres
    }
}

void BLInput::SellBuilding(BLUnit* unit) {
    // The unit kind alone does not prove the class, so the cast is checked and a unit of another
    // class is left as it is.
    if (auto* building = dynamic_cast<BLBuildingUnit*>(unit))
        building->Sell();
}

void BLInput::SelfDestruct(BLUnit* unit) {
    if (auto* rifleman = dynamic_cast<BLChineseInfantry*>(unit))
        rifleman->SelfDestruct();
}

void BLInput::TogglePause() {
    // During a movie the pause keys end the movie and do not touch the match.
    if (MoviePlaying()) {
        if (g_pGameApp)
            g_pGameApp->OnMovieFinished();
        return;
    }
    // A pause is refused in the main menu and while a modal window or the in-game menu is open, so
    // the key cannot resume a match behind them.
    if (MainMenu() || ModalWindowOpen() || IngameMenuOpen() || !g_pBLGameProcess)
        return;
    g_pBLGameProcess->SetPaused(!g_pBLGameProcess->IsPaused());
}

void BLInput::SelectAllOwnUnits() {
    BLPlayer* player = LocalPlayer();
    if (!player || !g_pBLSelection || !g_pGameApp)
        return;
    // The old selection goes first, so the result is made up of the units found below. It is
    // cleared even when the player has no side and the method stops there.
    g_pBLSelection->DeselectAll(false);
    // A negative side means none, and must be caught before it is used to look up a side's units.
    const int side = player->m_iCombatSide;
    if (side < 0)
        return;
    for (auto it = g_pGameApp->GetSideUnitsBegin(side); it != g_pGameApp->GetSideUnitsEnd(side);
         ++it) {
        BLUnit* unit = *it;
        // Dying units, units that cannot be targeted and units that are not the player's own are
        // passed over. From a squad just the leader is handed to the selection.
        if (unit->IsTargetable() && unit->GetOwnership() == BLOwnership::LocalCounted &&
            unit->m_iUnitState != BLUnitState::Die && unit->IsSquadLeader())
            g_pBLSelection->SelectUnit(unit);
    }
}

void BLInput::OnKeyHold() {
    BLPlayer* player = LocalPlayer();
    // Holding applies to a selection of units (kind 0) with at least one member. With a building
    // selected the key does nothing.
    if (!player || player->m_iSelectionKind != 0 || player->m_SelectedUnits.empty())
        return;
    // The hold key calls StopSelectedUnits and marks the defence button, while the stop key below
    // clears the orders and marks nothing. The two player methods are not interchangeable.
    player->StopSelectedUnits();
    if (g_pBLGameUI) {
        g_pBLGameUI->ResetCursor();
        g_pBLGameUI->MarkDefenseButton();
    }
}

void BLInput::OnKeyStop() {
    BLPlayer* player = LocalPlayer();
    if (!player || player->m_iSelectionKind != 0 || player->m_SelectedUnits.empty())
        return;
    player->ClearSelectedUnitsOrders();
    if (g_pBLGameUI)
        g_pBLGameUI->ResetCursor();
}

void BLInput::OnKeyMove() {
    BLPlayer* player = LocalPlayer();
    if (!player)
        return;
    // No order is given here. The key switches the player to the move command and changes the
    // cursor to show it.
    player->m_iCommandMode = BLCommandMode::Move;
    if (g_pBLGameUI)
        g_pBLGameUI->ShowMoveCursor();
}

void BLInput::OnKeyBackspace() {
    // Cheats would put the peers of a network game out of step.
    if (!Debug() || NetworkGame())
        return;
    if (BLPlayer* player = LocalPlayer()) {
        // Adds straight to the player's stock: 500 minerals become 10500, together with 20 food.
        player->m_iMinerals += 10000;
        player->AddFood(20);
    }
}

void BLInput::CheatAddMoney() {
    if (!Debug() || NetworkGame())
        return;
    BLPlayer* player = LocalPlayer();
    if (!player)
        return;
    player->m_iMinerals += 10000;
    // Ctrl is already held to get here, so Alt makes it a three-key combination that also pays
    // player number 1. The local player is number 0.
    if (m_bAlt && g_pBLGameProcess)
        if (BLPlayer* second = g_pBLGameProcess->GetPlayer(1))
            second->AddMinerals(10000);
}

void BLInput::CheatHealSelected() {
    BLPlayer* player = LocalPlayer();
    if (!Debug() || NetworkGame() || !player)
        return;
    // The loop walks a copy because a change of health may alter the selection while it is being
    // read.
    for (BLUnit* unit : std::vector<BLUnit*>(player->m_SelectedUnits)) {
        unit->SetHealth(10000.0f);
        unit->SetMaxHealth(10000.0f);
        unit->SetManaRegenSpeed(100.0f);
    }
}

void BLInput::CheatChangeHealth(float amount) {
    BLPlayer* player = LocalPlayer();
    if (!Debug() || NetworkGame() || !player)
        return;
    // The amount is 50 or -50 and is added to the present health: a unit at 120 is set to 70 by
    // the lowering key, and one at 30 is passed -20. The copy keeps the loop valid if a unit
    // leaves the selection through this.
    for (BLUnit* unit : std::vector<BLUnit*>(player->m_SelectedUnits))
        unit->SetHealth(unit->m_fHealth + amount);
}

void BLInput::ToggleDebugDraw() {
    if (!g_pGameApp)
        return;
    // Alt gives the same key an unrelated second job: it restarts the sound and leaves the drawing
    // of units as it was.
    if (m_bAlt)
        g_pGameApp->ReinitSound();
    else
        g_pGameApp->m_bDrawUnits = !g_pGameApp->m_bDrawUnits;
}

void BLInput::ScrollCamera(int scanCode) {
    BLCamera* camera = g_pGameApp ? g_pGameApp->m_pCamera : nullptr;
    if (!camera)
        return;
    // The real frame time is used, so scrolling also works while the game is paused. Without a
    // timer each call counts as one tick.
    const float ticks = g_pBLTimer ? g_pBLTimer->m_fFrameTicks : 1.0f;
    if (scanCode == BLKey::Left)
        camera->MoveLeft(ticks);
    else if (scanCode == BLKey::Right)
        camera->MoveRight(ticks);
    else if (scanCode == BLKey::Up)
        camera->MoveForward(ticks);
    else if (scanCode == BLKey::Down)
        camera->MoveBackward(ticks);
}

// ---- Keyboard -----------------------------------------------------------------------------

void BLInput::Update(Zelkor::ZKInputDevice* device) {
    // Called once for every input device: the pad is read with the keyboard
    // only, so that it is read once per frame (a second read would lose its
    // press edges and move the cursor and camera twice).
    if (!device || device->Kind != 0 || !device->State)
        return;
    // A result of 0 means the pad was read. Another result skips the pad for this frame.
    if (BLGamepad::ReadState(0, &m_Gamepad) == 0)
        HandleGamepad();
    const auto* state = static_cast<const std::uint8_t*>(device->State);
    // The device state is one byte per scan code, and the top bit tells whether the key is down.
    auto down = [state](int code) { return (state[code] & 0x80) != 0; };
    // The modifier flags must be set before the scan below, because the key handlers test them.
    // The mouse handlers use the same flags.
    if (m_bEnabled) {
        m_bCtrl = down(BLKey::LeftCtrl) || down(BLKey::RightCtrl);
        m_bAlt = down(BLKey::LeftAlt) || down(BLKey::RightAlt);
        m_bShift = down(BLKey::LeftShift) || down(BLKey::RightShift);
    } else {
        // Clearing the flags while input is off keeps a modifier from appearing stuck if it is
        // released during that time.
        m_bCtrl = m_bAlt = m_bShift = 0;
    }
    // What is scanned: only Escape during a movie, nothing while the loading
    // screen waits, everything but the modifiers while enabled, and Escape
    // alone while a camera path plays with input off.
    bool escapeOnly = false, all = false;
    // The order of the tests matters: a movie comes first, so Escape can end it whether or not
    // input is enabled. The empty branch is deliberate; while the loading screen waits both flags
    // stay false and no key is handled.
    if (MoviePlaying())
        escapeOnly = true;
    else if (m_bEnabled && LoadingScreenWaiting())
        ;
    else if (m_bEnabled)
        all = true;
    else if (CameraPathPlaying())
        escapeOnly = true;
    // Compares a key with its state at the last scan and calls one of three handlers: down twice
    // is held, newly down is pressed, newly up is released. A key that is not scanned keeps its
    // old state, so one pressed during the loading screen and still down afterwards is handled as
    // a fresh press.
    auto scan = [&](int code) {
        const bool now = down(code), before = m_KeyDown[code] != 0;
        if (now && before)
            OnKeyHeld(code);
        else if (now)
            HandleKey(code);
        else if (before)
            OnKeyReleased(code);
        // Stored after the handler has run, and for the scanned keys only.
        m_KeyDown[code] = now ? 1 : 0;
    };
    if (escapeOnly)
        scan(BLKey::Escape);
    else if (all)
        for (int code = 0; code < 256; ++code)
            if (!IsModifier(code))
                scan(code);
    // Other code reads the held modifier keys themselves.
    for (int code : {BLKey::LeftCtrl, BLKey::RightCtrl, BLKey::LeftAlt, BLKey::RightAlt,
                     BLKey::LeftShift, BLKey::RightShift})
        m_KeyDown[code] = m_bEnabled && down(code) ? 1 : 0;
}

// Handles a new key press in a fixed order: edit box, Ctrl, Alt, Shift, then the unmodified keys
// of the editor or the game. The three modifier blocks do not exclude each other, so Ctrl+Alt with
// a digit can both assign a group and use a check point.
void BLInput::HandleKey(int code) {
    // A focused edit box takes every key.
    int maxLength = 0;
    if (std::string* text = FocusedEditText(&maxLength)) {
        const char c = KeyCharacter(code);
        if (c != 0) {
            if (int(text->size()) < maxLength)
                text->push_back(m_bShift && c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c);
        } else if (code == BLKey::Backspace) {
            if (!text->empty())
                text->pop_back();
        } else if (code == BLKey::Enter) {
            Command(Cmd::DialogOk);
        } else if (code == BLKey::Escape) {
            Command(Cmd::DialogCancel);
        }
        // This return covers unknown keys too, so typing in the box cannot give orders in the
        // match behind it.
        return;
    }
    const int mode = EditorMode();
    const bool game = mode == 0;
    const int digit = DigitOf(code);
    // Cheats would put the peers of a network game out of step.
    const bool cheat = Debug() && !NetworkGame();

    // The first switch holds the combinations that work in any mode. The code after it adds the
    // editor's or the game's own.
    if (m_bCtrl) {
        switch (code) {
        case 13:
            if (EditorKeys())
                Command(Cmd::ToggleEditorMode);
            break;
        case 19:
            if (cheat)
                Command(Cmd::ToggleDebugDraw);
            break;
        case 23:
            if (cheat)
                Command(Cmd::DebugStrike);
            break;
        case 30:
            Command(Cmd::SelectAllOwnUnits);
            break;
        // In an editor mode the map view needs no cheat rights; in play it does.
        case 37:
            if (cheat || !game)
                Command(Cmd::ToggleWalkableMapView);
            break;
        case 47:
        case 48:
        case 49:
        case 50:
            if (cheat || !game) {
                static constexpr Cmd toggles[] = {Cmd::ToggleUnitDebugDraw1,
                                                  Cmd::ToggleUnitDebugDraw2, Cmd::TogglePathDebug1,
                                                  Cmd::TogglePathDebug2};
                // The table follows the order of the four codes: 47 gives the first entry, and 49
                // gives index 2, the first path display.
                Command(toggles[code - 47]);
            }
            break;
        case 59:
        case 60:
        case 62:
        case 63:
        case 64:
            if (EditorKeys()) {
                // Code 61 has no case above, so the last branch is reached by code 64 alone.
                const Cmd enter = code == 59   ? Cmd::EnterGameMode
                                  : code == 60 ? Cmd::EnterWorldEditMode
                                  : code == 62 ? Cmd::EnterCameraPathMode
                                  : code == 63 ? Cmd::EnterDecalEditMode
                                               : Cmd::EnterPassabilityEditMode;
                Command(enter);
            }
            break;
        default:
            break;
        }
        if (!game) {
            if (code == 16)
                Command(Cmd::SaveMissionAs);
            else if (code == 31 && mode != 3)
                Command(Cmd::SaveSceneAs);
            // The filter decides which combinations the editor sees on a press. OnKeyHeld repeats
            // Ctrl keys in mode 2 without this filter.
            if (IsEditorCtrlKey(mode, code))
                Command(Cmd::EditorCtrlKey, code);
        } else if (!(digit >= 0 && AssignQuickSquad(digit))) {
            // Reached when the key is not a digit or the digit could not be assigned.
            switch (code) {
            case 12:
                if (cheat)
                    Command(Cmd::ToggleMissionDebug);
                break;
            case 14:
                if (cheat)
                    Command(Cmd::MissionLastOperation);
                break;
            case 15:
                if (cheat)
                    Command(Cmd::RestoreStrategicCamera);
                break;
            case 24:
                // Skirmish and network games do not open the in-game menu with this key.
                if (!SkirmishGame() && !NetworkGame())
                    Command(Cmd::OpenIngameMenu);
                break;
            case 25:
                if (cheat)
                    Command(Cmd::CheatAddMoney);
                break;
            case 38:
                // Writing the interface texts out is a developer's tool.
                if (EditorKeys())
                    Command(Cmd::ExportUITemplateTexts);
                break;
            case 199:
                if (cheat)
                    Command(Cmd::CheatRaiseHealth);
                break;
            case 211:
                if (cheat)
                    Command(Cmd::CheatLowerHealth);
                break;
            default:
                break;
            }
        }
    }
    if (m_bAlt) {
        // In play Alt with a digit sends the selection to the check point of that index; in editor
        // mode 1 the key goes to the editor unfiltered.
        if (game && digit >= 0)
            Command(Cmd::UseCheckPoint, digit);
        else if (mode == 1)
            Command(Cmd::EditorAltKey, code);
    }
    if (m_bShift && game && digit >= 0)
        AddToQuickSquad(digit);
    // A key pressed with a modifier stops here even if no block used it, so a combination without
    // a meaning does not fall back to the plain key.
    if (m_bCtrl || m_bAlt || m_bShift)
        return;

    if (!game) {
        if (IsEditorPlainKey(mode, code))
            Command(Cmd::EditorKey, code);
        return;
    }
    const char c = KeyCharacter(code);
    // A selected building has the first claim on letters. Code 16 is offered as 'Q', and if a unit
    // is ordered the mines on the same key are not laid. A refused letter continues below.
    if (c >= 'a' && c <= 'z' && OrderUnitByHotkey(char(c - 'a' + 'A')))
        return;
    // There is no return because none is needed: the digit codes 2 to 11 match none of the tests
    // below and are not in GameKeys.
    if (digit >= 0)
        SelectQuickSquad(digit);
    if (code == BLKey::Escape) {
        ShowQuitBox();
        return;
    }
    if (code == BLKey::Enter) {
        ReturnToMainMenu();
        return;
    }
    // Saving and loading are left out of a network game, yet the keys still end here.
    if (code == BLKey::F5 || code == BLKey::F9) {
        if (!NetworkGame())
            Command(code == BLKey::F5 ? Cmd::QuickSave : Cmd::QuickLoad);
        return;
    }
    for (const GameKey& key : GameKeys)
        if (key.Code == code) {
            if (!key.Cheat || cheat)
                Command(key.Action);
            return;
        }
}

// Runs on each scan after the first while a key stays down, so its commands repeat frame by frame.
// The first scan of a press goes to HandleKey, which means the arrow keys start to scroll one scan
// later.
void BLInput::OnKeyHeld(int code) {
    const int mode = EditorMode();
    const bool arrow =
        code == BLKey::Left || code == BLKey::Right || code == BLKey::Up || code == BLKey::Down;
    if (m_bAlt && mode == 1)
        Command(Cmd::EditorAltKey, code);
    // Shift with an arrow goes to the editor in any editor mode, while arrows without a modifier
    // reach it in mode 2 only.
    if (m_bShift && mode != 0 && arrow)
        Command(Cmd::EditorKey, code);
    if (m_bCtrl && mode == 2)
        Command(Cmd::EditorCtrlKey, code);
    if (m_bCtrl || m_bAlt || m_bShift)
        return;
    if (mode == 0 && !MainMenu() && arrow)
        ScrollCamera(code);
    else if (mode == 2 && arrow)
        Command(Cmd::EditorKey, code);
}

// Detects the double tap of a digit. Releases of code 4 at 10.0 and 10.5 seconds are 0.5 apart, so
// the camera goes to group 3; at 10.7 the second release would only start a new count.
void BLInput::OnKeyReleased(int code) {
    const int digit = DigitOf(code);
    if (EditorMode() != 0 || m_bCtrl || m_bAlt || m_bShift || digit < 0) {
        // Releasing another key, or holding a modifier, breaks the double tap. Zero serves as
        // "none" because no digit key has code 0.
        m_LastDigitKey = 0;
        return;
    }
    const float now = GameTime();
    if (m_LastDigitKey == code && now - m_fLastDigitTime <= 0.6f)
        FocusQuickSquad(digit);
    // Remembered after a double tap as well, so a third quick release moves the camera again.
    m_LastDigitKey = std::uint8_t(code);
    m_fLastDigitTime = now;
}

void BLInput::ShowQuitBox() {
    // The answer to Escape, from the most pressing situation to the least: a movie, the statistics
    // window, a running camera path, then the interface state. The first three return early and so
    // make no click sound.
    if (MoviePlaying()) {
        Command(Cmd::OnMovieFinished);
        return;
    }
    if (StatisticsWindowShown())
        return;
    if (CameraPathPlaying()) {
        Command(Cmd::SkipCameraPath);
        return;
    }
    const int state = InterfaceState();
    switch (state) {
    // These states leave the interface unchanged and go straight to the click sound.
    case 3:
    case 4:
    case 5:
    case 6:
    case 22:
    case 27:
        break;
    case 1:
    case 2:
    case 19:
        Command(Cmd::SetScreen, 0);
        Command(Cmd::CloseMessageBox);
        break;
    case 28:
        Command(Cmd::EndIntroScroll);
        break;
    case 29:
        Command(Cmd::EndFinalScroll);
        break;
    case 0:
        // In state 0 the key asks to quit from the main menu; in a level it closes the in-game
        // menu if open and shows it otherwise.
        if (MainMenu())
            Command(Cmd::ShowQuitMessageBox);
        else if (IngameMenuOpen())
            Command(Cmd::CloseIngameMenu);
        else
            Command(Cmd::ShowIngameMainMenu);
        break;
    default:
        if (MainMenu()) {
            // Picks the screen to go back to: state 14 returns to screen 10, state 17 to screen
            // 12, and another state such as 8 to screen 0. Outside the main menu nothing but the
            // sound follows.
            const int screen = state >= 13 && state <= 15   ? 10
                               : state >= 16 && state <= 18 ? 12
                                                            : 0;
            Command(Cmd::SetScreen, screen);
            Command(Cmd::CloseMessageBox);
        }
        break;
    }
    Command(Cmd::PlayClickSound);
}

void BLInput::ReturnToMainMenu() {
    // A modal window takes Enter, so the state below it is not confirmed by the same press.
    if (ModalWindowOpen()) {
        Command(Cmd::CloseStatisticsWindow);
        return;
    }
    // Enter confirms the states that Escape cancels: state 1 goes to the main menu, states 2 and
    // 19 quit the application.
    switch (InterfaceState()) {
    case 1:
        Command(Cmd::RequestMainMenu);
        break;
    case 2:
    case 19:
        Command(Cmd::RequestQuit);
        break;
    case 28:
        Command(Cmd::EndIntroScroll);
        break;
    default:
        break;
    }
}

// ---- Mouse --------------------------------------------------------------------------------

void BLInput::UpdateMouse() {
    const D3DXVECTOR3& mouse = ZK.Input.Mouse.GetMousePosition();
    // The engine mouse is read in window coordinates, the same as the pick
    // below: the system's screen position would be off by the window's place.
    m_vMousePosition = D3DXVECTOR3(mouse.x, mouse.y, 0.0f);
    // The wheel position is kept in the z coordinate of the mouse, as a running value whose change
    // is worked out below.
    m_fWheel = mouse.z;
    D3DXVECTOR3 ground;
    // If the cursor meets no ground, the point is set to FLT_MAX in all three coordinates, so code
    // that uses it can tell that there is none.
    if (BL_Util::ScreenToGroundPlane(int(mouse.x), int(mouse.y), 60000.0f, ground))
        m_vGroundPoint = ground;
    else
        m_vGroundPoint = D3DXVECTOR3(FLT_MAX, FLT_MAX, FLT_MAX);
    // Orders take the minimap's point while the mouse is over the map.
    const BLMiniMap* map = g_pBLGameUI ? g_pBLGameUI->m_pMiniMap : nullptr;
    // The comparison is strict: a cursor exactly on the map's edge is outside. Without a minimap
    // the flag is false.
    m_bMouseOverMiniMap = map && map->m_fLeft < m_vMousePosition.x &&
                          m_vMousePosition.x < map->m_fRight && map->m_fTop < m_vMousePosition.y &&
                          m_vMousePosition.y < map->m_fBottom;
    // Previous minus present, so a growing wheel value gives a negative change: from 120 to 240 is
    // -120. A jump of more than 1000 in one frame, such as 1200 back to 0, is taken as no
    // movement.
    m_fWheelDelta = m_fPrevWheel - m_fWheel;
    if (std::fabs(m_fWheelDelta) > 1000.0f)
        m_fWheelDelta = 0.0f;
    if (m_bEnabled) {
        for (int button = 0; button < 3; ++button) {
            // The same comparison as for keys: the button's state now against the stored one
            // chooses pressed, held or released.
            const bool now = ZK.Input.Mouse.GetMouseButton(button);
            const bool before = m_ButtonDown[button] != 0;
            if (now && before)
                OnMouseButtonHeld(button);
            else if (now)
                OnMouseButtonDown(button);
            else if (before)
                OnMouseButtonUp(button);
            m_ButtonDown[button] = now ? 1 : 0;
        }
        if (m_fWheelDelta != 0.0f)
            OnMouseWheel();
    }
    // The previous values are stored after the handlers, which can therefore still compare the
    // present position with the last frame's.
    m_fPrevMouseX = m_vMousePosition.x;
    m_fPrevMouseY = m_vMousePosition.y;
    m_fPrevWheel = m_fWheel;
    // The flag makes one double click act once, even if it is reported over several frames, and is
    // cleared when the report ends. Mode 4 is the selection's own mode, not the editor's; it is
    // set before the imitated release, which marks the frame as finished.
    if (ZK.Input.Mouse.GetMouseDblClick()) {
        if (!m_bDoubleClickHandled) {
            if (g_pBLSelection)
                g_pBLSelection->m_iMode = 4;
            OnMouseButtonUp(0);
            m_bDoubleClickHandled = true;
        }
    } else {
        m_bDoubleClickHandled = false;
    }
}

bool BLInput::MiniMapTakes(bool held) {
    // The map is asked with held set to false for a new press and true while dragging or
    // releasing. A true answer means the map has used the mouse, and the left button handlers then
    // stop.
    BLMiniMap* map = g_pBLGameUI ? g_pBLGameUI->m_pMiniMap : nullptr;
    return map && map->IsPointInside(m_vMousePosition, held);
}

void BLInput::OnMouseButtonDown(int button) {
    const int mode = EditorMode();
    // The main menu's clicks do not belong to the world. An editor mode over the main menu level
    // still receives them.
    if (MainMenu() && mode == 0)
        return;
    if (button == 0) {
        // The minimap is asked before the selection frame is started, so a click on the map does
        // not begin a frame in the world under it.
        if (!MainMenu() && MiniMapTakes(false))
            return;
        if (g_pBLSelection && g_pBLSelection->m_bEnabled) {
            g_pBLSelection->BeginFrame(m_vMousePosition);
            g_pBLSelection->m_bFrameActive = true;
        }
        // Ctrl asks for selection mode 1, except in editor mode 4, which leaves the mode
        // unchanged. Shift is tested afterwards, so with both keys down mode 2 remains.
        if (m_bCtrl && g_pBLSelection)
            g_pBLSelection->m_iMode = mode == 4 ? g_pBLSelection->m_iMode : 1;
        if (m_bShift && g_pBLSelection)
            g_pBLSelection->m_iMode = 2;
        // With a modifier the click concerns the selection alone and gives no play command; editor
        // mode 4 is the exception and is told about it.
        if (m_bCtrl || m_bAlt || m_bShift) {
            if (mode == 4)
                Command(Cmd::EditorMouse, button);
            return;
        }
        if (mode == 0)
            Command(Cmd::Input_LMouse_Play);
        else
            Command(Cmd::EditorMouse, button);
    } else if (button == 1) {
        // The first matching branch wins, so Ctrl+Shift in play counts as Ctrl. Without debug keys
        // that branch does nothing, and the click does not turn into an ordinary order.
        if (m_bCtrl && mode == 0) {
            if (Debug())
                Command(Cmd::DebugClickAction);
        } else if (m_bAlt && mode == 1) {
            Command(Cmd::EditorMouse, button);
        } else if (m_bShift && mode == 0) {
            Command(Cmd::Input_Shift_RMouse_Play);
        } else if (!m_bCtrl && !m_bAlt && !m_bShift) {
            Command(mode == 0 ? Cmd::Input_RMouse_Play : Cmd::EditorMouse, button);
        }
    }
}

void BLInput::OnMouseButtonHeld(int button) {
    const int mode = EditorMode();
    if (MainMenu() && mode == 0)
        return;
    if (button == 0) {
        if (!MainMenu() && MiniMapTakes(true))
            return;
        // The frame's far corner follows the cursor while the button is down; the near corner was
        // set by BeginFrame on the press.
        if (g_pBLSelection && g_pBLSelection->m_bEnabled)
            g_pBLSelection->m_vFrameEnd = m_vMousePosition;
        if (mode == 4) // the walkable-map window's second corner
            Command(Cmd::EditorMouse, button | BLEditor::EditorMouseHeld);
    } else if (button == 1) {
        // Sent on each update while the right button stays down, starting with the one after the
        // press.
        if (mode == 0)
            Command(Cmd::Input_RMouse_Drag);
        else if (mode == 1)
            Command(Cmd::EditorMouse, button | BLEditor::EditorMouseHeld);
    }
}

void BLInput::OnMouseButtonUp(int button) {
    const int mode = EditorMode();
    if (MainMenu() && mode == 0)
        return;
    if (button == 0) {
        if (!MainMenu() && MiniMapTakes(true))
            return;
        if (g_pBLSelection && g_pBLSelection->m_bEnabled) {
            // The last corner is stored before the frame is marked as finished, so the selection
            // works with the position at release.
            g_pBLSelection->m_vFrameEnd = m_vMousePosition;
            g_pBLSelection->m_bFrameActive = false;
            g_pBLSelection->m_bFrameDone = true;
        }
    } else if (button == 1) {
        if (g_GameSettings.g_UnitsDirectionEnable)
            Command(Cmd::OrderSelectedToCursor);
        if (mode == 1)
            Command(Cmd::EditorMouse, button | BLEditor::EditorMouseUp);
    }
}

void BLInput::OnMouseWheel() {
    const int mode = EditorMode();
    // The wheel is passed as button 3, the number after the three real buttons 0 to 2. The editor
    // gets no amount with it; that stands in m_fWheelDelta.
    if ((m_bAlt && (mode == 1 || mode == 2)) || (m_bShift && (mode == 1 || mode == 4)))
        Command(Cmd::EditorMouse, 3);
    // Without modifiers the wheel belongs to the strategic camera.
}

// ---- Game pad -----------------------------------------------------------------------------

bool BLInput::CheckPointModeOn() const {
    const BLPlayer* local = g_pBLGameProcess ? g_pBLGameProcess->m_pLocalPlayer : nullptr;
    // Tells whether the right shoulder button sends the selection to a check point or acts as the
    // right mouse button.
    return local && local->m_bCheckPointPanel;
}
bool BLInput::CanStopSelection() const {
    return false;
}

// Turns the pad into the same calls the keyboard and mouse make, so selection and orders follow
// one path. The sticks move the cursor and the camera directly.
void BLInput::HandleGamepad() {
    if (EditorMode() != 0 || !m_Gamepad.m_bConnected)
        return;
    const BLGamepadState& pad = m_Gamepad;
    const std::uint16_t buttons = pad.m_Gamepad.wButtons;
    BLCamera* camera = g_pGameApp ? g_pGameApp->m_pCamera : nullptr;
    // Null for another kind of camera. The D-pad works with any camera, but zooming, turning and
    // the edge correction need this one.
    auto* strategic = dynamic_cast<BLStrategicCamera*>(camera);
    // The cursor, zoom and turning follow the game's time; the D-pad scrolls
    // with real time, so it still works while the game is paused.
    const float t = g_pBLTimer ? g_pBLTimer->m_fScaledFrameTicks : 1.0f;
    const float T = g_pBLTimer ? g_pBLTimer->m_fFrameTicks : 1.0f;

    // m_wPressed holds the buttons that went down since the last read, so holding a button does
    // not step on through the check points. X wins if both are pressed.
    if (pad.m_wPressed & XINPUT_GAMEPAD_X)
        Command(Cmd::SelectPrevCheckPoint);
    else if (pad.m_wPressed & XINPUT_GAMEPAD_Y)
        Command(Cmd::SelectNextCheckPoint);
    // Returning here keeps the same press from also counting as a right click further down.
    if ((pad.m_wPressed & XINPUT_GAMEPAD_RIGHT_SHOULDER) && CheckPointModeOn()) {
        Command(Cmd::SendSelectionToCheckPoint);
        return;
    }
    if (camera) {
        if (buttons & XINPUT_GAMEPAD_DPAD_UP)
            camera->MoveForward(T);
        if (buttons & XINPUT_GAMEPAD_DPAD_DOWN)
            camera->MoveBackward(T);
        if (buttons & XINPUT_GAMEPAD_DPAD_LEFT)
            camera->MoveLeft(T);
        if (buttons & XINPUT_GAMEPAD_DPAD_RIGHT)
            camera->MoveRight(T);
    }

    // The division is between integers, so the left trigger raises the cursor speed in eight
    // steps: 0 gives 1, 64 gives 3 and the full 255 gives 8.
    const float speed = float(pad.m_Gamepad.bLeftTrigger / 32 + 1);
    const D3DXVECTOR3& cursor = ZK.Input.Mouse.GetMousePosition();
    if (pad.m_fLeftX != 0.0f || pad.m_fLeftY != 0.0f) {
        // With the trigger released, one tick and the stick fully to the right, the cursor moves 3
        // pixels. Both coordinates are worked out before the mouse is moved, as cursor is a
        // reference to its position.
        const float x = cursor.x + 3.0f * speed * t * pad.m_fLeftX;
        // Subtracted because screen coordinates grow downwards while the stick's value grows
        // upwards.
        const float y = cursor.y - 3.0f * speed * t * pad.m_fLeftY;
        ZK.Input.Mouse.SetMousePosition(int(x), int(y));
        m_bPadDrivesCursor = true;
    } else if (m_bPadDrivesCursor) {
        if (strategic) {
            // Out of the scrolling margin, so that the camera stops with the stick.
            const float m = strategic->m_fEdgeMargin;
            float x = cursor.x, y = cursor.y;
            // With a margin of 10 and a right bound of 800, a cursor left at 4 moves to 11 and one
            // at 795 moves to 789, one pixel inside the margin in both cases.
            if (x <= m)
                x = m + 1.0f;
            else if (x >= strategic->m_fRightBound - m)
                x = strategic->m_fRightBound - m - 1.0f;
            if (y <= m)
                y = m + 1.0f;
            else if (y >= strategic->m_fBottomBound - m)
                y = strategic->m_fBottomBound - m - 1.0f;
            ZK.Input.Mouse.SetMousePosition(int(x), int(y));
        }
        // The correction is made once, when the stick comes to rest. Afterwards a cursor moved to
        // the edge by the mouse stays there and can scroll.
        m_bPadDrivesCursor = false;
    }

    // The left shoulder acts as the left mouse button. It needs the previous state as well as the
    // present one, because held and released have to be told apart from a new press to draw a
    // selection frame.
    const bool leftNow = (buttons & XINPUT_GAMEPAD_LEFT_SHOULDER) != 0;
    const bool leftBefore = (m_wPadButtonsBefore & XINPUT_GAMEPAD_LEFT_SHOULDER) != 0;
    if (leftNow && leftBefore)
        OnMouseButtonHeld(0);
    else if (leftNow)
        OnMouseButtonDown(0);
    else if (leftBefore)
        OnMouseButtonUp(0);
    // The right shoulder gives the press of a right click, without the held and released calls.
    if (pad.m_wPressed & XINPUT_GAMEPAD_RIGHT_SHOULDER)
        OnMouseButtonDown(1);

    if (strategic) {
        // The right trigger changes what the right stick does: while it is pulled, up and down
        // zoom, faster the further it is pulled, and turning is off.
        if (pad.m_Gamepad.bRightTrigger > 0) {
            strategic->Zoom(float(pad.m_Gamepad.bRightTrigger) * pad.m_fRightY, t);
            // Place follows each change so that the camera takes up its new position in the same
            // frame.
            strategic->Place();
        } else {
            if (pad.m_fRightX != 0.0f) {
                // The factors 1.4 and 0.8 multiply to 1.12, so a fully deflected stick turns by
                // 1.12 times the camera's angle speed per tick.
                strategic->m_fWantedYaw -=
                    pad.m_fRightX * t * 1.4f * strategic->m_fAngleSpeed * 0.8f;
                strategic->Place();
            }
            if (pad.m_fRightY > 0.0f) {
                strategic->PitchUp(pad.m_fRightY * t * 0.85f);
                strategic->Place();
            } else if (pad.m_fRightY < 0.0f) {
                // The stick value is negative here and is negated, so PitchDown receives a
                // positive amount just as PitchUp does.
                strategic->PitchDown(-pad.m_fRightY * t * 0.85f);
                strategic->Place();
            }
        }
    }

    if (pad.m_wPressed & XINPUT_GAMEPAD_A)
        Command(Cmd::Input_Key_Attack);
    if ((pad.m_wPressed & XINPUT_GAMEPAD_B) && CanStopSelection())
        Command(Cmd::StopSelectedUnits);
    // Must come after the shoulder test above, which compares the present buttons with the ones
    // stored here.
    m_wPadButtonsBefore = buttons;
}
