// The pre-game interface's construction, its screen switching, the per-frame
// dispatch to the painters, the main menu, the credits, the difficulty screen
// and the two scrolls.
#include "UI/Menus/BL_PregameInterface.h"

#include <algorithm>
#include <string>

#include "Foundation/Profile/SE_UserProfile.h"
#include "Foundation/Profile/SE_UserProfileManager.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Fonts/ZK_XFont.h"
#include "D3DX/Font/D3DX9Font.h"
#include "Net/RakPeer.h"
#include "Services/GUI/ZK_GUI.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "Services/GUI/ZK_GUIWindow.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/Menus/BL_PregameElements.h"

using Zelkor::ZK;
using Zelkor::ZKGUIBitmap;
using Zelkor::ZKGUICheckbox;
using Zelkor::ZKGUIElement;

namespace {

using PregameElements::Check;
using PregameElements::IsChecked;
using PregameElements::IsHovered;
using PregameElements::Show;

// Every Text the interface shows is looked up once when it is built, so that
// a missing key is reported at once.
constexpr const char* RequiredTexts[] = {"HUDTxtCreateGameTitle",
                                         "HUDTxtCreateGameMapSelect",
                                         "HUDTxtCreateGameAligmentHuman",
                                         "HUDTxtCreateGameAligmentDemon",
                                         "HUDTxtCreateClientConnected",
                                         "HUDTxtCreateClientNotConnected",
                                         "HUDTxtJoinGameTitle",
                                         "HUDTxtJoinGameInputIP",
                                         "HUDTxtJoinGameRefresh",
                                         "HUDTxtLoadGameTitle",
                                         "HUDTxtSaveGameTitle",
                                         "HUDTxtOptionsVideoTitle",
                                         "HUDTxtOptionsSoundTitle",
                                         "HUDTxtOptionsGameTitle",
                                         "HUDTxtOptionsGameScrollSpeed",
                                         "HUDTxtMsgBoxDifficult",
                                         "HUDTxtOk",
                                         "HUDTxtCancel",
                                         "HUDTxtNext",
                                         "HUDTxtPrev",
                                         "HUDTxtMainMenu",
                                         "HUDTxtRestart",
                                         "HUDTxtYes",
                                         "HUDTxtNo",
                                         "HUDTxtTime",
                                         "HUDTxtHigh",
                                         "HUDTxtMiddle",
                                         "HUDTxtLow",
                                         "HUDTxtOff",
                                         "HUDTxtLater",
                                         "HUDTxtQuit",
                                         "HUDTxtEmpty",
                                         "HUDTxtLevel",
                                         "HUDTxtEasy",
                                         "HUDTxtNormal",
                                         "HUDTxtHard",
                                         "HUDTxtProfileEmpty"};

// Builds the menu elements once, switches between screens and paints the current one every frame.
// The UI state held by g_GameUI decides everything: SetScreen hides all elements, stores the new
// state and shows that screen's elements, while Update reads the state to choose the painters.
// Click handlers are static, get the interface back through their user pointer and mostly end in
// SetScreen. Create must come first, as it fills the element pointers; many stay null when a
// template is missing, so nearly every use checks them.
struct MenuButtonRow {
    const char* Key;
    int Y; // -1: the template's
};
// A row's position is the button's index in m_apMainMenuButtons and must match the Btn constants
// used by the painter and the click handler. The row with a null key keeps its index but makes no
// button. The others stand 75 pixels apart, from 100 to 550.
constexpr MenuButtonRow MainMenuRows[BLPregameInterface::NumMainMenuButtons] = {
    {"HUDBtnStart", 100},   {"HUDBtnLoad", 175}, {"HUDBtnSkirmish", 250},
    {"HUDBtnNetwork", 325}, {nullptr, 0},        {"HUDBtnOptions", 400},
    {"HUDBtnCredits", 475}, {"HUDBtnQuit", 550}, {"HUDBtnProfile", -1}};
// In the order of m_apOptionsMenuButtons; the same index finds a button's template and, in
// PaintOptionsMenu, its caption.
constexpr const char* OptionsMenuKeys[] = {"HUDBtnVideo", "HUDBtnSound", "HUDBtnGameplay",
                                           "HUDBtnOptionsBack"};

// The main menu's title panel, at the right edge.
constexpr long TitleTop = 180, TitleHeight = 659, TitleBottomGap = 40;

// DT_NOCLIP in all four formats lets a text that is too long for its rectangle run over the edge
// instead of being cut.
constexpr unsigned TextCentredNoClip = DT_CENTER | DT_NOCLIP;
constexpr unsigned TextCentredMiddle = DT_CENTER | DT_VCENTER | DT_NOCLIP;
constexpr unsigned TextCentredWrap = DT_CENTER | DT_WORDBREAK | DT_NOCLIP;
constexpr unsigned TextCentredMiddleWrap = DT_CENTER | DT_VCENTER | DT_WORDBREAK | DT_NOCLIP;

// May return null; the stored font is then null too and texts using it are skipped when drawn.
Zelkor::ZKXFont* MakeFont() {
    Zelkor::ZKXFont* font = ZK.CreateXFont(17, 0, 800, 1, FALSE, 1, 7, 0, 0, "Tahoma");
    if (font)
        font->PreloadCharacters(33, 122);
    return font;
}

// Checkboxes and bitmaps have their own Show, which works with their fade; other elements have
// only the visible flag. A null element fails both casts and the last test, so null is allowed.
void FadeIn(ZKGUIElement* element) {
    if (auto* box = dynamic_cast<ZKGUICheckbox*>(element))
        box->Show();
    else if (auto* bitmap = dynamic_cast<ZKGUIBitmap*>(element))
        bitmap->Show();
    else if (element)
        element->Visible = 1;
}

// The counterpart of FadeIn. A checkbox or bitmap may go on painting for a while after this, so
// its visible flag alone doesn't tell whether it is on its way out.
void FadeOut(ZKGUIElement* element) {
    if (auto* box = dynamic_cast<ZKGUICheckbox*>(element))
        box->Hide();
    else if (auto* bitmap = dynamic_cast<ZKGUIBitmap*>(element))
        bitmap->Hide();
    else if (element)
        element->Visible = 0;
}

// The position and size are in screen pixels, and the handler receives user as its second
// argument. Returns null when the GUI makes no checkbox.
ZKGUICheckbox* MakeCheckbox(const std::string& name, const std::string& checked,
                            const std::string& normal, const std::string& hover, int x, int y,
                            int w, int h, ZKGUIElement::Callback handler, void* user) {
    ZKGUICheckbox* box = ZK.GUI.CheckboxCreate(name, checked, normal, hover, x, y, w, h, 10, 0);
    if (!box)
        return nullptr;
    box->SetOnClickNative(handler, user);
    box->SetSelectable(1);
    return box;
}

} // namespace

BLPregameInterface::~BLPregameInterface() {
    StopLanSearch();
    // The elements belong to the GUI, which the game interface closes first.
    m_ScrollEffect.Destroy();
    // The fonts go last, because the scroll effect draws with m_pEditFont and had to be destroyed
    // before it.
    ZK.DeleteResource(m_pDialogFont);
    ZK.DeleteResource(m_pEditFont);
}

int BLPregameInterface::State() const {
    // Without the game interface the state reads as 0, so callers need no check of their own.
    return g_GameUI ? g_GameUI->GetState() : 0;
}

const std::string& BLPregameInterface::TemplateText(const std::string& key) {
    // Static, so the reference returned for a missing key or a missing interface stays valid after
    // the call.
    static const std::string none;
    const BLUITemplate* found = g_GameUI ? g_GameUI->FindUITemplate(key, false) : nullptr;
    return found ? found->Text : none;
}

// ---- Construction ----

bool BLPregameInterface::Create() {
    // Calling it again after a full build changes nothing, so elements aren't created twice.
    if (m_bCreated)
        return true;
    // Made before the template check below, because the scrolls need a font even when no menu is
    // built. CreateDialogs finds them already there and doesn't make a second pair.
    if (!m_pDialogFont)
        m_pDialogFont = MakeFont();
    if (!m_pEditFont)
        m_pEditFont = MakeFont();
    // Without the interface's templates (a level loaded for its data alone)
    // there is nothing to build but the fonts of the scrolls.
    if (!g_GameUI || g_GameUI->GetUITemplateCount() == 0)
        return true;
    // Set only once templates are known to exist. An earlier call that returned without them
    // leaves it false, so a later call can still build the menus.
    m_bCreated = true;
    const float W = Env().ViewWidth(), H = Env().ViewHeight();
    for (const char* key : RequiredTexts)
        g_GameUI->FindUITemplate(key, true);
    // Texture names below are relative to Media/GUI, so the GUI path is changed for the build and
    // put back at the end; a return in between would leave it changed for everyone else.
    const std::string savedPath = ZK.GUI.Path;
    ZK.GUI.SetPath(Env().RootPath("Media/GUI"));
    Zelkor::ZKGUIWindow* hudWindow = ZK.GUI.Desktop.FindWindowA("HUDMainPanelWindow");

    m_pMainMenuWindow = ZK.GUI.WindowCreate("HUDMainMenuWindow");
    m_pMainMenuWindow->Show();
    ZK.Settings.MipLevels = 0;
    CreateMainMenu(W, H);
    CreateLoadSave(W, H);
    CreateOptionSelectors();
    CreateDifficulty(W, H);
    CreateNetworkScreens(W, H);
    // The credits' way back.
    if (g_GameUI && (m_pBtnCreditsBack = g_GameUI->CreateTemplateButton("HUDBtnCreditsBack"))) {
        m_pBtnCreditsBack->SetOnClickNative(&OnCreditsBack, this);
        m_pBtnCreditsBack->SetSelectable(1);
        // Starts hidden; ShowScreen fades it in for the credits only.
        m_pBtnCreditsBack->Visible = 0;
        m_pBtnCreditsBack->FadeStep = FadeRate;
    }
    CreateSkirmishScreen();
    CreateDialogs(W, H);

    // Both cases build the same elements. In the main menu its window becomes current at once; in
    // a level the menu stays hidden and the HUD window takes the input until SetScreen opens a
    // menu.
    if (Env().InMainMenu()) {
        ZK.GUI.CurrentWindow = m_pMainMenuWindow;
        m_pMainMenuWindow->Show();
    } else {
        Show(m_pTitle, false);
        for (ZKGUICheckbox* button : m_apMainMenuButtons)
            Show(button, false);
        ZK.GUI.CurrentWindow = hudWindow;
        m_pMainMenuWindow->Hide();
    }
    ZK.GUI.SetPath(savedPath);
    return true;
}

std::uint32_t BLPregameInterface::EntryColour(const ZKGUIElement* element) {
    // Hover wins over checked, so a chosen entry under the mouse shows the hover colour. An
    // element that isn't a checkbox, or is null, gets the normal colour.
    return IsHovered(element)                                       ? ListHover
           : IsChecked(dynamic_cast<const ZKGUICheckbox*>(element)) ? Checked
                                                                    : Normal;
}

void BLPregameInterface::CreateMainMenu(float W, float H) {
    // The panel is 659 pixels tall from y 180: on a screen lower than 1024
    // (768, 800) it would run past the bottom, so there it ends 40 pixels
    // above it, level with the Profile button at 768.
    const long titleHeight =
        std::clamp(static_cast<long>(H) - TitleTop - TitleBottomGap, 0L, TitleHeight);
    // At 1024 by 768 the panel starts at x 1024 - 420 = 604 and is 768 - 180 - 40 = 548 pixels
    // high. At a height of 1024 the sum gives 804, which the clamp cuts to 659; a height below 220
    // gives 0 rather than a negative size.
    m_pTitle = ZK.GUI.BitmapCreate("HUDMainMenuTitle", "Pregame/MainMenu/HUD.tga",
                                   static_cast<long>(W - 420.0f), TitleTop, 420, titleHeight, 10, 0,
                                   0, false);
    if (m_pTitle) {
        m_pTitle->SetSelectable(0);
        m_pTitle->FadeStep = FadeRate;
    }
    for (int i = 0; i < NumMainMenuButtons; ++i) {
        const MenuButtonRow& row = MainMenuRows[i];
        if (!row.Key || !g_GameUI)
            continue;
        ZKGUICheckbox* button = g_GameUI->CreateTemplateButton(row.Key);
        if (!button)
            continue;
        // Only y is replaced; x comes from the template. A row with -1 keeps the template's place
        // entirely.
        if (row.Y >= 0)
            button->SetPosition(button->x, row.Y);
        button->SetOnClickNative(&OnMainMenuButton, this);
        button->SetSelectable(1);
        button->FadeStep = FadeRate;
        // Stored under the row's index, also when rows before it were skipped, so gaps in the
        // array stay null and the Btn constants remain right.
        m_apMainMenuButtons[i] = button;
    }
    for (int i = 0; i < 4; ++i) {
        ZKGUICheckbox* button =
            g_GameUI ? g_GameUI->CreateTemplateButton(OptionsMenuKeys[i]) : nullptr;
        if (!button)
            continue;
        button->SetOnClickNative(&OnPageButton, this);
        button->SetSelectable(1);
        // The options buttons wait hidden until BL_UI_OPTIONS is shown.
        button->Visible = 0;
        button->FadeStep = FadeRate;
        m_apOptionsMenuButtons[i] = button;
    }
}

void BLPregameInterface::CreateDifficulty(float W, float H) {
    // Centres the 460 by 386 picture. At 1024 by 768 this gives bx 282 and by 191, and the buttons
    // and choices are offset from there.
    const int bx = static_cast<int>(W / 2.0f - 230.0f), by = static_cast<int>(H / 2.0f - 193.0f);
    m_pDifficultyBackground =
        ZK.GUI.BitmapCreate("HUDDifficultBackground", "Pregame/Dialog/diff_level.tga", bx, by, 460,
                            386, 10, 0, 0, false);
    if (m_pDifficultyBackground) {
        m_pDifficultyBackground->SetSelectable(0);
        m_pDifficultyBackground->Visible = 0;
    }
    // OK, Cancel and the three choices share one handler, which tells them apart by pointer.
    m_pBtnDifficultyOk = MakeCheckbox("HUDBtnDifficultOk", "Common/button_active.tga",
                                      "Common/button.tga", "Common/button_active.tga", bx + 216,
                                      by + 334, 90, 32, &OnDifficultyButton, this);
    m_pBtnDifficultyCancel = MakeCheckbox("HUDBtnDifficultCancel", "Common/button_active.tga",
                                          "Common/button.tga", "Common/button_active.tga", bx + 331,
                                          by + 334, 90, 32, &OnDifficultyButton, this);
    Show(m_pBtnDifficultyOk, false);
    Show(m_pBtnDifficultyCancel, false);
    for (int k = 0; k < 3; ++k) {
        // The rows follow 79 pixels apart: with by at 191 they start at y 240, 319 and 398. All
        // three carry the same GUI name, so a lookup by name couldn't tell them apart; use the
        // array.
        m_apDifficultyChoices[k] = MakeCheckbox(
            "HUDBtnDifficult", "Common/empty.tga", "Common/empty.tga", "Common/empty.tga", bx + 36,
            by + 49 + 79 * k, 381, 69, &OnDifficultyButton, this);
        Show(m_apDifficultyChoices[k], false);
    }
}

// ---- Screens ----

void BLPregameInterface::HideAll() {
    // Elements of the main, options, profile and credits screens fade out, while the page elements
    // vanish at once. ShowScreen brings back only what its screen needs, so anything left out here
    // would stay visible on the next screen.
    FadeOut(m_pTitle);
    for (ZKGUICheckbox* button : m_apMainMenuButtons)
        FadeOut(button);
    for (ZKGUICheckbox* button : m_apOptionsMenuButtons)
        FadeOut(button);
    Show(m_pOptionsBackground, false);
    if (m_pBtnOptionsOk) {
        m_pBtnOptionsOk->Visible = 0;
        // The load and join screens make OK unselectable; without this reset it would stay dead on
        // the next page that shows it.
        m_pBtnOptionsOk->SetSelectable(1);
    }
    Show(m_pBtnOptionsCancel, false);
    // The profile screen lends them its handler; a screen left by Escape
    // must not keep it.
    RestorePageButtons();
    for (ZKGUICheckbox* button : m_apProfileButtons)
        FadeOut(button);
    FadeOut(m_pBtnCreditsBack);
    // The slot buttons serve loading, saving and the profile list, so the check and the
    // double-click handler of the last screen must go, or a double click would act for the wrong
    // screen. The user pointer is kept.
    for (ZKGUICheckbox* button : m_apSlotButtons) {
        Check(button, false);
        Show(button, false);
        if (button)
            button->SetOnDblClickNative(nullptr, button->UserPointer, nullptr);
    }
    for (ZKGUICheckbox* button : m_vLevelButtons)
        FadeOut(button);
    Show(m_pDifficultyBackground, false);
    Show(m_pBtnDifficultyOk, false);
    Show(m_pBtnDifficultyCancel, false);
    // Clearing the checks here lets ShowScreen start the difficulty screen with its own default
    // each time.
    for (ZKGUICheckbox* button : m_apDifficultyChoices) {
        Check(button, false);
        Show(button, false);
    }
    Show(m_pLoadSaveBackground, false);
    HideOptionsAndSkirmish();
    HideNetworkScreens();
}

void BLPregameInterface::SetScreen(int screen) {
    // A search belongs to the join screen it fills (showing it again starts
    // a new one).
    StopLanSearch();
    HideAll();
    // Read before SetState overwrites it: what has to be shut down depends on the screen being
    // left, not on the new one.
    const int before = State();
    if (before == BL_UI_CREATE_GAME || before == BL_UI_CONNECTION_ERROR ||
        before == BL_UI_SERVER_WAITING) {
        // Leaving the lobby, a failed connection or a waiting client ends the network session and
        // undoes the speed of 0 that the create-game screen sets. Showing BL_UI_CREATE_GAME again
        // from itself therefore stops its server too.
        Env().StopNetworkGame();
        Env().ChangeSpeed(1.0f, 1.0f);
    }
    if (g_GameUI)
        g_GameUI->SetState(screen);
    // Closing the menus also forgets the lobby list; the other screens keep the flag so that
    // moving between them doesn't lose it.
    if (screen == BL_UI_NONE)
        m_bLobbyList = false;
    if (!Env().InMainMenu()) {
        // In a level, no screen means back to the game: the HUD window takes over and ShowScreen
        // is skipped, because its BL_UI_NONE case would fade in the main menu.
        if (screen == BL_UI_NONE) {
            ZK.GUI.CurrentWindow = ZK.GUI.Desktop.FindWindowA("HUDMainPanelWindow");
            if (m_pMainMenuWindow)
                m_pMainMenuWindow->Hide();
            return;
        }
        // Any other screen in a level needs the menu window current and shown, since going back to
        // the game hides it.
        ZK.GUI.CurrentWindow = m_pMainMenuWindow;
        if (m_pMainMenuWindow)
            m_pMainMenuWindow->Show();
    }
    ShowScreen(screen);
}

void BLPregameInterface::ShowScreen(int screen) {
    // Runs for each screen before the switch, so the cases below add to it or override it.
    ShowOptionsAndSkirmish(screen);
    switch (screen) {
    case BL_UI_NONE:
        for (ZKGUICheckbox* button : m_apMainMenuButtons)
            FadeIn(button);
        FadeIn(m_pTitle);
        break;
    case BL_UI_LOAD:
    case BL_UI_SAVE:
        // Levels can be picked only when loading from the main menu; in a level the load screen
        // offers just the save slots.
        if (screen == BL_UI_LOAD && Env().InMainMenu())
            ShowLevelButtons();
        for (ZKGUICheckbox* button : m_apSlotButtons)
            if (button) {
                button->Visible = 1;
                // A double click on a slot goes to the page handler with the OK button passed
                // along; HideAll takes the handler away again.
                button->SetOnDblClickNative(&OnPageButton, this, m_pBtnOptionsOk);
            }
        // Saving starts with the first slot chosen, so OK has a target right away.
        if (screen == BL_UI_SAVE)
            Check(m_apSlotButtons[0], true);
        Show(m_pLoadSaveBackground, true);
        Show(m_pBtnOptionsOk, true);
        // Loading starts with nothing checked, as HideAll has cleared the slots, so OK can't be
        // selected at first. HideAll makes it selectable again.
        if (screen == BL_UI_LOAD && m_pBtnOptionsOk)
            m_pBtnOptionsOk->SetSelectable(0);
        Show(m_pBtnOptionsCancel, true);
        break;
    case BL_UI_OPTIONS:
        for (ZKGUICheckbox* button : m_apOptionsMenuButtons)
            FadeIn(button);
        break;
    case BL_UI_CREDITS:
        // Loaded on entry, so PaintCredits has text to draw from the first frame.
        if (g_GameUI)
            g_GameUI->LoadBriefingText();
        FadeIn(m_pBtnCreditsBack);
        break;
    case BL_UI_OPTIONS_VIDEO:
    case BL_UI_OPTIONS_SOUND:
    case BL_UI_OPTIONS_GAME:
    case BL_UI_JOIN_GAME:
        // The option and network pages come with their screens.
        Show(m_pOptionsBackground, true);
        Show(m_pBtnOptionsOk, true);
        Show(m_pBtnOptionsCancel, true);
        // No game is chosen yet when the join screen opens, so OK starts out unselectable here as
        // well.
        if (screen == BL_UI_JOIN_GAME && m_pBtnOptionsOk)
            m_pBtnOptionsOk->SetSelectable(0);
        break;
    case BL_UI_CREATE_GAME:
        Show(m_pOptionsBackground, true);
        Show(m_pBtnOptionsOk, true);
        Show(m_pBtnOptionsCancel, true);
        // Time stands still while the lobby is open; SetScreen sets the speed back to 1 when the
        // state is left.
        Env().ChangeSpeed(0.0f, 1.0f);
        break;
    case BL_UI_DIFFICULTY:
        Show(m_pDifficultyBackground, true);
        Show(m_pBtnDifficultyOk, true);
        Show(m_pBtnDifficultyCancel, true);
        // Index 1 is the normal difficulty, the default on each visit. Without a check the OK
        // handler would find no level to store.
        Check(m_apDifficultyChoices[1], true);
        for (ZKGUICheckbox* button : m_apDifficultyChoices)
            Show(button, true);
        break;
    case BL_UI_PROFILES:
        Show(m_pOptionsBackground, true);
        for (ZKGUICheckbox* button : {m_pBtnOptionsOk, m_pBtnOptionsCancel})
            if (button) {
                button->Visible = 1;
                // The profile screen borrows the page's OK and Cancel and puts its own handler on
                // them; RestorePageButtons in HideAll gives the old one back.
                button->SetOnClickNative(&OnProfileButton, this);
            }
        for (ZKGUICheckbox* button : m_apProfileButtons)
            FadeIn(button);
        // Profiles use the first MaxProfiles of the slot buttons, with the profile handler on
        // double click instead of the page handler.
        for (int k = 0; k < MaxProfiles; ++k)
            if (ZKGUICheckbox* button = m_apSlotButtons[k]) {
                button->Visible = 1;
                button->SetOnDblClickNative(&OnProfileButton, this, m_pBtnOptionsOk);
            }
        break;
    case BL_UI_NEW_PROFILE:
    case BL_UI_RENAME_PROFILE:
        // This opens the box through OpenInputBox, which needs the state already set by SetScreen
        // for the buttons to act on the right case.
        OpenInputBox(screen == BL_UI_NEW_PROFILE ? "HUDTxtProfileInputNew"
                                                 : "HUDTxtProfileInputRename",
                     GetSelectedProfileName());
        break;
    default:
        break;
    }
    // Comes after the switch, so the network part can change what the cases above have shown.
    ShowNetworkScreen(screen);
}

// ---- Per frame ----

void BLPregameInterface::Update(float step) {
    // Polled before the drawing check, so a running search goes on while the HUD is off or the
    // console is open.
    PollLanSearch(RakNet::GetTime());
    if (!Env().Drawing())
        return;
    const int state = State();
    if (Env().InMainMenu()) {
        // The GUI itself is rendered here only in the main menu, and first, so that the captions
        // painted afterwards lie on top of the buttons.
        ZK.GUI.Render(step);
        switch (state) {
        case BL_UI_NONE:
        // The quit question and the restart message after a profile change lie over the main menu,
        // so its captions must still be painted behind them. BL_UI_RESTART_REQUIRED does the same
        // with the options menu.
        case BL_UI_CONFIRM_QUIT:
        case BL_UI_RESTART_REQUIRED_PROFILE:
            PaintMainMenu();
            break;
        case BL_UI_OPTIONS:
        case BL_UI_RESTART_REQUIRED:
            PaintOptionsMenu();
            break;
        case BL_UI_CREDITS:
            PaintCredits();
            break;
        case BL_UI_DIFFICULTY:
            PaintDifficulty();
            break;
        case BL_UI_NETWORK:
        case BL_UI_JOIN_GAME:
        case BL_UI_CREATE_GAME:
            PaintNetworkScreen(state);
            break;
        default:
            break;
        }
    }
    // From here on the painting applies in a level as well, since options, loading and saving can
    // be opened from both.
    PaintOptionsAndSkirmish(state);
    switch (state) {
    case BL_UI_LOAD:
    case BL_UI_SAVE:
        PaintLoadSave();
        break;
    case BL_UI_PROFILES:
        PaintProfiles();
        break;
    case BL_UI_NEW_PROFILE:
    case BL_UI_RENAME_PROFILE:
        // The error box of a refused name: its single button says OK.
        if (m_pEditWindow && !m_pEditWindow->Visible && m_pBtnDialogCancel &&
            m_pBtnDialogCancel->Visible && m_pDialogWindow && m_pDialogWindow->Visible)
            PaintButtonCaption(m_pBtnDialogCancel, 7, TemplateText("HUDTxtOk"));
        break;
    default:
        break;
    }
    // Boxes are painted after the screens, so their text isn't covered by the captions behind
    // them.
    if (m_pDialogWindow && m_pDialogWindow->Visible)
        PaintMessageBox();
    if (m_pEditWindow && m_pEditWindow->Visible)
        PaintInputBox();
    // Last on purpose: finishing a scroll can start another level, and nothing after it relies on
    // the present state.
    UpdateScroll(step);
}

void BLPregameInterface::UpdateScroll(float step) {
    // The scroll advances only in its two states; switching to any other screen stops its movement
    // and drawing.
    const int state = State();
    if (state != BL_UI_INTRO_SCROLL && state != BL_UI_FINAL_SCROLL)
        return;
    // Step counts timer ticks and the effect wants seconds: one tick at 60 per second is about
    // 0.017. A rate of zero gives 0 seconds, which holds the scroll still instead of dividing by
    // zero.
    const float ticksPerSecond = Env().TicksPerSecond();
    // The end of the scroll may request the next level and destroy its parts.
    if (m_ScrollEffect.Update(ticksPerSecond > 0.0f ? step / ticksPerSecond : 0.0f))
        return;
    m_ScrollEffect.Render();
}

// ---- Painting ----

void BLPregameInterface::PaintButtonCaption(const ZKGUIElement* button, int offset,
                                            const std::string& text) {
    if (!button)
        return;
    // The offset moves only the top left corner, so a centred caption shifts by half of it. With
    // offset 7 a button of 90 by 33 leaves an area of 83 by 26, and the text sits 3.5 pixels right
    // and down.
    const int rect[4] = {button->x + offset, button->y + offset, button->x + button->Width,
                         button->y + button->Height};
    Env().DrawText(m_pEditFont, text, rect, TextCentredMiddle, EntryColour(button), CaptionShadow,
                   1);
}

void BLPregameInterface::PaintTemplateCaption(const std::string& key, int offset,
                                              const ZKGUIElement* button) {
    // A key without a template gives an empty text, so the button then simply has no caption.
    PaintButtonCaption(button, offset, TemplateText(key));
}

void BLPregameInterface::PaintMainMenu() {
    Zelkor::ZKXFont* big = g_GameUI ? g_GameUI->GetFont(29) : nullptr;
    // Stops before the Profile button, which has a smaller font and a second line and is painted
    // below.
    for (int i = 0; i < BtnProfile; ++i) {
        const ZKGUICheckbox* button = m_apMainMenuButtons[i];
        // The row with a null key has no button either, so this test also keeps TemplateText from
        // being given a null key.
        if (!button || !button->Visible)
            continue;
        // Disabled wins over hover, so a button that can't be selected doesn't light up under the
        // mouse.
        const std::uint32_t colour = !button->Selectable ? Disabled
                                     : IsHovered(button) ? Highlight
                                                         : Normal;
        const int rect[4] = {button->x, button->y + 18, button->x + button->Width,
                             button->y + button->Height};
        Env().DrawText(big, TemplateText(MainMenuRows[i].Key), rect, TextCentredNoClip, colour,
                       Shadow, 2);
    }
    const ZKGUICheckbox* profile = m_apMainMenuButtons[BtnProfile];
    if (!profile || !profile->Visible)
        return;
    const std::string& caption = TemplateText(MainMenuRows[BtnProfile].Key);
    const std::uint32_t colour = !profile->Selectable ? Disabled
                                 : IsHovered(profile) ? Highlight
                                                      : Normal;
    const int rect[4] = {profile->x, profile->y + 8, profile->x + profile->Width,
                         profile->y + profile->Height};
    Env().DrawText(m_pEditFont, caption, rect, TextCentredNoClip, colour, Shadow, 2);
    const SEUserProfileManager* profiles = Env().Profiles();
    const SEUserProfile* current = profiles ? profiles->GetCurrentProfile() : nullptr;
    // With the caption "Profile" and no current profile this gives "Profile: Not created";
    // otherwise the profile's name follows the colon.
    const std::string line = caption + ": " + (current ? current->m_sName : "Not created");
    // Without vertical centring the text starts at the rectangle's top, so only the y - 22 matters
    // and puts this line above the button.
    const int above[4] = {profile->x, profile->y - 22, profile->x + profile->Width,
                          profile->y + profile->Height};
    Env().DrawText(m_pEditFont, line, above, TextCentredNoClip, Highlight, Shadow, 2);
}

void BLPregameInterface::PaintOptionsMenu() {
    Zelkor::ZKXFont* big = g_GameUI ? g_GameUI->GetFont(29) : nullptr;
    // The Video button lends its x and width to all four captions, so they share one centre line.
    // Without it nothing is painted.
    const ZKGUICheckbox* video = m_apOptionsMenuButtons[BtnVideo];
    if (!video)
        return;
    for (int i = 0; i < 4; ++i) {
        const ZKGUICheckbox* button = m_apOptionsMenuButtons[i];
        if (!button || !button->Visible)
            continue;
        const int rect[4] = {video->x, button->y, video->x + video->Width,
                             button->y + button->Height};
        Env().DrawText(big, TemplateText(OptionsMenuKeys[i]), rect, TextCentredMiddle,
                       IsHovered(button) ? Highlight : Normal, Shadow, 2);
    }
}

void BLPregameInterface::PaintCredits() {
    // When DrawBriefingText returns false the text is loaded again, so drawing can begin anew
    // while the screen stays open.
    if (g_GameUI && !g_GameUI->DrawBriefingText(20, 120, 0))
        g_GameUI->LoadBriefingText();
    const ZKGUICheckbox* back = m_pBtnCreditsBack;
    if (!back || !back->Visible)
        return;
    const int rect[4] = {back->x, back->y + 7, back->x + back->Width, back->y + back->Height};
    Env().DrawText(m_pEditFont, TemplateText("HUDBtnCreditsBack"), rect, TextCentredNoClip,
                   IsHovered(back) ? Highlight : Normal, Shadow, 2);
}

void BLPregameInterface::PaintDifficulty() {
    const ZKGUIBitmap* background = m_pDifficultyBackground;
    if (!background)
        return;
    // Text and frame are taken from the picture's present position, not worked out from the view
    // again.
    const int bx = background->x, by = background->y;
    const int text[4] = {bx, by + 19, bx + background->Width, by + background->Height};
    Env().DrawText(m_pEditFont, TemplateText("HUDTxtMsgBoxDifficult"), text, TextCentredWrap, White,
                   0, 0);
    // Draws a text centred on its button, without shadow; dy lowers only the top edge, so the text
    // moves down by half of it. A button that wasn't created is skipped.
    auto inButton = [&](const ZKGUICheckbox* button, const char* key, std::uint32_t colour,
                        int dy) {
        if (!button)
            return;
        const int rect[4] = {button->x, button->y + dy, button->x + button->Width,
                             button->y + button->Height};
        Env().DrawText(m_pEditFont, TemplateText(key), rect, TextCentredMiddleWrap, colour, 0, 0);
    };
    inButton(m_pBtnDifficultyOk, "HUDTxtOk", IsHovered(m_pBtnDifficultyOk) ? Checked : White, 0);
    inButton(m_pBtnDifficultyCancel, "HUDTxtCancel",
             IsHovered(m_pBtnDifficultyCancel) ? Checked : Normal, 0);
    // Must keep the order of m_apDifficultyChoices, because the index is also the level stored in
    // the profile: 0 easy, 1 normal, 2 hard.
    constexpr const char* ChoiceKeys[] = {"HUDTxtEasy", "HUDTxtNormal", "HUDTxtHard"};
    for (int k = 0; k < 3; ++k) {
        const ZKGUICheckbox* choice = m_apDifficultyChoices[k];
        inButton(choice, ChoiceKeys[k], EntryColour(choice), 7);
    }
}

// ---- Click handlers ----

void BLPregameInterface::OnMainMenuButton(void* element, void* user) {
    auto* self = static_cast<BLPregameInterface*>(user);
    if (!self)
        return;
    self->Env().PlayClick();
    // Stays -1 for an element that isn't one of these buttons, and the switch then does nothing.
    // Empty places in the array are skipped, so a null element can't match them.
    int index = -1;
    for (int i = 0; i < NumMainMenuButtons; ++i)
        if (self->m_apMainMenuButtons[i] && self->m_apMainMenuButtons[i] == element)
            index = i;
    switch (index) {
    case BtnStart:
        self->SetScreen(BL_UI_DIFFICULTY);
        break;
    case BtnLoad:
        self->SetScreen(BL_UI_LOAD);
        break;
    case BtnSkirmish:
        self->SetScreen(BL_UI_SKIRMISH);
        break;
    case BtnNetwork:
        self->SetScreen(BL_UI_NETWORK);
        // SetScreen clears this flag only for BL_UI_NONE, so entering the network screen from the
        // menu clears it here.
        self->m_bLobbyList = false;
        break;
    case BtnOptions:
        self->SetScreen(BL_UI_OPTIONS);
        break;
    case BtnCredits:
        self->SetScreen(BL_UI_CREDITS);
        break;
    case BtnProfile:
        self->SetScreen(BL_UI_PROFILES);
        break;
    case BtnQuit:
        if (g_GameUI) {
            // The state is set directly, not through SetScreen, which would hide the main menu
            // that has to stay visible behind the question.
            g_GameUI->SetState(BL_UI_CONFIRM_QUIT);
            g_GameUI->ShowMessageBox(TemplateText("HUDTxtMsgBoxQuit"), 4);
        }
        break;
    default:
        break;
    }
}

void BLPregameInterface::OnCreditsBack(void* /*element*/, void* user) {
    auto* self = static_cast<BLPregameInterface*>(user);
    if (!self)
        return;
    self->Env().PlayClick();
    self->SetScreen(BL_UI_NONE);
}

void BLPregameInterface::OnDifficultyButton(void* element, void* user) {
    auto* self = static_cast<BLPregameInterface*>(user);
    if (!self)
        return;
    self->Env().PlayClick();
    // The three choices act as a radio group: a click checks the one hit and clears the others,
    // then waits for OK. Clicking the checked one again keeps it checked.
    for (ZKGUICheckbox* choice : self->m_apDifficultyChoices)
        if (choice && choice == element) {
            for (ZKGUICheckbox* other : self->m_apDifficultyChoices)
                Check(other, other == choice);
            return;
        }
    if (element == self->m_pBtnDifficultyCancel) {
        self->SetScreen(BL_UI_NONE);
        return;
    }
    // Anything other than OK ends here, so only OK can start the game's opening.
    if (element != self->m_pBtnDifficultyOk)
        return;
    // Stays -1 if no choice is checked, and the profile then keeps the level it had.
    int level = -1;
    for (int k = 0; k < 3; ++k)
        if (IsChecked(self->m_apDifficultyChoices[k]))
            level = k;
    // The level is written to the profile before the scroll starts. Without a current profile it
    // isn't stored, but the scroll runs all the same.
    SEUserProfileManager* profiles = self->Env().Profiles();
    if (SEUserProfile* current = profiles ? profiles->GetCurrentProfile() : nullptr;
        current && level >= 0)
        current->m_nDifLevel = level;
    self->StartIntroScroll();
}

// ---- Scrolls ----

void BLPregameInterface::StartScroll(int state, const char* config) {
    // Hides the menu and sets the state by which UpdateScroll recognises a running scroll.
    SetScreen(state);
    // The effect only borrows the edit font; the destructor of this class deletes it.
    m_ScrollEffect.m_pFont = m_pEditFont;
    // The view size is read at each start, so a resolution changed since the last scroll is taken
    // into account.
    m_ScrollEffect.m_fScreenWidth = Env().ViewWidth();
    m_ScrollEffect.m_fScreenHeight = Env().ViewHeight();
    m_ScrollEffect.LoadScrollConfig(Env().RootPath(config));
}

void BLPregameInterface::StartIntroScroll() {
    StartScroll(BL_UI_INTRO_SCROLL, "Media\\GUI\\scroll_intro.xml");
    Env().PlayMusic("Media\\Music\\intro.wav"); // the sound manager adds the root
}

// Uses the same path as the intro, but starts no music of its own here.
void BLPregameInterface::StartFinalScroll() {
    StartScroll(BL_UI_FINAL_SCROLL, "Media\\GUI\\scroll_final.xml");
}
