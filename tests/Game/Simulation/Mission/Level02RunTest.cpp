// The second campaign level headless with all real services: it loads with its
// own script and no fatal report, the carriers land, and a test driver plays
// it to its victory (the base cleared, the three build tasks done, the village
// taken, the column's escort and the last attack destroyed, the main group at
// the meeting point), which opens level03, and to its defeat (the base lost).
#include "Game/Simulation/Mission/CampaignRun.h"

#include "Simulation/Core/BL_Group.h"
#include "Missions/Campaign/BL_Mission02.h"

namespace {

class Level02RunTest : public CampaignRun::Fixture {
protected:
    bool Start() { return Fixture::Start("level02", 2); }

    static BLMission02* Mission() { return dynamic_cast<BLMission02*>(g_pBLMission); }

    // What the player would build: one unit of the type joins the group.
    static void Build(const std::string& group, int type) {
        BLGroup* found = g_pBLAI->FindGroup(group);
        ASSERT_NE(found, nullptr) << group;
        found->ResetMode();
        BLScript::AddUnitsToGroup(found, {{type, 1}, {54, 0}, {54, 0}, {54, 0}, {54, 0}});
    }

    // One soldier of the main group takes the bunker.
    static bool Capture(const std::string& building) {
        auto* bunker = dynamic_cast<BLBunkerUnit*>(g_pBLAI->FindBuildingByName(building));
        if (!bunker)
            return false;
        for (BLUnit* unit : Members("Main_Russian"))
            if (!unit->m_pBunker && bunker->TryLoadUnit(unit))
                return true;
        return false;
    }

    // The opening runs until the first task: the base is to be cleared.
    void PlayTheOpening() {
        ASSERT_TRUE(RunUntil([] { return WatchActive("ChOnBase"); }, 600));
        EXPECT_TRUE(WatchActive("Base"));
        EXPECT_TRUE(EventActive("ActivateBridge_"));
    }
};

TEST_F(Level02RunTest, LoadsWithItsScriptAndLandsTheCarriers) {
    ASSERT_TRUE(Start());
    ASSERT_NE(Mission(), nullptr);
    EXPECT_TRUE(TimedActive("Loading"));
    EXPECT_NE(App.m_CameraPath.m_strFileName.find("level02"), std::string::npos)
        << App.m_CameraPath.m_strFileName;
    EXPECT_EQ(App.m_CameraPath.m_Points.size(), 3u);
    EXPECT_FALSE(g_pBLGameProcess->GetPlayer(0)->m_UnitClasses[23].IsEnabled);
    PlayTheOpening();
    // The carriers' infantry is out again after the landing.
    int outside = 0;
    for (const char* group : {"BTR1", "BTR2"})
        for (BLUnit* unit : Members(group))
            outside += unit->m_iUnitKind == BLUnitKind::Infantry && !unit->m_bInTransport;
    EXPECT_EQ(outside, 6);
    EXPECT_FALSE(Over());
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

TEST_F(Level02RunTest, DriverReachesVictoryWhichOpensLevel03) {
    ASSERT_TRUE(Start());
    PlayTheOpening();
    BLMission02* mission = Mission();
    ASSERT_NE(mission, nullptr);
    // The base is cleared: the power station task follows.
    BLScript::GroupKill("ChOnBase");
    ASSERT_TRUE(RunUntil([mission] { return mission->m_pTaskBuildPS; }, 100));
    Build("Base", 22);
    ASSERT_TRUE(RunUntil([mission] { return mission->m_pTaskBuildInfantry; }, 100));
    Build("Main_Russian", 0);
    ASSERT_TRUE(RunUntil([mission] { return mission->m_pTaskBuildBMP; }, 100));
    EXPECT_TRUE(EventActive("ActivateBridge"));
    Build("Main_Russian", 7);
    // The carrier's reward brings the landing party into the main group and
    // arms the captures.
    ASSERT_TRUE(RunUntil([mission] { return mission->m_pConqVillage; }, 100));
    EXPECT_TRUE(Members("BTR1").empty());
    for (const char* bunker : {"BunkerV01", "BunkerV02", "BunkerV03", "BunkerV04"})
        ASSERT_TRUE(Capture(bunker)) << bunker;
    const int minerals = g_pBLGameProcess->GetPlayer(0)->GetMinerals();
    ASSERT_TRUE(Capture("Zavod"));
    ASSERT_TRUE(RunUntil([mission] { return !mission->m_pConq_zavod; }, 12));
    EXPECT_GE(g_pBLGameProcess->GetPlayer(0)->GetMinerals(), minerals + 3000);
    // The village taken, the column leaves: its escort is destroyed.
    ASSERT_TRUE(RunUntil([] { return WatchActive("Turtles_1"); }, 100));
    BLScript::GroupKill("Turtles_1");
    ASSERT_TRUE(RunUntil([] { return WatchActive("LastAttack01"); }, 100));
    BLScript::GroupKill("LastAttack01");
    ASSERT_TRUE(RunUntil([] { return EventActive("gg"); }, 40));
    EXPECT_FALSE(Over());
    Place("Main_Russian", 10917.0f, 1920.0f);
    ASSERT_TRUE(RunUntil(Over, 60));
    EXPECT_EQ(g_GameSettings.g_NumLevelsAccessible, 3);
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

TEST_F(Level02RunTest, DriverReachesDefeatWhenTheBaseFalls) {
    ASSERT_TRUE(Start());
    PlayTheOpening();
    ASSERT_FALSE(Over());
    BLScript::GroupKill("Base");
    ASSERT_TRUE(RunUntil(Over, 60));
    EXPECT_EQ(g_GameSettings.g_NumLevelsAccessible, 2);
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

} // namespace
