// The editor singleton, its dialog with the seven pages, and the mode switches.
#include "Editor/BL_Editor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Foundation/Base/BL_NetState.h"
#include "Foundation/Base/BL_RunningMission.h"
#include "Foundation/Base/BL_GameState.h"
#include "Foundation/Base/BL_UnitRoster.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "D3DX/Tex/D3DX9Tex.h"
#include "Editor/Pages/BL_EditorPages.h"
#include "Simulation/Core/BL_Action.h"
#include "Simulation/Map/SE_EntitiesProjector.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Units/Model/BL_Unit.h"
#include "Presentation/Input/BL_Input.h"
#include "World/Objects/BL_Entity.h"
#include "Presentation/Overlay/BL_Selection.h"

namespace {

// Tab items keep a pointer to their caption.
char g_captions[BLEditor::PageCount][12] = {"Map",   "Terrain",   "Objects",  "Decals",
                                            "Water", "Particles", "PS Groups"};

// The row's text pointer borrows from g_captions, so that array has to live as long as the tabs
// do. The item's lParam starts at 0 and receives the page's window in CreatePages.
TCITEMA TabItem(int row) {
    return TCITEMA{TCIF_TEXT | TCIF_PARAM, 0, 0, g_captions[row], 0, -1, 0};
}

} // namespace

// A row's position is its tab index, while the first column is the page id that SetActivePage and
// GetPageWindow use; the two differ. Water sits at tab index 4 but has page id 9. The table is
// static, so its window handles outlive an editor object unless the destructor clears them.
BLEditorPage BLEditor::s_Pages[PageCount] = {
    {1, 115, nullptr, BLEditorMapPageProc, TabItem(0)},
    {2, 114, nullptr, BLEditorTerrainPageProc, TabItem(1)},
    {3, 123, nullptr, BLEditorObjectsPageProc, TabItem(2)},
    {4, 127, nullptr, BLEditorDecalsPageProc, TabItem(3)},
    {9, 129, nullptr, BLEditorWaterPageProc, TabItem(4)},
    {7, 124, nullptr, BLEditorParticlesPageProc, TabItem(5)},
    {8, 125, nullptr, BLEditorGroupsPageProc, TabItem(6)},
};

BLEditor::BLEditor() {
    Attach(s_pInstance, this);
    g_pEditorView = this;
}

// The page windows go with the dialog that is their parent, so only their handles in the static
// table are reset here. An editor made later would otherwise start with handles of destroyed
// windows.
BLEditor::~BLEditor() {
    if (m_hDialog && IsWindow(m_hDialog))
        DestroyWindow(m_hDialog);
    for (BLEditorPage& page : s_Pages) {
        page.hWindow = nullptr;
        page.Item.lParam = 0;
    }
    if (m_hImageList)
        ImageList_Destroy(m_hImageList);
    if (m_bThumbnailsChanged)
        SaveThumbsCache();
    // Each block was allocated with new[] and belongs to the editor; the container holds bare
    // pointers, so clearing it alone would free nothing.
    for (char* block : m_ModelPaths)
        delete[] block;
    m_ModelPaths.clear();
    delete m_pPlacedEntity;
    delete m_pEditedAction;
    Detach(s_pInstance, this);
    // The view pointer is cleared only if it still names this object, so that a newer editor's
    // registration survives the older one's end.
    if (g_pEditorView == this)
        g_pEditorView = nullptr;
}

// ---- Dialog ------------------------------------------------------------------------------------
void BLEditor::CreateEditorWindow(HWND gameWindow) {
    // Set before the attempt, so that a failed creation counts too: ShowDialog then does not try
    // again at each mode switch.
    m_bDialogTried = true;
    BLEditorRegisterResources();
    m_hGameWindow = gameWindow;
    // WM_INITDIALOG is handled inside this call, so CreatePages has already set m_hDialog and made
    // the pages when it returns. The handler finds the editor through g_pBLEditor, which must
    // therefore be set by now.
    HWND dialog = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(DialogId), gameWindow,
                                     EditorDialogProc, reinterpret_cast<LPARAM>(this));
    if (!dialog)
        return; // no display: the editor works without its dialog
    if (gameWindow)
        SetFocus(gameWindow);
    RECT rect{};
    GetWindowRect(dialog, &rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // On a screen shorter than the dialog, the dialog takes the screen's
    // height and its tab control and pages lose the difference: the pages
    // scroll, so that every control can still be reached.
    const int screen = GetSystemMetrics(SM_CYSCREEN);
    // The height the dialog has too much: a dialog of 900 on a screen of 768 gives 132. It is 0
    // when the dialog fits or the screen height is not known.
    const int shorter = screen > 0 && height > screen ? height - screen : 0;
    // Puts the dialog at the top right corner of the screen, cut to the screen's height if need
    // be.
    MoveWindow(dialog, GetSystemMetrics(SM_CXSCREEN) - width, 0, width, height - shorter, TRUE);
    if (shorter == 0)
        return;
    std::vector<HWND> windows = {GetDlgItem(dialog, TabControlId)};
    for (const BLEditorPage& page : s_Pages)
        windows.push_back(page.hWindow);
    for (HWND window : windows) {
        RECT place{};
        // A window no taller than the cut is left as it is, since taking the difference off would
        // give it a height of zero or less.
        if (!window || !GetWindowRect(window, &place) || place.bottom - place.top <= shorter)
            continue;
        MoveWindow(window, place.left, place.top, place.right - place.left,
                   place.bottom - place.top - shorter, TRUE);
    }
}

// The return value tells the dialog manager whether the message was handled. With no editor
// registered each message is left to the default handling.
INT_PTR BLEditor::EditorDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    BLEditor* editor = g_pBLEditor;
    if (!editor)
        return 0;
    switch (message) {
    case WM_INITDIALOG:
        editor->CreatePages(dialog);
        return 1;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header && header->idFrom == static_cast<UINT_PTR>(TabControlId))
            editor->OnTabNotify(header);
        return 1;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == FocusButtonId) {
            editor->ToggleFocus();
        } else if (LOWORD(wParam) == SaveButtonId) {
            // In camera path mode the save button writes the units file only; in the other modes
            // it saves the scene first and then the units file.
            if (editor->GetState() != BLEditorModeCameraPath)
                editor->SaveSceneAs();
            editor->SaveUnitsFileAs();
        }
        return 1;
    case WM_CLOSE:
        // Closing does not destroy the dialog. It asks for game mode, which hides the dialog, so
        // the pages keep their state for the next time it is shown.
        editor->EnterGameMode();
        return 1;
    case WM_SIZE:
        // Remembered for ShowDialog, which has to restore a minimised dialog rather than merely
        // show it. The keyboard goes to the game, as a minimised dialog has no use for it.
        editor->m_bMinimised = wParam == SIZE_MINIMIZED ? 1 : 0;
        if (editor->m_bMinimised && editor->m_hGameWindow)
            SetFocus(editor->m_hGameWindow);
        return 1;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE && editor->m_bMinimised && editor->m_hGameWindow)
            SetFocus(editor->m_hGameWindow);
        return 1;
    default:
        return 0;
    }
}

// Runs from WM_INITDIALOG, while CreateDialogParamA is still at work, so the dialog's handle is
// stored here rather than from that call's result.
void BLEditor::CreatePages(HWND dialog) {
    m_hDialog = dialog;
    if (!m_hImageList) {
        m_hImageList = ImageList_Create(16, 16, ILC_COLOR24, 6, 1);
        for (int id : {131, 132}) {
            HBITMAP bitmap = LoadBitmapResource(id, 16, 16);
            // The image list copies the bitmap's pixels, so the bitmap can be deleted straight
            // away.
            ImageList_Add(m_hImageList, bitmap, nullptr);
            DeleteObject(bitmap);
        }
    }
    HWND tab = GetDlgItem(dialog, TabControlId);
    RECT area{};
    GetWindowRect(tab, &area); // dialog coordinates: the dialog's controls sit at their own
    // With FALSE the message turns the control's outer rectangle into the area below its tabs,
    // where the pages go. The top then moves down another 20 pixels.
    SendMessageA(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    area.top += 20;
    for (int row = 0; row < PageCount; ++row) {
        BLEditorPage& page = s_Pages[row];
        // Each page receives its own table row as the creation parameter. The new window is noted
        // both in the row and in the tab item's lParam before the tab is inserted.
        page.hWindow = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(page.iDialogId), dialog,
                                          page.pProc, reinterpret_cast<LPARAM>(&page));
        page.Item.lParam = reinterpret_cast<LPARAM>(page.hWindow);
        if (!page.hWindow)
            continue;
        SetDlgCtrlID(page.hWindow, page.iPageId);
        SendMessageA(tab, TCM_INSERTITEMA, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(&page.Item));
        MoveWindow(page.hWindow, area.left, area.top, area.right - area.left,
                   area.bottom - area.top, TRUE);
        // The pages share one rectangle, so each starts hidden and only the one of the selected
        // tab is shown after the loop.
        ShowWindow(page.hWindow, SW_HIDE);
    }
    // The control answers -1 when no tab is selected, hence the range check before the table is
    // indexed.
    const int current = static_cast<int>(SendMessageA(tab, TCM_GETCURSEL, 0, 0));
    if (current >= 0 && current < PageCount && s_Pages[current].hWindow)
        ShowWindow(s_Pages[current].hWindow, SW_SHOW);
    SetButtonImage(GetDlgItem(dialog, FocusButtonId), 117, 24);
    SetButtonImage(GetDlgItem(dialog, SaveButtonId), 118, 24);
    AddToolTip(GetDlgItem(dialog, FocusButtonId), "Set focus on Game's window");
    AddToolTip(GetDlgItem(dialog, SaveButtonId), "Save scene");
}

// Both notices ask for the current tab, but at different moments: at TCN_SELCHANGING it is still
// the old one, at TCN_SELCHANGE already the new one. Going from Map to Water hides row 0 first,
// then shows row 4 and activates page id 9.
void BLEditor::OnTabNotify(const NMHDR* header) {
    if (!header)
        return;
    const int current = static_cast<int>(SendMessageA(header->hwndFrom, TCM_GETCURSEL, 0, 0));
    if (current < 0 || current >= PageCount)
        return;
    if (header->code == TCN_SELCHANGING) {
        ShowWindow(s_Pages[current].hWindow, SW_HIDE);
    } else if (header->code == TCN_SELCHANGE) {
        ShowWindow(s_Pages[current].hWindow, SW_SHOW);
        SetActivePage(s_Pages[current].iPageId, false);
    }
}

void BLEditor::ToggleFocus() {
    if (!m_hDialog || !m_hGameWindow)
        return;
    RECT rect{};
    // Only focus on the game window itself leads to the dialog. From anywhere else, even one of
    // the dialog's own edit boxes, the focus goes to the game.
    if (GetFocus() == m_hGameWindow) {
        SetFocus(m_hDialog);
        GetWindowRect(m_hDialog, &rect);
    } else {
        SetFocus(m_hGameWindow);
        GetWindowRect(m_hGameWindow, &rect);
    }
    // The cursor follows the focus to the middle of the chosen window: edges at 100 and 900 put it
    // at 500.
    SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

// Takes a page id, not a tab index. The result is null for an unknown id and also for a page whose
// window does not exist yet, which FillPageFromScene relies on.
HWND BLEditor::GetPageWindow(int page) const {
    for (const BLEditorPage& row : s_Pages)
        if (row.iPageId == page)
            return row.hWindow;
    return nullptr;
}

// Sets what the mouse may pick while the page is open and drops what the page had chosen before.
// The refresh flag matters for pages 1 and 2 only; tab clicks and EnterWorldEditMode pass false
// and so leave the shown values alone.
void BLEditor::SetActivePage(int page, bool refresh) {
    m_iCurrentPage = page;
    BLSelection* selection = g_pBLSelection;
    // Switching picking off also empties the selection; otherwise units would stay selected on a
    // page where they cannot be clicked.
    auto pickingOff = [&] {
        if (selection) {
            selection->m_bEnabled = false;
            selection->DeselectAll(false);
        }
    };
    auto pickingOn = [&] {
        if (selection)
            selection->m_bEnabled = true;
    };
    switch (page) {
    case 1:
    case 2:
    case 8:
        pickingOff();
        break;
    case 3:
        pickingOn();
        SetMultiAddMode(nullptr, false);
        m_pShownSelection = nullptr;
        ClearSelection();
        DeselectAllUnits();
        break;
    case 4:
        SetDecalPathTool(nullptr, false);
        pickingOn();
        DeselectAllUnits();
        break;
    case 7:
        pickingOn();
        m_SelectedParticleSystems.clear();
        m_pShownParticleSystem = nullptr;
        break;
    case 9:
        m_iSelectedWater = -1;
        pickingOff();
        DeselectAllUnits();
        ResetWaterPage();
        break;
    default:
        pickingOn();
        break;
    }
    if (refresh && (page == 1 || page == 2))
        FillPageFromScene(page);
}

void BLEditor::FillPageFromScene(int page) {
    HWND window = GetPageWindow(page);
    if (!window) {
        // The dialog is made when the editor is first shown: the page is
        // filled then, from the scene loaded by that time.
        m_iStalePages |= 1 << page;
        return;
    }
    m_iStalePages &= ~(1 << page);
    if (page == 2) {
        RefreshTerrainPage(window);
        ApplyTerrainPage(window, true);
    } else if (page == 1) {
        RefreshMapPage(window);
        ApplyMapPage(window, true);
    }
}

// ---- Modes -------------------------------------------------------------------------------------
int BLEditor::GetState() const {
    return g_pGameState ? g_pGameState->EditorMode() : 0;
}

// The gate of the mode switches: the editor keys must be enabled, a game state must exist and the
// mode must be a new one. The Enter methods depend on it, as they use g_pGameState afterwards
// without a check of their own.
bool BLEditor::SwitchAllowed(int mode) const {
    return g_GameSettings.EditorKeysEnabled != 0 && g_pGameState && GetState() != mode;
}

void BLEditor::SetMode(int mode) {
    if (g_pGameState)
        g_pGameState->SetEditorMode(mode);
}

void BLEditor::ShowDialog(bool show) {
    // The dialog is made on the first request to show it, and only once, whether or not that
    // works. Hiding never creates it.
    if (show && !m_hDialog && !m_bDialogTried) {
        CreateEditorWindow(m_hGameWindow);
        // In the scene loader's order: Terrain, then Map.
        for (int page : {2, 1})
            if (m_iStalePages & (1 << page))
                FillPageFromScene(page);
    }
    if (!m_hDialog)
        return;
    // A minimised dialog needs SW_RESTORE, because SW_SHOW would leave it minimised. The flag is
    // cleared only on showing, so a dialog hidden while minimised is still restored the next time.
    ShowWindow(m_hDialog, show ? (m_bMinimised ? SW_RESTORE : SW_SHOW) : SW_HIDE);
    if (show)
        m_bMinimised = 0;
}

// Confines the cursor to the whole screen for editing or to the game window for playing. Without a
// game window, or if its rectangle cannot be read, the present confinement stays.
void BLEditor::BoundMouse(bool wholeScreen) {
    RECT rect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (!wholeScreen) {
        if (!m_hGameWindow || !GetWindowRect(m_hGameWindow, &rect))
            return;
    }
    ClipCursor(&rect);
}

void BLEditor::DeselectAllUnits() {
    if (g_pBLSelection)
        g_pBLSelection->DeselectAll(false);
}

// Drops the editor's unfinished work, changes the mode, gives the units back to their owners and
// returns screen, cursor and picking to the game. The unit roster and the net state must exist, as
// they are used unchecked.
void BLEditor::EnterGameMode() {
    if (!SwitchAllowed(BLEditorModeGame))
        return;
    m_bPlacingEntity = 0;
    m_iPlacingUnit = 0;
    // What was never put down is deleted rather than forgotten.
    delete m_pPlacedEntity;
    delete m_pPlacedUnit;
    // Cleared right after the deletion: a second switch to game mode deletes these pointers again,
    // and the destructor deletes the placed entity too, which does no harm on null.
    m_pPlacedEntity = nullptr;
    m_pPlacedUnit = nullptr;
    m_pPlacedObject = nullptr;
    ClearSelection();
    m_SelectedParticleSystems.clear();
    m_iPlacedParticleSystem = -1;
    m_pSelectedPathPoint = nullptr;
    m_bPreviewingPoint = 0;
    DeselectAllUnits();
    SetMode(BLEditorModeGame);
    g_pUnitRoster->CreateCoverUnits();
    // A network client, or a game with a mission loaded, gets the stored ownership back. A host or
    // a single player without a mission gets the general setting for all units instead.
    if ((g_pNetState->IsNetGame() && !g_pNetState->IsServer()) || g_pGameState->MissionLoaded())
        g_pUnitRoster->RestoreUnitsOwnership();
    else
        g_pUnitRoster->SetAllUnitsOwnership(true, true);
    ShowDialog(false);
    if (m_hGameWindow)
        SetFocus(m_hGameWindow);
    BoundMouse(false);
    if (g_pBLSelection)
        g_pBLSelection->m_bEnabled = true;
    // The free camera of the editor is no camera to play with.
    if (g_GameSettings.DebugKeysEnabled && g_pBLInput)
        g_pBLInput->RestoreStrategicCamera();
}

void BLEditor::EnterWorldEditMode() {
    if (!SwitchAllowed(BLEditorModeWorld))
        return;
    ClearSelection();
    SetMode(BLEditorModeWorld);
    // What the designer does from here on may take names from the story.
    BLRunningMission::MarkEdited();
    g_pUnitRoster->SetAllUnitsOwnership(true, true);
    m_iPlacedParticleSystem = -1;
    m_pSelectedPathPoint = nullptr;
    m_bPreviewingPoint = 0;
    DeselectAllUnits();
    // Game mode leaves picking enabled, so the rules of the last open page are applied again:
    // returning to Terrain, page 2, switches picking off.
    SetActivePage(m_iCurrentPage, false);
    ShowDialog(true);
    // Comes after ShowDialog, since showing the dialog can take the focus from the game window.
    if (m_hGameWindow)
        SetFocus(m_hGameWindow);
    BoundMouse(true);
}

// Unlike the world mode, this one leaves the dialog and the cursor's bounds as they are. Ownership
// follows the same rule as in EnterGameMode.
void BLEditor::EnterCameraPathMode() {
    if (!SwitchAllowed(BLEditorModeCameraPath))
        return;
    ClearSelection();
    SetMode(BLEditorModeCameraPath);
    if ((g_pNetState->IsNetGame() && !g_pNetState->IsServer()) || g_pGameState->MissionLoaded())
        g_pUnitRoster->RestoreUnitsOwnership();
    else
        g_pUnitRoster->SetAllUnitsOwnership(true, true);
    DeselectAllUnits();
    // A path is recorded from where the free camera looks.
    if (g_GameSettings.DebugKeysEnabled && g_pBLInput)
        g_pBLInput->ToggleFirstPersonCamera();
}

void BLEditor::EnterDecalEditMode() {
    if (!SwitchAllowed(BLEditorModeDecals))
        return;
    ClearSelection();
    SetMode(BLEditorModeDecals);
    // The first argument is false here and in the passability mode, whereas the world mode passes
    // true.
    g_pUnitRoster->SetAllUnitsOwnership(false, true);
    DeselectAllUnits();
}

void BLEditor::EnterPassabilityEditMode() {
    if (!SwitchAllowed(BLEditorModeWalkable))
        return;
    ClearSelection();
    SetMode(BLEditorModeWalkable);
    g_pUnitRoster->SetAllUnitsOwnership(false, true);
    DeselectAllUnits();
}

// Any editor mode leads back to the game, not just the world mode; only from the game does it go
// to world editing. The final deselection takes place even when SwitchAllowed has refused the
// change.
void BLEditor::ToggleEditorMode() {
    if (GetState() != BLEditorModeGame)
        EnterGameMode();
    else
        EnterWorldEditMode();
    DeselectAllUnits();
}

// ---- Shared page helpers
// ----------------------------------------------------------------------------
void BLEditor::InitSliderEdit(int value, HWND edit, HWND trackbar, int minimum, int maximum) {
    // Both limits travel in one LPARAM of two 16-bit halves, so neither may lie outside the 16-bit
    // range.
    SendMessageA(trackbar, TBM_SETRANGE, TRUE, MAKELPARAM(minimum, maximum));
    SendMessageA(trackbar, TBM_SETPOS, TRUE, value);
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    SetWindowTextA(edit, text);
    // Five characters fit the buffer of 8 that SyncSliderEdit reads the text into.
    SendMessageA(edit, EM_LIMITTEXT, 5, 0);
    if (!edit)
        return;
    WNDPROC previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditBoxProc)));
    // One static pointer serves each edit box hooked here. On a second call for the same box the
    // old procedure is EditBoxProc itself; storing that would make it call itself without end.
    if (previous && previous != EditBoxProc)
        s_pPreviousEditProc = previous;
}

int BLEditor::ShownPosition(HWND trackbar, float value, float factor) {
    const int low = static_cast<int>(SendMessageA(trackbar, TBM_GETRANGEMIN, 0, 0));
    const int high = static_cast<int>(SendMessageA(trackbar, TBM_GETRANGEMAX, 0, 0));
    // 0.01 and 0.001 are not exact in binary: a value is scaled by the whole
    // number of steps a unit holds, as the pages always showed it.
    const float perUnit = factor < 1.0f ? std::round(1.0f / factor) : 1.0f / factor;
    const float scaled = value * perUnit;
    // The limits are tested before the cast, because converting a float too large for an int is
    // undefined. Infinity and not-a-number, which a factor of 0 leads to, end at the low limit.
    if (!std::isfinite(scaled) || scaled <= static_cast<float>(low))
        return low;
    if (scaled >= static_cast<float>(high))
        return high;
    return static_cast<int>(scaled);
}

// Copies the trackbar's number to the edit box, or the typed one to the trackbar, and returns it.
// Typed numbers are held to the trackbar's range: with 1 to 100, "250" becomes 100, and an empty
// box reads as 0 and becomes 1. The box is rewritten only if the number had to change.
int BLEditor::SyncSliderEdit(HWND edit, HWND trackbar, bool fromTrackbar) {
    char text[16];
    if (fromTrackbar) {
        const int number = static_cast<int>(SendMessageA(trackbar, TBM_GETPOS, 0, 0));
        std::snprintf(text, sizeof text, "%d", number);
        SetWindowTextA(edit, text);
        return number;
    }
    char typed[8] = {};
    GetWindowTextA(edit, typed, sizeof typed);
    int number = std::atoi(typed);
    const int low = static_cast<int>(SendMessageA(trackbar, TBM_GETRANGEMIN, 0, 0));
    const int high = static_cast<int>(SendMessageA(trackbar, TBM_GETRANGEMAX, 0, 0));
    if (number > high || number < low) {
        number = number > high ? high : low;
        std::snprintf(text, sizeof text, "%d", number);
        SetWindowTextA(edit, text);
    }
    SendMessageA(trackbar, TBM_SETPOS, TRUE, number);
    return number;
}

LRESULT BLEditor::EditBoxProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    BLEditor* editor = g_pBLEditor;
    // Enter applies the open page and is not passed on to the edit control. Pages 4 and 8 have
    // nothing to apply, yet the key is swallowed there as well.
    if (message == WM_KEYDOWN && wParam == VK_RETURN && editor) {
        switch (editor->m_iCurrentPage) {
        case 1:
            editor->ApplyMapPage(edit, false);
            break;
        case 2:
            editor->ApplyTerrainPage(edit, false);
            break;
        case 3:
            editor->ApplyTypedTransform();
            break;
        case 7:
            editor->ApplyParticlesPage();
            break;
        case 9:
            editor->ApplyWaterPage();
            break;
        default:
            break;
        }
        return 0;
    }
    return CallWindowProcA(s_pPreviousEditProc, edit, message, wParam, lParam);
}

HWND BLEditor::AddToolTip(HWND control, const char* text) {
    HWND tip = CreateToolTipWindow(control, TTS_ALWAYSTIP | TTS_NOPREFIX | TTS_BALLOON);
    if (!tip)
        return nullptr;
    // The tool is named by the control's window handle (TTF_IDISHWND), and TTF_SUBCLASS lets the
    // tip watch the control's mouse messages itself, so no dialog code has to relay them.
    TOOLINFOA tool{sizeof(TOOLINFOA),
                   TTF_IDISHWND | TTF_SUBCLASS,
                   control,
                   reinterpret_cast<UINT_PTR>(control),
                   {},
                   nullptr,
                   const_cast<char*>(text),
                   0};
    GetClientRect(control, &tool.rect);
    SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    return tip;
}

// Keeps digits, the first point and a minus that comes before any other kept character, and
// returns whether something was dropped. "-1a.2.3-" becomes "-1.23", and "x-5" becomes "-5"
// because the x is not counted. Unfinished input such as "-" passes, so that a number can be typed
// step by step.
bool BLEditor::FilterNumericText(char* text) {
    size_t n = 0;
    bool point = false, removed = false;
    // Each character is looked at once, at the place it moves to.
    for (size_t i = 0; text[i]; ++i) {
        const char c = text[i];
        const bool keep = (c >= '0' && c <= '9') || (c == '.' && !point) || (c == '-' && n == 0);
        if (!keep) {
            removed = true;
            continue;
        }
        point = point || c == '.';
        // The write place never runs ahead of the read place, so the text can be packed in its own
        // buffer.
        text[n++] = c;
    }
    text[n] = '\0';
    return removed;
}

void BLEditor::FilterNumericEdit(HWND edit) {
    char text[32] = {};
    GetWindowTextA(edit, text, sizeof text);
    // Written back only when something was removed: setting the text moves the caret and raises a
    // new change notice, which ends here once the text needs no more filtering.
    if (FilterNumericText(text))
        SetWindowTextA(edit, text);
}

void BLEditor::SetButtonImage(HWND button, int bitmap, int size) {
    if (!button)
        return;
    HBITMAP image = LoadBitmapResource(bitmap, size, size);
    SendMessageA(button, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(image));
    DeleteObject(image); // the button keeps its own copy
}

// Shows the texture's picture, scaled to 32 by 32, on the button. If there is no texture, name or
// device, or the loading fails, the image stays null and the button's old picture is taken away.
void BLEditor::SetButtonTexture(const char* folder, const Zelkor::ZKTexture* texture, HWND button) {
    using Zelkor::ZK;
    if (!button)
        return;
    constexpr int Side = 32;
    HBITMAP image = nullptr;
    if (texture && !texture->Name.empty() && ZK.Device) {
        // The texture is loaded by its name alone, so its folder must be the current one first; it
        // remains current afterwards.
        ZK.FileSystem.ChangeDir(g_GameSettings.MakeRootPath(folder ? folder : ""));
        IDirect3DTexture9* picture = nullptr;
        // One level in system memory is enough: the picture is never drawn by the device, only
        // locked and read. The 32-bit format makes each pixel one DWORD.
        if (SUCCEEDED(D3DXCreateTextureFromFileExA(
                ZK.Device, texture->Name.c_str(), Side, Side, 1, 0, D3DFMT_A8R8G8B8,
                D3DPOOL_SYSTEMMEM, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &picture))) {
            D3DLOCKED_RECT locked{};
            if (SUCCEEDED(picture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) {
                std::vector<DWORD> argb(std::size_t(Side) * Side);
                // Copied row by row, because the surface's pitch may be greater than the 128 bytes
                // that 32 pixels take, while the bitmap wants its rows without gaps.
                for (int y = 0; y < Side; ++y)
                    std::memcpy(&argb[std::size_t(y) * Side],
                                static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch,
                                Side * sizeof(DWORD));
                picture->UnlockRect(0);
                image = CreateBitmap32(Side, Side, argb.data());
            }
            // Stands outside the lock test, so the texture is released even when it could not be
            // locked.
            picture->Release();
        }
    }
    SendMessageA(button, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(image));
    if (image)
        DeleteObject(image); // the button keeps its own copy
}
