// The second campaign level's data against its script: every object the
// script names exists in level02's files with the kind the script uses it as,
// every numbered handler is carried by a record, references inside the files
// resolve, the hero is in the player's main group, and everything lies on the
// campaign ground.
#include "Game/Missions/LevelContent.h"

namespace {

class Level02Content : public LevelContent::Fixture {
protected:
    Level02Content() : Fixture("level02") {}
};

TEST_F(Level02Content, FilesParse) {
    ExpectFilesParse();
}

TEST_F(Level02Content, EveryNamedObjectExistsWithItsKind) {
    ASSERT_NE(MissionRoot, nullptr);
    const LevelContent::Bound bound = {
        {"group",
         {"Main_Russian", "Main_Chinese", "Cycled", "BTR1", "BTR2", "Base", "ChOnBase",
          "InBunker_01", "InBunker_02", "InBunker_03", "Turtles_1", "AttackAfterEP", "Rand_Attack",
          "LastAttack01"}},
        {"dead group", {"Base", "ChOnBase", "Turtles_1", "LastAttack01"}},
        {"bunker", {"Zavod", "BunkerV01", "BunkerV02", "BunkerV03", "BunkerV04"}},
        {"building", {"Barrack", "Factory"}},
        {"spawn point", {"ChSp01", "SP_Booms"}},
        {"event", {"ActivateBridge_", "ActivateBridge", "Escape", "gg"}},
        {"timed event", {"Loading",       "Unloading",       "Speaking_1_1",
                         "Speaking_1_2",  "Speaking_1_3",    "Speaking_2_1",
                         "Speaking_2_2",  "Speaking_2_3",    "Task_1",
                         "Task_2",        "TaskBMP",         "TaskInfantries",
                         "Laboratory",    "ConquestVillage", "Research",
                         "RandomAttacks", "LastTask",        "Call",
                         "AirStrike",     "Kolona_msg",      "Victory",
                         "Lose"}},
        {"action", {"BTR1move", "BTR2move", "KolonaMove", "LastAttack01"}}};
    ExpectBound(bound);
    ExpectCameraPaths({"Camera_Path_0.xml"});
}

TEST_F(Level02Content, TheNamedBuildingsProduceWhatTheScriptOrders) {
    ASSERT_NE(UnitsRoot, nullptr);
    ExpectProduces({{"Barrack", "ChineseInfantry"},
                    {"Barrack", "ChineseGrenade"},
                    {"Factory", "ChineseWhitetiger"}});
}

TEST_F(Level02Content, EveryHandlerNumberIsCarried) {
    ASSERT_NE(MissionRoot, nullptr);
    std::set<int> timers;
    for (int n = 1; n <= 24; ++n)
        timers.insert(n);
    ExpectCarried(
        {{"Events", {1, 2, 3, 4, 5}}, {"DeadGroups", {1, 2, 3, 4}}, {"EventTimes", timers}});
}

TEST_F(Level02Content, ReferencesResolveAndTheHeroLeadsTheMainGroup) {
    ASSERT_NE(MissionRoot, nullptr);
    // The production group and the wave are filled by the script.
    ExpectReferencesResolve({"Cycled", "Rand_Attack"});
    int heroes = 0;
    for (const LevelContent::Record& unit : UnitRecords())
        if (unit.Node->GetAttribute("Type", "") == "RussianIvan") {
            ++heroes;
            EXPECT_EQ(unit.Node->GetChildInt("GroupNumber", -1), 0) << unit.Name;
            EXPECT_EQ(unit.Node->GetChildInt("PlayerNumber", -1), 0) << unit.Name;
        }
    EXPECT_EQ(heroes, 1);
}

TEST_F(Level02Content, TimedEventsAreShort) {
    ASSERT_NE(MissionRoot, nullptr);
    ExpectTimedEventsShort();
}

TEST_F(Level02Content, EverythingLiesOnTheGround) {
    ASSERT_NE(MissionRoot, nullptr);
    // The points the script sends groups to and marks.
    ExpectOnTheGround({{6722, 600, 32667},
                       {10971, 1816, 34866},
                       {58076, 0, 51100},
                       {10817, 0, 1920},
                       {10917, 800, 1920}});
}

TEST_F(Level02Content, TheGroundIsTheSmallCampaignGround) {
    ExpectSmallGeneratedGround();
}

} // namespace
