// The two modal boxes of the game interface: the message box with one or two
// buttons and the text-input box, their painting, what their buttons do in
// each UI state, typed characters and the rule for profile names.
#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "Foundation/Profile/SE_UserProfileManager.h"
#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Fonts/ZK_XFont.h"
#include "D3DX/Font/D3DX9Font.h"
#include "Input/DInput.h"
#include "Services/GUI/ZK_GUI.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "Services/GUI/ZK_GUIWindow.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/Menus/BL_PregameInterface.h"
#include "Window/Window.h"

using Zelkor::ZK;
using Zelkor::ZKGUICheckbox;

namespace {

// Builds two centred modal boxes, paints them and turns button clicks and keys into the action
// that fits the current UI state. Clicks on the four buttons, and Enter and Escape while typing,
// go through OnDialogButton, which reads the state once and passes it to one of four handlers. The
// handlers call the environment for the real work, then close the box or switch the screen.
// Captions and actions both hang on the UI state, so a new state needs a case in the painter as
// well as in the handler.
constexpr int BoxWidth = 437, BoxHeight = 325;
// Names and addresses: the edit box's capacity of 16 plus one.
constexpr int NameLimit = 17;

namespace BLPregameDialogsFile {

// Returns null when the engine can't create the font; callers store the result unchecked, since a
// null font merely leaves text undrawn. The preloaded range 33 to 122 runs from '!' to 'z'.
Zelkor::ZKXFont* MakeFont() {
    Zelkor::ZKXFont* font = ZK.CreateXFont(17, 0, 800, 1, FALSE, 1, 7, 0, 0, "Tahoma");
    if (font)
        font->PreloadCharacters(33, 122);
    return font;
}

} // namespace BLPregameDialogsFile

// The caller passes itself as user, and the click handler gets it back as its second argument.
// Returns null when the GUI makes no checkbox, so users of the stored pointers must check them.
ZKGUICheckbox* MakeButton(const char* name, int x, int y, void* user) {
    ZKGUICheckbox* box =
        ZK.GUI.CheckboxCreate(name, "Common/button_active.tga", "Common/button.tga",
                              "Common/button_active.tga", x, y, 90, 33, 10, 0);
    if (box) {
        box->SetOnClickNative(&BLPregameInterface::OnDialogButton, user);
        box->SetSelectable(1);
    }
    return box;
}

// The cast to unsigned matters where char is signed: a letter byte such as 0xE9 would be -23, fall
// below 0x20 and be taken for a control byte.
bool HasControlByte(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

// Works on single bytes. The cast to unsigned char keeps the argument in the range std::toupper
// accepts, as a negative char would be undefined behaviour.
std::string Upper(const std::string& text) {
    std::string upper = text;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

} // namespace

void BLPregameInterface::CreateDialogs(float W, float H) {
    // Half of 437 by 325, rounded down, is 218 by 162, which centres the box. On a 1024 by 768
    // view bx is 512 - 218 = 294 and by is 384 - 162 = 222; everything below is placed relative to
    // these two.
    const int bx = static_cast<int>(W / 2.0f - 218.0f), by = static_cast<int>(H / 2.0f - 162.0f);
    m_pDialogWindow = ZK.GUI.WindowCreate("DialogWindow");
    m_pDialogBackground = ZK.GUI.BitmapCreate("DialogBackground", "Pregame/Dialog/MsgBoxYesNo.tga",
                                              bx, by, BoxWidth, BoxHeight, 10, 0, 0, false);
    // The one-button picture lies exactly over the two-button one, so both start hidden and the
    // text area and buttons fit either.
    m_pDialogBackgroundSingle =
        ZK.GUI.BitmapCreate("DialogBackgroundSingle", "Pregame/Dialog/MsgBoxOk.tga", bx, by,
                            BoxWidth, BoxHeight, 10, 0, 0, false);
    for (Zelkor::ZKGUIElement* background : {m_pDialogBackground, m_pDialogBackgroundSingle})
        if (background) {
            background->SetSelectable(0);
            background->Visible = 0;
        }
    m_pDialogWindow->Hide();
    if (!m_pDialogFont)
        m_pDialogFont = BLPregameDialogsFile::MakeFont();
    if (!m_pEditFont)
        m_pEditFont = BLPregameDialogsFile::MakeFont();
    // The text area as left, top, right, bottom: 383 pixels wide and 193 high inside the frame,
    // ending above the buttons at by + 277. The input box uses it too, for its prompt.
    m_rcDialogText[0] = bx + 26;
    m_rcDialogText[1] = by + 36;
    m_rcDialogText[2] = bx + 409;
    m_rcDialogText[3] = by + 229;
    m_sDialogText.clear();
    // Nothing of the text is painted until this count grows, because both painters cut the text to
    // it.
    m_nDialogTextShown = 0;
    m_pBtnDialogOk = MakeButton("HUDBtnOk", bx + 208, by + 277, this);
    m_pBtnDialogCancel = MakeButton("HUDBtnCancel", bx + 324, by + 277, this);

    m_pEditWindow = ZK.GUI.WindowCreate("DialogEditWindow");
    m_pEditBackground =
        ZK.GUI.BitmapCreate("DialogEditBackground", "Pregame/Dialog/MsgBoxYesNo.tga", bx, by,
                            BoxWidth, BoxHeight, 10, 0, 0, false);
    if (m_pEditBackground)
        m_pEditBackground->SetSelectable(0);
    m_pEditWindow->Hide();
    m_pEditBox = ZK.GUI.EditBoxCreate("HUDEditBox", bx + 32, by + 85, 366, 24, m_pEditFont, 16);
    if (m_pEditBox)
        m_pEditBox->SetUnselectedColor(255, 255, 255);
    // OnCharacter and OnKeyboardMessage ignore input unless the active edit box is this one, so
    // typing has no effect until the box is made active.
    ZK.GUI.ActiveEditBox = nullptr;
    // Same places as the message box's buttons. The handler tells the two pairs apart by pointer,
    // not by position or name.
    m_pBtnEditOk = MakeButton("HUDBtnEditOk", bx + 208, by + 277, this);
    m_pBtnEditCancel = MakeButton("HUDBtnEditCancel", bx + 324, by + 277, this);
}

// ---- Painting ----

void BLPregameInterface::PaintMessageBox() {
    // The count may be negative or beyond the end: std::max turns -1 into 0, and substr stops at
    // the end of the text. With a text of 10 characters, a count of 4 shows the first four and 50
    // shows all ten.
    const std::string text =
        m_sDialogText.substr(0, static_cast<std::size_t>(std::max(0, m_nDialogTextShown)));
    constexpr unsigned format = DT_CENTER | DT_VCENTER | DT_WORDBREAK | DT_NOCLIP;
    const int shadow[4] = {m_rcDialogText[0] + 1, m_rcDialogText[1] + 1, m_rcDialogText[2] + 1,
                           m_rcDialogText[3] + 1};
    // The shadow copy, one pixel right and down, must be drawn first or it would cover the bright
    // text.
    Env().DrawText(m_pDialogFont, text, shadow, format, Shadow, 0, 0);
    Env().DrawText(m_pDialogFont, text, m_rcDialogText, format, Highlight, 0, 0);
    // A caption left null isn't painted. One-button messages use the Cancel button, so their
    // single caption goes into cancel and ok stays null.
    const char* ok = nullptr;
    const char* cancel = nullptr;
    switch (State()) {
    case BL_UI_CONFIRM_MAIN_MENU:
    case BL_UI_CONFIRM_QUIT:
    case BL_UI_CONFIRM_RESTART_LEVEL:
        ok = "HUDTxtYes", cancel = "HUDTxtNo";
        break;
    case BL_UI_CONNECTION_ERROR:
    case BL_UI_CANT_SAVE:
        cancel = "HUDTxtOk";
        break;
    // Here the Cancel button is the one that restarts and OK means later, so these captions must
    // stay in step with OnMessageBoxOk and OnMessageBoxCancel.
    case BL_UI_RESTART_REQUIRED:
    case BL_UI_RESTART_REQUIRED_PROFILE:
        ok = "HUDTxtLater", cancel = "HUDTxtRestart";
        break;
    case BL_UI_SERVER_WAITING:
        cancel = "HUDTxtCancel";
        break;
    // A refused profile name leaves the state at BL_UI_NEW_PROFILE or BL_UI_RENAME_PROFILE, which
    // ends up here; Update paints the caption for those.
    default:
        break;
    }
    if (ok)
        PaintTemplateCaption(ok, 0, m_pBtnDialogOk);
    if (cancel)
        PaintTemplateCaption(cancel, 0, m_pBtnDialogCancel);
}

void BLPregameInterface::PaintInputBox() {
    const std::string text =
        m_sDialogText.substr(0, static_cast<std::size_t>(std::max(0, m_nDialogTextShown)));
    const int rect[4] = {m_rcDialogText[0], m_rcDialogText[1] - 2, m_rcDialogText[2],
                         m_rcDialogText[3] - 2};
    // No DT_VCENTER here: the prompt stays at the top of the area, above the edit box, which
    // starts 49 pixels below the area's top.
    Env().DrawText(m_pDialogFont, text, rect, DT_CENTER | DT_WORDBREAK | DT_NOCLIP, Highlight, 0,
                   0);
    PaintTemplateCaption("HUDTxtOk", 0, m_pBtnEditOk);
    PaintTemplateCaption("HUDTxtCancel", 0, m_pBtnEditCancel);
}

// ---- Typed text ----

void BLPregameInterface::OnCharacter(unsigned char c) {
    // Typing counts only while the input box is on screen and its edit box is the active one; both
    // conditions are needed, as either can change without the other.
    if (!m_pEditBox || ZK.GUI.ActiveEditBox != m_pEditBox || !m_pEditWindow ||
        !m_pEditWindow->Visible)
        return;
    // Windows also sends WM_CHAR for Backspace, Enter and Escape, with codes 8, 13 and 27. Those
    // keys are handled as WM_KEYDOWN, so their characters must not enter the text.
    if (c < 0x20 || c == 0x7F)
        return;
    // One byte is added per message and a full box ignores the rest. With a limit of 17 the
    // seventeenth character still goes in and the eighteenth is dropped. A preset text longer than
    // the limit isn't cut, it just can't grow.
    if (static_cast<int>(m_pEditBox->Text.size()) < m_pEditBox->Limit)
        m_pEditBox->Text.push_back(static_cast<char>(c));
}

// Returns the DirectInput code of the key it used, or 0 when there is none to report; typed
// characters also return 0.
int BLPregameInterface::OnKeyboardMessage(unsigned message, std::uintptr_t wParam,
                                          std::intptr_t lParam) {
    if (message == WM_CHAR) {
        OnCharacter(static_cast<unsigned char>(wParam));
        return 0;
    }
    // A key held down repeats its message: only its press counts.
    if (message != WM_KEYDOWN || (lParam & 0x40000000) || !m_pEditBox ||
        ZK.GUI.ActiveEditBox != m_pEditBox || !m_pEditWindow || !m_pEditWindow->Visible)
        return 0;
    switch (wParam) {
    case VK_BACK:
        if (!m_pEditBox->Text.empty())
            m_pEditBox->Text.pop_back();
        return DIK_BACK;
    case VK_RETURN:
        // Enter and Escape take the same way as a mouse click, so the click sound and the choice
        // by state are the same for both.
        OnDialogButton(m_pBtnEditOk, this);
        return DIK_RETURN;
    case VK_ESCAPE:
        OnDialogButton(m_pBtnEditCancel, this);
        return DIK_ESCAPE;
    default:
        return 0;
    }
}

bool BLPregameInterface::IsAcceptableProfileName(const std::string& name) {
    // The empty check has to come first, because front() and back() below need at least one
    // character.
    if (name.empty() || HasControlByte(name))
        return false;
    if (name.find_first_of("&*/:<>?\\|") != std::string::npos)
        return false;
    // The manager's own rule is added only when there is a manager; without one the checks here
    // decide alone.
    if (const SEUserProfileManager* profiles = SEUserProfileManager::Get();
        profiles && !profiles->IsValidProfileName(name, false))
        return false;
    // Dots or blanks at either end (which covers names of dots or blanks
    // alone): file systems drop or misread them.
    for (const char end : {name.front(), name.back()})
        if (end == '.' || end == ' ')
            return false;
    // Device names, with or without an extension.
    const std::string stem = Upper(name.substr(0, name.find('.')));
    static constexpr std::string_view Devices[] = {"CON", "PRN", "AUX", "NUL", "CLOCK$"};
    if (std::find(std::begin(Devices), std::end(Devices), stem) != std::end(Devices))
        return false;
    // COM and LPT count as device names only with exactly one digit after them: "lpt1.old" is
    // refused, "COM10" has a stem of five characters and passes.
    if (stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
        stem[3] >= '0' && stem[3] <= '9')
        return false;
    return true;
}

// ---- Buttons ----

void BLPregameInterface::OpenInputBox(const std::string& promptKey, const std::string& text) {
    if (g_GameUI)
        g_GameUI->ShowInputBox(TemplateText(promptKey));
    if (m_pEditBox) {
        // Raises the limit from the 16 given at creation, so that OnCharacter lets in one more
        // character.
        m_pEditBox->Limit = NameLimit;
        m_pEditBox->Text = text;
    }
}

void BLPregameInterface::RefuseProfileName(const std::string& name) {
    // Kept because closing the input box empties its text; OnMessageBoxCancel opens the box again
    // with this name so the player can correct it.
    m_sPendingName = name;
    if (!g_GameUI)
        return;
    g_GameUI->CloseInputBox();
    g_GameUI->ShowMessageBox(TemplateText("HUDTxtProfileInvalidName"), 0);
}

void BLPregameInterface::OnDialogButton(void* element, void* user) {
    auto* self = static_cast<BLPregameInterface*>(user);
    if (!self)
        return;
    self->Env().PlayClick();
    // Read once, before a handler runs, because the handlers change the state while they work.
    const int state = self->State();
    if (element == self->m_pBtnDialogOk)
        self->OnMessageBoxOk(state);
    else if (element == self->m_pBtnDialogCancel)
        self->OnMessageBoxCancel(state);
    else if (element == self->m_pBtnEditOk)
        self->OnInputBoxOk(state);
    else if (element == self->m_pBtnEditCancel)
        self->OnInputBoxCancel(state);
}

void BLPregameInterface::OnMessageBoxOk(int state) {
    switch (state) {
    case BL_UI_CONFIRM_MAIN_MENU:
        Env().RequestLoadLevel("mainmenu");
        break;
    case BL_UI_CONFIRM_QUIT:
        Env().RequestQuit();
        break;
    case BL_UI_RESTART_REQUIRED:
        // Putting off the restart leads back to where the player was: the options screen in the
        // main menu, or the game itself when a level is running.
        if (Env().InMainMenu())
            SetScreen(BL_UI_OPTIONS);
        else if (g_GameUI)
            g_GameUI->SetState(BL_UI_NONE);
        if (g_GameUI)
            g_GameUI->CloseMessageBox();
        break;
    case BL_UI_CONFIRM_RESTART_LEVEL: {
        // The request clears the skirmish choice: a restarted skirmish stays one.
        const BLPregameEnvironment::SkirmishRequest saved = Env().GetSkirmishRequest();
        Env().RequestLoadLevel(Env().CurrentLevel());
        Env().SetSkirmishRequest(saved);
        break;
    }
    case BL_UI_RESTART_REQUIRED_PROFILE:
        if (g_GameUI)
            g_GameUI->CloseMessageBox();
        break;
    default:
        break;
    }
}

// Cancel is also the only button of one-button messages, so for those it serves as OK.
void BLPregameInterface::OnMessageBoxCancel(int state) {
    switch (state) {
    case BL_UI_CONFIRM_MAIN_MENU:
    case BL_UI_CONFIRM_QUIT:
    case BL_UI_CONFIRM_RESTART_LEVEL:
    case BL_UI_CANT_SAVE:
        if (g_GameUI) {
            // No SetScreen here: these states return to none without hiding and showing the
            // screen's elements again.
            g_GameUI->SetState(BL_UI_NONE);
            g_GameUI->CloseMessageBox();
        }
        break;
    case BL_UI_RESTART_REQUIRED:
    case BL_UI_RESTART_REQUIRED_PROFILE:
        Env().RequestRelaunch();
        break;
    case BL_UI_CONNECTION_ERROR:
        if (!Env().InMainMenu()) {
            Env().RequestLoadLevel("mainmenu");
        } else {
            // SetScreen still sees the connection error as the state being left, so it also stops
            // the network game and sets the speed back to 1.
            SetScreen(BL_UI_NONE);
            if (g_GameUI)
                g_GameUI->CloseMessageBox();
        }
        break;
    case BL_UI_SERVER_WAITING:
        // Giving up the wait also ends the connection attempt, through the network stop in
        // SetScreen.
        SetScreen(BL_UI_NONE);
        if (g_GameUI)
            g_GameUI->CloseMessageBox();
        break;
    case BL_UI_NEW_PROFILE:
    case BL_UI_RENAME_PROFILE:
        if (g_GameUI)
            g_GameUI->CloseMessageBox();
        // The state is still the one the name was typed in, so it picks the matching prompt.
        OpenInputBox(state == BL_UI_NEW_PROFILE ? "HUDTxtProfileInputNew"
                                                : "HUDTxtProfileInputRename",
                     m_sPendingName);
        break;
    default:
        break;
    }
}

void BLPregameInterface::OnInputBoxOk(int state) {
    // OK on an empty box only makes the click sound; the box stays open.
    if (!m_pEditBox || m_pEditBox->Text.empty() || !g_GameUI)
        return;
    // Closing the box empties the edit box.
    const std::string text = m_pEditBox->Text;
    BLGameUI& ui = *g_GameUI;
    switch (state) {
    case BL_UI_SAVE_NAME: {
        // The name goes into the slot record only; control bytes are refused.
        const bool saved = !HasControlByte(text) && Env().SaveGame(m_nSaveSlot, text);
        ui.CloseInputBox();
        if (saved) {
            // The slot list is read again before the screen changes, so that it includes the game
            // just saved.
            ui.ReadSaveSlotsInfo();
            SetScreen(BL_UI_SAVE);
            SetScreen(BL_UI_NONE);
        } else {
            // The state is set before the message box appears, because the caption of its button
            // and the action behind it are looked up by state.
            SetScreen(BL_UI_CANT_SAVE);
            ui.ShowMessageBox(TemplateText("HUDTxtMsgBoxCantSave"), 0);
        }
        break;
    }
    case BL_UI_NETWORK: {
        // StartServer runs only for an acceptable name. SetScreen stops the network game when it
        // leaves the create-game, connection-error or server-waiting state; BL_UI_NETWORK isn't
        // one of them, so the new server keeps running.
        const bool started = IsAcceptableGameName(text) && Env().StartServer(text);
        ui.CloseInputBox();
        if (started) {
            SetScreen(BL_UI_CREATE_GAME);
        } else {
            SetScreen(BL_UI_CONNECTION_ERROR);
            ui.ShowMessageBox(TemplateText("HUDTxtMsgBoxConnectionError"), 0);
        }
        break;
    }
    case BL_UI_ENTER_ADDRESS: {
        const bool started = IsAcceptableAddress(text) && Env().StartClient(text);
        ui.CloseInputBox();
        if (started) {
            // A started client only waits at this point; the message box offers Cancel, which ends
            // the attempt.
            SetScreen(BL_UI_SERVER_WAITING);
            ui.ShowMessageBox(TemplateText("HUDTxtMsgBoxServerWaiting"), 0);
        } else {
            SetScreen(BL_UI_CONNECTION_ERROR);
            ui.ShowMessageBox(TemplateText("HUDTxtMsgBoxConnectionError"), 0);
        }
        break;
    }
    case BL_UI_NEW_PROFILE: {
        SEUserProfileManager* profiles = Env().Profiles();
        // A name already in use is refused like a malformed one. Breaking off before SetScreen
        // keeps the state, which the refusal message needs to reopen the box.
        if (!profiles || profiles->ProfileExists(text) || !IsAcceptableProfileName(text)) {
            RefuseProfileName(text);
            break;
        }
        profiles->CreateProfile(text);
        SetScreen(BL_UI_PROFILES);
        ui.CloseInputBox();
        break;
    }
    case BL_UI_RENAME_PROFILE: {
        SEUserProfileManager* profiles = Env().Profiles();
        const std::string current = GetSelectedProfileName();
        // A name differing only in case counts as unchanged: "Anna" to "ANNA" renames nothing and
        // simply goes back to the profile list, as does a missing selection.
        if (profiles && !current.empty() && BL_Util::ToLower(current) != BL_Util::ToLower(text)) {
            // Another profile's name would take its folder.
            if (profiles->ProfileExists(text) || !IsAcceptableProfileName(text)) {
                RefuseProfileName(text);
                break;
            }
            profiles->RenameProfile(current, text);
        }
        SetScreen(BL_UI_PROFILES);
        ui.CloseInputBox();
        break;
    }
    default:
        break;
    }
}

void BLPregameInterface::OnInputBoxCancel(int state) {
    if (g_GameUI)
        g_GameUI->CloseInputBox();
    switch (state) {
    case BL_UI_ENTER_ADDRESS:
        SetScreen(BL_UI_JOIN_GAME);
        break;
    case BL_UI_NEW_PROFILE:
    case BL_UI_RENAME_PROFILE:
        SetScreen(BL_UI_PROFILES);
        break;
    case BL_UI_SAVE_NAME:
        SetScreen(BL_UI_SAVE);
        break;
    // Other states, such as BL_UI_NETWORK, get no screen change from here; only the box is closed.
    default:
        break;
    }
}
