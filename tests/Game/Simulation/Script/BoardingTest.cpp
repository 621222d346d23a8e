// The missions' boarding, bunker and strike commands: who is sent into which
// transport or bunker and how, boarding at once, and where a strike lands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Game/Simulation/Script/ScriptWorld.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_SpawnPoint.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/Match/BL_Player.h"
#include "Units/Types/BL_BunkerUnit.h"
#include "Units/Types/BL_NeutralBunker.h"
#include "Units/Types/BL_TransportUnit.h"
#include "World/Effects/BL_SpaceWarpFX.h"

namespace {

using ScriptWorld::Move;

// Runs the boarding, bunker and strike commands in a small world and reads back the orders they
// give. The fixture's AI notes each order in AI->Moves and each air strike in AI->Strikes, so a
// test compares those lists instead of letting units walk. A move holds its kind, the units sent
// together and the target position; infantry on its way into something gets kind 4. Groups are
// built first, since the commands find them by name and take passengers and transports in member
// order. Tests that issue several commands clear AI->Moves in between.
class BoardingTest : public ScriptWorld::Fixture {
protected:
    // The number of places is written to m_iSquadCount; with 0 the vehicle does not count as a
    // transport at all.
    BLTransportUnit* Transport(int player, float x, int places) {
        auto* transport = Place<BLTransportUnit>(player, 2, x, 0.0f);
        transport->m_iSquadCount = places;
        return transport;
    }
    // The units stand 10 apart in a row at z = 50 and are returned in the order in which they join
    // the group, so index i is also their order among its infantry. A null group leaves them
    // without one.
    std::vector<BLUnit*> Infantry(int player, int count, BLGroup* group) {
        std::vector<BLUnit*> units;
        for (int i = 0; i < count; ++i) {
            units.push_back(Place(player, 1, 10.0f * i, 50.0f));
            if (group)
                group->AddUnit(units.back());
        }
        return units;
    }
};

TEST_F(BoardingTest, InfantryIsSentInAndEverythingElseToTheTargetsPosition) {
    BLTransportUnit* transport = Transport(0, 400.0f, 2);
    BLUnit* vehicle = Place(0, 2);
    std::vector<BLUnit*> infantry = Infantry(0, 2, nullptr);
    // The vehicle stands between the two soldiers on purpose: the infantry is still gathered into
    // one order, in the order given, and the vehicle gets its own.
    AI->LoadUnitsInto({infantry[0], vehicle, infantry[1]}, transport);
    const D3DXVECTOR3 at = transport->GetPosition();
    // Only the infantry gets the transport as its target unit; the vehicle merely drives to the
    // same spot with a move of kind 2.
    EXPECT_EQ(AI->Moves, (std::vector<Move>{{4, infantry, at}, {2, {vehicle}, at}}));
    EXPECT_EQ(infantry[0]->m_pMousePointUnit, transport);
    EXPECT_EQ(vehicle->m_pMousePointUnit, nullptr);
    // Neither a bunker nor a transport (a vehicle without places): nothing.
    AI->Moves.clear();
    AI->LoadUnitsInto(infantry, Transport(0, 800.0f, 0));
    AI->LoadUnitsInto({}, transport);
    AI->LoadUnitsInto(infantry, nullptr);
    EXPECT_TRUE(AI->Moves.empty());
}

// Transports are handed out in turn, one step per lone unit: with two of them, units 0, 2 and 4 go
// to the first, and 1 and 3 to the second. Units that share a transport still get separate moves.
TEST_F(BoardingTest, LoneUnitsAreSpreadOverTheTransportsInTurn) {
    BLGroup* carriers = BLScript::GetOrCreateGroup("Carriers", 0);
    BLGroup* walkers = BLScript::GetOrCreateGroup("Walkers", 0);
    BLTransportUnit* first = Transport(0, 100.0f, 5);
    BLTransportUnit* second = Transport(0, 200.0f, 5);
    carriers->AddUnit(first);
    carriers->AddUnit(second);
    std::vector<BLUnit*> u = Infantry(0, 5, walkers);
    BLScript::GroupToTransport("Carriers", "Walkers");
    const D3DXVECTOR3 a = first->GetPosition(), b = second->GetPosition();
    EXPECT_EQ(AI->Moves,
              (std::vector<Move>{
                  {4, {u[0]}, a}, {4, {u[1]}, b}, {4, {u[2]}, a}, {4, {u[3]}, b}, {4, {u[4]}, a}}));
}

// The whole squad uses up one turn. If each member took a turn, unit 4 would come back to the
// first transport (4 mod 2 is 0); it gets the second, because the squad counted once.
TEST_F(BoardingTest, ASquadIsSentOnceAndTheNextUnitTakesTheNextTransport) {
    g_GameSettings.g_UseSquads = 1;
    BLGroup* group = BLScript::GetOrCreateGroup("Mixed", 0);
    BLTransportUnit* first = Transport(0, 100.0f, 5);
    BLTransportUnit* second = Transport(0, 200.0f, 5);
    group->AddUnit(first);
    group->AddUnit(second);
    std::vector<BLUnit*> u = Infantry(0, 5, group);
    BLSquad squad(0);
    for (int i = 0; i < 4; ++i)
        squad.AddUnit(u[i], true);
    // A new group is at rest and the pick-up would skip it, so it needs an active mode first.
    group->m_iMode = BLOwnership::LocalCounted;
    BLScript::TransportsPickUpGroup("Mixed");
    const std::vector<BLUnit*> members(u.begin(), u.begin() + 4);
    EXPECT_EQ(AI->Moves, (std::vector<Move>{{4, members, first->GetPosition()},
                                            {4, {u[4]}, second->GetPosition()}}));
    // The squad keeps the transport as every member's target.
    EXPECT_EQ(squad.m_pMousePointUnit, first);
    for (BLUnit* unit : members) {
        // GetMousePointUnit answers with the squad's target for a member, while the member's own
        // field stays null; code that reads the field directly misses the target.
        EXPECT_EQ(unit->GetMousePointUnit(), first);
        EXPECT_EQ(unit->m_pMousePointUnit, nullptr);
    }
    EXPECT_EQ(u[4]->GetMousePointUnit(), second);
    // The squad is a local object and the units outlive it, so they leave it before it is
    // destroyed.
    for (BLUnit* unit : members)
        squad.RemoveUnit(unit);
}

// The mode Outside blocks the walk to a transport and the unloading, but not
// GroupPutIntoTransport, which is how the two soldiers get aboard here.
TEST_F(BoardingTest, AGroupAtRestIsNeitherPickedUpNorUnloaded) {
    BLGroup* group = BLScript::GetOrCreateGroup("Resting", 0);
    BLTransportUnit* transport = Transport(0, 100.0f, 5);
    group->AddUnit(transport);
    Infantry(0, 2, group);
    BLScript::TransportsPickUpGroup("Resting");
    EXPECT_TRUE(AI->Moves.empty());
    BLScript::GroupPutIntoTransport("Resting");
    ASSERT_EQ(transport->GetLoadedCount(), 2);
    BLScript::GroupUnloadTransports("Resting");
    EXPECT_EQ(transport->GetLoadedCount(), 2);
    // Nothing but the mode changes between the two unload calls, so the mode alone decides.
    group->m_iMode = BLOwnership::LocalCounted;
    BLScript::GroupUnloadTransports("Resting");
    EXPECT_EQ(transport->GetLoadedCount(), 0);
}

// Four units meet 2 and 3 places: two fill the first transport, the other two go into the second,
// and one place stays free.
TEST_F(BoardingTest, PuttingAboardFillsOneTransportThenTheNext) {
    BLGroup* group = BLScript::GetOrCreateGroup("Board", 0);
    BLTransportUnit* first = Transport(0, 100.0f, 2);
    BLTransportUnit* second = Transport(0, 200.0f, 3);
    group->AddUnit(first);
    std::vector<BLUnit*> u = Infantry(0, 4, group);
    // This transport joins after the infantry, which shows that transports are found anywhere in
    // the member list.
    group->AddUnit(second);
    BLScript::GroupPutIntoTransport("Board");
    EXPECT_EQ(first->m_LoadedUnits, (std::vector<BLUnit*>{u[0], u[1]}));
    EXPECT_EQ(second->m_LoadedUnits, (std::vector<BLUnit*>{u[2], u[3]}));
    for (BLUnit* unit : u)
        EXPECT_TRUE(unit->m_bInTransport);
    EXPECT_TRUE(AI->Moves.empty()); // nobody walks

    BLGroup* foot = BLScript::GetOrCreateGroup("Foot", 0);
    std::vector<BLUnit*> walkers = Infantry(0, 2, foot);
    // Reading the log here drops the earlier lines, so the next read holds only what the command
    // wrote.
    NewMainLog();
    BLScript::GroupPutIntoTransport("Foot");
    EXPECT_NE(NewMainLog().find("No transport in group Foot"), std::string::npos);
    EXPECT_EQ(foot->m_Units, walkers);
    EXPECT_FALSE(walkers[0]->m_bInTransport);
}

// The soldiers stand near the origin. A bunker about 6000 away is out of reach and one about 4950
// away is in reach, so the limit lies between the two.
TEST_F(BoardingTest, InfantryEntersTheNearestNeutralBunkerWithinReachOnly) {
    BLGroup* group = BLScript::GetOrCreateGroup("Guards", 0);
    std::vector<BLUnit*> u = Infantry(0, 2, group);
    auto* far = new BLNeutralBunker("NeutralBunker");
    far->m_iUnitKind = BLUnitKind::Bunker;
    far->m_iPlaces = 4;
    far->SetPosition({6000.0f, 0.0f, 0.0f});
    App.m_Units.push_back(far);
    // The bunker was pushed straight into the unit list, so the list has to be sorted by side
    // again before a search relies on it.
    App.SortUnitsBySide();
    BLScript::GroupEnterNearestBunkers("Guards");
    EXPECT_TRUE(AI->Moves.empty());

    auto* near = new BLNeutralBunker("NeutralBunker");
    near->m_iUnitKind = BLUnitKind::Bunker;
    near->m_iPlaces = 4;
    near->SetPosition({0.0f, 0.0f, 5000.0f});
    App.m_Units.push_back(near);
    App.SortUnitsBySide();
    BLScript::GroupEnterNearestBunkers("Guards");
    EXPECT_EQ(AI->Moves, (std::vector<Move>{{4, u, near->GetPosition()}}));
    // A group whose members are all dead stays.
    AI->Moves.clear();
    for (BLUnit* unit : u)
        unit->m_iUnitState = BLUnitState::Die;
    BLScript::GroupEnterNearestBunkers("Guards");
    EXPECT_TRUE(AI->Moves.empty());
}

TEST_F(BoardingTest, AReactingSoldierGoesIntoTheBunkerAndLeavesItWhenTheAreaIsClear) {
    auto* bunker = new BLNeutralBunker("NeutralBunker");
    bunker->m_iUnitKind = BLUnitKind::Bunker;
    bunker->m_iPlaces = bunker->m_iSquadCount = 4;
    bunker->SetActiveState(1);
    bunker->m_bPlaced = true;
    bunker->SetPosition({300.0f, 0.0f, 0.0f});
    App.m_Units.push_back(bunker);
    App.SortUnitsBySide();
    BLUnit* soldier = Place(1, 1, 0.0f, 0.0f);
    // The reaction names the bunker by its load id; carrying it out finds the unit again and sets
    // the pointer checked below.
    soldier->m_Reaction = {true, bunker->m_nLoadId, bunker->GetPosition()};
    soldier->CarryOutOrder(soldier->m_Reaction);
    EXPECT_EQ(AI->Moves, (std::vector<Move>{{4, {soldier}, bunker->GetPosition()}}));
    EXPECT_EQ(soldier->m_pMousePointUnit, bunker);
    // The enter move ends with the soldier inside.
    ASSERT_TRUE(bunker->TryLoadUnit(soldier));
    ASSERT_EQ(bunker->GetLoadedCount(), 1);
    std::vector<BLReactionEntry> list{{bunker->m_nLoadId, {soldier->m_nLoadId}}};
    soldier->m_fReactionTimer = 0.0f;
    ASSERT_TRUE(soldier->IsAreaClear());
    // Ending the reaction takes the soldier out and strikes its id from the bunker's entry. The
    // entry itself stays in the list, with no ids left.
    soldier->EndReaction(list);
    EXPECT_EQ(bunker->GetLoadedCount(), 0);
    EXPECT_EQ(soldier->m_pBunker, nullptr);
    EXPECT_TRUE(list[0].UnitLoadIds.empty());
}

TEST_F(BoardingTest, ABunkersLoadIsCountedByItsName) {
    auto* bunker = Place<BLBunkerUnit>(0, 4, 100.0f, 100.0f);
    bunker->m_sBuildingName = "Outpost";
    bunker->m_iPlaces = bunker->m_iSquadCount = 4;
    for (BLUnit* unit : Infantry(0, 3, nullptr))
        ASSERT_TRUE(bunker->TryLoadUnit(unit));
    EXPECT_EQ(BLScript::GetBunkerLoad("Outpost"), 3);
    // Names are compared with case, and an unknown name counts as an empty bunker.
    EXPECT_EQ(BLScript::GetBunkerLoad("outpost"), 0);
    // The answer for a building that exists; a missing name gives -1 instead.
    EXPECT_EQ(BLScript::GetBuildingProperty("Outpost"), 0);
    // Sending a group to it: its infantry goes in.
    BLGroup* group = BLScript::GetOrCreateGroup("Relief", 0);
    std::vector<BLUnit*> relief = Infantry(0, 1, group);
    BLScript::GroupSendToBunker(group, bunker);
    EXPECT_EQ(AI->Moves, (std::vector<Move>{{4, relief, bunker->GetPosition()}}));
}

TEST_F(BoardingTest, AStrikeHitsOnlyAVisibleSummonedEnemy) {
    BLUnit* enemy = Place(1, 1, 3000.0f, 3000.0f);
    // A negative m_fManaRegenSpeed is what makes a unit count as summoned here.
    enemy->m_fManaRegenSpeed = -1.0f;
    enemy->m_iVisibleBits = 0;
    BLUnit* own = Place(0, 1, 0.0f, 0.0f);
    own->m_fManaRegenSpeed = -1.0f;
    // Both players' bits are set (1 + 2), so poor visibility cannot be the reason this unit is
    // passed over.
    own->m_iVisibleBits = 3;
    // Unseen enemies and own units are no candidates; player 2 sees by no
    // bit and has only stop-time areas to hit.
    BLScript::StrikeRandomVisibleEnemy(0);
    BLScript::StrikeRandomVisibleEnemy(2);
    EXPECT_TRUE(App.m_SpaceWarps.empty());
    // Bit 0 is player 0's sight; setting it is the only change before the strike that lands.
    enemy->m_iVisibleBits = 1;
    BLScript::StrikeRandomVisibleEnemy(0);
    ASSERT_EQ(App.m_SpaceWarps.size(), 1u);
    for (BLSpaceWarpFX* warp : App.m_SpaceWarps)
        delete warp;
    App.m_SpaceWarps.clear();
}

TEST_F(BoardingTest, AnAirStrikeGoesToTheNamedSpawnPoint) {
    auto* point = new BLSpawnPoint();
    TXMLDoc* doc = TXMLDoc::Create();
    TXMLNode* node = doc->CreateNode("SpawnPoint");
    doc->SetRoot(node);
    node->SetAttribute("Name", "Drop");
    point->Load(node);
    // The XML node supplies only the name by which the command finds the point; the position is
    // set directly.
    point->m_Entity.m_vPosition = {70.0f, 0.0f, 90.0f};
    AI->m_SpawnPoints.push_back(point);
    BLScript::ApplyAirStrikeToSpawnPoint("Drop", 1500.0f, 3, 1);
    ASSERT_EQ(AI->Strikes.size(), 1u);
    EXPECT_EQ(AI->Strikes[0].Player, Process.GetPlayer(1));
    EXPECT_EQ(AI->Strikes[0].Target, D3DXVECTOR3(70.0f, 0.0f, 90.0f));
    EXPECT_EQ(AI->Strikes[0].Spread, 1500.0f);
    EXPECT_EQ(AI->Strikes[0].Count, 3);
    delete doc;
}

} // namespace
