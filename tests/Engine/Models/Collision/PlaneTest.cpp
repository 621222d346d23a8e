// ZKPlane: classification, normalisation and the value at a point; the
// three-point constructor's n . x = d convention beside the distance
// operations' a x + b y + c z + d = 0; polytopes and ZKObject::CreatePolytope.
#include "Models/Collision/ZK_Plane.h"

#include <gtest/gtest.h>

#include "Engine/Core/Meshes/MeshFixture.h"

namespace Zelkor {
namespace {

TEST(ZKPlane, ClassifyNormalizeAndDistance) {
    const ZKPlane zero;
    EXPECT_EQ(zero.a, 0.0f);
    EXPECT_EQ(zero.d, 0.0f);
    ZKPlane p(0, 3, 4, -10); // 3y + 4z = 10
    EXPECT_EQ(p.ClassifyPoint({0, 0, 0}), ZK_NEGATIVE);
    EXPECT_EQ(p.ClassifyPoint({0, 2, 1}), ZK_ON_PLANE);
    EXPECT_EQ(p.ClassifyPoint({0, 2, 2}), ZK_POSITIVE);
    EXPECT_FLOAT_EQ(p.DistanceFromPoint4({0, 2, 2, 99}), 4.0f); // w ignored
    p.Normalize();
    EXPECT_FLOAT_EQ(p.b, 0.6f);
    EXPECT_FLOAT_EQ(p.c, 0.8f);
    EXPECT_FLOAT_EQ(p.d, -2.0f);
}

TEST(ZKPlane, ThreePointsHoldTheOtherConvention) {
    const struct {
        const char* name;
        D3DXVECTOR3 p0, p1, p2;
        ZKPlane expected;
    } cases[] = {
        {"floor, normal down", {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0, 0}},
        {"raised, normal up", {0, 5, 0}, {0, 5, 1}, {1, 5, 0}, {0, 1, 0, 5}},
        // Edges of very different lengths still give a unit normal.
        {"long and short", {0, 0, 7}, {0.001f, 0, 7}, {0, 1000, 7}, {0, 0, 1, 7}},
        {"repeated point", {1, 1, 1}, {1, 1, 1}, {2, 3, 4}, {0, 0, 0, 0}},
        {"on a line", {0, 0, 0}, {1, 1, 1}, {3, 3, 3}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ZKPlane plane(c.p0, c.p1, c.p2);
        EXPECT_NEAR(plane.a, c.expected.a, 1e-5f);
        EXPECT_NEAR(plane.b, c.expected.b, 1e-5f);
        EXPECT_NEAR(plane.c, c.expected.c, 1e-5f);
        EXPECT_NEAR(plane.d, c.expected.d, 1e-4f);
    }
    // The distance operations read a x + b y + c z + d = 0: a point on the
    // plane built from three points at y = 5 is 10 away, not 0.
    const ZKPlane raised({0, 5, 0}, {0, 5, 1}, {1, 5, 0});
    EXPECT_FLOAT_EQ(raised.DistanceFromPoint({0, 5, 0}), 10.0f);
    EXPECT_FLOAT_EQ(raised.DistanceFromPoint({3, -5, 9}), 0.0f);
}

TEST(ZKPolytope, FindPlaneWithinATolerance) {
    ZKPolytope polytope;
    EXPECT_EQ(polytope.GetNumPlanes(), 0);
    polytope.AddPlane(new ZKPlane(0, 1, 0, 5));
    polytope.AddPlane(new ZKPlane(1, 0, 0, -2));
    EXPECT_EQ(polytope.GetNumPlanes(), 2);
    EXPECT_EQ(polytope.FindPlaneInList({0.0005f, 1, 0, 5.0009f}), 1);
    EXPECT_EQ(polytope.FindPlaneInList({0, 1, 0, 5.002f}), -1);
    EXPECT_EQ(polytope.FindPlaneInList({0, -1, 0, 5}), -1);
}

TEST(ZKPolytope, BoxMeshGivesSixPlanes) {
    ZKObject object;
    ZKSegment* segment = object.AddSegment("box");
    const auto corners = MeshTesting::CubeCorners(2.0f);
    MeshTesting::FillSegment(segment, corners, MeshTesting::CubeFaces(), {nullptr});
    // The polytope is built from the transformed positions.
    for (int i = 0; i < segment->NumVertices; ++i) {
        segment->VertexData[i].cx = corners[std::size_t(i)].x + 10;
        segment->VertexData[i].cy = corners[std::size_t(i)].y;
        segment->VertexData[i].z = corners[std::size_t(i)].z + 100;
    }
    ZKPolytope* polytope = object.CreatePolytope(0);
    ASSERT_NE(polytope, nullptr);
    // Twelve triangles, two per side: each side's plane once.
    EXPECT_EQ(polytope->GetNumPlanes(), 6);
    EXPECT_EQ(polytope->FindPlaneInList({0, 0, -1, -98}), 1); // the -z side, n . x = d
    EXPECT_EQ(polytope->FindPlaneInList({1, 0, 0, 12}), 1);   // the +x side
    delete polytope;
    EXPECT_EQ(object.CreatePolytope(1), nullptr);
    EXPECT_EQ(object.CreatePolytope(-1), nullptr);
}

} // namespace
} // namespace Zelkor
