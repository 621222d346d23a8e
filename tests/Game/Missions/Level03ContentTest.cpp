// The third campaign level's data against its script: every object the
// script names exists in level03's files with the kind the script uses it as,
// every numbered handler is carried by a record, references inside the files
// resolve, the hero is in the player's force, and everything lies on the
// campaign ground.
#include "Game/Missions/LevelContent.h"

namespace {

// Checks level03's files against lists written out by hand: names by kind, handler numbers and
// ground points go to the shared fixture's Expect helpers, which do the comparing. A script change
// that adds or renumbers something needs the matching list changed here too. Each test gets a new
// fixture object, so the tests share no state and can run in any order.
class Level03Content : public LevelContent::Fixture {
protected:
    Level03Content() : Fixture("level03") {}
};

TEST_F(Level03Content, FilesParse) {
    ExpectFilesParse();
}

TEST_F(Level03Content, EveryNamedObjectExistsWithItsKind) {
    // A null root ends the test here, before the helper runs; an EXPECT would go on.
    ASSERT_NE(MissionRoot, nullptr);
    // A name may stand under two kinds, as kt_1 does under group and dead group, and is listed
    // once for each. Spelling follows the kind: chi_houses is the group, Chi_houses the dead
    // group.
    ExpectBound(
        {{"group", {"soldier",      "chi_inf_1",   "chi_inf_2",   "chi_inf_3",   "chi_inf_4",
                    "chi_base",     "chi_attack",  "kt_1",        "kt_2",        "kt_3",
                    "kt_4",         "chi_houses",  "Tiger_2",     "Tiger_5",     "chi_tur_0_1",
                    "Chi_houses_u", "Chi_tbase",   "chi_tur",     "chi_tur_1",   "chi_tur_1_1",
                    "chi_tur_1_2",  "chi_tur_0_2", "chi_tur_3_1", "chi_tur_3_2", "Chi_gre_assault",
                    "Ges_capture",  "reinforce_1", "reinforce_2", "reinforce_3", "reinforce_5"}},
         {"dead group",
          {"East", "Northwest", "West", "Roads", "Ges", "chi_tur_1", "chi_tur_1_1", "chi_tur_1_2",
           "DG_player", "Chi_houses", "kt_1", "kt_2", "kt_3", "kt_4", "chi_attack"}},
         {"event", {"E_came_2_tanks", "E_base", "E_came_2_road_2", "E_came_2_road_1", "E_kt_1"}},
         {"timed event",
          {"C2", "CrSU", "ET_shields_forever", "ET_shields", "Nwave", "Defense_Timer",
           "ET_ivan_dead", "ET_10sec", "Speaking_1_2"}},
         {"action",
          {"patrol_1", "patrol_1_1", "patrol_2", "patrol_2_1", "inf_3_1", "patrol_2_2",
           "patrol_3_1", "patrol_3_2", "A_tiger_1", "A_tiger_3", "A_tiger_4"}},
         {"spawn point", {"SP_boom", "SP_reinforce"}},
         {"bunker", {"bunker_01", "bunker_02", "bunker_03", "bunker_04", "bunker_05"}}});
    ExpectCameraPaths({"Camera_Path_b.xml"});
}

TEST_F(Level03Content, EveryHandlerNumberIsCarried) {
    ASSERT_NE(MissionRoot, nullptr);
    // The numbers have gaps (dead groups go from 10 to 13), so they are listed one by one, not
    // filled by a loop as for level02's timers.
    ExpectCarried({{"Events", {3, 6, 7, 8, 9}},
                   {"DeadGroups", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14, 15}},
                   {"EventTimes", {1, 2, 4, 7, 8, 9, 10, 11, 12}}});
}

TEST_F(Level03Content, ReferencesResolveAndTheHeroLeadsTheForce) {
    ASSERT_NE(MissionRoot, nullptr);
    // The empty list exempts no group, where other levels name those their script fills.
    ExpectReferencesResolve({});
    int heroes = 0;
    for (const LevelContent::Record& unit : UnitRecords())
        if (unit.Node->GetAttribute("Type", "") == "RussianIvan") {
            ++heroes;
            // The default of -1 makes a hero without a group number fail, not pass as group 0.
            EXPECT_EQ(unit.Node->GetChildInt("GroupNumber", -1), 0) << unit.Name;
        }
    // Without this count a level with no hero would pass, since the check in the loop would never
    // run.
    EXPECT_EQ(heroes, 1);
}

TEST_F(Level03Content, TimedEventsAreShort) {
    ASSERT_NE(MissionRoot, nullptr);
    ExpectTimedEventsShort();
}

TEST_F(Level03Content, EverythingLiesOnTheGround) {
    ASSERT_NE(MissionRoot, nullptr);
    // Each point is x, height, z.
    ExpectOnTheGround({{30061, 2650, 60255},
                       {31061, 2650, 52255},
                       {68060, 2560, 22055},
                       {61061, 2560, 8155},
                       {5461, 2560, 6755},
                       {3961, 2560, 42055},
                       {33061, 2650, 60255},
                       {61156, 600, 4823},
                       {22045, 0, 13011},
                       {15045, 0, 62011},
                       {17045, 0, 45011},
                       {38045, 0, 72011},
                       {60200, 0, 8741},
                       {45045, 0, 10111},
                       {3900, 0, 42741},
                       {61045, 0, 2511},
                       {41000, 2600, 37000},
                       {45000, 0, 33000},
                       {50500, 0, 37000}});
}

TEST_F(Level03Content, TheGroundIsTheSmallCampaignGround) {
    // Needs no mission root in this body, so no null check comes first.
    ExpectSmallGeneratedGround();
}

} // namespace
