// The first campaign level headless with all real services: it loads with its
// own script and no fatal report, the opening runs, and a test driver plays it
// to its victory (both base bunkers manned, the defence timed out, the main
// group at the escape point), which opens level02, and to its defeat (Ivan's
// squad wiped out). The tutorial's first orders played with the mouse as a
// player gives them: Ivan clicked, the men framed, one right click on the
// marked bunker.
#include "Game/Simulation/Mission/CampaignRun.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/State/ZK_Viewport.h"
#include "Simulation/Core/BL_EventTime.h"
#include "Simulation/Core/BL_Trigger.h"
#include "Simulation/Match/BL_Objectives.h"
#include "Missions/Campaign/BL_Mission01.h"
#include "Presentation/Input/BL_Input.h"
#include "Support/LookDownCamera.h"
#include "Presentation/Overlay/BL_Selection.h"
#include "World/Objects/BL_ChrEntity.h"

namespace {

using Zelkor::ZK;

class Level01RunTest : public CampaignRun::Fixture {
protected:
    bool Start() { return Fixture::Start("level01", 1); }
};

TEST_F(Level01RunTest, LoadsWithItsScriptAndPlaysTheOpening) {
    ASSERT_TRUE(Start());
    EXPECT_NE(dynamic_cast<BLMission01*>(g_pBLMission), nullptr);
    EXPECT_TRUE(TimedActive("End_C_Move"));
    EXPECT_TRUE(EventActive("SelHero"));
    // The opening flight is the level's own file, all three points of it.
    EXPECT_NE(App.m_CameraPath.m_strFileName.find("level01"), std::string::npos)
        << App.m_CameraPath.m_strFileName;
    EXPECT_NE(App.m_CameraPath.m_strFileName.find("Camera_Path_0.xml"), std::string::npos);
    EXPECT_EQ(App.m_CameraPath.m_Points.size(), 3u);
    ASSERT_NE(g_pBLAI->FindDeadGroup("DG_ivan_main"), nullptr);
    EXPECT_TRUE(g_pBLAI->FindDeadGroup("DG_ivan_main")->m_bActive);
    // The opening dialogue and the first hint come and go without a fatal report.
    EXPECT_TRUE(
        RunUntil([] { return !TimedActive("Speaking_1_4") && !TimedActive("End_C_Move"); }, 200));
    // The last line of it starts the chain to the camera hint.
    const BLEventTime* camera = g_pBLAI->FindEventTime("Using_Camera");
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(RunUntil([camera] { return camera->m_bFinished; }, 100));
    EXPECT_FALSE(Over());
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

TEST_F(Level01RunTest, DriverReachesVictoryWhichOpensLevel02) {
    ASSERT_TRUE(Start());
    Step(0.25f);
    ASSERT_EQ(Man("In_Bunker_02", "Bunker_02"), 2);
    ASSERT_EQ(Man("In_Bunker_03", "Bunker_03"), 2);
    // The mission's check every third frame starts the assault and its countdown.
    ASSERT_TRUE(RunUntil([] { return TimedActive("Defense_Timer"); }, 12));
    // The defence ends and the escape opens.
    ASSERT_TRUE(RunUntil([] { return EventActive("E_escape"); }, 400));
    EXPECT_FALSE(Over());
    const BLTrigger* escape = g_pBLAI->FindTrigger("T_Escape");
    ASSERT_NE(escape, nullptr);
    Place("Main_Russian", 47061.0f, 73255.0f);
    ASSERT_TRUE(RunUntil(Over, 40));
    EXPECT_EQ(g_GameSettings.g_NumLevelsAccessible, 2);
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

// "Займите оба бункера у ворот базы": the Chinese garrison in the gate's
// other bunker holds it for their side, not the player's; with it there and
// the player's men in Bunker_03 the assault (and with it the task's
// completion) waits.
TEST_F(Level01RunTest, AChineseGarrisonAtTheGateIsNotThePlayersBunker) {
    ASSERT_TRUE(Start());
    Step(0.25f);
    auto* bunker = dynamic_cast<BLBunkerUnit*>(g_pBLAI->FindBuildingByName("Bunker_02"));
    ASSERT_NE(bunker, nullptr);
    if (bunker->GetLoadedCount() == 0) {
        ASSERT_EQ(Man("CH_bunker02", "Bunker_02"), 2);
    }
    ASSERT_GE(bunker->GetLoadedCount(), 2);
    ASSERT_NE(bunker->m_iPlayer, g_pBLGameProcess->m_iHumansPlayerNumber);
    ASSERT_EQ(Man("In_Bunker_03", "Bunker_03"), 2);
    RunUntil([] { return false; }, 12);
    EXPECT_FALSE(TimedActive("Defense_Timer"));
    const auto* mission = dynamic_cast<BLMission01*>(g_pBLMission);
    ASSERT_NE(mission, nullptr);
    EXPECT_TRUE(mission->m_pBeginAttack);
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

TEST_F(Level01RunTest, DriverReachesDefeatWhenIvansSquadFalls) {
    ASSERT_TRUE(Start());
    RunUntil([] { return false; }, 8);
    ASSERT_FALSE(Over());
    BLScript::GroupKill("Ivan_main");
    ASSERT_TRUE(RunUntil(Over, 60));
    EXPECT_EQ(g_GameSettings.g_NumLevelsAccessible, 1);
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

// The player's mouse over the level: the camera looks down at a point as the
// game's camera does (a 1024 x 768 screen), the cursor stands on the screen
// point of a world point, and the buttons go through the input object as the
// window's do, each press and release within one frame that ends as the
// game's frames end.
class Mouse {
public:
    explicit Mouse(BLGameApplication& app) : App(app) {
        if (!g_pBLSelection)
            OwnSelection = std::make_unique<BLSelection>();
        if (!g_pBLInput)
            OwnInput = std::make_unique<BLInput>();
    }
    // Above and behind the point (towards -z), looking down at it.
    void LookAt(const D3DXVECTOR3& at) { Camera.LookAt(at, 4000.0f, 2800.0f); }
    bool PointAt(const D3DXVECTOR3& world, float ground) { return Camera.PointAt(world, ground); }

    // A left click on a unit's foot.
    bool Click(const BLUnit* unit) {
        if (!PointAt(unit->GetPosition(), unit->GetPosition().y))
            return false;
        App.UpdateFrameSelection();
        g_pBLInput->OnMouseButtonDown(0);
        g_pBLInput->OnMouseButtonUp(0);
        EndFrame();
        return true;
    }

    // A frame dragged from one ground point to another.
    bool Frame(const D3DXVECTOR3& from, const D3DXVECTOR3& to) {
        if (!PointAt(from, from.y))
            return false;
        App.UpdateFrameSelection();
        g_pBLInput->OnMouseButtonDown(0);
        if (!PointAt(to, to.y))
            return false;
        g_pBLInput->OnMouseButtonHeld(0);
        g_pBLInput->OnMouseButtonUp(0);
        EndFrame();
        return true;
    }

    // A right click on a point of the world (a building's roof) over the
    // ground at that height.
    bool RightClick(const D3DXVECTOR3& world, float ground) {
        if (!PointAt(world, ground))
            return false;
        App.UpdateFrameSelection();
        g_pBLInput->OnMouseButtonDown(1);
        g_pBLInput->OnMouseButtonUp(1);
        EndFrame();
        return true;
    }

private:
    void EndFrame() {
        App.UpdateFrameSelection();
        App.OnFrameEnd();
    }

    BLGameApplication& App;
    LookDownCamera Camera;
    std::unique_ptr<BLSelection> OwnSelection;
    std::unique_ptr<BLInput> OwnInput;
};

// "Выбрать отряд", "Отдать приказ", "Занять бункер" as a player does them,
// riflemen in squads as the game's settings have them: Ivan clicked, a frame
// round the men about him (it takes Ivan and every squad there, the task's
// squad among them), then one right click on the bunker the task marks. The
// bunker holds two squads: those selected first go in, the rest (the task's
// squad among them when it comes last) walk to its door. Both tasks are done
// and the story goes on to the next bunker.
TEST_F(Level01RunTest, OneRightClickOnTheMarkedBunkerWithTheMenFramedDoesBothTasks) {
    ASSERT_TRUE(Fixture::Start("level01", 1, true));
    auto* mission = dynamic_cast<BLMission01*>(g_pBLMission);
    ASSERT_NE(mission, nullptr);
    const std::vector<BLUnit*> ivan = Members("Ivan");
    ASSERT_EQ(ivan.size(), 1u);
    Mouse mouse(App);
    // The opening flight skipped, as a player may.
    App.SkipCameraPath();
    ASSERT_TRUE(RunUntil(
        [&] {
            return ivan[0]->GetOwnership() == BLOwnership::LocalCounted &&
                   g_pBLSelection->m_bEnabled;
        },
        200))
        << "Ivan never became the player's";
    const D3DXVECTOR3 men(66200.0f, ivan[0]->GetPosition().y, 50300.0f);
    mouse.LookAt(men);
    ASSERT_TRUE(mouse.Click(ivan[0])) << "Ivan is off the screen";
    ASSERT_TRUE(RunUntil([] { return EventActive("Group_Selection"); }, 20))
        << "clicking Ivan did not do the first task";

    // The frame round the men about him: over their heads from the west to
    // the east of them.
    ASSERT_TRUE(mouse.Frame(men + D3DXVECTOR3(-3000.0f, 0.0f, 1200.0f),
                            men + D3DXVECTOR3(2200.0f, 0.0f, -1200.0f)))
        << "the men are off the screen";
    BLPlayer& player = *g_pBLGameProcess->m_pLocalPlayer;
    const std::vector<BLUnit*> selected = player.m_SelectedUnits;
    const std::vector<BLUnit*> framed = Members("Group_01");
    ASSERT_FALSE(framed.empty());
    for (const BLUnit* man : framed)
        ASSERT_NE(std::find(selected.begin(), selected.end(), man), selected.end())
            << "the frame missed a man of the squad";
    ASSERT_NE(std::find(selected.begin(), selected.end(), ivan[0]), selected.end());
    std::set<const void*> squads;
    for (const BLUnit* unit : selected)
        squads.insert(unit->m_pSquad ? static_cast<const void*>(unit->m_pSquad) : unit);
    ASSERT_GT(squads.size(), 2u) << "the frame took too few squads for the case";
    ASSERT_TRUE(RunUntil([] { return EventActive("Freeze"); }, 40)) << "the bunker task never came";
    const BLObjective* order = BLObjectives::Get(mission->m_nObj11);
    const BLObjective* take = BLObjectives::Get(mission->m_nObj1);
    ASSERT_NE(order, nullptr);
    ASSERT_NE(take, nullptr);
    ASSERT_FALSE(order->IsDone);

    // The camera over the marked bunker, the frame's men still selected; the
    // click on its roof.
    auto* bunker = dynamic_cast<BLBunkerUnit*>(g_pBLAI->FindBuildingByName("Bunk02"));
    ASSERT_NE(bunker, nullptr);
    ASSERT_EQ(bunker->GetLoadedCount(), 0);
    const D3DXVECTOR3 at = bunker->GetPosition();
    mouse.LookAt(at);
    ASSERT_EQ(player.m_SelectedUnits, selected) << "the story changed the player's selection";
    ASSERT_NE(bunker->m_pModel, nullptr);
    const float height = bunker->m_pModel->m_vModelExtents.y * bunker->m_pModel->m_vScale.y;
    ASSERT_TRUE(mouse.RightClick(at + D3DXVECTOR3(0.0f, 0.75f * height, 0.0f), at.y));
    ASSERT_EQ(g_pBLSelection->m_pUnitUnderCursor, bunker) << "the click missed the bunker";
    std::vector<D3DXVECTOR3> from;
    for (const BLUnit* unit : selected)
        from.push_back(unit->GetPosition());

    EXPECT_TRUE(RunUntil([&] { return order->IsDone && take->IsDone; }, 60 * 60, 1.0f / 60.0f))
        << "order done " << order->IsDone << ", bunker done " << take->IsDone << ", "
        << bunker->GetLoadedCount() << " in the bunker";
    RunUntil([] { return false; }, 60 * 10, 1.0f / 60.0f);
    // Two squads inside, whole; every other selected unit was sent and
    // stands by the bunker.
    std::set<const void*> inside;
    for (const BLUnit* unit : bunker->m_LoadedUnits)
        inside.insert(unit->m_pSquad ? static_cast<const void*>(unit->m_pSquad) : unit);
    EXPECT_EQ(inside.size(), 2u);
    for (std::size_t i = 0; i < selected.size(); ++i) {
        const BLUnit* unit = selected[i];
        if (unit->m_pBunker == bunker)
            continue;
        EXPECT_EQ(inside.count(unit->m_pSquad ? static_cast<const void*>(unit->m_pSquad) : unit),
                  0u)
            << "a squad went in without all its men";
        const D3DXVECTOR3 d = unit->GetPosition() - at, was = from[i] - at;
        EXPECT_LT(std::hypot(d.x, d.z), std::hypot(was.x, was.z) - 500.0f)
            << unit->m_sName << " got no order";
    }
    // The story goes on: the hero's squad is asked into the other bunker.
    EXPECT_TRUE(EventActive("InBunker"));
    EXPECT_TRUE(TimedActive("Mobilization") || TimedFinished("Mobilization"));
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

} // namespace
