// The fifth campaign level's data against its script: every object the script
// names exists in level05's files with the kind the script uses it as, every
// numbered handler is carried by a record, references inside the files
// resolve, the hero is in the player's main group, the camera paths play,
// and everything lies on the campaign ground.
#include "Game/Missions/LevelContent.h"

namespace {

class Level05Content : public LevelContent::Fixture {
protected:
    Level05Content() : Fixture("level05") {}
};

TEST_F(Level05Content, FilesParse) {
    ExpectFilesParse();
}

TEST_F(Level05Content, EveryNamedObjectExistsWithItsKind) {
    ASSERT_NE(MissionRoot, nullptr);
    ExpectBound(
        {{"group",
          {"reinforce_start",
           "Rus_camp_b",
           "Rus_camp",
           "bmp_1",
           "bmp_2",
           "bmp_3",
           "a_top",
           "t_top",
           "i_top",
           "a_middle",
           "t_middle",
           "i_middle",
           "a_bottom",
           "t_bottom",
           "i_bottom",
           "sni_top",
           "sni_middle",
           "sni_bottom",
           "chi_spy",
           "reinforce_top",
           "reinforce_middle",
           "reinforce_bottom",
           "Rus_base",
           "Chi_ar_top",
           "Chi_ar_middle",
           "Chi_ar_bottom",
           "T_a_top",
           "T_a_middle",
           "T_a_bottom",
           "chi_bombers",
           "chi_bombers2",
           "heli_top",
           "heli_middle",
           "heli_bottom",
           "chi_aa_top",
           "chi_aa_middle",
           "chi_aa_bottom",
           "chi_sup_top",
           "chi_sup_middle",
           "chi_sup_bottom",
           "Rus_civils_hutor",
           "Chi_hutor",
           "chi_t_top",
           "chi_t_middle",
           "chi_t_bottom",
           "Inf_bottom"}},
         {"bunker", {"bunker_01", "bunker_02", "bunker_03"}},
         {"dead group",
          {"DG_rus_main", "DG_chi_spy", "DG_chi_bombers", "DG_a_middle", "DG_chi_bombers2",
           "DG_a_top", "DG_chi_ar_top", "DG_chi_ar_middle", "DG_chi_ar_bottom", "DG_chi_aa_top",
           "DG_chi_aa_middle", "DG_chi_aa_bottom", "DG_chi_sup_top", "DG_chi_sup_middle",
           "DG_chi_sup_bottom", "DG_civ_hutor", "DG_chi_hutor", "DG_roads", "DG_heli"}},
         {"event", {"e_start", "e_second", "e_second1", "e_second2", "E_civ_esc"}},
         {"timed event",
          {"chi_attack", "Chi_bombers", "Chi_bombers2", "Chi_artillery", "C2T1", "ET_c1t2",
           "chi_attack_m", "ET_bomb_time", "ET_ivan_dead", "ET_attack_city", "ET_finish",
           "ET_art_attack_group", "ET_heli_attack", "ET_last_task"}},
         {"action", {"A_tech_top", "A_top", "A_middle", "A_bottom"}},
         {"spawn point",
          {"SP_top", "SP_middle", "SP_bottom", "SP_boom_1", "SP_boom_2", "SP_boom_3", "SP_boom_4",
           "SP_boom_5", "SP_boom_6", "SP_boom_7"}},
         {"trigger", {"T_rus_base"}}});
}

// "Дойти до базы" ("Доведите Ивана ... до базы") is done in the square of
// the Russian base: it holds the base's command centre and the point the
// task's marker shows, and no other unit starts in it.
TEST_F(Level05Content, TheBaseTaskSquareHoldsTheBaseAndItsMarker) {
    ASSERT_NE(MissionRoot, nullptr);
    ExpectSquareHoldsOnly("T_rus_base", "Rus_base", {{12000, 2100, 14000}});
}

TEST_F(Level05Content, EveryHandlerNumberIsCarried) {
    ASSERT_NE(MissionRoot, nullptr);
    ExpectCarried({{"Events", {1, 2, 3, 4, 5}},
                   {"DeadGroups", {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
                   {"EventTimes", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}}});
}

TEST_F(Level05Content, ReferencesResolveAndTheHeroLeadsTheMainGroup) {
    ASSERT_NE(MissionRoot, nullptr);
    // The Chinese waves are filled by the script.
    ExpectReferencesResolve(
        {"Tiger_top", "chi_t_top", "chi_t_middle", "chi_t_bottom", "Inf_bottom"});
    int heroes = 0;
    for (const LevelContent::Record& unit : UnitRecords())
        if (unit.Node->GetAttribute("Type", "") == "RussianIvan") {
            ++heroes;
            EXPECT_EQ(unit.Node->GetChildInt("GroupNumber", -1), 0) << unit.Name;
        }
    EXPECT_EQ(heroes, 1);
    // The transports carry the infantry the script loads into them.
    std::map<int, int> carriers;
    for (const LevelContent::Record& unit : UnitRecords())
        if (unit.Node->GetAttribute("Type", "") == "RussianBMP")
            ++carriers[unit.Node->GetChildInt("GroupNumber", -1)];
    EXPECT_EQ(carriers.size(), 3u);
}

TEST_F(Level05Content, TheCameraPathsPlay) {
    ExpectCameraPaths({"Camera_Path_Start.xml", "Camera_Path.xml"});
}

TEST_F(Level05Content, TimedEventsAreShort) {
    ASSERT_NE(MissionRoot, nullptr);
    // The bombers end the mission unless the hero reached the camp: about
    // 35,000 units from where he stands, at 140 a second on foot.
    ExpectTimedEventsShort({"Chi_bombers"});
    for (const LevelContent::Record& timed : Section("EventTimes")) {
        if (timed.Name == "Chi_bombers") {
            EXPECT_GE(timed.Node->GetChildFloat("TimeEvent", -1.0f), 35000.0f / 140.0f);
        }
    }
}

TEST_F(Level05Content, EverythingLiesOnTheGround) {
    ASSERT_NE(MissionRoot, nullptr);
    // The points the script moves groups to, marks and reveals.
    ExpectOnTheGround(
        {{12700, 0, 55000},    {14290, 1720, 62467}, {11438, 1720, 62467}, {43700, 2100, 59255},
         {9500, 1800, 62567},  {13000, 1800, 26567}, {7300, 2300, 11367},  {44777, 800, 50467},
         {73700, 0, 33000},    {57200, 2200, 59620}, {56700, 2200, 32300}, {44500, 2200, 15761},
         {44777, 1900, 61467}, {45777, 941, 38467},  {37777, 1800, 16467}, {36777, 1800, 16467},
         {29604, 1667, 65597}, {23604, 2967, 34897}, {11604, 2367, 10597}, {49700, 2100, 49255},
         {51700, 2100, 32255}, {69700, 0, 6800},     {48000, 3000, 51467}, {36000, 3000, 19467},
         {71753, 0, 738},      {73000, 600, 3767},   {72000, 600, 66467},  {68000, 600, 30467},
         {66000, 600, 10467},  {13000, 0, 13000},    {44900, 1800, 57467}, {55200, 1000, 33667},
         {36500, 1900, 20467}, {37777, 600, 26467},  {60000, 0, 3800},     {35777, 2200, 13467},
         {45777, 600, 38467},  {73700, 0, 12000},    {68000, 0, 46000},    {15900, 1300, 48967},
         {65900, 600, 47067},  {67700, 2100, 45255}, {12000, 2100, 14000}});
}

TEST_F(Level05Content, TheGroundIsTheSmallCampaignGround) {
    ExpectSmallGeneratedGround();
}

} // namespace
