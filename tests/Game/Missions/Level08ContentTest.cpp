// The eighth campaign level's data against its script: every object the
// script names exists in level08's files with the kind the script uses it as,
// every numbered handler is carried by a record, references inside the files
// resolve, the hero is in the player's force, the hidden base is the
// player's to take over, and everything lies on the campaign ground.
#include "Game/Missions/LevelContent.h"

namespace {

class Level08Content : public LevelContent::Fixture {
protected:
    Level08Content() : Fixture("level08") {}
};

TEST_F(Level08Content, FilesParse) {
    ExpectFilesParse();
}

TEST_F(Level08Content, EveryNamedObjectExistsWithItsKind) {
    ASSERT_NE(MissionRoot, nullptr);
    ExpectBound({{"group",
                  {"Main_Russian", "Main_Chinese", "Blockpost_1", "Blockpost_2", "Blockpost_3",
                   "Chi_lab_1", "Chi_lab_2", "Chi_lab_3", "Hidden_base", "Hidden_base_comm",
                   "Chi_pvo", "Chi_inf_pvo", "Chi_base", "Transport_1", "Transport_2"}},
                 {"event",
                  {"E_hidden", "E_60_1", "E_escape", "E_60", "E_60_lab_1", "E_60_lab_2",
                   "E_60_lab_3", "E_power"}},
                 {"timed event",
                  {"ET_60_re", "ETF_satellite", "ETF_control", "ET_60_d", "ETF_cam_base_2",
                   "ET_shields", "ET_info", "ET_pp", "ET_pp_sys", "ET_remains", "ETF_blockpost",
                   "ET_ivan_dead", "ET_army_re", "ET_ok", "ET_glai", "ET_ok_1", "ET_escape"}},
                 {"action",
                  {"A_patrol_1", "A_patrol_2", "A_patrol_3", "A_escape", "A_army", "A_army_1",
                   "A_army_2", "A_army_3"}},
                 {"dead group",
                  {"DG_laboratory_1", "DG_laboratory_2", "DG_laboratory_3", "DG_blockpost_1",
                   "DG_loose", "DG_transport_1", "DG_transport_2"}}});
    ExpectCameraPaths({"Camera_Path_Start.xml", "Camera_Path_Base.xml", "Camera_Path_Post_1.xml"});
}

TEST_F(Level08Content, EveryHandlerNumberIsCarried) {
    ASSERT_NE(MissionRoot, nullptr);
    ExpectCarried({{"Events", {1, 2, 3, 4, 5, 6, 7}},
                   {"DeadGroups", {1, 2, 3, 5, 6, 7, 8}},
                   {"EventTimes", {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}}});
}

TEST_F(Level08Content, ReferencesResolveTheHeroLeadsAndTheHiddenBaseIsRussian) {
    ASSERT_NE(MissionRoot, nullptr);
    ExpectReferencesResolve({});
    std::map<int, std::string> groups;
    for (const LevelContent::Record& group : Section("Groups"))
        groups[group.Node->GetChildInt("Number", -1)] = group.Name;
    int heroes = 0;
    for (const LevelContent::Record& unit : UnitRecords()) {
        const std::string group = groups[unit.Node->GetChildInt("GroupNumber", -1)];
        if (unit.Node->GetAttribute("Type", "") == "RussianIvan") {
            ++heroes;
            EXPECT_EQ(group, "Main_Russian") << unit.Name;
        }
        // The base joins the player's force, which takes only its own units.
        if (group == "Hidden_base" || group == "Hidden_base_comm" || group == "Main_Russian") {
            EXPECT_EQ(unit.Node->GetChildInt("PlayerNumber", -1), 0) << unit.Name;
        }
    }
    EXPECT_EQ(heroes, 1);
}

TEST_F(Level08Content, TimedEventsAreShort) {
    ASSERT_NE(MissionRoot, nullptr);
    ExpectTimedEventsShort();
}

TEST_F(Level08Content, EverythingLiesOnTheGround) {
    ASSERT_NE(MissionRoot, nullptr);
    ExpectOnTheGround(
        {{49900, 0, 56300},    {10800, 1200, 4455},  {7671, 7360, 29738},  {9571, 7360, 29538},
         {32000, 6200, 55000}, {64000, 6200, 58000}, {48000, 5100, 37000}, {24045, 0, 68011},
         {31171, 6860, 52738}, {10000, 9500, 28738}, {67171, 6860, 54738}, {12271, 9500, 33738},
         {12271, 9500, 30738}, {51071, 6860, 33573}, {38071, 6360, 8738},  {38071, 6360, 11038},
         {43071, 6360, 10038}, {6771, 7360, 31738},  {10771, 7360, 28738}, {39045, 0, 11011},
         {50045, 0, 73011},    {11400, 0, 28000},    {45000, 0, 34000},    {32000, 0, 70000},
         {10000, 0, 29900},    {32000, 0, 56000},    {64000, 0, 58000},    {48000, 0, 38000}});
}

TEST_F(Level08Content, TheGroundIsTheSmallCampaignGround) {
    ExpectSmallGeneratedGround();
}

} // namespace
