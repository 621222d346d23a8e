// The seventh campaign level's data against its script: every object the
// script names exists in level07's files with the kind the script uses it as,
// the five control points are neutral bunkers, every numbered handler is
// carried by a record, references inside the files resolve, the hero is in
// the player's force, the countdown gives time to walk from point to point,
// and everything lies on the campaign ground.
#include "Game/Missions/LevelContent.h"

#include <cmath>
#include <map>
#include <string>

namespace {

class Level07Content : public LevelContent::Fixture {
protected:
    Level07Content() : Fixture("level07") {}
};

TEST_F(Level07Content, FilesParse) {
    ExpectFilesParse();
}

TEST_F(Level07Content, EveryNamedObjectExistsWithItsKind) {
    ASSERT_NE(MissionRoot, nullptr);
    ExpectBound(
        {{"group",
          {"MainRussian", "MainChinese", "BTR1", "BTR2", "BridgeSecurity01", "Bridge01Def",
           "ChineseQorr", "FirstAttack", "HelpGroup01", "Scene01AttackGroup01",
           "Scene01AttackGroup02", "Scene01DefGroup01", "Scene01TimeGhost", "Scene02TimeGhost",
           "Scene01AfterGhost", "ChCycled", "RuCycled"}},
         {"dead group",
          {"BridgeSecurity01", "ChineseQorr", "Scene01DefGroup01", "Scene01TimeGhost",
           "Scene02TimeGhost", "MainRussian"}},
         {"event",
          {"TwoGreatQorrObj", "Scene01", "Trap01", "Trap02", "Trap03", "Trap04", "Trap05"}},
         {"timed event",
          {"LoadToTransport", "UnloadFromTransport", "Message01", "Message02", "ThirdObjective",
           "FirstObjective", "AddHelp01", "ObjTwoGreatQorr", "CycledAttack", "FinalMessage",
           "Victory", "Lose"}},
         {"action", {"TigrPatrol01", "TigrPatrol02", "TigrPatrol03", "BTR1move", "BTR2move"}},
         {"spawn point", {"SP_CH_01", "SP_RU_01"}},
         {"bunker", {"Bunker01", "Bunker02", "Bunker03", "Bunker04", "Bunker05"}}});
    ExpectCameraPaths({"Camera_Path01.xml"});
}

TEST_F(Level07Content, TheControlPointsAreNeutralAndTheOnlyOnes) {
    ASSERT_NE(UnitsRoot, nullptr);
    int bunkers = 0;
    for (const LevelContent::Record& unit : UnitRecords())
        if (unit.Node->GetAttribute("Type", "") == "NeutralBunker") {
            ++bunkers;
            EXPECT_EQ(unit.Node->GetChildInt("PlayerNumber", 0), -1) << unit.Name;
        }
    // Victory counts every bunker on the map: none may stand apart.
    EXPECT_EQ(bunkers, 5);
}

TEST_F(Level07Content, EveryHandlerNumberIsCarried) {
    ASSERT_NE(MissionRoot, nullptr);
    ExpectCarried({{"Events", {1, 2, 3, 4, 5, 6, 7}},
                   {"DeadGroups", {1, 2, 3, 4, 5, 6, 7}},
                   {"EventTimes", {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12}}});
}

TEST_F(Level07Content, ReferencesResolveAndTheHeroLeadsTheForce) {
    ASSERT_NE(MissionRoot, nullptr);
    ExpectReferencesResolve({"ChCycled", "RuCycled"});
    int heroes = 0;
    for (const LevelContent::Record& unit : UnitRecords())
        if (unit.Node->GetAttribute("Type", "") == "RussianIvan") {
            ++heroes;
            EXPECT_EQ(unit.Node->GetChildInt("GroupNumber", -1), 0) << unit.Name;
        }
    EXPECT_EQ(heroes, 1);
}

TEST_F(Level07Content, TimedEventsAreShort) {
    ASSERT_NE(MissionRoot, nullptr);
    ExpectTimedEventsShort({"FirstObjective"});
}

// Each capture restarts the countdown for the next point: a rifleman who took
// one point walks to the next before it runs out, with a minute to spare for
// the fights on the way.
TEST_F(Level07Content, TheCountdownLetsARiflemanWalkFromPointToPoint) {
    ASSERT_NE(MissionRoot, nullptr);
    ASSERT_NE(UnitsRoot, nullptr);
    constexpr float RiflemanSpeed = 140.0f; // Rus_Rifleman's velocity, units a second
    float countdown = 0.0f;
    for (const LevelContent::Record& timed : Section("EventTimes"))
        if (timed.Name == "FirstObjective")
            countdown = timed.Node->GetChildFloat("TimeEvent", -1.0f);
    std::map<std::string, D3DXVECTOR3> points;
    for (const LevelContent::Record& unit : UnitRecords())
        if (unit.Node->GetAttribute("Type", "") == "NeutralBunker")
            points[unit.Name] = unit.Node->GetChildVector3("Position", -1, -1, -1);
    ASSERT_EQ(points.size(), 5u);
    for (int k = 1; k < 5; ++k) {
        const D3DXVECTOR3 from = points["Bunker0" + std::to_string(k)];
        const D3DXVECTOR3 to = points["Bunker0" + std::to_string(k + 1)];
        const float walk = std::hypot(to.x - from.x, to.z - from.z) / RiflemanSpeed;
        EXPECT_LE(walk + 60.0f, countdown) << "Bunker0" << k << " to Bunker0" << k + 1;
    }
}

TEST_F(Level07Content, EverythingLiesOnTheGround) {
    ASSERT_NE(MissionRoot, nullptr);
    ExpectOnTheGround({{15697, 800, 15886}, {31966, 800, 27344}, {46145, 800, 6853},
                       {68713, 800, 24570}, {61467, 800, 46195}, {3576, 492, 60122},
                       {17456, 600, 60137}, {19950, 462, 53020}, {16800, 400, 15108},
                       {16300, 400, 17708}, {32000, 400, 42300}, {29700, 400, 41880},
                       {42913, 400, 8119},  {25290, 400, 12220}, {27690, 400, 12850},
                       {42742, 400, 15430}, {23600, 500, 39800}, {12950, 6360, 13900},
                       {58580, 400, 44800}, {3851, 600, 8133},   {73654, 500, 35276}});
}

TEST_F(Level07Content, TheGroundIsTheSmallCampaignGround) {
    ExpectSmallGeneratedGround();
}

} // namespace
