// The logic core's look-ups by name and place (buildings by building name,
// build places by type, group name and availability), the squad keeping its
// walking members together, and the strategic camera letting go of a unit
// that dies or leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Data/TXMLDoc.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Entity.h"
#include "Game/Units/UnitWorld.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_BuildPlacePoint.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Map/BL_WalkableMap.h"
#include "Simulation/Map/SE_CollisionPool.h"
#include "Models/Formats/ZK_EntityX.h"
#include "System/Win32.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Types/BL_BunkerUnit.h"
#include "Presentation/Camera/BL_StrategicCamera.h"
#include "World/Objects/BL_ChrEntity.h"

namespace {

class LookupsTest : public UnitWorld::Fixture {
protected:
    LookupsTest() { AI = std::make_unique<BLAI>(); }
    ~LookupsTest() override {
        for (BLSpawnPoint* point : AI->m_SpawnPoints)
            delete point;
        AI->m_SpawnPoints.clear();
        AI.reset();
    }
    template <class T> T* Listed(int kind, bool alive, const std::string& buildingName) {
        auto* unit = new T();
        unit->m_iUnitKind = static_cast<BLUnitKind>(kind);
        unit->m_bAlive = alive;
        if constexpr (std::is_base_of_v<BLBuildingUnit, T>)
            unit->m_sBuildingName = buildingName;
        App.m_Units.push_back(unit);
        return unit;
    }
    // A build place as the mission file gives it.
    BLBuildPlacePoint* Place(const std::vector<std::string>& classes, const std::string& group) {
        std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
        TXMLNode* element = doc->CreateNode("SpawnPoint");
        doc->SetRoot(element);
        TXMLNode* place = element->AddChild("BuildPlacePoint");
        for (const std::string& name : classes)
            place->AddChild("BuildingClass")->SetAttribute("Class", name);
        if (!group.empty())
            place->AddChild("GroupName")->SetAttribute("id", group);
        auto* point = new BLBuildPlacePoint();
        point->Load(element);
        AI->m_SpawnPoints.push_back(point);
        return point;
    }
    std::unique_ptr<BLAI> AI;
};

TEST_F(LookupsTest, BuildingsAreFoundByTheirExactNameWhileAlive) {
    Listed<BLUnit>(1, true, "");
    BLBuildingUnit* dead = Listed<BLBuildingUnit>(3, false, "Bunker_01");
    BLBunkerUnit* bunker = Listed<BLBunkerUnit>(4, true, "Bunker_01");
    BLBuildingUnit* factory = Listed<BLBuildingUnit>(3, true, "Factory");
    BLBuildingUnit* twin = Listed<BLBuildingUnit>(3, true, "Factory");
    EXPECT_EQ(AI->FindBuildingByName("Bunker_01"), bunker); // the dead one is passed over
    EXPECT_EQ(AI->FindBuildingByName("Factory"), factory);  // the first of two
    EXPECT_EQ(AI->FindBuildingByName("factory"), nullptr);  // case counts
    EXPECT_EQ(AI->FindBuildingByName("Bunker"), nullptr);
    EXPECT_EQ(AI->FindBuildingByName(""), nullptr); // the unit is no building
    factory->m_iDeadState = 1;
    EXPECT_EQ(AI->FindBuildingByName("Factory"), twin);
    (void)dead;
}

TEST_F(LookupsTest, TheBuildingNameComesFromTheUnitElement) {
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    TXMLNode* element = doc->CreateNode("Unit");
    doc->SetRoot(element);
    element->AddChild("BuildingName")->SetAttribute("Name", "Zavod");
    BLBuildingUnit building;
    building.Load(element);
    EXPECT_EQ(building.m_sBuildingName, "Zavod");
}

TEST_F(LookupsTest, BuildPlacesAnswerByTypeGroupAndAvailability) {
    const int barrack = BLAllUnits::GetTypeId("RussianBarrack");
    const int factory = BLAllUnits::GetTypeId("RussianFactory");
    ASSERT_NE(barrack, BLAllUnits::NumTypes);
    ASSERT_NE(factory, BLAllUnits::NumTypes);
    AI->m_SpawnPoints.push_back(new BLSpawnPoint()); // a plain spawn point is never one
    BLBuildPlacePoint* north = Place({"RussianBarrack"}, "North");
    BLBuildPlacePoint* any = Place({"RussianBarrack", "RussianFactory"}, "");
    EXPECT_EQ(north->m_BuildingClasses, (std::vector<int>{barrack}));
    EXPECT_EQ(north->GetGroupName(), "North");
    // Free from the start, but offered only once 30 s of game time have passed.
    Clock(1, 30.0f);
    EXPECT_EQ(AI->FindFreeBuildPlacePoint(barrack, ""), nullptr);
    Clock(1, 30.5f);
    struct Case {
        int type;
        const char* group;
        BLBuildPlacePoint* expected;
    };
    const Case cases[] = {{barrack, "", north},    {barrack, "north", north},
                          {barrack, "South", any}, {factory, "North", any},
                          {factory, "", any},      {BLAllUnits::NumTypes, "", nullptr}};
    for (const Case& c : cases)
        EXPECT_EQ(AI->FindFreeBuildPlacePoint(c.type, c.group), c.expected)
            << c.type << " " << c.group;
    north->SetFree(false);
    EXPECT_EQ(AI->FindFreeBuildPlacePoint(barrack, "North"), any);
    north->SetFree(true); // freed now: 30 s more before it is offered again
    EXPECT_EQ(north->m_fFreedAt, 30.5f);
    EXPECT_EQ(AI->FindFreeBuildPlacePoint(barrack, "North"), any);
    Clock(1, 60.6f);
    EXPECT_EQ(AI->FindFreeBuildPlacePoint(barrack, "North"), north);
}

TEST_F(LookupsTest, AnUnknownBuildingClassIsReportedAndKept) {
    BLBuildPlacePoint* place = Place({"NoSuchBuilding"}, "");
    EXPECT_EQ(place->m_BuildingClasses, (std::vector<int>{BLAllUnits::NumTypes}));
    // The bare element also lacks its marker entity.
    ASSERT_EQ(UnitWorld::Fatals().size(), 2u);
    EXPECT_EQ(UnitWorld::Fatals()[0], (UnitWorld::Fatal{"SpawnPoint hasn't Entity!", "Error"}));
    EXPECT_EQ(UnitWorld::Fatals()[1],
              (UnitWorld::Fatal{"BLBuildPlacePoint::Load, UnitClass not exist!", "Error"}));
}

// ---- Squads -----------------------------------------------------------------------------------

constexpr float Cell = 10.0f;

class SquadMembersTest : public LookupsTest {
protected:
    SquadMembersTest() {
        AI->m_pWalkableMap->CreateOpen(32);
        AI->m_pWalkableMap->SetTerrainExtent(32 * Cell, 32 * Cell);
        AI->m_pPathFinder->AttachMap(AI->m_pWalkableMap.get());
        AI->m_pPathFinder->BuildGrids();
        AI->m_pPathFinder->PrepareMarkGrids();
        AI->m_pCollisionPool = new SECollisionPool(32, Cell, Cell, AI->m_pPathFinder.get());
    }
    ~SquadMembersTest() override {
        for (BLUnit* member : Squad.m_Members)
            member->m_pSquad = nullptr;
        delete AI->m_pCollisionPool;
        AI->m_pCollisionPool = nullptr;
    }
    BLUnit* Member(const D3DXVECTOR3& position) {
        auto* unit = new BLUnit();
        unit->m_pModel = new BLChrEntity();
        unit->m_iUnitKind = BLUnitKind::Infantry;
        unit->m_iFootprintRadius = 0;
        unit->m_bPlaced = true;
        unit->SetPosition(position);
        unit->m_pSquad = &Squad;
        Squad.m_Members.push_back(unit);
        App.m_Units.push_back(unit);
        return unit;
    }
    static BLOrderRecord MoveTo(const D3DXVECTOR3& point) {
        BLOrderRecord order;
        order.Kind = 1;
        order.Point = point;
        return order;
    }
    BLSquad Squad{0};
};

TEST_F(SquadMembersTest, ResettingTargetsLeavesTheLeaderAlone) {
    BLUnit* leader = Member({50, 0, 50});
    BLUnit* other = Member({60, 0, 50});
    for (BLUnit* unit : {leader, other}) {
        unit->m_bOwnDestination = true;
        unit->m_vOwnDestination = D3DXVECTOR3(1, 2, 3);
    }
    Squad.ResetMemberTargets();
    EXPECT_TRUE(leader->m_bOwnDestination);
    EXPECT_FALSE(other->m_bOwnDestination);
    EXPECT_EQ(other->m_vOwnDestination, D3DXVECTOR3(0, 0, 0));
}

TEST_F(SquadMembersTest, AnswersWaitUntilEveryMemberReported) {
    BLUnit* a = Member({50, 0, 50});
    BLUnit* b = Member({60, 0, 50});
    Squad.ArrangeMembers(MoveTo({52, 0, 50}), a);
    EXPECT_EQ(a->GetPosition(), D3DXVECTOR3(50, 0, 50)); // held for b
    Squad.ArrangeMembers(MoveTo({62, 0, 50}), b);
    EXPECT_EQ(a->GetPosition(), D3DXVECTOR3(52, 0, 50));
    EXPECT_EQ(b->GetPosition(), D3DXVECTOR3(62, 0, 50));
    EXPECT_TRUE(Squad.m_MemberRequests.empty());
    // A member reporting twice (its mate sat the frame out) does not wait for ever.
    Squad.ArrangeMembers(MoveTo({54, 0, 50}), a);
    Squad.ArrangeMembers(MoveTo({56, 0, 50}), a);
    EXPECT_EQ(a->GetPosition(), D3DXVECTOR3(54, 0, 50));
    EXPECT_EQ(Squad.m_MemberRequests.size(), 1u);
}

TEST_F(SquadMembersTest, AStragglerStandsNineFramesThenIsSentBack) {
    BLUnit* a = Member({100, 0, 100});
    BLUnit* b = Member({110, 0, 100});
    BLUnit* straggler = Member({140, 0, 100});
    straggler->m_PendingDestinations.assign(1, D3DXVECTOR3(300, 0, 100));
    straggler->m_nPathLegsAhead = 1;     // the point is its path's destination
    const D3DXVECTOR3 away(160, 0, 100); // 40 from the squad's centre, 3 cells are 30
    auto frame = [&](const D3DXVECTOR3& point) {
        Squad.ArrangeMembers(BLOrderRecord{}, a);
        Squad.ArrangeMembers(BLOrderRecord{}, b);
        Squad.ArrangeMembers(MoveTo(point), straggler);
    };
    for (int i = 1; i <= 9; ++i) {
        frame(away);
        EXPECT_EQ(straggler->GetPosition(), D3DXVECTOR3(140, 0, 100)) << i; // stands
        EXPECT_EQ(Squad.m_StrayCounts[straggler], i);
        EXPECT_FLOAT_EQ(straggler->m_fAttackPause, 0.01f);
        straggler->m_fAttackPause = 0.0f;
    }
    // The tenth frame: a path to the free point nearest the squad's centre.
    frame(away);
    EXPECT_EQ(Squad.m_StrayCounts[straggler], 9);
    EXPECT_TRUE(straggler->IsPathRequested());
    ASSERT_FALSE(straggler->m_Path.empty());
    const D3DXVECTOR3 centre = AI->GetUnitsBoxCentre(Squad.m_Members);
    const D3DXVECTOR3 back = straggler->m_Path.back();
    EXPECT_LT(std::fabs(back.x - centre.x), Cell);
    EXPECT_LT(std::fabs(back.z - centre.z), Cell);
    // The path it asks for leads there too, not on to its old destination:
    // that path led it away again, to be stopped and sent back every frame.
    {
        std::lock_guard incoming(AI->m_IncomingLock);
        ASSERT_FALSE(AI->m_IncomingRequests.empty());
        const D3DXVECTOR3 asked = AI->m_IncomingRequests.back().Target;
        EXPECT_LT(std::fabs(asked.x - centre.x), Cell);
        EXPECT_LT(std::fabs(asked.z - centre.z), Cell);
    }
    straggler->SetPathRequested(false);
    // Moving back towards the squad is no straying: the count starts over.
    frame(D3DXVECTOR3(135, 0, 100));
    EXPECT_EQ(Squad.m_StrayCounts[straggler], 0);
    EXPECT_EQ(straggler->GetPosition(), D3DXVECTOR3(135, 0, 100));
}

TEST_F(SquadMembersTest, AMemberWithFurtherWaypointsIsNoStraggler) {
    BLUnit* a = Member({100, 0, 100});
    BLUnit* straggler = Member({140, 0, 100});
    straggler->m_PendingDestinations = {{300, 0, 100}, {400, 0, 100}};
    straggler->m_nPathLegsAhead = 1;
    Squad.ArrangeMembers(BLOrderRecord{}, a);
    Squad.ArrangeMembers(MoveTo({150, 0, 100}), straggler);
    EXPECT_EQ(straggler->GetPosition(), D3DXVECTOR3(150, 0, 100));
    EXPECT_EQ(Squad.m_StrayCounts[straggler], 0);
}

TEST_F(SquadMembersTest, MembersReportThroughTheirSquadEveryFrame) {
    BLUnit* a = Member({100, 0, 100});
    BLUnit* b = Member({110, 0, 100});
    for (BLUnit* unit : {a, b}) {
        unit->SetActiveState(1);
        unit->m_pModel->m_bMovable = true;
    }
    AI->m_pCollisionPool->AddUnit(MoveTo({102, 0, 100}), a);
    AI->m_pCollisionPool->Solve();
    a->ApplyPendingOrder();
    EXPECT_EQ(Squad.m_MemberRequests.size(), 1u);
    b->ApplyPendingOrder(); // no pool answer: it still reports
    EXPECT_TRUE(Squad.m_MemberRequests.empty());
    EXPECT_EQ(a->GetPosition().x, 102.0f);
}

// ---- What the model tells -------------------------------------------------------------------

class BodyUnit : public BLUnit {
public:
    Zelkor::ZKRenderElement* GetEngineEntity() const override { return Body; }
    Zelkor::ZKRenderElement* Body = nullptr;
};

// An engine-format entity's box is its mesh's own: carried into the world by
// the entity's matrix. An .x entity's box is already in the world (its
// transform recomputes it there) and is taken as it is: the points stay on
// the model, whatever the matrix says.
TEST_F(LookupsTest, TheTerrainAxisIsTheModelsXAxisInTheWorld) {
    D3DXMATRIX turn, move, world;
    D3DXMatrixRotationY(&turn, D3DX_PI / 2); // the model's x axis turns to -z
    D3DXMatrixTranslation(&move, 100, 7, 200);
    world = turn * move;
    BodyUnit unit;
    EXPECT_EQ(unit.GetTerrainAxis(), D3DXVECTOR3(0, 0, 0)); // no body yet

    Zelkor::ZKObject mesh;
    mesh.BoundingBox.Min = D3DXVECTOR3(-10, 0, -5);
    mesh.BoundingBox.Max = D3DXVECTOR3(10, 5, 5);
    Zelkor::ZKEntity local;
    local.Object = &mesh;
    local.WorldMatrix = world;

    Zelkor::ZKEntityX placed;
    placed.BoundingBox.Min = D3DXVECTOR3(95, 7, 190); // the same model, turned and moved
    placed.BoundingBox.Max = D3DXVECTOR3(105, 12, 210);
    placed.WorldMatrix = world;

    struct Case {
        const char* Name;
        Zelkor::ZKRenderElement* Body;
        D3DXVECTOR3 Axis;
    };
    const Case cases[] = {
        {"mesh box, carried", &local, {0, 0, -20}},
        {"world box, as it is", &placed, {10, 0, 0}},
    };
    for (const Case& c : cases) {
        unit.Body = c.Body;
        const D3DXVECTOR3 axis = unit.GetTerrainAxis();
        EXPECT_NEAR(axis.x, c.Axis.x, 1e-4f) << c.Name;
        EXPECT_NEAR(axis.y, c.Axis.y, 1e-4f) << c.Name;
        EXPECT_NEAR(axis.z, c.Axis.z, 1e-4f) << c.Name;
    }
    unit.Body = nullptr;
}

TEST_F(LookupsTest, AMissingDummyIsReportedWithTheClassName) {
    Zelkor::ZKEntityX body; // no hierarchy: no frames
    BodyUnit unit;
    unit.m_sClassName = "BLRussianT34";
    for (Zelkor::ZKRenderElement* entity : {static_cast<Zelkor::ZKRenderElement*>(nullptr),
                                            static_cast<Zelkor::ZKRenderElement*>(&body)}) {
        unit.Body = entity;
        EXPECT_EQ(unit.GetDummyMatrix("dummy_cannon"), nullptr);
    }
    ASSERT_EQ(UnitWorld::Fatals().size(), 2u);
    EXPECT_EQ(UnitWorld::Fatals()[0].Text,
              Platform::Utf8ToCp1251("Не найдена кость для аттача СЧ в классе юнита ") +
                  "BLRussianT34");
    EXPECT_EQ(UnitWorld::Fatals()[0].Caption, "Error");
}

TEST_F(LookupsTest, TheStatusBarIsTwiceTheIconsWidth) {
    BLUnit infantry, tank;
    infantry.m_iUnitKind = BLUnitKind::Infantry;
    tank.m_iUnitKind = BLUnitKind::Vehicle;
    EXPECT_EQ(infantry.GetScreenPosition(), 30.0f);
    EXPECT_EQ(tank.GetScreenPosition(), 50.0f);
    BLUnit::s_pUnitScreenRect = [](const BLUnit* unit, float& left, float& right) {
        if (unit->m_iUnitKind != BLUnitKind::Vehicle)
            return false; // no rectangle for this one
        left = 100.0f;
        right = 137.5f;
        return true;
    };
    EXPECT_EQ(infantry.GetScreenPosition(), 30.0f);
    EXPECT_EQ(tank.GetScreenPosition(), 75.0f);
    BLUnit::s_pUnitScreenRect = nullptr;
}

// ---- The followed unit --------------------------------------------------------------------------

TEST_F(LookupsTest, TheCameraLetsGoOfAUnitThatDiesOrLeaves) {
    auto* camera = new BLStrategicCamera("Strategic");
    App.m_Cameras.push_back(camera);
    App.m_pCamera = camera;
    BLUnit* unit = Listed<BLUnit>(1, true, "");
    unit->SetActiveState(1);
    camera->m_pFollowedUnit = unit;
    unit->m_bAlive = false; // not targetable any more: detached in the unit pass
    App.m_bInitialized = App.m_bWorldActive = true;
    App.FrameMove();
    App.m_bInitialized = App.m_bWorldActive = false;
    EXPECT_EQ(camera->m_pFollowedUnit, nullptr);

    BLUnit* other = Listed<BLUnit>(1, true, "");
    camera->m_pFollowedUnit = other;
    App.RemoveUnit(other);
    EXPECT_EQ(camera->m_pFollowedUnit, nullptr);
    delete other;
    App.m_Cameras.clear();
    App.m_pCamera = nullptr;
    delete camera;
}

} // namespace
