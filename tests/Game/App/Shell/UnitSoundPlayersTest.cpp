// What a player hears of the units' loops: the movement loop's grounds and
// fades, the state loops played from the wishes a unit's update left, and the
// players going with the unit.
#include <gtest/gtest.h>

#include "App/Shell/BL_UnitSoundPlayers.h"
#include "Core/Math/ZK_BoundingBox.h"
#include "Core/Scene/ZK_Camera.h"
#include "Game/Units/UnitSoundView.h"
#include "Game/Units/UnitWorld.h"
#include "Presentation/Sound/BL_SoundProxy.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Environment/BL_Water.h"

namespace UnitSoundPlayersTestFile {

namespace {

using Zelkor::ZK;

BLUnitMoveSound& Move(BLUnit& unit) {
    return BLUnitSoundPass::PlayersOf(unit).Move;
}

using BoxedUnit = UnitSoundView::Boxed<BLUnit>;

class UnitSoundPlayersTest : public UnitWorld::Fixture, public UnitSoundView::View {
protected:
    // The loops' proxies the sound manager knows (none plays without files).
    std::size_t Proxies() const { return Sounds->m_Active.size() + Sounds->m_Done.size(); }
};

TEST_F(UnitSoundPlayersTest, AVehicleAlwaysPlaysTheMoveOfItsOwnType) {
    BLUnit tank;
    tank.m_iUnitType = 6;
    tank.m_iUnitKind = BLUnitKind::Vehicle;
    tank.m_vPosition = InView;
    BLUnitMoveSound& move = Move(tank);
    move.m_bMoving = true;
    move.Update(0.5f);
    EXPECT_FLOAT_EQ(move.m_Slots[0].Volume, 0.5f);
    ASSERT_NE(move.m_Slots[0].Proxy, nullptr);
    EXPECT_EQ(move.m_Slots[0].Key.m_iObjectClass, 6);
    EXPECT_EQ(move.m_Slots[0].Key.m_iEvent, 9);
    EXPECT_EQ(move.m_Slots[0].Key.m_iEffectKind, 17);
    EXPECT_EQ(move.m_Slots[1].Proxy, nullptr);
    EXPECT_EQ(move.m_Slots[2].Proxy, nullptr);
    // Foot soldiers walk with the sounds of type 0.
    BLUnit soldier;
    soldier.m_iUnitType = 26;
    soldier.m_iUnitKind = BLUnitKind::Infantry;
    soldier.m_vPosition = InView;
    Move(soldier).m_bMoving = true;
    Move(soldier).Update(0.25f);
    EXPECT_EQ(Move(soldier).m_Slots[0].Key.m_iObjectClass, 0);
    // Out of view every slot fades although it still moves; at 0 updates stop.
    tank.m_vPosition = OffScreen;
    move.Update(0.25f);
    EXPECT_FLOAT_EQ(move.m_Slots[0].Volume, 0.25f);
    EXPECT_NE(move.m_Slots[0].Proxy, nullptr);
    move.Update(0.5f);
    EXPECT_EQ(move.m_Slots[0].Volume, 0.0f);
    EXPECT_EQ(move.m_Slots[0].Proxy, nullptr);
}

TEST_F(UnitSoundPlayersTest, HardGroundIsAsphaltOrRockInAnyCase) {
    struct Case {
        const char* Name;
        bool Hard;
    };
    for (const Case& c :
         {Case{"Asphalt_01", true}, Case{"grass_02.dds", false}, Case{"ROCKS.tga", true},
          Case{"sand", false}, Case{"", false}, Case{"darkRock", true}, Case{"asphalt_01", true}})
        EXPECT_EQ(BLUnitMoveSound::IsHardGround(c.Name), c.Hard) << c.Name;
}

TEST_F(UnitSoundPlayersTest, InWaterAFootSoldierWadesAboveTheGroundHeWalks) {
    BLTerrain terrain;
    BLWater water;
    BLWaterPlane plane;
    plane.fMinX = plane.fMinZ = 0.0f;
    plane.fMaxX = plane.fMaxZ = 1000.0f;
    plane.fHeight = 50.0f;
    water.m_Planes.push_back(plane);
    App.m_pWater = &water;
    BLUnit soldier;
    soldier.m_iUnitType = 27;
    soldier.m_iUnitKind = BLUnitKind::Infantry;
    soldier.m_vPosition = D3DXVECTOR3(500.0f, 0.0f, 500.0f);
    EXPECT_EQ(Move(soldier).GetSurfaceIndex(), 2);
    Move(soldier).m_bMoving = true;
    Move(soldier).Update(0.5f);
    EXPECT_EQ(Move(soldier).m_Slots[2].Key.m_iObjectClass, 0);
    EXPECT_EQ(Move(soldier).m_Slots[2].Key.m_iEvent, 11);
    EXPECT_NE(Move(soldier).m_Slots[2].Proxy, nullptr);
    EXPECT_EQ(Move(soldier).m_Slots[0].Proxy, nullptr);
    // Outside the plane, or on a bridge above it: dry ground again.
    soldier.m_vPosition = D3DXVECTOR3(1500.0f, 0.0f, 500.0f);
    EXPECT_EQ(Move(soldier).GetSurfaceIndex(), 0);
    BLGroundPolygon bridge;
    bridge.fMinX = bridge.fMinZ = 400.0f;
    bridge.fMaxX = bridge.fMaxZ = 600.0f;
    bridge.vCorners[0] = D3DXVECTOR3(400, 0, 400);
    bridge.vCorners[1] = D3DXVECTOR3(600, 0, 400);
    bridge.vCorners[2] = D3DXVECTOR3(600, 0, 600);
    bridge.vCorners[3] = D3DXVECTOR3(400, 0, 600);
    bridge.fHeight = 80.0f;
    terrain.m_GroundPolygons.push_back(bridge);
    soldier.m_vPosition = D3DXVECTOR3(500.0f, 0.0f, 500.0f);
    EXPECT_EQ(Move(soldier).GetSurfaceIndex(), 0);
    Move(soldier).Release();
    App.m_pWater = nullptr;
}

// A state loop plays as the unit wanted it at its update's sound point: a
// wish made later in the update waits for the next step.
TEST_F(UnitSoundPlayersTest, StateLoopsPlayTheWishesOfTheUpdatesSoundPoint) {
    BoxedUnit unit;
    unit.SetActiveState(1);
    unit.m_iUnitType = 6;
    unit.m_vPosition = InView;
    unit.StartLoopSound(1);
    BLUnitSoundPass::Step(unit, 0.25f);
    BLUnitSoundPlayers& players = BLUnitSoundPass::PlayersOf(unit);
    ASSERT_EQ(players.Loops.count(1), 1u);
    const BLUnitSound& idle = *players.Loops.at(1);
    EXPECT_EQ(idle.m_pOwner, static_cast<SEPositionedObject*>(&unit));
    EXPECT_EQ(idle.m_Key.m_iObjectClass, 6);
    EXPECT_EQ(idle.m_Key.m_iEffectKind, 17);
    EXPECT_EQ(idle.m_Key.m_iEvent, 12);
    EXPECT_EQ(idle.m_fVolume, 0.0f);
    EXPECT_EQ(idle.m_pProxy, nullptr);
    unit.UpdateLoopSounds();
    BLUnitSoundPass::Step(unit, 0.25f);
    EXPECT_FLOAT_EQ(idle.m_fVolume, 0.25f);
    EXPECT_NE(idle.m_pProxy, nullptr);
    unit.StopLoopSound(1);
    BLUnitSoundPass::Step(unit, 0.25f);
    EXPECT_FLOAT_EQ(idle.m_fVolume, 0.5f);
    unit.UpdateLoopSounds();
    BLUnitSoundPass::Step(unit, 0.5f);
    EXPECT_EQ(idle.m_fVolume, 0.0f);
    EXPECT_EQ(idle.m_pProxy, nullptr);
}

// The players go with the unit, whoever deletes it: no loop of a deleted unit
// goes on playing.
TEST_F(UnitSoundPlayersTest, ADeletedUnitsLoopsStop) {
    auto* unit = new BoxedUnit();
    unit->SetActiveState(1);
    unit->m_iUnitType = 6;
    unit->m_iUnitState = BLUnitState::Move;
    unit->m_vPosition = InView;
    unit->StartLoopSound(1);
    unit->UpdateLoopSounds();
    ASSERT_TRUE(unit->m_bMoving);
    BLUnitSoundPass::Step(*unit, 0.25f);
    EXPECT_EQ(Proxies(), 2u); // the movement loop and the idle loop
    delete unit;
    EXPECT_EQ(Proxies(), 0u);
}

} // namespace

} // namespace UnitSoundPlayersTestFile
