// The frame's overlays: the editor's line for the one selected object, the
// hot-key labels and the developer's selection text after the camera help,
// and the mission actions' areas after the walkable map (every action while
// they are shown, the action the editor makes in its object mode).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "Direct3D/D3D9Control.h"
#include "Editor/BL_Editor.h"
#include "Game/Foundation/Data/GameLevel.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Action.h"
#include "Simulation/Core/BL_BuildPlacePoint.h"
#include "Simulation/Core/BL_CheckPoint.h"
#include "Simulation/Core/BL_CheckPointManager.h"
#include "Simulation/Core/BL_SpawnPoint.h"
#include "Simulation/Core/BL_Trigger.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Graphics/ZK_GraphicsPrintSeam.h"
#include "Support/RecordingEngine.h"
#include "UI/Frame/BL_GameUI.h"
#include "Units/Model/BL_Unit.h"
#include "World/Objects/BL_Entity.h"

using Zelkor::ZK;
using App_ = BLGameApplication;

namespace {

// The function under test is given nothing but the entity. The names T_gate, SP_ford and the rest
// stand only on the objects around it, so the matching trigger, spawn point and check point must
// exist while the texts are compared.
TEST(EditorSelectionLabel, EachKindOfObjectNamesItself) {
    BLAI ai;
    auto* trigger = new BLTrigger();
    trigger->m_sName = "T_gate";
    trigger->m_pEntity = new BLEntity();
    trigger->m_bOwnsEntity = true;
    trigger->m_pEntity->m_ObjectName = "Trigger/Trigger.zko";
    trigger->m_pEntity->m_vPosition = {1.0f, 2.0f, 3.0f};
    ai.m_Triggers.push_back(trigger);
    // Every point gets the same model name and position, so the expected texts differ only by
    // kind, name and turn. The coordinates are exact in binary, so printing two decimals rounds
    // nothing.
    auto spawn = [&](BLSpawnPoint* point, const char* name, float turn) {
        point->m_sName = name;
        point->m_bHasEntity = true;
        point->m_Entity.m_ObjectName = "SpawnPoint/SpawnPoint.zko";
        point->m_Entity.m_vPosition = {100.0f, 0.5f, -20.25f};
        point->m_Entity.m_vRotation = {0.0f, turn, 0.0f};
        ai.m_SpawnPoints.push_back(point);
        return point;
    };
    BLSpawnPoint* checked = spawn(new BLSpawnPoint(), "SP_ford", 90.0f);
    BLSpawnPoint* plain = spawn(new BLSpawnPoint(), "SP_hill", 0.0f);
    // A build place sits in the same list as the plain spawn points, and its text must still name
    // the derived kind.
    BLSpawnPoint* place = spawn(new BLBuildPlacePoint(), "BP_yard", 45.5f);
    BLCheckPointManager checks;
    // The check point is tied to SP_ford alone. SP_hill has none, which is why only the first
    // spawn text carries (CP).
    auto* check = new BLCheckPoint("SP_ford", false);
    check->m_pSpawnPoint = checked;
    checks.Add(check);
    // Tree and rock belong to no trigger or spawn point, so their text falls back to the model's
    // name. Each sets a different one of the two flags, so swapping WM and SHc would fail.
    BLEntity tree;
    tree.m_ObjectName = "Trees/Pine.zko";
    tree.m_vPosition = {10.5f, 0.0f, -3.25f};
    tree.m_bNeedWaterMirror = true;
    BLEntity rock;
    rock.m_ObjectName = "Rocks/Rock.x";
    rock.m_bShadowCaster = true;

    struct Case {
        const BLEntity* Entity;
        const char* Text;
    };
    const Case cases[] = {
        {trigger->m_pEntity, "Trigger: T_gate; Position: (1.00, 2.00, 3.00)"},
        {checked->GetEntity(),
         "SpawnPoint:(CP) SP_ford; Position: (100.00, 0.50, -20.25); Rotation: 90.00"},
        {plain->GetEntity(),
         "SpawnPoint: SP_hill; Position: (100.00, 0.50, -20.25); Rotation: 0.00"},
        {place->GetEntity(),
         "SpawnPoint(BuildPlace): BP_yard; Position: (100.00, 0.50, -20.25); Rotation: 45.50"},
        {&tree, "Trees/Pine.zko; Pos(10.50, 0.00, -3.25), WM:1 SHc:0"},
        {&rock, "Rocks/Rock.x; Pos(0.00, 0.00, 0.00), WM:0 SHc:1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(App_::EditorSelectionText(*c.Entity), c.Text);

    // Below the one selected unit's own lines, else higher up.
    EXPECT_EQ(App_::EditorSelectionLabelY(768, false), 294);
    // The values fit half the height less 90, and 100 less again with the flag: 768 / 2 - 90 =
    // 294, 294 - 100 = 194, and 240 / 2 - 90 = 30.
    EXPECT_EQ(App_::EditorSelectionLabelY(768, true), 194);
    EXPECT_EQ(App_::EditorSelectionLabelY(240, false), 30);
}

// Counts the requests for debug text, so a test can tell which of several selected units was
// asked.
struct SpyUnit : BLUnit {
    void GetDebugInfo() override { ++Infos; }
    int Infos = 0;
};

// Renders frames without loading a level and judges them in two ways: by the names of the steps in
// the pass trace, and by the line draws the device recorded.
class FrameOverlayTest : public GameLevel::Fixture {
protected:
    FrameOverlayTest() {
        Window = RecordingEngine::Start(320, 240);
        ZK.RegisterErrorHandler(
            [](const char* text, const char*) { GameLevel::FatalTexts().push_back(text); });
        BLGameApplication::s_pPassTrace = &Trace;
        // The viewport's bounds are inclusive, so 320 by 240 pixels end at 319 and 239.
        App.m_Viewport.Open(0, 0, 319, 239);
        App.m_bInitialized = true;
        App.m_bRenderWorld = true;
    }
    ~FrameOverlayTest() override {
        App.m_iEditorMode = 0;
        // The trace pointer is static and outlives the fixture. Left set, it would point at a
        // destroyed vector when the next test renders.
        BLGameApplication::s_pPassTrace = nullptr;
        Platform::D3D9::EnableRecorder(false);
        Platform::D3D9::ClearRecorder();
        ReleaseBodies();
        RecordingEngine::Stop(Window);
    }
    void Frame() {
        // Emptied first, so that Traced and Index speak of the latest frame only.
        Trace.clear();
        App.Render();
    }
    bool Traced(const std::string& step) const {
        return std::find(Trace.begin(), Trace.end(), step) != Trace.end();
    }
    long Index(const std::string& step) const {
        // A step that is absent gives the trace's length and so counts as later than every traced
        // one. Ask Traced where presence itself matters.
        return std::find(Trace.begin(), Trace.end(), step) - Trace.begin();
    }
    // The single lines (one-segment strips) drawn in one frame.
    int LinesOfAFrame() {
        Platform::D3D9::ClearRecorder();
        Platform::D3D9::EnableRecorder(true);
        Frame();
        Platform::D3D9::EnableRecorder(false);
        int lines = 0;
        // The recorded arguments begin with the primitive type and count: 3 is D3DPT_LINESTRIP, 1
        // a single segment. The comma after the 1 keeps out counts such as 10.
        for (const auto& call : Platform::D3D9::RecordedCalls())
            if (call.name == "DrawPrimitiveUP" && call.arguments.rfind("3,1,", 0) == 0)
                ++lines;
        return lines;
    }

    HWND Window = nullptr;
    std::vector<std::string> Trace;
};

TEST_F(FrameOverlayTest, LabelsAndDebugTextComeAfterTheCameraHelp) {
    ASSERT_NE(Window, nullptr);
    BLGameProcess process;
    process.m_iMissionCombatSide = 1;
    process.Create(-1);
    BLPlayer* local = process.m_pLocalPlayer;
    ASSERT_NE(local, nullptr);
    SpyUnit first, second;
    local->m_SelectedUnits = {&first, &second};

    g_GameSettings.e_ShowDebugInfo = 0;
    Frame();
    ASSERT_TRUE(Traced("SelectionOverlay"));
    EXPECT_LT(Index("Interface"), Index("SelectionOverlay"));
    EXPECT_LT(Index("SelectionOverlay"), Index("Present"));
    EXPECT_EQ(first.Infos, 0); // developer text only with the debug switch

    g_GameSettings.e_ShowDebugInfo = 1;
    Frame();
    EXPECT_EQ(first.Infos, 1); // the first selected unit only
    EXPECT_EQ(second.Infos, 0);
    EXPECT_FALSE(Traced("EditorSelectionLabel")); // no editor

    BLEditor editor;
    BLEntity marker, other;
    marker.m_ObjectName = "Trees/Pine.zko";
    editor.m_SelectedEntities = {&marker};
    struct Case {
        int Mode;
        std::size_t Selected;
        bool Label;
    };
    // The debug switch is still on from above, so mode and selection alone decide: a label needs
    // an editor mode other than 0 and exactly one selected entity.
    for (const Case c :
         {Case{0, 1, false}, Case{1, 1, true}, Case{1, 2, false}, Case{3, 1, true}}) {
        SCOPED_TRACE(std::to_string(c.Mode) + " " + std::to_string(c.Selected));
        App.m_iEditorMode = c.Mode;
        editor.m_SelectedEntities = {&marker};
        if (c.Selected == 2)
            editor.m_SelectedEntities.push_back(&other);
        Frame();
        EXPECT_EQ(Traced("EditorSelectionLabel"), c.Label);
        if (c.Label) {
            EXPECT_LT(Index("SelectionOverlay"), Index("EditorSelectionLabel"));
            EXPECT_LT(Index("EditorSelectionLabel"), Index("EditorTexts"));
        }
    }
    // Without the debug switch the editor shows no label either.
    App.m_iEditorMode = 1;
    editor.m_SelectedEntities = {&marker};
    // Mode 1 with one entity showed the label in the loop, so the switch is the only difference
    // here.
    g_GameSettings.e_ShowDebugInfo = 0;
    Frame();
    EXPECT_FALSE(Traced("EditorSelectionLabel"));
    App.m_iEditorMode = 0;
    // The entities are destroyed before the editor and the units before the process, so both lists
    // must let go of their pointers first.
    editor.m_SelectedEntities.clear();
    local->m_SelectedUnits.clear();
}

// The print receiver captures nothing, so it needs a list it can reach without the fixture. The
// list outlives a frame and is cleared before each one.
std::vector<std::string>& PrintedLabels() {
    static std::vector<std::string> texts;
    return texts;
}

// The hot-key labels are drawn after the interface, so a screen of the
// interface over the match (the statistics at its end, a question) would
// carry a group's number on top of its own texts.
TEST_F(FrameOverlayTest, HotkeyLabelsStayUnderTheScreensOverTheMatch) {
    ASSERT_NE(Window, nullptr);
    BLGameProcess process;
    process.m_iMissionCombatSide = 1;
    process.Create(-1);
    BLPlayer* local = process.m_pLocalPlayer;
    ASSERT_NE(local, nullptr);
    SpyUnit unit;
    unit.m_vPosition = {0.0f, 0.0f, 500.0f}; // ahead of the camera
    local->GetHotkeyGroup(4)->push_back(&unit);
    BLGameUI ui;
    Zelkor::SetPrintReceiver(
        [](long, long, std::uint32_t, const char* text) { PrintedLabels().emplace_back(text); });
    struct Case {
        int State;
        bool Label;
    };
    // The first case comes back at the end to show that the label returns once the screens are
    // closed.
    for (const Case c : {Case{BL_UI_NONE, true}, Case{BL_UI_STATISTICS, false},
                         Case{BL_UI_CONFIRM_MAIN_MENU, false}, Case{BL_UI_NONE, true}}) {
        SCOPED_TRACE(c.State);
        ui.SetState(c.State);
        // Set again for each case, so that every frame starts from the same view with the unit in
        // front.
        D3DXMatrixIdentity(&ZK.CameraMatrix);
        PrintedLabels().clear();
        Frame();
        // The receiver gets every text of the frame, so only those that are exactly the group's
        // number are counted.
        EXPECT_EQ(std::count(PrintedLabels().begin(), PrintedLabels().end(), "4"), c.Label ? 1 : 0);
    }
    // The receiver is global and would go on collecting the prints of later tests.
    Zelkor::SetPrintReceiver(nullptr);
    local->GetHotkeyGroup(4)->clear();
}

TEST_F(FrameOverlayTest, ActionAreasAreDrawnAfterTheWalkableMapWhileShown) {
    ASSERT_NE(Window, nullptr);
    auto* ai = new BLAI();
    auto action = [&](int type, std::vector<D3DXVECTOR3> points) {
        auto* made = new BLAction();
        made->m_iType = type;
        // All the actions get the same corners, yet only the area type may draw them; the patrol
        // draws its points and the wanderer nothing.
        made->m_Points = std::move(points);
        made->m_vCorner1 = {0, 0, 500};
        made->m_vCorner2 = {500, 0, 0};
        ai->m_Actions.push_back(made);
    };
    action(BLAction::GoToArea, {});                                 // four sides
    action(BLAction::Patrol, {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}}); // two lines
    action(BLAction::Wander, {});                                   // nothing
    // The frame may draw single lines of its own, so the tests compare with this count, taken
    // while the actions exist but are not shown.
    const int without = LinesOfAFrame();
    EXPECT_FALSE(Traced("ActionAreas"));
    App.m_bShowActionAreas = true;
    // Four sides, two lines between the patrol's three points (the path is not closed) and none
    // for the wanderer: 4 + 2 + 0 = 6.
    EXPECT_EQ(LinesOfAFrame(), without + 6);
    ASSERT_TRUE(Traced("ActionAreas"));
    EXPECT_LT(Index("Effects"), Index("ActionAreas"));
    EXPECT_LT(Index("ActionAreas"), Index("Particles"));
    // Off again, so that the listed actions add no lines to the counts below.
    App.m_bShowActionAreas = false;

    // The action the editor is making, in its object mode only.
    BLEditor editor;
    BLAction edited;
    edited.m_iType = BLAction::FollowPoints;
    edited.m_Points = {{0, 0, 0}, {50, 0, 50}};
    editor.m_pEditedAction = &edited;
    editor.m_bEditingAction = true;
    for (const int mode : {1, 2, 3}) {
        SCOPED_TRACE(mode);
        App.m_iEditorMode = mode;
        editor.m_bEditingAction = true;
        const int editing = LinesOfAFrame();
        // Ask this before the next LinesOfAFrame, which clears the trace.
        EXPECT_EQ(Traced("EditedAction"), mode == 1);
        editor.m_bEditingAction = false;
        // Two points make one line, so in mode 1 the frame without editing has one line fewer; in
        // modes 2 and 3 the counts are equal.
        EXPECT_EQ(editing - LinesOfAFrame(), mode == 1 ? 1 : 0);
    }
    App.m_iEditorMode = 0;
    // The edited action is destroyed before the editor, which must not keep a pointer to it.
    editor.m_pEditedAction = nullptr;
    delete ai;
}

} // namespace
