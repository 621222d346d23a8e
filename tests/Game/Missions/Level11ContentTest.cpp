// The eleventh campaign level's data against its script: every object the
// script names exists in level11's files with the kind the script uses it as,
// every numbered handler is carried by a record, references inside the files
// resolve, the hero leads the main force, and everything lies on the campaign
// ground.
#include "Game/Missions/LevelContent.h"

namespace {

class Level11Content : public LevelContent::Fixture {
protected:
    Level11Content() : Fixture("level11") {}
};

TEST_F(Level11Content, FilesParse) {
    ExpectFilesParse();
}

TEST_F(Level11Content, EveryNamedObjectExistsWithItsKind) {
    ASSERT_NE(MissionRoot, nullptr);
    ExpectBound(
        {{"group",
          {"Rus_main",     "First_transport", "Transport",      "Neutral_1",   "Neutral_2",
           "Chi_plane_1",  "Guard_1",         "Guard_2",        "Chi_factory", "Chi_hold_1",
           "Chi_hold_2",   "Chi_antelope",    "Chi_CC",         "Dragons",     "Plane_def",
           "Plane_vesk",   "General_vesk",    "General_vesk_1", "Chi_base",    "Rus_CC",
           "Chi_fighters", "Chi_factories"}},
         {"spawn point", {"SP_reinforce", "SP_boom", "SP_boom_1", "SP_boom_2"}},
         {"trigger", {"T_rus_base"}},
         {"bunker", {"Depot_1", "Depot_2", "Depot_3", "Depot_4", "Depot_5"}},
         {"event",
          {"E_antelope_1", "E_antelope_2", "E_gotcha", "E_first", "E_in", "E_retreat", "E_escape",
           "E_road"}},
         {"timed event",
          {"ET_tiger_a", "ET_cc_task", "ET_run", "ET_burin_vesk", "ET_ivan_vesk", "ET_vesk_sit",
           "ET_vesk_dis", "ET_capture", "ET_use_tech", "ET_ivan_dead", "ET_bombs", "ET_10sec"}},
         {"action",
          {"A_patrol_1", "A_patrol_2", "A_patrol_3", "A_patrol_4", "A_patrol_5", "A_tiger_1",
           "A_escape", "A_plane", "A_fighters"}},
         {"dead group",
          {"DG_blockpost_1", "DG_plane_5", "DG_rus", "DG_CC", "DG_bmp", "DG_plane",
           "DG_barrier"}}});
    ExpectCameraPaths({"Camera_Path.xml", "Camera_Path_vesk.xml"});
}

TEST_F(Level11Content, EveryHandlerNumberIsCarried) {
    ASSERT_NE(MissionRoot, nullptr);
    ExpectCarried({{"Events", {1, 2, 3, 4, 5, 6, 7, 8}},
                   {"DeadGroups", {1, 2, 3, 4, 5, 6, 7}},
                   {"EventTimes", {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12}}});
}

TEST_F(Level11Content, ReferencesResolveAndTheHeroLeadsTheMainForce) {
    ASSERT_NE(MissionRoot, nullptr);
    // The fighters come from the computer player.
    ExpectReferencesResolve({"Chi_fighters"});
    int heroes = 0, riflemen = 0;
    for (const LevelContent::Record& unit : UnitRecords()) {
        const std::string type = unit.Node->GetAttribute("Type", "");
        const int group = unit.Node->GetChildInt("GroupNumber", -1);
        if (type == "RussianIvan") {
            ++heroes;
            EXPECT_EQ(group, 0) << unit.Name;
        }
        riflemen += type == "RussianInfantry" && group == 0;
    }
    EXPECT_EQ(heroes, 1);
    EXPECT_GT(riflemen, 0) << "no reinforcement at the first update";
}

// "Дойти до базы" is done by Ivan in the square around the Russian base
// (its command centre) that the task marks.
TEST_F(Level11Content, TheBaseTasksSquareHoldsTheBaseAndItsMarker) {
    ASSERT_NE(MissionRoot, nullptr);
    ExpectSquareHoldsOnly("T_rus_base", "Rus_CC", {{24000, 1400, 64000}});
}

// "Захватить склады" marks five depots and is done once the player holds
// them all: empty bunkers of nobody's, each where its marker points, which
// the first rifleman to enter takes.
TEST_F(Level11Content, TheDepotsAreEmptyBunkersOfNobodysWhereTheirMarkersPoint) {
    ASSERT_NE(MissionRoot, nullptr);
    const struct {
        const char* Name;
        float X, Z;
    } depots[] = {{"Depot_1", 9300, 18600},
                  {"Depot_2", 8600, 48000},
                  {"Depot_3", 8000, 36000},
                  {"Depot_4", 8000, 27000},
                  {"Depot_5", 8700, 10600}};
    for (const auto& depot : depots) {
        TXMLNode* found = nullptr;
        for (const LevelContent::Record& unit : UnitRecords())
            if (unit.Node->GetChildAttribute("BuildingName", "Name", "") == depot.Name)
                found = unit.Node;
        ASSERT_NE(found, nullptr) << depot.Name;
        EXPECT_EQ(found->GetAttribute("Type", ""), "NeutralBunker") << depot.Name;
        EXPECT_EQ(found->GetChildInt("PlayerNumber", 0), -1) << depot.Name;
        EXPECT_EQ(found->GetChildInt("GroupNumber", -1), -1) << depot.Name;
        const D3DXVECTOR3 at = found->GetChildVector3("Position", -1, -1, -1);
        EXPECT_EQ(at.x, depot.X) << depot.Name;
        EXPECT_EQ(at.z, depot.Z) << depot.Name;
    }
}

TEST_F(Level11Content, TimedEventsAreShort) {
    ASSERT_NE(MissionRoot, nullptr);
    ExpectTimedEventsShort();
}

TEST_F(Level11Content, EverythingLiesOnTheGround) {
    ASSERT_NE(MissionRoot, nullptr);
    ExpectOnTheGround({{15700, 640, 69200},
                       {32661, 1400, 53395},
                       {30671, 1400, 51738},
                       {30045, 2200, 52011},
                       {53900, 1400, 5100},
                       {55900, 1400, 4700},
                       {13156, 600, 56023},
                       {27156, 0, 74023},
                       {9300, 0, 18600},
                       {8600, 0, 48000},
                       {8000, 0, 36000},
                       {8000, 0, 27000},
                       {8700, 0, 10600},
                       {56000, 0, 4700},
                       {55000, 0, 4900},
                       {52000, 0, 42000},
                       {52000, 0, 32000},
                       {14000, 0, 44000}});
}

TEST_F(Level11Content, TheGroundIsTheSmallCampaignGround) {
    ExpectSmallGeneratedGround();
}

} // namespace
