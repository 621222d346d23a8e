// The developer's keys through the input object: Alt+numpad plays one
// animation slot on the selected units once per press, Ctrl+I opens a time
// portal above the cursor only over the terrain and only with the cheat
// switch outside a network game, Ctrl+right click rings the selection around
// the cursor, Tab and Ctrl+Tab swap the free and the strategic camera (Tab
// with units selected makes the camera follow the first of them), and
// Ctrl+N / Ctrl+M switch the walkable-map view.
#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <vector>

#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Scene/ZK_Camera.h"
#include "Editor/BL_Editor.h"
#include "Game/Foundation/UserFolders.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Simulation/Core/BL_UpgradeManager.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Units/Model/BL_Unit.h"
#include "Presentation/Camera/BL_FPSCamera.h"
#include "Presentation/Camera/BL_StrategicCamera.h"
#include "World/Effects/BL_Animator.h"
#include "World/Effects/BL_ParticleSystemManager.h"
#include "World/Effects/BL_TimeGhost.h"
#include "Presentation/Input/BL_Input.h"

namespace {

constexpr int KeyI = 23, KeyN = 49, KeyM = 50;
constexpr int Numpad1 = 79, Numpad2 = 80, Numpad3 = 81, Numpad4 = 75;

// Stands in for a real unit: it notes the slots asked for in call order and plays nothing.
class AnimatedUnit : public BLUnit {
public:
    void PlayAnimation(int slot, bool loop, float) override {
        Slots.push_back(slot);
        // Stays true after one looping call, so a single check at the end of a test covers the
        // calls before it.
        Looped = Looped || loop;
    }
    std::vector<int> Slots;
    bool Looped = false;
};

class DeveloperKeys : public ::testing::Test {
protected:
    void SetUp() override {
        g_GameSettings.RootDir = Folders.Temp.Path + "/";
        // On for the whole fixture. Tests that need a refused key switch it off around that press
        // and then on again.
        g_GameSettings.DebugKeysEnabled = 1;
        process.m_iMissionCombatSide = 1;
        process.Create(-1);
        player = process.m_pLocalPlayer;
        // A fatal failure in SetUp keeps the test body from running, so the tests can use player
        // without checking it.
        ASSERT_NE(player, nullptr);
    }
    // Clears the running effects, such as a portal a test opened, while the other fixture members
    // still exist.
    void TearDown() override { animator.Clear(); }
    // Sets the modifiers for this one key press and releases them afterwards, so none leaks into
    // the next press. It leaves m_KeyDown alone; a test that holds a key down must set that
    // itself.
    void Press(int code, bool ctrl, bool alt = false) {
        input.m_bCtrl = ctrl ? 1 : 0;
        input.m_bAlt = alt ? 1 : 0;
        input.HandleKey(code);
        input.m_bCtrl = input.m_bAlt = 0;
    }
    // Picks the time portals out of the animator's running objects by their dynamic type. The
    // pointers are borrowed and must not be deleted or kept past animator.Clear().
    std::vector<BLTimeGhost*> Portals() {
        std::vector<BLTimeGhost*> found;
        for (BLBaseObject* object : animator.m_Running)
            if (auto* portal = dynamic_cast<BLTimeGhost*>(object))
                found.push_back(portal);
        return found;
    }

    // Members are destroyed in reverse order, so the temporary folder and the application outlast
    // the process and the animator.
    UserFolders Folders;
    BLGameApplication app;
    BLInput input;
    BLEditor editor;
    BLGameProcess process;
    BLParticleSystemManager particles;
    BLAnimator animator;
    BLPlayer* player = nullptr;
};

TEST_F(DeveloperKeys, AltNumpadPlaysOneSlotOncePerPress) {
    AnimatedUnit first, second;
    player->m_SelectedUnits = {&first, &second};
    app.m_iEditorMode = 1;
    // The slots follow no single rule: numpad 1, 2 and 3 give 0, 5 and 10, but numpad 4 gives 14.
    const std::pair<int, int> keys[] = {{Numpad4, 14}, {Numpad1, 0}, {Numpad2, 5}, {Numpad3, 10}};
    for (const auto& [code, slot] : keys) {
        first.Slots.clear();
        second.Slots.clear();
        Press(code, false, true);
        // Held on for two more frames: nothing more.
        input.m_KeyDown[code] = 1;
        // Press has released Alt, so it is set again here. Without it the held calls could stay
        // silent just because Alt was missing, and the check would prove nothing.
        input.m_bAlt = 1;
        input.OnKeyHeld(code);
        input.OnKeyHeld(code);
        input.m_bAlt = 0;
        input.m_KeyDown[code] = 0;
        // Comparing with a one-element list checks two things at once: the press played the slot,
        // and the two held frames added nothing.
        EXPECT_EQ(first.Slots, std::vector<int>{slot}) << code;
        EXPECT_EQ(second.Slots, std::vector<int>{slot}) << code;
    }
    EXPECT_FALSE(first.Looped);
    // Only in world-edit mode.
    first.Slots.clear();
    for (int mode : {0, 2, 3, 4}) {
        app.m_iEditorMode = mode;
        Press(Numpad4, false, true);
    }
    EXPECT_TRUE(first.Slots.empty());
    // The selection holds plain pointers to units on this stack, while the player lives on in the
    // fixture.
    player->m_SelectedUnits.clear();
}

TEST_F(DeveloperKeys, CtrlIStrikesAboveTheCursorOverTheTerrainOnly) {
    BLUpgradeManager upgrades;
    // Builds an upgrade with the given type and cost and hands its ownership to the manager's
    // list.
    auto add = [&](int type, int cost) {
        auto upgrade = std::make_unique<BLUpgrade>();
        upgrade->Type = type;
        upgrade->Cost = cost;
        upgrades.m_Upgrades.push_back(std::move(upgrade));
    };
    add(5, 0);    // granted by the key
    add(10, 100); // pays for the portal of kind 5
    player->m_iMinerals = 1000;

    // FLT_MAX in the ground point stands for a cursor that is not over the terrain.
    input.m_vGroundPoint = D3DXVECTOR3(FLT_MAX, FLT_MAX, FLT_MAX);
    Press(KeyI, true);
    EXPECT_TRUE(Portals().empty());
    // The refused key must not grant the upgrade on its way out either.
    EXPECT_FALSE(player->m_Upgrades[5].IsComplete);

    input.m_vGroundPoint = D3DXVECTOR3(100.0f, 5.0f, 200.0f);
    // The two conditions are tried one at a time: first the switch is off outside a network game,
    // then it is on inside one. Either alone has to stop the key.
    g_GameSettings.DebugKeysEnabled = 0;
    Press(KeyI, true);
    g_GameSettings.DebugKeysEnabled = 1;
    app.BLNetMode = 1;
    Press(KeyI, true);
    app.BLNetMode = 0;
    EXPECT_TRUE(Portals().empty()) << "no cheat switch, or a network game";

    Press(KeyI, true);
    const std::vector<BLTimeGhost*> portals = Portals();
    ASSERT_EQ(portals.size(), 1u);
    EXPECT_EQ(portals[0]->m_iKind, 5);
    EXPECT_EQ(portals[0]->m_iPlayer, 0);
    EXPECT_FLOAT_EQ(portals[0]->m_fDirection, 3.14f);
    EXPECT_FLOAT_EQ(portals[0]->m_fSpread, 1024.0f);
    EXPECT_TRUE(player->m_Upgrades[5].IsComplete);
    // The portal costs the 100 of upgrade type 10, and granting type 5 costs nothing: 1000 - 100 =
    // 900.
    EXPECT_EQ(player->m_iMinerals, 900);
}

// Notes the path requests in call order and computes no path, so a test can read the target chosen
// for each unit.
class PathSpyAI : public BLAI {
public:
    void RequestPath(const D3DXVECTOR3& target, BLUnit* unit) override {
        Requests.push_back({target, unit});
    }
    std::vector<std::pair<D3DXVECTOR3, BLUnit*>> Requests;
};

TEST_F(DeveloperKeys, CtrlRightClickRingsTheSelectionAroundTheCursor) {
    BLProcessWorker worker(false); // no path thread
    // The process now points to a local worker. It is declared outside the block below so that it
    // outlives the AI and the units, and the process gets its own worker back at the end.
    process.m_pWorker = &worker;
    {
        PathSpyAI ai;
        AnimatedUnit a, b, c;
        for (BLUnit* unit : {&a, &b, &c}) {
            unit->m_pPlayer = player;
            unit->m_iActiveState = 1;
        }
        player->m_SelectedUnits = {&a, &b, &c};
        player->m_iSelectionKind = 0;
        auto click = [&](bool ctrl) {
            // Set before each click, so the mode found afterwards tells whether that click ended
            // it.
            player->m_iCommandMode = BLCommandMode::Patrol;
            input.m_bCtrl = ctrl ? 1 : 0;
            input.OnMouseButtonDown(1);
            input.m_bCtrl = 0;
        };

        input.m_vGroundPoint = D3DXVECTOR3(1000.0f, 7.0f, 2000.0f);
        g_GameSettings.DebugKeysEnabled = 0;
        click(true);
        g_GameSettings.DebugKeysEnabled = 1;
        app.BLNetMode = 1;
        click(true);
        app.BLNetMode = 0;
        EXPECT_TRUE(ai.Requests.empty()) << "a cheat, and never in a network game";
        // A refused click leaves the command mode as it was, unlike the click off the ground
        // below, which ends the mode without requesting a path.
        EXPECT_EQ(player->m_iCommandMode, BLCommandMode::Patrol);

        input.m_vGroundPoint = D3DXVECTOR3(FLT_MAX, FLT_MAX, FLT_MAX);
        click(true);
        EXPECT_EQ(player->m_iCommandMode, BLCommandMode::None)
            << "off the ground the mode still ends";
        EXPECT_TRUE(ai.Requests.empty());

        input.m_vGroundPoint = D3DXVECTOR3(1000.0f, 7.0f, 2000.0f);
        click(true);
        ASSERT_EQ(ai.Requests.size(), 3u);
        // Three units share a circle of radius 300 around (1000, 2000), 120 degrees apart. At 0
        // degrees that is (1300, 2000). At 120 degrees x is 1000 - 150 = 850 and z is 2000 +
        // 259.8076. At 240 degrees z is 2000 - 259.8076.
        const float expected[3][2] = {
            {1300.0f, 2000.0f}, {850.0f, 2259.8076f}, {850.0f, 1740.1924f}};
        for (int i = 0; i < 3; ++i) {
            const auto& [target, unit] = ai.Requests[std::size_t(i)];
            // Places are given out in selection order, so the first selected unit gets the one at
            // 0 degrees.
            EXPECT_EQ(unit, player->m_SelectedUnits[std::size_t(i)]);
            EXPECT_NEAR(target.x, expected[i][0], 0.01f) << i;
            EXPECT_NEAR(target.z, expected[i][1], 0.01f) << i;
            EXPECT_FLOAT_EQ(target.y, 7.0f) << "no terrain: the point's own height";
            EXPECT_TRUE(unit->m_bFaceAfterArrival);
            EXPECT_NEAR(unit->m_vFacing.x, 1000.0f, 0.01f) << "facing the centre";
            EXPECT_NEAR(unit->m_vFacing.z, 2000.0f, 0.01f);
        }
        player->m_SelectedUnits.clear();
    }
    // The local worker is about to be destroyed, so the process must stop pointing to it first.
    process.m_pWorker = process.m_OwnWorker.get();
}

TEST_F(DeveloperKeys, TabTakesTheFreeCameraAndCtrlTabGivesTheStrategicOneBack) {
    auto strategic = std::make_unique<BLStrategicCamera>();
    auto free = std::make_unique<BLFPSCamera>("FPS");
    ASSERT_TRUE(strategic->GetEngineCamera() && free->GetEngineCamera());
    // The free camera starts at its own default view, so finding these numbers in it after Tab
    // shows that the position and target were carried over from the strategic camera.
    strategic->GetEngineCamera()->SetPosition(D3DXVECTOR3(10.0f, 500.0f, 20.0f));
    strategic->GetEngineCamera()->SetTarget(D3DXVECTOR3(10.0f, 0.0f, 520.0f));
    // The application gets plain pointers; the unique_ptrs here keep ownership. That is why the
    // list and both camera pointers are emptied before the test ends.
    app.m_Cameras = {strategic.get(), free.get()};
    app.m_pFPSCamera = free.get();
    app.m_pCamera = strategic.get();

    g_GameSettings.DebugKeysEnabled = 0;
    Press(BLKey::Tab, false);
    EXPECT_EQ(app.m_pCamera, strategic.get()) << "a cheat key";
    g_GameSettings.DebugKeysEnabled = 1;

    Press(BLKey::Tab, false);
    ASSERT_EQ(app.m_pCamera, free.get());
    const D3DXVECTOR3 position = *free->GetEngineCamera()->GetPosition();
    const D3DXVECTOR3 target = *free->GetEngineCamera()->GetTarget();
    EXPECT_FLOAT_EQ(position.x, 10.0f);
    EXPECT_FLOAT_EQ(position.y, 500.0f);
    EXPECT_FLOAT_EQ(position.z, 20.0f);
    EXPECT_FLOAT_EQ(target.z, 520.0f);
    EXPECT_FLOAT_EQ(target.y, 0.0f);
    // Once free, Tab keeps it.
    Press(BLKey::Tab, false);
    EXPECT_EQ(app.m_pCamera, free.get());

    Press(BLKey::Tab, true);
    EXPECT_EQ(app.m_pCamera, strategic.get());

    // Back from the editor the strategic camera is taken again.
    g_GameSettings.EditorKeysEnabled = 1;
    app.m_iEditorMode = 1;
    // Puts the free camera back by hand, so that finding the strategic one afterwards is the work
    // of EnterGameMode and not of the earlier Ctrl+Tab.
    app.m_pCamera = free.get();
    editor.EnterGameMode();
    EXPECT_EQ(app.m_iEditorMode, 0);
    EXPECT_EQ(app.m_pCamera, strategic.get());
    // The settings are global and SetUp does not reset this switch, so it is put back for the
    // tests that follow.
    g_GameSettings.EditorKeysEnabled = 0;
    app.m_Cameras.clear();
    app.m_pFPSCamera = app.m_pCamera = nullptr;
}

// Ctrl+F4 records camera paths from the free camera with the cheat switch on,
// from the strategic one without it.
TEST_F(DeveloperKeys, CtrlF4TakesTheFreeCameraForPathsWithTheCheatSwitch) {
    auto strategic = std::make_unique<BLStrategicCamera>();
    auto free = std::make_unique<BLFPSCamera>("FPS");
    ASSERT_TRUE(strategic->GetEngineCamera() && free->GetEngineCamera());
    app.m_Cameras = {strategic.get(), free.get()};
    app.m_pFPSCamera = free.get();
    g_GameSettings.EditorKeysEnabled = 1;
    for (int cheat : {0, 1}) {
        g_GameSettings.DebugKeysEnabled = cheat;
        // Both rounds start from the strategic camera in game mode, so the second does not inherit
        // the camera or mode of the first.
        app.m_pCamera = strategic.get();
        app.m_iEditorMode = 0;
        Press(62, true); // F4
        EXPECT_EQ(app.m_iEditorMode, 3) << cheat;
        // The cast gives both branches a common type; the two camera classes are different pointer
        // types and the conditional would not compile without it.
        EXPECT_EQ(app.m_pCamera, cheat ? static_cast<BLCamera*>(free.get()) : strategic.get())
            << cheat;
        Press(BLKey::F1, true);
        EXPECT_EQ(app.m_iEditorMode, 0) << cheat;
    }
    g_GameSettings.EditorKeysEnabled = 0;
    app.m_Cameras.clear();
    app.m_pFPSCamera = app.m_pCamera = nullptr;
}

TEST_F(DeveloperKeys, TabWithUnitsSelectedFollowsTheFirstAndCtrlTabLetsGo) {
    auto strategic = std::make_unique<BLStrategicCamera>();
    auto free = std::make_unique<BLFPSCamera>("FPS");
    app.m_Cameras = {strategic.get(), free.get()};
    app.m_pFPSCamera = free.get();
    app.m_pCamera = strategic.get();
    {
        AnimatedUnit a, b;
        a.m_pPlayer = b.m_pPlayer = player;
        // b is put first on purpose: the followed unit is the first in the selection, not the
        // first one created.
        player->m_SelectedUnits = {&b, &a};
        Press(BLKey::Tab, false);
        EXPECT_EQ(app.m_pCamera, strategic.get()) << "following is not the free camera";
        EXPECT_EQ(strategic->m_pFollowedUnit, &b);
        // Tab while already following moves on to the first unit of the new selection.
        player->m_SelectedUnits = {&a};
        Press(BLKey::Tab, false);
        EXPECT_EQ(strategic->m_pFollowedUnit, &a);

        // Ctrl+Tab lets the unit go.
        Press(BLKey::Tab, true);
        // The strategic camera was already in use, so here Ctrl+Tab changes nothing but the
        // followed unit.
        EXPECT_EQ(app.m_pCamera, strategic.get());
        EXPECT_EQ(strategic->m_pFollowedUnit, nullptr);

        // Without a selection Tab lets go too and takes the free camera.
        strategic->m_pFollowedUnit = &a;
        player->m_SelectedUnits.clear();
        // The selection decides what Tab does: with units it follows, and with none it drops the
        // followed unit and switches cameras.
        Press(BLKey::Tab, false);
        EXPECT_EQ(strategic->m_pFollowedUnit, nullptr);
        EXPECT_EQ(app.m_pCamera, free.get());
        // The free camera follows nobody: Tab there changes nothing.
        player->m_SelectedUnits = {&a};
        Press(BLKey::Tab, false);
        EXPECT_EQ(app.m_pCamera, free.get());
        EXPECT_EQ(strategic->m_pFollowedUnit, nullptr);
        // Must happen before the block ends, as a and b are destroyed there.
        player->m_SelectedUnits.clear();
    }
    Press(BLKey::Tab, true);
    app.m_Cameras.clear();
    app.m_pFPSCamera = app.m_pCamera = nullptr;
}

TEST_F(DeveloperKeys, CtrlNAndCtrlMSwitchTheWalkableMapView) {
    BLPathFinder finder;
    BLPathFinder::Instance = &finder;
    g_GameSettings.DebugKeysEnabled = 0;
    Press(KeyN, true);
    Press(KeyM, true);
    EXPECT_EQ(finder.m_iDisplayLayer, 0) << "game mode without the cheat switch";
    EXPECT_FALSE(finder.m_bShowCellCross);
    app.m_iEditorMode = 4; // any editor mode will do
    // The two keys are independent: N moves the layer from 0 to 1 and leaves the cell cross alone,
    // and M turns on the cross. A second press of each returns to the starting state, so the layer
    // goes back to 0 and not on to 2.
    Press(KeyN, true);
    EXPECT_EQ(finder.m_iDisplayLayer, 1);
    EXPECT_FALSE(finder.m_bShowCellCross);
    Press(KeyM, true);
    EXPECT_TRUE(finder.m_bShowCellCross);
    Press(KeyN, true);
    Press(KeyM, true);
    EXPECT_EQ(finder.m_iDisplayLayer, 0);
    EXPECT_FALSE(finder.m_bShowCellCross);
}

} // namespace
