// The sixth campaign level headless with all real services: it loads with its
// own script and no fatal report, the counter of civilian groups starts, and a
// test driver plays it to its victory (the three civilian groups reached and
// picked up, the Chinese force destroyed), which opens level07, and to its
// defeat (the player's force wiped out).
#include "Game/Simulation/Mission/CampaignRun.h"

#include "Missions/Campaign/BL_Mission06.h"
#include "UI/Frame/BL_GameUI.h"

namespace {

class Level06RunTest : public CampaignRun::Fixture {
protected:
    bool Start() { return Fixture::Start("level06", 6); }
    static BLMission06* Mission() { return dynamic_cast<BLMission06*>(g_pBLMission); }
};

TEST_F(Level06RunTest, LoadsWithItsScriptAndStartsTheCounter) {
    ASSERT_TRUE(Start());
    BLMission06* mission = Mission();
    ASSERT_NE(mission, nullptr);
    EXPECT_TRUE(TimedActive("StartMessage"));
    EXPECT_TRUE(WatchActive("Main_Chinese"));
    EXPECT_TRUE(EventActive("SaveCivilian01"));
    ASSERT_TRUE(RunUntil([mission] { return mission->m_nPeoples == 3; }, 200));
    EXPECT_GE(mission->m_nObj1, 0);
    EXPECT_FALSE(Over());
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

TEST_F(Level06RunTest, DriverReachesVictoryWhichOpensLevel07) {
    ASSERT_TRUE(Start());
    BLMission06* mission = Mission();
    ASSERT_NE(mission, nullptr);
    ASSERT_TRUE(RunUntil([mission] { return mission->m_nPeoples == 3; }, 200));
    const struct { float X, Z; } civilians[] = {{30300, 58000}, {44300, 70000}, {26300, 44000}};
    for (int i = 0; i < 3; ++i) {
        Place("Main_Russian", civilians[i].X, civilians[i].Z);
        ASSERT_TRUE(RunUntil([mission, i] { return mission->m_nPeoples == 2 - i; }, 40)) << i;
    }
    const struct {
        const char* Group;
        float X, Z;
    } transports[] = {
        {"Civilian01", 16000, 62000}, {"Civilian02", 17500, 64500}, {"Civilian03", 19000, 62000}};
    for (int i = 0; i < 3; ++i) {
        Place(transports[i].Group, transports[i].X, transports[i].Z);
        ASSERT_TRUE(RunUntil([mission, i] { return mission->m_nSavedGroups == i + 1; }, 40)) << i;
    }
    EXPECT_TRUE(mission->m_bObj1Counted);
    EXPECT_FALSE(Over());
    BLScript::GroupKill("Main_Chinese");
    ASSERT_TRUE(RunUntil(Over, 80));
    EXPECT_EQ(g_GameSettings.g_NumLevelsAccessible, 7);
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

// "Спасти мирных жителей" ("Выведите мирных жителей из зоны боёв") shows the
// three villages and the transports, and is done once the third group is
// aboard, not by the escort's two tanks driven home; "Разбить китайцев"
// ("Уничтожьте их ударную группу") shows that group and is done by beating it.
TEST_F(Level06RunTest, TheTasksShowWhereAndAreDoneByWhatTheySay) {
    ASSERT_TRUE(Start());
    BLMission06* mission = Mission();
    ASSERT_NE(mission, nullptr);
    const auto task = [](int objective) { return g_pBLGameUI->GetObjective(objective); };
    const auto done = [&](int objective) {
        const BLUIObjective* t = task(objective);
        return t && BLObjectives::Get(objective)->IsDone;
    };
    ASSERT_TRUE(
        RunUntil([mission] { return mission->m_nObj1 >= 0 && mission->m_nObj2 >= 0; }, 400));
    EXPECT_EQ(task(mission->m_nObj1)->m_vMarkers.size(), 4u);
    EXPECT_EQ(task(mission->m_nObj2)->m_vMarkers.size(), 1u);
    // The escort's tanks at the base save nobody.
    Place("SavingGroup", 8000.0f, 12000.0f);
    RunUntil([] { return false; }, 12);
    EXPECT_FALSE(done(mission->m_nObj1));
    const struct { float X, Z; } civilians[] = {{30300, 58000}, {44300, 70000}, {26300, 44000}};
    for (int i = 0; i < 3; ++i) {
        Place("Main_Russian", civilians[i].X, civilians[i].Z);
        ASSERT_TRUE(RunUntil([mission, i] { return mission->m_nPeoples == 2 - i; }, 40)) << i;
    }
    for (int i = 0; i < 3; ++i) {
        Place("Civilian0" + std::to_string(i + 1), 17483.0f, 63534.0f);
        ASSERT_TRUE(RunUntil([mission, i] { return mission->m_nSavedGroups == i + 1; }, 40)) << i;
        EXPECT_EQ(done(mission->m_nObj1), i == 2) << i;
    }
    EXPECT_FALSE(done(mission->m_nObj2));
    BLScript::GroupKill("Main_Chinese");
    ASSERT_TRUE(RunUntil([&] { return done(mission->m_nObj2); }, 40));
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

TEST_F(Level06RunTest, DriverReachesDefeatWhenTheForceIsLost) {
    ASSERT_TRUE(Start());
    RunUntil([] { return false; }, 8);
    ASSERT_FALSE(Over());
    BLScript::GroupKill("Main_Russian");
    ASSERT_TRUE(RunUntil(Over, 80));
    EXPECT_EQ(g_GameSettings.g_NumLevelsAccessible, 6);
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

} // namespace
