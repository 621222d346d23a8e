// Bunkers: places and capacity, squads entering, the first entrant's player,
// facing, capture on the game clock, destruction, the saved state, the
// template's place table and the garrison's messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Data/TXMLDoc.h"
#include "Game/Units/Buildings/BuildingWorld.h"
#include "Simulation/Core/BL_Squad.h"
#include "Units/Types/BL_BunkerUnit.h"
#include "Presentation/Overlay/BL_Selection.h"
#include "App/Shell/BL_MatchEventsShown.h"
#include "Simulation/Core/BL_MatchEvents.h"

namespace {

using BuildingWorld::At;
using BuildingWorld::Cell;

// Builds bunkers, infantry and squads by hand, without templates, so each test knows the place
// table and capacity it works with. Units go into App.m_Units, squads stay in the fixture.
class BunkerTest : public BuildingWorld::Fixture {
protected:
    // This body runs before the Squads member is destroyed and before the base fixture is torn
    // down. Units hold plain pointers to their squad, so these are cleared while both sides still
    // exist.
    ~BunkerTest() override {
        for (auto& squad : Squads)
            for (BLUnit* member : squad->m_Members)
                member->m_pSquad = nullptr;
    }
    // A listed bunker of the player at cell (8, 8) with places one cell
    // around it in this order: east, north, west, south, then further out.
    BLBunkerUnit* Bunker(int player, int places = 6, int squads = 2) {
        auto* bunker = new BLBunkerUnit();
        bunker->m_pModel = new BLChrEntity();
        bunker->SetActiveState(player == 0 ? 1 : 3);
        bunker->SetPlayer(player);
        bunker->enCombatSide = player;
        bunker->m_bPlaced = true;
        bunker->m_fMaxHealth = bunker->m_fHealth = 1000.0f;
        bunker->SetPosition(At(8, 8));
        // Offsets in cells, relative to the bunker. Tests rely on the order, for example that the
        // first occupant stands east. There are ten entries, so a caller must not ask for more
        // than ten places.
        const D3DXVECTOR3 deltas[] = {{1, 0, 0}, {0, 0, 1},  {-1, 0, 0}, {0, 0, -1}, {2, 0, 0},
                                      {0, 0, 2}, {-2, 0, 0}, {0, 0, -2}, {1, 0, 1},  {-1, 0, -1}};
        for (int i = 0; i < places; ++i) {
            bunker->m_Places[i].Number = i;
            bunker->m_Places[i].PosDelta = deltas[i];
            // Without a rotation of its own, a place makes its occupant face away from the
            // building.
            bunker->m_Places[i].Rotation = BLBunkerUnit::NoRotation;
        }
        bunker->m_iPlaces = places;
        bunker->m_iSquadCount = squads;
        App.m_Units.push_back(bunker);
        // The list is sorted again after each addition, because the new unit was simply put at the
        // end.
        App.SortUnitsBySide();
        return bunker;
    }
    // A live listed infantry unit of the player near the bunker.
    BLUnit* Infantry(int player, float x = 5.0f * Cell, float z = 5.0f * Cell) {
        auto* unit = new BLUnit();
        unit->m_pModel = new BLChrEntity();
        unit->m_iUnitKind = BLUnitKind::Infantry;
        unit->SetActiveState(player == 0 ? 1 : 3);
        unit->SetPlayer(player);
        unit->enCombatSide = player;
        unit->m_bPlaced = true;
        unit->m_fMaxHealth = unit->m_fHealth = 100.0f;
        unit->SetPosition({x, 0.0f, z});
        App.m_Units.push_back(unit);
        App.SortUnitsBySide();
        return unit;
    }
    // Members join in creation order, so the first one is the leader. The squad itself is kept in
    // Squads; callers get only the members.
    std::vector<BLUnit*> Squad(int player, int size) {
        auto squad = std::make_unique<BLSquad>();
        std::vector<BLUnit*> members;
        for (int i = 0; i < size; ++i) {
            members.push_back(Infantry(player));
            squad->AddUnit(members.back(), true);
        }
        Squads.push_back(std::move(squad));
        return members;
    }
    // Keeps the squads alive for the whole test, since the units refer to them by plain pointer.
    std::vector<std::unique_ptr<BLSquad>> Squads;
};

// Two limits apply together: free places for every member and free room for one more squad. The
// bunker here has six places and takes two squads.
TEST_F(BunkerTest, ASquadFillsPlacesInMemberOrderAndTheCapacityCountsSquads) {
    // With this setting on, loading one member loads its squad.
    g_GameSettings.g_UseSquads = 1;
    BLBunkerUnit* bunker = Bunker(0, 6, 2);
    const std::vector<BLUnit*> first = Squad(0, 4);
    EXPECT_TRUE(bunker->HasFreePlaces());
    // Any member brings the whole squad, the leader first.
    ASSERT_TRUE(bunker->TryLoadUnit(first[2]));
    EXPECT_EQ(bunker->m_LoadedUnits, first);
    for (int i = 0; i < 4; ++i) {
        const BLUnit* member = first[static_cast<std::size_t>(i)];
        EXPECT_EQ(member->m_iBunkerPlaceNumber, i);
        EXPECT_EQ(member->m_pBunker, bunker);
        EXPECT_TRUE(member->m_bInTransport);
        EXPECT_EQ(member->GetPosition().x, bunker->m_Places[i].Position.x);
        EXPECT_EQ(member->GetPosition().z, bunker->m_Places[i].Position.z);
        EXPECT_FALSE(bunker->m_Places[i].IsFree);
    }
    // One squad of two inside: room for a squad, but not for four more units.
    EXPECT_TRUE(bunker->HasFreePlaces());
    const std::vector<BLUnit*> second = Squad(0, 4);
    // Four members need four places and only two are left. The squad is refused as a whole; no
    // member goes in, and the count stays at 4.
    EXPECT_FALSE(bunker->TryLoadUnit(second[0]));
    EXPECT_EQ(second[0]->m_pBunker, nullptr);
    EXPECT_EQ(bunker->GetLoadedCount(), 4);
    // A lone unit is a squad of its own: it fills the second squad's room.
    BLUnit* lone = Infantry(0);
    EXPECT_TRUE(bunker->TryLoadUnit(lone));
    EXPECT_EQ(lone->m_iBunkerPlaceNumber, 4);
    // Place 5 is still free, but the lone unit was the second squad, so the capacity is used up.
    EXPECT_FALSE(bunker->HasFreePlaces());
    EXPECT_FALSE(bunker->TryLoadUnit(Infantry(0)));
}

TEST_F(BunkerTest, TheFirstEntrantGivesItsPlayerAndOthersWaitTillItIsEmpty) {
    BLBunkerUnit* bunker = Bunker(1);
    // An empty bunker counts as no enemy even though it belongs to the other player.
    EXPECT_TRUE(bunker->m_bNotEnemy);
    BLUnit* ours = Infantry(0);
    ASSERT_TRUE(bunker->TryLoadUnit(ours));
    EXPECT_EQ(bunker->m_iPlayer, 0);
    EXPECT_EQ(bunker->enCombatSide, 0);
    EXPECT_EQ(bunker->GetOwnership(), BLOwnership::LocalCounted);
    EXPECT_FALSE(bunker->m_bNotEnemy);
    BLUnit* theirs = Infantry(1);
    // Refused because a unit of player 0 is inside. The same unit is accepted further down once
    // the bunker is empty, so the refusal leaves no mark on it.
    EXPECT_FALSE(bunker->TryLoadUnit(theirs));
    // Leaving: the bunker is no enemy again but keeps its player.
    ASSERT_TRUE(bunker->ReleaseUnit(ours));
    EXPECT_EQ(ours->m_pBunker, nullptr);
    EXPECT_FALSE(ours->m_bInTransport);
    EXPECT_EQ(ours->m_iBunkerPlaceNumber, -1);
    EXPECT_TRUE(bunker->m_Places[0].IsFree);
    EXPECT_TRUE(bunker->m_bNotEnemy);
    EXPECT_EQ(bunker->m_iPlayer, 0);
    EXPECT_FALSE(bunker->ReleaseUnit(ours)); // empty
    EXPECT_TRUE(bunker->TryLoadUnit(theirs));
    EXPECT_EQ(bunker->m_iPlayer, 1);
}

// Each unit fails for one reason of its own: dead, not active, not infantry, or itself a bunker.
// The bunker must keep its player and its no-enemy state through all the refusals.
TEST_F(BunkerTest, RefusedUnitsChangeNothing) {
    BLBunkerUnit* bunker = Bunker(1);
    BLUnit* dead = Infantry(0);
    dead->m_bAlive = false;
    BLUnit* outside = Infantry(0);
    outside->SetActiveState(0);
    BLUnit* vehicle = Infantry(0);
    vehicle->m_iUnitKind = BLUnitKind::Vehicle;
    BLBunkerUnit* other = Bunker(0);
    // The cast gives all list entries one type, which the braced list needs for its element type
    // to be deduced.
    for (BLUnit* unit : {dead, outside, vehicle, static_cast<BLUnit*>(other)}) {
        EXPECT_FALSE(bunker->TryLoadUnit(unit));
        EXPECT_EQ(unit->m_pBunker, nullptr);
    }
    EXPECT_EQ(bunker->GetLoadedCount(), 0);
    EXPECT_EQ(bunker->m_iPlayer, 1);
    EXPECT_TRUE(bunker->m_bNotEnemy);
    // Only the bunker's own occupants leave it.
    BLUnit* inside = Infantry(0);
    ASSERT_TRUE(other->TryLoadUnit(inside));
    // The first bunker gets an occupant too, so the release below fails because the unit is in
    // another bunker and not because this one is empty.
    ASSERT_TRUE(bunker->TryLoadUnit(Infantry(0)));
    EXPECT_FALSE(bunker->ReleaseUnit(inside));
    EXPECT_EQ(inside->m_pBunker, other);
    EXPECT_FALSE(other->m_Places[0].IsFree);
}

// Yaw 0 looks along +z and 90 along +x. With the bunker turned by 90, a place at (0, 0, 1) moves
// to (1, 0, 0) and its unit faces 90; a place at (1, 0, 0) moves to (0, 0, -1) and its unit faces
// 180. In the last case the place's own rotation of 30 replaces the direction away from the
// building.
TEST_F(BunkerTest, PlacesTurnWithTheBuildingAndUnitsFaceAway) {
    struct Case {
        D3DXVECTOR3 Delta;
        float Rotation;
        float BunkerYaw;
        D3DXVECTOR3 Offset; // from the bunker, in cells
        float Yaw;
    };
    const float none = BLBunkerUnit::NoRotation;
    const Case cases[] = {
        {{1, 0, 0}, none, 0.0f, {1, 0, 0}, 90.0f},    {{-1, 0, 0}, none, 0.0f, {-1, 0, 0}, -90.0f},
        {{0, 0, 1}, none, 0.0f, {0, 0, 1}, 0.0f},     {{0, 0, -1}, none, 0.0f, {0, 0, -1}, 180.0f},
        {{1, 0, 1}, none, 0.0f, {1, 0, 1}, 45.0f},    {{0, 0, 1}, none, 90.0f, {1, 0, 0}, 90.0f},
        {{1, 0, 0}, none, 90.0f, {0, 0, -1}, 180.0f}, {{1, 0, 0}, 30.0f, 0.0f, {1, 0, 0}, 30.0f},
    };
    for (const Case& c : cases) {
        BLBunkerUnit* bunker = Bunker(0, 1);
        // Rotation and place are changed before the unit enters, so loading has to work with the
        // current values.
        bunker->SetRotation({0.0f, c.BunkerYaw, 0.0f});
        bunker->m_Places[0].PosDelta = c.Delta;
        bunker->m_Places[0].Rotation = c.Rotation;
        BLUnit* unit = Infantry(0);
        ASSERT_TRUE(bunker->TryLoadUnit(unit));
        const D3DXVECTOR3 offset = (unit->GetPosition() - bunker->GetPosition()) / Cell;
        EXPECT_NEAR(offset.x, c.Offset.x, 1e-4f) << c.BunkerYaw << " " << c.Delta.x;
        EXPECT_NEAR(offset.z, c.Offset.z, 1e-4f) << c.BunkerYaw << " " << c.Delta.x;
        // Angles that differ by full turns are equal. The remainder brings the difference into
        // -180 to 180, so -180 against an expected 180 gives -360 and then 0.
        const float yaw = std::remainder(unit->GetRotation().y - c.Yaw, 360.0f);
        EXPECT_NEAR(yaw, 0.0f, 1e-3f) << c.BunkerYaw << " " << c.Delta.x << " " << c.Delta.z;
        bunker->ReleaseUnit(unit);
    }
}

TEST_F(BunkerTest, ArmourIsAddedInsideAndTakenAwayOutside) {
    BLBunkerUnit* bunker = Bunker(0);
    bunker->m_iIncArmorDelta = 3;
    BLUnit* unit = Infantry(0);
    // A starting value other than 0 shows that the bonus is added, 2 + 3 = 5, and not set; leaving
    // subtracts the same 3.
    unit->m_iArmor = 2;
    ASSERT_TRUE(bunker->TryLoadUnit(unit));
    EXPECT_EQ(unit->m_iArmor, 5);
    ASSERT_TRUE(bunker->ReleaseUnit(unit));
    EXPECT_EQ(unit->m_iArmor, 2);
}

// Capture progress is kept in the bunker's mana, which rises from 0 to 100 in five seconds. Losing
// the capturer does not clear it at once; the next frame does.
TEST_F(BunkerTest, CaptureTakesFiveSecondsAndStartsAgainWhenTheCapturerMoves) {
    BLBunkerUnit* bunker = Bunker(1);
    bunker->CreateStateMachine();
    bunker->m_bNeedCapture = true;
    // Units start with full mana, which would let the first step complete the capture.
    bunker->SetCurrentMana(0.0f);
    BLUnit* own = Infantry(1);
    // A unit of the bunker's own player cannot capture it.
    EXPECT_FALSE(bunker->SetCaptureUnit(own));
    BLUnit* enemy = Infantry(0);
    ASSERT_TRUE(bunker->SetCaptureUnit(enemy));
    EXPECT_EQ(enemy->m_pCaptureObject, bunker);
    // The call reports success since a capture is running, but the first capturer stays in charge.
    EXPECT_TRUE(bunker->SetCaptureUnit(Infantry(0))); // one runs already
    EXPECT_EQ(bunker->m_pCaptureUnit, enemy);
    // Frames of 1/8 s on the game clock.
    const auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            // 60 units make a second, so 7.5 is an eighth. The clock is set before each Update
            // because the capture runs on game time.
            Clock(7.5f, 0.0f);
            bunker->Update(7.5f);
        }
    };
    frames(16); // 2 s
    // Two seconds at 20 mana a second make 40. The tolerance of 2.5 is the gain of a single frame.
    EXPECT_NEAR(bunker->m_fCurrentMana, 40.0f, 2.5f);
    // The capturer walks away: the next step resets the mana.
    AI->RemoveUnitFrom(enemy);
    EXPECT_EQ(bunker->m_pCaptureUnit, nullptr);
    frames(1);
    EXPECT_EQ(bunker->m_fCurrentMana, 0.0f);
    EXPECT_EQ(bunker->m_fManaRegenSpeed, 0.0f);
    // A new capture starts from nothing.
    ASSERT_TRUE(bunker->SetCaptureUnit(enemy));
    // 38 frames are 4.75 s, or about 95 mana, so the owner has not changed yet. Three more make
    // 5.125 s and pass the limit. The gap around 40 frames leaves room for a step of one frame
    // either way.
    frames(38);
    EXPECT_EQ(bunker->m_iPlayer, 1);
    frames(3);
    EXPECT_EQ(bunker->m_iPlayer, 0);
    EXPECT_EQ(bunker->enCombatSide, 0);
    EXPECT_EQ(bunker->GetOwnership(), BLOwnership::LocalCounted);
    EXPECT_EQ(bunker->m_pCaptureUnit, nullptr);
    EXPECT_EQ(enemy->m_pCaptureObject, nullptr);
    // The frame after the change of owner empties the mana, so the next capture would start from
    // nothing.
    frames(1);
    EXPECT_EQ(bunker->m_fCurrentMana, 0.0f);
    // A bunker that asks for no capture is never captured.
    BLBunkerUnit* plain = Bunker(1);
    EXPECT_FALSE(plain->SetCaptureUnit(enemy));
}

TEST_F(BunkerTest, DestructionKillsEveryOccupantNearTheBunker) {
    // Three lone units count as three squads, so the default capacity of two would turn the last
    // one away.
    BLBunkerUnit* bunker = Bunker(0, 6, 3);
    bunker->m_fCollisionRadius = 300.0f;
    const std::vector<BLUnit*> inside = {Infantry(0), Infantry(0), Infantry(0)};
    for (BLUnit* unit : inside)
        ASSERT_TRUE(bunker->TryLoadUnit(unit));
    // Called directly, without damage first, so the deaths of the occupants come from this call
    // alone.
    bunker->OnKilled();
    for (BLUnit* unit : inside) {
        EXPECT_EQ(unit->m_fHealth, 0.0f);
        EXPECT_EQ(unit->m_pBunker, nullptr);
        const D3DXVECTOR3 d = unit->GetPosition() - bunker->GetPosition();
        // Occupants must end up within the collision radius of 300 on the ground plane; height is
        // left out and the small addition absorbs rounding.
        EXPECT_LE(std::sqrt(d.x * d.x + d.z * d.z), 300.0f + 1e-3f);
    }
    // The bunker keeps no one.
    EXPECT_TRUE(bunker->m_LoadedUnits.empty());
}

TEST_F(BunkerTest, ReleasingSendsTheUnitsOutAndUnloadAllEmptiesIt) {
    BLBunkerUnit* bunker = Bunker(0);
    bunker->SetRallyPoint(At(2, 2));
    EXPECT_EQ(bunker->m_vRallyPoint, At(2, 2));
    // An empty list releases nobody and reports false, as does a list whose only unit is not
    // inside.
    EXPECT_FALSE(bunker->ReleaseUnits({}));
    const std::vector<BLUnit*> inside = {Infantry(0), Infantry(0)};
    for (BLUnit* unit : inside)
        ASSERT_TRUE(bunker->TryLoadUnit(unit));
    BLUnit* stranger = Infantry(0);
    EXPECT_FALSE(bunker->ReleaseUnits({stranger}));
    bunker->UnloadAll(false);
    EXPECT_EQ(bunker->GetLoadedCount(), 0);
    for (BLUnit* unit : inside)
        EXPECT_FALSE(unit->m_bInTransport);
    // Place 0 is the first one again, so unloading has freed the places as well as the list.
    EXPECT_EQ(bunker->FindFreePlace(), 0);
}

TEST_F(BunkerTest, TheNearestOccupantTakesTheHit) {
    BLBunkerUnit* bunker = Bunker(0, 6, 3);
    // Nobody inside gives a null result, which callers have to expect.
    EXPECT_EQ(bunker->FindNearestOccupant(At(0, 0)), nullptr);
    const std::vector<BLUnit*> inside = {Infantry(0), Infantry(0), Infantry(0)};
    for (BLUnit* unit : inside)
        ASSERT_TRUE(bunker->TryLoadUnit(unit));
    // Places east, north, west of the building.
    EXPECT_EQ(bunker->FindNearestOccupant(At(12, 8)), inside[0]);
    EXPECT_EQ(bunker->FindNearestOccupant(At(8, 12)), inside[1]);
    EXPECT_EQ(bunker->FindNearestOccupant(At(2, 8)), inside[2]);
    // A tie goes to the first in the list.
    EXPECT_EQ(bunker->FindNearestOccupant(At(8, 8)), inside[0]);
    // The building itself takes no damage.
    bunker->TakeDamage(nullptr, 500.0f, 0);
    EXPECT_EQ(bunker->m_fHealth, 1000.0f);
}

// Loading takes two steps: LoadState reads the bunker's own values, then ResolveReferences turns
// the saved references back into pointers to occupants and capturer. The second step needs those
// units to exist already.
TEST_F(BunkerTest, TheSavedStateBringsBackPlacesOccupantsAndTheCapturer) {
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    TXMLNode* root = doc->CreateNode("Units");
    doc->SetRoot(root);
    BLBunkerUnit* bunker = Bunker(0, 5);
    bunker->m_bNeedCapture = true;
    bunker->m_Places[1].Rotation = 45.0f;
    const std::vector<BLUnit*> inside = {Infantry(0), Infantry(0)};
    for (BLUnit* unit : inside)
        ASSERT_TRUE(bunker->TryLoadUnit(unit));
    BLUnit* enemy = Infantry(1);
    ASSERT_TRUE(bunker->SetCaptureUnit(enemy));
    TXMLNode* element = bunker->SaveState(root);
    ASSERT_NE(element, nullptr);
    // A copy, because the bunker is deleted before the comparison.
    const BunkerPlace saved = bunker->m_Places[1];

    // Taken out of the unit list before the delete, so the list never holds a pointer to a
    // destroyed unit.
    std::erase(App.m_Units, static_cast<BLUnit*>(bunker));
    // Cleared so that the pointer found after loading must have been set by ResolveReferences.
    enemy->m_pCaptureObject = nullptr;
    delete bunker;
    auto* loaded = new BLBunkerUnit();
    App.m_Units.push_back(loaded);
    loaded->LoadState(element);
    loaded->ResolveReferences(element);
    EXPECT_EQ(loaded->m_iPlaces, 5);
    EXPECT_EQ(loaded->m_LoadedUnits, inside);
    EXPECT_EQ(loaded->m_pCaptureUnit, enemy);
    EXPECT_EQ(enemy->m_pCaptureObject, loaded);
    EXPECT_TRUE(loaded->m_bNeedCapture);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(loaded->m_Places[i].IsFree, i >= 2) << i;
    EXPECT_EQ(loaded->m_Places[1].Number, 1);
    EXPECT_EQ(loaded->m_Places[1].Rotation, 45.0f);
    EXPECT_EQ(loaded->m_Places[1].Position, saved.Position);
    EXPECT_EQ(loaded->m_Places[1].PosDelta, saved.PosDelta);
    EXPECT_EQ(loaded->FindFreePlace(), 2);
}

TEST_F(BunkerTest, MoreThanTenPlacesAreRefused) {
    // A saved state with eleven places.
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    TXMLNode* root = doc->CreateNode("Units");
    doc->SetRoot(root);
    TXMLNode* state = root->AddChild("Unit")->AddChild("State");
    for (int i = 0; i < 11; ++i)
        state->AddChild("BunkerPlace")->AddChildBool("IsFree", true);
    // Starts with three places, so the check below shows that a refused state leaves the table as
    // it was.
    BLBunkerUnit* bunker = Bunker(0, 3);
    bunker->LoadState(root->FindChild("Unit"));
    EXPECT_EQ(bunker->m_iPlaces, 3);
    // (The bare element's other keys are reported too.)
    const UnitWorld::Fatal refused{
        "BLBunkerUnit::LoadState, BunkerPlace has 11 places, at most 10 are allowed!!!", "Error"};
    // Counts this one message among the others and expects it exactly once.
    EXPECT_EQ(std::count(UnitWorld::Fatals().begin(), UnitWorld::Fatals().end(), refused), 1);
    EXPECT_NE(MainLog().find("BunkerPlace has 11 places"), std::string::npos);

    // A template with eleven PlacePoints, and one with ten.
    UnitWorld::Fatals().clear();
    // Eleven lies just above the limit and ten is the limit itself, so both sides of it are
    // covered.
    for (int count : {11, 10}) {
        TXMLNode* unit = root->AddChild("Unit");
        unit->AddChild("CombatSide")->SetAttribute("side", std::string("neutrals"));
        TXMLNode* keys = unit->AddChild("Bunker");
        keys->AddChildInt("SquadCount", 3);
        keys->AddChildInt("IncArmorDelta", 4);
        keys->AddChildInt("NeedCapture", 1);
        TXMLNode* points = keys->AddChild("PlacePoints");
        for (int i = 0; i < count; ++i)
            points->AddChildVector3("Point", {static_cast<float>(i), 0.0f, 1.0f});
        // A fresh bunker for each round, hiding the outer one. Its place count of 0 after the
        // refusal shows that no part of the table was taken over.
        BLBunkerUnit bunker;
        EXPECT_EQ(bunker.LoadTemplateParams(unit), count == 10) << count;
        if (count == 11) {
            EXPECT_EQ(bunker.m_iPlaces, 0);
            ASSERT_EQ(UnitWorld::Fatals().size(), 1u);
            EXPECT_EQ(UnitWorld::Fatals()[0].Text,
                      "BLBunkerUnit::LoadTemplateParams, PlacePoints has 11 places, at most 10 "
                      "are allowed!");
            continue;
        }
        EXPECT_EQ(bunker.m_iPlaces, 10);
        EXPECT_EQ(bunker.m_iSquadCount, 3);
        EXPECT_EQ(bunker.m_iIncArmorDelta, 4);
        EXPECT_TRUE(bunker.m_bNeedCapture);
        // Point i has x = i, so the last place must carry 9 and none was shifted or dropped.
        EXPECT_EQ(bunker.m_Places[9].PosDelta, D3DXVECTOR3(9.0f, 0.0f, 1.0f));
        EXPECT_EQ(bunker.m_Places[9].Rotation, BLBunkerUnit::NoRotation);
        EXPECT_EQ(bunker.m_Places[9].Number, 9);
    }
}

// Fixes the bytes and also the order. Message 195 opens the entry and closes the leaving, and in
// between the bunker's no-enemy state changes before the unit's on entry and after it on leaving.
// Changing the order of steps in TryLoadUnit or ReleaseUnit breaks this test.
TEST_F(BunkerTest, GarrisonMessagesAsBytes) {
    ConnectPeer(1);
    BLBunkerUnit* bunker = Bunker(1);
    BLUnit* unit = Infantry(0);
    // Removes what the setup of both units may have queued.
    BLNetPacketPools::Host().Clear();
    ASSERT_TRUE(bunker->TryLoadUnit(unit));
    ASSERT_TRUE(bunker->ReleaseUnit(unit));
    std::vector<std::string> messages;
    for (const std::string& text : HostMessages()) {
        // The first two characters are the message number in hex, for example c3 for 195. Numbers
        // outside the garrison's four are skipped, so other traffic does not disturb the list.
        const int id = std::stoi(text.substr(0, 2), nullptr, 16);
        if (id == 187 || (id >= 193 && id <= 195))
            messages.push_back(text);
    }
    // The bunker is object 0x08000000, the unit 0x08000001.
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "c3 00 00 00 08 01 00 00 08 80", // 195 enter
                            "c2 00 00 00 08 03 00 00 00 00", // 194 bNotEnemy false
                            "c1 01 00 00 08 00 00 00 08",    // 193 the bunker
                            "bb 01 00 00 08 80 00 00 04 00", // 187 in, carrier, no ownership
                            "c1 01 00 00 08 ff ff ff 7f",    // 193 none
                            "bb 01 00 00 08 00 00 00 04 00", // 187 out
                            "c2 00 00 00 08 03 00 00 00 80", // 194 bNotEnemy true
                            "c3 00 00 00 08 01 00 00 08 00", // 195 leave
                        }));
    // The application object is shared, so the mode is put back for whatever runs next.
    App.BLNetMode = 0;
}

TEST_F(BunkerTest, ADetachedUnitLeavesNoReferenceBehind) {
    BLBunkerUnit* bunker = Bunker(0);
    bunker->m_bNeedCapture = true;
    BLUnit* inside = Infantry(0);
    BLUnit* other = Infantry(0);
    ASSERT_TRUE(bunker->TryLoadUnit(inside));
    ASSERT_TRUE(bunker->TryLoadUnit(other));
    // Even a unit that may not leave by itself (no longer in the frame loop).
    inside->SetActiveState(0);
    // Detaching has to work where a normal release might refuse, or the bunker would keep a
    // pointer to a unit that is going away.
    AI->DetachUnit(inside);
    EXPECT_EQ(bunker->m_LoadedUnits, std::vector<BLUnit*>{other});
    EXPECT_EQ(inside->m_pBunker, nullptr);
    EXPECT_TRUE(bunker->m_Places[0].IsFree);
    // One occupant is left, so the bunker still counts as an enemy.
    EXPECT_FALSE(bunker->m_bNotEnemy);
    // A capturer that goes ends its capture.
    BLUnit* enemy = Infantry(1);
    ASSERT_TRUE(bunker->SetCaptureUnit(enemy));
    // The capturer is not inside, so this goes through the capture link and not through the list
    // of occupants.
    AI->DetachUnit(enemy);
    EXPECT_EQ(bunker->m_pCaptureUnit, nullptr);
    // The last occupant goes: the bunker is nobody's enemy again.
    AI->DetachUnit(other);
    EXPECT_TRUE(bunker->m_LoadedUnits.empty());
    EXPECT_TRUE(bunker->m_bNotEnemy);
}

TEST_F(BunkerTest, MovingTheBunkerMovesItsPlacesAtTheNextDraw) {
    BLBunkerUnit* bunker = Bunker(0);
    bunker->UpdatePlacePositions();
    EXPECT_EQ(bunker->m_Places[0].Position, At(9, 8));
    bunker->Render(0, 1.0f); // unmoved: nothing to do
    // A false position used as a marker: it survives as long as Render does not recalculate, and
    // any recalculation overwrites it.
    bunker->m_Places[0].Position = At(0, 0);
    bunker->Render(0, 1.0f);
    EXPECT_EQ(bunker->m_Places[0].Position, At(0, 0));
    bunker->SetPosition(At(4, 4));
    // The bunker has moved, but the marker must survive pass 1; only pass 0 updates the places.
    bunker->Render(1, 1.0f); // only the main pass
    EXPECT_EQ(bunker->m_Places[0].Position, At(0, 0));
    bunker->Render(0, 1.0f);
    EXPECT_EQ(bunker->m_Places[0].Position, At(5, 4));
    // A turn alone is enough to trigger the update. At 90 degrees the east place swings to the
    // south, from (5, 4) to (4, 3).
    bunker->SetRotation({0.0f, 90.0f, 0.0f});
    bunker->Render(0, 1.0f);
    EXPECT_NEAR(bunker->m_Places[0].Position.x, At(4, 4).x, 1e-2f);
    EXPECT_NEAR(bunker->m_Places[0].Position.z, At(4, 3).z, 1e-2f);
}

TEST_F(BunkerTest, AnUntouchedBunkerFallsAtTheFirstCaptureStep) {
    // Every unit starts with a full mana: without a regeneration of its own
    // the bunker changes side at once, and later captures take five seconds.
    BLBunkerUnit* bunker = Bunker(1);
    bunker->m_bNeedCapture = true;
    // The test rests on this starting value; with anything lower the first step would not complete
    // the capture.
    ASSERT_EQ(bunker->m_fCurrentMana, 100.0f);
    BLUnit* enemy = Infantry(0);
    ASSERT_TRUE(bunker->SetCaptureUnit(enemy));
    // Runs a single capture step directly, without the clock or a full Update.
    bunker->UpdateAutoAttack();
    EXPECT_EQ(bunker->m_iPlayer, 0);
    EXPECT_EQ(bunker->m_fCurrentMana, 0.0f);
    // A regeneration from the template finds no capturer and empties it.
    BLBunkerUnit* regenerating = Bunker(1);
    regenerating->m_bNeedCapture = true;
    regenerating->SetManaRegenSpeed(1.0f);
    // With no capturer set, the step reports false and clears both the mana and its regeneration,
    // so a later capture takes the full five seconds.
    EXPECT_FALSE(regenerating->UpdateAutoAttack());
    EXPECT_EQ(regenerating->m_fCurrentMana, 0.0f);
    EXPECT_EQ(regenerating->m_fManaRegenSpeed, 0.0f);
}

TEST_F(BunkerTest, ThePlacedFormKeepsTheGatherPointAndTheLevelsKeys) {
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    TXMLNode* root = doc->CreateNode("Units");
    doc->SetRoot(root);
    BLBunkerUnit* bunker = Bunker(0, 2);
    // The node is written only once a gather point has been set.
    EXPECT_EQ(bunker->Save(root)->FindChild("BrainGatherPoint"), nullptr);
    bunker->m_vBrainGatherPoint = {1.0f, 2.0f, 3.0f};
    TXMLNode* element = bunker->Save(root);
    ASSERT_NE(element, nullptr);
    // Adds the level's own keys to the saved element by hand, as overrides of the template's
    // values.
    TXMLNode* keys = element->AddChild("Bunker");
    keys->AddChildInt("IncArmorDelta", 5);
    keys->AddChildInt("NeedCapture", 1);
    BLBunkerUnit* placed = Bunker(0, 2);
    // Stands for the template's value, which the 5 from the level must replace.
    placed->m_iIncArmorDelta = 2;
    placed->Load(element);
    EXPECT_EQ(placed->m_vBrainGatherPoint, D3DXVECTOR3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(placed->m_iIncArmorDelta, 5);
    EXPECT_TRUE(placed->m_bNeedCapture);
    // Load also works out the places in the world: place 1 lies one cell north of (8, 8).
    EXPECT_TRUE(placed->m_bPlacesValid);
    EXPECT_EQ(placed->m_Places[1].Position, At(8, 9));
    // Zero or less keeps the template's values.
    TXMLNode* second = bunker->Save(root);
    TXMLNode* zeros = second->AddChild("Bunker");
    zeros->AddChildInt("IncArmorDelta", 0);
    zeros->AddChildInt("NeedCapture", 0);
    BLBunkerUnit* plain = Bunker(0, 2);
    plain->m_iIncArmorDelta = 2;
    plain->Load(second);
    EXPECT_EQ(plain->m_iIncArmorDelta, 2);
    EXPECT_FALSE(plain->m_bNeedCapture);
}

TEST_F(BunkerTest, ADetachedBunkerLeavesNoOccupantPointingAtIt) {
    BLBunkerUnit* bunker = Bunker(0);
    const std::vector<BLUnit*> inside = {Infantry(0), Infantry(0)};
    for (BLUnit* unit : inside)
        ASSERT_TRUE(bunker->TryLoadUnit(unit));
    // The reverse of detaching an occupant: here the bunker goes, and each unit must lose its
    // pointer, its place number and its transport flag.
    AI->DetachUnit(bunker);
    EXPECT_TRUE(bunker->m_LoadedUnits.empty());
    for (BLUnit* unit : inside) {
        EXPECT_EQ(unit->m_pBunker, nullptr);
        EXPECT_EQ(unit->m_iBunkerPlaceNumber, -1);
        EXPECT_FALSE(unit->m_bInTransport);
    }
}

TEST_F(BunkerTest, EnteringDeselectsAndUnloadingAllSelectsAgain) {
    std::unique_ptr<BLSelection> selection;
    // Creates a selection only if none exists; one created here is destroyed when the test ends.
    if (!g_pBLSelection)
        selection = std::make_unique<BLSelection>();
    BLPlayer* local = Process.m_pLocalPlayer;
    ASSERT_NE(local, nullptr);
    BLBunkerUnit* bunker = Bunker(local->m_iNumber);
    BLUnit* unit = Infantry(local->m_iNumber);
    g_pBLSelection->SelectUnit(unit);
    const auto selected = [&] {
        // Exactly one entry is required, so a unit selected twice fails as well.
        return std::count(local->m_SelectedUnits.begin(), local->m_SelectedUnits.end(), unit) == 1;
    };
    // The match records the change; the selection follows on presentation's
    // turn after the logic step.
    const auto shown = [] { BLMatchEventsShown::Show(BLMatchEvents::Take(), false); };
    ASSERT_TRUE(selected());
    ASSERT_TRUE(bunker->TryLoadUnit(unit));
    // Still selected, since entering has only recorded the event so far. The same delay holds for
    // unloading below.
    EXPECT_TRUE(selected());
    shown();
    EXPECT_FALSE(selected());
    // Set so that the check at the end can show that selecting the unloaded units again clears a
    // pending order.
    local->m_bOrderPending = true;
    bunker->UnloadAll(true);
    EXPECT_FALSE(selected());
    shown();
    EXPECT_TRUE(selected());
    EXPECT_FALSE(local->m_bOrderPending);
    g_pBLSelection->DeselectUnit(unit, true);
    local->m_SelectedUnits.clear();
}

// Uses the plain unit fixture and the loaded templates, in contrast to the hand-built bunkers
// above.
class BunkerTemplateTest : public UnitWorld::Fixture {};

TEST_F(BunkerTemplateTest, TheBlockhouseTemplateHoldsTwoSquadsInSixPlaces) {
    LoadTemplates();
    EXPECT_TRUE(UnitWorld::Fatals().empty());
    // The cast yields null if the prototype is missing or is no bunker, and the assertion then
    // stops the test before it is used.
    auto* bunker = dynamic_cast<BLBunkerUnit*>(g_pBLAllUnits->GetPrototype(51));
    ASSERT_NE(bunker, nullptr);
    EXPECT_EQ(bunker->m_iPlaces, 6);
    EXPECT_EQ(bunker->m_iSquadCount, 2);
    EXPECT_TRUE(bunker->m_bNeedCapture);
    EXPECT_GT(bunker->m_iIncArmorDelta, 0);
    // Capture steps start from an empty mana.
    EXPECT_GT(bunker->m_fManaRegenSpeed, 0.0f);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(bunker->m_Places[i].Rotation, BLBunkerUnit::NoRotation);
        // Outside the building's footprint.
        const D3DXVECTOR3& d = bunker->m_Places[i].PosDelta;
        // Compares squares, so the limit is a ground distance of more than 2. An offset of (2, 0,
        // 0) gives exactly 4 and would fail.
        EXPECT_GT(d.x * d.x + d.z * d.z, 4.0f) << i;
    }
}

} // namespace
