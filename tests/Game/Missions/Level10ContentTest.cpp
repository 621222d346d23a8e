// The tenth campaign level's data against its script: every object the
// script names exists in level10's files with the kind the script uses it as,
// every numbered handler is carried by a record, references inside the files
// resolve, the control points are neutral bunkers, the helipad yard can make
// the flame tanks the script orders, and everything lies on the campaign
// ground.
#include "Game/Missions/LevelContent.h"

#include <cmath>

namespace {

class Level10Content : public LevelContent::Fixture {
protected:
    Level10Content() : Fixture("level10") {}
};

TEST_F(Level10Content, FilesParse) {
    ExpectFilesParse();
}

TEST_F(Level10Content, EveryNamedObjectExistsWithItsKind) {
    ASSERT_NE(MissionRoot, nullptr);
    ExpectBound({{"group",
                  {"MainRussian", "MainChinese", "RussianBase", "ChineseBase", "ChineseFactory",
                   "ChineseHelipad", "FactoryFrom", "HelipadFrom", "ConqBunker_01"}},
                 {"dead group", {"RussianBase", "ChineseBase", "ChineseFactory", "ChineseHelipad"}},
                 {"timed event",
                  {"Message02", "Cycle5min", "Secondary", "Message02_2", "SayDestroy",
                   "Message02_3", "Message03", "Message04", "Victory", "Lose"}},
                 {"bunker", {"Bunker_01", "Bunker_02", "Bunker_03", "Bunker_04", "Bunker_05"}},
                 {"building", {"ChineseHelipad"}}});
    ExpectProduces({{"ChineseHelipad", "ChineseFlametank"}});
}

TEST_F(Level10Content, EveryHandlerNumberIsCarried) {
    ASSERT_NE(MissionRoot, nullptr);
    ExpectCarried(
        {{"DeadGroups", {1, 2, 3, 4, 5}}, {"EventTimes", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}});
}

TEST_F(Level10Content, ReferencesResolveAndTheGarrisonIsInfantry) {
    ASSERT_NE(MissionRoot, nullptr);
    // The helipad's flame tanks fill their group.
    ExpectReferencesResolve({"HelipadFrom"});
    int garrison = 0;
    for (const LevelContent::Record& unit : UnitRecords())
        if (unit.Node->GetChildInt("GroupNumber", -1) == 8) {
            ++garrison;
            EXPECT_EQ(unit.Node->GetAttribute("Type", ""), "ChineseInfantry") << unit.Name;
        }
    EXPECT_GT(garrison, 0);
}

TEST_F(Level10Content, TimedEventsAreShort) {
    ASSERT_NE(MissionRoot, nullptr);
    ExpectTimedEventsShort();
}

TEST_F(Level10Content, EverythingLiesOnTheGround) {
    ASSERT_NE(MissionRoot, nullptr);
    ExpectOnTheGround({});
}

// The tasks' markers stand on what the tasks name: the five control points,
// the base's command centre and barracks, the factory, and the helipad yard's
// foundry and aerie.
TEST_F(Level10Content, TheTasksMarkersStandOnWhatTheyName) {
    ASSERT_NE(MissionRoot, nullptr);
    const struct {
        const char* Unit;
        float X, Z;
    } marks[] = {{"Bunker_01", 55000, 55000},      {"Bunker_02", 25000, 50000},
                 {"Bunker_03", 50000, 25000},      {"Bunker_04", 30000, 30000},
                 {"Bunker_05", 40000, 44000},      {"ChineseBase_1", 70000, 70000},
                 {"ChineseBase_2", 74000, 66000},  {"ChineseFactory", 62000, 73000},
                 {"ChineseHelipad", 73000, 60000}, {"ChineseAerie", 75000, 56000}};
    for (const auto& mark : marks) {
        bool found = false;
        for (const LevelContent::Record& unit : UnitRecords())
            if (unit.Name == mark.Unit) {
                found = true;
                const D3DXVECTOR3 at = unit.Node->GetChildVector3("Position", -1, -1, -1);
                EXPECT_LT(std::hypot(at.x - mark.X, at.z - mark.Z), 300.0f) << mark.Unit;
            }
        EXPECT_TRUE(found) << mark.Unit;
    }
}

TEST_F(Level10Content, TheGroundIsTheSmallCampaignGround) {
    ExpectSmallGeneratedGround();
}

} // namespace
