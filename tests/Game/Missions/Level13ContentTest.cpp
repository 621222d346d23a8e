// The thirteenth campaign level's data against its script: every object the
// script names exists in level13's files with the kind the script uses it as,
// every numbered handler is carried by a record, references inside the files
// resolve, the factory is a Chinese factory, and everything lies on the
// campaign ground.
#include "Game/Missions/LevelContent.h"

namespace {

// GoogleTest builds a new fixture for each test, so the level's three XML files are loaded afresh
// every time and no test sees another's state.
class Level13Content : public LevelContent::Fixture {
protected:
    Level13Content() : Fixture("level13") {}
};

TEST_F(Level13Content, FilesParse) {
    ExpectFilesParse();
}

TEST_F(Level13Content, EveryNamedObjectExistsWithItsKind) {
    // A missing mission file has to end the test here, because without its root there are no
    // records to compare.
    ASSERT_NE(MissionRoot, nullptr);
    // The check runs one way: a listed name must be present, while extra records in the files
    // pass. Each kind string must be a key of the map in ExpectBound, whose at() throws on an
    // unknown one.
    ExpectBound({{"group", {"Rus_main",          "Rus_base",         "Factory_def",
                            "Factory_tanks",     "Factory_medics",   "Factory_tech",
                            "Chi_factories",     "Chi_first_bridge", "Chi_first_bridge_bmps",
                            "Chi_second_bridge", "Chi_base",         "Chi_base_def_1",
                            "Chi_base_def_2",    "Rebel_1",          "Rebel_2",
                            "Rebel_home",        "Rebel_factory",    "Rebel_3",
                            "Rebel_4",           "Chi_killers",      "Chi_killers_1",
                            "Chi_recapture",     "Transport_1",      "Transport_2"}},
                 {"spawn point", {"SP_rebel", "SP_killers", "SP_recapture"}},
                 {"event", {"E_village", "E_medics", "E_temple", "E_factory_tech", "E_sec_bridge"}},
                 {"timed event",
                  {"ET_first_cam_e", "ET_first_cam_b", "ET_ai", "ET_village_cam_b",
                   "ET_village_cam_i", "ET_respawn_killers", "ET_respawn_rebels", "ET_transport",
                   "ET_unload", "ET_near_factory_e", "ET_factory_b", "ET_factory_recapture"}},
                 {"action", {"A_a", "A_b", "A_c", "A_killers"}},
                 {"dead group", {"DG_factory_def", "DG_factories", "DG_chi_base", "DG_village"}}});
    ExpectCameraPaths({"Camera_Path_Start.xml", "Camera_Path_Village.xml"});
}

TEST_F(Level13Content, EveryHandlerNumberIsCarried) {
    ASSERT_NE(MissionRoot, nullptr);
    // Numbers are matched against each record's Function value. The five under DeadGroups need at
    // least five records, one more than the four watchers named in the test above.
    ExpectCarried({{"Events", {1, 2, 3, 4, 5}},
                   {"DeadGroups", {2, 3, 4, 7, 8}},
                   {"EventTimes", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}});
}

TEST_F(Level13Content, ReferencesResolveAndTheFactoryIsChinese) {
    ASSERT_NE(MissionRoot, nullptr);
    // The rebel waves and the groups sent for the factory come from the script.
    ExpectReferencesResolve(
        {"Rebel_3", "Rebel_4", "Chi_killers", "Chi_killers_1", "Chi_recapture"});
    // Units refer to their group by number only, so the name is first turned into its Number.
    int number = -1;
    for (const LevelContent::Record& group : Section("Groups"))
        if (group.Name == "Chi_factories")
            number = group.Node->GetChildInt("Number", -1);
    int factories = 0;
    for (const LevelContent::Record& unit : UnitRecords())
        if (unit.Node->GetChildInt("GroupNumber", -1) == number) {
            EXPECT_EQ(unit.Node->GetAttribute("Type", ""), "ChineseFactory") << unit.Name;
            // A unit without a PlayerNumber reads as -1 and fails here.
            EXPECT_EQ(unit.Node->GetChildInt("PlayerNumber", -1), 1) << unit.Name;
            ++factories;
        }
    // Keeps the loop from passing without having checked a single unit.
    EXPECT_GE(factories, 1);
}

TEST_F(Level13Content, TimedEventsAreShort) {
    ASSERT_NE(MissionRoot, nullptr);
    // No exceptions are passed, so each period must be above 0 and at most 60; a missing TimeEvent
    // reads as -1 and fails.
    ExpectTimedEventsShort();
}

TEST_F(Level13Content, EverythingLiesOnTheGround) {
    ASSERT_NE(MissionRoot, nullptr);
    // Only x and z are tested, strictly between 0 and the ground's side, so a height of 0 is fine.
    // The side is 128 times WorldScale and must reach 75000: a scale of 586 gives 75008.
    ExpectOnTheGround({{3661, 1250, 64055},
                       {49061, 1250, 49255},
                       {27000, 0, 49000},
                       {17000, 0, 59000},
                       {41061, 1250, 12255},
                       {51000, 0, 18000},
                       {47000, 0, 15000},
                       {55000, 1200, 21000},
                       {16977, 800, 60467},
                       {67061, 1250, 68055},
                       {19000, 1200, 57530},
                       {56061, 1250, 22055},
                       {58061, 1250, 28055},
                       {65000, 1200, 61530},
                       {19156, 1200, 61823},
                       {55977, 1200, 58467}});
}

TEST_F(Level13Content, TheGroundIsTheSmallCampaignGround) {
    // This reads the built data tree, so the ground must be generated first; height.tga must be
    // exactly 18 + 4 * 128 * 128 = 65554 bytes.
    ExpectSmallGeneratedGround();
}

} // namespace
