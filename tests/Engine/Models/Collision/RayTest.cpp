// ZKRay: from points, through a screen pixel, clipping, and against planes,
// boxes, spheres, half-spaces, polytopes and camera-space triangles.
#include "Core/Engine/ZK_Engine.h"
#include "Models/Collision/ZK_Box.h"
#include "Models/Collision/ZK_Plane.h"
#include "Models/Collision/ZK_Ray.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Zelkor {
namespace {

// Shares one triangle's storage between the tests and clears the global viewport after each of
// them. The table tests call a query once per row with an output preset to a value no hit would
// give, so a row can check the return value and also whether the output was written.
class RayTest : public testing::Test {
protected:
    // One test points the engine-wide viewport at a local variable, so the pointer must not
    // outlive that test and reach the next one.
    void TearDown() override { ZK.CurrentViewport = nullptr; }

    // Three vertices whose transformed (camera-space) positions are given.
    void SetTriangle(D3DXVECTOR3 a, D3DXVECTOR3 b, D3DXVECTOR3 c) {
        const D3DXVECTOR3 p[3] = {a, b, c};
        for (int i = 0; i < 3; ++i) {
            data[i] = {};
            data[i].cx = p[i].x;
            data[i].cy = p[i].y;
            data[i].z = p[i].z;
            // The vertex refers to its transformed position through a pointer into data, so both
            // arrays are members and stay valid after this call returns. A second call overwrites
            // the previous triangle.
            vertices[i] = {0, 0, 0, 0, 0, 0, &data[i], 0, 0, 0};
        }
    }

    ZK_VERTEX vertices[3];
    ZK_VERTEX_DATA data[3];
};

TEST_F(RayTest, FromPoints) {
    ZKRay ray;
    EXPECT_EQ(ray.Length, 0.0f);
    // The offset is (0, 3, 4), so the length is 5 and the direction is (0, 0.6, 0.8).
    ASSERT_EQ(ray.FromPoints({1, 1, 1}, {1, 4, 5}), 1);
    EXPECT_FLOAT_EQ(ray.Length, 5.0f);
    EXPECT_FLOAT_EQ(ray.Direction.y, 0.6f);
    // Coincident points have no direction: the call returns 0 and zeroes Direction, but Length
    // still holds the 5 from the call before. Callers must go by the return value, not by Length.
    EXPECT_EQ(ray.FromPoints({2, 2, 2}, {2, 2, 2}), 0);
    EXPECT_EQ(ray.Direction, D3DXVECTOR3(0, 0, 0));
    EXPECT_FLOAT_EQ(ray.Length, 5.0f); // kept
}

TEST_F(RayTest, FromScreenCoordinatesInvertsTheProjection) {
    ZKViewport viewport;
    viewport.CenterX = 320, viewport.CenterY = 240;
    viewport.HalfWidth = 320, viewport.HalfHeight = 240;
    ZK.CurrentViewport = &viewport;
    ZKRay ray;
    // The pixel is taken relative to the centre and divided by the half sizes: (480 - 320) / 320 =
    // 0.5 and (240 - 60) / 240 = 0.75. Y is flipped because screen rows grow downwards. Both are
    // then scaled by the far depth 65535.
    ray.FromScreenCoordinates(480, 60);
    EXPECT_EQ(ray.Origin, D3DXVECTOR3(0, 0, 0));
    EXPECT_FLOAT_EQ(ray.End.x, 65535.0f * 0.5f);
    EXPECT_FLOAT_EQ(ray.End.y, 65535.0f * 0.75f);
    EXPECT_FLOAT_EQ(ray.End.z, 65535.0f);
    // The far point projects back onto the pixel.
    const D3DXVECTOR2 s = ZK.Math.Project(ray.End);
    EXPECT_NEAR(s.x, 480.0f, 1e-3f);
    EXPECT_NEAR(s.y, 60.0f, 1e-3f);

    // The viewport's centre looks straight ahead.
    ray.FromScreenCoordinates(320, 240);
    EXPECT_EQ(ray.Direction, D3DXVECTOR3(0, 0, 1));

    ZK.CurrentViewport = nullptr;
    // With no current viewport the call leaves the ray as constructed, which shows as a length of
    // 0.
    ZKRay untouched;
    untouched.FromScreenCoordinates(10, 10);
    EXPECT_EQ(untouched.Length, 0.0f);
}

TEST_F(RayTest, IntersectsTriangleTable) {
    ZKRay ray;
    ray.FromPoints({0, 0, 0}, {0, 0, 1000});
    // t is the distance to the triangle's plane and is written even on most misses: 100 beside the
    // triangle, 2000 past the ray's end, -50 behind the origin. Only the edge-on row keeps the
    // preset -1, because the ray lies in the plane x = 0 and has no single crossing. In the tilted
    // row z runs from 90 to 110 as y goes from -10 to 10, so at y = 0 the plane is met at 100.
    const struct {
        const char* name;
        D3DXVECTOR3 a, b, c;
        int hit;
        float t;
    } cases[] = {
        {"facing", {-10, -10, 100}, {10, -10, 100}, {0, 10, 100}, 1, 100},
        {"reversed winding", {0, 10, 100}, {10, -10, 100}, {-10, -10, 100}, 1, 100},
        {"beside", {5, 5, 100}, {20, 5, 100}, {5, 20, 100}, 0, 100},
        {"beyond length", {-10, -10, 2000}, {10, -10, 2000}, {0, 10, 2000}, 0, 2000},
        {"behind origin", {-10, -10, -50}, {10, -10, -50}, {0, 10, -50}, 0, -50},
        {"tilted", {-10, -10, 90}, {10, -10, 90}, {0, 10, 110}, 1, 100},
        {"corner exactly", {0, 0, 100}, {10, 0, 100}, {0, 10, 100}, 1, 100},
        // Edges count: on the edge opposite the first corner (B + C = 1) and
        // on the first edge (C = 0); just past an edge is a miss.
        {"far edge exactly", {-10, -10, 100}, {10, -10, 100}, {-10, 10, 100}, 1, 100},
        {"first edge exactly", {-10, 0, 100}, {10, 0, 100}, {0, 10, 100}, 1, 100},
        {"just past the far edge", {-10, -10, 100}, {9.99f, -10, 100}, {-10, 9.99f, 100}, 0, 100},
        // Normal largest on x: solved on the y and z axes.
        {"edge-on plane", {0, -10, 50}, {0, 10, 50}, {0, 0, 150}, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetTriangle(c.a, c.b, c.c);
        float t = -1;
        EXPECT_EQ(ray.IntersectsTriangle(&vertices[0], &vertices[1], &vertices[2], &t), c.hit);
        EXPECT_NEAR(t, c.t, 1e-3f);
    }

    SetTriangle({0, 0, 100}, {1, 1, 100}, {2, 2, 100}); // a line: no plane
    float t = -1;
    EXPECT_EQ(ray.IntersectsTriangle(&vertices[0], &vertices[1], &vertices[2], &t), 0);
    EXPECT_EQ(t, -1.0f);

    ZKRay slanted;
    // This plane also faces along x, but here the ray crosses it: x grows by 1/sqrt(2) per unit of
    // length, so x = 50 is reached at 50 * sqrt(2), about 70.7, at the point (50, 0, 50) inside
    // the triangle.
    slanted.FromPoints({0, 0, 0}, {100, 0, 100});
    SetTriangle({50, -10, 0}, {50, 10, 0}, {50, 0, 100}); // the plane x = 50
    EXPECT_EQ(slanted.IntersectsTriangle(&vertices[0], &vertices[1], &vertices[2], &t), 1);
    EXPECT_NEAR(t, 50.0f * std::sqrt(2.0f), 1e-3f);
}

TEST_F(RayTest, ClipAndPlane) {
    ZKRay ray, cut;
    ray.FromPoints({0, 0, 0}, {0, 0, 10});
    // Clipping keeps the origin and direction and moves the end to origin + direction * 4, with
    // Length following it.
    ray.Clip(cut, 4);
    EXPECT_EQ(cut.Origin, ray.Origin);
    EXPECT_EQ(cut.Direction, ray.Direction);
    EXPECT_EQ(cut.End, D3DXVECTOR3(0, 0, 4));
    EXPECT_EQ(cut.Length, 4.0f);

    // The plane z = 6 in the n . x = d form.
    float t = -1;
    EXPECT_EQ(ray.IntersectsPlane({0, 0, 1, 6}, t), 1);
    EXPECT_FLOAT_EQ(t, 6.0f);
    EXPECT_EQ(cut.IntersectsPlane({0, 0, 1, 6}, t), 0); // beyond the clipped length
    EXPECT_FLOAT_EQ(t, 6.0f);
    EXPECT_EQ(ray.IntersectsPlane({0, 0, 1, -2}, t), 0); // behind: t written anyway
    EXPECT_FLOAT_EQ(t, -2.0f);
    t = 99;
    EXPECT_EQ(ray.IntersectsPlane({1, 0, 0, 3}, t), 0); // parallel: t untouched
    EXPECT_EQ(t, 99.0f);

    // Source and destination may be the same ray, so Clip must not depend on the two being
    // distinct.
    ray.Clip(ray, 2); // onto itself
    EXPECT_EQ(ray.End, D3DXVECTOR3(0, 0, 2));
    EXPECT_EQ(ray.Length, 2.0f);
}

TEST_F(RayTest, BoxCodes) {
    const ZKBox box({0, 0, 0}, {10, 10, 10});
    // A start inside the box gives t = 0 rather than the distance to the exit, and a miss leaves t
    // alone. "Passes beside" is at y = 15 when it reaches x = 0, already above the box. "Stops
    // short" would need a length of 10 but has only 9.
    const struct {
        const char* name;
        D3DXVECTOR3 from, to;
        int code;
        float t;
    } cases[] = {
        {"wholly inside", {2, 2, 2}, {8, 8, 8}, ZK_RAY_INSIDE, 0},
        {"starts inside, leaves", {5, 5, 5}, {5, 5, 20}, ZK_RAY_ORIGIN_INSIDE, 0},
        {"enters, ends inside", {5, 5, -10}, {5, 5, 5}, ZK_RAY_END_INSIDE, 10},
        {"passes through", {-5, 5, 5}, {15, 5, 5}, ZK_RAY_CROSSES, 5},
        {"passes beside", {-5, 5, 5}, {5, 25, 5}, ZK_RAY_MISS, -1},
        {"stops short", {5, 5, -10}, {5, 5, -1}, ZK_RAY_MISS, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZKRay ray;
        ray.FromPoints(c.from, c.to);
        float t = -1;
        EXPECT_EQ(ray.IntersectsBox(box, t), c.code);
        EXPECT_NEAR(t, c.t, 1e-4f);
    }
}

TEST_F(RayTest, Sphere) {
    ZKRay ray;
    ray.FromPoints({0, 0, 0}, {0, 0, 1}); // the length is not consulted
    float t = -1;
    // The near surface is at 10 - 2 = 8, well past this ray's length of 1, yet it counts as a hit.
    // Callers that need a bounded test must compare t with the length themselves.
    EXPECT_EQ(ray.IntersectsSphere({0, 0, 10}, 2, t), 1);
    EXPECT_FLOAT_EQ(t, 8.0f);
    // The sphere spans z from -2 to 4, so the crossing behind the origin is passed over and the
    // one at 4 is returned.
    EXPECT_EQ(ray.IntersectsSphere({0, 0, 1}, 3, t), 1); // from inside: the exit
    EXPECT_FLOAT_EQ(t, 4.0f);
    t = -1;
    EXPECT_EQ(ray.IntersectsSphere({0, 0, -10}, 2, t), 0); // behind the origin
    EXPECT_EQ(ray.IntersectsSphere({5, 0, 10}, 2, t), 0);  // beside
    EXPECT_EQ(t, -1.0f);
}

TEST_F(RayTest, HalfSpacesAndPolytopes) {
    // The half-space z <= 5.
    const ZKPlane below(0, 0, 1, 5);
    // The distance depends on the code: the whole length when both ends are in (5), otherwise the
    // distance to the plane z = 5, from z = 1 (4) or from z = 8 (3). Unlike the box test, a start
    // inside reports where the ray leaves. A miss writes nothing.
    const struct {
        const char* name;
        D3DXVECTOR3 from, to;
        int code;
        float distance;
    } cases[] = {
        {"both in", {0, 0, 0}, {0, 3, 4}, ZK_RAY_INSIDE, 5},
        {"origin in", {0, 0, 1}, {0, 0, 9}, ZK_RAY_ORIGIN_INSIDE, 4},
        {"end in", {0, 0, 8}, {0, 0, 2}, ZK_RAY_END_INSIDE, 3},
        {"neither", {0, 0, 6}, {0, 0, 9}, ZK_RAY_MISS, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZKRay ray;
        ray.FromPoints(c.from, c.to);
        float distance = -1;
        EXPECT_EQ(ray.IntersectsHalfSpace(below, distance), c.code);
        EXPECT_FLOAT_EQ(distance, c.distance);
    }

    // The slab 0 <= z <= 10 as two half-spaces: z <= 10 and -z <= 0.
    ZKPolytope slab;
    // The order of adding matters, since the mask checked below identifies planes by their index.
    slab.AddPlane(new ZKPlane(0, 0, 1, 10));
    slab.AddPlane(new ZKPlane(0, 0, -1, 0));
    ZKRay ray;
    float distance = -1;
    int mask = -1;
    ray.FromPoints({0, 0, -4}, {0, 0, 6}); // enters through the second plane
    EXPECT_EQ(ray.IntersectsPolytope(slab, distance, mask), ZK_RAY_END_INSIDE);
    // Bit i stands for plane i: only the second plane, index 1, is crossed, giving 1 << 1 = 2. The
    // distance of 4 runs from z = -4 to z = 0.
    EXPECT_EQ(mask, 2);
    EXPECT_FLOAT_EQ(distance, 4.0f);
    ray.FromPoints({0, 0, 2}, {0, 0, 3});
    EXPECT_EQ(ray.IntersectsPolytope(slab, distance, mask), ZK_RAY_INSIDE);
    // No plane is crossed, so the mask is 0 and the distance is the ray's full length. The miss
    // below also ends with mask 0, so only the returned code tells the two apart.
    EXPECT_EQ(mask, 0);
    EXPECT_FLOAT_EQ(distance, 1.0f);
    // Outside one half-space throughout: a miss.
    ray.FromPoints({0, 0, 12}, {0, 0, 20});
    EXPECT_EQ(ray.IntersectsPolytope(slab, distance, mask), ZK_RAY_MISS);
    EXPECT_EQ(mask, 0);
}

} // namespace
} // namespace Zelkor
