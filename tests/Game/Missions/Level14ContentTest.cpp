// The last campaign level's data against its script: every object the script
// names exists in level14's files with the kind the script uses it as, every
// numbered handler is carried by a record, references inside the files
// resolve, the general's group starts empty, and everything lies on the
// campaign ground.
#include "Game/Missions/LevelContent.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

class Level14Content : public LevelContent::Fixture {
protected:
    Level14Content() : Fixture("level14") {}
};

TEST_F(Level14Content, FilesParse) {
    ExpectFilesParse();
}

TEST_F(Level14Content, EveryNamedObjectExistsWithItsKind) {
    ASSERT_NE(MissionRoot, nullptr);
    ExpectBound(
        {{"group", {"MainRussian",  "RussianBase", "MainChinese", "ChBase01",    "ChBase02",
                    "ChBase03",     "BMP01",       "Shershen",    "Kolona01",    "Infantry",
                    "Vesk_factory", "Vesk_b_1",    "Vesk_b_2",    "Vesk_b_3",    "Vesk_b_4",
                    "Vesk_cc",      "Vesk_PS",     "Vesk",        "Vesk_clones", "Vesk_clones1"}},
         {"spawn point", {"SP_clones"}},
         {"event", {"E_factory"}},
         {"timed event",
          {"ET_shields", "ET_clones", "ET_message_vesk", "Unloading", "Message01", "Message02",
           "FinalMessage01", "FinalMessage02", "Lose"}},
         {"action", {"BMP01", "Shershen", "Kolona01", "Infantry"}},
         {"dead group",
          {"ChBase01", "ChBase02", "ChBase03", "RussianBase", "DG_b_1", "DG_b_2", "DG_b_3",
           "DG_b_4", "DG_cc_vesk", "DG_vesk"}}});
    ExpectCameraPaths({"Camera_Path01.xml"});
}

TEST_F(Level14Content, EveryHandlerNumberIsCarried) {
    ASSERT_NE(MissionRoot, nullptr);
    ExpectCarried({{"Events", {1}},
                   {"DeadGroups", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
                   {"EventTimes", {1, 2, 3, 4, 5, 6, 7, 8, 9}}});
}

TEST_F(Level14Content, ReferencesResolveAndTheGeneralsGroupStartsEmpty) {
    ASSERT_NE(MissionRoot, nullptr);
    ExpectReferencesResolve({"Vesk", "Vesk_clones", "Vesk_clones1"});
    int vesk = -1;
    for (const LevelContent::Record& group : Section("Groups"))
        if (group.Name == "Vesk")
            vesk = group.Node->GetChildInt("Number", -1);
    ASSERT_GE(vesk, 0);
    for (const LevelContent::Record& unit : UnitRecords())
        EXPECT_NE(unit.Node->GetChildInt("GroupNumber", -1), vesk) << unit.Name;
    // The watcher of the general is the one of function 10, on "Vesk" alone.
    for (const LevelContent::Record& watcher : Section("DeadGroups"))
        if (watcher.Name == "DG_vesk") {
            EXPECT_EQ(watcher.Node->GetChildInt("Function", 0), 10);
            EXPECT_EQ(watcher.Node->GetChildInt("Active", 1), 0);
        }
}

// The final phase starts where "Разрушить базы" sends the player: the square
// of event 1 holds the factory base its third marker shows, the ground 4,000
// round it every way (a force firing at the factory stands there; the run
// test measures it by the factory and the army), and the general's two
// riflemen who wait there; no other unit stands in it.
TEST_F(Level14Content, TheFactorysSquareTakesAForceAttackingTheMarkedFactoryBase) {
    ASSERT_NE(MissionRoot, nullptr);
    TXMLNode* square = nullptr;
    for (const LevelContent::Record& record : Section("Triggers"))
        if (record.Name == "T_factory")
            square = record.Node;
    ASSERT_NE(square, nullptr);
    const D3DXVECTOR3 a = square->GetChildVector3("Corner1", 0, 0, 0);
    const D3DXVECTOR3 b = square->GetChildVector3("Corner2", 0, 0, 0);
    const auto holds = [&](float x, float z) {
        return x >= std::min(a.x, b.x) && x <= std::max(a.x, b.x) && z >= std::min(a.z, b.z) &&
               z <= std::max(a.z, b.z);
    };
    // The factory base's marker.
    constexpr float MarkX = 30000, MarkZ = 14000, Reach = 4000;
    for (int step = 0; step < 8; ++step) {
        const float angle = float(step) * 3.14159265f / 4.0f;
        const float x = MarkX + Reach * std::cos(angle), z = MarkZ + Reach * std::sin(angle);
        EXPECT_TRUE(holds(x, z)) << x << "," << z;
    }
    std::map<std::string, int> numbers;
    for (const LevelContent::Record& group : Section("Groups"))
        numbers[group.Name] = group.Node->GetChildInt("Number", -1);
    std::vector<std::string> inside;
    for (const LevelContent::Record& unit : UnitRecords()) {
        const D3DXVECTOR3 at = unit.Node->GetChildVector3("Position", -1, -1, -1);
        const int group = unit.Node->GetChildInt("GroupNumber", -1);
        if (group == numbers["ChBase03"]) {
            EXPECT_LT(std::hypot(at.x - MarkX, at.z - MarkZ), 100.0f) << unit.Name;
        }
        if (holds(at.x, at.z))
            inside.push_back(unit.Name);
    }
    EXPECT_EQ(inside, (std::vector<std::string>{"ChBase03_1", "Vesk_factory_1", "Vesk_factory_2"}));
}

TEST_F(Level14Content, TimedEventsAreShort) {
    ASSERT_NE(MissionRoot, nullptr);
    ExpectTimedEventsShort();
}

TEST_F(Level14Content, EverythingLiesOnTheGround) {
    ASSERT_NE(MissionRoot, nullptr);
    ExpectOnTheGround(
        {{61000, 300, 36000}, {12767, 320, 31219}, {28400, 270, 29400}, {26150, 215, 25830}});
}

TEST_F(Level14Content, TheGroundIsTheSmallCampaignGround) {
    ExpectSmallGeneratedGround();
}

} // namespace
