// The twelfth campaign level's data against its script: every object the
// script names exists in level12's files with the kind the script uses it as,
// every numbered handler is carried by a record, references inside the files
// resolve, the hero and a Shershen start in the column, and everything lies on
// the campaign ground.
#include "Game/Missions/LevelContent.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

class Level12Content : public LevelContent::Fixture {
protected:
    Level12Content() : Fixture("level12") {}
};

TEST_F(Level12Content, FilesParse) {
    ExpectFilesParse();
}

TEST_F(Level12Content, EveryNamedObjectExistsWithItsKind) {
    ASSERT_NE(MissionRoot, nullptr);
    ExpectBound(
        {{"group", {"Rus_main",      "Rus_a",           "Rus_snipers",   "Rus_prisoners",
                    "Rus_civils",    "Rus_mines",       "Chi_post_1",    "Chi_post_12",
                    "Chi_post_23",   "Chi_aa_post_1",   "Chi_aa_post_2", "Chi_aa_post_3",
                    "Chi_tech_hold", "Chi_dragon_1",    "Chi_dragon_2",  "Chi_dragon_3",
                    "Chi_dragon_4",  "Chi_base_tigers", "Chi_base_bmps", "Chi_base_infantry",
                    "Chi_medic_1",   "Chi_medic_2",     "Chi_medic_3",   "Reinforce",
                    "Rus_base"}},
         {"spawn point",
          {"SP_reinforce", "SP_dra_7", "SP_dra_8", "SP_dra_12", "SP_boom", "SP_boom_1", "SP_boom_2",
           "SP_boom_3", "SP_boom_4", "SP_boom_5", "SP_boom_6", "SP_boom_7"}},
         {"trigger", {"T_camp", "T_camp_air", "T_rus_base"}},
         {"event",
          {"E_wall", "E_base", "E_medic_1", "E_medic_2", "E_medic_3", "E_mines", "E_camp",
           "E_dra_up_7", "E_dra_up_8", "E_dra_down_9", "E_dra_down_12"}},
         {"timed event",
          {"ET_inbox", "ET_dragons", "ET_snipers_t", "ET_snipers_t_1", "ET_prisoners", "ET_prof_1",
           "ET_prof_2", "ET_ivan_1", "ET_dra_dis", "ET_cupol", "ET_cup_2", "ET_wall_burin",
           "ET_wall_elena", "ET_chi_attack", "ET_attack_attack", "ET_y", "ET_10sec", "ET_ivan_dead",
           "ET_win"}},
         {"action",
          {"A_run", "A_wall_1", "A_wall_2", "A_dragon_7", "A_dragon_8", "A_dragon_9",
           "A_dragon_12"}},
         {"dead group",
          {"DG_rus_main", "DG_aa_post_1", "DG_aa_post_2", "DG_aa_post_3", "DG_post_1",
           "DG_infantry", "DG_civils", "DG_tigers", "DG_bmps"}}});
    ExpectCameraPaths({"Camera_Path_Start.xml", "Camera_Path_Snipers.xml", "Camera_Path_camp.xml"});
}

TEST_F(Level12Content, EveryHandlerNumberIsCarried) {
    ASSERT_NE(MissionRoot, nullptr);
    ExpectCarried(
        {{"Events", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
         {"DeadGroups", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
         {"EventTimes", {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}}});
}

TEST_F(Level12Content, ReferencesResolveAndTheColumnHoldsItsHeroAndAShershen) {
    ASSERT_NE(MissionRoot, nullptr);
    // The dragons the launches make and the reinforcement come from the script.
    ExpectReferencesResolve({"Chi_dragon_1", "Chi_dragon_2", "Chi_dragon_4", "Reinforce"});
    std::map<std::string, int> column;
    for (const LevelContent::Record& unit : UnitRecords())
        if (unit.Node->GetChildInt("GroupNumber", -1) == 0)
            ++column[unit.Node->GetAttribute("Type", "")];
    EXPECT_EQ(column["RussianIvan"], 1);
    EXPECT_GE(column["RussianShershen"], 1);
}

TEST_F(Level12Content, TimedEventsAreShort) {
    ASSERT_NE(MissionRoot, nullptr);
    ExpectTimedEventsShort();
}

TEST_F(Level12Content, EverythingLiesOnTheGround) {
    ASSERT_NE(MissionRoot, nullptr);
    // Moves, marks, reveals and minimap signals of the script.
    ExpectOnTheGround({{18297, 570, 66602},
                       {19097, 570, 66725},
                       {32061, 1800, 13555},
                       {47700, 2200, 57000},
                       {21000, 0, 62000},
                       {22000, 0, 57000},
                       {44045, 0, 69011},
                       {55045, 0, 40011},
                       {69045, 0, 27011},
                       {33045, 0, 14011},
                       {22045, 0, 62011},
                       {34156, 0, 74023},
                       {35156, 1400, 57023},
                       {32600, 1850, 12800},
                       {32661, 1850, 12055},
                       {22000, 570, 61000}});
}

// The camp's two tasks are done in squares around the camp: "Дойти до
// лагеря" by the column in T_camp, "Вызвать авиацию" by the player's strike
// aimed in T_camp_air. Each holds the point the tasks' markers show and the
// camp's groups the task is about.
TEST_F(Level12Content, TheCampsSquaresHoldTheCampAndItsTasksMarker) {
    ASSERT_NE(MissionRoot, nullptr);
    const struct {
        const char* Square;
        std::vector<std::string> Groups;
    } cases[] = {
        {"T_camp", {"Rus_civils"}},
        {"T_camp_air", {"Rus_civils", "Chi_base_tigers", "Chi_base_bmps", "Chi_base_infantry"}},
    };
    for (const auto& c : cases) {
        TXMLNode* square = nullptr;
        for (const LevelContent::Record& trigger : Section("Triggers"))
            if (trigger.Name == c.Square)
                square = trigger.Node;
        ASSERT_NE(square, nullptr) << c.Square;
        const D3DXVECTOR3 a = square->GetChildVector3("Corner1", 0, 0, 0);
        const D3DXVECTOR3 b = square->GetChildVector3("Corner2", 0, 0, 0);
        const auto holds = [&](const D3DXVECTOR3& p) {
            return p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) &&
                   p.z >= std::min(a.z, b.z) && p.z <= std::max(a.z, b.z);
        };
        EXPECT_TRUE(holds({32061, 1800, 13555})) << c.Square << ": the tasks' marker";
        for (const std::string& name : c.Groups) {
            int number = -1;
            for (const LevelContent::Record& group : Section("Groups"))
                if (group.Name == name)
                    number = group.Node->GetChildInt("Number", -1);
            int inside = 0;
            for (const LevelContent::Record& unit : UnitRecords())
                if (unit.Node->GetChildInt("GroupNumber", -1) == number) {
                    EXPECT_TRUE(holds(unit.Node->GetChildVector3("Position", -1, -1, -1)))
                        << c.Square << ": " << unit.Name;
                    ++inside;
                }
            EXPECT_GE(inside, 1) << c.Square << ": " << name;
        }
    }
}

// "Дойти до базы" is done by Ivan in the square around the Russian base (a
// command centre and a turret on the northern edge) that the task marks.
TEST_F(Level12Content, TheBaseTasksSquareHoldsTheBaseAndItsMarker) {
    ASSERT_NE(MissionRoot, nullptr);
    ExpectSquareHoldsOnly("T_rus_base", "Rus_base", {{37500, 1400, 74500}});
}

TEST_F(Level12Content, TheGroundIsTheSmallCampaignGround) {
    ExpectSmallGeneratedGround();
}

} // namespace
