// The last campaign level headless with all real services: it loads with its
// own script and no fatal report, the column unloads and joins the army while
// the shields rise, and a test driver plays it to its victory (the three bases,
// then the general's positions destroyed), which keeps the highest open level
// at 14, and to its defeat (the Russian base lost).
#include "Game/Simulation/Mission/CampaignRun.h"

#include <algorithm>
#include <cmath>

#include "Foundation/Support/BL_Util.h"
#include "Simulation/Core/BL_Trigger.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Missions/Campaign/BL_Mission14.h"
#include "UI/Frame/BL_GameUI.h"
#include "Simulation/Match/BL_Objectives.h"
#include "Presentation/Overlay/BL_MiniMap.h"

namespace {

class Level14RunTest : public CampaignRun::Fixture {
protected:
    bool Start() { return Fixture::Start("level14", 14); }
    static BLMission14* Mission() { return dynamic_cast<BLMission14*>(g_pBLMission); }
};

TEST_F(Level14RunTest, LoadsWithItsScriptAndTheColumnJoinsTheArmy) {
    ASSERT_TRUE(Start());
    BLMission14* mission = Mission();
    ASSERT_NE(mission, nullptr);
    EXPECT_TRUE(TimedActive("ET_shields"));
    EXPECT_TRUE(TimedActive("Unloading"));
    EXPECT_TRUE(g_pBLGameProcess->GetPlayer(0)->m_bUnitsMoveTogether);
    ASSERT_TRUE(RunUntil([mission] { return mission->m_nObj1 >= 0; }, 200));
    EXPECT_TRUE(Members("Kolona01").empty());
    EXPECT_TRUE(Members("Shershen").empty());
    EXPECT_FALSE(Over());
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

// The hero starts on the cells of the tank beside him (600 apart on cells of
// 625): he gives way, walks off to a free place and stops there. Sent to a
// new free place every frame while he still stood on the tank's cells, he
// never took a step and stood in his walk for the whole game.
TEST_F(Level14RunTest, TheHeroOnATanksCellsWalksOffAndStops) {
    ASSERT_TRUE(Start());
    BLUnit* hero = nullptr;
    BLUnit* tank = nullptr;
    for (BLUnit* unit : Members("MainRussian"))
        if (unit->m_sName == "MainRussian_1")
            hero = unit;
        else if (unit->m_sName == "MainRussian_2")
            tank = unit;
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(tank, nullptr);
    const D3DXVECTOR3 start = hero->GetPosition();
    const float cell = g_pBLAI->m_pPathFinder->m_fCellSizeX;
    ASSERT_GE(tank->GetFootprintRadius(), 1);
    const float reach = (static_cast<float>(tank->GetFootprintRadius()) + 0.5f) * cell;
    ASSERT_LT(std::fabs(tank->GetPosition().x - start.x), reach);
    const auto offTheTank = [&] {
        const D3DXVECTOR3 d = hero->GetPosition() - tank->GetPosition();
        return std::max(std::fabs(d.x), std::fabs(d.z)) > reach - 0.5f * cell;
    };
    EXPECT_TRUE(
        RunUntil([&] { return hero->m_iUnitState == BLUnitState::Idle && offTheTank(); }, 800))
        << hero->GetPosition().x << ' ' << hero->GetPosition().z << " state "
        << static_cast<int>(hero->m_iUnitState);
    EXPECT_LT(BL_Util::DistanceXZ(hero->GetPosition(), start), 2.0f * cell);
}

// "Разрушить базы" marks the three bases it asks for on the minimap, each mark
// over its base's building; a fallen base's mark goes, the others stay.
TEST_F(Level14RunTest, TheBasesTaskMarksEachBaseUntilItFalls) {
    ASSERT_TRUE(Start());
    BLMission14* mission = Mission();
    ASSERT_NE(mission, nullptr);
    ASSERT_TRUE(RunUntil([mission] { return mission->m_nObj1 >= 0; }, 200));
    const BLUIObjective* task = g_pBLGameUI->GetObjective(mission->m_nObj1);
    BLMiniMap* map = g_pBLGameUI->GetMiniMap();
    ASSERT_NE(task, nullptr);
    ASSERT_NE(map, nullptr);
    const char* bases[] = {"ChBase01", "ChBase02", "ChBase03"};
    ASSERT_EQ(task->m_vMarkers.size(), 3u);
    for (int slot = 0; slot < 3; ++slot) {
        const std::vector<BLUnit*> base = Members(bases[slot]);
        ASSERT_FALSE(base.empty()) << bases[slot];
        const BLMiniMap::Marker* mark = task->m_vMarkers[slot];
        ASSERT_NE(mark, nullptr) << bases[slot];
        const D3DXVECTOR2 at = map->WorldToMap(base.front()->GetPosition());
        EXPECT_NEAR(float(mark->x), at.x - map->m_fLeft, 2.0f) << bases[slot];
        EXPECT_NEAR(float(mark->y), at.y - map->m_fTop, 2.0f) << bases[slot];
    }
    BLScript::GroupKill("ChBase02");
    ASSERT_TRUE(RunUntil([mission] { return mission->m_iBaseCount == 1; }, 40));
    EXPECT_EQ(task->m_vMarkers[1], nullptr);
    EXPECT_NE(task->m_vMarkers[0], nullptr);
    EXPECT_NE(task->m_vMarkers[2], nullptr);
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

// A force that goes where "Разрушить базы" marks the factory base and fires at
// the factory from as far as its tanks reach, from whichever side it comes,
// stands in the factory's square: the general's final phase begins.
TEST_F(Level14RunTest, AttackingTheMarkedFactoryBaseStartsTheFinalPhase) {
    ASSERT_TRUE(Start());
    BLMission14* mission = Mission();
    ASSERT_NE(mission, nullptr);
    ASSERT_TRUE(RunUntil([mission] { return mission->m_nObj1 >= 0; }, 200));
    const std::vector<BLUnit*> base = Members("ChBase03");
    ASSERT_EQ(base.size(), 1u);
    const BLUnit* factory = base.front();
    const BLUIObjective* task = g_pBLGameUI->GetObjective(mission->m_nObj1);
    ASSERT_NE(task, nullptr);
    ASSERT_EQ(task->m_vMarkers.size(), 3u);
    ASSERT_NE(task->m_vMarkers[2], nullptr);
    float reach = 0;
    for (const BLUnit* unit : Members("MainRussian"))
        reach = std::max(reach, unit->m_fAttackRadiusFar);
    ASSERT_GT(reach, 0.0f);
    ASSERT_GE(factory->GetFootprintRadius(), 0);
    const float cell = g_pBLAI->m_pPathFinder->m_fCellSizeX;
    const float away = (static_cast<float>(factory->GetFootprintRadius()) + 1.0f) * cell + reach;
    const BLTrigger* square = g_pBLAI->FindTrigger("T_factory");
    ASSERT_NE(square, nullptr);
    const D3DXVECTOR3 at = factory->GetPosition();
    for (int side = 0; side < 8; ++side) {
        const float angle = static_cast<float>(side) * 3.14159265f / 4.0f;
        const D3DXVECTOR3 stand(at.x + away * std::cos(angle), at.y, at.z + away * std::sin(angle));
        EXPECT_TRUE(square->Contains(stand)) << stand.x << "," << stand.z;
    }
    RunUntil([] { return false; }, 8);
    EXPECT_TRUE(mission->b_1) << "the final phase waits for the force";
    // From the north-east, the way from the Russian base.
    Place("MainRussian", at.x + away * 0.7071f, at.z + away * 0.7071f);
    ASSERT_TRUE(RunUntil([mission] { return !mission->b_1; }, 40));
    EXPECT_TRUE(mission->b_factory);
    EXPECT_EQ(mission->m_iBaseCount, 0);
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

TEST_F(Level14RunTest, DriverReachesVictoryAfterTheGeneralsPositions) {
    ASSERT_TRUE(Start());
    BLMission14* mission = Mission();
    ASSERT_NE(mission, nullptr);
    ASSERT_TRUE(RunUntil([mission] { return mission->m_nObj1 >= 0; }, 200));
    for (const char* base : {"ChBase01", "ChBase02", "ChBase03"})
        BLScript::GroupKill(base);
    ASSERT_TRUE(RunUntil([mission] { return !mission->b_1; }, 80));
    EXPECT_EQ(mission->m_iBaseCount, 3);
    // The general's empty group fires its watcher: he is made at once.
    ASSERT_TRUE(RunUntil([] { return !Members("Vesk").empty(); }, 40));
    EXPECT_FALSE(Members("Vesk_clones").empty());
    EXPECT_FALSE(Over());
    // His task comes with his first words.
    ASSERT_TRUE(RunUntil([mission] { return mission->m_nObj2 >= 0; }, 120));
    for (const char* position : {"Vesk_b_2", "Vesk_b_3", "Vesk_b_4", "Vesk_PS"})
        BLScript::GroupKill(position);
    ASSERT_TRUE(RunUntil(Over, 80));
    // The general beaten, his task is done on the victory's list.
    const BLUIObjective* general = g_pBLGameUI->GetObjective(mission->m_nObj2);
    ASSERT_NE(general, nullptr);
    EXPECT_TRUE(BLObjectives::Get(mission->m_nObj2)->IsDone);
    EXPECT_EQ(g_GameSettings.g_NumLevelsAccessible, 14);
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

TEST_F(Level14RunTest, DriverReachesDefeatWhenTheBaseIsLost) {
    ASSERT_TRUE(Start());
    RunUntil([] { return false; }, 8);
    ASSERT_FALSE(Over());
    BLScript::GroupKill("RussianBase");
    ASSERT_TRUE(RunUntil(Over, 80));
    EXPECT_EQ(g_GameSettings.g_NumLevelsAccessible, 14);
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

} // namespace
