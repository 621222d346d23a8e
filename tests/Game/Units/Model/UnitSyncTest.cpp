// A unit's placement and its network peer: the walkability guard, rotation
// messages only for real changes, the position sync's pace, slope speed,
// cover, who blocks whom, infantry pushed out of a vehicle's way, and every
// message as bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Core/Engine/ZK_Engine.h"
#include "Game/Units/UnitWorld.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Obstacles.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Map/BL_WalkableMap.h"
#include "Simulation/Map/SE_CollisionPool.h"
#include "Net/BL_NetPacketPools.h"
#include "System/Win32.h"
#include "Units/Model/BL_UnitGrid.h"
#include "World/Objects/BL_ChrEntity.h"

namespace UnitSyncTestFile {

namespace {

constexpr float Cell = 100.0f;
constexpr int Side = 16;

D3DXVECTOR3 At(float column, float row) {
    return {(column + 0.5f) * Cell, 0.0f, (row + 0.5f) * Cell};
}

DWORD g_Ticks = 0;
DWORD FakeTicks() {
    return g_Ticks;
}

float g_Ground = 0.0f; // height of the ground at z above 500 (a step)
float Terrain(float, float z) {
    return z > 500.0f ? g_Ground : 0.0f;
}

class UnitSyncTest : public UnitWorld::Fixture {
protected:
    UnitSyncTest() {
        LoadTemplates();
        Worker = std::make_unique<BLProcessWorker>(false);
        Process.m_pWorker = Worker.get();
        AI = std::make_unique<BLAI>();
        UnitWorld::OpenMap(*AI, Side, Cell);
        AI->m_pCollisionPool = new SECollisionPool(Side, Cell, Cell, AI->m_pPathFinder.get());
        AI->m_pObstacles->Create(Side, Side * Cell, Side * Cell);
    }
    ~UnitSyncTest() override {
        Platform::SetTickCountHook(nullptr);
        delete AI->m_pCollisionPool;
        AI->m_pCollisionPool = nullptr;
        AI.reset();
        Process.m_pWorker = Process.m_OwnWorker.get();
    }
    // A rifleman (type 0) of the local player through the factory.
    BLUnit* Make(int type = 0, int player = 0) {
        BLUnit* unit = g_pBLAllUnits->CreateUnit(type, "", player, true);
        App.m_Units.push_back(unit);
        unit->m_bPlaced = true;
        return unit;
    }
    std::vector<std::string> Unreliable() const {
        std::vector<std::string> texts;
        for (const auto& bytes :
             BLNetPacketPools::Host().Messages(BLNetPacketPools::UnreliableFrame))
            texts.push_back(UnitWorld::Hex(bytes));
        return texts;
    }

    std::unique_ptr<BLProcessWorker> Worker;
    std::unique_ptr<BLAI> AI;
};

// Whether the unit is on this player's screen is no part of it: host and
// client, or a match and its replay seen from elsewhere, put back the same
// units.
TEST_F(UnitSyncTest, TheGuardPutsWalkingUnitsInTheWorldBackOnWalkableGroundOnScreenOrNot) {
    for (int i = 0; i < Side; ++i)
        AI->m_pWalkableMap->SetGroundPixel(i, 8, BLWalkableMap::PixelClosed);
    AI->m_pPathFinder->BuildGrids();
    struct Case {
        const char* Name;
        bool Placed, Drawn;
        BLUnitState State;
        bool WalkAnywhere;
        bool Corrected;
    };
    const Case cases[] = {
        {"on screen", true, true, BLUnitState::Move, false, true},
        {"off screen", true, false, BLUnitState::Move, false, true},
        {"not yet in the world", false, false, BLUnitState::Move, false, false},
        {"idle", true, true, BLUnitState::Idle, false, false},
        {"idle off screen", true, false, BLUnitState::Idle, false, false},
        {"walks anywhere", true, false, BLUnitState::Move, true, false},
    };
    for (const Case& c : cases) {
        BLUnit* unit = Make();
        unit->SetPosition(At(4, 7));
        unit->m_bPlaced = c.Placed;
        unit->m_bDrawn = c.Drawn;
        unit->m_iUnitState = c.State;
        unit->m_bWalkAnywhere = c.WalkAnywhere;
        const std::size_t requests = AI->IncomingRequestCount();
        unit->SetPosition(At(4, 8));
        const int row = static_cast<int>(unit->GetPosition().z / Cell);
        EXPECT_EQ(row != 8, c.Corrected) << c.Name;
        // A unit put back is sent on to where it was going.
        EXPECT_EQ(AI->IncomingRequestCount() > requests, c.Corrected) << c.Name;
    }
    EXPECT_NE(MainLog().find("has moved to the non walkable area (cell 4,8)"), std::string::npos);
}

TEST_F(UnitSyncTest, RotationMessagesOnlyForChangesAboveATenth) {
    ConnectPeer(1);
    BLUnit* unit = Make();
    BLNetPacketPools::Host().Clear();
    unit->SetRotation({0.0f, 0.05f, 0.0f});
    EXPECT_EQ(unit->GetRotation().y, 0.05f);
    EXPECT_TRUE(HostMessages().empty());
    unit->SetRotation({0.0f, 0.125f, 0.0f});
    ASSERT_EQ(HostMessages().size(), 1u);
    // Measured from the last sent value, not from the model.
    unit->SetRotation({0.0f, 0.2f, 0.0f});
    EXPECT_EQ(HostMessages().size(), 1u);
    unit->SetRotation({0.0f, 0.25f, 0.0f});
    EXPECT_EQ(HostMessages().size(), 2u);
}

TEST_F(UnitSyncTest, PositionSyncAtMostEveryThirtyMilliseconds) {
    ConnectPeer(1);
    Platform::SetTickCountHook(FakeTicks);
    BLUnit* unit = Make();
    BLNetPacketPools::Host().Clear();
    std::size_t sent = 0;
    const struct {
        DWORD Ticks;
        bool Sends;
    } steps[] = {{1000, true}, {1010, false}, {1030, false},
                 {1031, true}, {1031, false}, {1100, true}};
    for (const auto& step : steps) {
        g_Ticks = step.Ticks;
        unit->SyncNetwork();
        sent += step.Sends ? 1 : 0;
        EXPECT_EQ(Unreliable().size(), sent) << step.Ticks;
    }
}

TEST_F(UnitSyncTest, SlopeChangesSpeedByAtMostAHalf) {
    AI->m_pHeightAt = Terrain;
    BLUnit* unit = Make();
    unit->m_fSpeed = 2.0f;
    unit->SetPosition({400.0f, 0.0f, 450.0f}); // 100 ahead along +z lies z 550
    unit->SetRotation({0.0f, 0.0f, 0.0f});
    struct Case {
        float Ground, Speed;
    };
    const Case cases[] = {
        {0.0f, 2.0f}, {-200.0f, 2.5f}, {-60.0f, 2.3f}, {60.0f, 1.7f}, {400.0f, 1.5f}};
    for (const Case& c : cases) {
        g_Ground = c.Ground;
        EXPECT_FLOAT_EQ(unit->GetSlopeAdjustedSpeed(), c.Speed) << c.Ground;
    }
    // Facing away from the step: level ground.
    unit->SetRotation({0.0f, 180.0f, 0.0f});
    g_Ground = -200.0f;
    EXPECT_FLOAT_EQ(unit->GetSlopeAdjustedSpeed(), 2.0f);
    unit->m_fFlyingHeightConst = 300.0f;
    unit->SetRotation({0.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(unit->GetSlopeAdjustedSpeed(), 2.0f);
}

TEST_F(UnitSyncTest, CoverSlowsInfantryAndMakesItHold) {
    AI->m_pObstacles->SetCellValue(3, 3, -0.4f);
    BLUnit* soldier = Make();
    soldier->SetPosition(At(3, 3));
    soldier->m_bHold = false;
    soldier->UpdateCover();
    EXPECT_FLOAT_EQ(soldier->GetTerrainSpeedFactor(), 0.4f);
    EXPECT_TRUE(soldier->m_bHold);
    soldier->SetPosition(At(5, 3));
    soldier->UpdateCover();
    EXPECT_EQ(soldier->GetTerrainSpeedFactor(), 1.0f);
    BLUnit* vehicle = Make(7);
    ASSERT_EQ(vehicle->m_iUnitKind, BLUnitKind::Vehicle);
    vehicle->SetPosition(At(3, 3));
    vehicle->UpdateCover();
    EXPECT_EQ(vehicle->GetTerrainSpeedFactor(), 1.0f);
}

TEST_F(UnitSyncTest, StatusBarWidthByKind) {
    BLUnit* unit = Make();
    for (auto [kind, width] : {std::pair{1, 30.0f}, {2, 50.0f}, {3, 50.0f}, {0, 50.0f}}) {
        unit->m_iUnitKind = static_cast<BLUnitKind>(kind);
        EXPECT_EQ(unit->GetScreenPosition(), width) << kind;
    }
}

TEST_F(UnitSyncTest, WhoBlocksWhom) {
    BLUnit* vehicle = Make(7, 0);
    BLUnit* own = Make(0, 0);
    BLUnit* enemy = Make(0, 1);
    BLUnit* enemyVehicle = Make(7, 1);
    own->m_iFootprintRadius = enemy->m_iFootprintRadius = 0;
    vehicle->m_iFootprintRadius = enemyVehicle->m_iFootprintRadius = 1;
    EXPECT_TRUE(vehicle->IsBlockedBy(own));
    EXPECT_FALSE(vehicle->IsBlockedBy(enemy));
    EXPECT_TRUE(vehicle->IsBlockedBy(enemyVehicle));
    EXPECT_TRUE(own->IsBlockedBy(enemy));
    EXPECT_FALSE(own->IsBlockedBy(own));
    enemy->m_bFootprintEnabled = false;
    EXPECT_FALSE(own->IsBlockedBy(enemy));
    enemyVehicle->SetDead(1); // a dead vehicle still blocks, a dead soldier not
    EXPECT_TRUE(own->IsBlockedBy(enemyVehicle));
    own->SetDead(1);
    EXPECT_FALSE(vehicle->IsBlockedBy(own));
}

TEST_F(UnitSyncTest, InfantryAheadOfAVehicleIsPushedToItsOwnSide) {
    BLUnit* vehicle = Make(7);
    BLUnit* soldier = Make(0);
    vehicle->m_fCollisionRadius = 50.0f;
    soldier->m_fCollisionRadius = 10.0f;
    vehicle->SetPosition({800.0f, 0.0f, 400.0f});
    vehicle->SetRotation({0.0f, 0.0f, 0.0f}); // heading +z
    struct Case {
        float Side, Ahead; // from the vehicle, in vehicle radii
        bool Pushed;
    };
    const Case cases[] = {
        {0.3f, 3.0f, true},   {-0.3f, 3.0f, true}, {0.3f, 5.0f, false},
        {0.3f, -1.0f, false}, {2.5f, 3.0f, false}, {0.3f, 0.0f, true},
    };
    for (const Case& c : cases) {
        const D3DXVECTOR3 where(800.0f + c.Side * 50.0f, 0.0f, 400.0f + c.Ahead * 50.0f);
        soldier->SetPosition(where);
        {
            std::lock_guard incoming(AI->m_IncomingLock);
            AI->m_IncomingRequests.clear();
        }
        soldier->PushInfantryAside(vehicle, soldier);
        ASSERT_EQ(AI->IncomingRequestCount(), c.Pushed ? 1u : 0u) << c.Side << " " << c.Ahead;
        if (!c.Pushed)
            continue;
        const D3DXVECTOR3 target = AI->m_IncomingRequests.back().Target;
        const float off = target.x - 800.0f;
        EXPECT_EQ(off > 0.0f, c.Side > 0.0f);
        EXPECT_GE(std::fabs(off), 2 * 50.0f + 10.0f - 1e-3f);
        EXPECT_LE(std::fabs(off), 2 * 50.0f + 60.0f + 1e-3f);
        EXPECT_FLOAT_EQ(target.z, where.z);
    }
}

// A moving vehicle passes over far soldiers before the costlier checks: the
// farthest ones it may still push (beside the end of its 4-radius stretch)
// must be pushed as the push alone decides.
TEST_F(UnitSyncTest, AMovingVehiclePushesTheSoldiersAtTheEdgeOfItsReach) {
    BLUnit* vehicle = Make(7);
    BLUnit* soldier = Make(0);
    vehicle->m_fCollisionRadius = 50.0f;
    soldier->m_fCollisionRadius = 10.0f;
    vehicle->SetPosition({800.0f, 0.0f, 400.0f});
    vehicle->SetRotation({0.0f, 0.0f, 0.0f}); // heading +z
    vehicle->m_iUnitState = BLUnitState::Move;
    soldier->m_iUnitState = BLUnitState::Idle;
    ASSERT_EQ(vehicle->m_iUnitKind, BLUnitKind::Vehicle);
    ASSERT_EQ(soldier->m_iUnitKind, BLUnitKind::Infantry);
    struct Case {
        float Side, Ahead; // from the vehicle, in vehicle radii
        bool Pushed;
    };
    // The push reaches 2 vehicle radii and 2 soldier radii (2.4 vehicle
    // radii) to the side of the stretch.
    const Case cases[] = {
        {2.38f, 3.99f, true},  {-2.38f, 3.99f, true}, {2.38f, 0.01f, true},
        {2.42f, 3.99f, false}, {0.3f, 4.02f, false},  {0.0f, 7.0f, false},
    };
    for (const Case& c : cases) {
        const D3DXVECTOR3 where(800.0f + c.Side * 50.0f, 0.0f, 400.0f + c.Ahead * 50.0f);
        soldier->SetPosition(where);
        {
            std::lock_guard incoming(AI->m_IncomingLock);
            AI->m_IncomingRequests.clear();
        }
        vehicle->ClearVehiclePath(vehicle);
        EXPECT_EQ(AI->IncomingRequestCount(), c.Pushed ? 1u : 0u) << c.Side << " " << c.Ahead;
    }
}

// During the unit pass the vehicle asks only the soldiers near it; the pushes
// draw random numbers, so they must come in the list's order, as a walk of
// the whole list gives them.
TEST_F(UnitSyncTest, AVehicleInThePassPushesTheSameSoldiersInListOrder) {
    BLUnit* vehicle = Make(7);
    vehicle->m_fCollisionRadius = 200.0f;
    vehicle->SetPosition({1000.0f, 0.0f, 400.0f});
    vehicle->SetRotation({0.0f, 0.0f, 0.0f}); // heading +z
    vehicle->m_iUnitState = BLUnitState::Move;
    // Soldiers beside the stretch (in vehicle radii), beyond its reach and
    // far away, farthest ahead first: over several buckets, in an order
    // that is not the buckets' order.
    const float places[][2] = {{1.0f, 3.5f},  {-1.5f, 3.0f}, {30.0f, 1.0f}, {2.0f, 2.2f},
                               {-0.5f, 1.5f}, {0.0f, 7.0f},  {1.8f, 0.8f},  {-2.0f, 0.3f}};
    for (const auto& place : places) {
        BLUnit* soldier = Make(0);
        soldier->m_fCollisionRadius = 10.0f;
        soldier->m_iUnitState = BLUnitState::Idle;
        soldier->SetPosition({1000.0f + place[0] * 200.0f, 0.0f, 400.0f + place[1] * 200.0f});
    }
    App.RebuildSideSegments();
    auto pushed = [this, vehicle](bool inPass) {
        {
            std::lock_guard incoming(AI->m_IncomingLock);
            AI->m_IncomingRequests.clear();
        }
        if (inPass)
            BLUnitGrid::Instance().Begin(App.m_Units, App.m_SideBegins);
        vehicle->ClearVehiclePath(vehicle);
        BLUnitGrid::Instance().End();
        std::vector<BLUnit*> units;
        std::lock_guard incoming(AI->m_IncomingLock);
        for (const BLPathRequest& request : AI->m_IncomingRequests)
            units.push_back(request.Unit);
        return units;
    };
    const std::vector<BLUnit*> walked = pushed(false);
    EXPECT_GE(walked.size(), 4u);
    EXPECT_EQ(pushed(true), walked);
}

TEST_F(UnitSyncTest, WhichUnitsThisMachineRuns) {
    struct Case {
        int Mode; // 0 no network, 1 host, 2 client
        bool Loaded, Creating;
        int Player, Side, Type;
        bool Controllable;
    };
    const Case cases[] = {
        {0, true, false, 1, 0, 0, true},   {1, false, false, 1, 0, 0, true},
        {1, true, false, 0, 1, 0, true},   {1, true, false, 1, 0, 0, false},
        {1, true, false, 1, 2, 0, true},   {1, true, false, -1, 1, 0, true},
        {2, true, false, -1, 1, 0, false}, {2, true, false, 0, 1, 0, true},
        {2, true, false, 1, 2, 0, false},  {2, true, false, 0, 2, 51, false},
        {2, false, false, 0, 1, 0, true},  {1, true, true, 0, 1, 0, false},
    };
    BLUnit* unit = Make();
    for (const Case& c : cases) {
        App.BLNetMode = c.Mode;
        App.m_bLevelLoaded = c.Loaded;
        App.m_bUnitCreationFlag = c.Creating;
        unit->SetPlayer(c.Player);
        unit->enCombatSide = c.Side;
        unit->m_iUnitType = c.Type;
        EXPECT_EQ(unit->IsNetworkControllable(), c.Controllable)
            << c.Mode << " " << c.Loaded << " " << c.Player << " " << c.Side << " " << c.Type;
    }
    App.BLNetMode = 0;
    App.m_bUnitCreationFlag = false;
}

TEST_F(UnitSyncTest, ChangingHandsTakesANewNetIdAndTellsThePeer) {
    ConnectPeer(1);
    BLUnit* unit = Make();
    BLUnit* other = Make();
    ASSERT_EQ(unit->GetNetId(), 0x08000000u);
    ASSERT_EQ(other->GetNetId(), 0x08000001u);
    Process.m_Players[1]->m_iNetOwner = 1;
    BLNetPacketPools::Host().Clear();
    unit->SetPlayer(0); // unchanged: nothing
    EXPECT_TRUE(HostMessages().empty());
    unit->SetPlayer(1);
    EXPECT_EQ(unit->m_pPlayer, Process.m_Players[1].get());
    EXPECT_EQ(unit->GetNetId(), 0x04000000u); // owner 1, first unit slot
    EXPECT_EQ(HostMessages(), std::vector<std::string>{"bf 00 00 00 08 00 00 00 04"});
    // The old id still names it; the other unit keeps its own.
    EXPECT_EQ(BLNetBaseObject::FindByNetId(0x08000000u), unit);
    EXPECT_EQ(other->GetNetId(), 0x08000001u);
    // A player above the two leaves the unit without one.
    unit->SetPlayer(3);
    EXPECT_EQ(unit->m_pPlayer, nullptr);
    EXPECT_EQ(unit->m_iPlayer, 3);
    EXPECT_EQ(unit->GetNetId() >> 26, 2u);
    Process.m_Players[1]->m_iNetOwner = 2;
}

TEST_F(UnitSyncTest, MessagesAsBytes) {
    ConnectPeer(1);
    BLUnit* unit = Make();
    BLUnit* transport = Make(7);
    ASSERT_EQ(unit->GetNetId(), 0x08000000u);
    ASSERT_EQ(transport->GetNetId(), 0x08000001u);
    BLNetPacketPools::Host().Clear();
    unit->SetPosition({1.0f, 2.0f, 3.0f});
    unit->SetRotation({0.0f, 90.0f, 0.0f});
    unit->SetScale({1.0f, 1.0f, 2.0f});
    unit->SendValueMessage(50.0f);
    unit->SendMessage164();
    unit->SendMessage165();
    unit->SetInTransport(true, transport, false);
    unit->SetInTransport(false, nullptr, false);
    unit->SetBunker(transport);
    unit->SetBunker(nullptr);
    unit->SetWalkAnywhere(true);
    unit->SetNoWalkAsSoonAsPossible(true);
    unit->SetFootprintEnabled(false);
    unit->SetNotEnemy(true);
    unit->SetSpeed(3.0f);
    const std::string id = "00 00 00 08";
    EXPECT_EQ(HostMessages(), (std::vector<std::string>{
                                  "5f " + id + " 00 00 80 3f 00 00 00 40 00 00 40 40",
                                  "61 " + id + " 00 00 00 00 00 00 b4 42 00 00 00 00",
                                  "62 " + id + " 00 00 80 3f 00 00 80 3f 00 00 00 40",
                                  "6a " + id + " 00 00 48 42 00 00 f0 42", "a4 " + id, "a5 " + id,
                                  "bb " + id + " 80 80 00 04 00", // bit, net id, bit
                                  "bb " + id + " 7f ff ff bf 80", "c1 " + id + " 01 00 00 08",
                                  "c1 " + id + " ff ff ff 7f", "c2 " + id + " 00 00 00 00 80",
                                  "c2 " + id + " 01 00 00 00 80", "c2 " + id + " 02 00 00 00 00",
                                  "c2 " + id + " 03 00 00 00 80",
                                  "7b " + id + " d7 a3 40 40", // 3 + 2 units high x 0.005
                              }));
    // Moves and turns, and the position sync, are unreliable.
    BLNetPacketPools::Host().Clear();
    unit->Move({1.0f, 0.0f, 0.0f});
    unit->Rotate({0.0f, 1.0f, 0.0f});
    EXPECT_EQ(Unreliable(),
              (std::vector<std::string>{"60 " + id + " 00 00 80 3f 00 00 00 00 00 00 00 00",
                                        "63 " + id + " 00 00 00 00 00 00 80 3f 00 00 00 00"}));
    // The host tells the peer the new speed, adjusted for the slope.
    EXPECT_EQ(HostMessages(), std::vector<std::string>{});
}

} // namespace

} // namespace UnitSyncTestFile
