// The twelfth campaign level headless with all real services: it loads with
// its own script and no fatal report, the opening runs, and a test driver
// plays it to its victory (the first post down, the camp reached, its tigers
// and carriers destroyed), which opens level13, and to its defeat (the column
// and its hero lost).
#include "Game/Logic/Mission/CampaignRun.h"

#include "Missions/Campaign/BL_Mission12.h"

namespace {

class Level12RunTest : public CampaignRun::Fixture {
protected:
    bool Start() { return Fixture::Start("level12", 12); }
    static BLMission12* Mission() { return dynamic_cast<BLMission12*>(g_pBLMission); }
    // The dragons of the three launch groups, alive.
    static int Dragons() {
        int count = 0;
        for (const char* group : {"Chi_dragon_1", "Chi_dragon_2", "Chi_dragon_4"})
            for (BLUnit* unit : Members(group))
                count += unit->m_iUnitType == 31;
        return count;
    }
};

TEST_F(Level12RunTest, LoadsWithItsScriptAndRunsTheOpening) {
    ASSERT_TRUE(Start());
    ASSERT_NE(Mission(), nullptr);
    EXPECT_TRUE(TimedActive("ET_inbox"));
    EXPECT_TRUE(TimedActive("ET_dragons"));
    EXPECT_TRUE(WatchActive("DG_aa_post_1"));
    // Timer 1 merges the second column into the first and watches the post.
    ASSERT_TRUE(RunUntil([] { return WatchActive("DG_post_1"); }, 200));
    EXPECT_TRUE(Members("Rus_a").empty());
    EXPECT_GE(Members("Rus_main").size(), 7u);
    EXPECT_FALSE(Over());
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

TEST_F(Level12RunTest, DriverReachesVictoryWhichOpensLevel13) {
    ASSERT_TRUE(Start());
    BLMission12* mission = Mission();
    ASSERT_NE(mission, nullptr);
    ASSERT_TRUE(RunUntil([] { return WatchActive("DG_post_1"); }, 200));
    BLScript::GroupKill("Chi_post_1");
    // The snipers and the prisoners join; the camp's event is armed.
    ASSERT_TRUE(RunUntil([] { return EventActive("E_base"); }, 400));
    EXPECT_TRUE(mission->b_10sec);
    Place("Rus_main", 44000.0f, 38000.0f);
    ASSERT_TRUE(RunUntil([] { return WatchActive("DG_tigers"); }, 80));
    EXPECT_FALSE(Over());
    BLScript::GroupKill("Chi_base_tigers");
    BLScript::GroupKill("Chi_base_bmps");
    ASSERT_TRUE(RunUntil(Over, 80));
    EXPECT_TRUE(mission->b_win);
    EXPECT_EQ(g_GameSettings.g_NumLevelsAccessible, 13);
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

TEST_F(Level12RunTest, OnlyTheFirstDragonLaunchMakesADragon) {
    ASSERT_TRUE(Start());
    BLMission12* mission = Mission();
    ASSERT_NE(mission, nullptr);
    EXPECT_EQ(Dragons(), 0);
    ASSERT_TRUE(RunUntil([mission] { return mission->b_dra; }, 400));
    EXPECT_EQ(Dragons(), 1);
    EXPECT_TRUE(TimedActive("ET_dra_dis"));
    // Later launches send what the chosen group still has.
    for (int launch = 0; launch < 4; ++launch) {
        mission->OnTimer(5);
        Step(0.25f);
    }
    EXPECT_EQ(Dragons(), 1);
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

TEST_F(Level12RunTest, DriverReachesDefeatWhenTheHeroIsLost) {
    ASSERT_TRUE(Start());
    RunUntil([] { return false; }, 8);
    ASSERT_FALSE(Over());
    BLScript::GroupKill("Rus_main");
    // The hero's death ends the match in the frame its dying starts, before
    // or after the story's own check of the group (every third frame) sees it.
    ASSERT_TRUE(RunUntil(Over, 120));
    EXPECT_EQ(g_GameSettings.g_NumLevelsAccessible, 12);
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

} // namespace
