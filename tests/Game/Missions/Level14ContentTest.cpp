// The last campaign level's data against its script: every object the script
// names exists in level14's files with the kind the script uses it as, every
// numbered handler is carried by a record, references inside the files
// resolve, the general's group starts empty, and everything lies on the
// campaign ground.
#include "Game/Missions/LevelContent.h"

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
