// The game input object: the per-frame keyboard and mouse scan, the key
// tables by editor mode and modifier, Escape and Enter, the mouse
// buttons and wheel, and the game pad.
#include "Presentation/Input/BL_Input.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>
#include <utility>

#include "Foundation/Base/BL_CursorGround.h"
#include "Foundation/Base/BL_NetState.h"
#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Base/BL_AppShell.h"
#include "Foundation/Base/BL_GameState.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "Presentation/Camera/BL_Camera.h"
#include "Presentation/Camera/BL_StrategicCamera.h"
#include "Presentation/Overlay/BL_MiniMap.h"
#include "Presentation/Overlay/BL_Selection.h"

using Zelkor::ZK;
using Cmd = BLInputCommand;

namespace {

// Maps a scan code to the character on the key, with 0 for keys that have none. Letters are lower
// case; HandleKey turns them to upper case for the unit hotkeys.
struct CharacterTable {
    char Characters[256] = {};
    CharacterTable() {
        const char* digits = "1234567890";
        // The digit row runs 1 to 9 and then 0, so scan code 2 gives '1' and 11 gives '0'.
        for (int i = 0; i < 10; ++i)
            Characters[2 + i] = digits[i];
        // The position in the list is the digit: pad[0] is 82, so code 82 gives '0', and pad[7] is
        // 71, so code 71 gives '7'.
        const int pad[] = {82, 79, 80, 81, 75, 76, 77, 71, 72, 73};
        for (int i = 0; i < 10; ++i)
            Characters[pad[i]] = char('0' + i);
        Characters[83] = '.';
        const char* rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
        // Each letter row has consecutive codes from its start, so 'q' is 16, 'e' is 18 and 's' is
        // 31. The inner loop stops at the terminating zero of the row.
        const int starts[] = {16, 30, 44};
        for (int r = 0; r < 3; ++r)
            for (int i = 0; rows[r][i]; ++i)
                Characters[starts[r] + i] = rows[r][i];
        Characters[52] = '.';
        Characters[57] = ' ';
    }
};

const CharacterTable& Table() {
    static const CharacterTable table;
    return table;
}

bool IsModifier(int code) {
    return code == BLKey::LeftCtrl || code == BLKey::RightCtrl || code == BLKey::LeftAlt ||
           code == BLKey::RightAlt || code == BLKey::LeftShift || code == BLKey::RightShift;
}

// The digit of a digit key 1..9, 0 (scan codes 2..11), or -1.
int DigitOf(int code) {
    if (code < BLKey::Digit1 || code > BLKey::Digit0)
        return -1;
    // Codes 2 to 10 give 1 to 9 and code 11 gives 0. Since 0 is a real digit, callers test for
    // digit >= 0, not for non-zero.
    return code == BLKey::Digit0 ? 0 : code - 1;
}

bool Debug() {
    return g_GameSettings.DebugKeysEnabled != 0;
}
bool EditorKeys() {
    return g_GameSettings.EditorKeysEnabled != 0;
}

// Who may use a key: anyone, only with cheats (the developer keys, not in a
// network game), with cheats or in an editor mode, only with the editor keys
// switch, or only in a campaign (not a skirmish or network game).
enum class KeyGate { Always, Cheat, CheatOrEditor, EditorSwitch, Campaign };

// Keys: scan code, action, gate.
struct GameKey {
    int Code;
    Cmd Action;
    KeyGate Gate;
};
// Plain game-mode keys.
constexpr GameKey GameKeys[] = {
    {12, Cmd::ChangeSpeedDown, KeyGate::Cheat},
    {13, Cmd::ChangeSpeedUp, KeyGate::Cheat},
    {14, Cmd::OnKeyBackspace, KeyGate::Always},
    {15, Cmd::ToggleFirstPersonCamera, KeyGate::Cheat},
    {16, Cmd::Input_Key_LayMines, KeyGate::Always},
    {19, Cmd::Input_Key_Repair, KeyGate::Always},
    {20, Cmd::OnKeyMoveTogether, KeyGate::Always},
    {21, Cmd::Input_Key_Stasis, KeyGate::Always},
    {22, Cmd::Input_Key_Unload, KeyGate::Always},
    {24, Cmd::OnKeySpecialMode, KeyGate::Always},
    {25, Cmd::Input_Key_P, KeyGate::Always},
    {30, Cmd::Input_Key_Attack, KeyGate::Always},
    {31, Cmd::OnKeyStop, KeyGate::Always},
    {32, Cmd::Input_Key_D, KeyGate::Always},
    {34, Cmd::Input_Key_G, KeyGate::Always},
    {35, Cmd::OnKeyHold, KeyGate::Always},
    {44, Cmd::Input_Key_Z, KeyGate::Always},
    {45, Cmd::Input_Key_TimeReturn, KeyGate::Always},
    {46, Cmd::Input_Key_SelectCommandCenter, KeyGate::Always},
    {49, Cmd::Input_Key_N, KeyGate::Always},
    {50, Cmd::OnKeyMove, KeyGate::Always},
    {51, Cmd::SelectPrevCheckPoint, KeyGate::Always},
    {52, Cmd::SelectNextCheckPoint, KeyGate::Always},
    {53, Cmd::UseLastCheckPoint, KeyGate::Always},
    {57, Cmd::TogglePause, KeyGate::Always},
    {197, Cmd::TogglePause, KeyGate::Always},
    {210, Cmd::CheatHealSelected, KeyGate::Cheat},
    {211, Cmd::OnKeyDelete, KeyGate::Always},
};

// The keys an editor mode hands to the editor as they are, with Ctrl or
// alone: mode, scan code, and whether only the developer keys take it.
struct EditorModeKey {
    int Mode;
    int Code;
    bool Debug = false;
};
// Each pair is an editor mode and a scan code. The same code may stand under several modes, so a
// lookup has to match both.
constexpr EditorModeKey EditorCtrlKeys[] = {
    {1, 18}, {1, 20}, {1, 21}, {1, 22}, {1, 25}, {1, 32},        {1, 38},          {1, 39},
    {1, 40}, {1, 43}, {1, 45}, {1, 51}, {1, 52}, {1, 53},        {2, 32},          {2, 38},
    {3, 31}, {3, 32}, {3, 38}, {3, 44}, {3, 45}, {3, BLKey::Up}, {3, BLKey::Down}, {4, 17},
};
constexpr EditorModeKey EditorPlainKeys[] = {
    {1, 15, true}, {1, 19},  {1, 71},  {1, 72}, {1, 75}, {1, 76}, {1, 77},
    {1, 79},       {1, 211}, {2, 211}, {3, 14}, {3, 28}, {3, 44}, {3, 45},
    {3, 46},       {3, 57},  {3, 211}, {4, 14}, {4, 28}, {4, 78},
};

// The array size is deduced from the table, so rows can be added without keeping a count. The
// first row that matches mode and code decides, and a row marked Debug counts only with the
// developer keys on.
template <std::size_t N> bool IsEditorKey(const EditorModeKey (&keys)[N], int mode, int code) {
    for (const EditorModeKey& key : keys)
        if (key.Mode == mode && key.Code == code)
            return !key.Debug || Debug();
    return false;
}

// Ctrl keys in every mode.
constexpr GameKey CtrlKeys[] = {
    {13, Cmd::ToggleEditorMode, KeyGate::EditorSwitch},
    {19, Cmd::ToggleDebugDraw, KeyGate::Cheat},
    {23, Cmd::DebugStrike, KeyGate::Cheat},
    {30, Cmd::SelectAllOwnUnits, KeyGate::Always},
    {37, Cmd::ToggleWalkableMapView, KeyGate::CheatOrEditor},
    {47, Cmd::ToggleUnitDebugDraw1, KeyGate::CheatOrEditor},
    {48, Cmd::ToggleUnitDebugDraw2, KeyGate::CheatOrEditor},
    {49, Cmd::TogglePathDebug1, KeyGate::CheatOrEditor},
    {50, Cmd::TogglePathDebug2, KeyGate::CheatOrEditor},
    {59, Cmd::EnterGameMode, KeyGate::EditorSwitch},
    {60, Cmd::EnterWorldEditMode, KeyGate::EditorSwitch},
    {62, Cmd::EnterCameraPathMode, KeyGate::EditorSwitch},
    {63, Cmd::EnterDecalEditMode, KeyGate::EditorSwitch},
    {64, Cmd::EnterPassabilityEditMode, KeyGate::EditorSwitch},
};
// Ctrl keys of a match (a digit assigns a quick squad instead).
constexpr GameKey CtrlGameKeys[] = {
    {12, Cmd::ToggleMissionDebug, KeyGate::Cheat},
    {14, Cmd::MissionLastOperation, KeyGate::Cheat},
    {15, Cmd::RestoreStrategicCamera, KeyGate::Cheat},
    {24, Cmd::OpenIngameMenu, KeyGate::Campaign},
    {25, Cmd::CheatAddMoney, KeyGate::Cheat},
    // Writing the interface texts out is a developer's tool.
    {38, Cmd::ExportUITemplateTexts, KeyGate::EditorSwitch},
    {199, Cmd::CheatRaiseHealth, KeyGate::Cheat},
    {211, Cmd::CheatLowerHealth, KeyGate::Cheat},
};

} // namespace

char BLInput::KeyCharacter(int scanCode) {
    // The range check lets a caller pass a code from outside the table; it gets 0, the same answer
    // as for a key without a character.
    return scanCode >= 0 && scanCode < 256 ? Table().Characters[scanCode] : 0;
}

BLInput::BLInput() {
    Attach(s_pInstance, this);
    // Hands out the address of the member, not a copy, so whoever reads through it sees what the
    // latest UpdateMouse stored. The destructor has to withdraw it before the member goes.
    BLCursorGround::s_pMeasured = &m_vGroundPoint;
    // The developer switches: nothing in the game turns them on.
    for (auto [name, flag] : {std::pair{"VELTARA_DEBUG_KEYS", &g_GameSettings.DebugKeysEnabled},
                              std::pair{"VELTARA_EDITOR_KEYS", &g_GameSettings.EditorKeysEnabled}})
        if (const char* value = std::getenv(name); value && std::string(value) == "1")
            *flag = 1;
    // Takes over the keys that are down at this moment. Without it, a key held while the object is
    // created would look like a new press in the first scan and run its command.
    if (Zelkor::ZKInputDevice* keyboard = ZK.Input.FindFirstDevice(0))
        if (keyboard->State)
            for (int i = 0; i < 256; ++i)
                m_KeyDown[i] =
                    (static_cast<const std::uint8_t*>(keyboard->State)[i] & 0x80) ? 1 : 0;
    if (ZK.WindowHandle)
        ZK.Input.Mouse.SetBoundByWindow(ZK.WindowHandle);
    ZK.Input.Mouse.SetMousePosition(g_GameSettings.r_ScreenWidth / 2,
                                    g_GameSettings.r_ScreenHeight / 2);
}

BLInput::~BLInput() {
    Detach(s_pInstance, this);
    // Cleared only while it still points at this object, so a pointer set by a later input object
    // survives the destruction of an older one.
    if (BLCursorGround::s_pMeasured == &m_vGroundPoint)
        BLCursorGround::s_pMeasured = nullptr;
}

// ---- What the handlers consult ----------------------------------------------------------

int BLInput::EditorMode() const {
    // Without a game state the answer is 0, which the handlers treat as normal play, not as an
    // editor mode.
    return g_pGameState ? g_pGameState->EditorMode() : 0;
}
bool BLInput::MoviePlaying() const {
    return g_pAppShell && g_pAppShell->m_pMovie;
}
bool BLInput::LoadingScreenWaiting() const {
    return g_pGameState && g_pGameState->LoadingScreenShown();
}
bool BLInput::CameraPathPlaying() const {
    return g_pWorldScene && g_pWorldScene->Camera() && g_pWorldScene->Camera()->IsPathRunning();
}
bool BLInput::NetworkGame() const {
    return g_pNetState && g_pNetState->BLNetMode > 0;
}
bool BLInput::SkirmishGame() const {
    return g_pGameState && g_pGameState->IsSkirmish();
}
bool BLInput::MainMenu() const {
    return g_GameSettings.IsMainMenu != 0;
}
float BLInput::GameTime() const {
    return g_pBLTimer ? g_pBLTimer->m_fGameTime : 0.0f;
}

// ---- Camera and drawing -------------------------------------------------------------------

void BLInput::ToggleDebugDraw() {
    if (!g_pAppShell)
        return;
    // With Alt held the sound is set up again and the unit drawing stays as it is.
    if (m_bAlt)
        g_pAppShell->ReinitSound();
    else
        g_pWorldScene->SetDrawUnits(!g_pWorldScene->DrawsUnits());
}

void BLInput::ScrollCamera(int scanCode) {
    BLCamera* camera = g_pWorldScene ? g_pWorldScene->Camera() : nullptr;
    if (!camera)
        return;
    // The step is scaled by the unscaled frame ticks, the same value the D-pad uses, and falls
    // back to one tick when there is no timer.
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
    // A result of 0 also covers an unplugged pad, so HandleGamepad checks the connection itself.
    // The pad runs before the modifiers are read below, so clicks made with its shoulder buttons
    // see the Ctrl, Alt and Shift of the previous update. It is also handled while m_bEnabled is
    // off.
    if (BLGamepad::ReadState(0, &m_Gamepad) == 0)
        HandleGamepad();
    const auto* state = static_cast<const std::uint8_t*>(device->State);
    // The high bit of a key's byte tells that the key is down.
    auto down = [state](int code) { return (state[code] & 0x80) != 0; };
    if (m_bEnabled) {
        m_bCtrl = down(BLKey::LeftCtrl) || down(BLKey::RightCtrl);
        m_bAlt = down(BLKey::LeftAlt) || down(BLKey::RightAlt);
        m_bShift = down(BLKey::LeftShift) || down(BLKey::RightShift);
    } else {
        // Clears the modifiers while input is off, so that a Ctrl held at the moment of switching
        // off does not linger for handlers that still run, such as Escape or the pad's clicks.
        m_bCtrl = m_bAlt = m_bShift = 0;
    }
    // What is scanned: only Escape during a movie, nothing while the loading
    // screen waits, everything but the modifiers while enabled, and Escape
    // alone while a camera path plays with input off.
    bool escapeOnly = false, all = false;
    // The order of the tests matters: a movie limits the scan to Escape whether input is enabled
    // or not, and a waiting loading screen is tested before the general case because input is
    // enabled there too.
    if (MoviePlaying())
        escapeOnly = true;
    else if (m_bEnabled && LoadingScreenWaiting())
        ;
    else if (m_bEnabled)
        all = true;
    else if (CameraPathPlaying())
        escapeOnly = true;
    auto scan = [&](int code) {
        // Compares the key now with the state stored by the last scan: down and down is a hold,
        // down alone a new press, up after down a release. The stored state is replaced only after
        // the handler has run.
        const bool now = down(code), before = m_KeyDown[code] != 0;
        if (now && before)
            OnKeyHeld(code);
        else if (now)
            HandleKey(code);
        else if (before)
            OnKeyReleased(code);
        m_KeyDown[code] = now ? 1 : 0;
    };
    // Keys left out of the scan keep their stored state. A key pressed during a movie and still
    // held afterwards therefore arrives as a new press in the first full scan, and one let go
    // meanwhile arrives as a release.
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

void BLInput::PassOverPress(int code) {
    // Marks the key as already down, so the next scan reports a hold or a release for it and
    // HandleKey is not called for that press.
    if (code >= 0 && code < 256)
        m_KeyDown[code] = 1;
}

// Runs once per press, from the scan in Update. Modified keys are dealt with first and end there;
// after them come the editor keys, then in a match the unit hotkeys, the quick squads, Escape,
// Enter, quick save and load, and last the table of plain keys.
void BLInput::HandleKey(int code) {
    // A focused edit box takes every key, from the window's messages: its
    // text and the keys that erase and confirm it come in one ordered stream
    // there, which a state read once a frame cannot give.
    if (EditBoxFocused())
        return;
    // The mode is read once, so the whole press is judged by the mode it began in, even if one of
    // its commands switches the mode.
    const int mode = EditorMode();
    const bool game = mode == 0;
    const int digit = DigitOf(code);
    // Cheats would put the peers of a network game out of step.
    const bool cheat = Debug() && !NetworkGame();

    // Decides whether a gate is open right now. Cheat needs the developer keys and no network
    // game, while CheatOrEditor also opens in any editor mode without them.
    auto allowed = [&](KeyGate gate) {
        switch (gate) {
        case KeyGate::Cheat:
            return cheat;
        case KeyGate::CheatOrEditor:
            return cheat || !game;
        case KeyGate::EditorSwitch:
            return EditorKeys();
        case KeyGate::Campaign:
            return !SkirmishGame() && !NetworkGame();
        default:
            return true;
        }
    };
    // The row of the key, if its gate lets it through.
    auto run = [&](std::span<const GameKey> keys) {
        for (const GameKey& key : keys)
            if (key.Code == code) {
                // A closed gate still ends the search, so the result says that the key has a row,
                // not that its command ran.
                if (allowed(key.Gate))
                    Command(key.Action);
                return true;
            }
        return false;
    };

    // The Ctrl, Alt and Shift blocks do not exclude each other: Ctrl+Shift+3 in a match first
    // assigns quick squad 3 and then adds to it.
    if (m_bCtrl) {
        run(CtrlKeys);
        if (!game) {
            // Codes 16 and 31 are Q and S. Mode 3 is left out for S because EditorCtrlKeys has its
            // own row for it, which hands the key to the editor.
            if (code == 16)
                Command(Cmd::SaveMissionAs);
            else if (code == 31 && mode != 3)
                Command(Cmd::SaveSceneAs);
            if (IsEditorKey(EditorCtrlKeys, mode, code))
                Command(Cmd::EditorCtrlKey, code);
        } else if (!(digit >= 0 && AssignQuickSquad(digit))) {
            // Reached for keys that are not digits and for digits AssignQuickSquad turns down. The
            // table has no digit codes, so a refused digit does nothing more here.
            run(CtrlGameKeys);
        }
    }
    if (m_bAlt) {
        // In a match Alt works with digits only; in editor mode 1 every key pressed with Alt goes
        // to the editor, without a table.
        if (game && digit >= 0)
            Command(Cmd::UseCheckPoint, digit);
        else if (mode == 1)
            Command(Cmd::EditorAltKey, code);
    }
    if (m_bShift && game && digit >= 0)
        AddToQuickSquad(digit);
    // Nothing below may see a modified key; otherwise Ctrl+A would select all units and then also
    // give the attack command of plain A.
    if (m_bCtrl || m_bAlt || m_bShift)
        return;

    if (!game) {
        // Editor modes end here whether or not the table has the key, so Escape and Enter do not
        // open or confirm the game's windows in them.
        if (IsEditorKey(EditorPlainKeys, mode, code))
            Command(Cmd::EditorKey, code);
        return;
    }
    const char c = KeyCharacter(code);
    // A letter is offered to the unit hotkeys before the general table. Code 30 gives 'a' and is
    // passed on as 'A'; only if no hotkey takes it does the key go on to Input_Key_Attack. The
    // range test keeps out the digits, dots and the space that KeyCharacter also returns.
    if (c >= 'a' && c <= 'z' && OrderUnitByHotkey(char(c - 'a' + 'A')))
        return;
    // No return is needed after this: none of the tests below matches a digit, and GameKeys has no
    // row with the codes 2 to 11.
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
    if (code == BLKey::F5 || code == BLKey::F9) {
        // In a network game both keys are swallowed without a command.
        if (!NetworkGame())
            Command(code == BLKey::F5 ? Cmd::QuickSave : Cmd::QuickLoad);
        return;
    }
    run(GameKeys);
}

// Runs at each scan after the one that saw the press. That first scan goes to HandleKey, so
// whatever repeats here starts one scan later.
void BLInput::OnKeyHeld(int code) {
    const int mode = EditorMode();
    const bool arrow =
        code == BLKey::Left || code == BLKey::Right || code == BLKey::Up || code == BLKey::Down;
    if (m_bAlt && mode == 1)
        Command(Cmd::EditorAltKey, code);
    // This test and the ones around it are separate: in mode 1, Alt+Shift with an arrow sends both
    // EditorAltKey and EditorKey.
    if (m_bShift && mode != 0 && arrow)
        Command(Cmd::EditorKey, code);
    if (m_bCtrl && mode == 2)
        Command(Cmd::EditorCtrlKey, code);
    if (m_bCtrl || m_bAlt || m_bShift)
        return;
    // Arrows scroll the camera only in a match; in editor mode 2 they go to the editor. The main
    // menu has no scrolling.
    if (mode == 0 && !MainMenu() && arrow)
        ScrollCamera(code);
    else if (mode == 2 && arrow)
        Command(Cmd::EditorKey, code);
}

// Finds a double tap on a digit by its releases: a second release of the same key within 0.6 of
// game time focuses the squad. Code 4 let go at 10.0 and again at 10.5 calls FocusQuickSquad(3);
// at 10.7 it would only start a new pair.
void BLInput::OnKeyReleased(int code) {
    const int digit = DigitOf(code);
    if (EditorMode() != 0 || m_bCtrl || m_bAlt || m_bShift || digit < 0) {
        // Any other release breaks the pair, so 3, A, 3 does not count as a double tap. Zero is no
        // digit's scan code and so matches none.
        m_LastDigitKey = 0;
        return;
    }
    const float now = GameTime();
    if (m_LastDigitKey == code && now - m_fLastDigitTime <= 0.6f)
        FocusQuickSquad(digit);
    // The key is remembered after a hit as well, so a third quick tap focuses the squad again.
    m_LastDigitKey = std::uint8_t(code);
    m_fLastDigitTime = now;
}

// Escape acts on the topmost thing first: a movie, then the statistics window, then a running
// camera path, and only then the interface state. The early returns also skip the click sound at
// the end.
void BLInput::ShowQuitBox() {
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
    // The first group of states changes nothing and only plays the click. States 1, 2 and 19 go
    // back to screen 0 and close the message box.
    switch (state) {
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
        // In state 0 Escape asks about quitting in the main menu. In a match it closes the ingame
        // menu if that is open and opens it if not.
        if (MainMenu())
            Command(Cmd::ShowQuitMessageBox);
        else if (IngameMenuOpen())
            Command(Cmd::CloseIngameMenu);
        else
            Command(Cmd::ShowIngameMainMenu);
        break;
    default:
        if (MainMenu()) {
            // Steps back one level in the main menu: state 14 returns to screen 10, state 17 to
            // screen 12, and others such as 7 to screen 0. Outside the main menu these states only
            // give the click sound.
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

// Enter confirms what is shown. An open modal window is closed first and uses up the key, so the
// same press cannot also confirm a quit; states without a case here ignore it.
void BLInput::ReturnToMainMenu() {
    if (ModalWindowOpen()) {
        Command(Cmd::CloseStatisticsWindow);
        return;
    }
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
    // The z of the mouse position is a running wheel value, not a step, which is why the step is
    // worked out below from the previous one.
    m_fWheel = mouse.z;
    D3DXVECTOR3 ground;
    // If the pick finds no ground, all three coordinates become FLT_MAX, so a stale point from an
    // earlier frame is not taken for the present one.
    if (BL_Util::ScreenToGroundPlane(int(mouse.x), int(mouse.y), 60000.0f, ground))
        m_vGroundPoint = ground;
    else
        m_vGroundPoint = D3DXVECTOR3(FLT_MAX, FLT_MAX, FLT_MAX);
    // Orders take the minimap's point while the mouse is over the map.
    const BLMiniMap* map = MiniMap();
    // The comparisons are strict, so a cursor exactly on the edge does not count as over the map,
    // and without a minimap the flag is false.
    m_bMouseOverMiniMap = map && map->m_fLeft < m_vMousePosition.x &&
                          m_vMousePosition.x < map->m_fRight && map->m_fTop < m_vMousePosition.y &&
                          m_vMousePosition.y < map->m_fBottom;
    // Previous minus current, so a wheel value going from 120 to 240 gives -120. A jump of more
    // than 1000 either way is dropped instead of being passed on as a turn.
    m_fWheelDelta = m_fPrevWheel - m_fWheel;
    if (std::fabs(m_fWheelDelta) > 1000.0f)
        m_fWheelDelta = 0.0f;
    // While input is off the stored button states stay as they were, so a button let go in that
    // time is reported as released once input is back on.
    if (m_bEnabled) {
        for (int button = 0; button < 3; ++button) {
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
    // Updated after the handlers, which may need the old values, and also while input is off, so
    // that wheel turns made meanwhile do not arrive as one big step later.
    m_fPrevMouseX = m_vMousePosition.x;
    m_fPrevMouseY = m_vMousePosition.y;
    m_fPrevWheel = m_fWheel;
    if (ZK.Input.Mouse.GetMouseDblClick()) {
        // GetMouseDblClick may stay true over several updates; the flag lets one double click act
        // once and is cleared when the signal ends.
        if (!m_bDoubleClickHandled) {
            // A double click on the interface is the interface's.
            if (g_pBLSelection && (!GUIHoldsMouse() || Framing()))
                g_pBLSelection->m_iMode = 4;
            // Ends the frame of the second press at once, after the selection mode has been set to
            // 4, instead of waiting for the button to come up.
            OnMouseButtonUp(0);
            m_bDoubleClickHandled = true;
        }
    } else {
        m_bDoubleClickHandled = false;
    }
}

bool BLInput::Framing() const {
    return g_pBLSelection && g_pBLSelection->m_bFrameActive;
}

bool BLInput::MiniMapTakes(bool held) {
    BLMiniMap* map = MiniMap();
    // The flag tells the minimap whether this is a new press (false) or the hold or release of an
    // earlier one (true).
    return map && map->IsPointInside(m_vMousePosition, held);
}

// Serves the mouse and the pad alike: HandleGamepad calls it with 0 for the left shoulder button
// and 1 for the right. The left button starts a selection frame and may give an order; the
// matching release sorts out which of the two it was.
void BLInput::OnMouseButtonDown(int button) {
    const int mode = EditorMode();
    if ((MainMenu() && mode == 0) || GUIHoldsMouse())
        return;
    if (button == 0) {
        if (!MainMenu() && MiniMapTakes(false))
            return;
        // A mark an order left after its release came belongs to no press.
        TakeReleaseConsumed();
        m_bPressGaveOrder = false;
        // The frame starts at every left press that gets this far, even one that turns out to give
        // an order, because that is known only after the play command below.
        if (g_pBLSelection && g_pBLSelection->m_bEnabled) {
            g_pBLSelection->BeginFrame(m_vMousePosition);
            g_pBLSelection->m_bFrameActive = true;
        }
        // Ctrl sets mode 1 except in editor mode 4, which keeps its own. Shift is tested
        // afterwards and wins, so Ctrl+Shift gives mode 2.
        if (m_bCtrl && g_pBLSelection)
            g_pBLSelection->m_iMode = mode == 4 ? g_pBLSelection->m_iMode : 1;
        if (m_bShift && g_pBLSelection)
            g_pBLSelection->m_iMode = 2;
        // A click with a modifier only selects; it does not reach the play command, so it gives no
        // order.
        if (m_bCtrl || m_bAlt || m_bShift) {
            if (mode == 4)
                Command(Cmd::EditorMouse, button);
            return;
        }
        if (mode == 0) {
            Command(Cmd::Input_LMouse_Play);
            // Asked right after the command and kept until the button comes up, where
            // OnMouseButtonUp uses it to keep the click from selecting.
            m_bPressGaveOrder = OrderPending();
        } else {
            Command(Cmd::EditorMouse, button);
        }
    } else if (button == 1) {
        // Ctrl with the right button is used up in a match even without the developer keys, so it
        // does not fall through to the Shift order or the plain one.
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
    // The interface blocks a held button unless a frame is being dragged, so the frame keeps
    // following the cursor across a panel.
    if ((MainMenu() && mode == 0) || (GUIHoldsMouse() && !Framing()))
        return;
    if (button == 0) {
        if (!MainMenu() && MiniMapTakes(true))
            return;
        if (g_pBLSelection && g_pBLSelection->m_bEnabled)
            g_pBLSelection->m_vFrameEnd = m_vMousePosition;
        if (mode == 4) // the walkable-map window's second corner
            Command(Cmd::EditorMouse, button | BLInputMouse::Held);
    } else if (button == 1) {
        if (mode == 0)
            Command(Cmd::Input_RMouse_Drag);
        else if (mode == 1)
            Command(Cmd::EditorMouse, button | BLInputMouse::Held);
    }
}

void BLInput::OnMouseButtonUp(int button) {
    const int mode = EditorMode();
    // A frame dragged onto the interface still ends where it is let go.
    if ((MainMenu() && mode == 0) || (GUIHoldsMouse() && !Framing()))
        return;
    if (button == 0) {
        if (!MainMenu() && MiniMapTakes(true))
            return;
        if (g_pBLSelection && g_pBLSelection->m_bEnabled) {
            g_pBLSelection->m_vFrameEnd = m_vMousePosition;
            // Cleared only now, since the test at the top relies on Framing still being true to
            // let a release over the interface through.
            g_pBLSelection->m_bFrameActive = false;
            // The click that gave a command its target point selects nothing.
            const bool used = TakeReleaseConsumed() || m_bPressGaveOrder;
            // Reset so that this press cannot suppress the selection of the next one.
            m_bPressGaveOrder = false;
            if (!used)
                g_pBLSelection->m_bFrameDone = true;
        }
    } else if (button == 1) {
        // With this setting the right button gives its order on release, after any dragging, in
        // addition to the command sent on the press.
        if (g_GameSettings.g_UnitsDirectionEnable)
            Command(Cmd::OrderSelectedToCursor);
        if (mode == 1)
            Command(Cmd::EditorMouse, button | BLInputMouse::Up);
    }
}

void BLInput::OnMouseWheel() {
    const int mode = EditorMode();
    // Value 3 stands for the wheel in EditorMouse, since 0 to 2 are the buttons scanned in
    // UpdateMouse. The amount is not passed along; it stays in m_fWheelDelta.
    if ((m_bAlt && (mode == 1 || mode == 2)) || (m_bShift && (mode == 1 || mode == 4)))
        Command(Cmd::EditorMouse, 3);
    // Without modifiers the wheel belongs to the strategic camera.
}

// ---- Game pad -----------------------------------------------------------------------------

bool BLInput::CanStopSelection() const {
    return false;
}

// Turns the pad record into the same commands and mouse calls the other devices use. Single
// presses come from m_wPressed, the D-pad acts as long as it is held, and the left shoulder needs
// its own comparison because it also has to report holding and release.
void BLInput::HandleGamepad() {
    if (EditorMode() != 0 || !m_Gamepad.m_bConnected)
        return;
    const BLGamepadState& pad = m_Gamepad;
    const std::uint16_t buttons = pad.m_Gamepad.wButtons;
    BLCamera* camera = g_pWorldScene ? g_pWorldScene->Camera() : nullptr;
    // The cast gives null for a missing camera and for one of another type; the D-pad still works
    // with the latter, while the edge correction, zoom and turning are skipped.
    auto* strategic = dynamic_cast<BLStrategicCamera*>(camera);
    // The cursor, zoom and turning follow the game's time; the D-pad scrolls
    // with real time, so it still works while the game is paused.
    const float t = g_pBLTimer ? g_pBLTimer->m_fScaledFrameTicks : 1.0f;
    const float T = g_pBLTimer ? g_pBLTimer->m_fFrameTicks : 1.0f;

    // X comes first, so pressing both in the same read goes to the previous check point only.
    if (pad.m_wPressed & XINPUT_GAMEPAD_X)
        Command(Cmd::SelectPrevCheckPoint);
    else if (pad.m_wPressed & XINPUT_GAMEPAD_Y)
        Command(Cmd::SelectNextCheckPoint);
    // In check point mode the right shoulder sends the selection, and returning keeps the same
    // press from also acting as a right click further down.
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

    // Whole-number division makes eight speed steps: the trigger at 0 to 31 gives 1, at 32 gives
    // 2, and at 255 gives 8.
    const float speed = float(pad.m_Gamepad.bLeftTrigger / 32 + 1);
    const D3DXVECTOR3& cursor = ZK.Input.Mouse.GetMousePosition();
    if (pad.m_fLeftX != 0.0f || pad.m_fLeftY != 0.0f) {
        const float x = cursor.x + 3.0f * speed * t * pad.m_fLeftX;
        // Subtracted because the stick counts upward as positive while screen y grows downward.
        const float y = cursor.y - 3.0f * speed * t * pad.m_fLeftY;
        ZK.Input.Mouse.SetMousePosition(int(x), int(y));
        m_bPadDrivesCursor = true;
    } else if (m_bPadDrivesCursor) {
        if (strategic) {
            // Out of the scrolling margin, so that the camera stops with the stick.
            const float m = strategic->m_fEdgeMargin;
            float x = cursor.x, y = cursor.y;
            // With a margin of 10 and a right bound of 1000, a cursor at 995 is moved to 989, one
            // unit inside the scrolling zone that starts at 990.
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
        // Cleared so that the correction happens once, when the stick comes to rest, and the mouse
        // can be used at the edge afterwards.
        m_bPadDrivesCursor = false;
    }

    const bool leftNow = (buttons & XINPUT_GAMEPAD_LEFT_SHOULDER) != 0;
    // The record's own m_wButtonsBefore cannot serve here, since ReadState has already set it to
    // the present buttons. This separate copy still holds the earlier ones.
    const bool leftBefore = (m_wPadButtonsBefore & XINPUT_GAMEPAD_LEFT_SHOULDER) != 0;
    if (leftNow && leftBefore)
        OnMouseButtonHeld(0);
    else if (leftNow)
        OnMouseButtonDown(0);
    else if (leftBefore)
        OnMouseButtonUp(0);
    // Only the press is passed on for the right button; holding and letting go of this shoulder do
    // nothing.
    if (pad.m_wPressed & XINPUT_GAMEPAD_RIGHT_SHOULDER)
        OnMouseButtonDown(1);

    if (strategic) {
        // Any pull of the right trigger, even 1, makes the right stick zoom instead of turn and
        // tilt. The pull also scales the zoom: 200 with the stick at 0.5 passes 100.
        if (pad.m_Gamepad.bRightTrigger > 0) {
            strategic->Zoom(float(pad.m_Gamepad.bRightTrigger) * pad.m_fRightY, t);
            strategic->Place();
        } else {
            if (pad.m_fRightX != 0.0f) {
                // Pushing the stick to the right lowers the wanted yaw. Place follows each change
                // here so that the camera is updated from the new values.
                strategic->m_fWantedYaw -=
                    pad.m_fRightX * t * 1.4f * strategic->m_fAngleSpeed * 0.8f;
                strategic->Place();
            }
            if (pad.m_fRightY > 0.0f) {
                strategic->PitchUp(pad.m_fRightY * t * 0.85f);
                strategic->Place();
            } else if (pad.m_fRightY < 0.0f) {
                // The sign is turned round because PitchDown, like PitchUp, is given a positive
                // amount: a stick at -0.5 passes 0.5 * t * 0.85.
                strategic->PitchDown(-pad.m_fRightY * t * 0.85f);
                strategic->Place();
            }
        }
    }

    if (pad.m_wPressed & XINPUT_GAMEPAD_A)
        Command(Cmd::Input_Key_Attack);
    if ((pad.m_wPressed & XINPUT_GAMEPAD_B) && CanStopSelection())
        Command(Cmd::StopSelectedUnits);
    // Stored last, because the shoulder test above needs the buttons of the earlier call.
    m_wPadButtonsBefore = buttons;
}
