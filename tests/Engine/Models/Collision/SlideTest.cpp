// The ellipsoid collide-and-slide on small levels (a floor, a wall, a corner
// of two walls, an edge) whose faces are gathered through the octree of an
// entity's object: free moves, embedded spheres, sliding, creases, back
// faces, edges, the trace, and the plane and polygon helpers it stands on.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Entity.h"
#include "Engine/Core/Meshes/MeshFixture.h"
#include "Models/Collision/ZK_Collision.h"
#include "Models/Collision/ZK_OctTree.h"

namespace SlideTestFile {

namespace {

using namespace Zelkor;

struct Quad {
    D3DXVECTOR3 corner, e1, e2; // faces front the side e1 x e2 points to
};

const Quad Floor{{-10, 0, -10}, {0, 0, 20}, {20, 0, 0}};      // y = 0, facing +y
const Quad WallX{{5, -10, -10}, {0, 0, 20}, {0, 20, 0}};      // x = 5, facing -x
const Quad WallZ{{-10, -10, 5}, {0, 20, 0}, {20, 0, 0}};      // z = 5, facing -z
const Quad FloorUnder{{-10, 0, -10}, {20, 0, 0}, {0, 0, 20}}; // y = 0, facing -y

class SlideTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZK.Collision.ClearColliders();
        ZK.Collision.SetCollisionEllipse({1, 1, 1});
    }
    void TearDown() override {
        ZK.Collision.ClearColliders();
        for (ZKEntity* entity : Entities)
            ZK.DeleteResource(entity);
        for (ZKObject* object : Objects)
            ZK.DeleteResource(object);
        ZK.Collision.Radius = {1, 1, 1};
    }

    // An entity at the origin whose object holds the quads, with collision data.
    ZKEntity* Level(const std::vector<Quad>& quads) {
        std::vector<D3DXVECTOR3> positions;
        std::vector<std::array<int, 3>> faces;
        for (const Quad& q : quads) {
            const int b = int(positions.size());
            positions.push_back(q.corner);
            positions.push_back(q.corner + q.e1);
            positions.push_back(q.corner + q.e1 + q.e2);
            positions.push_back(q.corner + q.e2);
            faces.push_back({b, b + 1, b + 2});
            faces.push_back({b, b + 2, b + 3});
        }
        auto* object = static_cast<ZKObject*>(ZK.CreateResource("level", ZK_RESOURCE_OBJECT));
        MeshTesting::FillSegment(object->AddSegment("s"), positions, faces, {nullptr});
        object->CreateCollisionData(2, 0.0f);
        ZKEntity* entity = ZK.CreateEntity(object, "level");
        D3DXMatrixIdentity(&entity->WorldMatrix);
        Objects.push_back(object);
        Entities.push_back(entity);
        return entity;
    }

    int Slide(ZKEntity* level, D3DXVECTOR3& position, D3DXVECTOR3& velocity) {
        ZK.Collision.ClearColliders();
        ZK.Collision.AddEntityToColliders(*level, position, velocity);
        return ZK.Collision.SlidePosition(position, velocity);
    }

    std::vector<ZKObject*> Objects;
    std::vector<ZKEntity*> Entities;
};

void ExpectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(SlideRay, CachesFollowEveryChangeOfTheVector) {
    ray<3, float> r({0, 2, 0}, {0, 3, 0});
    EXPECT_FLOAT_EQ(r.GetLength(), 3);
    EXPECT_FLOAT_EQ(r.GetPlaneD(), -2);
    EXPECT_FLOAT_EQ(r.DistanceToPlane({5, 5, 5}), 3);
    r.SetVector({0, 0, -4});
    EXPECT_FLOAT_EQ(r.GetLength(), 4);
    EXPECT_FLOAT_EQ(r.GetUnitVector().z, -1);
    EXPECT_FLOAT_EQ(r.GetPlaneD(), 0);
    ray<3, float> other({0, 0, 3}, {0, 0, -2});
    float t = 0;
    ASSERT_TRUE(r.Intersect(other, t));
    EXPECT_FLOAT_EQ(t, 3);
    ray<3, float> parallel({0, 0, 3}, {1, 0, 0});
    EXPECT_FALSE(r.Intersect(parallel, t));
}

TEST(SlidePrimitive, PlaneProjectionAndInsideTestWorkForEitherWinding) {
    primitive<3, float> p;
    for (const D3DXVECTOR3& v : {D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 2), D3DXVECTOR3(2, 0, 0)})
        p.Vertices.push_back({0, 0, v, {}});
    p.SetupPlane();
    ExpectNear(p.Plane.GetUnitVector(), {0, 1, 0});
    EXPECT_TRUE(p.PointInside({0.5f, 0, 0.5f}, 0));
    EXPECT_FALSE(p.PointInside({2, 0, 2}, 0));
    std::swap(p.Vertices[1], p.Vertices[2]);
    p.SetupPlane();
    ExpectNear(p.Plane.GetUnitVector(), {0, -1, 0});
    EXPECT_TRUE(p.PointInside({0.5f, 0, 0.5f}, 0));
    p.Project2D(1, 1); // normal along y: (x, -z)
    EXPECT_FLOAT_EQ(p.Vertices[2].u, 0);
    EXPECT_FLOAT_EQ(p.Vertices[2].v, -2);
    ExpectNear(p.Centroid(), {2.0f / 3, 0, 2.0f / 3});
    bool insideEdge = false;
    D3DXVECTOR3 ends[2];
    ExpectNear(p.NearestPerimeterPoint({1, 0, -3}, insideEdge, ends), {1, 0, 0});
    EXPECT_TRUE(insideEdge);
    ExpectNear(p.NearestPerimeterPoint({3, 0, -1}, insideEdge, ends), {2, 0, 0});
    EXPECT_FALSE(insideEdge);
}

TEST_F(SlideTest, SmallRadiiBecomeOne) {
    ZK.Collision.SetCollisionEllipse({0.001f, 2, -1});
    ExpectNear(ZK.Collision.Radius, {1, 2, 1});
}

TEST_F(SlideTest, RadiusStartsAsTheUnitSphere) {
    ZKCollision fresh;
    ExpectNear(fresh.Radius, {1, 1, 1});
}

TEST_F(SlideTest, GathersOnlyFacesNearTheMoveAndEachOnce) {
    // Two far floors: a move near one gathers its two faces, not the other's.
    ZKEntity* level = Level({Floor, {{100, 0, 100}, {0, 0, 20}, {20, 0, 0}}});
    ZK.Collision.AddEntityToColliders(*level, {0, 1, 0}, {1, 0, 0});
    EXPECT_EQ(ZKCollision::Colliders.size(), 2u);
    const ZK_COLLISION_OBJECT* o = level->Object->CollisionData->Object;
    for (int f = 0; f < o->FaceCount; ++f)
        EXPECT_EQ(o->FaceFlags[f], 0) << "marks are cleared";
}

TEST_F(SlideTest, CollidersAreInEllipsoidSpaceAndFollowTheEntity) {
    ZKEntity* level = Level({Floor});
    D3DXMatrixTranslation(&level->WorldMatrix, 0, -4, 0);
    ZK.Collision.SetCollisionEllipse({1, 2, 1});
    ZK.Collision.AddEntityToColliders(*level, {0, 0, 0}, {0, -1, 0});
    ASSERT_EQ(ZKCollision::Colliders.size(), 2u);
    EXPECT_FLOAT_EQ(ZKCollision::Colliders[0].Vertices[0].Position.y, -2);
    // The ellipsoid (y radius 2) falling from y 0 stops with its bottom on y -4.
    D3DXVECTOR3 position(0, 0, 0), velocity(0, -5, 0);
    EXPECT_EQ(ZK.Collision.SlidePosition(position, velocity), 1);
    EXPECT_NEAR(position.y, -2, 1e-3f);
}

TEST_F(SlideTest, AnEntityWithoutCollisionDataAddsNothing) {
    auto* object = static_cast<ZKObject*>(ZK.CreateResource("bare", ZK_RESOURCE_OBJECT));
    Objects.push_back(object);
    ZKEntity* entity = ZK.CreateEntity(object, "bare");
    Entities.push_back(entity);
    ZK.Collision.AddEntityToColliders(*entity, {0, 0, 0}, {1, 0, 0});
    EXPECT_TRUE(ZKCollision::Colliders.empty());
}

TEST_F(SlideTest, ZeroVelocityReturnsZeroAndStays) {
    ZKEntity* level = Level({Floor});
    D3DXVECTOR3 position(0, 3, 0), velocity(0, 0, 0);
    EXPECT_EQ(Slide(level, position, velocity), 0);
    ExpectNear(position, {0, 3, 0}, 0);
}

TEST_F(SlideTest, AFreeMoveArrivesWhole) {
    ZKEntity* level = Level({Floor});
    D3DXVECTOR3 position(0, 3, 0), velocity(1, 0.5f, -2);
    EXPECT_EQ(Slide(level, position, velocity), 0);
    ExpectNear(position, {1, 3.5f, -2});
    ExpectNear(velocity, {1, 0.5f, -2});
}

TEST_F(SlideTest, EmbeddedInTheFloorIsPushedUpAndCollided) {
    ZKEntity* level = Level({Floor});
    D3DXVECTOR3 position(0, 0.5f, 0), velocity(0.1f, 0, 0);
    EXPECT_EQ(Slide(level, position, velocity), 1);
    EXPECT_GT(position.y, 0.99f);
    EXPECT_NEAR(position.x, 0.1f, 1e-3f);
}

TEST_F(SlideTest, EmbeddedInAWallIsPushedOutButNotReported) {
    ZKEntity* level = Level({WallX});
    D3DXVECTOR3 position(4.5f, 0, 0), velocity(0, 0, 0.1f);
    EXPECT_EQ(Slide(level, position, velocity), 0);
    EXPECT_LT(position.x, 4.01f);
    EXPECT_NEAR(position.z, 0.1f, 1e-3f);
}

TEST_F(SlideTest, FallingOntoTheFloorStopsOnIt) {
    ZKEntity* level = Level({Floor});
    D3DXVECTOR3 position(0, 3, 0), velocity(0, -5, 0);
    EXPECT_EQ(Slide(level, position, velocity), 1);
    ExpectNear(position, {0, 1, 0});
    ExpectNear(velocity, {0, 0, 0});
}

TEST_F(SlideTest, AnAngledMoveIntoAWallSlidesAlongIt) {
    ZKEntity* level = Level({WallX});
    D3DXVECTOR3 position(2, 0, 0), velocity(4, 0, 4);
    EXPECT_EQ(Slide(level, position, velocity), 1);
    EXPECT_NEAR(position.x, 4, 1e-3f);
    // Reaches the wall after 2 along x (z 2), then the whole move slides again.
    EXPECT_NEAR(position.z, 6, 1e-3f);
    ExpectNear(velocity, {0, 0, 4});
}

TEST_F(SlideTest, ThePrimitiveMetIsSkippedInTheNextPass) {
    ZKEntity* level = Level({WallX});
    ZK.Collision.ClearColliders();
    D3DXVECTOR3 position(2, 0, 0), velocity(4, 0, 4);
    ZK.Collision.AddEntityToColliders(*level, position, velocity);
    ZK.Collision.SlidePosition(position, velocity);
    // After the slide nothing is left excluded, and the same touching sphere
    // moving further into the wall meets it again.
    EXPECT_TRUE(ZKCollision::ExcludedPrimitives.empty());
    std::vector<CollisionContact> contacts;
    ZKCollision::FindContacts({4, 0, 6}, {1, 0, 0}, contacts);
    ASSERT_FALSE(contacts.empty());
    ZKCollision::ExcludedPrimitives.push_back(contacts[0].Primitive);
    std::vector<CollisionContact> again;
    ZKCollision::FindContacts({4, 0, 6}, {1, 0, 0}, again);
    for (const CollisionContact& c : again)
        EXPECT_NE(c.Primitive, contacts[0].Primitive);
    ZKCollision::ExcludedPrimitives.clear();
}

TEST_F(SlideTest, ACreaseGivesMotionAlongItOrNone) {
    ZKEntity* level = Level({WallX, WallZ, Floor});
    // Into the corner of the two walls: nothing along the crease (vertical) is asked for.
    D3DXVECTOR3 position(2, 2, 2), velocity(4, 0, 4);
    EXPECT_EQ(Slide(level, position, velocity), 1);
    EXPECT_LE(position.x, 4.001f);
    EXPECT_LE(position.z, 4.001f);
    EXPECT_NEAR(velocity.x, 0, 1e-3f);
    EXPECT_NEAR(velocity.z, 0, 1e-3f);
    // Down into the crease of floor and wall: moves along the crease line (z).
    D3DXVECTOR3 p2(3.5f, 1.5f, 0), v2(1, -1, 1);
    EXPECT_EQ(Slide(level, p2, v2), 1);
    EXPECT_LE(p2.x, 4.001f);
    EXPECT_GE(p2.y, 0.999f);
    EXPECT_NEAR(v2.x, 0, 1e-3f);
    EXPECT_NEAR(v2.y, 0, 1e-3f);
    EXPECT_GE(v2.z, 0);
}

TEST_F(SlideTest, BackFacesNeverTouch) {
    ZKEntity* level = Level({FloorUnder});
    D3DXVECTOR3 position(0, 3, 0), velocity(0, -6, 0);
    EXPECT_EQ(Slide(level, position, velocity), 0);
    ExpectNear(position, {0, -3, 0});
}

TEST_F(SlideTest, AnEdgeIsNeverPassed) {
    // A sphere swept sideways at the floor's far edge (x = 10), its centre a
    // little above the floor's level: along the plane no face can be met, the
    // edge is, and the sphere rides up over it instead of passing through.
    ZKEntity* level = Level({Floor});
    D3DXVECTOR3 position(12, 0.5f, 0), velocity(-4, 0, 0);
    ZK.Collision.ClearColliders();
    ZK.Collision.AddEntityToColliders(*level, position, velocity);
    std::vector<CollisionContact> contacts;
    ZKCollision::FindContacts(position, velocity, contacts);
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_EQ(contacts[0].Kind, ZK_CONTACT_EDGE);
    EXPECT_NEAR(contacts[0].Distance, 2 - std::sqrt(0.75f), 1e-4f);
    ExpectNear(contacts[0].SlidePlane.GetUnitVector(), {std::sqrt(0.75f), 0.5f, 0});
    EXPECT_EQ(Slide(level, position, velocity), 1);
    EXPECT_TRUE(position.x >= 10 + std::sqrt(0.75f) - 1e-3f || position.y >= 0.999f)
        << position.x << " " << position.y;
}

TEST_F(SlideTest, ACornerIsMet) {
    // Along the diagonal at the floor's corner (10, 0, 10), just above the plane.
    ZKEntity* level = Level({Floor});
    D3DXVECTOR3 position(13, 0.2f, 13), velocity(-4, 0, -4);
    ZK.Collision.ClearColliders();
    ZK.Collision.AddEntityToColliders(*level, position, velocity);
    std::vector<CollisionContact> contacts;
    ZKCollision::FindContacts(position, velocity, contacts);
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_EQ(contacts[0].Kind, ZK_CONTACT_CORNER);
    const D3DXVECTOR3 u = D3DXVECTOR3(-1, 0, -1) / std::sqrt(2.0f);
    D3DXVECTOR3 toCorner = position + u * contacts[0].Distance - D3DXVECTOR3(10, 0, 10);
    EXPECT_NEAR(D3DXVec3Length(&toCorner), 1, 1e-3f);
}

TEST_F(SlideTest, TraceWithNothingInTheWay) {
    ZKEntity* level = Level({Floor});
    ZK.Collision.ClearColliders();
    D3DXVECTOR3 position(0, 3, 0), normal;
    const D3DXVECTOR3 velocity(1, 0, 2);
    ZK.Collision.AddEntityToColliders(*level, position, velocity);
    EXPECT_EQ(ZK.Collision.TraceCheck(position, velocity, normal), 0);
    ExpectNear(position, {1, 3, 2});
    ExpectNear(normal, velocity);
}

TEST_F(SlideTest, TraceStopsAtTheFirstContact) {
    ZKEntity* level = Level({Floor});
    ZK.Collision.SetCollisionEllipse({2, 2, 2});
    ZK.Collision.ClearColliders();
    D3DXVECTOR3 position(0, 6, 0), normal;
    const D3DXVECTOR3 velocity(0, -10, 0);
    ZK.Collision.AddEntityToColliders(*level, position, velocity);
    EXPECT_EQ(ZK.Collision.TraceCheck(position, velocity, normal), 1);
    ExpectNear(position, {0, 2, 0});
    ExpectNear(normal, {0, 1, 0});
}

} // namespace

} // namespace SlideTestFile
