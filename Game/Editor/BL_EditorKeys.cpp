// The editor modes' keys and mouse events: the input object hands each
// editor command (with its DirectInput scan code or mouse button) here, and
// this table calls the command behind it in the current mode.
#include "Foundation/Base/BL_GameState.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Editor/BL_Editor.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Obstacles.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "World/Environment/BL_Terrain.h"
#include "Presentation/Input/BL_Input.h"

namespace {

// Scan codes of the editor's keys beyond the input object's own names.
enum EditorScanCode : int {
    // DirectInput codes name key positions, not characters, so on another keyboard layout the same
    // key may carry another letter. The switches below mix these values with BLKey codes, and two
    // equal values in one switch would not compile.
    KeyQ = 16,
    KeyW = 17,
    KeyE = 18,
    KeyR = 19,
    KeyT = 20,
    KeyY = 21,
    KeyU = 22,
    KeyI = 23,
    KeyO = 24,
    KeyP = 25,
    KeyS = 31,
    KeyD = 32,
    KeyG = 34,
    KeyJ = 36,
    KeyK = 37,
    KeyL = 38,
    KeySemicolon = 39,
    KeyApostrophe = 40,
    KeyBackslash = 43,
    KeyZ = 44,
    KeyX = 45,
    KeyC = 46,
    KeyComma = 51,
    KeyPeriod = 52,
    KeySlash = 53,
    Numpad7 = 71,
    Numpad8 = 72,
    Numpad4 = 75,
    Numpad5 = 76,
    Numpad6 = 77,
    NumpadPlus = 78,
    Numpad1 = 79,
    Numpad2 = 80,
    Numpad3 = 81,
};

// Without a timer the result is 0, so the moves, turns and scalings multiplied by it come to
// nothing for that frame.
float Ticks() {
    return g_pBLTimer ? g_pBLTimer->m_fScaledFrameTicks : 0.0f;
}

namespace BLEditorKeysFile {

float FrameSeconds() {
    return g_pBLTimer ? g_pBLTimer->m_fScaledFrameSeconds : 0.0f;
}

} // namespace BLEditorKeysFile

// Scales the arrow steps to the terrain's grid; with no terrain the step is 0 and nothing moves.
float Cell() {
    return g_pBLTerrain ? static_cast<float>(g_pBLTerrain->WorldScale()) : 0.0f;
}

namespace BLEditorKeysFile {

BLPathFinder* PathFinder() {
    return g_pBLAI ? g_pBLAI->m_pPathFinder.get() : nullptr;
}

} // namespace BLEditorKeysFile

// The arrow's direction in x and z (Up +z, Down -z, Left -x, Right +x).
D3DXVECTOR3 Arrow(int code, float step) {
    // A code that is no arrow gives the zero vector, so callers may pass whatever key arrived
    // without sorting it first.
    switch (code) {
    case BLKey::Up:
        return D3DXVECTOR3(0.0f, 0.0f, step);
    case BLKey::Down:
        return D3DXVECTOR3(0.0f, 0.0f, -step);
    case BLKey::Left:
        return D3DXVECTOR3(-step, 0.0f, 0.0f);
    case BLKey::Right:
        return D3DXVECTOR3(step, 0.0f, 0.0f);
    default:
        return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    }
}

} // namespace

// The editor state picks the key table, so the same key means different commands in different
// states; a key missing from the current table does nothing.
void BLEditor::OnCtrlKey(int code, bool alt) {
    switch (GetState()) {
    case 1:
        switch (code) {
        case KeyE:
            // Alt is looked at for this key alone; the other Ctrl commands run the same with or
            // without it.
            alt ? SelectSameModelEntities() : SelectAllEntities();
            break;
        case KeyT:
            DropSelectionToGround();
            break;
        case KeyY:
            SaveUnitsFileAs();
            break;
        case KeyU:
            ProjectAllEntities();
            break;
        case KeyP:
            // On another page the key is swallowed without opening the dialog.
            if (m_iCurrentPage == 7)
                OpenParticleSystemFile();
            break;
        case KeyD:
            if (!m_bPlacingEntity)
                DuplicateSelection();
            break;
        case KeyL:
            OpenModelFile();
            break;
        case KeyX:
            OpenCharacterFile();
            break;
        case KeySemicolon:
            PaintCellsClearAtCursor();
            break;
        case KeyApostrophe:
            ClearCellAtCursor();
            break;
        case KeyBackslash:
            PaintCellsMarkedAtCursor();
            break;
        case KeyComma:
            StampSelectionOnWalkableMap();
            break;
        case KeyPeriod:
            ClearEntitiesLayer();
            break;
        case KeySlash:
            ReloadSelectionMasks();
            break;
        default:
            break;
        }
        break;
    case 2:
        // D and L act once per call, while the arrows change the parallax by 0.2 per scaled
        // second, whatever the frame rate: a frame of 0.05 s adds or takes 0.01.
        if (code == KeyD)
            DuplicateDecal();
        else if (code == KeyL)
            OpenDecalTexture();
        else if ((code == BLKey::Up || code == BLKey::Down) && g_pBLTerrain) // held
            g_pBLTerrain->ChangeSelectedDecalsParallax((code == BLKey::Up ? 0.2f : -0.2f) *
                                                       BLEditorKeysFile::FrameSeconds());
        break;
    case 3:
        switch (code) {
        case KeyS:
            SaveCameraPathAs();
            break;
        case KeyL:
            OpenCameraPath();
            break;
        case KeyD:
            DuplicateSelectedCameraPathPoint();
            break;
        // With Ctrl, Z and X change the second value of the path point; without it, OnPlainKey
        // changes the first by the same 0.1. The step is per call and not scaled by frame time.
        case KeyZ:
            ChangeSelectedPathPoint(0.0f, -0.1f);
            break;
        case KeyX:
            ChangeSelectedPathPoint(0.0f, 0.1f);
            break;
        case BLKey::Up:
            SelectNextCameraPathPoint(true);
            break;
        case BLKey::Down:
            SelectNextCameraPathPoint(false);
            break;
        default:
            break;
        }
        break;
    case 4:
        if (code == KeyW)
            SavePassabilityFiles();
        break;
    default:
        break;
    }
}

void BLEditor::OnAltKey(int code) {
    if (GetState() != 1)
        return;
    // Half the scaled ticks of the frame, so 4 ticks turn the selection by 2. Just the arrows use
    // it; R passes a zero vector and sets the second argument instead.
    const float step = Ticks() * 0.5f;
    // The input object passes Alt keys on while they are held, for the
    // rotation keys; the others act once per press.
    const bool repeats = code == KeyR || code == BLKey::Up || code == BLKey::Down ||
                         code == BLKey::Left || code == BLKey::Right;
    // A nonzero entry means the key was already down before this call, so the input object has to
    // update m_KeyDown after handing the key on. Without this test a held G would make one group
    // after another, and a held K would keep replacing the edited action. The mask keeps the index
    // within 0 to 255.
    if (!repeats && g_pBLInput && g_pBLInput->m_KeyDown[code & 0xFF] != 0)
        return;
    switch (code) {
    case Numpad4:
    case Numpad1:
    case Numpad2:
    case Numpad3:
        // Numpad 4, 1, 2 and 3 send 14, 0, 5 and 10; the last value needs no test because the case
        // labels let no other key in.
        BLAI::ApplyToSelectedUnits(code == Numpad4   ? 14
                                   : code == Numpad1 ? 0
                                   : code == Numpad2 ? 5
                                                     : 10);
        break;
    case KeyI:
        ToggleEditedActionActive();
        break;
    // O and P end what K or L began: O hands the edited action to the AI's list, which then owns
    // it, and P deletes it.
    case KeyO:
        CommitAction();
        break;
    case KeyP:
        DiscardAction();
        break;
    case KeyG:
        CreateGroupFromSelection();
        break;
    case KeyJ:
        ClearAllGroups();
        break;
    // K and L differ in the action type, which decides what Alt with the right button does in
    // OnMouse: type 1 sets corners, type 2 appends a point per click. Starting again deletes an
    // action not yet committed.
    case KeyK:
        StartEditingAction(1);
        break;
    case KeyL:
        StartEditingAction(2);
        break;
    // Held keys.
    case KeyR:
        RotateSelection(D3DXVECTOR3(0.0f, 0.0f, 0.0f), true, false);
        break;
    case BLKey::Up:
    case BLKey::Down:
        RotateSelection(D3DXVECTOR3(code == BLKey::Up ? step : -step, 0.0f, 0.0f), false, false);
        break;
    case BLKey::Left:
    case BLKey::Right:
        RotateSelection(D3DXVECTOR3(0.0f, 0.0f, code == BLKey::Left ? -step : step), false, false);
        break;
    default:
        break;
    }
}

void BLEditor::OnPlainKey(int code) {
    const bool shift = g_pBLInput && g_pBLInput->m_bShift;
    switch (GetState()) {
    case 1:
        // Shift is tested ahead of the key table, so Shift with Delete or a numpad key does not
        // reach those commands; it only passes a zero move. For arrows, a cell of 100 and 2 ticks
        // give a step of 10.
        if (shift) { // held Shift+arrows
            MoveSelection(Arrow(code, Cell() * Ticks() / 20.0f));
            break;
        }
        switch (code) {
        case KeyR:
            ScaleSelection(D3DXVECTOR3(1.0f, 1.0f, 1.0f), true);
            break;
        // In these three pairs the first key passes true and the second false.
        case Numpad1:
        case Numpad4:
            SetWaterMirrorForSelected(code == Numpad1);
            break;
        case Numpad5:
        case Numpad6:
            SetShadowReceiverForSelected(code == Numpad5);
            break;
        case Numpad7:
        case Numpad8:
            SetShadowCasterForSelected(code == Numpad7);
            break;
        case BLKey::Delete:
            DeleteSelection();
            break;
        case BLKey::Tab: // the input object lets it through only with the cheat switch
            if (g_pBLInput)
                g_pBLInput->Command(BLInputCommand::ToggleFirstPersonCamera);
            break;
        default:
            break;
        }
        break;
    case 2:
        // The break leaves the whole state switch, so the calls below can use the terrain without
        // testing it again.
        if (!g_pBLTerrain)
            break;
        // Tested before Shift, so Shift+Delete still deletes decals here, unlike in state 1.
        if (code == BLKey::Delete) {
            g_pBLTerrain->DeleteSelectedDecals();
        } else if (shift) {
            g_pBLTerrain->OffsetSelectedDecals(Arrow(code, Cell() * Ticks() / 20.0f));
        } else {
            // A thousandth of the move step, since this is a change of scale: a cell of 100 and 2
            // ticks give 0.01.
            const D3DXVECTOR3 grow = Arrow(code, Cell() * Ticks() / 20000.0f);
            // Keys other than arrows, and frames with no ticks, end up as zero and leave the
            // decals alone.
            if (grow != D3DXVECTOR3(0.0f, 0.0f, 0.0f))
                g_pBLTerrain->ScaleSelectedDecals(grow);
        }
        break;
    case 3:
        switch (code) {
        case BLKey::Space:
            AddOrPreviewCameraPathPoint();
            break;
        case BLKey::Enter:
            PlayCameraPath();
            break;
        case BLKey::Backspace:
            ResetCameraPath();
            break;
        case KeyZ:
            ChangeSelectedPathPoint(-0.1f, 0.0f);
            break;
        case KeyX:
            ChangeSelectedPathPoint(0.1f, 0.0f);
            break;
        case KeyC:
            ToggleCameraPathSplines();
            break;
        case BLKey::Delete:
            DeleteSelectedCameraPathPoint();
            break;
        default:
            break;
        }
        break;
    case 4:
        if (BLPathFinder* finder = BLEditorKeysFile::PathFinder()) {
            // Backspace and Enter need the rectangle opened by Ctrl and the left button. Both
            // clear the flag after drawing, so pressing again does nothing until a new rectangle
            // is begun.
            if (code == BLKey::Backspace && finder->m_bDebugWindow) {
                finder->DrawWalkableMapToImage(false);
                finder->m_bDebugWindow = false;
            } else if (code == BLKey::Enter && finder->m_bDebugWindow) {
                finder->DrawDebugWindow(true);
                finder->m_bDebugWindow = false;
            } else if (code == NumpadPlus) {
                // Runs 0, 1, 2, 3 and back to 0. Shift with the wheel in OnMouse acts in modes 2
                // and 3.
                finder->m_iPaintMode = (finder->m_iPaintMode + 1) % 4;
            }
        }
        break;
    default:
        break;
    }
}

void BLEditor::OnMouse(int event) {
    BLInput* input = g_pBLInput;
    if (!input)
        return;
    const int mode = GetState();
    // The low byte is the button and the flags say what happened to it; with neither Held nor Up
    // set, the event is a press.
    const int button = event & 0xFF;
    const bool held = (event & BLInputMouse::Held) != 0, up = (event & BLInputMouse::Up) != 0;
    const float frameTime = g_pGameState ? g_pGameState->FrameTime() : 0.0f;
    if (button == 0 && !held && !up) {
        if (mode == 1) {
            PlaceAtCursor();
        } else if (mode == 2) {
            PlaceDecalAtCursor();
        } else if (mode == 4) {
            // Ctrl begins the rectangle, dragging moves its second corner, and Alt closes it and
            // draws. A plain press drops it without drawing.
            if (input->m_bCtrl)
                BeginPassabilityRect();
            else if (input->m_bAlt)
                EndPassabilityRect();
            else if (BLPathFinder* finder = BLEditorKeysFile::PathFinder())
                finder->m_bDebugWindow = false;
        }
    } else if (button == 0 && held) {
        // No modifier is needed, because DragPassabilityRect does nothing unless a rectangle is
        // open. Letting the button go does not close the rectangle.
        if (mode == 4)
            DragPassabilityRect();
    } else if (button == 1 && up) {
        // Up is tested before Held, so an event carrying both counts as a release.
        if (mode == 1)
            OnRightButtonUp();
    } else if (button == 1 && held) {
        if (mode == 1)
            OnRightDrag(frameTime);
    } else if (button == 1) {
        // Alt diverts just the press: a drag or release that follows still goes to the
        // right-button handlers above.
        if (input->m_bAlt && mode == 1)
            SetActionPointAtCursor();
        else if (mode >= 1 && mode <= 4)
            OnRightButtonDown();
    } else if (button == 3) { // the wheel
        const float wheel = input->m_fWheelDelta;
        // Alt comes before Shift, so with both held in state 1 the wheel rotates. A wheel delta of
        // 120 and 2 ticks turn the selection by 0.96.
        if (input->m_bAlt && mode == 1) {
            RotateSelection(D3DXVECTOR3(0.0f, Ticks() * wheel / 250.0f, 0.0f), false, true);
        } else if (input->m_bAlt && mode == 2) {
            if (g_pBLTerrain)
                g_pBLTerrain->RotateSelectedDecals(Ticks() * wheel / 300.0f);
        } else if (input->m_bShift && mode == 1) {
            OnShiftWheel(frameTime);
        } else if (input->m_bShift && mode == 4) {
            BLPathFinder* finder = BLEditorKeysFile::PathFinder();
            BLObstacles* obstacles = g_pBLAI ? g_pBLAI->m_pObstacles.get() : nullptr;
            if (finder && obstacles) {
                // Mode 2 uses the wheel's direction alone: a positive delta adds -20 and a
                // negative one 20, however large. Mode 3 passes the full delta with its sign
                // turned, and modes 0 and 1 ignore the wheel.
                if (finder->m_iPaintMode == 2)
                    obstacles->AddDebugHeight(-20.0f *
                                              static_cast<float>((wheel > 0.0f) - (wheel < 0.0f)));
                else if (finder->m_iPaintMode == 3)
                    obstacles->StepDebugAlpha(-wheel);
            }
        }
    }
}
