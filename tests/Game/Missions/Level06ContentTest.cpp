// The sixth campaign level's data against its script: every object the script
// names exists in level06's files with the kind the script uses it as, every
// numbered handler is carried by a record, references inside the files
// resolve, each civilian group has its transport, and everything lies on the
// campaign ground.
#include "Game/Missions/LevelContent.h"

namespace {

class Level06Content : public LevelContent::Fixture {
protected:
    Level06Content() : Fixture("level06") {}
};

TEST_F(Level06Content, FilesParse) {
    ExpectFilesParse();
}

TEST_F(Level06Content, EveryNamedObjectExistsWithItsKind) {
    ASSERT_NE(MissionRoot, nullptr);
    ExpectBound(
        {{"group",
          {"Main_Russian", "Main_Chinese", "ChInvaders", "Arhangels", "Civilian01", "Civilian02",
           "Civilian03", "SavingBMP01", "SavingBMP02", "SavingBMP03", "SavingGroup", "Base",
           "ChOnBase", "HelipadChinese", "HelipadSecurity"}},
         {"dead group",
          {"Main_Chinese", "Civilian01", "Civilian02", "Civilian03", "HelipadSecurity"}},
         {"event",
          {"SaveCivilian01", "SaveCivilian02", "SaveCivilian03", "Save01", "Save02", "Save03"}},
         {"timed event",
          {"StartMessage", "Dialog_1_1", "Dialog_1_2", "Dialog_1_3", "Dialog_1_4", "Dialog_2_1",
           "Dialog_3_1", "TaskMessage", "Task03", "Win", "Lose"}},
         {"action", {"PatrolTurtle01", "PatrolTurtle02", "PatrolInf01"}}});
}

TEST_F(Level06Content, EveryHandlerNumberIsCarried) {
    ASSERT_NE(MissionRoot, nullptr);
    ExpectCarried({{"Events", {1, 2, 3, 4, 5, 6, 7}},
                   {"DeadGroups", {1, 2, 3, 4}},
                   {"EventTimes", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}});
}

TEST_F(Level06Content, ReferencesResolveAndEachTransportCarries) {
    ASSERT_NE(MissionRoot, nullptr);
    ExpectReferencesResolve({});
    std::map<int, std::string> names;
    for (const LevelContent::Record& group : Section("Groups"))
        names[group.Node->GetChildInt("Number", -1)] = group.Name;
    std::map<std::string, std::set<std::string>> types;
    for (const LevelContent::Record& unit : UnitRecords())
        types[names[unit.Node->GetChildInt("GroupNumber", -1)]].insert(
            unit.Node->GetAttribute("Type", ""));
    for (const char* transport : {"SavingBMP01", "SavingBMP02", "SavingBMP03"})
        EXPECT_EQ(types[transport], std::set<std::string>{"RussianBMP"}) << transport;
    for (const char* civilians : {"Civilian01", "Civilian02", "Civilian03"})
        EXPECT_EQ(types[civilians], std::set<std::string>{"RussianCivil"}) << civilians;
    EXPECT_EQ(types["Main_Russian"].count("RussianIvan"), 1u);
    EXPECT_EQ(types["HelipadChinese"], std::set<std::string>{"ChineseHelipad"});
}

TEST_F(Level06Content, TimedEventsAreShort) {
    ASSERT_NE(MissionRoot, nullptr);
    ExpectTimedEventsShort();
}

TEST_F(Level06Content, EverythingLiesOnTheGround) {
    ASSERT_NE(MissionRoot, nullptr);
    ExpectOnTheGround({{17483, 0, 63534},
                       {34264, 400, 28301},
                       {30300, 600, 58000},
                       {44300, 600, 70000},
                       {26300, 600, 44000},
                       {66350, 600, 62500}});
}

// "Спасти мирных жителей" marks each village where its people wait (the
// square that finds them holds them and the marker) and the transports (the
// point lies in each group's boarding square).
TEST_F(Level06Content, TheRescueMarkersPointAtThePeopleAndTheTransports) {
    ASSERT_NE(MissionRoot, nullptr);
    ExpectSquareHoldsOnly("T_Civilian01", "Civilian01", {{30300, 600, 58000}});
    ExpectSquareHoldsOnly("T_Civilian02", "Civilian02", {{44300, 600, 70000}});
    ExpectSquareHoldsOnly("T_Civilian03", "Civilian03", {{26300, 600, 44000}});
    for (const LevelContent::Record& trigger : Section("Triggers")) {
        if (trigger.Name.rfind("T_BMP", 0) != 0)
            continue;
        const D3DXVECTOR3 a = trigger.Node->GetChildVector3("Corner1", 0, 0, 0);
        const D3DXVECTOR3 b = trigger.Node->GetChildVector3("Corner2", 0, 0, 0);
        EXPECT_TRUE(17483 >= std::min(a.x, b.x) && 17483 <= std::max(a.x, b.x) &&
                    63534 >= std::min(a.z, b.z) && 63534 <= std::max(a.z, b.z))
            << trigger.Name;
    }
}

TEST_F(Level06Content, TheGroundIsTheSmallCampaignGround) {
    ExpectSmallGeneratedGround();
}

} // namespace
