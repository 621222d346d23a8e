// The game input: once per frame it turns the engine's keyboard, mouse and the
// game pad into game actions, keeping the previous state of every key and
// button, and types into the focused edit box of the GUI. Other code reads
// its modifier bytes, cursor, ground point and enabled byte directly.
// What the actions do reaches the match, the interface, the editor and the
// missions: Command, the player's and the developer's commands and the
// queries into the interface are the application's
// (App/Shell/BL_InputCommands.cpp, App/Shell/BL_InputDebugKeys.cpp).
#pragma once

#include <cfloat>
#include <cstdint>
#include <string>

#include "Foundation/Base/BL_Singleton.h"
#include "D3DX/Math/D3DX9Math.h"
#include "Presentation/Input/BL_Gamepad.h"

namespace Zelkor {
class ZKInputDevice;
}
class BLMiniMap;
class BLUnit;

// DirectInput scan codes the game names.
namespace BLKey {
enum : std::uint8_t {
    Escape = 1,
    Digit1 = 2,
    Digit0 = 11,
    Minus = 12,
    Equals = 13,
    Backspace = 14,
    Tab = 15,
    Enter = 28,
    LeftCtrl = 29,
    LeftShift = 42,
    RightShift = 54,
    LeftAlt = 56,
    Space = 57,
    F1 = 59,
    F5 = 63,
    F9 = 67,
    RightCtrl = 157,
    RightAlt = 184,
    Pause = 197,
    Home = 199,
    Up = 200,
    Left = 203,
    Right = 205,
    Down = 208,
    Insert = 210,
    Delete = 211,
};
}

// The actions keys, buttons and the wheel lead to. Each names the operation
// it stands for; BLInput::Command carries it out where that operation exists.
enum class BLInputCommand {
    // Developer and editor switches (any mode, with Ctrl).
    ToggleEditorMode,
    ToggleDebugDraw,
    DebugStrike,
    SelectAllOwnUnits,
    ToggleWalkableMapView,
    ToggleUnitDebugDraw1,
    ToggleUnitDebugDraw2,
    TogglePathDebug1,
    TogglePathDebug2,
    EnterGameMode,
    EnterWorldEditMode,
    EnterCameraPathMode,
    EnterDecalEditMode,
    EnterPassabilityEditMode,
    // Game mode with Ctrl.
    ToggleMissionDebug,
    MissionLastOperation,
    RestoreStrategicCamera,
    OpenIngameMenu,
    CheatAddMoney,
    ExportUITemplateTexts,
    CheatRaiseHealth,
    CheatLowerHealth,
    // Editor modes with Ctrl or Alt (the argument: the scan code).
    SaveMissionAs,
    SaveSceneAs,
    EditorCtrlKey,
    EditorAltKey,
    // Game mode with Alt and a digit (the argument: the digit).
    UseCheckPoint,
    // Game-mode keys.
    ChangeSpeedDown,
    ChangeSpeedUp,
    OnKeyBackspace,
    ToggleFirstPersonCamera,
    Input_Key_LayMines,
    Input_Key_Repair,
    OnKeyMoveTogether,
    Input_Key_Stasis,
    Input_Key_Unload,
    OnKeySpecialMode,
    Input_Key_P,
    Input_Key_Attack,
    OnKeyStop,
    Input_Key_D,
    Input_Key_G,
    OnKeyHold,
    Input_Key_Z,
    Input_Key_TimeReturn,
    Input_Key_SelectCommandCenter,
    Input_Key_N,
    OnKeyMove,
    SelectPrevCheckPoint,
    SelectNextCheckPoint,
    UseLastCheckPoint,
    TogglePause,
    QuickSave,
    QuickLoad,
    CheatHealSelected,
    OnKeyDelete,
    // Editor-mode plain keys (the argument: the scan code).
    EditorKey,
    // Escape and Enter.
    OnMovieFinished,
    SkipCameraPath,
    SetScreen,
    CloseMessageBox,
    EndIntroScroll,
    EndFinalScroll,
    ShowQuitMessageBox,
    CloseIngameMenu,
    ShowIngameMainMenu,
    PlayClickSound,
    CloseStatisticsWindow,
    RequestMainMenu,
    RequestQuit,
    // Mouse.
    Input_LMouse_Play,
    Input_RMouse_Play,
    Input_Shift_RMouse_Play,
    Input_RMouse_Drag,
    OrderSelectedToCursor,
    DebugClickAction,
    EditorMouse,
    // Pad.
    SendSelectionToCheckPoint,
    StopSelectedUnits,
};

// The argument of EditorMouse: the button (0 left, 1 right, 3 the wheel), with
// one of these for a held button or a release; a press has neither.
namespace BLInputMouse {
enum : int { Held = 0x100, Up = 0x200 };
}

class BLInput : public BLSingleton {
public:
    BLInput();
    ~BLInput() override;
    BLInput(const BLInput&) = delete;
    BLInput& operator=(const BLInput&) = delete;

    virtual void Update(Zelkor::ZKInputDevice* device);
    virtual void UpdateMouse();
    D3DXVECTOR3 GetCursorWorldPoint() const;
    // The character of a scan code (0 for none).
    static char KeyCharacter(int scanCode);
    // A key that something else took as it went down (the input box takes
    // its keys from the window's messages): its press is passed over, as if
    // the key had been down since the last frame.
    void PassOverPress(int scanCode);

    virtual void HandleKey(int scanCode);
    virtual void OnKeyHeld(int scanCode);
    virtual void OnKeyReleased(int scanCode);
    virtual void OnMouseButtonDown(int button);
    virtual void OnMouseButtonHeld(int button);
    virtual void OnMouseButtonUp(int button);
    virtual void OnMouseWheel();
    virtual void ShowQuitBox();
    virtual void ReturnToMainMenu();
    virtual void HandleGamepad();

    // Carries out an action; operations that do not exist yet do nothing.
    virtual void Command(BLInputCommand command, int argument = 0);
    // The hot-key and quick-squad operations (true when they took the key).
    virtual bool OrderUnitByHotkey(char letter);
    virtual bool AssignQuickSquad(int digit);
    virtual void AddToQuickSquad(int digit);
    virtual void SelectQuickSquad(int digit);
    virtual void FocusQuickSquad(int digit);
    virtual void ScrollCamera(int scanCode);
    // The player's game-mode commands on the local player and its selection.
    virtual void OnKeyDelete();
    virtual void TogglePause();
    virtual void SelectAllOwnUnits();
    virtual void OnKeyHold();
    virtual void OnKeyStop();
    virtual void OnKeyMove();
    virtual void OnKeyBackspace();
    virtual void CheatAddMoney();
    virtual void CheatHealSelected();
    virtual void CheatChangeHealth(float amount);
    virtual void ToggleDebugDraw();
    // The developer's keys (BL_InputDebugKeys.cpp): a time portal of kind 5
    // over the cursor's ground point (nothing off the terrain), the free
    // camera in the active one's place (in world-edit mode: the focus between
    // game window and editor), the strategic camera back, and the walkable-map
    // view's options (0: the wide units' layer, 1: a cross in every cell).
    virtual void DebugStrike();
    // Own units selected: the command mode off, and over the ground the
    // selection sent to a ring of 300 around the cursor's point.
    virtual void DebugClickAction();
    virtual void ToggleFirstPersonCamera();
    virtual void RestoreStrategicCamera();
    virtual void TogglePathDisplay(int option);
    // Selling a building and a rifleman's self-destruction (other units are
    // passed over).
    virtual void SellBuilding(BLUnit* building);
    virtual void SelfDestruct(BLUnit* unit);

    // The state the handlers consult, overridable for tests.
    virtual int EditorMode() const;
    virtual bool MoviePlaying() const;
    virtual bool LoadingScreenWaiting() const;
    virtual bool CameraPathPlaying() const;
    virtual bool NetworkGame() const;
    virtual bool SkirmishGame() const;
    virtual bool MainMenu() const;
    virtual int InterfaceState() const;
    virtual bool StatisticsWindowShown() const;
    virtual bool IngameMenuOpen() const;
    virtual bool ModalWindowOpen() const;
    // The interface's minimap, or null.
    virtual BLMiniMap* MiniMap() const;
    // The GUI has a focused edit box: it takes the keyboard, through the
    // window's messages.
    virtual bool EditBoxFocused() const;
    virtual float GameTime() const;
    // The local player's check-point mode is on.
    virtual bool CheckPointModeOn() const;
    // The local player has units selected and no command mode.
    virtual bool CanStopSelection() const;
    // An element of the GUI is under the mouse and takes its clicks (a HUD
    // button, the command panel): the world's handlers leave the mouse alone.
    virtual bool GUIHoldsMouse() const;
    // Whether the local player marked the last left-button release as used by
    // an order; the mark is cleared.
    virtual bool TakeReleaseConsumed();
    // The local player has an order waiting for its point to be carried out.
    virtual bool OrderPending() const;

    std::uint8_t m_KeyDown[256] = {};
    std::uint8_t m_bCtrl = 0, m_bAlt = 0, m_bShift = 0;
    D3DXVECTOR3 m_vMousePosition{640.0f, 480.0f, 0.0f}; // cursor x, y in pixels
    float m_fWheel = 0.0f;
    float m_fPrevMouseX = 640.0f, m_fPrevMouseY = 480.0f, m_fPrevWheel = 0.0f;
    float m_fWheelDelta = 0.0f;
    std::uint8_t m_ButtonDown[3] = {};
    D3DXVECTOR3 m_vGroundPoint{FLT_MAX, FLT_MAX, FLT_MAX}; // none: FLT_MAX throughout
    bool m_bDoubleClickHandled = false;
    std::uint8_t m_LastDigitKey = 0;
    float m_fLastDigitTime = 0.0f;
    bool m_bEnabled = true;
    BLGamepadState m_Gamepad;
    std::uint16_t m_wPadButtonsBefore = 0;
    bool m_bPadDrivesCursor = false;
    bool m_bMouseOverMiniMap = false;
    // The left press gave an order: its release is no selection click, also
    // when it comes before the order was carried out (a click of one frame).
    bool m_bPressGaveOrder = false;
    // A press on the minimap (held: a drag that began on it) moves the camera
    // and is no selection or order.
    bool MiniMapTakes(bool held);
    // A selection frame is being dragged.
    bool Framing() const;

    static inline BLInput* s_pInstance = nullptr;
};

inline BLInput*& g_pBLInput = BLInput::s_pInstance;
// The point the cursor stands for when nothing better is known.
inline D3DXVECTOR3 g_vDefaultCursorPoint{0.0f, 0.0f, 0.0f};
