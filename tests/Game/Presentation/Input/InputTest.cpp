// The game input driven by injected keyboard states, mouse states and a
// virtual pad, with every action recorded by a spy: the key tables by mode,
// modifiers and developer switches, the digit double tap, the focused edit box,
// Escape by interface state, the wheel, the ground point, clicks in the main
// menu, the double click and the pad.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Core/Engine/ZK_Engine.h"
#include "Game/Foundation/UserFolders.h"
#include "Input/XInput.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Services/GUI/ZK_GUI.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "Services/GUI/ZK_GUIElement.h"
#include "UI/Frame/BL_GameUI.h"
#include "Units/Model/BL_Unit.h"
#include "Presentation/Camera/BL_StrategicCamera.h"
#include "Presentation/Input/BL_Input.h"
#include "Presentation/Overlay/BL_Selection.h"

using Zelkor::ZK;
using Cmd = BLInputCommand;

namespace {

using Calls = std::vector<std::pair<Cmd, int>>;

class SpyInput : public BLInput {
public:
    void Command(Cmd command, int argument) override { Commands.emplace_back(command, argument); }
    bool OrderUnitByHotkey(char letter) override {
        Hotkeys += letter;
        return TakeHotkeys;
    }
    bool AssignQuickSquad(int digit) override {
        Assigned.push_back(digit);
        return true;
    }
    void AddToQuickSquad(int digit) override { Added.push_back(digit); }
    void SelectQuickSquad(int digit) override { Selected.push_back(digit); }
    void FocusQuickSquad(int digit) override { Focused.push_back(digit); }
    void OnMouseButtonUp(int button) override {
        Ups.push_back(button);
        BLInput::OnMouseButtonUp(button);
    }
    int EditorMode() const override { return Mode; }
    bool MoviePlaying() const override { return Movie; }
    bool CameraPathPlaying() const override { return Path; }
    bool NetworkGame() const override { return Network; }
    bool SkirmishGame() const override { return Skirmish; }
    bool MainMenu() const override { return InMainMenu; }
    int InterfaceState() const override { return State; }
    bool StatisticsWindowShown() const override { return Statistics; }
    bool IngameMenuOpen() const override { return MenuOpen; }
    bool EditBoxFocused() const override { return EditBox; }
    float GameTime() const override { return Time; }

    Calls Commands;
    std::string Hotkeys;
    bool TakeHotkeys = false;
    std::vector<int> Assigned, Added, Selected, Focused, Ups;
    int Mode = 0, State = 0;
    bool Movie = false, Path = false, Network = false, Skirmish = false, InMainMenu = false;
    bool Statistics = false, MenuOpen = false, EditBox = false;
    float Time = 0.0f;
};

class InputTest : public testing::Test {
protected:
    void SetUp() override {
        Keyboard.Kind = 0;
        Keyboard.State = ZK.malloc(256);
        std::memset(Keyboard.State, 0, 256);
        Selection = new BLSelection;
    }
    void TearDown() override { delete Selection; }
    std::uint8_t* Keys() { return static_cast<std::uint8_t*>(Keyboard.State); }
    // One frame with these keys down (and nothing else).
    void Frame(std::initializer_list<int> down) {
        std::memset(Keys(), 0, 256);
        for (int code : down)
            Keys()[code] = 0x80;
        Input.Update(&Keyboard);
    }
    // Presses the keys together and lets them go again.
    void Tap(std::initializer_list<int> keys) {
        Frame(keys);
        Frame({});
    }

    Zelkor::ZKInputDevice Keyboard;
    BLSelection* Selection = nullptr;
    SpyInput Input;
};

TEST_F(InputTest, KeyTables) {
    struct Case {
        const char* name;
        std::vector<int> keys; // modifiers first, the key last
        int mode;
        bool debug, editorKeys, network, skirmish, hotkeyTaken;
        Calls expected;
    };
    const int ctrl = BLKey::LeftCtrl, alt = BLKey::RightAlt, shift = BLKey::LeftShift;
    const Case cases[] = {
        {"A attacks", {30}, 0, false, false, false, false, false, {{Cmd::Input_Key_Attack, 0}}},
        {"a hot-key letter is taken first", {30}, 0, false, false, false, false, true, {}},
        {"cheats are inert", {210}, 0, false, false, false, false, false, {}},
        {"cheats with the switch",
         {210},
         0,
         true,
         false,
         false,
         false,
         false,
         {{Cmd::CheatHealSelected, 0}}},
        {"no cheats in a network game", {210}, 0, true, false, true, false, false, {}},
        {"no Ctrl cheats in a network game", {ctrl, 25}, 0, true, false, true, false, false, {}},
        {"Tab is a cheat", {15}, 0, false, false, false, false, false, {}},
        {"F5 saves", {BLKey::F5}, 0, false, false, false, false, false, {{Cmd::QuickSave, 0}}},
        {"F5 in a network game", {BLKey::F5}, 0, false, false, true, false, false, {}},
        {"F9 in a network game", {BLKey::F9}, 0, false, false, true, false, false, {}},
        {"Space pauses", {57}, 0, false, false, false, false, false, {{Cmd::TogglePause, 0}}},
        {"Ctrl+O opens the menu",
         {ctrl, 24},
         0,
         false,
         false,
         false,
         false,
         false,
         {{Cmd::OpenIngameMenu, 0}}},
        {"Ctrl+O in a skirmish", {ctrl, 24}, 0, false, false, false, true, false, {}},
        {"Ctrl+O in a network game", {ctrl, 24}, 0, false, false, true, false, false, {}},
        {"Ctrl+L without the editor switch", {ctrl, 38}, 0, true, false, false, false, false, {}},
        {"Ctrl+L with it",
         {ctrl, 38},
         0,
         false,
         true,
         false,
         false,
         false,
         {{Cmd::ExportUITemplateTexts, 0}}},
        {"Ctrl+= without the switch", {ctrl, 13}, 0, false, false, false, false, false, {}},
        {"Ctrl+= with it",
         {ctrl, 13},
         0,
         false,
         true,
         false,
         false,
         false,
         {{Cmd::ToggleEditorMode, 0}}},
        {"Ctrl+F2 with it",
         {ctrl, 60},
         0,
         false,
         true,
         false,
         false,
         false,
         {{Cmd::EnterWorldEditMode, 0}}},
        {"Ctrl+V in a game", {ctrl, 47}, 0, false, false, false, false, false, {}},
        {"Ctrl+V in the editor",
         {ctrl, 47},
         1,
         false,
         false,
         false,
         false,
         false,
         {{Cmd::ToggleUnitDebugDraw1, 0}}},
        {"Ctrl+A", {ctrl, 30}, 0, false, false, false, false, false, {{Cmd::SelectAllOwnUnits, 0}}},
        {"Ctrl+S in the world editor",
         {ctrl, 31},
         1,
         false,
         false,
         false,
         false,
         false,
         {{Cmd::SaveSceneAs, 0}}},
        {"Ctrl+S in the path editor",
         {ctrl, 31},
         3,
         false,
         false,
         false,
         false,
         false,
         {{Cmd::EditorCtrlKey, 31}}},
        {"Ctrl+Q in the decal editor",
         {ctrl, 16},
         2,
         false,
         false,
         false,
         false,
         false,
         {{Cmd::SaveMissionAs, 0}}},
        {"Alt+3 uses a check point",
         {alt, 4},
         0,
         false,
         false,
         false,
         false,
         false,
         {{Cmd::UseCheckPoint, 3}}},
        {"Shift+5 adds to a squad", {shift, 6}, 0, false, false, false, false, false, {}},
        {"Shift+A does not attack", {shift, 30}, 0, false, false, false, false, false, {}},
        {"Delete in the decal editor",
         {211},
         2,
         false,
         false,
         false,
         false,
         false,
         {{Cmd::EditorKey, 211}}},
        {"A in the world editor", {30}, 1, false, false, false, false, false, {}},
    };
    for (const Case& c : cases) {
        Input.Commands.clear();
        Input.Mode = c.mode;
        Input.Network = c.network;
        Input.Skirmish = c.skirmish;
        Input.TakeHotkeys = c.hotkeyTaken;
        g_GameSettings.DebugKeysEnabled = c.debug;
        g_GameSettings.EditorKeysEnabled = c.editorKeys;
        // Modifiers go down a frame before the key, as fingers do.
        std::memset(Keys(), 0, 256);
        for (std::size_t i = 0; i + 1 < c.keys.size(); ++i)
            Keys()[c.keys[i]] = 0x80;
        Input.Update(&Keyboard);
        Keys()[c.keys.back()] = 0x80;
        Input.Update(&Keyboard);
        Frame({});
        EXPECT_EQ(Input.Commands, c.expected) << c.name;
    }
    EXPECT_EQ(Input.Hotkeys.find('A') != std::string::npos, true);
    EXPECT_EQ(Input.Added, std::vector<int>{5}); // Shift+5 only
}

TEST_F(InputTest, EachEditorModeHandsOnItsOwnKeys) {
    // Every key pressed once, alone or with Ctrl: the ones each editor mode
    // hands to the editor as they are.
    struct Case {
        int mode;
        bool ctrl, debug;
        std::vector<int> codes;
    };
    const Case cases[] = {
        {1, true, false, {18, 20, 21, 22, 25, 32, 38, 39, 40, 43, 45, 51, 52, 53}},
        {2, true, false, {32, 38}},
        {3, true, false, {31, 32, 38, 44, 45, BLKey::Up, BLKey::Down}},
        {4, true, false, {17}},
        {1, false, false, {19, 71, 72, 75, 76, 77, 79, 211}},
        {1, false, true, {15, 19, 71, 72, 75, 76, 77, 79, 211}},
        {2, false, false, {211}},
        {3, false, false, {14, 28, 44, 45, 46, 57, 211}},
        {4, false, true, {14, 28, 78}},
        {5, true, true, {}},
        {5, false, true, {}},
    };
    const Cmd expected[] = {Cmd::EditorKey, Cmd::EditorCtrlKey};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "mode " << c.mode << (c.ctrl ? " Ctrl" : "") << (c.debug ? " debug" : ""));
        Input.Mode = c.mode;
        g_GameSettings.DebugKeysEnabled = c.debug;
        std::vector<int> handed;
        for (int code = 1; code < 256; ++code) {
            if (code == BLKey::LeftCtrl || code == BLKey::RightCtrl || code == BLKey::LeftAlt ||
                code == BLKey::RightAlt || code == BLKey::LeftShift || code == BLKey::RightShift)
                continue;
            Input.Commands.clear();
            if (c.ctrl) {
                Frame({BLKey::LeftCtrl});
                Frame({BLKey::LeftCtrl, code});
            } else {
                Frame({code});
            }
            Frame({});
            for (const auto& [command, argument] : Input.Commands)
                if (command == expected[c.ctrl] && argument == code)
                    handed.push_back(code);
        }
        EXPECT_EQ(handed, c.codes);
    }
    g_GameSettings.DebugKeysEnabled = 0;
}

TEST_F(InputTest, CtrlKeysPassTheirGates) {
    struct Case {
        int code, mode;
        bool debug, editorKeys, network;
        Calls expected;
    };
    const Case cases[] = {
        {59, 0, false, true, false, {{Cmd::EnterGameMode, 0}}},
        {60, 0, false, true, false, {{Cmd::EnterWorldEditMode, 0}}},
        {61, 0, false, true, false, {}},
        {62, 0, false, true, false, {{Cmd::EnterCameraPathMode, 0}}},
        {63, 0, false, true, false, {{Cmd::EnterDecalEditMode, 0}}},
        {64, 0, false, true, false, {{Cmd::EnterPassabilityEditMode, 0}}},
        {65, 0, false, true, false, {}},
        {62, 0, false, false, false, {}},
        {13, 2, false, true, false, {{Cmd::ToggleEditorMode, 0}}},
        {19, 0, true, false, false, {{Cmd::ToggleDebugDraw, 0}}},
        {19, 0, true, false, true, {}},
        {23, 0, false, false, false, {}},
        {37, 0, false, false, false, {}},
        {37, 4, false, false, false, {{Cmd::ToggleWalkableMapView, 0}}},
        {50, 0, true, false, false, {{Cmd::TogglePathDebug2, 0}}},
        {12, 0, true, false, false, {{Cmd::ToggleMissionDebug, 0}}},
        {12, 2, true, false, false, {}},
        {199, 0, true, false, false, {{Cmd::CheatRaiseHealth, 0}}},
        {211, 0, false, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " in mode " << c.mode);
        Input.Mode = c.mode;
        Input.Network = c.network;
        g_GameSettings.DebugKeysEnabled = c.debug;
        g_GameSettings.EditorKeysEnabled = c.editorKeys;
        Input.Commands.clear();
        Frame({BLKey::LeftCtrl});
        Frame({BLKey::LeftCtrl, c.code});
        Frame({});
        EXPECT_EQ(Input.Commands, c.expected);
    }
    g_GameSettings.DebugKeysEnabled = 0;
    g_GameSettings.EditorKeysEnabled = 0;
}

TEST_F(InputTest, DigitsSelectAssignAndFocusQuickSquads) {
    Input.Time = 10.0f;
    Tap({6});
    Input.Time = 10.5f;
    Tap({6}); // within 0.6 s of game time: focus
    Input.Time = 11.2f;
    Tap({6}); // 0.7 s later: not
    EXPECT_EQ(Input.Selected, (std::vector<int>{5, 5, 5}));
    EXPECT_EQ(Input.Focused, (std::vector<int>{5}));
    // Another digit in between breaks the pair; 0 is scan code 11.
    Input.Time = 20.0f;
    Tap({11});
    Tap({3});
    Tap({11});
    EXPECT_EQ(Input.Focused, (std::vector<int>{5}));
    Tap({11});
    EXPECT_EQ(Input.Focused, (std::vector<int>{5, 0}));
    Frame({BLKey::LeftCtrl});
    Frame({BLKey::LeftCtrl, 6});
    Frame({});
    EXPECT_EQ(Input.Assigned, (std::vector<int>{5}));
}

// The edit box takes its text and keys from the window's messages: with it
// focused, no key acts here, not even the ones that are also the box's.
TEST_F(InputTest, AFocusedEditBoxTakesEveryKey) {
    Input.EditBox = true;
    for (const int code : std::initializer_list<int>{35, 2, BLKey::Backspace, BLKey::Enter,
                                                     BLKey::Escape, BLKey::F5})
        Tap({code});
    Frame({BLKey::LeftShift, 23});
    Frame({});
    EXPECT_TRUE(Input.Commands.empty());
    EXPECT_TRUE(Input.Selected.empty());
    EXPECT_EQ(Input.Hotkeys, "");
    // A press the box took is passed over once the box is gone.
    Input.EditBox = false;
    Input.PassOverPress(BLKey::Escape);
    Frame({BLKey::Escape});
    EXPECT_TRUE(Input.Commands.empty());
    Frame({});
    Tap({BLKey::Escape});
    EXPECT_FALSE(Input.Commands.empty()) << "the next press counts";
}

TEST_F(InputTest, EscapeByState) {
    struct Case {
        const char* name;
        bool movie, statistics, path, mainMenu, menuOpen;
        int state;
        Calls expected;
    };
    const Calls click{{Cmd::PlayClickSound, 0}};
    const Case cases[] = {
        {"a movie ends", true, false, false, false, false, 0, {{Cmd::OnMovieFinished, 0}}},
        {"the statistics window keeps it", false, true, false, false, false, 0, {}},
        {"a camera path is skipped",
         false,
         false,
         true,
         false,
         false,
         0,
         {{Cmd::SkipCameraPath, 0}}},
        {"main menu: the quit box",
         false,
         false,
         false,
         true,
         false,
         0,
         {{Cmd::ShowQuitMessageBox, 0}, {Cmd::PlayClickSound, 0}}},
        {"in a level: the menu",
         false,
         false,
         false,
         false,
         false,
         0,
         {{Cmd::ShowIngameMainMenu, 0}, {Cmd::PlayClickSound, 0}}},
        {"in a level: closing it",
         false,
         false,
         false,
         false,
         true,
         0,
         {{Cmd::CloseIngameMenu, 0}, {Cmd::PlayClickSound, 0}}},
        {"state 4: nothing changes", false, false, false, true, false, 4, click},
        {"state 2: back to screen 0",
         false,
         false,
         false,
         true,
         false,
         2,
         {{Cmd::SetScreen, 0}, {Cmd::CloseMessageBox, 0}, {Cmd::PlayClickSound, 0}}},
        {"state 28: the intro scroll ends",
         false,
         false,
         false,
         false,
         false,
         28,
         {{Cmd::EndIntroScroll, 0}, {Cmd::PlayClickSound, 0}}},
        {"state 29: the final scroll ends",
         false,
         false,
         false,
         false,
         false,
         29,
         {{Cmd::EndFinalScroll, 0}, {Cmd::PlayClickSound, 0}}},
        {"state 14: screen 10",
         false,
         false,
         false,
         true,
         false,
         14,
         {{Cmd::SetScreen, 10}, {Cmd::CloseMessageBox, 0}, {Cmd::PlayClickSound, 0}}},
        {"state 17: screen 12",
         false,
         false,
         false,
         true,
         false,
         17,
         {{Cmd::SetScreen, 12}, {Cmd::CloseMessageBox, 0}, {Cmd::PlayClickSound, 0}}},
        {"state 9: screen 0",
         false,
         false,
         false,
         true,
         false,
         9,
         {{Cmd::SetScreen, 0}, {Cmd::CloseMessageBox, 0}, {Cmd::PlayClickSound, 0}}},
    };
    for (const Case& c : cases) {
        Input.Commands.clear();
        Input.Movie = c.movie;
        Input.Statistics = c.statistics;
        Input.Path = c.path;
        Input.InMainMenu = c.mainMenu;
        Input.MenuOpen = c.menuOpen;
        Input.State = c.state;
        Tap({BLKey::Escape});
        EXPECT_EQ(Input.Commands, c.expected) << c.name;
    }
    // With input off, a playing path still hears Escape, and nothing else.
    Input.Commands.clear();
    Input.Movie = false;
    Input.Path = true;
    Input.m_bEnabled = false;
    Tap({30});
    Tap({BLKey::Escape});
    EXPECT_EQ(Input.Commands, (Calls{{Cmd::SkipCameraPath, 0}}));
    // A movie: only Escape is scanned, even while enabled.
    Input.m_bEnabled = true;
    Input.Movie = true;
    Input.Commands.clear();
    Tap({30});
    EXPECT_TRUE(Input.Commands.empty());
}

TEST_F(InputTest, MouseWheelGroundClicksAndDoubleClicks) {
    Zelkor::ZKInputMouse& mouse = ZK.Input.Mouse;
    // No invertible view: no ground under the cursor.
    std::memset(&ZK.ViewMatrix, 0, sizeof ZK.ViewMatrix);
    std::memset(&ZK.CameraMatrix, 0, sizeof ZK.CameraMatrix);
    mouse.Position = D3DXVECTOR3(100, 200, 0);
    Input.UpdateMouse();
    EXPECT_EQ(Input.m_vGroundPoint, D3DXVECTOR3(FLT_MAX, FLT_MAX, FLT_MAX));
    EXPECT_EQ(Input.m_vMousePosition, D3DXVECTOR3(100, 200, 0));

    mouse.Position.z = -120; // one notch
    Input.UpdateMouse();
    EXPECT_EQ(Input.m_fWheelDelta, 120.0f);
    mouse.Position.z = 5000; // a jump
    Input.UpdateMouse();
    EXPECT_EQ(Input.m_fWheelDelta, 0.0f);
    Input.UpdateMouse();
    EXPECT_EQ(Input.m_fWheelDelta, 0.0f);

    // The main menu ignores the buttons outside the editor.
    Input.InMainMenu = true;
    mouse.Left = 1;
    Input.UpdateMouse();
    mouse.Left = 0;
    Input.UpdateMouse();
    EXPECT_TRUE(Input.Commands.empty());
    EXPECT_FALSE(Selection->m_bFrameDone);
    Input.Mode = 1;
    mouse.Left = 1;
    Input.UpdateMouse();
    EXPECT_EQ(Input.Commands, (Calls{{Cmd::EditorMouse, 0}}));
    mouse.Left = 0;
    Input.UpdateMouse();

    // In a game a click starts and ends a selection frame.
    Input.InMainMenu = false;
    Input.Mode = 0;
    Input.Commands.clear();
    Selection->m_bFrameDone = false;
    mouse.Left = 1;
    Input.UpdateMouse();
    EXPECT_TRUE(Selection->m_bFrameActive);
    EXPECT_EQ(Input.Commands, (Calls{{Cmd::Input_LMouse_Play, 0}}));
    mouse.Position = D3DXVECTOR3(180, 260, 0);
    mouse.Left = 0;
    Input.UpdateMouse();
    EXPECT_TRUE(Selection->m_bFrameDone);
    EXPECT_EQ(Selection->m_vFrameStart, D3DXVECTOR3(100, 200, 0));
    EXPECT_EQ(Selection->m_vFrameEnd, D3DXVECTOR3(180, 260, 0));

    // A double click releases the button once however long it lasts.
    Input.Ups.clear();
    mouse.DoubleClick = 1;
    Input.UpdateMouse();
    Input.UpdateMouse();
    EXPECT_EQ(Input.Ups, (std::vector<int>{0}));
    EXPECT_EQ(Selection->m_iMode, 4);
    mouse.DoubleClick = 0;
    Input.UpdateMouse();
    mouse.DoubleClick = 1;
    Input.UpdateMouse();
    EXPECT_EQ(Input.Ups, (std::vector<int>{0, 0}));
    mouse.DoubleClick = 0;
}

TEST_F(InputTest, APressOnTheMinimapIsNoSelectionOrOrder) {
    BLGameUI ui; // its minimap in the lower left: 21.5 .. 231.5 x 549.5 .. 759.5
    ASSERT_NE(g_pBLGameUI, nullptr);
    Zelkor::ZKInputMouse& mouse = ZK.Input.Mouse;
    std::memset(&ZK.ViewMatrix, 0, sizeof ZK.ViewMatrix);
    std::memset(&ZK.CameraMatrix, 0, sizeof ZK.CameraMatrix);
    mouse.Position = D3DXVECTOR3(100, 600, 0);
    Input.UpdateMouse();
    EXPECT_TRUE(Input.m_bMouseOverMiniMap);
    mouse.Left = 1;
    Input.UpdateMouse();
    EXPECT_FALSE(Selection->m_bFrameActive);
    EXPECT_TRUE(Input.Commands.empty());
    EXPECT_EQ(ui.m_pMiniMap->m_bPressedOnMap, 1);
    // Dragged and let go on the map: still the map's.
    mouse.Position = D3DXVECTOR3(150, 650, 0);
    Input.UpdateMouse();
    mouse.Left = 0;
    Input.UpdateMouse();
    EXPECT_FALSE(Selection->m_bFrameDone);
    EXPECT_TRUE(Input.Commands.empty());

    // A press beside the map is the world's, also when dragged onto the map.
    mouse.Position = D3DXVECTOR3(400, 300, 0);
    Input.UpdateMouse();
    EXPECT_FALSE(Input.m_bMouseOverMiniMap);
    mouse.Left = 1;
    Input.UpdateMouse();
    EXPECT_TRUE(Selection->m_bFrameActive);
    EXPECT_EQ(Input.Commands, (Calls{{Cmd::Input_LMouse_Play, 0}}));
    mouse.Position = D3DXVECTOR3(100, 600, 0);
    Input.UpdateMouse();
    EXPECT_EQ(ui.m_pMiniMap->m_bPressedOnMap, 0);
    mouse.Left = 0;
    Input.UpdateMouse();
    EXPECT_TRUE(Selection->m_bFrameDone);
    EXPECT_EQ(Selection->m_vFrameEnd, D3DXVECTOR3(100, 600, 0));
    // A point on the map's border is beside it.
    mouse.Position = D3DXVECTOR3(21.5f, 600, 0);
    Input.UpdateMouse();
    EXPECT_FALSE(Input.m_bMouseOverMiniMap);
}

// A press and release on a HUD button belong to the button: no selection
// frame, no order, so the selection stays; a frame dragged from the ground
// onto the interface still ends. The release that gave an order its target
// point ends the frame without a selection click, once.
TEST_F(InputTest, TheInterfaceAndAnOrdersReleaseMakeNoSelectionClick) {
    Zelkor::ZKInputMouse& mouse = ZK.Input.Mouse;
    std::memset(&ZK.ViewMatrix, 0, sizeof ZK.ViewMatrix);
    std::memset(&ZK.CameraMatrix, 0, sizeof ZK.CameraMatrix);
    // A HUD button, as far as the input can tell: shown, taking clicks.
    Zelkor::ZKGUIElement button;
    button.Selectable = 1;
    button.x0 = 880, button.y0 = 680, button.x1 = 930, button.y1 = 730;
    auto frame = [&](bool left, float x, float y, Zelkor::ZKGUIElement* under) {
        mouse.Position = D3DXVECTOR3(x, y, 0);
        mouse.Left = left ? 1 : 0;
        ZK.GUI.SelectedElement = under; // as the GUI mouse found it
        Input.UpdateMouse();
    };
    frame(false, 900, 700, &button);
    frame(true, 900, 700, &button);
    frame(true, 905, 702, &button);
    EXPECT_FALSE(Selection->m_bFrameActive);
    frame(false, 905, 702, &button);
    EXPECT_FALSE(Selection->m_bFrameDone);
    EXPECT_TRUE(Input.Commands.empty());
    // Double-clicked: still the button's (no select-all-of-a-type pending).
    mouse.DoubleClick = 1;
    frame(false, 905, 702, &button);
    mouse.DoubleClick = 0;
    EXPECT_EQ(Selection->m_iMode, 0);
    EXPECT_FALSE(Selection->m_bFrameDone);

    // The GUI's pointer names an element that is not under the cursor (the
    // element its factories made last, a bar over a unit): the press is the
    // world's.
    Zelkor::ZKGUIElement made;
    made.Selectable = 1;
    frame(false, 400, 300, &made);
    frame(true, 400, 300, &made);
    EXPECT_TRUE(Selection->m_bFrameActive);
    frame(true, 900, 700, &button);
    frame(false, 900, 700, &button);
    EXPECT_FALSE(Selection->m_bFrameActive);
    EXPECT_TRUE(Selection->m_bFrameDone);
    EXPECT_EQ(Selection->m_vFrameEnd, D3DXVECTOR3(900, 700, 0));

    BLGameProcess process;
    process.m_iMissionCombatSide = 1;
    process.Create(-1);
    BLPlayer* local = process.m_pLocalPlayer;
    ASSERT_NE(local, nullptr);
    auto click = [&](auto&& afterPress) {
        Selection->m_bFrameDone = false;
        frame(true, 400, 300, nullptr);
        afterPress();
        frame(false, 400, 300, nullptr);
        return Selection->m_bFrameDone;
    };
    // The order was carried out before the release: the release is the order's.
    EXPECT_FALSE(click([&] { local->m_bReleaseConsumed = true; }));
    EXPECT_FALSE(local->m_bReleaseConsumed);
    EXPECT_TRUE(click([] {}));
    // A click of one frame: the press left its order waiting (as the
    // match's handler does) and the release came first; the mark the order
    // leaves afterwards is no longer the next click's.
    local->m_bOrderPending = true;
    EXPECT_FALSE(click([] {}));
    local->m_bOrderPending = false;
    local->m_bReleaseConsumed = true;
    EXPECT_TRUE(click([] {}));
    EXPECT_FALSE(local->m_bReleaseConsumed);
    ZK.GUI.SelectedElement = nullptr;
}

// A text takes no clicks: one that appears under the cursor (a message, a
// label; its making leaves the GUI's pointer on it) does not swallow the next
// click, which starts the selection frame and goes to the match.
TEST_F(InputTest, ATextUnderTheCursorDoesNotSwallowTheNextClick) {
    Zelkor::ZKInputMouse& mouse = ZK.Input.Mouse;
    std::memset(&ZK.ViewMatrix, 0, sizeof ZK.ViewMatrix);
    std::memset(&ZK.CameraMatrix, 0, sizeof ZK.CameraMatrix);
    auto click = [&] {
        Input.Commands.clear();
        Selection->m_bFrameDone = false;
        mouse.Position = D3DXVECTOR3(400, 300, 0);
        mouse.Left = 1;
        Input.UpdateMouse();
        const bool started = Selection->m_bFrameActive;
        mouse.Left = 0;
        Input.UpdateMouse();
        return started && Selection->m_bFrameDone &&
               Input.Commands == Calls{{Cmd::Input_LMouse_Play, 0}};
    };
    ZK.GUI.SelectedElement = nullptr;
    ASSERT_TRUE(click());
    // Its font is not there: reported, and the text stands all the same.
    ZK.RegisterErrorHandler([](const char*, const char*) {});
    auto text = std::make_unique<Zelkor::ZKGUIText>("said", "Hello", "nowhere.pft", 350, 280, 1.0f);
    ZK.RegisterErrorHandler(nullptr);
    text->SetWidth(100); // as a loaded font would measure it
    text->SetHeight(40);
    text->ComputeRectangle(0, 0); // where a window at the origin paints it
    ASSERT_TRUE(text->x0 <= 400 && 400 < text->x1 && text->y0 <= 300 && 300 < text->y1);
    ASSERT_EQ(ZK.GUI.SelectedElement, text.get());
    EXPECT_TRUE(click());
    ZK.GUI.SelectedElement = nullptr;
    ZK.Font.SetFont(nullptr);
}

class FlaggedUnit : public BLUnit {
public:
    explicit FlaggedUnit(float x) {
        m_iActiveState = 1;
        enCombatSide = 1;
        m_vPosition = D3DXVECTOR3(x, 0, 0);
    }
    void SetSelectionFlag(int flag) override { Flag = flag; }
    int GetSelectionFlag() const override { return Flag; }
    int Flag = 0;
};

TEST(QuickSquadTest, AssignAddAndRecall) {
    BLGameProcess process;
    process.m_iMissionCombatSide = 1;
    process.Create(-1);
    BLPlayer& player = *process.m_pLocalPlayer;
    BLSelection selection;
    BLInput input;
    FlaggedUnit a(1), b(2), c(3);
    selection.SelectUnit(&a);
    selection.SelectUnit(&b);
    EXPECT_TRUE(input.AssignQuickSquad(5));
    selection.DeselectAll(false);
    selection.SelectUnit(&c);
    input.AddToQuickSquad(5);
    input.AddToQuickSquad(5); // no twice
    EXPECT_EQ(player.m_HotkeyGroups[5], (std::vector<BLUnit*>{&a, &b, &c}));
    selection.DeselectAll(false);
    input.SelectQuickSquad(5);
    EXPECT_TRUE(selection.m_bFrameDone);
    selection.HandClickTo(player);
    EXPECT_EQ(player.m_SelectedUnits, (std::vector<BLUnit*>{&a, &b, &c}));
    EXPECT_FALSE(selection.m_bFrameDone);
    // An empty group recalls nothing; a structure joins a squad only while
    // it is the player's own, and any other kind of selection is no squad.
    input.SelectQuickSquad(7);
    EXPECT_FALSE(selection.m_bFrameDone);
    player.m_iSelectionKind = 3;
    player.m_SelectedUnits = {&c};
    c.m_iActiveState = 2;
    EXPECT_FALSE(input.AssignQuickSquad(2));
    input.AddToQuickSquad(2);
    EXPECT_TRUE(player.m_HotkeyGroups[2].empty());
    c.m_iActiveState = 1;
    EXPECT_TRUE(input.AssignQuickSquad(2));
    EXPECT_EQ(player.m_HotkeyGroups[2], (std::vector<BLUnit*>{&c}));
    player.m_iSelectionKind = 2;
    EXPECT_FALSE(input.AssignQuickSquad(3));
    EXPECT_TRUE(player.m_HotkeyGroups[3].empty());
}

class PadTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        Platform::XInput::Reset();
        BLGamepad::ForgetLibrary();
        if (!Platform::XInput::AttachVirtualController())
            GTEST_SKIP() << "SDL cannot make a virtual controller here";
        g_GameSettings.r_ScreenWidth = 1024;
        g_GameSettings.r_ScreenHeight = 768;
        MouseDevice.Kind = 1;
        MouseDevice.State = ZK.malloc(20);
        std::memset(MouseDevice.State, 0, 20);
        Timer = new BLTimer;
        Timer->m_fScaledFrameTicks = 1.0f;
        Timer->m_fFrameTicks = 1.0f;
        Camera = new BLStrategicCamera("MainGame");
        Camera->MinX = Camera->MinY = 0, Camera->MaxX = Camera->MaxY = 100000;
        Camera->SetTarget(D3DXVECTOR3(50000, 0, 50000));
        App.m_pCamera = Camera;
    }
    void TearDown() override {
        App.m_pCamera = nullptr;
        delete Camera;
        delete Timer;
        Platform::XInput::DetachVirtualController();
        Platform::XInput::Reset();
        BLGamepad::ForgetLibrary();
        InputTest::TearDown();
    }
    // The cursor's move in x for one frame of the left stick fully right.
    float CursorStep(std::int16_t trigger) {
        ZK.Input.Mouse.Position = D3DXVECTOR3(300, 300, 0);
        Platform::XInput::SetVirtualAxis(Platform::XInput::AxisTriggerLeft, trigger);
        Platform::XInput::SetVirtualAxis(Platform::XInput::AxisLeftX, 32767);
        // Every device of the frame comes by; the pad moves the cursor once.
        Input.Update(&MouseDevice);
        Frame({});
        Platform::XInput::SetVirtualAxis(Platform::XInput::AxisLeftX, 0);
        Platform::XInput::SetVirtualAxis(Platform::XInput::AxisTriggerLeft, 0);
        return ZK.Input.Mouse.GetMousePosition().x - 300.0f;
    }

    UserFolders Folders;
    BLGameApplication App;
    Zelkor::ZKInputDevice MouseDevice; // kind 0 is the keyboard; this one is not
    BLTimer* Timer = nullptr;
    BLStrategicCamera* Camera = nullptr;
};

TEST_F(PadTest, AHeldAttacksOnce) {
    Platform::XInput::SetVirtualButton(Platform::XInput::ButtonA, true);
    for (int frame = 0; frame < 4; ++frame)
        Frame({});
    Platform::XInput::SetVirtualButton(Platform::XInput::ButtonA, false);
    Frame({});
    EXPECT_EQ(Input.Commands, (Calls{{Cmd::Input_Key_Attack, 0}}));
}

TEST_F(PadTest, TheTriggerSpeedsTheCursorAndPauseStopsIt) {
    const float slow = CursorStep(0);
    const float fast = CursorStep(32767);
    EXPECT_EQ(slow, 3.0f);
    EXPECT_EQ(fast, 24.0f);
    // Paused: the game's ticks stop, the cursor stands, the D-pad still scrolls.
    Timer->m_fScaledFrameTicks = 0.0f;
    EXPECT_EQ(CursorStep(0), 0.0f);
    const float before = Camera->m_vWantedTarget.x;
    Platform::XInput::SetVirtualButton(Platform::XInput::ButtonDpadRight, true);
    Frame({});
    Platform::XInput::SetVirtualButton(Platform::XInput::ButtonDpadRight, false);
    EXPECT_GT(Camera->m_vWantedTarget.x, before);
}

TEST_F(PadTest, TheLeftShoulderClicksLikeTheLeftButton) {
    ZK.Input.Mouse.Position = D3DXVECTOR3(40, 50, 0);
    Input.m_vMousePosition = D3DXVECTOR3(40, 50, 0);
    Platform::XInput::SetVirtualButton(Platform::XInput::ButtonLeftShoulder, true);
    Frame({});
    EXPECT_TRUE(Selection->m_bFrameActive);
    Frame({});
    Platform::XInput::SetVirtualButton(Platform::XInput::ButtonLeftShoulder, false);
    Frame({});
    EXPECT_TRUE(Selection->m_bFrameDone);
    EXPECT_EQ(Input.Ups, (std::vector<int>{0}));
    EXPECT_EQ(Input.Commands, (Calls{{Cmd::Input_LMouse_Play, 0}}));
}

} // namespace
