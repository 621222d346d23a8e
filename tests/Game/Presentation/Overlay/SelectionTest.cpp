// The unit selection with scripted units projected through a plain view (a
// unit at world (x, -y, 1) stands at screen (x, y); its collision radius r
// covers 0.8 r pixels): click or frame, clicks on empty ground, units before
// structures, enemies in a mission level, Ctrl and Shift frames, squads,
// remembering across a pause, the unit under the cursor (the smallest model the
// cursor's ray meets before the others, also beyond its circle; no wreck nor
// building still following the cursor) and pick colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <vector>

#include "Foundation/Profile/BL_GameSettings.h"
#include "App/Shell/BL_GameApplication.h"
#include "App/Shell/BL_MatchEventsShown.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/State/ZK_Viewport.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Simulation/Core/BL_MatchEvents.h"
#include "Simulation/Core/BL_Squad.h"
#include "Units/Model/BL_Unit.h"
#include "Presentation/Overlay/BL_Selection.h"

namespace SelectionTestFile {

using Zelkor::ZK;

namespace {

class ScriptedUnit : public BLUnit {
public:
    ScriptedUnit(float x, float y, int ownership, int side = 1, int kind = 0) {
        m_iActiveState = ownership;
        enCombatSide = side;
        m_iUnitKind = static_cast<BLUnitKind>(kind);
        m_vPosition = D3DXVECTOR3(x, -y, 1.0f);
        m_fCollisionRadius = 10.0f; // 8 pixels on screen
    }
    void SetSelectionFlag(int flag) override { Flag = flag; }
    int GetSelectionFlag() const override { return Flag; }
    void PlaySelectSound() override { ++Sounds; }
    int Flag = 0, Sounds = 0;
};

class ScriptedSelection : public BLSelection {
public:
    BLPlayer* LocalPlayer() const override { return Player; }
    std::vector<BLUnit*> Units() const override { return List; }
    bool MissionOverlayOn() const override { return Overlay; }
    bool CtrlHeld() const override { return Ctrl; }
    bool GameRunning() const override { return true; }
    BLSquad* SquadOf(const BLUnit* unit) const override {
        auto it = Squads.find(unit);
        return it == Squads.end() ? nullptr : it->second;
    }
    // The units whose model box the cursor's ray meets, at their distance.
    bool RayMeetsModelBox(const BLUnit* unit, const D3DXVECTOR3&, const D3DXVECTOR3&,
                          float& distance) const override {
        auto it = Boxes.find(unit);
        if (it == Boxes.end())
            return false;
        distance = it->second;
        return true;
    }
    BLPlayer* Player = nullptr;
    std::vector<BLUnit*> List;
    bool Overlay = false, Ctrl = false;
    std::map<const BLUnit*, BLSquad*> Squads;
    std::map<const BLUnit*, float> Boxes;
};

class SelectionTest : public testing::Test {
protected:
    void SetUp() override {
        g_GameSettings.r_ScreenWidth = 1024;
        g_GameSettings.r_ScreenHeight = 768;
        D3DXMatrixIdentity(&ZK.ViewMatrix);
        ZK.CameraMatrix = ZK.ViewMatrix; // screen points follow the camera matrix
        Viewport.CenterX = Viewport.CenterY = 0.0f;
        Viewport.HalfWidth = Viewport.HalfHeight = 1.0f;
        ZK.CurrentViewport = &Viewport;
        Selection.Player = &Player;
        Player.m_iCombatSide = 1; // the humans, as the test units
    }
    void TearDown() override { ZK.CurrentViewport = nullptr; }
    ScriptedUnit* Add(float x, float y, int ownership, int side = 1, int kind = 0) {
        Owned.push_back(std::make_unique<ScriptedUnit>(x, y, ownership, side, kind));
        Selection.List.push_back(Owned.back().get());
        return Owned.back().get();
    }
    // A drag from a to b, released and applied.
    void Drag(D3DXVECTOR3 a, D3DXVECTOR3 b, int mode = 0) {
        Selection.m_iMode = mode;
        Selection.BeginFrame(a);
        Selection.m_vFrameEnd = b;
        Selection.m_bFrameDone = true;
        Selection.UpdateUnitUnderCursor(b);
        Selection.CheckFrameSize();
        Selection.Update();
    }
    std::vector<BLUnit*> Selected() const { return Player.m_SelectedUnits; }

    Zelkor::ZKViewport Viewport;
    BLPlayer Player;
    ScriptedSelection Selection;
    std::vector<std::unique_ptr<ScriptedUnit>> Owned;
};

TEST_F(SelectionTest, SixtyPixelsAreAClickSixtyOneAFrame) {
    struct Case {
        float dx, dy;
        int mode, expected;
    };
    const Case cases[] = {{60, 60, 0, 3}, {61, 0, 0, 0},  {0, 61, 0, 0},  {-60, -60, 0, 3},
                          {10, 10, 2, 2}, {10, 10, 1, 1}, {10, 10, 5, 5}, {10, 10, 4, 4}};
    for (const Case& c : cases) {
        Selection.m_iMode = c.mode;
        Selection.BeginFrame({500, 400, 0});
        Selection.m_vFrameEnd = D3DXVECTOR3(500 + c.dx, 400 + c.dy, 0);
        Selection.CheckFrameSize();
        EXPECT_EQ(Selection.m_iMode, c.expected) << c.dx << "," << c.dy << " mode " << c.mode;
    }
}

TEST_F(SelectionTest, ClicksTakeTheUnitUnderTheCursorOrTheSmallFrame) {
    ScriptedUnit* near = Add(100, 100, 1);
    ScriptedUnit* far = Add(300, 300, 1);
    Drag({102, 98, 0}, {103, 99, 0}); // on the unit
    EXPECT_EQ(Selected(), std::vector<BLUnit*>{near});
    EXPECT_EQ(near->Sounds, 1);
    EXPECT_EQ(Selection.m_pFirstSelected, near);
    // A click on empty ground: the unit is 55 pixels from the cursor, but its
    // 8 pixels reach the 50-pixel frame of the click.
    ScriptedUnit* beside = Add(95, 300, 1);
    Drag({100, 300, 0}, {150, 300, 0});
    EXPECT_EQ(Selection.m_pUnitUnderCursor, nullptr);
    EXPECT_EQ(Selected(), std::vector<BLUnit*>{beside});
    EXPECT_EQ(far->Flag, 0);
    EXPECT_EQ(near->Flag, 0); // the click replaced the selection
}

TEST_F(SelectionTest, UnitsComeBeforeStructures) {
    ScriptedUnit* tank = Add(100, 100, 1);
    ScriptedUnit* barracks = Add(150, 100, 1, 1, 3);
    Drag({50, 50, 0}, {200, 200, 0});
    EXPECT_EQ(Selected(), std::vector<BLUnit*>{tank});
    EXPECT_EQ(barracks->Flag, 0);
    EXPECT_EQ(Player.m_iSelectionKind, 0);
    // Only structures in the frame: the first is taken; kind 4 for a bunker.
    struct Case {
        int kind, expected;
    };
    for (const Case& c : {Case{3, 3}, Case{4, 4}}) {
        barracks->m_iUnitKind = static_cast<BLUnitKind>(c.kind);
        Drag({140, 50, 0}, {400, 200, 0});
        EXPECT_EQ(Selected(), std::vector<BLUnit*>{barracks});
        EXPECT_EQ(Player.m_iSelectionKind, c.expected);
    }
    // An own unit of ownership 2 is a fallback too, kind 1.
    barracks->m_iActiveState = 2;
    barracks->m_iUnitKind = BLUnitKind::Other;
    Drag({140, 50, 0}, {400, 200, 0});
    EXPECT_EQ(Selected(), std::vector<BLUnit*>{barracks});
    EXPECT_EQ(Player.m_iSelectionKind, 1);
}

TEST_F(SelectionTest, EnemiesInAMissionLevel) {
    Selection.Overlay = true;
    ScriptedUnit* first = Add(100, 100, 3, 0);
    ScriptedUnit* second = Add(150, 100, 4, 0);
    for (int enemyOrders : {0, 1}) {
        g_GameSettings.g_EnableEnemyUnitsOrder = enemyOrders;
        Drag({50, 50, 0}, {200, 200, 0});
        EXPECT_EQ(Selected(), std::vector<BLUnit*>{first});
        EXPECT_EQ(second->Flag, 0);
        EXPECT_EQ(Player.m_iSelectionKind, enemyOrders ? 0 : 2);
    }
    // Without a mission, the other side's units are taken directly.
    Selection.Overlay = false;
    g_GameSettings.g_EnableEnemyUnitsOrder = 0;
    Drag({50, 50, 0}, {200, 200, 0});
    EXPECT_EQ(Selected(), std::vector<BLUnit*>{second});
}

TEST_F(SelectionTest, CtrlAndShiftFrames) {
    ScriptedUnit* a = Add(100, 100, 1);
    ScriptedUnit* b = Add(200, 100, 1);
    ScriptedUnit* c = Add(400, 100, 1);
    Drag({50, 50, 0}, {250, 200, 0});
    EXPECT_EQ(Selected(), (std::vector<BLUnit*>{a, b}));
    // Shift adds what the frame covers and keeps the rest.
    Drag({350, 50, 0}, {450, 200, 0}, 2);
    EXPECT_EQ(Selected(), (std::vector<BLUnit*>{a, b, c}));
    // Ctrl, held: the selected units in the frame go, nothing is added.
    Selection.Ctrl = true;
    Drag({150, 50, 0}, {450, 200, 0}, 1);
    EXPECT_EQ(Selected(), std::vector<BLUnit*>{a});
    // Ctrl let go before the release: nothing changes.
    Selection.Ctrl = false;
    Drag({50, 50, 0}, {450, 200, 0}, 1);
    EXPECT_EQ(Selected(), std::vector<BLUnit*>{a});
}

TEST_F(SelectionTest, SquadsGoAsAWhole) {
    BLSquad squad(0);
    ScriptedUnit* leader = Add(100, 100, 1);
    ScriptedUnit* second = Add(600, 600, 1); // off the frame
    ScriptedUnit* third = Add(700, 600, 1);
    squad.m_Members = {leader, second, third};
    for (BLUnit* member : squad.m_Members)
        Selection.Squads[member] = &squad;
    Drag({50, 50, 0}, {200, 200, 0});
    EXPECT_EQ(Selected(), (std::vector<BLUnit*>{leader, second, third}));
    EXPECT_TRUE(squad.m_bSelected);
    Selection.DeselectUnit(third, false);
    EXPECT_TRUE(Selected().empty());
    EXPECT_FALSE(squad.m_bSelected);
    // Bunkers and transports release units: only the leader brings its squad.
    Selection.SelectUnits({second, third});
    EXPECT_TRUE(Selected().empty());
    Selection.SelectUnits({leader});
    EXPECT_EQ(Selected().size(), 3u);
}

TEST_F(SelectionTest, APauseKeepsTheSelectionAndASideChangeEndsTheRestore) {
    ScriptedUnit* a = Add(100, 100, 1);
    ScriptedUnit* b = Add(200, 100, 1);
    ScriptedUnit* c = Add(300, 100, 1);
    Drag({50, 50, 0}, {350, 200, 0});
    ASSERT_EQ(Selected().size(), 3u);
    Selection.SetEnabled(false, false);
    EXPECT_TRUE(Selected().empty());
    EXPECT_FALSE(Selection.m_bEnabled);
    Drag({50, 50, 0}, {350, 200, 0}); // nothing while off
    EXPECT_TRUE(Selected().empty());
    Selection.SetEnabled(true, true);
    EXPECT_EQ(Selected(), (std::vector<BLUnit*>{a, b, c}));
    EXPECT_TRUE(Selection.m_RememberedUnits.empty());

    Selection.SetEnabled(false, false);
    b->enCombatSide = 0; // went over to the other side meanwhile
    Selection.SetEnabled(true, true);
    EXPECT_EQ(Selected(), std::vector<BLUnit*>{a});
}

// The pause key's own path: the match paused and resumed gives the player
// back the units selected before, on presentation's turn after the logic step.
TEST_F(SelectionTest, PausingAndResumingTheMatchGivesTheSelectionBack) {
    ScriptedUnit* a = Add(100, 100, 1);
    ScriptedUnit* b = Add(200, 100, 1);
    Drag({50, 50, 0}, {350, 200, 0});
    ASSERT_EQ(Selected().size(), 2u);
    BLGameProcess match;
    const auto shown = [] { BLMatchEventsShown::Show(BLMatchEvents::Take(), false); };
    match.SetPaused(true);
    EXPECT_EQ(Selected().size(), 2u) << "the match only records the pause";
    shown();
    EXPECT_TRUE(Selected().empty());
    EXPECT_FALSE(Selection.m_bEnabled);
    match.SetPaused(false);
    shown();
    EXPECT_TRUE(Selection.m_bEnabled);
    EXPECT_EQ(Selected(), (std::vector<BLUnit*>{a, b}));
}

TEST_F(SelectionTest, TheNearestUnitUnderTheCursor) {
    ScriptedUnit* back = Add(100, 100, 1);
    ScriptedUnit* front = Add(100, 100, 1);
    back->m_vPosition = D3DXVECTOR3(200, -200, 2); // same screen point, further away
    back->m_fCollisionRadius = 20.0f;
    Selection.UpdateUnitUnderCursor({101, 101, 0});
    EXPECT_EQ(Selection.m_pUnitUnderCursor, front);
    front->m_iActiveState = 0; // in a transport
    Selection.UpdateUnitUnderCursor({101, 101, 0});
    EXPECT_EQ(Selection.m_pUnitUnderCursor, back);
    Selection.UpdateUnitUnderCursor({120, 101, 0}); // beyond 8 pixels
    EXPECT_EQ(Selection.m_pUnitUnderCursor, nullptr);
    Player.m_iCommandMode = BLCommandMode::AttackGround;
    Selection.UpdateUnitUnderCursor({101, 101, 0});
    EXPECT_EQ(Selection.m_pUnitUnderCursor, nullptr);
}

TEST_F(SelectionTest, AModelTheCursorIsOnComesBeforeNearerSpheres) {
    // Three units under one cursor: a building whose sphere is the largest
    // and whose centre is the nearest to the camera, and two soldiers
    // further off.
    ScriptedUnit* building = Add(100, 100, 1, 1, 3);
    ScriptedUnit* first = Add(100, 100, 1);
    ScriptedUnit* second = Add(100, 100, 1);
    building->m_fCollisionRadius = 30.0f;
    first->m_vPosition = D3DXVECTOR3(200, -200, 2);
    second->m_vPosition = D3DXVECTOR3(300, -300, 3);
    struct Case {
        const char* what;
        std::map<const BLUnit*, float> boxes; // the models the ray meets, how far
        BLUnit* expected;
    };
    const Case cases[] = {
        {"no model met: the nearest centre", {}, building},
        {"only a soldier's model met", {{second, 50.0f}}, second},
        {"the building's model met first, a soldier's in it",
         {{building, 20.0f}, {first, 30.0f}},
         first},
        {"a soldier's model before the building's", {{building, 40.0f}, {second, 30.0f}}, second},
        {"two soldiers' models: the first met", {{first, 40.0f}, {second, 30.0f}}, second},
        {"equally far: the earlier in the list", {{first, 30.0f}, {second, 30.0f}}, first},
    };
    for (const Case& c : cases) {
        Selection.Boxes = c.boxes;
        Selection.UpdateUnitUnderCursor({101, 101, 0});
        EXPECT_EQ(Selection.m_pUnitUnderCursor, c.expected) << c.what;
    }
}

TEST_F(SelectionTest, WhatIsOutOfPlayTakesNoClickAndAModelMetCountsOutsideItsCircle) {
    // Before a building, on the ray: a dead unit's wreck and a building that
    // still follows the cursor, both smaller (so met first if they counted).
    ScriptedUnit* building = Add(100, 100, 1, 1, 3);
    ScriptedUnit* wreck = Add(100, 100, 1);
    ScriptedUnit* following = Add(100, 100, 1, 1, 3);
    building->m_fCollisionRadius = 30.0f; // 24 pixels
    following->m_fCollisionRadius = 20.0f;
    wreck->m_bAlive = false;
    wreck->m_iDeadState = 1;
    following->m_iUnitState = BLUnitState::Placing;
    Selection.Boxes = {{building, 40.0f}, {wreck, 20.0f}, {following, 10.0f}};
    Selection.UpdateUnitUnderCursor({101, 101, 0});
    EXPECT_EQ(Selection.m_pUnitUnderCursor, building);
    following->m_iUnitState = BLUnitState::BAppear; // set down: it is there
    Selection.UpdateUnitUnderCursor({101, 101, 0});
    EXPECT_EQ(Selection.m_pUnitUnderCursor, following);

    // The building alone, the cursor outside its circle (a corner of a large
    // model) or its centre off the screen: found where its model is met.
    Selection.List = {building};
    struct Case {
        const char* what;
        D3DXVECTOR3 at, cursor;
        bool met;
        BLUnit* expected;
    };
    const Case cases[] = {
        {"beyond the circle, on the model", {100, -100, 1}, {126, 101, 0}, true, building},
        {"beyond the circle, off the model", {100, -100, 1}, {126, 101, 0}, false, nullptr},
        {"centre off the screen, on the model", {-20, -100, 1}, {4, 101, 0}, true, building},
        {"centre off the screen, off the model", {-20, -100, 1}, {4, 101, 0}, false, nullptr},
    };
    for (const Case& c : cases) {
        building->m_vPosition = c.at;
        Selection.Boxes.clear();
        if (c.met)
            Selection.Boxes[building] = 30.0f;
        Selection.UpdateUnitUnderCursor(c.cursor);
        EXPECT_EQ(Selection.m_pUnitUnderCursor, c.expected) << c.what;
    }
}

TEST_F(SelectionTest, PickColours) {
    const float* c = Selection.AllocatePickColor();
    EXPECT_FLOAT_EQ(c[0], 0.05f);
    EXPECT_EQ(c[1], 0.0f);
    for (int i = 1; i < 20; ++i)
        Selection.AllocatePickColor();
    // Twenty steps of red: the twentieth passes 1 and carries into green.
    EXPECT_EQ(c[0], 0.0f);
    EXPECT_FLOAT_EQ(c[1], 0.05f);
    // Every colour handed out is distinct and none is (0, 0, 0, 0).
    BLSelection fresh;
    std::vector<std::array<float, 4>> seen;
    for (int i = 0; i < 20 * 20 * 2; ++i) {
        const float* p = fresh.AllocatePickColor();
        EXPECT_FALSE(p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0);
        seen.push_back({p[0], p[1], p[2], p[3]});
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
}

} // namespace

namespace {

TEST_F(SelectionTest, AUnitLeavingPlayIsForgottenEverywhere) {
    BLGameApplication app; // the unit roster, through which the player tells the selection
    ScriptedUnit* a = Add(100, 100, 1);
    ScriptedUnit* b = Add(200, 100, 1);
    Player.m_HotkeyGroups[3] = {a, b};
    Drag({50, 50, 0}, {250, 200, 0});
    Selection.SetEnabled(false, false); // paused: both remembered
    Player.RemoveFromSelection(b);      // b dies meanwhile
    Selection.SetEnabled(true, true);
    EXPECT_EQ(Selected(), std::vector<BLUnit*>{a});
    EXPECT_EQ(Player.m_HotkeyGroups[3], std::vector<BLUnit*>{a});
    // Recalling the group selects what is left of it.
    Selection.m_iHotkeyGroup = 3;
    Selection.m_iMode = 5;
    Selection.DeselectAll(false);
    Selection.Update();
    EXPECT_EQ(Selected(), std::vector<BLUnit*>{a});
}

} // namespace

} // namespace SelectionTestFile
