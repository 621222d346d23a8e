// The ninth campaign level's data against its script: every object the
// script names exists in level09's files with the kind the script uses it as,
// every numbered handler is carried by a record, references inside the files
// resolve, the hero rides with the first column, and everything lies on the
// campaign ground.
#include "Game/Missions/LevelContent.h"

namespace {

class Level09Content : public LevelContent::Fixture {
protected:
    Level09Content() : Fixture("level09") {}
};

TEST_F(Level09Content, FilesParse) {
    ExpectFilesParse();
}

TEST_F(Level09Content, EveryNamedObjectExistsWithItsKind) {
    ASSERT_NE(MissionRoot, nullptr);
    ExpectBound(
        {{"group",
          {"Transport_1", "Transport_2",      "Transport_3",  "Rus_main",    "Chi_main",
           "Chi_def_t",   "Chi_def_a_1",      "Chi_def_a_2",  "Chi_def_a_a", "Chi_inf_1",
           "Chi_base",    "Chi_mines",        "Road_mines",   "Chi_air",     "Rus_base",
           "Rus_a",       "Chi_inf_border_2", "Chi_road_t_f", "Chi_def_zhd", "Chi_fighters"}},
         {"spawn point", {"SP_rus", "SP_chi", "SP_chi_1"}},
         {"trigger", {"T_rus_base"}},
         {"event", {"E_border"}},
         {"timed event",
          {"Defense_Timer", "ET_first_cam", "ET_sec_cam",     "ET_mines_border", "ET_a_a_g",
           "ET_ivan_a",     "ET_re_ivan",   "ET_re_2",        "ET_zhd_general",  "ET_re_1",
           "ET_z",          "ET_fighters",  "ET_burin_tanks", "ET_chi_road",     "ET_chi_road_f",
           "ET_zhd_f",      "ET_base",      "ET_border_ivan", "ET_cc",           "ET_ivan_tanks",
           "ET_ivan_dead"}},
         {"action", {"A_patrol_1", "A_patrol_2", "A_tigers"}},
         {"dead group",
          {"DG_kpp", "DG_rus_main", "DG_tr_1", "DG_tr_2", "DG_tr_3", "DG_chi_air", "DG_road",
           "DG_mines", "DG_zhd", "DG_chi_base"}}});
    ExpectCameraPaths({"Camera_Path.xml"});
}

TEST_F(Level09Content, EveryHandlerNumberIsCarried) {
    ASSERT_NE(MissionRoot, nullptr);
    ExpectCarried({{"Events", {1}},
                   {"DeadGroups", {1, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
                   {"EventTimes",
                    {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}}});
}

TEST_F(Level09Content, ReferencesResolveAndTheHeroRidesWithTheFirstColumn) {
    ASSERT_NE(MissionRoot, nullptr);
    // The main force is the columns joined; the road column and the fighters
    // are filled by the script.
    ExpectReferencesResolve({"Rus_main", "Chi_road_t_f", "Chi_fighters"});
    int heroes = 0, carriers = 0;
    for (const LevelContent::Record& unit : UnitRecords()) {
        const std::string type = unit.Node->GetAttribute("Type", "");
        const int group = unit.Node->GetChildInt("GroupNumber", -1);
        if (type == "RussianIvan") {
            ++heroes;
            EXPECT_EQ(group, 1) << unit.Name;
        }
        if (type == "RussianBMP" && group >= 1 && group <= 3)
            ++carriers;
    }
    EXPECT_EQ(heroes, 1);
    EXPECT_EQ(carriers, 3) << "a carrier in each column";
}

TEST_F(Level09Content, TimedEventsAreShort) {
    ASSERT_NE(MissionRoot, nullptr);
    ExpectTimedEventsShort();
}

TEST_F(Level09Content, EverythingLiesOnTheGround) {
    ASSERT_NE(MissionRoot, nullptr);
    // The moves, the objectives' markers, the reveals and the minimap signals.
    ExpectOnTheGround({{10061, 2200, 54255}, {28061, 2200, 55255}, {41061, 2200, 16255},
                       {65000, 2200, 41000}, {28061, 2200, 66255}, {8061, 2200, 72255},
                       {28000, 600, 57000},  {29000, 2300, 51171}, {42061, 2200, 16255},
                       {27000, 0, 68000},    {28000, 0, 68000},    {39200, 0, 16041},
                       {16000, 0, 4000},     {27000, 0, 71041},    {28000, 0, 50800},
                       {24000, 0, 53000},    {40000, 0, 1500},     {16000, 0, 41000},
                       {26000, 0, 53000},    {45000, 0, 58000},    {41500, 2200, 5000}});
}

// "Дойти до базы" and "Сохранить танки" ("Танки Ивана должны дойти до
// базы") are done in the square of the Russian base: it holds the base's
// buildings and the point the tasks' markers show, and no other unit starts
// in it.
TEST_F(Level09Content, TheBaseTasksSquareHoldsTheBaseAndTheirMarker) {
    ASSERT_NE(MissionRoot, nullptr);
    ExpectSquareHoldsOnly("T_rus_base", "Rus_base", {{41500, 2200, 5000}});
}

TEST_F(Level09Content, TheGroundIsTheSmallCampaignGround) {
    ExpectSmallGeneratedGround();
}

} // namespace
