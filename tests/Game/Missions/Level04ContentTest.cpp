// The fourth campaign level's data against its script: every object the
// script names exists in level04's files with the kind the script uses it as,
// every numbered handler is carried by a record, references inside the files
// resolve, the hero is in the player's main group, and everything lies on the
// campaign ground.
#include "Game/Missions/LevelContent.h"

namespace {

class Level04Content : public LevelContent::Fixture {
protected:
    Level04Content() : Fixture("level04") {}
};

TEST_F(Level04Content, FilesParse) {
    ExpectFilesParse();
}

TEST_F(Level04Content, EveryNamedObjectExistsWithItsKind) {
    ASSERT_NE(MissionRoot, nullptr);
    ExpectBound(
        {{"group",
          {"MainRussian", "MainChinese", "ChineseBase", "ChineseBarracks01", "ChineseBarracks02",
           "HumanBase", "Ivan", "TOS", "Train", "Civilians", "RandAttack"}},
         {"dead group",
          {"ChineseBase", "ChineseBarracks01", "ChineseBarracks02", "Train", "Civilians"}},
         {"spawn point", {"SP_1"}},
         {"event", {"Position01", "Position02", "SaveCivilians", "Civilians"}},
         {"timed event",
          {"Message01", "Message02", "Message03", "Timer", "Timer2", "Task04", "WaveTimer", "Call",
           "Victory", "Lose"}}});
}

TEST_F(Level04Content, EveryHandlerNumberIsCarried) {
    ASSERT_NE(MissionRoot, nullptr);
    ExpectCarried({{"Events", {1, 2, 3, 4}},
                   {"DeadGroups", {1, 2, 3, 4, 5, 6}},
                   {"EventTimes", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}});
}

TEST_F(Level04Content, ReferencesResolveAndTheHeroLeadsTheMainGroup) {
    ASSERT_NE(MissionRoot, nullptr);
    // The dragon waves are made by the script.
    ExpectReferencesResolve({"RandAttack"});
    int heroes = 0;
    for (const LevelContent::Record& unit : UnitRecords())
        if (unit.Node->GetAttribute("Type", "") == "RussianIvan") {
            ++heroes;
            EXPECT_EQ(unit.Node->GetChildInt("GroupNumber", -1), 0) << unit.Name;
        }
    EXPECT_EQ(heroes, 1);
}

TEST_F(Level04Content, TimedEventsAreShort) {
    ASSERT_NE(MissionRoot, nullptr);
    ExpectTimedEventsShort();
}

TEST_F(Level04Content, EverythingLiesOnTheGround) {
    ASSERT_NE(MissionRoot, nullptr);
    // The objectives' markers and the minimap signals.
    ExpectOnTheGround({{19770, 400, 19580},
                       {30300, 400, 19520},
                       {29748, 400, 69775},
                       {63175, 400, 56037},
                       {14462, 400, 8914}});
}

TEST_F(Level04Content, TheGroundIsTheSmallCampaignGround) {
    ExpectSmallGeneratedGround();
}

} // namespace
