// The missions' group, order and count commands: what each reports when its
// object is missing, and what the commands do to groups and units.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Game/Simulation/Script/ScriptWorld.h"
#include "App/Shell/BL_MatchEventsShown.h"
#include "Simulation/Core/BL_MatchEvents.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Match/BL_Player.h"
#include "Units/Factions/BL_RussianMine.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"
#include "AI/BL_Brain.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/HUD/BL_HUDInterface.h"
#include "Presentation/Camera/BL_Camera.h"
#include "World/Effects/BL_Animator.h"

namespace {

using ScriptWorld::Fixture;
using UnitWorld::Fatal;

// Checks the mission commands for groups, orders and counts by calling them on a small world and
// reading what they leave behind. One table-driven test covers calls whose object is missing and
// compares fatal messages, main log, game log and answer; the others build groups and inspect
// units, network messages, camera jumps or HUD lines. Much of the state is shared and global: the
// fatal list, the logs, the packet pools and the match events keep earlier entries, so a test
// empties them just before the call it measures. Cameras and brains put into shared objects are
// taken out again before the test ends.
class ScriptCommandsTest : public Fixture {};

// One row of the table: a call on something that does not exist, and all the traces it must leave.
struct MissingCase {
    const char* Command;
    // Commands without a result are wrapped to return 0, so one signature serves all rows.
    std::function<int()> Call;
    // Compared as a whole list, so the text, the title, the number of messages and their order all
    // count.
    std::vector<Fatal> Fatals;
    // A part of the line is enough. An empty string is a check too: no line with "BLScript" may
    // then appear.
    const char* MainLogLine; // "" for none
    // Read only for rows that list a fatal message; in the others false has no effect.
    bool Logged;             // the fatal text reaches the game log
    int Answer;
};

TEST_F(ScriptCommandsTest, AMissingObjectIsReportedInTheCommandsOwnForm) {
    using namespace BLScript;
    // The texts are matched letter for letter, and some carry another command's name: the pick-up,
    // put-aboard and unload commands all report as GroupToTransport. Searching for a message
    // therefore does not always lead to the command that was called.
    const std::vector<MissingCase> cases = {
        {"DeleteGroup",
         [] {
             DeleteGroup("X");
             return 0;
         },
         {},
         "Group for delete with name X not found",
         false,
         0},
        {"GroupAttackGroup",
         [] {
             // Both groups are looked up before the command gives up, so two missing groups give
             // two messages, the attacker's first.
             GroupAttackGroup("X", "Y");
             return 0;
         },
         {{"BLScript::GroupAttackGroup, Group <X> not exist!", "Error"},
          {"BLScript::GroupAttackGroup, Group <Y> not exist!", "Error"}},
         "",
         true,
         0},
        {"GroupAttackPoint",
         [] {
             GroupAttackPoint("X", {}, true);
             return 0;
         },
         {{"BLScript::GroupAttackPoint, Group <X> not exist!", "Error"}},
         "",
         true,
         0},
        {"GroupHold",
         [] {
             GroupHold("X");
             return 0;
         },
         {{"BLScript::GroupHold, Group <X> not exist!", "Error"}},
         "",
         true,
         0},
        {"PlaceGroupToPoint",
         [] {
             PlaceGroupToPoint("X", {});
             return 0;
         },
         {{"BLScript::PlaceGroupToPoint, Group <X> not exist!", "Error"}},
         "",
         true,
         0},
        {"PlaceGroupToSpawnPoint",
         [] {
             // The group and the spawn point are checked independently, and each missing one is
             // reported.
             PlaceGroupToSpawnPoint("X", "P");
             return 0;
         },
         {{"BLScript::PlaceGroupToSpawnPoint, Group <X> not exist!", "Error"},
          {"BLScript::PlaceGroupToSpawnPoint, SpawnPoint <P> not exist!", "Error"}},
         "",
         true,
         0},
        {"GroupKill",
         [] {
             // This message differs from its neighbours in two ways: its title is written in lower
             // case, and it does not reach the game log.
             GroupKill("X");
             return 0;
         },
         {{"BLScript::GroupKill, Group <X> not found!!!", "error"}},
         "",
         false,
         0},
        {"GroupChangePlayer",
         [] {
             // The report is split: the fatal message only points to the main log, and the group's
             // name stands there.
             GroupChangePlayer("X");
             return 0;
         },
         {{"BLScript::GroupChangePlayer no asked group - see main_log.txt for details", "Error"}},
         "BLScript::GroupChangePlayer group X not found",
         true,
         0},
        {"GroupMakeNeutral",
         [] {
             GroupMakeNeutral("X", true);
             return 0;
         },
         {{"BLScript::GroupMakeNeutral no asked group - see main_log.txt for details", "Error"}},
         "BLScript::GroupMakeNeutral group X not found",
         true,
         0},
        {"GroupSetSpecies",
         [] {
             GroupSetSpecies("X");
             return 0;
         },
         {},
         "BLScript::GroupSetSpecies no group <<X>>",
         false,
         0},
        {"GroupSetBlinking",
         [] {
             GroupSetBlinking("X", true);
             return 0;
         },
         {},
         "BLScript::GroupSetBlinking no group <<X>>",
         false,
         0},
        {"GroupForceToOneSquad",
         [] {
             GroupForceToOneSquad("X");
             return 0;
         },
         {},
         "BLScript::GroupForceToOneSquad - group X wasn't found",
         false,
         0},
        {"GetGroupUnitsNumber",
         [] { return GetGroupUnitsNumber("X"); },
         {{"BLScript::GetGroupUnitsNumber, Group <X> not exist!", "Error"}},
         "",
         true,
         0},
        {"GroupGetUnitCountByUnitClass",
         [] { return GroupGetUnitCountByUnitClass("X", 0); },
         {{"BLScript::GroupGetUnitCountByUnitClass, Group not found!!!!", "Error"}},
         "",
         true,
         0},
        {"GroupCheckAllHaveDead",
         [] { return int{GroupCheckAllHaveDead(nullptr)}; },
         {},
         "BLScript::GroupCheckAllHaveDead - Asked group (null) not found !",
         false,
         1},
        {"GetFrozenUnitsCountInGroup",
         [] { return GetFrozenUnitsCountInGroup("X"); },
         {},
         "BLScript::GetFrozenUnitsCountInGroup no group <<X>>",
         false,
         0},
        {"MoveUnitsClassToGroup",
         [] {
             // The message names the target before the source, the reverse of the argument order.
             MoveUnitsClassToGroup("X", "Y", 0);
             return 0;
         },
         {},
         "BLScript::MoveUnitsClassToGroup one of the groups Y and X not found not found 0 0 groups",
         false,
         0},
        {"AddUnitsToGroup",
         [] {
             // The null group is reported although the list of units to add is not empty.
             AddUnitsToGroup(nullptr, {{0, 1}});
             return 0;
         },
         {{"Try add units to NULL-Group!!", "Error"}},
         "",
         true,
         0},
        {"GroupSendToBunker",
         [] {
             // Both pointers are null, but only the group is reported.
             GroupSendToBunker(nullptr, nullptr);
             return 0;
         },
         {{"BLScript::GroupSendToBunker, Group not found!", "Error"}},
         "",
         true,
         0},
        {"TransportsPickUpGroup",
         [] {
             TransportsPickUpGroup("X");
             return 0;
         },
         {{"BLScript::GroupToTransport, Group not found!!!!", "Error"}},
         "",
         true,
         0},
        {"GroupPutIntoTransport",
         [] {
             GroupPutIntoTransport("X");
             return 0;
         },
         {{"BLScript::GroupToTransport, Group not found!!!!", "Error"}},
         "",
         true,
         0},
        {"GroupUnloadTransports",
         [] {
             GroupUnloadTransports("X");
             return 0;
         },
         {{"BLScript::GroupToTransport, Group not found!!!!", "Error"}},
         "",
         true,
         0},
        {"GroupToTransport",
         [] {
             // The transport group is looked up first, and the missing passenger group Y goes
             // unmentioned.
             GroupToTransport("X", "Y");
             return 0;
         },
         {},
         "BLScript::GroupToTransport transport_group X not exist",
         false,
         0},
        {"ApplyAirStrikeToSpawnPoint",
         [] {
             ApplyAirStrikeToSpawnPoint("P", 2000.0f, 8, 0);
             return 0;
         },
         {{"BLScript::ApplyAirStrikeToSpawnPoint, SpawnPoint <P> not exist!", "Error"}},
         "",
         true,
         0},
        {"GroupEnterNearestBunkers",
         [] {
             // The line expected here is the one GroupCheckAllHaveDead writes for a null group.
             // That check answers 1 in this case, the same answer as for a group whose members are
             // all dead.
             GroupEnterNearestBunkers("X");
             return 0;
         },
         {},
         "BLScript::GroupCheckAllHaveDead - Asked group (null) not found !",
         false,
         0},
        {"GroupAllocateUnitsFromBrain",
         [] { return GroupAllocateUnitsFromBrain("X", 3); },
         {},
         "BLScript::GroupAllocateUnitsFromBrain no group <<X>>",
         false,
         0},
        {"GetBuildingProperty", [] { return GetBuildingProperty("X"); }, {}, "", false, -1},
        {"GetBunkerLoad", [] { return GetBunkerLoad("X"); }, {}, "", false, 0},
    };
    // With one group present the lookups fail on the name and not on an empty list, and the end of
    // the test can show that the list was left alone.
    BLScript::GetOrCreateGroup("Kept", 0);
    NewMainLog();
    for (const MissingCase& c : cases) {
        // All rows share the same checks, so a failure has to name its command.
        SCOPED_TRACE(c.Command);
        // Fatal messages and the game log are emptied for each row; otherwise a row could pass on
        // the text of the one before.
        UnitWorld::Fatals().clear();
        Zelkor::ZK.Log.Clear();
        EXPECT_EQ(c.Call(), c.Answer);
        EXPECT_EQ(UnitWorld::Fatals(), c.Fatals);
        // Reading the log also uses it up, so the text is kept for the check and for the failure
        // output.
        const std::string log = NewMainLog();
        // Looks at the first character: the terminator of an empty string selects the check for
        // silence.
        if (*c.MainLogLine)
            EXPECT_NE(log.find(c.MainLogLine), std::string::npos) << log;
        else
            EXPECT_EQ(log.find("BLScript"), std::string::npos) << log;
        for (const Fatal& fatal : c.Fatals)
            EXPECT_EQ(GameLogHas(fatal.Text), c.Logged);
        // The orders are not cleared between rows, so a stray one would show up from its own row
        // onwards.
        EXPECT_TRUE(AI->Moves.empty());
        EXPECT_TRUE(AI->Strikes.empty());
    }
    // Nothing was made or lost on the way.
    ASSERT_EQ(AI->m_Groups.size(), 1u);
    EXPECT_EQ(AI->m_Groups[0]->m_sName, "Kept");
}

// The number of mines follows from the area: 3000 by 2000 is 6 million and gives 6, while 500 by
// 500 is only a quarter of a million and still gives 1. With the corners swapped along one axis,
// no mine is laid, yet the group is made.
TEST_F(ScriptCommandsTest, AMineFieldHasOneMinePerMillionSquareUnits) {
    new BLAllUnits();
    // The mines are made from the prototype of type 15, so it has to be in the table before the
    // command runs.
    g_pBLAllUnits->m_Prototypes[15] = new BLRussianMine("RussianMine");
    g_pBLAllUnits->m_Prototypes[15]->m_iUnitType = 15;
    Process.GetPlayer(1)->m_iCombatSide = 1;
    struct Case {
        D3DXVECTOR3 A, B;
        std::size_t Mines;
    };
    const Case cases[] = {{{0, 0, 0}, {3000, 0, 2000}, 6u},
                          {{0, 0, 0}, {500, 0, 500}, 1u},
                          {{0, 0, 0}, {1000, 0, 1000}, 1u},
                          {{3000, 0, 0}, {0, 0, 2000}, 0u}};
    int i = 0;
    for (const Case& c : cases) {
        const std::string name = "Mines" + std::to_string(i++);
        // Each rectangle gets a group name of its own, so the mines of one case are not counted in
        // the next.
        BLGroup* group = BLScript::FillRectWithGroup(name, c.A, c.B);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->m_Units.size(), c.Mines) << name;
        EXPECT_EQ(group->m_pOwner, Process.GetPlayer(1));
        for (const BLUnit* unit : group->m_Units) {
            EXPECT_EQ(unit->m_iUnitType, 15);
            const D3DXVECTOR3 p = unit->GetPosition();
            // The corners may come in either order, so the bounds are taken with min and max.
            EXPECT_GE(p.x, std::min(c.A.x, c.B.x));
            EXPECT_LE(p.x, std::max(c.A.x, c.B.x));
            EXPECT_GE(p.z, std::min(c.A.z, c.B.z));
            EXPECT_LE(p.z, std::max(c.A.z, c.B.z));
        }
    }
}

TEST_F(ScriptCommandsTest, DeletingAGroupFreesItsUnitsAndEveryReferenceToIt) {
    BLGroup* doomed = BLScript::GetOrCreateGroup("Doomed", 0);
    BLUnit* member = Place(0, 1);
    BLUnit* attacker = Place(1, 1);
    doomed->AddUnit(member);
    // The attacker keeps a plain pointer to the group, which would dangle after the deletion if it
    // were not cleared.
    attacker->m_pEnemyGroup = doomed;
    BLScript::DeleteGroup("Doomed");
    EXPECT_EQ(AI->FindGroup("Doomed"), nullptr);
    EXPECT_EQ(member->m_iGroupNumber, -1);
    EXPECT_EQ(attacker->m_pEnemyGroup, nullptr);
    // An already empty group is forgotten by its attackers too.
    BLGroup* empty = BLScript::GetOrCreateGroup("Empty", 0);
    // The same attacker now aims at a group without members, so the clearing must not depend on
    // there being a unit to release.
    attacker->m_pEnemyGroup = empty;
    BLScript::DeleteGroup("Empty");
    EXPECT_EQ(attacker->m_pEnemyGroup, nullptr);
    EXPECT_TRUE(AI->m_Groups.empty());
}

TEST_F(ScriptCommandsTest, CountsTellMembersCarriedUnitsDeadAndHiddenApart) {
    BLGroup* group = BLScript::GetOrCreateGroup("G", 0);
    BLUnit* a = Place(0, 1);
    BLUnit* b = Place(0, 1);
    BLUnit* carried = Place(0, 1);
    a->m_iUnitType = b->m_iUnitType = carried->m_iUnitType = 3;
    group->AddUnit(a);
    group->AddUnit(b);
    // The carried unit goes into the second list directly. GetGroupUnitsNumber counts only the
    // first list and gives 2; the count by type goes through both and gives 2 + 1 = 3.
    group->m_SecondUnits.push_back(carried);
    EXPECT_EQ(BLScript::GetGroupUnitsNumber("G"), 2);
    EXPECT_EQ(BLScript::GroupGetUnitCountByUnitClass("G", 3), 3);
    EXPECT_EQ(BLScript::GroupGetUnitCountByUnitClass("G", 4), 0);
    b->m_bHidden = true;
    // The frozen count reads m_bHidden, and a hidden member still counts as alive in the next
    // check.
    EXPECT_EQ(BLScript::GetFrozenUnitsCountInGroup("G"), 1);
    EXPECT_FALSE(BLScript::GroupCheckAllHaveDead(group));
    // The carried unit is not set to Die, and the group still counts as dead: only the main list
    // decides.
    a->m_iUnitState = b->m_iUnitState = BLUnitState::Die;
    EXPECT_TRUE(BLScript::GroupCheckAllHaveDead(group));
    // A group without members counts as dead, so a mission that waits for a group's death gets its
    // answer at once if the group was never filled.
    EXPECT_TRUE(BLScript::GroupCheckAllHaveDead(BLScript::GetOrCreateGroup("None", 0)));
}

TEST_F(ScriptCommandsTest, MovingATypeTakesEveryMemberOfItInOrder) {
    BLGroup* from = BLScript::GetOrCreateGroup("From", 0);
    BLGroup* to = BLScript::GetOrCreateGroup("To", 0);
    std::vector<BLUnit*> units;
    // The two units of type 2 at the end stand next to each other: a loop that removed one and
    // then stepped on would miss the second.
    for (int type : {2, 5, 2, 2}) {
        units.push_back(Place(0, 1));
        units.back()->m_iUnitType = type;
        from->AddUnit(units.back());
    }
    BLScript::MoveUnitsClassToGroup("From", "To", 2);
    EXPECT_EQ(to->m_Units, (std::vector<BLUnit*>{units[0], units[2], units[3]}));
    EXPECT_EQ(from->m_Units, std::vector<BLUnit*>{units[1]});
    // The unit's group number moves along with it, so the list and the unit agree.
    EXPECT_EQ(units[0]->m_iGroupNumber, to->m_nNumber);
    // A missing target changes nothing and says nothing.
    NewMainLog();
    BLScript::MoveUnitsClassToGroup("From", "Nowhere", 5);
    EXPECT_EQ(from->m_Units.size(), 1u);
    EXPECT_EQ(NewMainLog().find("BLScript"), std::string::npos);
}

TEST_F(ScriptCommandsTest, MakingAGroupNeutralAndBackTellsThePeer) {
    // The peer is connected first, so that the changes below have someone to be sent to.
    ConnectPeer(1);
    BLGroup* owned = BLScript::GetOrCreateGroup("Owned", 0);
    BLGroup* ownerless = BLScript::GetOrCreateGroup("Ownerless", -1);
    BLUnit* soldier = Place(0, 1);
    BLUnit* stray = Place(1, 1);
    // Side 1 makes the way back visible: the soldier goes to 2 when neutral and must return to its
    // owner's 1.
    Process.GetPlayer(0)->m_iCombatSide = 1;
    owned->AddUnit(soldier);
    // AddUnit would give the ownerless group its member's player as owner, so the unit is put into
    // the list directly.
    ownerless->m_Units.push_back(stray);
    // The messages identify the soldier by its net id, so it needs one before the command runs.
    soldier->AssignNetId();
    BLNetPacketPools::Host().Clear();
    BLScript::GroupMakeNeutral("Owned", true);
    EXPECT_EQ(soldier->enCombatSide, 2);
    EXPECT_TRUE(soldier->m_bNotEnemy);
    const std::uint32_t id = soldier->GetNetId();
    char head[16];
    // The id is written lowest byte first: 0x00010002 would read 02 00 01 00. The text is 14
    // characters long and fits the buffer with its terminator.
    std::snprintf(head, sizeof head, "c2 %02x %02x %02x %02x", id & 0xFF, (id >> 8) & 0xFF,
                  (id >> 16) & 0xFF, id >> 24);
    EXPECT_EQ(HostMessages(), std::vector<std::string>{std::string(head) + " 03 00 00 00 80"});
    // Empties the pool, so the second comparison sees only the message for the way back. It
    // differs from the first in its last byte, 00 instead of 80.
    BLNetPacketPools::Host().Clear();
    BLScript::GroupMakeNeutral("Owned", false);
    EXPECT_EQ(soldier->enCombatSide, 1); // the owner's side
    EXPECT_FALSE(soldier->m_bNotEnemy);
    EXPECT_EQ(HostMessages(), std::vector<std::string>{std::string(head) + " 03 00 00 00 00"});
    // Without an owner the side stays; the flag clears.
    stray->enCombatSide = 1;
    stray->m_bNotEnemy = true;
    BLScript::GroupMakeNeutral("Ownerless", false);
    EXPECT_EQ(stray->enCombatSide, 1);
    EXPECT_FALSE(stray->m_bNotEnemy);
}

// The unit list stays sorted by side when a group turns neutral and back: a
// later removal rebuilds the sides' ranges from the list, and a neutral unit
// left among its former side's units would close every range after it (the
// other side's units vanished from "select all" and from every search).
TEST_F(ScriptCommandsTest, MakingAGroupNeutralKeepsTheSidesApart) {
    BLGroup* helipad = BLScript::GetOrCreateGroup("Helipad", 0);
    BLUnit* first = Place(0, 1);
    BLUnit* pad = Place(0, 3);
    BLUnit* last = Place(0, 1);
    BLUnit* gone = Place(0, 1);
    BLUnit* own = Place(1, 1);
    BLUnit* other = Place(1, 1);
    helipad->AddUnit(pad);
    Process.GetPlayer(0)->m_iCombatSide = 0;
    // Copies one side's range of the sorted unit list. Neutral units are asked for as -1 here,
    // although their enCombatSide is 2.
    const auto side = [&](int number) {
        return std::vector<BLUnit*>(App.GetSideUnitsBegin(number), App.GetSideUnitsEnd(number));
    };
    BLScript::GroupMakeNeutral("Helipad", true);
    // The removal makes the application rebuild the ranges, which is where a wrongly placed unit
    // would show. It only takes the unit off the list, so the test deletes it.
    App.RemoveUnit(gone);
    delete gone;
    EXPECT_EQ(side(0), (std::vector<BLUnit*>{first, last}));
    EXPECT_EQ(side(1), (std::vector<BLUnit*>{own, other}));
    EXPECT_EQ(side(-1), std::vector<BLUnit*>{pad});
    BLScript::GroupMakeNeutral("Helipad", false);
    App.RemoveUnit(other);
    delete other;
    // The returning unit goes to the end of its side and not to its old place between the other
    // two.
    EXPECT_EQ(side(0), (std::vector<BLUnit*>{first, last, pad}));
    EXPECT_EQ(side(1), std::vector<BLUnit*>{own});
    EXPECT_TRUE(side(-1).empty());
}

TEST_F(ScriptCommandsTest, GroupFlagsReachEveryMember) {
    BLGroup* group = BLScript::GetOrCreateGroup("G", 0);
    BLUnit* a = Place(0, 1);
    BLUnit* b = Place(0, 1);
    group->AddUnit(a);
    group->AddUnit(b);
    BLScript::GroupSetSpecies("G");
    BLScript::GroupSetBlinking("G", true);
    // All three commands run before the first check, so the checks also show that none of them
    // undoes another's flag.
    BLScript::GroupForceToOneSquad("G");
    for (const BLUnit* unit : {a, b}) {
        EXPECT_EQ(unit->m_iSpeciesState, 2);
        EXPECT_TRUE(unit->m_bScriptBlink);
        EXPECT_TRUE(unit->m_bImmortal);
        EXPECT_EQ(unit->GetSquad(), nullptr);
    }
}

// Stands in for the real view: it notes where it was told to jump, and the test decides whether a
// camera path is running.
class RecordingCamera : public BLCamera {
public:
    void JumpTo(const D3DXVECTOR3& point) override { Jumps.push_back(point); }
    bool IsPathRunning() const override { return PathRunning; }
    std::vector<D3DXVECTOR3> Jumps;
    bool PathRunning = false;
};

// The jumps are the match's events: the view moves when presentation shows
// them after the step, and the match never reads it back.
TEST_F(ScriptCommandsTest, TheCameraEndsOnThePlayersLastCommandCentre) {
    RecordingCamera camera;
    App.m_pCamera = &camera;
    Place(0, 3, 100.0f, 100.0f)->m_iUnitType = 18;
    Place(1, 3, 900.0f, 900.0f)->m_iUnitType = 18;
    Place(0, 3, 500.0f, 500.0f)->m_iUnitType = 7;
    // Types 18 and 43 both count as command centres. Player 0 has one of each, so two jumps follow
    // and the one placed last wins; type 7 and the other player's building give none.
    Place(0, 3, 300.0f, 700.0f)->m_iUnitType = 43;
    // Events left from before would be shown together with the new ones and add jumps.
    BLMatchEvents::Clear();
    BLScript::CameraToCommandCenter(0);
    EXPECT_TRUE(camera.Jumps.empty()) << "not before presentation's turn";
    BLMatchEventsShown::Show(BLMatchEvents::Take(), false);
    // Stops the test here if there is no jump, because back() on an empty vector is undefined.
    ASSERT_FALSE(camera.Jumps.empty());
    EXPECT_EQ(camera.Jumps.size(), 2u);
    EXPECT_EQ(camera.Jumps.back(), D3DXVECTOR3(300.0f, 0.0f, 700.0f));
    camera.Jumps.clear();
    // No player has the number -1, so no building matches and no jump is recorded.
    BLScript::CameraToCommandCenter(-1);
    BLMatchEventsShown::Show(BLMatchEvents::Take(), false);
    EXPECT_TRUE(camera.Jumps.empty());
    // The camera is a local object, so the application must let go of it before it is destroyed.
    App.m_pCamera = nullptr;
}

TEST_F(ScriptCommandsTest, TextLinesReachTheHudInTheirColours) {
    BLScript::ShowTextLine(3, "no interface"); // nothing to show on
    BLGameUI ui;
    ui.m_pHUD = std::make_unique<BLHUDInterface>();
    RecordingCamera camera;
    App.m_pCamera = &camera;
    BLScript::ShowTextLine(3, "plain");
    BLScript::ShowTextLineColored(7, "dark");
    // Only this flag differs between the two coloured lines: while a camera path runs the text
    // colour is the light one, and the background stays the same.
    camera.PathRunning = true;
    BLScript::ShowTextLineColored(7, "light");
    const auto& lines = ui.m_pHUD->m_MissionMessages;
    // The loop below indexes the expected table by the line number, so more than three lines would
    // run past its end.
    ASSERT_EQ(lines.size(), 3u);
    struct Expected {
        const char* Text;
        unsigned TextColor, BackgroundColor;
        int Portrait;
    };
    const Expected expected[] = {{"plain", 0xFFFFFFFFu, 0xC8006400u, 3},
                                 {"dark", 0xFF000000u, 0x64282828u, 7},
                                 {"light", 0xFFC8C8FFu, 0x64282828u, 7}};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].Text, expected[i].Text);
        // The commands take no duration; each line gets the same ten seconds.
        EXPECT_EQ(lines[i].Seconds, 10.0f);
        EXPECT_EQ(lines[i].TextColor, expected[i].TextColor);
        EXPECT_EQ(lines[i].BackgroundColor, expected[i].BackgroundColor);
        EXPECT_EQ(lines[i].Portrait, expected[i].Portrait);
    }
    App.m_pCamera = nullptr;
}

TEST_F(ScriptCommandsTest, TheBrainIsAskedOnlyWhenItIsOn) {
    // Answers with ten times the number asked for, so 20 for a request of 2 can only be the
    // brain's own answer passed through.
    struct CountingBrain : BLBrain {
        int AllocateUnitsForGroup(BLGroup*, int number, float, float, float) override {
            return number * 10;
        }
    };
    BLGroup* group = BLScript::GetOrCreateGroup("Reinforcements", 1);
    ASSERT_NE(group, nullptr);
    BLPlayer* computer = Process.GetPlayer(1);
    // The player's real brain is set aside and put back at the end, together with the unlock flag,
    // so the replacement leaves nothing behind on the player.
    auto saved = std::move(computer->m_pBrain);
    computer->m_pBrain = std::make_unique<CountingBrain>();
    // A freshly made brain has to be told its player before the command uses it.
    computer->m_pBrain->SetPlayer(computer);
    const bool unlocked = computer->m_bAllClassesUnlocked;
    // A brain starts off.
    NewMainLog();
    EXPECT_EQ(BLScript::GroupAllocateUnitsFromBrain("Reinforcements", 2), 0);
    // A brain that is switched off is not asked: the answer is 0 and the reason goes to the main
    // log.
    EXPECT_NE(NewMainLog().find("Brain not enabled for player 1"), std::string::npos);
    // The command of this name switches the brain on (its flag is the
    // brain's restoring flag, given false).
    BLScript::DisableComputerBrain();
    EXPECT_TRUE(computer->m_pBrain->m_bEnable);
    EXPECT_EQ(BLScript::GroupAllocateUnitsFromBrain("Reinforcements", 2), 20);
    computer->m_pBrain = std::move(saved);
    computer->m_bAllClassesUnlocked = unlocked;
}

TEST_F(ScriptCommandsTest, UnitsAddedToAnActiveGroupResetItAndAreStillMade) {
    new BLAllUnits();
    // A reference to the table's slot, so the assignment below registers the prototype.
    BLUnit*& prototype = g_pBLAllUnits->m_Prototypes[7];
    prototype = new BLUnit();
    prototype->m_iUnitType = 7;
    BLGroup* group = BLScript::GetOrCreateGroup("Busy", 1);
    // Any mode but Outside makes the group active, which is what the command objects to.
    group->m_iMode = BLOwnership::OtherCounted;
    BLScript::AddUnitsToGroup(group, {{7, 2}});
    EXPECT_EQ(group->m_iMode, BLOwnership::Outside);
    // The message does not stop the command: the mode is reset first and both units are still
    // made.
    EXPECT_EQ(UnitWorld::Fatals(), (std::vector<Fatal>{{"AddUnits to active group", "Error"}}));
    EXPECT_EQ(group->m_Units.size(), 2u);
}

TEST_F(ScriptCommandsTest, MergingSwitchesTheSourcesModeOff) {
    BLGroup* a = BLScript::GetOrCreateGroup("A", 0);
    BLGroup* b = BLScript::GetOrCreateGroup("B", 0);
    b->AddUnit(Place(0, 1));
    // Set after the unit has joined, so the merge starts from an active source with one member.
    b->m_iMode = BLOwnership::LocalUncounted;
    EXPECT_TRUE(BLScript::AddGroupToGroup("A", "B"));
    // The emptied source group still exists after the merge; it is only switched off, and its
    // member now belongs to A.
    EXPECT_EQ(b->m_iMode, BLOwnership::Outside);
    EXPECT_EQ(a->m_Units.size(), 1u);
}

} // namespace
