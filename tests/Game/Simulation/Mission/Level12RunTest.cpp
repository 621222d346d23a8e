// The twelfth campaign level headless with all real services: it loads with
// its own script and no fatal report, the opening runs, and a test driver
// plays it to its victory (the first post down, the camp reached, its tigers
// and carriers destroyed), which opens level13, and to its defeat (the column
// and its hero lost).
#include "Game/Simulation/Mission/CampaignRun.h"

#include "Missions/Campaign/BL_Mission12.h"
#include "UI/Frame/BL_GameUI.h"
#include "Simulation/Match/BL_Objectives.h"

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

// "Дойти до лагеря" ("Провести колонну к китайскому лагерю на юге") is done
// by the column at the camp its marker shows, not on the way there.
TEST_F(Level12RunTest, TheColumnAtTheCampReachesIt) {
    ASSERT_TRUE(Start());
    BLMission12* mission = Mission();
    ASSERT_NE(mission, nullptr);
    Shown();
    const BLUIObjective* task = g_pBLGameUI->GetObjective(mission->m_Obj1);
    ASSERT_NE(task, nullptr);
    ASSERT_EQ(task->m_vMarkers.size(), 1u);
    const auto done = [mission] { return BLObjectives::Get(mission->m_Obj1)->IsDone; };
    // North of the camp, on the road to it.
    Place("Rus_main", 34000.0f, 28000.0f);
    RunUntil([] { return false; }, 8);
    EXPECT_FALSE(done());
    // Beside the camp's civilians, near the marked point.
    Place("Rus_main", 33000.0f, 15000.0f);
    ASSERT_TRUE(RunUntil(done, 20));
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

// "Вызвать авиацию" ("Небо чистое: вызвать авиацию на лагерь"), given once
// the three anti-aircraft posts are down and marked at the camp, is done by
// an air strike the player orders on the camp: not by the column walking
// into the camp, nor by a strike elsewhere.
TEST_F(Level12RunTest, ThePlayersStrikeOnTheCampCallsTheAviation) {
    ASSERT_TRUE(Start());
    BLMission12* mission = Mission();
    ASSERT_NE(mission, nullptr);
    ASSERT_TRUE(RunUntil([] { return WatchActive("DG_post_1"); }, 200));
    BLScript::GroupKill("Chi_post_1");
    ASSERT_TRUE(RunUntil([] { return EventActive("E_base"); }, 400));
    Place("Rus_main", 44000.0f, 38000.0f);
    ASSERT_TRUE(RunUntil([] { return EventActive("E_camp"); }, 80));
    for (const char* post : {"Chi_aa_post_1", "Chi_aa_post_2", "Chi_aa_post_3"})
        BLScript::GroupKill(post);
    ASSERT_TRUE(RunUntil([mission] { return mission->m_Obj5 >= 0; }, 80));
    const BLUIObjective* task = g_pBLGameUI->GetObjective(mission->m_Obj5);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->m_vMarkers.size(), 1u);
    const auto done = [mission] { return BLObjectives::Get(mission->m_Obj5)->IsDone; };
    // The column at the camp: the Chinese bring their tanks out.
    Place("Rus_main", 34000.0f, 21000.0f);
    ASSERT_TRUE(RunUntil([] { return !EventActive("E_camp"); }, 20));
    RunUntil([] { return false; }, 4);
    EXPECT_FALSE(done());
    BLPlayer* player = g_pBLGameProcess->GetPlayer(0);
    // The player's strike, ordered as the HUD's button and a click order it.
    // The headless run draws no fog of war: the sight the order asks for
    // (its own tests check it) is taken as given by switching the fog off.
    const auto strike = [player](float x, float z) {
        const int before = player->m_iAirStrikesOrdered;
        const int fog = g_GameSettings.FogOfWarEnabled;
        g_GameSettings.FogOfWarEnabled = 0;
        player->SetMinerals(5000);
        player->m_SpecAbilityCooldown[0] = 0.0f;
        player->m_iCommandMode = BLCommandMode::AirStrike;
        player->m_bOrdersChanged = true;
        player->m_bOrderPending = true;
        player->m_vOrderPoint = D3DXVECTOR3(x, 600.0f, z);
        player->UpdateSendedUnits();
        g_GameSettings.FogOfWarEnabled = fog;
        return player->m_iAirStrikesOrdered == before + 1;
    };
    // North of the camp, beside the column.
    ASSERT_TRUE(strike(34000.0f, 24000.0f));
    RunUntil([] { return false; }, 4);
    EXPECT_FALSE(done());
    ASSERT_TRUE(strike(33000.0f, 13000.0f));
    ASSERT_TRUE(RunUntil(done, 20));
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

// "Взять лагерь" ("Взять китайский лагерь и освободить жителей"), given
// once the column passes the wall, marks the camp and is done when the
// camp's riflemen are beaten with its people alive, which wins: the task no
// longer stays open at the victory.
TEST_F(Level12RunTest, BeatingTheCampsRiflemenTakesTheCamp) {
    ASSERT_TRUE(Start());
    BLMission12* mission = Mission();
    ASSERT_NE(mission, nullptr);
    ASSERT_TRUE(RunUntil([] { return WatchActive("DG_post_1"); }, 200));
    BLScript::GroupKill("Chi_post_1");
    ASSERT_TRUE(RunUntil([] { return EventActive("E_wall"); }, 400));
    // Through the wall: the camp is to be taken.
    Place("Rus_main", 47700.0f, 57000.0f);
    ASSERT_TRUE(RunUntil([mission] { return mission->m_Obj4 >= 0; }, 200));
    const BLUIObjective* task = g_pBLGameUI->GetObjective(mission->m_Obj4);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->m_vMarkers.size(), 1u);
    // In sight of the camp: its groups come into play.
    Place("Rus_main", 44000.0f, 38000.0f);
    ASSERT_TRUE(RunUntil([] { return WatchActive("DG_infantry"); }, 80));
    EXPECT_FALSE(BLObjectives::Get(mission->m_Obj4)->IsDone);
    ASSERT_FALSE(Members("Rus_civils").empty());
    BLScript::GroupKill("Chi_base_infantry");
    ASSERT_TRUE(RunUntil(Over, 80));
    EXPECT_TRUE(BLObjectives::Get(mission->m_Obj4)->IsDone);
    EXPECT_EQ(g_GameSettings.g_NumLevelsAccessible, 13);
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

// "Дойти до базы" ("Доведите Ивана ... до базы") marks the Russian base on
// the northern edge and is done by Ivan there, not by the rest of the column.
TEST_F(Level12RunTest, IvanAtTheBaseReachesIt) {
    ASSERT_TRUE(Start());
    BLMission12* mission = Mission();
    ASSERT_NE(mission, nullptr);
    Shown();
    const BLUIObjective* task = g_pBLGameUI->GetObjective(mission->m_Obj6);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->m_vMarkers.size(), 1u);
    const auto done = [mission] { return BLObjectives::Get(mission->m_Obj6)->IsDone; };
    BLUnit *ivan = nullptr, *other = nullptr;
    for (BLUnit* unit : Members("Rus_main"))
        (unit->m_iUnitType == 4 ? ivan : other) = unit;
    ASSERT_NE(ivan, nullptr);
    ASSERT_NE(other, nullptr);
    RunUntil([] { return false; }, 8);
    EXPECT_FALSE(done());
    other->SetPosition(D3DXVECTOR3(39000.0f, other->GetPosition().y, 73000.0f));
    RunUntil([] { return false; }, 8);
    EXPECT_FALSE(done());
    ivan->SetPosition(D3DXVECTOR3(39500.0f, ivan->GetPosition().y, 73000.0f));
    ASSERT_TRUE(RunUntil(done, 20));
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
