// The eleventh campaign level headless with all real services: it loads with
// its own script and camera path and no fatal report, the first column joins
// the main force, and a test driver plays it to its victory (the general's
// escort transport destroyed after he runs), which opens level12, and to its
// defeat (the main force lost).
#include "Game/Simulation/Mission/CampaignRun.h"

#include <algorithm>

#include "Foundation/Support/BL_Util.h"
#include "Missions/Campaign/BL_Mission11.h"
#include "UI/Frame/BL_GameUI.h"
#include "Simulation/Match/BL_Objectives.h"
#include "Units/Types/BL_BunkerUnit.h"
#include "Presentation/Overlay/BL_MiniMap.h"

namespace {

class Level11RunTest : public CampaignRun::Fixture {
protected:
    bool Start() { return Fixture::Start("level11", 11); }
    static BLMission11* Mission() { return dynamic_cast<BLMission11*>(g_pBLMission); }
    // The level started and its road block fallen, which names the depots:
    // the mission (nullptr when that failed).
    BLMission11* DepotsNamed() {
        if (!Start() || !Mission())
            return nullptr;
        RunUntil([] { return false; }, 4);
        BLScript::GroupKill("Guard_1");
        BLMission11* mission = Mission();
        return RunUntil([mission] { return mission->m_nObj3 >= 0; }, 120) ? mission : nullptr;
    }
    // The unit goes into the depot, which takes it for its side, and out.
    void Take(BLUnit* unit, const char* name) {
        auto* depot = dynamic_cast<BLBunkerUnit*>(g_pBLAI->FindBuildingByName(name));
        ASSERT_NE(depot, nullptr) << name;
        ASSERT_TRUE(depot->TryLoadUnit(unit)) << name;
        EXPECT_EQ(depot->m_iPlayer, unit->m_iPlayer) << name;
        depot->UnloadAll(false);
        ASSERT_TRUE(RunUntil([unit] { return unit->m_pBunker == nullptr; }, 20)) << name;
        RunUntil([] { return false; }, 4);
    }
};

TEST_F(Level11RunTest, LoadsWithItsScriptAndTheColumnJoins) {
    ASSERT_TRUE(Start());
    BLMission11* mission = Mission();
    ASSERT_NE(mission, nullptr);
    EXPECT_NE(App.m_CameraPath.m_strFileName.find("Camera_Path.xml"), std::string::npos);
    EXPECT_TRUE(WatchActive("DG_rus"));
    EXPECT_TRUE(EventActive("E_first"));
    Place("First_transport", 15700.0f, 69200.0f);
    ASSERT_TRUE(RunUntil([mission] { return mission->b_rusm; }, 60));
    EXPECT_TRUE(Members("First_transport").empty());
    RunUntil([] { return false; }, 40);
    EXPECT_FALSE(Over());
    EXPECT_TRUE(mission->b_idead) << "the hero lives";
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

// The two bands of riflemen are nobody's force at the start: out of play
// (unseen, not to be picked or ordered) until their events bring them in, the
// first into the main force, the second as the player's own.
TEST_F(Level11RunTest, TheNeutralBandsWaitOutOfPlayUntilTheirEvents) {
    ASSERT_TRUE(Start());
    BLMission11* mission = Mission();
    ASSERT_NE(mission, nullptr);
    const std::vector<BLUnit*> first = Members("Neutral_1"), second = Members("Neutral_2");
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(second.size(), 3u);
    RunUntil([] { return false; }, 2);
    for (const BLUnit* unit : first)
        EXPECT_EQ(unit->GetOwnership(), BLOwnership::Outside) << unit->m_sName;
    for (const BLUnit* unit : second)
        EXPECT_EQ(unit->GetOwnership(), BLOwnership::Outside) << unit->m_sName;

    mission->OnEvent(1);
    const std::vector<BLUnit*> main = Members("Rus_main");
    for (BLUnit* unit : first) {
        EXPECT_EQ(unit->GetOwnership(), BLOwnership::LocalCounted) << unit->m_sName;
        EXPECT_EQ(unit->m_iPlayer, 0) << unit->m_sName;
        EXPECT_NE(std::find(main.begin(), main.end(), unit), main.end()) << unit->m_sName;
    }
    for (const BLUnit* unit : second)
        EXPECT_EQ(unit->GetOwnership(), BLOwnership::Outside) << unit->m_sName;

    mission->OnEvent(2);
    for (const BLUnit* unit : second) {
        EXPECT_EQ(unit->GetOwnership(), BLOwnership::LocalCounted) << unit->m_sName;
        EXPECT_EQ(unit->m_iPlayer, 0) << unit->m_sName;
    }
    RunUntil([] { return false; }, 2);
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

TEST_F(Level11RunTest, DriverReachesVictoryWhichOpensLevel12) {
    ASSERT_TRUE(Start());
    BLMission11* mission = Mission();
    ASSERT_NE(mission, nullptr);
    RunUntil([] { return false; }, 4);
    // The general is found: he runs, and his escort is watched.
    Place("Rus_main", 30000.0f, 56000.0f);
    ASSERT_TRUE(RunUntil([] { return WatchActive("DG_bmp"); }, 40));
    ASSERT_TRUE(RunUntil([mission] { return mission->m_nObj4 >= 0; }, 80));
    // The general's objective shows his plane and his transport.
    RunUntil([] { return false; }, 6);
    const BLUIObjective* chase = g_pBLGameUI->GetObjective(mission->m_nObj4);
    ASSERT_NE(chase, nullptr);
    ASSERT_EQ(chase->m_vMarkers.size(), 2u);
    EXPECT_NE(chase->m_vMarkers[0], nullptr);
    EXPECT_NE(chase->m_vMarkers[1], nullptr);
    EXPECT_FALSE(Over());
    BLScript::GroupKill("Transport");
    ASSERT_TRUE(RunUntil(Over, 60));
    EXPECT_EQ(g_GameSettings.g_NumLevelsAccessible, 12);
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

// "Прорвать заслон" ("Заслон у дороги мешает пройти к центру") shows the
// barrier by the road and is done once the barrier (its grenadiers and the
// white tiger behind them) is beaten, not on reaching the road.
TEST_F(Level11RunTest, BeatingTheRoadsBarrierBreaksThrough) {
    ASSERT_TRUE(Start());
    BLMission11* mission = Mission();
    ASSERT_NE(mission, nullptr);
    Shown();
    const auto done = [mission] { return BLObjectives::Get(mission->m_nObj5)->IsDone; };
    ASSERT_NE(g_pBLGameUI->GetObjective(mission->m_nObj5), nullptr);
    EXPECT_EQ(g_pBLGameUI->GetObjective(mission->m_nObj5)->m_vMarkers.size(), 1u);
    RunUntil([] { return false; }, 4);
    // On the road by the barrier, which stands: longer than the story's
    // pause.
    Place("Rus_main", 24000.0f, 52000.0f);
    ASSERT_TRUE(RunUntil([] { return !EventActive("E_antelope_1"); }, 20));
    RunUntil([] { return false; }, 70);
    EXPECT_FALSE(done());
    BLScript::GroupKill("Chi_antelope");
    RunUntil([] { return false; }, 8);
    EXPECT_FALSE(done()) << "the tiger still stands";
    BLScript::GroupKill("Chi_hold_1");
    ASSERT_TRUE(RunUntil(done, 80));
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

// "Перехватить генерала" follows the general's plane and is done when the
// plane he flies off in is brought down, which wins: the task no longer
// stays open at the victory.
TEST_F(Level11RunTest, DowningTheGeneralsPlaneInterceptsHim) {
    ASSERT_TRUE(Start());
    BLMission11* mission = Mission();
    ASSERT_NE(mission, nullptr);
    RunUntil([] { return false; }, 4);
    // The road by the barrier, then the general's camp: he runs.
    Place("Rus_main", 24000.0f, 52000.0f);
    ASSERT_TRUE(RunUntil([] { return EventActive("E_retreat"); }, 40));
    Place("Rus_main", 30000.0f, 56000.0f);
    ASSERT_TRUE(RunUntil([mission] { return mission->m_nObj4 >= 0; }, 80));
    RunUntil([] { return false; }, 6);
    const BLUIObjective* chase = g_pBLGameUI->GetObjective(mission->m_nObj4);
    ASSERT_NE(chase, nullptr);
    EXPECT_GE(chase->m_vMarkers.size(), 1u);
    // East of his camp: his plane is watched and flies its patrol, which
    // the task's marker follows.
    Place("Rus_main", 36000.0f, 50000.0f);
    ASSERT_TRUE(RunUntil([] { return WatchActive("DG_plane"); }, 40));
    EXPECT_FALSE(BLObjectives::Get(mission->m_nObj4)->IsDone);
    const std::vector<BLUnit*> plane = Members("Plane_vesk");
    ASSERT_EQ(plane.size(), 1u);
    const D3DXVECTOR3 rest = plane.front()->GetPosition();
    ASSERT_TRUE(RunUntil(
        [&] { return BL_Util::DistanceXZ(plane.front()->GetPosition(), rest) > 1500.0f; }, 800));
    RunUntil([] { return false; }, 2);
    BLMiniMap* map = g_pBLGameUI->GetMiniMap();
    ASSERT_NE(map, nullptr);
    ASSERT_NE(chase->m_vMarkers[0], nullptr);
    const D3DXVECTOR2 at = map->WorldToMap(plane.front()->GetPosition());
    EXPECT_NEAR(float(chase->m_vMarkers[0]->x), at.x - map->m_fLeft, 3.0f);
    EXPECT_NEAR(float(chase->m_vMarkers[0]->y), at.y - map->m_fTop, 3.0f);
    BLScript::GroupKill("Plane_vesk");
    ASSERT_TRUE(RunUntil(Over, 60));
    EXPECT_TRUE(BLObjectives::Get(mission->m_nObj4)->IsDone);
    EXPECT_EQ(g_GameSettings.g_NumLevelsAccessible, 12);
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

// "Захватить склады" ("Разведка отметила китайские склады на западе.
// Захватите их.") marks the five depots and is done once the player's
// riflemen have taken every one of them, not when the planes fall.
TEST_F(Level11RunTest, TakingEveryDepotCapturesThem) {
    BLMission11* mission = DepotsNamed();
    ASSERT_NE(mission, nullptr);
    const BLUIObjective* task = g_pBLGameUI->GetObjective(mission->m_nObj3);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->m_vMarkers.size(), 5u);
    const auto done = [mission] { return BLObjectives::Get(mission->m_nObj3)->IsDone; };
    BLScript::GroupKill("Chi_plane_1");
    ASSERT_TRUE(RunUntil([] { return !WatchActive("DG_plane_5"); }, 40));
    RunUntil([] { return false; }, 8);
    EXPECT_FALSE(done()) << "the planes' fall takes no depot";
    BLUnit* rifleman = nullptr;
    for (BLUnit* unit : Members("Rus_main"))
        if (unit->m_iUnitType == 0)
            rifleman = unit;
    ASSERT_NE(rifleman, nullptr);
    // One rifleman goes into each depot in turn, which takes it, and out.
    const char* depots[] = {"Depot_1", "Depot_2", "Depot_3", "Depot_4", "Depot_5"};
    for (const char* name : depots) {
        EXPECT_FALSE(done()) << name;
        ASSERT_NO_FATAL_FAILURE(Take(rifleman, name));
    }
    ASSERT_TRUE(RunUntil(done, 20));
    EXPECT_FALSE(Over());
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

// The Chinese computer player, once it plays, sends riflemen to take the
// depots for itself (its bunker capture takes any bunker not its own). A
// depot it takes back after the player's riflemen took it stays counted:
// the task is done when the player has taken each one.
TEST_F(Level11RunTest, ADepotTheComputerPlayerTakesBackStaysTaken) {
    BLMission11* mission = DepotsNamed();
    ASSERT_NE(mission, nullptr);
    const auto done = [mission] { return BLObjectives::Get(mission->m_nObj3)->IsDone; };
    BLUnit *rifleman = nullptr, *chinese = nullptr;
    for (BLUnit* unit : Members("Rus_main"))
        if (unit->m_iUnitType == 0)
            rifleman = unit;
    for (BLUnit* unit : Members("Chi_base"))
        if (unit->m_iUnitKind == BLUnitKind::Infantry)
            chinese = unit;
    ASSERT_NE(rifleman, nullptr);
    ASSERT_NE(chinese, nullptr);
    for (const char* name : {"Depot_1", "Depot_2", "Depot_3", "Depot_4"})
        ASSERT_NO_FATAL_FAILURE(Take(rifleman, name));
    ASSERT_NO_FATAL_FAILURE(Take(chinese, "Depot_1"));
    EXPECT_FALSE(done());
    ASSERT_NO_FATAL_FAILURE(Take(rifleman, "Depot_5"));
    ASSERT_TRUE(RunUntil(done, 20));
    EXPECT_FALSE(Over());
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

// "Дойти до базы" ("Доведите Ивана ... до базы") marks the Russian base and
// is done by Ivan there; his riflemen do not do it for him.
TEST_F(Level11RunTest, IvanAtTheBaseReachesIt) {
    ASSERT_TRUE(Start());
    BLMission11* mission = Mission();
    ASSERT_NE(mission, nullptr);
    Shown();
    const BLUIObjective* task = g_pBLGameUI->GetObjective(mission->m_nObj6);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->m_vMarkers.size(), 1u);
    const auto done = [mission] { return BLObjectives::Get(mission->m_nObj6)->IsDone; };
    BLUnit *ivan = nullptr, *rifleman = nullptr;
    for (BLUnit* unit : Members("Rus_main"))
        (unit->m_iUnitType == 4 ? ivan : rifleman) = unit;
    ASSERT_NE(ivan, nullptr);
    ASSERT_NE(rifleman, nullptr);
    RunUntil([] { return false; }, 8);
    EXPECT_FALSE(done());
    rifleman->SetPosition(D3DXVECTOR3(22000.0f, rifleman->GetPosition().y, 62000.0f));
    RunUntil([] { return false; }, 8);
    EXPECT_FALSE(done());
    ivan->SetPosition(D3DXVECTOR3(22500.0f, ivan->GetPosition().y, 62000.0f));
    ASSERT_TRUE(RunUntil(done, 20));
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

TEST_F(Level11RunTest, DriverReachesDefeatWhenTheMainForceFalls) {
    ASSERT_TRUE(Start());
    RunUntil([] { return false; }, 8);
    ASSERT_FALSE(Over());
    BLScript::GroupKill("Rus_main");
    ASSERT_TRUE(RunUntil(Over, 80));
    EXPECT_EQ(g_GameSettings.g_NumLevelsAccessible, 11);
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

} // namespace
