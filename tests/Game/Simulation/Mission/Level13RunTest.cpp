// The thirteenth campaign level headless with all real services: it loads
// with its own script and no fatal report, the opening runs, and a test driver
// plays it to its victory (the factory's defenders down, the factory taken,
// the Chinese base destroyed), which opens level14, and to its defeat (the
// Russian force and base lost); the Chinese computer player, once switched
// on, trains.
#include "Game/Simulation/Mission/CampaignRun.h"

#include "Foundation/Base/BL_UnitRoster.h"
#include "Missions/Campaign/BL_Mission13.h"
#include "UI/Frame/BL_GameUI.h"
#include "Simulation/Match/BL_Objectives.h"

namespace {

class Level13RunTest : public CampaignRun::Fixture {
protected:
    bool Start() { return Fixture::Start("level13", 13); }
    static BLMission13* Mission() { return dynamic_cast<BLMission13*>(g_pBLMission); }
};

TEST_F(Level13RunTest, LoadsWithItsScriptAndRunsTheOpening) {
    ASSERT_TRUE(Start());
    BLMission13* mission = Mission();
    ASSERT_NE(mission, nullptr);
    EXPECT_TRUE(WatchActive("DG_factory_def"));
    EXPECT_TRUE(EventActive("E_village"));
    EXPECT_EQ(g_pBLGameProcess->GetPlayer(0)->m_pMainGroup, g_pBLAI->FindGroup("Rus_main"));
    ASSERT_TRUE(RunUntil([mission] { return mission->i_Obj1 >= 0; }, 200));
    EXPECT_FALSE(Over());
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

TEST_F(Level13RunTest, DriverReachesVictoryWhichOpensLevel14) {
    ASSERT_TRUE(Start());
    BLMission13* mission = Mission();
    ASSERT_NE(mission, nullptr);
    ASSERT_TRUE(RunUntil([mission] { return mission->i_Obj1 >= 0; }, 200));
    // The factory's objective carries its name and its description.
    const BLUIObjective* factory = g_pBLGameUI->GetObjective(mission->i_Obj1);
    ASSERT_NE(factory, nullptr);
    EXPECT_FALSE(BLObjectives::Get(mission->i_Obj1)->Name.empty());
    EXPECT_FALSE(BLObjectives::Get(mission->i_Obj1)->Description.empty());
    EXPECT_NE(BLObjectives::Get(mission->i_Obj1)->Name,
              BLObjectives::Get(mission->i_Obj1)->Description);
    EXPECT_FALSE(BLObjectives::Get(mission->i_Obj1)->IsDone);
    BLScript::GroupKill("Factory_def");
    // The factory is handed to the player; the base's watcher follows.
    ASSERT_TRUE(RunUntil([mission] { return mission->i_Obj3 >= 0; }, 80));
    EXPECT_TRUE(BLObjectives::Get(mission->i_Obj1)->IsDone);
    for (BLUnit* building : Members("Chi_factories"))
        EXPECT_EQ(building->m_iPlayer, 0);
    ASSERT_TRUE(RunUntil([] { return WatchActive("DG_chi_base"); }, 200));
    EXPECT_FALSE(Over());
    BLScript::GroupKill("Chi_base");
    ASSERT_TRUE(RunUntil(Over, 80));
    EXPECT_TRUE(mission->b_bdestroyed);
    EXPECT_EQ(g_GameSettings.g_NumLevelsAccessible, 14);
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

// "Помочь деревне" ("Помочь повстанцам в деревне") is given on reaching the
// village, marked there, and done once the Chinese at its bridge are beaten:
// walking past the temple, on the way, does not do it.
TEST_F(Level13RunTest, BeatingTheVillagesChineseHelpsTheVillage) {
    ASSERT_TRUE(Start());
    BLMission13* mission = Mission();
    ASSERT_NE(mission, nullptr);
    ASSERT_TRUE(RunUntil([mission] { return mission->i_Obj1 >= 0; }, 200));
    const auto done = [mission] {
        const BLUIObjective* task = g_pBLGameUI->GetObjective(mission->i_Obj2);
        return task && BLObjectives::Get(mission->i_Obj2)->IsDone;
    };
    Place("Rus_main", 52000.0f, 20000.0f);
    ASSERT_TRUE(RunUntil([mission] { return mission->i_Obj2 >= 0; }, 30));
    const BLUIObjective* task = g_pBLGameUI->GetObjective(mission->i_Obj2);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->m_vMarkers.size(), 1u);
    // Through the temple's square, the village's Chinese untouched.
    Place("Rus_main", 47000.0f, 15000.0f);
    RunUntil([] { return false; }, 8);
    EXPECT_FALSE(done());
    Place("Rus_main", 52000.0f, 20000.0f);
    // The riflemen alone are not all of them: their carriers still stand.
    BLScript::GroupKill("Chi_first_bridge");
    RunUntil([] { return false; }, 8);
    EXPECT_FALSE(done());
    BLScript::GroupKill("Chi_first_bridge_bmps");
    ASSERT_TRUE(RunUntil(done, 20));
    // The story goes on as the saved village's: the transports come.
    EXPECT_TRUE(EventActive("E_sec_bridge"));
    EXPECT_FALSE(Over());
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

TEST_F(Level13RunTest, TheRecaptureGroupCanBeSentTwice) {
    ASSERT_TRUE(Start());
    BLMission13* mission = Mission();
    ASSERT_NE(mission, nullptr);
    mission->OnTimer(12);
    Step(0.25f);
    const std::size_t first = Members("Chi_recapture").size();
    EXPECT_EQ(first, 18u);
    // The group is in play now; the second call adds a second wave to it.
    // Counted with the fallen: the level's defenders near the spawn point
    // may already have shot one.
    mission->OnTimer(12);
    Step(0.25f);
    const BLGroup* group = g_pBLAI->FindGroup("Chi_recapture");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->m_Units.size(), 2 * first);
    EXPECT_GT(Members("Chi_recapture").size(), first);
    for (BLUnit* unit : group->m_Units)
        EXPECT_EQ(unit->m_iPlayer, 0);
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

// The story switches the Chinese computer player on with its minerals and
// forbids it the factory: it trains in its base, with food for more than
// the units it starts with, and its waves are what can take the Russian base.
TEST_F(Level13RunTest, TheChineseComputerPlayerTrainsOnceSwitchedOn) {
    ASSERT_TRUE(Start());
    const auto riflemen = [] {
        int count = 0;
        for (const BLUnit* unit : g_pUnitRoster->m_Units)
            count += unit->m_iPlayer == 1 && unit->m_iUnitType == 26 && unit->IsTargetable();
        return count;
    };
    const int before = riflemen();
    ASSERT_TRUE(RunUntil([&] { return riflemen() > before; }, 600));
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

TEST_F(Level13RunTest, DriverReachesDefeatWhenTheForceAndBaseAreLost) {
    ASSERT_TRUE(Start());
    RunUntil([] { return false; }, 8);
    ASSERT_FALSE(Over());
    BLScript::GroupKill("Rus_main");
    BLScript::GroupKill("Rus_base");
    ASSERT_TRUE(RunUntil(Over, 80));
    EXPECT_EQ(g_GameSettings.g_NumLevelsAccessible, 13);
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

} // namespace
